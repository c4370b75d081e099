#pragma once
// CTLWaves: the oscillator tables of one part: the 64 stored waves (shared by every part),
// the part's three custom waves built from harmonic levels drawn in the editor, and the two
// sets of 64 band-limited tables of the spectral multi-oscillator (spectra A and B).
//
// Wave rows hold 16 levels of 512 (slope, intercept) pairs read at a 25-bit phase; the level
// is chosen from the phase increment so that no partial passes the Nyquist frequency.
// Spectral tables are 256 pairs read at a 24-bit phase, one per eighth of an octave of
// the fundamental.
//
// Threads: rebuilds (RecalcWave, RecalcAFS_Table*) run on the thread that edits or loads a
// sound while the render thread reads the tables. They fill a table aside and publish it
// with one pointer swap (CPublishedTable); the render thread takes the current pointer once
// per block (waveTable, afsTableA, afsTableB) and must not keep it longer than that: a
// pointer kept across rebuilds stays valid memory but may be refilled by a later rebuild.
// Rebuilds of one object are serialised; rebuilds of different objects run independently.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "dsp/CPublishedTable.h"
#include "dsp/CStoredWaves.h"
#include "dsp/CTLBase.h"

class CTLWaves : public CTLBase {
  public:
    static constexpr int kStoredWaves = CStoredWaves::kWaves;
    static constexpr int kCustomWaves = 3;
    static constexpr int kRows = kStoredWaves + kCustomWaves;  // 64, 65, 66: custom waves 1-3
    static constexpr int kLevels = CStoredWaves::kLevels;
    static constexpr int kLevelFloats = CStoredWaves::kLevelFloats;
    static constexpr int kWaveFloats = CStoredWaves::kWaveFloats;
    static constexpr int kIncrementIndexes = 256;

    static constexpr int kAFSTables = 64;
    static constexpr int kAFSPoints = 256;
    static constexpr int kAFSTableFloats = 2 * kAFSPoints;
    static constexpr int kAFSFloats = kAFSTables * kAFSTableFloats;
    static constexpr int kSpectrumPoints = 128;
    static constexpr int kHarmonicValues = 80;  // editor values of a harmonic spectrum

    // Parameter ids that select the custom wave a RecalcWave writes.
    static constexpr int kOsc1WaveId = 155;
    static constexpr int kOsc2WaveId = 163;
    static constexpr int kOsc3WaveId = 172;

    CTLWaves();

    // Points the rows at the stored and custom waves and fills the offsets; builds the
    // shared stored waves and basis tables on first use.
    void InitWTables();

    // Rebuilds a custom wave from 80 harmonic level values (0..1). parameterId 163 writes
    // custom wave 2, 172 custom wave 3, anything else custom wave 1.
    void RecalcWave(const float* values, int parameterId);

    // Rebuild spectral set A or B from the spectrum (128 levels 0..1 at log-spaced points
    // from 100 Hz to 15 kHz), the partial levels (80 editor values), and the multi-
    // oscillator's settings. pRaster takes every (pRaster + 1)-th harmonic; wave picks the
    // basis (1 Walsh, 2 wavelet, 3 operator, else sine); phase non-zero applies iRandomPhase.
    void RecalcAFS_TableA(const float* spectrum, const float* partials, int partial, int wave, int pRaster,
                          int pmTypS, int phase);
    void RecalcAFS_TableB(const float* spectrum, const float* partials, int partial, int wave, int pRaster,
                          int pmTypS, int phase);

    // Display value of waveform row (0..66) at cycle position x (wrapped into 0..1).
    float getWaveValue(int row, float x) const;

    // --- render side ---
    // The level of `row` that suits increment index i (bits 16-23 of the 25-bit phase
    // increment); null for a row outside 0..66 or before InitWTables.
    const float* waveTable(int row, int incrementIndex) const {
        return level(rowTables(row), incrementIndex);
    }
    // The same in two steps, for a caller that takes a row once for many increments: the row's
    // levels as published now (null for a row outside 0..66 or before InitWTables), and the
    // level of those for increment index i.
    const float* rowTables(int row) const {
        return row >= 0 && row < kRows ? iWTBase[row].load(std::memory_order_acquire) : nullptr;
    }
    const float* level(const float* rowTables, int incrementIndex) const {
        if (!rowTables) return nullptr;
        return reinterpret_cast<const float*>(reinterpret_cast<const char*>(rowTables) +
                                              iWTOffset[incrementIndex & (kIncrementIndexes - 1)]);
    }
    // Spectral table k (held to 0..63) of set A or B.
    const float* afsTableA(int k) const { return afsTable(iAFSWTBaseA, k); }
    const float* afsTableB(int k) const { return afsTable(iAFSWTBaseB, k); }

    // Level chosen for increment index i: the one with the most harmonics H(L) <= 256 / (i + 1).
    static int levelForIncrement(int i);
    // Maps harmonic h (1..256) onto one of the 80 editor values; 0 above 256.
    static int _Harmonics2Group(int h);
    // Gain of an editor value v: 10^(3v - 3), 0 dB at 1 and -60 dB at 0.
    static float levelOf(float v);
    // Walsh function of sequency n at x (0..1), +-1.
    static int walsh(int n, double x);

    const CPublishedTable& customWave(int n) const { return m_custom[n]; }
    const CPublishedTable& afsSetA() const { return m_afsA; }
    const CPublishedTable& afsSetB() const { return m_afsB; }

    std::atomic<const float*> iWTBase[kRows];
    int64_t iWTOffset[kIncrementIndexes] = {};
    std::atomic<const float*> iAFSWTBaseA{nullptr};
    std::atomic<const float*> iAFSWTBaseB{nullptr};
    int64_t iAFSWTOffset[kAFSTables] = {};

    // Settings of the last spectral rebuild (pRaster as held to its range).
    int i808_Partial = 0, i808_PRaster = 0, i808_PMTypS = 0, i808_Phase = 0, i808_Wave = 0;
    float m_faAFSValue[kSpectrumPoints] = {};
    float fHk[256] = {};

    // Per-harmonic start offsets of the spectral oscillator's phase setting; all 0.
    static int iRandomPhase[257];

  private:
    static const float* afsTable(const std::atomic<const float*>& base, int k) {
        const float* b = base.load(std::memory_order_acquire);
        if (!b) return nullptr;
        k = k < 0 ? 0 : (k >= kAFSTables ? kAFSTables - 1 : k);
        return b + k * kAFSTableFloats;
    }
    void recalcAFS(CPublishedTable& set, std::atomic<const float*>& base, const float* spectrum,
                   const float* partials, int partial, int wave, int pRaster, int pmTypS, int phase);
    void AFSWave(float fLow, float fHigh, float* buffer) const;
    float GetAFSValue(float f) const;

    CPublishedTable m_custom[kCustomWaves];
    CPublishedTable m_afsA;
    CPublishedTable m_afsB;
    std::mutex m_rebuild;  // one rebuild of this object at a time (shared fHk and spectrum)
};
