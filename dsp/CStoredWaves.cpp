#include "dsp/CStoredWaves.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dsp/CTLBase.h"

namespace {

// Rows of the table set, in their stored order.
enum Row {
    kSawtooth1 = 0,
    kSawtooth2 = 1,
    kSquare = 2,
    kTriangle = 3,
    kSine = 4,
    kWave00 = 5,  // fWaveNN is row kWave00 + NN
};
constexpr int waveRow(int n) {
    return kWave00 + n;
}

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// Harmonic counts of fWave12 .. fWave18: from 67 down to 23 in equal ratios.
int limitedCount(int j) {
    return static_cast<int>(std::lround(67.0 * std::pow(23.0 / 67.0, j / 6.0)));
}

// Harmonic counts of the decaying series fWave39 .. fWave49, ending in a lone fundamental.
constexpr int kDecayCounts[11] = {128, 96, 64, 48, 32, 24, 16, 8, 4, 2, 1};

// Peak of fSawtooth2 at a level holding `harmonics` of its 31: 0.67 for the full wave,
// falling evenly to 0.5 for the fundamental alone.
double sawtooth2Peak(int harmonics) {
    const int n = harmonics < 31 ? harmonics : 31;
    return 0.5 + 0.17 * (n - 1) / 30.0;
}

struct Builder {
    std::vector<float> data =
        std::vector<float>(static_cast<size_t>(CStoredWaves::kWaves) * CStoredWaves::kWaveFloats);
    std::array<double, CStoredWaves::kPoints> sine{};

    Builder() {
        constexpr double kTwoPi = 6.283185307179586476925;
        for (int n = 0; n < CStoredWaves::kPoints; ++n)
            sine[n] = std::sin(kTwoPi * n / CStoredWaves::kPoints);
        for (int row = 0; row < CStoredWaves::kWaves; ++row) buildRow(row);
    }

    float* level(int row, int L) {
        return data.data() + static_cast<size_t>(row) * CStoredWaves::kWaveFloats +
               static_cast<size_t>(L) * CStoredWaves::kLevelFloats;
    }

    // The levels are nested (each holds fewer harmonics than the one before), so one pass
    // over the harmonics in rising order snapshots every level as its count is reached.
    void buildRow(int row) {
        std::array<double, CStoredWaves::kPoints> sum{};
        std::array<int, CStoredWaves::kMaxHarmonic + 1> levelAt;
        levelAt.fill(-1);
        for (int L = 0; L < CStoredWaves::kLevels; ++L) levelAt[CStoredWaves::kLevelHarmonics[L]] = L;

        for (int h = 1; h <= CStoredWaves::kMaxHarmonic; ++h) {
            const double a = CStoredWaves::amplitude(row, h);
            if (a != 0.0)
                for (int c = 0; c < CStoredWaves::kPoints; ++c)
                    sum[c] += a * sine[(h * c) % CStoredWaves::kPoints];
            if (levelAt[h] >= 0) writeLevel(row, levelAt[h], h, sum);
        }
    }

    void writeLevel(int row, int L, int harmonics, const std::array<double, CStoredWaves::kPoints>& sum) {
        float values[CStoredWaves::kPoints];
        if (L == 0 && row == kSawtooth1) {
            // The plain ramp: falling from 0.998 by 1/256 per sample, one jump at the wrap.
            for (int n = 0; n < CStoredWaves::kPoints; ++n) values[n] = static_cast<float>(0.998 - n / 256.0);
        } else if (L == 0 && row == kSquare) {
            // The plain square of +-0.75.
            for (int n = 0; n < CStoredWaves::kPoints; ++n)
                values[n] = n < CStoredWaves::kPoints / 2 ? 0.75f : -0.75f;
        } else {
            double mean = 0.0, peak = 0.0;
            for (double v : sum) mean += v;
            mean /= CStoredWaves::kPoints;
            for (double v : sum) peak = std::fmax(peak, std::fabs(v - mean));
            const double target = row == kSawtooth2 ? sawtooth2Peak(harmonics) : 1.0;
            const double scale = peak > 0.0 ? target / peak : 0.0;  // silent levels stay silent
            for (int n = 0; n < CStoredWaves::kPoints; ++n)
                values[n] = static_cast<float>((sum[n] - mean) * scale);
        }
        CTLBase::MakeIPTableFast(values, level(row, L), CStoredWaves::kPoints, 0.0f, 65536.0f, true);
    }
};

const Builder& builder() {
    static const Builder b;
    return b;
}

}  // namespace

const float* CStoredWaves::wave(int row) {
    if (row < 0 || row >= kWaves) return nullptr;
    return builder().data.data() + static_cast<size_t>(row) * kWaveFloats;
}

