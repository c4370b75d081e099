// User wavetables: cycle lengths, wave counts and refused files, the band limits of the mip
// levels, the level index, lookups by phase and position, and a load swapped in under a
// reading render thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/CWavetable.h"
#include "platform/core/HostClock.h"
#include "platform/fft/RealFFT.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
// One full cycle in phase units. Dividing it by the cycle size gives the phase step from one wave
// sample to the next, and kCycle - 1 masks a phase back into the cycle.
constexpr uint32_t kCycle = 1u << CWavetable::kPhaseBits;

// Writes interleaved float frames as a WAV file.
void writeWav(const fs::path& path, const std::vector<float>& samples, int channels = 1) {
    // A fatal assertion needs a function that returns void, and it leaves only this helper: after
    // a failed write the calling test carries on to its own load.
    ASSERT_TRUE(libtest::writeWavFile(path, samples, channels)) << path;
}

// `waves` mono waves of `n` samples, wave w constant at value(w).
template <typename Value>
std::vector<float> constantWaves(unsigned waves, unsigned n, Value value) {
    std::vector<float> samples;
    // Waves lie end to end, so constantWaves(5, 64, ...) gives 320 samples with wave 3 at indices
    // 192 to 255.
    for (unsigned w = 0; w < waves; ++w) samples.insert(samples.end(), n, value(w));
    return samples;
}

// Spectrum of one wave, scaled by 1/n. A cosine of amplitude 0.1 shows up as 0.05 in its bin,
// while DC and the Nyquist term keep their full amplitude. The wave must hold n samples and n must
// be a power of two, because the transform is sized by log2(n).
std::vector<float> magnitudes(const float* wave, unsigned n) {
    morv::RealFFT fft(static_cast<unsigned>(std::log2(n)));
    std::vector<std::complex<float>> bins(fft.bins());
    fft.forward(wave, bins.data());
    std::vector<float> out;
    for (auto b : bins) out.push_back(std::abs(b) / static_cast<float>(n));
    return out;
}

// Every test gets a fresh folder and an empty wavetable. Members are destroyed in reverse order,
// so wt goes before the folder its files came from.
class Wavetable : public ::testing::Test {
  protected:
    fs::path file(const std::string& name) { return dir.path() / name; }
    TempDir dir;
    CWavetable wt;
};

// ---------------------------------------------------------------- cycle lengths and waves

struct CycleCase {
    // The length handed to load. 0 selects 2048; otherwise 64 to 4096 is accepted and lowered to a
    // power of two, so 100 gives 64 and 4095 gives 2048.
    unsigned cycleLength;
    bool loads;
    unsigned cycleSize;
    // Two levels per octave of cycle size, less one: 64 is 2^6 and has 11, 2048 is 2^11 and has
    // 21.
    unsigned numMipMap;
};

TEST_F(Wavetable, CycleLengthPicksPowerOfTwoAndLevelCount) {
    const CycleCase cases[] = {
        {0, true, 2048, 21},    {100, true, 64, 11}, {64, true, 64, 11}, {4096, true, 4096, 23},
        {4095, true, 2048, 21}, {5000, false, 0, 0}, {63, false, 0, 0},  {1, false, 0, 0},
    };
    // 8192 samples hold at least one wave of every length tried, even 5000, so a refusal comes
    // from the length and not from a short file.
    writeWav(file("w.wav"), std::vector<float>(2 * 4096, 0.5f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycleLength);
        // A new object for each case: a refused load keeps the earlier table, so a shared one
        // would not have a null table() after a refusal.
        CWavetable table;
        ASSERT_EQ(table.load(file("w.wav").string(), c.cycleLength), c.loads);
        if (!c.loads) {
            EXPECT_EQ(table.table(), nullptr);
            continue;
        }
        EXPECT_EQ(table.table()->cycleSize, c.cycleSize);
        EXPECT_EQ(table.table()->maskCycleSize, c.cycleSize - 1);
        EXPECT_EQ(table.table()->numMipMap, c.numMipMap);
        EXPECT_EQ(table.numWT(), 2 * 4096 / c.cycleSize);
    }
}

