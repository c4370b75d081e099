// The oscillator table set: level choice, custom waves, spectral tables, display reads, and
// rebuilds that never touch what the render thread reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "FrequencyAnalysis.h"
#include "dsp/CTLWaves.h"
#include "engine/EngineGlobals.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class CTLWavesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setGlobalSampleRate(44100.0f);
        waves = std::make_unique<CTLWaves>();
        waves->InitWTables();
    }
    void TearDown() override { setGlobalSampleRate(44100.0f); }

    // Harmonic amplitudes of a 512-pair wave level or a 256-pair spectral table.
    static std::vector<double> harmonicsOf(const float* table, int points) {
        return spectrum::harmonics(spectrum::cycleOf(table, points));
    }
    static std::vector<int> present(const std::vector<double>& h, double floor = 1e-3) {
        const double top = *std::max_element(h.begin() + 1, h.end());
        std::vector<int> out;
        for (size_t k = 1; k < h.size(); ++k)
            if (h[k] > floor * top) out.push_back(static_cast<int>(k));
        return out;
    }

    std::unique_ptr<CTLWaves> waves;
};

TEST_F(CTLWavesTest, LevelChoiceByIncrement) {
    struct Range {
        int first, last, level;
    } ranges[] = {{0, 0, 0},    {1, 1, 2},    {2, 3, 4},     {4, 4, 5},     {5, 7, 6},
                  {8, 9, 7},    {10, 15, 8},  {16, 20, 9},   {21, 31, 10},  {32, 41, 11},
                  {42, 63, 12}, {64, 84, 13}, {85, 127, 14}, {128, 255, 15}};
    for (const Range& r : ranges) {
        for (int i = r.first; i <= r.last; ++i) {
            EXPECT_EQ(CTLWaves::levelForIncrement(i), r.level) << i;
            EXPECT_EQ(waves->iWTOffset[i], r.level * 4096) << i;
            EXPECT_EQ(waves->waveTable(0, i), CStoredWaves::wave(0) + r.level * 1024) << i;
        }
    }
}

TEST_F(CTLWavesTest, RowsPointAtStoredAndCustomWaves) {
    for (int r = 0; r < 64; ++r) EXPECT_EQ(waves->iWTBase[r].load(), CStoredWaves::wave(r));
    for (int n = 0; n < 3; ++n) {
        const float* custom = waves->iWTBase[64 + n].load();
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom, waves->customWave(n).get());
        EXPECT_TRUE(std::all_of(custom, custom + CTLWaves::kWaveFloats, [](float v) { return v == 0.0f; }));
    }
    EXPECT_EQ(waves->waveTable(67, 0), nullptr);
    EXPECT_EQ(waves->waveTable(-1, 0), nullptr);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(waves->iAFSWTOffset[k], k * 2048);
    EXPECT_EQ(waves->afsTableA(3), waves->iAFSWTBaseA.load() + 3 * 512);
    EXPECT_EQ(waves->afsTableB(99), waves->iAFSWTBaseB.load() + 63 * 512);
    CTLWaves fresh;
    EXPECT_EQ(fresh.waveTable(0, 0), nullptr);  // nothing to play before set-up
}