const char* CStoredWaves::name(int row) {
    static const std::array<std::array<char, 16>, kWaves> names = [] {
        std::array<std::array<char, 16>, kWaves> n{};
        const char* fixed[] = {"fSawtooth1", "fSawtooth2", "fSquare", "fTriangle", "fSine"};
        for (int r = 0; r < kWaves; ++r) {
            if (r < kWave00)
                std::snprintf(n[r].data(), n[r].size(), "%s", fixed[r]);
            else
                std::snprintf(n[r].data(), n[r].size(), "fWave%02d", r - kWave00);
        }
        return n;
    }();
    return row >= 0 && row < kWaves ? names[row].data() : "";
}

double CStoredWaves::amplitude(int row, int h) {
    if (h < 1 || h > kMaxHarmonic) return 0.0;
    const bool odd = (h & 1) != 0;
    const double inv = 1.0 / h;
    const double invSqrt = 1.0 / std::sqrt(static_cast<double>(h));

    // fSawtooth1: the full sawtooth series 1/h.
    if (row == kSawtooth1) return inv;
    // fSawtooth2: a softer sawtooth of 31 harmonics at a lower level.
    if (row == kSawtooth2) return h <= 31 ? inv : 0.0;
    // fSquare: odd harmonics 1/h.
    if (row == kSquare) return odd ? inv : 0.0;
    // fTriangle: odd harmonics 1/h^2 with alternating signs, 31 at most.
    if (row == kTriangle) return odd && h <= 31 ? (((h - 1) / 2) % 2 ? -inv * inv : inv * inv) : 0.0;
    // fSine: the fundamental alone.
    if (row == kSine) return h == 1 ? 1.0 : 0.0;

    // fWave00 .. fWave11: full spectra over a 1/h floor, with a strong pair of neighbouring
    // harmonics that moves up by one from wave to wave (1+2, 2+3, ... 12+13).
    if (row >= waveRow(0) && row <= waveRow(11)) {
        const int j = row - waveRow(0);
        return (h == j + 1 || h == j + 2) ? 1.0 : 0.5 * inv;
    }
    // fWave12 .. fWave18: bright 1/sqrt(h) spectra cut after 67 down to 23 harmonics.
    if (row >= waveRow(12) && row <= waveRow(18)) return h <= limitedCount(row - waveRow(12)) ? invSqrt : 0.0;
    // fWave19: every third harmonic (1, 4, 7, ...).
    if (row == waveRow(19)) return h % 3 == 1 ? inv : 0.0;
    // fWave20: every fourth harmonic (1, 5, 9, ...).
    if (row == waveRow(20)) return h % 4 == 1 ? inv : 0.0;
    // fWave21: the octaves 1, 2, 4, ..., 128.
    if (row == waveRow(21)) return isPowerOfTwo(h) && h <= 128 ? invSqrt : 0.0;
    // fWave22: the fundamental and the octaves of the third: 1, 3, 6, 12, ..., 192.
    if (row == waveRow(22)) return h == 1 || (h % 3 == 0 && isPowerOfTwo(h / 3)) ? invSqrt : 0.0;
    // fWave23: the sawtooth series without its first two harmonics.
    if (row == waveRow(23)) return h >= 3 ? inv : 0.0;
    // fWave24: the odd harmonics from the third on.
    if (row == waveRow(24)) return h >= 3 && odd ? inv : 0.0;
    // fWave25: the fundamental over even harmonics (a hollow, octave-rich organ tone).
    if (row == waveRow(25)) return h == 1 ? 1.0 : (odd ? 0.0 : inv);
    // fWave26 .. fWave37: full spectra whose strongest harmonic moves from the first to the
    // twelfth, a resonance over a quiet 1/h floor.
    if (row >= waveRow(26) && row <= waveRow(37)) {
        const double d = (h - (row - waveRow(26) + 1)) / 1.5;
        return 1.0 / (1.0 + d * d) + 0.25 * inv;
    }
    // fWave38: a flat spectrum (a band-limited pulse train).
    if (row == waveRow(38)) return 1.0;
    // fWave39 .. fWave49: exponentially decaying series with fewer and fewer harmonics,
    // ending in a sine.
    if (row >= waveRow(39) && row <= waveRow(49)) {
        const int n = kDecayCounts[row - waveRow(39)];
        return h <= n ? std::exp(-4.0 * (h - 1) / n) : 0.0;
    }
    // fWave50 .. fWave58: about 140-148 harmonics over a 1/h floor with a formant peak that
    // rises from the second harmonic to about the 86th.
    if (row >= waveRow(50) && row <= waveRow(58)) {
        const int j = row - waveRow(50);
        if (h > 140 + j) return 0.0;
        const double peak = 2.0 * std::pow(1.6, j);
        const double d = (h - peak) / (0.25 * peak + 1.0);
        return 0.3 * inv + std::exp(-d * d);
    }
    return 0.0;
}