TEST(WavetablePath, CycleLengthFromTableFolder) {
    // The number comes back as written, without lowering to a power of two, which is left to load.
    // 0 means that no component qualified, and load takes 0 as its default length.
    const std::pair<const char*, unsigned> cases[] = {
        {"/lib/wavetables/Basic/table1024 Saw/x.wav", 1024},
        {"/lib/wavetables/table32/x.wav", 0},             // below 64
        {"/lib/wavetables/Table4096/x.wav", 4096},        // any letter case
        {"/lib/wavetables/TABLE0100/x.wav", 100},         // leading zeros still read as a number
        {"/lib/wavetables/table32/table128/x.wav", 128},  // the first component that qualifies
        {"/lib/wavetables/table/x.wav", 0},               // no number
        {"/lib/wavetables/tableX64/x.wav", 0},            // not a number
        {"/lib/wavetables/table0/x.wav", 0},
        {"/lib/wavetables/table4097/x.wav", 0},
        {"/lib/wavetables/table99999999999999999999999/x.wav", 0},  // huge, no overflow
        {"/lib/wavetables/mytable256/x.wav", 0},                    // must start with "table"
        {"/lib/wavetables/Basic/saw.wav", 0},
        {"table512.wav", 512},  // the file name is a component too
    };
    for (const auto& [path, length] : cases) EXPECT_EQ(CWavetable::cycleLengthFromPath(path), length) << path;
}

TEST_F(Wavetable, WholeWavesOnlyAndCappedAt1024) {
    // 6244 samples make three waves of 2048, and the 100 left over belong to no wave. The frame
    // count still reports the whole file.
    writeWav(file("short.wav"), std::vector<float>(3 * 2048 + 100, 0.25f));
    ASSERT_TRUE(wt.load(file("short.wav").string(), 0));
    EXPECT_EQ(wt.numWT(), 3u);
    EXPECT_EQ(wt.table()->m_iNumFrames, 3 * 2048 + 100);

    // 1025 whole waves and 5 stray samples: one wave more than the cap, so the count must come
    // from the cap and not from the file.
    writeWav(file("long.wav"), std::vector<float>(1025 * 64 + 5, 0.25f));
    ASSERT_TRUE(wt.load(file("long.wav").string(), 64));
    EXPECT_EQ(wt.numWT(), CWavetable::kMaxWaves);
}

TEST_F(Wavetable, RefusedFilesKeepThePreviousTable) {
    writeWav(file("good.wav"), constantWaves(2, 2048, [](unsigned) { return 0.5f; }));
    writeWav(file("empty.wav"), {});
    writeWav(file("tiny.wav"), std::vector<float>(2047, 0.9f));  // less than one wave
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load opens it.
    std::ofstream(file("text.wav")) << "not audio at all";
    ASSERT_TRUE(wt.load(file("good.wav").string(), 0));

    for (const char* name : {"empty.wav", "tiny.wav", "text.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(wt.load(file(name).string(), 0));
        EXPECT_TRUE(wt.m_bLoaded);
        EXPECT_EQ(wt.numWT(), 2u);
        // 0.5 is the level of good.wav. Samples taken over from tiny.wav would read 0.9 instead.
        EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 0, 0.0f, false), 0.5f);
    }
    EXPECT_FALSE(wt.load("", 0));
}

// A damaged float file's samples that are no number read as silence: one would spread
// through the wave's filtered copies and leave the whole table NaN.
TEST_F(Wavetable, SamplesThatAreNoNumberReadAsSilence) {
    std::vector<float> wave(2 * 2048);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    // One bad sample in each of the two waves: index 100 is in the first, and 3000 is sample 952
    // of the second.
    wave[100] = std::nanf("");
    wave[3000] = INFINITY;
    writeWav(file("damaged.wav"), wave);
    ASSERT_TRUE(wt.load(file("damaged.wav").string(), 0));
    // With 2048 samples per cycle these increments give level indices 0, 122 and 4882, so the
    // unfiltered wave, a filtered copy and the range past the level table are all read. The phase
    // step of 4099 is just over half a sample, so no sample is skipped, and the range runs over
    // two cycles.
    for (uint32_t increment : {0u, 1'000'000u, 40'000'000u})
        for (uint32_t phase = 0; phase < (1u << 25); phase += 4099)
            for (float position : {0.0f, 0.5f, 1.0f})
                ASSERT_TRUE(std::isfinite(wt.getInterpolatedSample(increment, phase, position, false)))
                    << increment << " " << phase << " " << position;
}