TEST_F(CTLWavesTest, HarmonicGroups) {
    struct Case {
        int h, group;
    } cases[] = {{1, 1},    {32, 32},  {33, 33},  {62, 47},  {63, 48},  {66, 48}, {67, 49},
                 {126, 63}, {127, 64}, {134, 64}, {135, 65}, {254, 79}, {257, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CTLWaves::_Harmonics2Group(c.h), c.group) << c.h;
}

TEST_F(CTLWavesTest, WalshFunctionsHaveTheirSequency) {
    EXPECT_EQ(CTLWaves::walsh(0, 0.7), 1);
    for (int n = 1; n <= 128; ++n) {
        int changes = 0;
        int last = CTLWaves::walsh(n, 0.0);
        for (int i = 1; i < 256; ++i) {
            const int v = CTLWaves::walsh(n, i / 256.0);
            ASSERT_TRUE(v == 1 || v == -1);
            changes += v != last;
            last = v;
        }
        EXPECT_EQ(changes, n) << n;
    }
}

TEST_F(CTLWavesTest, LevelLaw) {
    EXPECT_NEAR(CTLWaves::levelOf(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(CTLWaves::levelOf(0.0f), 0.001f, 1e-9f);
    EXPECT_NEAR(CTLWaves::levelOf(2.0f / 3.0f), 0.1f, 1e-6f);
}

TEST_F(CTLWavesTest, CustomWaveHarmonicsPerLevel) {
    float values[80] = {};
    values[1] = 1.0f;      // harmonic 1 at 0 dB
    values[5] = 2.0f / 3;  // harmonic 5 at -20 dB
    values[48] = 1.0f;     // harmonics 63..66
    waves->RecalcWave(values, CTLWaves::kOsc2WaveId);
    const float* level0 = waves->waveTable(65, 0);
    const std::vector<double> h = harmonicsOf(level0, 512);
    EXPECT_EQ(present(h), (std::vector<int>{1, 5, 63, 64, 65, 66}));
    EXPECT_NEAR(h[5] / h[1], 0.1, 1e-3);
    EXPECT_NEAR(h[64] / h[1], 1.0, 1e-3);
    // Level 8 (16 harmonics) loses the group of 63..66; level 13 (3 harmonics) the fifth.
    EXPECT_EQ(present(harmonicsOf(level0 + 8 * 1024, 512)), (std::vector<int>{1, 5}));
    EXPECT_EQ(present(harmonicsOf(level0 + 13 * 1024, 512)), (std::vector<int>{1}));
    // Every level is normalised to peak 1.
    for (int L = 0; L < 16; ++L) {
        const std::vector<double> v = spectrum::cycleOf(level0 + L * 1024, 512);
        double peak = 0.0;
        for (double x : v) peak = std::max(peak, std::fabs(x));
        EXPECT_NEAR(peak, 1.0, 1e-4) << L;
    }
    // Only the wave of that id changed.
    EXPECT_EQ(waves->customWave(0).get()[100], 0.0f);
    EXPECT_EQ(waves->customWave(2).get()[100], 0.0f);
}

TEST_F(CTLWavesTest, CustomWaveIdsAndSilence) {
    float values[80] = {};
    values[2] = 1.0f;
    waves->RecalcWave(values, 155);
    EXPECT_EQ(present(harmonicsOf(waves->waveTable(64, 0), 512)), (std::vector<int>{2}));
    waves->RecalcWave(values, 9999);  // any other id: custom wave 1
    waves->RecalcWave(values, CTLWaves::kOsc3WaveId);
    EXPECT_EQ(present(harmonicsOf(waves->waveTable(66, 0), 512)), (std::vector<int>{2}));
    // Values too small to count, and values from a bad file, give a silent wave.
    float quiet[80] = {};
    quiet[1] = 0.0005f;  // 0.0005 * 127 < 0.1
    quiet[2] = std::numeric_limits<float>::quiet_NaN();
    quiet[3] = -4.0f;
    waves->RecalcWave(quiet, 155);
    const float* t = waves->waveTable(64, 0);
    EXPECT_TRUE(std::all_of(t, t + CTLWaves::kWaveFloats, [](float v) { return v == 0.0f; }));
}

TEST_F(CTLWavesTest, ZeroSpectrumGivesSinesEverywhere) {
    float spectrumValues[128] = {}, partials[80] = {};
    waves->RecalcAFS_TableA(spectrumValues, partials, 3, 0, 0, 0, 0);
    for (int k = 0; k < 64; ++k) {
        const std::vector<double> v = spectrum::cycleOf(waves->afsTableA(k), 256);
        for (int i = 0; i < 256; i += 17) ASSERT_NEAR(v[i], std::sin(2.0 * kPi * i / 256), 1e-5) << k;
    }
    EXPECT_EQ(waves->i808_Partial, 3);
    // Set B is untouched.
    EXPECT_EQ(waves->afsTableB(10)[1], 0.0f);
}

// A flat spectrum and flat partials: table k holds the harmonics below both the Nyquist
// frequency of its highest fundamental and 19 kHz.
TEST_F(CTLWavesTest, SpectralTablesCutAtNyquistAnd19kHz) {
    float flat[128], partials[80];
    std::fill(std::begin(flat), std::end(flat), 1.0f);
    std::fill(std::begin(partials), std::end(partials), 1.0f);
    waves->RecalcAFS_TableB(flat, partials, 0, 0, 0, 0, 0);
    for (int k : {0, 20, 40, 56, 63}) {
        const double fHigh = 44100.0 * std::exp2((k + 1) / 8.0 - 10.0);
        const double N = 44100.0 / (2.0 * fHigh);
        int expectedTop = std::min(static_cast<int>(N), 127);
        while (expectedTop * fHigh > 19000.0) --expectedTop;
        // The last harmonic is scaled by the fractional part of N: drop it when that is tiny.
        const std::vector<int> got = present(harmonicsOf(waves->afsTableB(k), 256), 1e-4);
        ASSERT_FALSE(got.empty());
        EXPECT_LE(got.back(), expectedTop) << k;
        EXPECT_GE(got.back(), expectedTop - 1) << k;
        EXPECT_EQ(got.front(), 1) << k;
    }
    // At 44.1 kHz table 63 (N = 2) holds the fundamental alone.
    EXPECT_EQ(present(harmonicsOf(waves->afsTableB(63), 256)), (std::vector<int>{1}));
    // Table 40 at 44.1 kHz: N = 14.67, but 19 kHz stops it at harmonic 12.
    EXPECT_EQ(present(harmonicsOf(waves->afsTableB(40), 256), 1e-4).back(), 12);
}

TEST_F(CTLWavesTest, RasterTakesEveryNthHarmonic) {
    float flat[128], partials[80];
    std::fill(std::begin(flat), std::end(flat), 1.0f);
    std::fill(std::begin(partials), std::end(partials), 1.0f);
    waves->RecalcAFS_TableA(flat, partials, 0, 0, 1, 0, 0);
    std::vector<int> got = present(harmonicsOf(waves->afsTableA(0), 256));
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 4), (std::vector<int>{1, 3, 5, 7}));
    waves->RecalcAFS_TableA(flat, partials, 0, 0, 2, 0, 0);
    got = present(harmonicsOf(waves->afsTableA(0), 256));
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 4), (std::vector<int>{1, 4, 7, 10}));
}

