/*
 * Builds the tables the oscillators play from and reads back waveform values for display. Editor
 * levels first become gains in fHk (and in m_faAFSValue for a spectrum); harmonics are then summed
 * from shared basis rows, normalised, turned into slope and intercept pairs and published through
 * an atomic base pointer. Custom waves and spectral sets share fHk as scratch, so both rebuild
 * paths hold m_rebuild from the first write to the publication. The stored wave rows stay null
 * until InitWTables has run.
 */
#include "dsp/CTLWaves.h"

#include <cmath>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FloatToInt.h"

int CTLWaves::iRandomPhase[257] = {};

namespace {

constexpr int kBasisRows = 128;
// Must equal kAFSPoints: AFSWave wraps its index into a row with kAFSPoints - 1.
constexpr int kBasisPoints = 256;
constexpr int kRevSteps = 512;
constexpr int kRevHarmonics = 256;
// The basis tables use these rounded constants for 2 pi and pi.
constexpr double kTwoPi = 6.28318531;
constexpr double kPi = 3.141592655;

// The sine rows of the custom waves and the four bases of the spectral oscillator; built once
// per process and never changed, so every part and thread may read them.
struct Basis {
    std::vector<float> sinesAFX, waveletAFX, operatorAFX, walshAFX;  // [k - 1][i]
    std::vector<float> sinesrev;                                     // [n][h - 1]

    Basis()
        : sinesAFX(kBasisRows * kBasisPoints),
          waveletAFX(kBasisRows * kBasisPoints),
          operatorAFX(kBasisRows * kBasisPoints),
          walshAFX(kBasisRows * kBasisPoints),
          sinesrev(kRevSteps * kRevHarmonics) {
        for (int k = 1; k <= kBasisRows; ++k) {
            for (int i = 0; i < kBasisPoints; ++i) {
                const double t = kTwoPi * i / kBasisPoints;
                // Half a sine over the cycle, so s * s is a window that is 0 at i = 0 and 1 at i =
                // 128; it fades the wavelet rows in and out.
                const double s = std::sin(kPi * i / kBasisPoints);
                const size_t at = static_cast<size_t>(k - 1) * kBasisPoints + i;
                sinesAFX[at] = static_cast<float>(std::sin(k * t));
                waveletAFX[at] = static_cast<float>(s * s * std::sin(k * t));
                operatorAFX[at] = static_cast<float>(std::sin(k * t + kTwoPi * std::sin(t)));
                walshAFX[at] = static_cast<float>(CTLWaves::walsh(k, static_cast<double>(i) / kBasisPoints));
            }
        }
        // Step n comes first in the layout, harmonic h second. Since h is whole, h * n / 512
        // repeats every 512 steps, which lets RecalcWave reduce its shifted position modulo
        // kRevSteps.
        for (int n = 0; n < kRevSteps; ++n)
            for (int h = 1; h <= kRevHarmonics; ++h)
                sinesrev[static_cast<size_t>(n) * kRevHarmonics + h - 1] =
                    static_cast<float>(std::sin(h * kTwoPi * n / kRevSteps));
    }