TEST_F(Wavetable, MultichannelFilePlaysItsFirstChannel) {
    std::vector<float> stereo;
    for (unsigned i = 0; i < 2 * 64; ++i) {
        stereo.push_back(static_cast<float>(i) / 256.0f);  // left: a ramp over both waves
        stereo.push_back(-0.75f);                          // right: must never show up
    }
    writeWav(file("stereo.wav"), stereo, 2);
    ASSERT_TRUE(wt.load(file("stereo.wav").string(), 64));
    EXPECT_EQ(wt.table()->m_iNumChannels, 2);
    ASSERT_EQ(wt.numWT(), 2u);
    // Waves are stored one after the other, so one index runs across both. Multiples of 1/256 are
    // exact in a float, which allows an exact comparison.
    for (unsigned i = 0; i < 2 * 64; ++i) EXPECT_EQ(wt.table()->m_Samples[i], static_cast<float>(i) / 256.0f);
}

TEST_F(Wavetable, TruncatedFilePlaysOnlyTheWavesThatArrived) {
    writeWav(file("cut.wav"), constantWaves(4, 64, [](unsigned w) { return 0.1f * (w + 1); }));
    // Cut the data in the middle of the third wave; the header still promises four.
    const auto fullSize = fs::file_size(file("cut.wav"));
    // This removes 384 of the 1024 data bytes. The 160 samples left are two and a half waves, of
    // which two are whole.
    fs::resize_file(file("cut.wav"), fullSize - static_cast<uintmax_t>(1.5 * 64 * sizeof(float)));
    ASSERT_TRUE(wt.load(file("cut.wav").string(), 64));
    ASSERT_EQ(wt.numWT(), 2u);
    // Position 1 is the last wave present, so 0.2 shows that the second wave is the end and the
    // half wave is left out.
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 0, 1.0f, false), 0.2f);
}

// ---------------------------------------------------------------- mip levels

TEST_F(Wavetable, LevelsKeepHarmonicsUpToTheirCutoff) {
    constexpr unsigned n = 2048;
    // Pairs on either side of a cutoff, such as 362 and 363 or 724 and 725, show that each level
    // stops at exactly the right harmonic. 1023 is the last one below Nyquist.
    const unsigned harmonics[] = {1, 362, 363, 511, 512, 724, 725, 1023};
    std::vector<float> wave(n, 0.05f);  // DC
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned h : harmonics) wave[i] += 0.1f * static_cast<float>(std::cos(2.0 * kPi * h * i / n));
        wave[i] += (i % 2 ? -0.02f : 0.02f);  // Nyquist
    }
    writeWav(file("rich.wav"), wave);
    ASSERT_TRUE(wt.load(file("rich.wav").string(), 0));
    const auto* tab = wt.table();
    ASSERT_EQ(tab->numMipMap, 21u);

    // Level 1 is the wave itself: unity gain.
    for (unsigned i = 0; i < n; ++i) ASSERT_NEAR(tab->wave(1, 0)[i], wave[i], 2e-5f) << i;

    struct LevelCase {
        unsigned level;
        unsigned highestKept;
    };
    // From level 1 on, the limit drops by half an octave per level: harmonics below 1024 /
    // 2^((level - 1) / 2) stay. Level 2 gives 724.08, so 724 stays; level 3 gives 512, so 511 is
    // the last. Level 19 gives 2, which leaves only the fundamental.
    const LevelCase levels[] = {{1, 1023}, {2, 724}, {3, 511}, {4, 362}, {5, 255}, {19, 1}, {20, 1}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.level);
        const auto mag = magnitudes(tab->wave(c.level, 0), n);
        EXPECT_NEAR(mag[0], 0.05f, 1e-5f);      // DC stays
        EXPECT_NEAR(mag[n / 2], 0.02f, 1e-5f);  // and so does the Nyquist term
        for (unsigned h : harmonics) {
            if (h <= c.highestKept)
                EXPECT_NEAR(mag[h], 0.05f, 1e-5f) << "harmonic " << h;
            else
                EXPECT_LT(mag[h], 1e-6f) << "harmonic " << h;
        }
    }
}

