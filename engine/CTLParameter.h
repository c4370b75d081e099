#pragma once
// CTLParameter: the synth's parameter conversion tables. Each conversion from a normalised
// control value (pitch, cutoff, resonance, bandwidth, level, damping) into an engine quantity
// (phase increment, delay length, filter coefficient, gain, loop factor) is precomputed as a
// table of straight-line segments, so that the control tick pays one index computation and
// one multiply-add per conversion. Most conversions depend on SAMPLERATE, so the tables are
// rebuilt whenever the rate changes.
//
// Rebuilding never touches memory the render thread may be reading: a new set is built
// aside and published by swapping a pointer; the set it replaces stays allocated until the
// rebuild after next, long after any reader that picked it up has finished its block.
//
// (The segment format is that of the other lookup tables of the synth; when their common
// base class exists this class derives from it.)
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// One table entry: the value at position x inside the entry's interval is slope * x + intercept.
struct sSegment {
    float slope;
    float intercept;
};

class CTLParameter {
public:
    // The 35 tables, named after the conversion that fills them.
    enum class Table : int {
        FrqLogtoIncr,
        FrqLogtoIncrAFX,
        FrqLogtoDelay,
        AmpLogtoLin,
        BLP24dBCutoffToA0,
        BLP24dBCutoffToC0,
        BLP24dBCutoffToD0,
        BLP24dBCutoffToA1,
        BLP24dBCutoffToC1,
        BLP24dBCutoffToD1,
        BHP24dBCutoffToA0,
        BHP24dBCutoffToC0,
        BHP24dBCutoffToD0,
        BHP24dBCutoffToA1,
        BHP24dBCutoffToC1,
        BHP24dBCutoffToD1,
        BLP12dBCutoffToA0,
        BLP12dBCutoffToC0,
        BLP12dBCutoffToD0,
        BHP12dBCutoffToA0,
        BHP12dBCutoffToC0,
        BHP12dBCutoffToD0,
        LP6dBCutoffToA,
        LP6dBCutoffToB,
        CutoffToReson12,
        CutoffToReson24,
        CutoffToReson18cc,
        CutoffToReson24cc,
        FFCutoffToFX,
        FFBandwidthToBX,
        FFCutoffToAX,
        FFBSBandwidthToA0,
        FFBSBandwidthToB2,
        FFBSCutoffToD,
        WDResonToFactor,
        Count
    };
    static constexpr int kTableCount = static_cast<int>(Table::Count);

    // Builds the tables for the current SAMPLERATE.
    CTLParameter();
    CTLParameter(const CTLParameter&) = delete;
    CTLParameter& operator=(const CTLParameter&) = delete;
    virtual ~CTLParameter() = default;

    // Rebuilds every table for the current SAMPLERATE (not on the render thread).
    void InitTransTables();

    // Number of entries N of a table.
    static int size(Table table);
    // The entries of a table in the live set (N pairs).
    const sSegment* table(Table table) const;

    // Reads a table at normalised input v: position x = v * N, entry trunc(x) clamped to
    // 0..N - 1. Inputs below 0 or at and above 1 read the constant end entries.
    float lookup(Table table, float v) const { return lookupAt(table, v * static_cast<float>(size(table))); }
    // Reads a table at position x (0..N).
    float lookupAt(Table table, float x) const;

    // The sample rate the live set was built for.
    float builtForRate() const;

    // The frequency in Hz of a pitch value, evaluated directly: 2^(16 v) * SAMPLERATE * 2^-17.
    static float FrqLogToLin(float v);

    // A breakpoint curve: the line through the first segment k with xs[k + 1] >= x (so an x
    // below the first point extrapolates the first segment); ys[n - 1] beyond the last point;
    // 0 for n = 0.
    static float LinInterpolation(double x, const double* xs, const double* ys, int n);

    // The conversions, each sampled at table positions x = 0..N by the build (i, the sample
    // number, is not used). They read SAMPLERATE.
    static float FrqLogtoIncr(float x, int i);
    static float FrqLogtoIncrAFX(float x, int i);
    static float FrqLogtoDelay(float x, int i);
    static float AmpLogtoLin(float x, int i);
    static float BLP24dBCutoffToA0(float x, int i);
    static float BLP24dBCutoffToC0(float x, int i);
    static float BLP24dBCutoffToD0(float x, int i);
    static float BLP24dBCutoffToA1(float x, int i);
    static float BLP24dBCutoffToC1(float x, int i);
    static float BLP24dBCutoffToD1(float x, int i);
    static float BHP24dBCutoffToA0(float x, int i);
    static float BHP24dBCutoffToC0(float x, int i);
    static float BHP24dBCutoffToD0(float x, int i);
    static float BHP24dBCutoffToA1(float x, int i);
    static float BHP24dBCutoffToC1(float x, int i);
    static float BHP24dBCutoffToD1(float x, int i);
    static float BLP12dBCutoffToA0(float x, int i);
    static float BLP12dBCutoffToC0(float x, int i);
    static float BLP12dBCutoffToD0(float x, int i);
    static float BHP12dBCutoffToA0(float x, int i);
    static float BHP12dBCutoffToC0(float x, int i);
    static float BHP12dBCutoffToD0(float x, int i);
    static float LP6dBCutoffToA(float x, int i);
    static float LP6dBCutoffToB(float x, int i);
    static float CutoffToReson12(float x, int i);
    static float CutoffToReson24(float x, int i);
    static float CutoffToReson18cc(float x, int i);
    static float CutoffToReson24cc(float x, int i);
    static float FFCutoffToFX(float x, int i);
    static float FFBandwidthToBX(float x, int i);
    static float FFCutoffToAX(float x, int i);
    static float FFBSBandwidthToA0(float x, int i);
    static float FFBSBandwidthToB2(float x, int i);
    static float FFBSCutoffToD(float x, int i);
    static float WDResonToFactor(float x, int i);

private:
    struct sTableSet;

    std::mutex m_rebuild;  // rebuilds are rare and never on the render thread
    std::unique_ptr<sTableSet> m_current;
    std::unique_ptr<sTableSet> m_previous;
    std::atomic<const sTableSet*> m_live{nullptr};
};

// The process-wide instance the synth reads.
extern CTLParameter TLParameter;