    // k must be 1..128, as row k starts at (k - 1) * 256. Any wave other than 1, 2 or 3 gives the
    // sine rows.
    const float* row(int wave, int k) const {
        const std::vector<float>* set = &sinesAFX;
        if (wave == 1) set = &walshAFX;
        if (wave == 2) set = &waveletAFX;
        if (wave == 3) set = &operatorAFX;
        return set->data() + static_cast<size_t>(k - 1) * kBasisPoints;
    }
};

const Basis& basis() {
    static const Basis b;
    return b;
}

// Mean-free and scaled to peak 1 (a silent buffer stays silent).
void NormalizeWaveBuffer(float* buffer, int n) {
    double mean = 0.0, peak = 0.0;
    for (int i = 0; i < n; ++i) mean += buffer[i];
    mean /= n;
    for (int i = 0; i < n; ++i) peak = std::fmax(peak, std::fabs(static_cast<double>(buffer[i])));
    if (peak == 0.0) peak = 1.0;
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<float>((buffer[i] - mean) / peak);
}

// Editor values come from sound files: NaN reads as silent and the range is the editor's.
float editorValue(float v) {
    // NaN fails the first comparison and so ends up as 0.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

}  // namespace

CTLWaves::CTLWaves()
    : m_custom{CPublishedTable(kWaveFloats), CPublishedTable(kWaveFloats), CPublishedTable(kWaveFloats)},
      m_afsA(kAFSFloats),
      m_afsB(kAFSFloats) {
    for (auto& row : iWTBase) row.store(nullptr, std::memory_order_relaxed);
    // Offsets are in bytes because level() adds them to a char pointer.
    for (int i = 0; i < kIncrementIndexes; ++i)
        iWTOffset[i] = static_cast<int64_t>(levelForIncrement(i)) * kLevelFloats * sizeof(float);
    for (int k = 0; k < kAFSTables; ++k)
        iAFSWTOffset[k] = static_cast<int64_t>(k) * kAFSTableFloats * sizeof(float);
}

// An increment with index i is below (i + 1) * 65536 in a cycle of 512 * 65536, so harmonic H
// advances less than H * (i + 1) / 512 cycles per sample. Keeping that within half a cycle gives H
// * (i + 1) <= 256; i = 3 allows up to 64 harmonics. If no level fits, the last one is used.
int CTLWaves::levelForIncrement(int i) {
    for (int L = 0; L < kLevels; ++L)
        if (CStoredWaves::kLevelHarmonics[L] * (i + 1) <= 256) return L;
    return kLevels - 1;
}

// Harmonics up to 32 have a value each; above that, groups widen to 2, 4 and 8. The groups meet
// across the range borders: 63 to 66 all give 48, and 67 starts 49. Harmonics 255 and 256 give 80,
// one past the last index of an 80-value array, so callers must stop at 254.
int CTLWaves::_Harmonics2Group(int h) {
    if (h >= 1 && h <= 32) return h;
    if (h >= 33 && h <= 64) return ((h - 31) >> 1) + 32;
    if (h >= 65 && h <= 128) return ((h - 63) >> 2) + 48;
    if (h >= 129 && h <= 256) return ((h - 127) >> 3) + 64;
    return 0;
}

float CTLWaves::levelOf(float v) {
    // The factor is 3 ln 10, so v = 0.5 gives about 0.0316 (-30 dB). v = 0 still gives 0.001,
    // which is why the callers set near-zero values to silence themselves.
    return static_cast<float>(std::exp(v * 6.907755279) / 1000.0);
}

int CTLWaves::walsh(int n, double x) {
    int bits = 1;
    if (n >= 2) {
        int reach = 1;
        while (reach < n) {
            reach <<= 1;
            ++bits;
        }
    }
    // Each set bit of the Gray code of n multiplies in a square wave with 2^i half-periods per
    // unit of x. For n = 2 the code is 3, so the halves and quarters combine to + - - +, which has
    // two sign changes.
    const int gray = n ^ (n >> 1);
    int result = 1;
    for (int i = 1; i <= bits; ++i) {
        if (!((gray >> (i - 1)) & 1)) continue;
        const long long cell = static_cast<long long>(std::floor(std::ldexp(x, i)));
        if (cell & 1) result = -result;
    }
    return result;
}

void CTLWaves::InitWTables() {
    basis();
    std::lock_guard<std::mutex> lock(m_rebuild);
    for (int r = 0; r < kStoredWaves; ++r) iWTBase[r].store(CStoredWaves::wave(r), std::memory_order_release);
    for (int n = 0; n < kCustomWaves; ++n)
        iWTBase[kStoredWaves + n].store(m_custom[n].get(), std::memory_order_release);
    iAFSWTBaseA.store(m_afsA.get(), std::memory_order_release);
    iAFSWTBaseB.store(m_afsB.get(), std::memory_order_release);
}

void CTLWaves::RecalcWave(const float* values, int parameterId) {
    const int n = parameterId == kOsc2WaveId ? 1 : (parameterId == kOsc3WaveId ? 2 : 0);
    basis();
    std::lock_guard<std::mutex> lock(m_rebuild);

    for (int h = 1; h <= 254; ++h) {
        const float v = editorValue(values[_Harmonics2Group(h)]);
        fHk[h] = v * 127.0f > 0.1f ? levelOf(v) : 0.0f;
    }
    // Harmonic 255 has no editor value of its own, so it is kept silent.
    fHk[255] = 0.0f;

    // Each level is the sum of the harmonics up to H(L), every harmonic h shifted by the
    // phase 2 pi 221 h^2 / 512, which keeps the peak of the sum low. The levels are nested,
    // so one running sum over rising h serves them all (the same sums, in the same order,
    // as summing each level from scratch).
    const float* published = m_custom[n].rebuild([this](float* table) {
        const Basis& b = basis();
        std::vector<double> sum(CStoredWaves::kPoints, 0.0);
        std::vector<float> buffer(CStoredWaves::kPoints);
        // Starts at the level with the fewest harmonics. The walk needs kLevelHarmonics not to
        // decrease as L falls; a count that were skipped would leave that level and those below it
        // unfilled.
        int L = kLevels - 1;
        for (int h = 1; h <= CStoredWaves::kMaxHarmonic && L >= 0; ++h) {
            if (fHk[h] != 0.0f) {
                for (int c = 0; c < CStoredWaves::kPoints; ++c)
                    sum[c] +=
                        static_cast<double>(fHk[h]) *
                        b.sinesrev[static_cast<size_t>((c + 221 * h) % kRevSteps) * kRevHarmonics + h - 1];
            }
            while (L >= 0 && CStoredWaves::kLevelHarmonics[L] == h) {
                // Normalising works on a copy, because the raw sum has to carry on into the next,
                // richer level.
                for (int c = 0; c < CStoredWaves::kPoints; ++c) buffer[c] = static_cast<float>(sum[c]);
                NormalizeWaveBuffer(buffer.data(), CStoredWaves::kPoints);
                MakeIPTableFast(buffer.data(), table + static_cast<size_t>(L) * kLevelFloats,
                                CStoredWaves::kPoints, 0.0f, 65536.0f, true);
                --L;
            }
        }
    });
    iWTBase[kStoredWaves + n].store(published, std::memory_order_release);
}

void CTLWaves::RecalcAFS_TableA(const float* spectrum, const float* partials, int partial, int wave,
                                int pRaster, int pmTypS, int phase) {
    recalcAFS(m_afsA, iAFSWTBaseA, spectrum, partials, partial, wave, pRaster, pmTypS, phase);
}

void CTLWaves::RecalcAFS_TableB(const float* spectrum, const float* partials, int partial, int wave,
                                int pRaster, int pmTypS, int phase) {
    recalcAFS(m_afsB, iAFSWTBaseB, spectrum, partials, partial, wave, pRaster, pmTypS, phase);
}

void CTLWaves::recalcAFS(CPublishedTable& set, std::atomic<const float*>& base, const float* spectrum,
                         const float* partials, int partial, int wave, int pRaster, int pmTypS, int phase) {
    basis();
    std::lock_guard<std::mutex> lock(m_rebuild);
    i808_Partial = partial;
    i808_Wave = wave;
    // The raster comes from sound files: -1 would never advance the harmonic loop and lower
    // values would step to negative rows. From 127 on only the fundamental is left anyway.
    i808_PRaster = pRaster < 0 ? 0 : (pRaster > 127 ? 127 : pRaster);
    i808_PMTypS = pmTypS;
    i808_Phase = phase;

    // AFSWave reads no harmonic above 127, so the entries beyond that may keep values from a
    // custom wave.
    for (int h = 1; h <= 127; ++h) {
        const float v = editorValue(partials[_Harmonics2Group(h)]);
        fHk[h] = v > 0.015f ? levelOf(v) : 0.0f;
    }
    for (int j = 0; j < kSpectrumPoints; ++j) {
        const float v = editorValue(spectrum[j]);
        m_faAFSValue[j] = v > 0.015f ? levelOf(v) : 0.0f;
    }

    base.store(set.rebuild([this](float* tables) {
        float buffer[kAFSPoints];
        for (int k = 0; k < kAFSTables; ++k) {
            // Table k serves fundamentals from fLow to fHigh, an eighth of an octave apart: k = 0
            // starts at SAMPLERATE / 1024 and k = 63 ends at SAMPLERATE / 4.
            const float fLow = static_cast<float>(SAMPLERATE * std::exp2(k / 8.0 - 10.0));
            const float fHigh = static_cast<float>(SAMPLERATE * std::exp2((k + 1) / 8.0 - 10.0));
            AFSWave(fLow, fHigh, buffer);
            NormalizeWaveBuffer(buffer, kAFSPoints);
            MakeIPTableFast(buffer, tables + static_cast<size_t>(k) * kAFSTableFloats, kAFSPoints, 0.0f,
                            65536.0f, true);
        }
    }),
               std::memory_order_release);
}

void CTLWaves::AFSWave(float fLow, float fHigh, float* buffer) const {
    const Basis& b = basis();
    for (int i = 0; i < kAFSPoints; ++i) buffer[i] = 0.0f;
    // The number of harmonics that stay below Nyquist at the top of the table's range. The
    // fraction fades the highest one, so harmonics do not switch abruptly between neighbouring
    // tables: for k = 40, N is about 14.67 and harmonic 14 is scaled by 0.67.
    const float N = SAMPLERATE / (2.0f * fHigh);
    const int n = morv::truncToInt(N);
    const int top = n < 127 ? n : 127;
    const float fraction = N - static_cast<float>(n);
    bool added = false;
    if (n >= 1) {
        for (int h = 1; h <= top; h += i808_PRaster + 1) {
            // Levels are taken at the low end of the range, while the limits use fHigh, the worst
            // case for aliasing.
            float a = GetAFSValue(h * fLow) * fHk[h];
            if (h == top) a *= fraction;
            if (h * fHigh > 19000.0f) a = 0.0f;
            if (a > 0.001f) {
                const float* row = b.row(i808_Wave, h);
                const int offset = i808_Phase ? (iRandomPhase[h] / 2) & (kAFSPoints - 1) : 0;
                for (int i = 0; i < kAFSPoints; ++i) buffer[i] += a * row[(offset + i) & (kAFSPoints - 1)];
                added = true;
            }
        }
    }
    // With every harmonic below the threshold the table becomes a plain sine, not silence.
    if (!added) {
        const float* sine = b.row(0, 1);
        for (int i = 0; i < kAFSPoints; ++i) buffer[i] += sine[i];
    }
}

float CTLWaves::GetAFSValue(float f) const {
    // Position on the 128-point log axis from 100 Hz (0) to 15 kHz (127). Outside it the end
    // points hold: the spectrum is flat below 100 Hz and above 15 kHz.
    const double a = f > 0.0f ? (std::log(static_cast<double>(f)) - 4.605170186) / 0.039453821 : 0.0;
    // Written as a negation so that NaN also takes the first point. Together with the next test it
    // keeps i + 1 within the array.
    if (!(a > 0.0)) return m_faAFSValue[0];
    if (a >= 127.0) return m_faAFSValue[127];
    const int i = static_cast<int>(a);
    const double t = a - i;
    // Blends gains, not editor values. At 1000 Hz, a is about 58.36, giving 0.64 of point 58 plus
    // 0.36 of point 59.
    return static_cast<float>(m_faAFSValue[i] * (1.0 - t) + m_faAFSValue[i + 1] * t);
}

float CTLWaves::getWaveValue(int row, float x) const {
    if (row < 0 || row >= kRows || !std::isfinite(x)) return 0.0f;
    const float* level = iWTBase[row].load(std::memory_order_acquire);
    if (!level) return 0.0f;
    // Positions past the cycle wrap (1.25 reads 0.25); negative ones wrap the same way.
    if (x >= 1.0f || x < 0.0f) x -= std::floor(x);
    // A tiny negative x can round to exactly 1 after the wrap.
    if (x >= 1.0f) x = 0.0f;
    // Reads level 0 over points 0 to 511, with 65536 input units per point: x = 0.25 gives
    // position 127.75, hence pair 127.
    const int s = morv::truncToIndex(x * 511.0f, 0, 510);
    return -(level[2 * s] * (x * 511.0f * 65536.0f) + level[2 * s + 1]);
}