TEST_F(Wavetable, LevelTableFollowsTheIncrement) {
    writeWav(file("w.wav"), std::vector<float>(2 * 2048, 0.5f));
    ASSERT_TRUE(wt.load(file("w.wav").string(), 0));
    const auto* tab = wt.table();
    const unsigned L = tab->levelLength();
    // The index t is the increment in whole wave samples. From 1024, half a cycle per step, the
    // entries return to level 0. The table stores offsets, so each level is multiplied by the
    // level length before comparing.
    const std::pair<unsigned, unsigned> entries[] = {
        {0, 0}, {1, 0},  {2, 0},  {3, 1},     {4, 2},    {5, 3},
        {6, 4}, {10, 6}, {18, 8}, {1023, 19}, {1024, 0}, {4095, 0},
    };
    for (const auto& [t, level] : entries) EXPECT_EQ(tab->iMMTOffset[t], level * L) << "t = " << t;
}

TEST_F(Wavetable, IncrementSelectsLevelAndFarBeyondTheTablePlaysLevelZero) {
    // One harmonic far up: only level 0 (and the lowest levels) carry it.
    constexpr unsigned n = 2048;
    std::vector<float> wave(n);
    // A cosine is at its peak of 1 at phase 0, so a lookup there reads 1 where harmonic 1000 is
    // kept and 0 where it is filtered out.
    for (unsigned i = 0; i < n; ++i) wave[i] = static_cast<float>(std::cos(2.0 * kPi * 1000.0 * i / n));
    writeWav(file("high.wav"), wave);
    ASSERT_TRUE(wt.load(file("high.wav").string(), 0));
    constexpr unsigned shift = 24 - 11;  // mip index = increment >> (24 - log2 cycle)
    EXPECT_NEAR(wt.getInterpolatedSample(1000u << shift, 0, 0.0f, false), 0.0f, 1e-5f);  // level 19
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(5000u << shift, 0, 0.0f, false), 1.0f);     // beyond: level 0
    // Without antialiasing the increment no longer picks a level: the same lookup that gave 0 now
    // reads the unfiltered wave.
    wt.antialias = false;
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(1000u << shift, 0, 0.0f, false), 1.0f);
}

// ---------------------------------------------------------------- lookups

TEST_F(Wavetable, PositionPicksWaves) {
    // Each wave's value is its own number, so the result of a lookup tells directly which waves
    // were read and in what mix.
    writeWav(file("five.wav"), constantWaves(5, 64, [](unsigned w) { return static_cast<float>(w); }));
    ASSERT_TRUE(wt.load(file("five.wav").string(), 64));
    struct PositionCase {
        bool interpolate;
        float position;
        float value;
    };
    // Position times 4, the last wave's number, gives the place in the table. Interpolated, 0.625
    // becomes 2.5, halfway between waves 2 and 3. Otherwise it drops to an even wave: 0.3 gives
    // 1.2 and plays wave 0, 0.75 gives 3 and plays wave 2. Positions out of range go to the
    // nearest end, and NaN to wave 0.
    const PositionCase cases[] = {
        {false, 1.0f, 4.0f},  {false, 0.5f, 2.0f}, {false, 0.3f, 0.0f},
        {false, 0.75f, 2.0f},  // even waves only
        {true, 1.0f, 4.0f},   {true, 0.5f, 2.0f},  {true, 0.625f, 2.5f},
        {true, 0.0f, 0.0f},   {true, 7.0f, 4.0f},  {true, -3.0f, 0.0f},
        {true, NAN, 0.0f},    {false, NAN, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interpolate << " " << c.position);
        wt.interpolate = c.interpolate;
        EXPECT_NEAR(wt.getInterpolatedSample(0, 12345, c.position, false), c.value, 1e-4f);
    }
    wt.interpolate = false;
    // Called for its side effect: the last argument makes the lookup publish its position for
    // display. Here that is wave 2, and 2 of 5 waves gives 0.4.
    wt.getInterpolatedSample(0, 0, 0.5f, true);
    EXPECT_EQ(wt.visibleWT, 2u);
    EXPECT_FLOAT_EQ(wt.visiblePOS, 0.4f);
}

