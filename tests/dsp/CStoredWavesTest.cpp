// The 64 synthesised waves: band limits per level, peaks, and the spectra each row promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FrequencyAnalysis.h"
#include "dsp/CStoredWaves.h"

namespace {

constexpr int kPoints = CStoredWaves::kPoints;
constexpr double kPi = 3.14159265358979323846;
enum { kSawtooth1 = 0, kSawtooth2 = 1, kSquare = 2, kTriangle = 3, kSine = 4 };
// The five named rows take 0 to 4, so fWave00 is row 5 and fWave58 is row 63, the last one.
int waveRow(int n) {
    return 5 + n;
}

// A row stores its levels back to back, kLevelFloats floats apart. The pointer is only usable for
// a row that has a wave, because wave() returns null outside 0..63.
const float* level(int row, int L) {
    return CStoredWaves::wave(row) + L * CStoredWaves::kLevelFloats;
}
std::vector<double> cycle(int row, int L) {
    return spectrum::cycleOf(level(row, L), kPoints);
}
// The index into the result is the harmonic number, with DC at index 0. That is why searches for a
// strongest harmonic start at index 1.
std::vector<double> harmonicsOf(int row, int L) {
    return spectrum::harmonics(cycle(row, L));
}
double peakOf(const std::vector<double>& v) {
    double p = 0.0;
    for (double x : v) p = std::max(p, std::fabs(x));
    return p;
}
// Level 0 of these two rows is a plain ramp and a plain square with real jumps, so no harmonic
// limit applies to it.
bool plainLevel(int row, int L) {
    return L == 0 && (row == kSawtooth1 || row == kSquare);
}

// Harmonics that carry more than 1e-4 of the strongest one.
std::vector<int> present(const std::vector<double>& h) {
    // The threshold is relative to the row's own strongest harmonic, so the result does not depend
    // on how a level is scaled. Skipping h[0] keeps an offset from raising it.
    const double top = *std::max_element(h.begin() + 1, h.end());
    std::vector<int> out;
    for (size_t k = 1; k < h.size(); ++k)
        if (h[k] > 1e-4 * top) out.push_back(static_cast<int>(k));
    return out;
}

TEST(CStoredWaves, EveryLevelStaysBelowItsHarmonicLimit) {
    for (int row = 0; row < CStoredWaves::kWaves; ++row) {
        for (int L = 0; L < CStoredWaves::kLevels; ++L) {
            if (plainLevel(row, L)) continue;
            const std::vector<double> h = harmonicsOf(row, L);
            double above = 0.0;
            // kLevelHarmonics[L] is the highest harmonic a level may hold, so the scan starts one
            // above it and takes the worst leftover.
            for (size_t k = CStoredWaves::kLevelHarmonics[L] + 1; k < h.size(); ++k)
                above = std::max(above, h[k]);
            EXPECT_LT(above, 1e-5) << CStoredWaves::name(row) << " level " << L;
            EXPECT_LT(std::fabs(h[0]), 1e-5) << CStoredWaves::name(row) << " level " << L << " has DC";
        }
    }
}

TEST(CStoredWaves, LevelsPeakAtOneExceptTheSofterOnes) {
    for (int row = 0; row < CStoredWaves::kWaves; ++row) {
        for (int L = 0; L < CStoredWaves::kLevels; ++L) {
            const double peak = peakOf(cycle(row, L));
            double expected = 1.0;
            // Minus one is a marker, not a peak: levels 7 to 14 of this row have no single
            // expected value and are only held between 0.5 and 0.67 below.
            if (row == kSawtooth2) expected = L == 15 ? 0.5 : (L <= 6 ? 0.67 : -1.0);
            if (row == kSquare && L == 0) expected = 0.75;
            if (row == kSawtooth1 && L == 0) expected = 0.998;
            // These two rows start at harmonic 3, as SparseSpectra checks. Levels 14 and 15 stop
            // below that, so nothing is left to play and the peak is zero.
            if ((row == waveRow(23) || row == waveRow(24)) && L >= 14) expected = 0.0;
            if (expected < 0.0) {
                EXPECT_GT(peak, 0.5) << L;
                EXPECT_LT(peak, 0.67) << L;
            } else {
                EXPECT_NEAR(peak, expected, 2e-3) << CStoredWaves::name(row) << " level " << L;
            }
        }
    }
}

TEST(CStoredWaves, TellingRows) {
    // The sine at every level.
    for (int L = 0; L < CStoredWaves::kLevels; ++L) {
        const std::vector<double> v = cycle(kSine, L);
        for (int n = 0; n < kPoints; n += 7) ASSERT_NEAR(v[n], std::sin(2.0 * kPi * n / kPoints), 1e-5) << n;
    }
    // The plain ramp and square of level 0.
    const std::vector<double> ramp = cycle(kSawtooth1, 0), square = cycle(kSquare, 0);
    // The ramp falls by 1/256 per point and is nearly symmetric about zero: 0.998 at n = 0, -0.002
    // at n = 256 and about -0.998 at n = 511.
    for (int n = 0; n < kPoints; ++n) {
        // The jump's steep segment is read against a 25-bit phase: float intercepts give 1e-4.
        ASSERT_NEAR(ramp[n], 0.998 - n / 256.0, 1e-4) << n;
        ASSERT_NEAR(square[n], n < 256 ? 0.75 : -0.75, 1e-6) << n;
    }
    // Level 1 of the sawtooth is the band-limited series 1/h.
    const std::vector<double> saw = harmonicsOf(kSawtooth1, 1);
    // Dividing by the fundamental removes the level's peak scaling, so harmonic 10 must come out
    // at 0.1 whatever the table was multiplied by.
    for (int h : {2, 3, 10, 100}) EXPECT_NEAR(saw[h] / saw[1], 1.0 / h, 1e-4) << h;
}

struct SpectrumCase {
    int row;
    std::vector<int> expected;  // the harmonics present at level 0 (H = 255)
};

TEST(CStoredWaves, SparseSpectra) {
    // The last harmonic is included only if a step lands on it: series(1, 3, 255) runs 1, 4, 7 and
    // ends at 253, because 256 is past the limit.
    auto series = [](int first, int step, int last) {
        std::vector<int> v;
        for (int h = first; h <= last; h += step) v.push_back(h);
        return v;
    };
    // Apart from the fundamental these are 3 times the powers of two. The next one, 384, would
    // pass the 255 harmonics of level 0, just as 256 would in the list below.
    std::vector<int> w22 = {1, 3, 6, 12, 24, 48, 96, 192};
    std::vector<int> w21 = {1, 2, 4, 8, 16, 32, 64, 128};
    const SpectrumCase cases[] = {
        {waveRow(19), series(1, 3, 255)},
        {waveRow(20), series(1, 4, 255)},
        {waveRow(21), w21},
        {waveRow(22), w22},
        {waveRow(23), series(3, 1, 255)},
        {waveRow(24), series(3, 2, 255)},
        {kTriangle, series(1, 2, 31)},
        {kSawtooth2, series(1, 1, 31)},
        {kSine, {1}},
        {waveRow(49), {1}},
        {waveRow(38), series(1, 1, 255)},
    };
    for (const SpectrumCase& c : cases) {
        const int L = c.row == kSawtooth1 || c.row == kSquare ? 1 : 0;
        EXPECT_EQ(present(harmonicsOf(c.row, L)), c.expected) << CStoredWaves::name(c.row);
    }
}

// On a tie the lowest harmonic wins, since max_element returns the first maximum. The offset is
// taken from h.begin(), not from the search start, so the result is the harmonic number itself.
int strongest(const std::vector<double>& h) {
    return static_cast<int>(std::max_element(h.begin() + 1, h.end()) - h.begin());
}

TEST(CStoredWaves, MovingPeaksAndShrinkingSeries) {
    for (int j = 0; j < 12; ++j) {
        // fWave00..11: a strongest pair (j + 1, j + 2) over a full spectrum.
        const std::vector<double> pair = harmonicsOf(waveRow(j), 0);
        // The two top harmonics are compared directly because strongest() could name either one
        // when they differ only by rounding. For j = 0 they are harmonics 1 and 2.
        EXPECT_NEAR(pair[j + 1], pair[j + 2], 1e-6) << j;
        for (int h = 1; h < 256; ++h)
            if (h != j + 1 && h != j + 2) {
                EXPECT_LT(pair[h], pair[j + 1]) << j << " " << h;
            }
        // All 255 harmonics must stay above the 1e-4 floor, so the weaker ones are lower than the
        // pair but not missing.
        EXPECT_EQ(present(pair).size(), 255u) << j;
        // fWave26..37: the strongest harmonic moves from the first to the twelfth.
        EXPECT_EQ(strongest(harmonicsOf(waveRow(26 + j), 0)), j + 1);
    }
    // fWave12..18: limited spectra from 67 down to about 23 harmonics.
    size_t last = 1000;
    for (int j = 12; j <= 18; ++j) {
        const size_t n = present(harmonicsOf(waveRow(j), 0)).size();
        // The start value of 1000 lies above any possible count, so the first wave passes and each
        // later one must have strictly fewer harmonics than the one before.
        EXPECT_LT(n, last);
        EXPECT_GE(n, 20u);
        EXPECT_LE(n, 67u);
        last = n;
    }
    EXPECT_EQ(present(harmonicsOf(waveRow(12), 0)).size(), 67u);
    // fWave39..49: decaying series with fewer and fewer harmonics.
    last = 1000;
    for (int j = 39; j <= 49; ++j) {
        const std::vector<double> h = harmonicsOf(waveRow(j), 0);
        const size_t n = present(h).size();
        EXPECT_LT(n, last) << j;
        last = n;
        // Using the count n as the top harmonic works because these series have no gaps: n present
        // harmonics are 1 to n. For fWave49 n is 1 and the loop does not run.
        for (size_t k = 2; k <= n; ++k) EXPECT_LT(h[k], h[k - 1]) << j;
    }
    // fWave50..58: 140-150 harmonics and a peak that rises from wave to wave.
    int lastPeak = 0;
    for (int j = 50; j <= 58; ++j) {
        const std::vector<double> h = harmonicsOf(waveRow(j), 0);
        const size_t n = present(h).size();
        EXPECT_GE(n, 140u);
        EXPECT_LE(n, 150u);
        const int peak = strongest(h);
        EXPECT_GT(peak, lastPeak) << j;
        lastPeak = peak;
    }
}

TEST(CStoredWaves, TablesHoldTheirRecipeSpectra) {
    for (int row = 0; row < CStoredWaves::kWaves; ++row) {
        // The recipe describes the band-limited series, which these two rows hold only from level
        // 1 on.
        const int L = row == kSawtooth1 || row == kSquare ? 1 : 0;
        const std::vector<double> h = harmonicsOf(row, L);
        const int top = strongest(h);
        // Both sides are divided by the same harmonic, so the level's normalisation cancels. The
        // absolute value drops the recipe's sign, since the measured spectrum is compared by size
        // only. Choosing the strongest harmonic keeps the divisor well away from zero.
        const double ref = std::fabs(CStoredWaves::amplitude(row, top));
        for (int k = 1; k <= CStoredWaves::kLevelHarmonics[L]; ++k)
            ASSERT_NEAR(h[k] / h[top], std::fabs(CStoredWaves::amplitude(row, k)) / ref, 1e-4)
                << CStoredWaves::name(row) << " harmonic " << k;
    }
}

TEST(CStoredWaves, TablesAreContinuousAcrossSegments) {
    for (int row : {0, 3, waveRow(7), waveRow(55)}) {
        // Level 0 is left out because row 0 has a real jump there, which would not meet at the
        // wrap.
        for (int L : {1, 8, 15}) {
            const float* t = level(row, L);
            for (int k = 0; k < kPoints; ++k) {
                // Each pair is a line in absolute phase, so the wrap needs two different x values
                // for one point. For k = 511 pair 511 is read at 512 * 65536 = 33554432, while
                // pair 0 is read at 0. Both are exact as floats.
                const float x = static_cast<float>(((k + 1) % kPoints) * 65536.0);
                const float xEnd = static_cast<float>((k + 1) * 65536.0);
                const int next = (k + 1) % kPoints;
                ASSERT_NEAR(t[2 * k] * xEnd + t[2 * k + 1], t[2 * next] * x + t[2 * next + 1], 1e-4)
                    << row << " " << L << " " << k;
            }
        }
    }
}

TEST(CStoredWaves, Names) {
    EXPECT_STREQ(CStoredWaves::name(0), "fSawtooth1");
    EXPECT_STREQ(CStoredWaves::name(4), "fSine");
    EXPECT_STREQ(CStoredWaves::name(5), "fWave00");
    EXPECT_STREQ(CStoredWaves::name(63), "fWave58");
    // Both neighbours of the valid range 0..63 give null rather than a pointer into another row.
    EXPECT_EQ(CStoredWaves::wave(64), nullptr);
    EXPECT_EQ(CStoredWaves::wave(-1), nullptr);
}

}  // namespace