// The raster comes from sound files: -1 made the harmonic loop run for ever and -2 or less
// read negative basis rows. It is held to 0..127.
TEST_F(CTLWavesTest, RasterFromAFileIsHeldToItsRange) {
    float flat[128], partials[80];
    std::fill(std::begin(flat), std::end(flat), 1.0f);
    std::fill(std::begin(partials), std::end(partials), 1.0f);
    for (int raster : {-1, -2, -1000, std::numeric_limits<int>::min()}) {
        waves->RecalcAFS_TableA(flat, partials, 0, 0, raster, 0, 0);
        EXPECT_EQ(waves->i808_PRaster, 0) << raster;
    }
    waves->RecalcAFS_TableA(flat, partials, 0, 0, std::numeric_limits<int>::max(), 0, 0);
    EXPECT_EQ(waves->i808_PRaster, 127);
    EXPECT_EQ(present(harmonicsOf(waves->afsTableA(0), 256)), (std::vector<int>{1}));
}

TEST_F(CTLWavesTest, WalshBasisMakesSquares) {
    float flat[128], partials[80] = {};
    std::fill(std::begin(flat), std::end(flat), 1.0f);
    partials[1] = 1.0f;  // the first basis row only
    waves->RecalcAFS_TableA(flat, partials, 0, 1, 0, 0, 0);
    const std::vector<double> v = spectrum::cycleOf(waves->afsTableA(10), 256);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(v[i], i < 128 ? 1.0 : -1.0, 1e-6) << i;
    EXPECT_EQ(waves->i808_Wave, 1);
}

TEST_F(CTLWavesTest, SpectrumShapesThePartials) {
    // Only the spectrum point at 1 kHz and above: a low table's low harmonics are silent.
    float spectrumValues[128] = {}, partials[80];
    std::fill(std::begin(partials), std::end(partials), 1.0f);
    const int at1k = static_cast<int>(std::ceil((std::log(1000.0) - 4.605170186) / 0.039453821));
    for (int j = at1k; j < 128; ++j) spectrumValues[j] = 1.0f;
    waves->RecalcAFS_TableA(spectrumValues, partials, 0, 0, 0, 0, 0);
    const std::vector<int> got = present(harmonicsOf(waves->afsTableA(0), 256), 1e-4);  // fundamental ~43 Hz
    ASSERT_FALSE(got.empty());
    EXPECT_GE(got.front() * 44100.0 / 1024.0, 900.0);
}