TEST_F(Wavetable, PhaseInterpolatesAndWrapsWithinTheCycle) {
    // The ramp makes fractions easy to check, and its drop from 63/64 to 0 makes the wrap visible:
    // halfway across the seam the value is 31.5/64, the mean of the last and first samples.
    std::vector<float> ramp(64);
    for (unsigned i = 0; i < 64; ++i) ramp[i] = static_cast<float>(i) / 64.0f;
    writeWav(file("ramp.wav"), ramp);
    ASSERT_TRUE(wt.load(file("ramp.wav").string(), 64));
    const uint32_t sampleStep = kCycle / 64;
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 10 * sampleStep, 0.0f, false), 10.0f / 64.0f);
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 10 * sampleStep + sampleStep / 4, 0.0f, false),
                    10.25f / 64.0f);
    // Between the last sample and the first of the same wave.
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 63 * sampleStep + sampleStep / 2, 0.0f, false),
                    31.5f / 64.0f);
    // Phase bits above the cycle are ignored rather than read past the wave.
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 0xFFFFFFFFu, 0.0f, false),
                    wt.getInterpolatedSample(0, kCycle - 1, 0.0f, false));
}

TEST_F(Wavetable, QuantisationAndWindow) {
    writeWav(file("c.wav"), std::vector<float>(64, 0.3f));
    ASSERT_TRUE(wt.load(file("c.wav").string(), 64));
    // Four steps per unit: 0.3 * 4 is 1.2, which becomes 1, and 1 / 4 is 0.25.
    wt.quval = 4.0f;
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 0, 0.0f, false), 0.25f);
    // 0 turns quantisation off, so the window is measured on the plain 0.3. It is 0 at the start
    // of the cycle and 1 in the middle.
    wt.quval = 0.0f;
    wt.windowed = true;
    EXPECT_NEAR(wt.getInterpolatedSample(0, 0, 0.0f, false), 0.0f, 1e-7f);
    EXPECT_NEAR(wt.getInterpolatedSample(0, kCycle / 2, 0.0f, false), 0.3f, 1e-6f);
}

TEST_F(Wavetable, NothingLoadedIsSilentAndEditorReadsAreBounded) {
    EXPECT_EQ(wt.getInterpolatedSample(0, 0, 0.5f, true), 0.0f);
    EXPECT_EQ(wt.getWaveValue(0.5f), 0.0f);
    // Asking clears the flag, so the second call returns false until a load or a new visible wave
    // sets it again.
    EXPECT_TRUE(wt.hasChanged());  // the first look always redraws
    EXPECT_FALSE(wt.hasChanged());

    writeWav(file("two.wav"), constantWaves(2, 64, [](unsigned w) { return w + 1.0f; }));
    ASSERT_TRUE(wt.load(file("two.wav").string(), 64));
    EXPECT_TRUE(wt.hasChanged());
    EXPECT_FALSE(wt.hasChanged());
    EXPECT_EQ(wt.getWaveValue(1, 0.5f), 2.0f);
    EXPECT_EQ(wt.getWaveValue(2, 0.0f), 0.0f);   // past the last wave
    EXPECT_EQ(wt.getWaveValue(-1, 0.5f), 0.0f);  // before the first
    // This takes a position from 0 to 1, not a wave number. The one-argument getWaveValue below
    // then reads the wave chosen here.
    wt.setVisibleWT(1.0f);
    EXPECT_EQ(wt.visibleWT, 1u);
    EXPECT_EQ(wt.getWaveValue(1.0f), 2.0f);  // x = 1 stays inside the wave
    EXPECT_TRUE(wt.hasChanged());
}

