// The tables of the macro-oscillator engines: exact where they follow a formula, through every
// value they must hold where they are fitted curves, and the designed waves dull to bright
// where the chord engine scans them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/mosc/IntegratedWaves.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ResonatorTables.h"
#include "dsp/mosc/ShapingTables.h"
#include "dsp/mosc/SineTable.h"
#include "tests/dsp/FrequencyAnalysis.h"

namespace {

// Compares lookup tables with closed formulas where one exists, and otherwise with pinned entries,
// symmetry, monotonic order and counts of turns or plateaus. The wave tests share two helpers:
// Wave rebuilds a cycle from its stored running sum, and Centroid reduces such a cycle to one
// brightness figure. The tests share no state and can run in any order.
TEST(MoscTables, PitchAndSineTablesFollowTheirFormulas) {
    for (int i = 0; i < 256; ++i) {
        // The high table steps by whole semitones around entry 128, so entry 140 is 2. The low
        // table splits one semitone into 256 parts, since 3072 = 12 * 256.
        EXPECT_FLOAT_EQ(dspkit::lut_pitch_ratio_high()[i], float(std::exp2((i - 128) / 12.0)));
        EXPECT_FLOAT_EQ(dspkit::lut_pitch_ratio_low()[i], float(std::exp2(i / 3072.0)));
    }
    // The entry after the formula's range is zero, not 2^(128/12), so the loop above stops at 255.
    EXPECT_EQ(dspkit::lut_pitch_ratio_high()[256], 0.0f);
    // Adding 2 keeps both sides between 1 and 3. EXPECT_FLOAT_EQ allows a few units in the last
    // place, which near a zero crossing would be far too strict.
    for (int i = 0; i < mosc::kSineTableEntries; ++i)
        EXPECT_FLOAT_EQ(mosc::lut_sine()[i] + 2.0f, float(std::sin(2.0 * M_PI * i / 1024.0)) + 2.0f);
    // Phase is counted in turns: 0.125 is 45 degrees, and a negative phase wraps, so -0.25 reads
    // as 0.75.
    EXPECT_NEAR(mosc::Sine(0.125f), std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(mosc::Cosine(0.0f), 1.0f, 1e-6);
    EXPECT_NEAR(mosc::Sine(-0.25f), -1.0f, 1e-6);
}

TEST(MoscTables, PitchConversionsStayInsideTheirTables) {
    // 0.0091667 is 440 / 48000, a frequency in cycles per sample.
    EXPECT_NEAR(mosc::NoteToFrequency(69.0f), 0.0091667f, 1e-6);
    EXPECT_NEAR(mosc::NoteToFrequency(81.0f), 2.0f * mosc::NoteToFrequency(69.0f), 1e-6);
    EXPECT_FLOAT_EQ(dspkit::SemitonesToRatio(12.0f), 2.0f);
    EXPECT_NEAR(dspkit::SemitonesToRatio(7.0f), std::exp2(7.0 / 12.0), 1e-4);
    // Outside the tables' range the ratio is held at its ends; NaN plays the middle.
    EXPECT_EQ(dspkit::SemitonesToRatio(1e9f), dspkit::SemitonesToRatio(127.99f));
    EXPECT_EQ(dspkit::SemitonesToRatio(-1e9f), dspkit::SemitonesToRatio(-128.0f));
    EXPECT_EQ(dspkit::SemitonesToRatio(NAN), 1.0f);
    // The limits 136 and -119 are 127 and -128 moved up by 9.
    EXPECT_EQ(mosc::NoteToFrequency(1e9f), mosc::NoteToFrequency(136.0f));
    EXPECT_EQ(mosc::NoteToFrequency(-1e9f), mosc::NoteToFrequency(-119.0f));
    EXPECT_TRUE(std::isfinite(mosc::NoteToFrequency(NAN)));
}

TEST(MoscTables, ShapersByRule) {
    const int16_t* const* ws = mosc::lookup_table_i16_table();
    for (int i = 0; i < mosc::kWsTableSize; ++i) {
        // Maps entries 0 to 256 onto -1 to 1, with zero exactly at entry 128.
        const double x = (i - 128) / 128.0;
        const double s = x < 0 ? -1.0 : 1.0;
        EXPECT_EQ(ws[mosc::kWsLinear][i], std::lround(x * 32767.0));
        // Working on |x| and restoring the sign keeps the curve odd; x = 0.5 gives acos(0) / pi,
        // half of full scale.
        EXPECT_EQ(ws[mosc::kWsInverseSin][i], std::lround(s * std::acos(1.0 - 2.0 * std::fabs(x)) / M_PI * 32767.0));
        EXPECT_EQ(ws[mosc::kWsDoubleBump][i], std::lround(std::sin(1.5 * M_PI * x) * 32767.0));
    }
    // Compares pointers, so slot 5 has to be the very same table and not an equal copy.
    EXPECT_EQ(ws[5], ws[mosc::kWsDoubleBump]);
}

TEST(MoscTables, FittedShapersHoldTheirValues) {
    const int16_t* inverse_tan = mosc::lookup_table_i16_table()[mosc::kWsInverseTan];
    const int16_t* bump = mosc::lookup_table_i16_table()[mosc::kWsBump];
    for (int i = 0; i < mosc::kWsTableSize; ++i) {
        // Odd symmetry about entry 128: entry 64 mirrors entry 192. The checks below on one half
        // therefore cover the other.
        EXPECT_EQ(inverse_tan[i], -inverse_tan[256 - i]);
        EXPECT_EQ(bump[i], -bump[256 - i]);
        if (i > 0) {
            EXPECT_GT(inverse_tan[i], inverse_tan[i - 1]);
        }
        if (i > 0 && i < 128) {
            EXPECT_LT(bump[i], 0);
        }
    }
    EXPECT_EQ(inverse_tan[128], 0);
    EXPECT_EQ(inverse_tan[192], 16384);
    EXPECT_EQ(inverse_tan[64], -16384);
    EXPECT_EQ(inverse_tan[256], 32767);
    EXPECT_EQ(inverse_tan[0], -32767);
    EXPECT_EQ(inverse_tan[129], 5895);
    EXPECT_EQ(inverse_tan[136], 12127);
    EXPECT_EQ(inverse_tan[248], 20640);
    // Steep at the middle and the ends, flat between.
    EXPECT_GT(inverse_tan[129] - inverse_tan[128], 20 * (inverse_tan[193] - inverse_tan[192]));
    EXPECT_GT(inverse_tan[256] - inverse_tan[255], 20 * (inverse_tan[193] - inverse_tan[192]));

    EXPECT_EQ(bump[0], 0);
    EXPECT_EQ(bump[128], 0);
    EXPECT_EQ(bump[256], 0);
    EXPECT_EQ(bump[136], 627);
    EXPECT_EQ(bump[192], 24861);
    // Starts from the zero at the middle; the strict comparison keeps the first of equal maxima.
    int peak = 128;
    for (int i = 129; i <= 256; ++i)
        if (bump[i] > bump[peak]) peak = i;
    EXPECT_NEAR(peak, 216, 2);
    EXPECT_NEAR(bump[peak], 29056, 30);
}

TEST(MoscTables, FoldersHoldTheirValues) {
    const float* fold = mosc::lut_fold();
    const float* fold_2 = mosc::lut_fold_2();
    EXPECT_EQ(fold[257], 0.0f);
    EXPECT_NEAR(fold[258], 0.0783388f, 1e-7);
    EXPECT_NEAR(fold[0], -0.998f, 1e-6);
    // Entry 515 has no mirror partner: the symmetry below pairs 0 with 514, so this one carries
    // the curve a step further, from 0.998 to 1.
    EXPECT_NEAR(fold[515], 1.0f, 1e-6);
    EXPECT_NEAR(fold_2[0], 1.0f, 1e-6);
    EXPECT_EQ(fold_2[257], 0.0f);
    EXPECT_NEAR(fold_2[258], 0.0963614f, 1e-7);
    EXPECT_NEAR(fold_2[515], -1.0014f, 1e-6);
    int folds = 0;
    for (int k = 1; k <= 257; ++k) {
        EXPECT_FLOAT_EQ(fold[257 + k], -fold[257 - k]);
        EXPECT_FLOAT_EQ(fold_2[257 + k], -fold_2[257 - k]);
        // Two successive slopes of opposite sign mark a turning point. Starting at k = 2 keeps all
        // three points in the upper half.
        if (k > 1 && (fold[257 + k] - fold[256 + k]) * (fold[256 + k] - fold[255 + k]) < 0) ++folds;
    }
    EXPECT_GE(folds, 5) << "a folding curve turns back several times";
}

TEST(MoscTables, FmRatiosRestOnTheirPlateaus) {
    const float* fm = mosc::lut_fm_frequency_quantizer();
    const struct {
        int first, last;
        float value;
    } anchors[] = {{0, 2, -12.0f}, {13, 15, -6.0f}, {29, 31, 0.0f}, {60, 62, 12.0f}, {95, 97, 24.0f}, {125, 128, 36.0f}};
    for (const auto& a : anchors)
        for (int e = a.first; e <= a.last; ++e) EXPECT_EQ(fm[e], a.value) << e;
    int plateaus = 0;
    for (int e = 1; e < mosc::kFmQuantizerSize; ++e) {
        EXPECT_GE(fm[e], fm[e - 1]);
        // Counts a run once, at its third equal entry; longer runs fail the last condition because
        // the entry three back is equal too. For e = 2 there is no such entry, so the run 0 to 2
        // is counted through e < 3.
        if (e >= 2 && fm[e] == fm[e - 1] && fm[e - 1] == fm[e - 2] && (e < 3 || fm[e - 3] != fm[e])) ++plateaus;
    }
    EXPECT_EQ(plateaus, 23);
}

TEST(MoscTables, ResonatorTables) {
    const float* shift = mosc::lut_svf_shift();
    for (int i = 0; i < mosc::kSvfShiftTableSize; ++i)
        EXPECT_FLOAT_EQ(shift[i], float(1.0 - std::atan(std::exp2(-i / 12.0)) / M_PI));
    // At i = 0 the arctangent of 1 is a quarter of pi, hence 1 - 0.25.
    EXPECT_FLOAT_EQ(shift[0], 0.75f);
    EXPECT_NEAR(shift[128], 0.9998042f, 1e-7);
    const float* stiffness = mosc::lut_stiffness();
    EXPECT_FLOAT_EQ(stiffness[0], -0.0625f);
    EXPECT_FLOAT_EQ(stiffness[63], 2.0f);
    // The last value is repeated, so the strictly rising check below has to stop at 63.
    EXPECT_FLOAT_EQ(stiffness[64], 2.0f);
    EXPECT_LT(stiffness[20], 0.0f);
    for (int i = 1; i < 64; ++i) EXPECT_GT(stiffness[i], stiffness[i - 1]);
    EXPECT_GT(stiffness[63] - stiffness[62], 10 * (stiffness[11] - stiffness[10])) << "steep near the top";
}

// The wave a reader gets back: the differences of the stored running sum.
std::vector<double> Wave(int n) {
    const int16_t* w = mosc::IntegratedWave(n);
    std::vector<double> x(mosc::kWaveLength);
    // The last difference reads entry kWaveLength, which must repeat entry 0. The differences then
    // sum to zero over the cycle.
    for (int i = 0; i < mosc::kWaveLength; ++i) x[i] = double(w[i + 1]) - w[i];
    return x;
}

double Centroid(const std::vector<double>& wave) {
    const auto h = spectrum::harmonics(wave);
    double num = 0.0, den = 0.0;
    // Mean harmonic number weighted by power, leaving out index 0: equal amplitudes at 1 and 3
    // give 2. A silent wave would give 0 / 0, and NaN fails the caller's comparison.
    for (size_t k = 1; k < h.size(); ++k) {
        num += k * h[k] * h[k];
        den += h[k] * h[k];
    }
    return num / den;
}

TEST(MoscTables, IntegratedWavesAreClosedCyclesThatChangeSmoothly) {
    for (int n = 0; n < mosc::kWaveCount; ++n) {
        const int16_t* w = mosc::IntegratedWave(n);
        // The first four entries are repeated past the end, so a read that runs slightly over the
        // cycle continues it.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(w[mosc::kWaveLength + i], w[i]) << n;
        const auto x = Wave(n);
        double peak = 0.0;
        for (double v : x) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 100.0) << n;
        EXPECT_LE(peak, 1.02 * mosc::kWaveUnitsPerFullScale) << n;
    }
    // Neighbours along either axis differ less than waves far apart.
    auto distance = [](int a, int b) {
        const auto x = Wave(a), y = Wave(b);
        double d = 0.0, e = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            d += (x[i] - y[i]) * (x[i] - y[i]);
            e += x[i] * x[i] + y[i] * y[i];
        }
        // Difference energy relative to the energy of both: 0 for equal waves, 1 for uncorrelated
        // ones, 2 for a wave and its inverse.
        return d / e;
    };
    for (int bank = 0; bank < 3; ++bank)
        for (int iy = 0; iy < 8; ++iy)
            for (int ix = 0; ix + 1 < 8; ++ix) {
                // Bank 1, row 2, column 3 is wave 83, with neighbours 84 and 91. The bounds on ix
                // and iy keep a pair from straddling two rows or two banks.
                const int n = 64 * bank + 8 * iy + ix;
                EXPECT_LT(distance(n, n + 1), 0.5) << n;
                if (iy + 1 < 8) {
                    EXPECT_LT(distance(n, n + 8), 0.5) << n;
                }
            }
}

TEST(MoscTables, ChordWavesRunDullToBright) {
    const int16_t* const* table = mosc::wavetable();
    double previous = 0.0;
    for (int i = 0; i < mosc::kChordWaveCount; ++i) {
        // Recovers the wave number from the pointer's offset, which requires the table to point
        // into the integrated wave array at whole strides.
        const int n = static_cast<int>((table[i] - mosc::wav_integrated_waves()) / mosc::kWaveStride);
        const double c = Centroid(Wave(n));
        EXPECT_GT(c, previous) << "wave " << i << " (number " << n << ")";
        previous = c;
    }
    EXPECT_EQ(table[0], mosc::IntegratedWave(177));
    EXPECT_EQ(table[14], mosc::IntegratedWave(160));
}

}  // namespace