TEST_F(CTLWavesTest, DisplayValues) {
    EXPECT_EQ(waves->getWaveValue(67, 0.3f), 0.0f);
    EXPECT_EQ(waves->getWaveValue(-2, 0.3f), 0.0f);
    EXPECT_EQ(waves->getWaveValue(4, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // The sine row, negated; positions map onto 511 segments.
    EXPECT_NEAR(waves->getWaveValue(4, 0.25f), -std::sin(2.0 * kPi * 127.75 / 512.0), 1e-4);
    EXPECT_EQ(waves->getWaveValue(4, 1.25f), waves->getWaveValue(4, 0.25f));
    EXPECT_EQ(waves->getWaveValue(4, 3.25f), waves->getWaveValue(4, 0.25f));
    EXPECT_NEAR(waves->getWaveValue(4, -0.75f), waves->getWaveValue(4, 0.25f), 1e-6);
    EXPECT_EQ(waves->getWaveValue(64, 0.5f), -0.0f);
}

// A sawtooth played high reads a level whose partials all stay below the Nyquist frequency;
// level 0 at the same pitch folds its upper partials back into the band.
TEST_F(CTLWavesTest, HighSawtoothHasNoComponentAboveNyquist) {
    const double rate = 44100.0, f0 = 4987.0;
    const uint32_t inc = static_cast<uint32_t>(f0 / rate * 33554432.0);
    const int n = 8192;
    auto render = [&](const float* table) {
        std::vector<std::complex<double>> x(n);
        uint32_t phase = 0;
        for (int i = 0; i < n; ++i) {
            phase = (phase + inc) & 0x1FFFFFF;
            const int k = static_cast<int>(phase >> 16);
            const double w = 0.35875 - 0.48829 * std::cos(2 * kPi * i / n) +
                             0.14128 * std::cos(4 * kPi * i / n) -
                             0.01168 * std::cos(6 * kPi * i / n);  // Blackman-Harris
            x[i] = w * (-(table[2 * k] * static_cast<float>(phase) + table[2 * k + 1]));
        }
        spectrum::fft(x);
        // Strongest bin away from the harmonics (+-6 bins) against the fundamental, in dB.
        const double fund = std::abs(x[static_cast<size_t>(std::lround(f0 / rate * n))]);
        double stray = 0.0;
        for (int b = 8; b < n / 2; ++b) {
            const double f = b * rate / n;
            const double harmonic = std::round(f / f0);
            if (harmonic >= 1 && std::fabs(f - harmonic * f0) < 6 * rate / n) continue;
            stray = std::max(stray, std::abs(x[b]));
        }
        return 20.0 * std::log10(stray / fund);
    };
    EXPECT_LT(render(waves->waveTable(0, static_cast<int>(inc >> 16))), -70.0);
    EXPECT_GT(render(waves->waveTable(0, 0)), -40.0);  // the plain ramp aliases badly
}

// Rebuilds publish fresh tables: the table the render thread holds stays as it was.
TEST_F(CTLWavesTest, RebuildLeavesTheReadersTableIntact) {
    float values[80] = {};
    values[1] = 1.0f;
    waves->RecalcWave(values, 155);
    const float* held = waves->waveTable(64, 0);
    const std::vector<float> before(held, held + CTLWaves::kLevelFloats);
    values[3] = 1.0f;
    waves->RecalcWave(values, 155);
    EXPECT_NE(waves->waveTable(64, 0), held);
    EXPECT_EQ(std::vector<float>(held, held + CTLWaves::kLevelFloats), before);
}

TEST_F(CTLWavesTest, RenderThreadReadsWhileRebuildsRun) {
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (int row : {64, 65}) {
                const float* t = waves->waveTable(row, 3);
                double sum = 0.0;
                for (int k = 0; k < 1024; ++k) sum += t[k];
                if (!std::isfinite(sum)) ADD_FAILURE() << "torn table";
            }
            const float* a = waves->afsTableA(5);
            if (!std::isfinite(a[7])) ADD_FAILURE();
            reads.fetch_add(1);
        }
    });
    // Two editing threads at once (the main thread and a host restoring a state).
    auto edit = [this](int seed) {
        float values[80] = {}, flat[128];
        std::fill(std::begin(flat), std::end(flat), 0.5f);
        for (int i = 0; i < 12; ++i) {
            values[1 + (i + seed) % 30] = 1.0f;
            waves->RecalcWave(values, (i + seed) % 2 ? 163 : 155);
            waves->RecalcAFS_TableA(flat, values, 0, i % 4, i % 3, 0, 0);
        }
    };
    std::thread second(edit, 7);
    edit(0);
    second.join();
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