// ---------------------------------------------------------------- swapping under the render thread

TEST_F(Wavetable, LoadSwapsInWhileTheRenderThreadReads) {
    // The tables differ in wave count and cycle size but are constant throughout, so a lookup
    // within one table gives 0.25 or 0.75 at any phase, level or position. Another value would
    // mean that a lookup mixed two tables.
    writeWav(file("a.wav"), constantWaves(4, 64, [](unsigned) { return 0.25f; }));
    writeWav(file("b.wav"), constantWaves(3, 128, [](unsigned) { return 0.75f; }));
    ASSERT_TRUE(wt.load(file("a.wav").string(), 64));

    std::atomic<bool> running{true};
    std::atomic<long> unexpected{0}, samples{0};
    std::thread render([&] {
        uint32_t phase = 0;
        while (running.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 32; ++i, phase = (phase + 977'777) & (kCycle - 1)) {
                // The increment follows the phase, so lookups move across level indices 0 to 3
                // with 64 samples per cycle and 0 to 7 with 128. The position sweeps from 0 to 1
                // every eight samples, and one lookup in 32 also publishes it.
                const float v = wt.getInterpolatedSample(phase >> 4, phase, (i % 8) / 7.0f, i == 0);
                if (std::fabs(v - 0.25f) > 1e-5f && std::fabs(v - 0.75f) > 1e-5f) ++unexpected;
                ++samples;
            }
        }
    });
    // a.wav is already loaded, so starting with b.wav makes each load switch to the other table
    // and retire the one in use.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(wt.load(file(i % 2 ? "a.wav" : "b.wav").string(), i % 2 ? 64 : 128));
        wt.releaseRetired(morv::hostClockNow());
    }
    // The render thread moves on to the new table at its next lookup: no grace period needed.
    const uint64_t start = morv::hostClockNow();
    // Waiting at most half the grace period means the list has to empty because the reader moved
    // on, not because the tables grew old enough.
    while (wt.retiredCount() > 0 && morv::hostClockNow() - start < CWavetable::kGraceNanos / 2) {
        std::this_thread::yield();
        wt.releaseRetired(morv::hostClockNow());
    }
    EXPECT_EQ(wt.retiredCount(), 0u);
    // The count must still grow after the old tables are released, which shows that the render
    // thread is running on the current one.
    const long before = samples.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The thread loops until this is cleared, so it has to come before join. After the join both
    // counters are final.
    running = false;
    render.join();
    EXPECT_GT(samples.load(), before);
    EXPECT_EQ(unexpected.load(), 0);
}

TEST_F(Wavetable, TablesNobodyPlaysWaitForTheGracePeriod) {
    writeWav(file("a.wav"), std::vector<float>(64, 0.25f));
    ASSERT_TRUE(wt.load(file("a.wav").string(), 64));
    ASSERT_TRUE(wt.load(file("a.wav").string(), 64));
    ASSERT_TRUE(wt.load(file("a.wav").string(), 64));
    // Taken after the last load, so both retired tables are a full grace period old at now +
    // kGraceNanos. Passing the time in lets the test reach that point without sleeping.
    const uint64_t now = morv::hostClockNow();
    wt.releaseRetired(now);
    // Three loads leave one current table and two retired ones. With no lookup to show that a
    // reader has moved on, only age can release them.
    EXPECT_EQ(wt.retiredCount(), 2u);
    wt.releaseRetired(now + CWavetable::kGraceNanos);
    EXPECT_EQ(wt.retiredCount(), 0u);
    // The release must spare the current table, which still plays.
    EXPECT_FLOAT_EQ(wt.getInterpolatedSample(0, 0, 0.0f, false), 0.25f);
}

}  // namespace
