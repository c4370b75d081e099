// The master clock: tempo, shuffle and tap values, the song position that the engine's
// frame counter drives, resets while the counter runs on, slave clocks and "CLCK".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/CIMasterClock.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

// Drives a CIMasterClock the way an engine would and checks tempo, shuffle, tap count, position,
// slave clocks and the saved chunk. The fixture gives each test a new clock at 48 kHz. Tests then
// either set values through ids built here or feed rising frame numbers to run(), which advances
// the position by the frames passed since the run before. So the first run after a reset sets a
// starting point without moving the position, and calls that continue a stretch must start where
// the last one ended.
constexpr int clockId(int index) {
    return CIModule::makeId(8, 0, index);
}

// Every test runs at 48 kHz, where a quarter at 120 BPM is 24000 frames.
class MasterClock : public ::testing::Test {
protected:
    // The rate is set before the clock is built, so the clock never sees another one. It is global
    // and outlives the fixture, which is why TearDown puts 44100 back for tests that run later in
    // the same process.
    void SetUp() override {
        setGlobalSampleRate(48000.0f);
        clock = std::make_unique<CIMasterClock>();
    }
    void TearDown() override { setGlobalSampleRate(44100.0f); }

    // What the engine does: run the clock with its frame counter on every fourth frame.
    int runFrames(uint64_t from, uint64_t to) {
        int ticks = 0;
        // Both ends are included, so 0 to 96000 makes 24001 runs. A following call starts at the
        // old end plus 4 to keep the spacing even. The result counts the runs that returned true,
        // not the frames.
        for (uint64_t t = from; t <= to; t += 4) ticks += clock->run(t) ? 1 : 0;
        return ticks;
    }

    std::unique_ptr<CIMasterClock> clock;
};

TEST_F(MasterClock, NewClockRunsAt120WithoutShuffle) {
    EXPECT_EQ(clock->m_fTempo, 120.0f);
    EXPECT_STREQ(clock->getValueText(clockId(0)), "120.0 bpm");
    EXPECT_STREQ(clock->getValueText(clockId(1)), "50%");
    EXPECT_STREQ(clock->getValueText(clockId(2)), "2");
    EXPECT_STREQ(clock->getValueText(clockId(3)), "001:01:01");
    EXPECT_STREQ(clock->getValueText(clockId(8)), " 120");
    EXPECT_STREQ(clock->getValueText(clockId(4)), "");
    // The stored value spans 20 to 280 BPM: (120 - 20) / 260 = 0.3846154.
    EXPECT_FLOAT_EQ(clock->getValue(clockId(0)), 0.3846154f);
    EXPECT_EQ(clock->m_iTapAmount, 2);
    // Minus one lies before the first 384th, so a run at position 0 already counts as a new tick.
    EXPECT_EQ(clock->m_Last384th, -1);
    EXPECT_STREQ(clock->getLabelText(clockId(0)), "Tempo");
    EXPECT_STREQ(clock->getLabelText(clockId(1)), "Shuffle");
    EXPECT_STREQ(clock->getLabelText(clockId(2)), "Tap Amount");
    EXPECT_STREQ(clock->getLabelText(clockId(3)), "");
}

TEST_F(MasterClock, TempoValues) {
    struct Case {
        int index;
        float value;
        float bpm;
        float stored;  // the index's value afterwards
    };
    const Case cases[] = {
        {0, 1.0f, 280.0f, 1.0f},         {0, 0.0f, 20.0f, 0.0f},          {0, 0.5f, 150.0f, 0.5f},
        {0, 3.0f, 280.0f, 1.0f},         {0, -2.0f, 20.0f, 0.0f},          // beyond the range: clamped
        {8, 140.0f, 140.0f, 0.4615385f}, {8, 300.0f, 300.0f, 1.0769231f},  // a host's tempo as it is
        {8, 0.5f, 120.0f, 0.0f},  // below 1 BPM: refused, nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " <- " << c.value);
        // A new clock for each case keeps the refused one meaningful: it must show the default
        // 120, not the tempo of the case before.
        CIMasterClock fresh;
        fresh.setValue(clockId(c.index), c.value);
        EXPECT_FLOAT_EQ(fresh.m_fTempo, c.bpm);
        EXPECT_FLOAT_EQ(fresh.getValue(clockId(c.index)), c.stored);
        // Quarters per frame must follow each tempo change, refused ones included: at 120 BPM it
        // is 120 / 2880000, or 1 / 24000.
        EXPECT_DOUBLE_EQ(fresh.ppq_per_sample, fresh.m_fTempo / (48000.0 * 60.0));
    }

    // Too small, NaN and infinite tempos are dropped rather than clamped, so the tempo in force
    // survives.
    clock->setTempo(0.5f);
    EXPECT_EQ(clock->m_fTempo, 120.0f);
    clock->setTempo(std::nanf(""));
    clock->setTempo(INFINITY);
    EXPECT_EQ(clock->m_fTempo, 120.0f);
    EXPECT_EQ(clock->setValue(clockId(0), std::nanf("")), 0);
    EXPECT_EQ(clock->setValue(clockId(5), 1.0f), 0);
    EXPECT_STREQ(clock->getValueText(clockId(0)), "120.0 bpm");

    clock->setValue(clockId(0), 1.0f);
    clock->setDefault(clockId(0));
    EXPECT_STREQ(clock->getValueText(clockId(0)), "120.0 bpm");
}

