/*
 * Turns preset rules into rows of levels. computeWavePresets walks a row's harmonics, asks
 * amplitudeOf for each amplitude, averages them per harmonic group, then puts the means in
 * decibels against the loudest group and clamps them to 0..1. amplitudeOf picks the rule by row
 * number, from formulas or the constant tables. The sine and impulse rows bypass it. Only
 * constants are shared.
 */
#include "moduleeditor/SpectrumWavePresets.h"

#include <algorithm>
#include <cmath>

#include "moduleeditor/HarmonicAxis.h"

namespace spectrum_presets {

namespace {

// Row numbers by which amplitudeOf picks a rule. A family's first row is subtracted to get the
// member, so ranges must not overlap each other or the switch's literal cases.
constexpr int kFormants = 5;      // rows 5..16
constexpr int kVocSource = 17;
constexpr int kVocFilter = 18;
constexpr int kVocalRows = 19;    // rows 19..23
constexpr int kResoPulse = 31;    // rows 31..42
constexpr int kSlope = 43;        // rows 43..54
constexpr int kNegSlope = 55;     // rows 55..63
constexpr int kTableEntries = 128;

// The voice source and the vocal tract of the "VocSource" and "VocFilter" rows, in dB per
// harmonic (entries beyond these lists follow their falling tails).
double sourceDb(int i) {
    if (i == 0) return 12;
    if (i == 1) return 0;
    // The branches meet in small steps: i = 11 gives -19, i = 12 gives -20, i = 14 gives -22, i =
    // 15 gives -22.5.
    if (i <= 11) return -1 - 2 * (i - 2);
    if (i <= 14) return -20 - (i - 12);
    return -22.5 - 0.5 * (i - 15);
}

constexpr double kFilterDb[] = {4,   -3,    -6,  -12,   -10, 0,     -2,  -8,  -13, -15, -17, -19, -21,
                                -23, -24,   -23, -18,   -19, -28,   -34.5, -36, -36.5, -37, -37, -35, -32,
                                -28, -32,   -35, -38,   -42, -45,   -47, -48.5, -49, -49.5, -50, -49.5, -48,
                                -47.5, -46, -44, -40,   -34, -42,   -48, -49, -49.5, -50, -50.5, -51, -52,
                                -52, -51,   -49, -40.5, -40, -50.5, -55, -60.5, -65};
constexpr int kFilterListed = sizeof kFilterDb / sizeof kFilterDb[0];
static_assert(kFilterListed == 61);

// The tail joins the list without a jump: the last entry, i = 60, is -65 and i = 61 gives -65.5.
double filterDb(int i) {
    return i < kFilterListed ? kFilterDb[i] : -65.5 - 0.5 * (i - kFilterListed);
}

// The vowels' harmonic amplitudes; harmonics past a list are silent.
constexpr double kVocalA[] = {0.5,   0.3,   0.25,  0.25,  0.3,   0.4,   0.7,   1,     0.25,  0.2,   0.5,   0.15,
                              0.08,  0.03,  0.02,  0.015, 0.008, 0.006, 0.005, 0.004, 0.004, 0.005, 0.005, 0.006,
                              0.008, 0.01,  0.02,  0.01,  0.007, 0.005, 0.006, 0.007, 0.008, 0.01,  0.015, 0.03,
                              0.06,  0.03,  0.015, 0.01,  0.007, 0.005, 0.004, 0.003, 0.002, 0.001, 0.001, 0.001};
constexpr double kVocalE[] = {0.6,  0.6,  0.99, 0.75, 0.1, 0.08, 0.02, 0.02, 0,   0.01, 0.02, 0.1, 0.09,
                              0.7,  0.8,  0.2,  0.15, 0.4, 0.41, 0.4,  0.2,  0.4, 0.35, 0.2,  0.1, 0.03};
constexpr double kVocalI[] = {0.9,  0.99, 0.99, 0.5, 0.03, 0.03, 0.03, 0.02, 0,   0.05, 0.04, 0.05, 0.15, 0.2, 0.4,
                              0.08, 0.05, 0.08, 0.1, 0.8,  0.99, 0.7,  0.85, 0.8, 0.6,  0.2,  0.05, 0.02, 0.01};
constexpr double kVocalO[] = {0.8, 0.9, 0.99, 0.9, 0.3, 0.25, 0.2, 0.1, 0,    0,    0,   0,   0,
                              0,   0,   0,    0,   0,   0,    0,   0.04, 0.15, 0.8, 0.5, 0.15, 0.1};
constexpr double kVocalU[] = {0.8, 0.9, 0.99, 0.3, 0.2, 0.15, 0,   0,   0,   0,    0,   0.06,
                              0.08, 0,  0,    0,   0,   0,    0.08, 0.1, 0.11, 0.1, 0.04};
static_assert(sizeof kVocalA / sizeof kVocalA[0] == 48);

struct Vowel {
    const double* levels;
    int count;
};
// The order fixes the rows: row 19 reads the first entry, row 23 the last.
constexpr Vowel kVowels[5] = {{kVocalA, int(std::size(kVocalA))},
                              {kVocalE, int(std::size(kVocalE))},
                              {kVocalI, int(std::size(kVocalI))},
                              {kVocalO, int(std::size(kVocalO))},
                              {kVocalU, int(std::size(kVocalU))}};

bool isPrime(int k) {
    if (k < 2) return false;
    for (int d = 2; d * d <= k; ++d)
        if (k % d == 0) return false;
    return true;
}

// Clearing the lowest set bit leaves 0 if it was the only one: 8 & 7 is 0, 6 & 5 is 4. Zero itself
// needs the first test.
bool isPowerOfTwo(int k) {
    return k > 0 && (k & (k - 1)) == 0;
}

double inverseRoot(int k) {
    return 1.0 / std::sqrt(double(k));
}

}  // namespace

double amplitudeOf(int row, int k) {
    if (k < 1 || k > harmonic_axis::kHarmonics) return 0;
    // Only the two voice rows use this index; harmonics from 128 on share entry 127.
    const int index = std::min(k - 1, kTableEntries - 1);
    switch (row) {
        case 0:  // "Sawtooth"
        case 1:  // "Parabolic": the same partials
            return 1.0 / k;
        case 2:  // "Square"
            return (k & 1) ? 1.0 / k : 0;
        case 3:  // "Triangle"
            return (k & 1) ? 1.0 / (double(k) * k) : 0;
        case kVocSource:
            return std::pow(10.0, sourceDb(index) / 20);
        case kVocFilter:
            return std::pow(10.0, filterDb(index) / 20);
        case 24:  // "Add 3"
            return k % 3 == 1 ? inverseRoot(k) : 0;
        case 25:  // "Add 5"
            return k % 4 == 1 ? inverseRoot(k) : 0;
        case 26:  // "Octave"
            return isPowerOfTwo(k) ? inverseRoot(k) : 0;
        case 27: {  // "Quint"
            constexpr int kQuints[] = {3, 4, 6, 7, 10, 18, 34, 66, 130};
            // The amplitude follows k - 2: k = 3 gives 1, k = 6 gives 0.5. The smallest listed k
            // is 3, so the root's argument stays positive.
            return std::find(std::begin(kQuints), std::end(kQuints), k) != std::end(kQuints) ? inverseRoot(k - 2)
                                                                                                : 0;
        }
        case 28: {  // "Prime 1"
            constexpr int kPicked[] = {3, 7, 9, 11, 13, 17, 19, 23, 29};
            return std::find(std::begin(kPicked), std::end(kPicked), k) != std::end(kPicked) ? 1 : 0;
        }
        case 29:  // "Prime 2"
            return (k == 9 || (isPrime(k) && k >= 3 && k <= 251)) ? inverseRoot(k) : 0;
        case 30:  // "not Prime"
            // 1 and the prime 233 sound here, while 9 and 128 stay silent although they are not
            // prime.
            return (k == 1 || k == 233 || (k > 3 && !isPrime(k) && k != 9 && k != 128)) ? 1.0 / k : 0;
        default:
            break;
    }
    if (row >= kFormants && row < kFormants + 12) {
        const int m = row - kFormants + 1;
        // The half keeps the divisor off 0 and makes two neighbours equally loud: for m = 3, k = 2
        // and k = 3 both give 2. Below the peak the divisor is negative, hence fabs.
        return std::fabs(1.0 / (k - m + 0.5));
    }
    if (row >= kVocalRows && row < kVocalRows + 5) {
        const Vowel& v = kVowels[row - kVocalRows];
        return k <= v.count ? v.levels[k - 1] : 0;
    }
    if (row >= kResoPulse && row < kResoPulse + 12) {
        const int m = row - kResoPulse + 1;
        // The added 0.5 is the floor that high harmonics approach, and it makes the peak lopsided:
        // k = m gives 2.5, k = m - 1 gives 1.5.
        return std::fabs(1.0 / (k - m + 0.5) + 0.5);
    }
    if (row >= kSlope && row < kSlope + 12) {
        const int m = row - kSlope + 1;
        // m = 1 has base 1, a flat spectrum; m = 12 has base 0, and as pow(0, 0) is 1, only the
        // first harmonic remains.
        return std::pow(1.0 - (m - 1) / 11.0, k - 1);
    }
    if (row >= kNegSlope && row < kNegSlope + 9) {
        const int m = row - kNegSlope + 1;
        // Rises by 1.4 per harmonic up to k = 2m + 1, then falls by 0.95: for m = 1, k = 3 gives
        // 1.96, k = 4 about 1.86.
        return std::pow(1.4, std::min(k - 1, 2 * m)) * std::pow(0.95, std::max(0, k - 1 - 2 * m));
    }
    return 0;
}

WavePresetTable computeWavePresets() {
    WavePresetTable table{};
    for (int row = 0; row < kWavePresets; ++row) {
        WavePresetRow& levels = table[size_t(row)];
        if (row == kSine) {
            levels[0] = 1;
            continue;
        }
        if (row == kImpulse) {
            std::fill(levels.begin(), levels.begin() + harmonic_axis::kSlots, kImpulseLevel);
            continue;
        }
        double fSumGroup[harmonic_axis::kSlots] = {};
        int iCntGroup[harmonic_axis::kSlots] = {};
        // "Prime 1" takes only the first 128 harmonics.
        const int last = row == 28 ? 128 : harmonic_axis::kHarmonics;
        for (int k = 1; k <= last; ++k) {
            const int g = harmonic_axis::groupOf(k);
            fSumGroup[g] += amplitudeOf(row, k);
            ++iCntGroup[g];
        }
        // Means are compared, not sums, so a group gains no level just by holding more harmonics.
        double loudest = 0;
        for (int g = 0; g < harmonic_axis::kSlots; ++g)
            if (iCntGroup[g] > 0) loudest = std::max(loudest, fSumGroup[g] / iCntGroup[g]);
        // A silent row would divide 0 by 0 below; with 1 its levels become -infinity and end as 0.
        if (!(loudest > 0)) loudest = 1;
        // Group g lands in value g - 1, so group 0 has no place in the row.
        for (int g = 1; g < harmonic_axis::kSlots; ++g) {
            if (iCntGroup[g] == 0) continue;
            // 20 dB per decade over a 100 dB range leaves the division by 5: a tenth of the
            // loudest is -20 dB and gives 0.8.
            const double level = 1.0 + std::log10(fSumGroup[g] / iCntGroup[g] / loudest) / 5.0;
            levels[size_t(g - 1)] = float(level);
        }
    }
    // Silent groups came out as -infinity: every level is held to 0..1.
    for (WavePresetRow& levels : table)
        for (float& v : levels) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return table;
}

}  // namespace spectrum_presets