TEST_F(MasterClock, TapTempoAndTapAmount) {
    clock->setTempoFromTap(300.0f);
    // Tapped tempos are clamped to 20 to 280, unlike index 8, which took 300 as it was.
    EXPECT_EQ(clock->m_fTempo, 280.0f);
    EXPECT_EQ(clock->getValue(clockId(0)), 1.0f);
    clock->setTempoFromTap(10.0f);
    EXPECT_EQ(clock->m_fTempo, 20.0f);
    clock->setTempoFromTap(98.0f);
    EXPECT_FLOAT_EQ(clock->m_fTempo, 98.0f);

    struct Case {
        float value;
        int taps;
        float stored;
    };
    // The value snaps to one of three steps, and the snapped value is what reads back: 0.3 * 2 =
    // 0.6 is nearest to step 1, giving 3 taps and a stored 1 / 2.
    const Case cases[] = {
        {0.3f, 3, 0.5f}, {0.0f, 2, 0.0f}, {1.0f, 4, 1.0f}, {5.0f, 4, 1.0f}, {-1.0f, 2, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(clock->setValue(clockId(2), c.value), 1);
        EXPECT_EQ(clock->m_iTapAmount, c.taps) << c.value;
        EXPECT_EQ(clock->getValue(clockId(2)), c.stored) << c.value;
    }
}

TEST_F(MasterClock, ShuffleValues) {
    EXPECT_EQ(clock->setValue(clockId(1), 1.0f), 1);
    // The text runs from 50% at 0 to 75% at 1, the share of a sixteenth pair that the on-beat
    // takes.
    EXPECT_STREQ(clock->getValueText(clockId(1)), "75%");
    EXPECT_FLOAT_EQ(clock->m_fShuffleUp, 2.0f);
    EXPECT_FLOAT_EQ(clock->m_fShuffleDown, 2.0f / 3.0f);

    // Beyond 1 the off-beat factor would divide by zero at 2 and turn negative above it.
    EXPECT_EQ(clock->setShuffle(2.0f), 1);
    EXPECT_EQ(clock->m_fShuffle, 1.0f);
    EXPECT_TRUE(std::isfinite(clock->m_fShuffleUp));
    EXPECT_EQ(clock->setShuffle(std::nanf("")), 0);
    EXPECT_EQ(clock->m_fShuffle, 1.0f);

    clock->setDefault(clockId(1));
    EXPECT_STREQ(clock->getValueText(clockId(1)), "50%");
}

TEST_F(MasterClock, FourQuartersIn96000FramesAt120) {
    // A 384th lasts 24000 / 96 = 250 frames, so runs 4 frames apart can't skip one, and the return
    // values count them all.
    const int ticks = runFrames(0, 96000);
    EXPECT_EQ(clock->getPPQPos(), 4.0);
    EXPECT_EQ(clock->m_Curr384th, 384);
    EXPECT_EQ(clock->m_Curr64th, 64);
    EXPECT_EQ(ticks, 385) << "one per 384th, and the first run";
    EXPECT_STREQ(clock->getValueText(clockId(3)), "002:01:01");
}

TEST_F(MasterClock, ResetRestartsFromZeroWhileTheFrameCounterRunsOn) {
    runFrames(0, 480000);  // ten seconds
    EXPECT_NEAR(clock->getPPQPos(), 20.0, 1e-6);

    clock->reset();
    EXPECT_EQ(clock->getPPQPos(), 0.0);
    // This run only takes 480004 as the new starting point. The 48000 frames after it then give
    // exactly 2 quarters, or 192 ticks.
    clock->run(480004);
    EXPECT_EQ(clock->getPPQPos(), 0.0) << "no jump by the frames counted before the reset";
    runFrames(480008, 480004 + 48000);
    EXPECT_EQ(clock->getPPQPos(), 2.0);
    EXPECT_EQ(clock->m_Curr384th, 192);
}

TEST_F(MasterClock, CounterGoingBackDoesNotJump) {
    runFrames(0, 24000);
    const double before = clock->getPPQPos();
    // A smaller frame number becomes the new starting point, so 24100 counts as 24000 frames
    // later, one quarter.
    clock->run(100);
    EXPECT_EQ(clock->getPPQPos(), before);
    clock->run(24100);
    EXPECT_NEAR(clock->getPPQPos(), before + 1.0, 1e-9);
}

TEST_F(MasterClock, PositionFollowsTempoAndPositionChangesExactly) {
    runFrames(0, 24000);
    // The new tempo applies only to frames from here on: 1.0 quarter at 120 plus 0.5 at 60 makes
    // 1.5.
    clock->setTempo(60.0f);
    runFrames(24004, 48000);
    EXPECT_EQ(clock->getPPQPos(), 1.5);
    clock->setPPQ(8.0);
    runFrames(48004, 72000);
    EXPECT_EQ(clock->getPPQPos(), 8.5);
    // Writing the member directly must work like setPPQ: the next 24000 frames add 0.5 to 3.0, and
    // the tick count follows at 3.5 * 96 = 336.
    clock->m_MasterPPQ = 3.0;  // a host that writes the position itself
    runFrames(72004, 96000);
    EXPECT_EQ(clock->getPPQPos(), 3.5);
    EXPECT_EQ(clock->m_Curr384th, 336);
}

// Months of frames fit the tick and the position counters (a 32-bit 384th count would
// wrap after 130 days at 120 BPM).
TEST_F(MasterClock, LongRunsDoNotOverflow) {
    clock->run(0);
    // The value is a frame count for 200 days. It gives 34560000 quarters and 3317760000 ticks,
    // above the 32-bit limit of 2147483647.
    const uint64_t weeks = 48000ull * 86400ull * 200ull;
    clock->run(weeks);
    const double quarters = static_cast<double>(weeks) / 24000.0;
    EXPECT_NEAR(clock->getPPQPos(), quarters, 1e-3);
    EXPECT_EQ(clock->m_Curr384th, static_cast<int64_t>(quarters * 96.0));
    EXPECT_GT(clock->m_Curr384th, int64_t{INT32_MAX});
    EXPECT_EQ(clock->m_iSampleTick, weeks);
    clock->run(weeks + 24000);
    EXPECT_NEAR(clock->getPPQPos(), quarters + 1.0, 1e-3);
}

TEST_F(MasterClock, ShuffleSlowsOnBeatsAndRestartsAfterEachOffBeat) {
    clock->setShuffle(0.5f);  // on-beats at 0.8, off-beats at 4/3 of the tempo
    runFrames(0, 4000);       // a sixth of a quarter into the first sixteenth (6000 frames)
    // The speed factors are floats: 0.8f is 0.8 to 1e-8.
    EXPECT_NEAR(clock->getPPQPos(), 0.8 * 4000.0 / 24000.0, 1e-8);

    runFrames(4004, 9000);  // into the off-beat sixteenth
    // m_ShufflePPQ holds the shuffled position minus the straight one. The slow sixteenth loses
    // 0.05 quarters and half of the fast one wins back 0.0417, leaving about -0.0083.
    const double onBeatEnd = 6000.0 / 24000.0 * (0.8 - 1.0);
    const double offBeatPart = 3000.0 / 24000.0 * (4.0 / 3.0 - 1.0);
    // The tolerance leaves room for one run of 4 frames counted at the other factor, about 0.00009
    // quarters.
    EXPECT_NEAR(clock->m_ShufflePPQ, onBeatEnd + offBeatPart, 1e-4);

    // The next on-beat starts a fresh offset instead of adding to the last one.
    runFrames(9004, 12400);
    // Frame 12000 starts the third sixteenth, so 400 frames count. A full pair ends at -0.05 +
    // 0.0833 = 0.0333, which would pile up pair after pair if it were carried over.
    EXPECT_NEAR(clock->m_ShufflePPQ, 400.0 / 24000.0 * (0.8 - 1.0), 5e-5);
}

TEST_F(MasterClock, PositionText) {
    struct Case {
        double ppq;
        const char* text;
    };
    // Bar, quarter and sixteenth all count from one, with four quarters to a bar: 5.25 is one bar,
    // one quarter and one sixteenth in, hence 002:02:02.
    const Case cases[] = {{0.0, "001:01:01"}, {5.25, "002:02:02"}, {3.99, "001:04:04"}, {16.0, "005:01:01"}};
    for (const Case& c : cases) {
        clock->setPPQ(c.ppq);
        EXPECT_STREQ(clock->getValueText(clockId(3)), c.text) << c.ppq;
    }
    clock->setPPQ(INFINITY);
    EXPECT_EQ(clock->m_MasterPPQ, 16.0) << "a position that is not finite is refused";
}

TEST_F(MasterClock, SlaveClocksFollowChanges) {
    CIMasterClock same;
    CIMasterClock half;
    half.subtempo = 0.5;
    // A start away from the master's 0 tells a shift from a copy: moving the master to 3.0 must
    // give 13.0 here, not 3.0.
    half.setPPQ(10.0);
    // The slots point at locals of this test, so the master must not be driven after the body
    // ends.
    clock->m_SubClock[1] = &same;
    clock->m_SubClock[3] = &half;

    clock->setTempo(100.0f);
    EXPECT_EQ(same.m_fTempo, 100.0f);
    EXPECT_DOUBLE_EQ(half.ppq_per_sample, 0.5 * 100.0 / (48000.0 * 60.0));
    clock->setShuffle(0.25f);
    EXPECT_EQ(half.m_fShuffle, 0.25f);

    clock->setPPQ(3.0);
    EXPECT_EQ(same.m_MasterPPQ, 3.0);
    EXPECT_EQ(half.m_MasterPPQ, 13.0) << "moved by the same difference";

    clock->reset();
    EXPECT_EQ(same.getPPQPos(), 0.0);
    EXPECT_EQ(half.getPPQPos(), 0.0);
}

TEST_F(MasterClock, AnswersThroughTheModuleBase) {
    // Calls through the base reference must reach the clock's own versions, as for a caller that
    // knows only CIModule.
    CIModule& module = *clock;
    EXPECT_EQ(module.setValue(clockId(0), 1.0f), 1);
    EXPECT_STREQ(module.getValueText(clockId(0)), "280.0 bpm");
    EXPECT_EQ(module.getValue(clockId(0)), 1.0f);
    EXPECT_STREQ(module.getLabelText(clockId(2)), "Tap Amount");
    module.setDefault(clockId(0));
    EXPECT_STREQ(clock->getValueText(clockId(0)), "120.0 bpm");
    EXPECT_EQ(module.load(nullptr), 0);
}

TEST_F(MasterClock, ChunkIsTagAndThreeFloats) {
    clock->setValue(clockId(0), 1.0f);
    clock->setValue(clockId(1), 0.5f);
    // The chunk stores the snapped tap value, so 0.3 is expected as 0.5 in the third float.
    clock->setValue(clockId(2), 0.3f);
    // The filler byte makes anything save() leaves unwritten show up in the comparison.
    std::vector<unsigned char> buffer(32, 0xEE);
    CUFile file;
    file.setMemory(buffer.data(), static_cast<unsigned>(buffer.size()));
    EXPECT_EQ(clock->save(&file), 1);
    ASSERT_EQ(file.position(), 16u);

    std::vector<unsigned char> expected = {'C', 'L', 'C', 'K'};
    for (float v : {1.0f, 0.5f, 0.5f}) {
        // Copying the bytes of each float expects them in the machine's own byte order.
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        expected.insert(expected.end(), b, b + 4);
    }
    buffer.resize(16);
    EXPECT_EQ(buffer, expected);

    // Ten bytes hold the tag and one float but not the second, so save() has to report 0 when it
    // runs out of room partway.
    unsigned char tiny[10];
    CUFile full;
    full.setMemory(tiny, sizeof tiny);
    EXPECT_EQ(clock->save(&full), 0);
}

}  // namespace
