// Multi-segment envelopes: running through the breakpoints, loops while held, sustain, release
// from the current level, the pedal, free running, free envelopes on their own lists,
// segment timing that stays exact over a thousand loops, curves that arrive at their level
// for any slope, time changes during a segment, and stored values out of range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

#include "ControlTickSupport.h"
#include "engine/ControlTickTables.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using controltick::ControlTick;

constexpr int32_t kEnded = 2000000000;

class Segments : public ControlTick {
  protected:
    void SetUp() override {
        ControlTick::SetUp();
        sPart& p = part();
        for (int k = 0; k < sPart::kMatrixSlots; ++k) p.cMX_SOURCE[k] = 0;  // nothing moves the times
        p.cEG_TIME = 0.0f;
        p.cMENV_FREERUN = 0;
        p.cENV2_FREE = p.cENV3_FREE = p.cENV4_FREE = 0;
        p.cENV_SYNC = 0;
    }

    // MEG 1's list (MEGs 2-4 follow it with the same levels unless told otherwise).
    void list(std::initializer_list<float> times, std::initializer_list<float> levels, float slope, float end,
              float loop) {
        sPart& p = part();
        int i = 0;
        for (float t : times) p.cENV_TIME[i++] = t;
        p.cENV_SEGMENTS = i;
        i = 0;
        for (float l : levels) {
            p.cENV1_LEVEL[i] = p.cENV2_LEVEL[i] = p.cENV3_LEVEL[i] = p.cENV4_LEVEL[i] = l;
            ++i;
        }
        for (int k = 0; k < sPart::kEnvelopePoints; ++k) {
            p.cENV1_SLOPE[k] = p.cENV2_SLOPE[k] = p.cENV3_SLOPE[k] = p.cENV4_SLOPE[k] = slope;
        }
        p.cENV1_LSLOPE = p.cENV2_LSLOPE = p.cENV3_LSLOPE = p.cENV4_LSLOPE = slope;
        p.cENV_END = end;
        p.cENV_LOOP = loop;
    }

    // One control tick, keeping what the curve gave before this tick's scheduling.
    struct Step {
        int cursorBefore, cursor;
        float curve;  // MEG 1 after this tick's curve step
        float value;  // after the scheduling
        int32_t clock;
    };
    Step tick() {
        Step s{vi().cEG_CURSEG_I, 0, 0.0f, 0.0f, 0};
        synth->iModTicks += 1;
        synth->_Modulation1CPP();
        synth->_GlobalLFO();
        synth->_Modulation2CPP();
        s.curve = vi().cEG1_V_I;
        synth->_Modulation3CPP();
        synth->_Modulation4CPP();
        synth->_Modulation5CPP();
        s.cursor = vi().cEG_CURSEG_I;
        s.value = vi().cEG1_V_I;
        s.clock = vi().cEG_MODTICK_I;
        return s;
    }
    // Ticks until MEG 1's cursor changes (at most `limit`); returns the tick that changed it.
    Step untilBoundary(int limit = 100000) {
        for (int t = 0; t < limit; ++t) {
            const Step s = tick();
            if (s.cursor != s.cursorBefore) return s;
        }
        return Step{-1, -1, NAN, NAN, 0};
    }
    float level(int k) const { return synth->p[0].cENV1_LEVEL[k]; }
};

TEST_F(Segments, RunsThroughItsBreakpointsThenHolds) {
    list({0.0f, 0.01f, 0.02f, 0.05f}, {0.0f, 1.0f, 0.3f, 0.6f}, 0.0f, 1.0f, 0.0f);  // END 1: no loop
    startVoice(0, 0);
    EXPECT_EQ(untilBoundary().cursor, 1);  // the first tick starts segment 1
    for (int k = 1; k <= 3; ++k) {
        const Step s = untilBoundary();
        EXPECT_NEAR(s.curve, level(k), 1e-5f) << k;  // the curve arrived on its own
        EXPECT_EQ(s.cursor, k + 1) << k;
    }
    EXPECT_EQ(vi().cEG_MODTICKE_I, kEnded);
    for (int t = 0; t < 100; ++t) tick();
    EXPECT_EQ(vi().cEG_CURSEG_I, 4);
    EXPECT_FLOAT_EQ(vi().cEG1_V_I, 0.6f);
    EXPECT_FLOAT_EQ(vi().cEG3_V_I, 0.6f);  // a following envelope holds its own last level
}

TEST_F(Segments, LoopsWhileHeldOrSustainsOnTheLoopPoint) {
    list({0.0f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f}, {0.0f, 1.0f, 0.2f, 0.8f, 0.4f, 0.0f}, 0.0f, 4.0f, 1.0f);
    part().cENV1_LSLOPE = 0.5f;
    startVoice(0, 0);
    std::vector<int> cursors;
    float firstEntry = 0.0f, loopEntry = 0.0f;
    while (cursors.size() < 9) {
        const Step s = untilBoundary();
        cursors.push_back(s.cursor);
        if (s.cursor == 2) (cursors.size() == 2 ? firstEntry : loopEntry) = vi().cEG1_C_I;
        if (s.cursorBefore >= 1) {
            EXPECT_NEAR(s.curve, level(s.cursorBefore), 1e-5f) << s.cursorBefore;
        }
    }
    EXPECT_EQ(cursors, (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2, 3}));
    EXPECT_NE(firstEntry, loopEntry);  // a loop enters with the loop slope

    // Loop point 3 continues at 4, the sustain point itself: the level of 4 holds.
    SetUp();
    list({0.0f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f}, {0.0f, 1.0f, 0.2f, 0.8f, 0.4f, 0.0f}, 0.0f, 4.0f, 3.0f);
    startVoice(0, 0);
    for (int t = 0; t < 500; ++t) tick();
    EXPECT_EQ(vi().cEG_CURSEG_I, 4);
    EXPECT_NEAR(vi().cEG1_V_I, 0.4f, 1e-5f);
}

TEST_F(Segments, ReleaseJumpsToTheReleaseSegmentsFromTheCurrentLevel) {
    list({0.0f, 0.2f, 0.3f, 0.4f, 0.45f, 0.5f}, {0.0f, 1.0f, 0.5f, 0.7f, 0.3f, 0.1f}, 0.0f, 3.0f, 1.0f);
    startVoice(0, 0);
    for (int t = 0; t < 100; ++t) tick();  // halfway up segment 1
    ASSERT_EQ(vi().cEG_CURSEG_I, 1);
    const float now = vi().cEG1_V_I;
    vi().cKB_GATE_I = 0;
    const Step s = tick();
    EXPECT_EQ(s.cursor, 4);
    EXPECT_NEAR(s.curve, now, 0.02f);  // no jump to another level
    EXPECT_NEAR(untilBoundary().curve, 0.3f, 1e-5f);
    untilBoundary();
    for (int t = 0; t < 10; ++t) tick();
    EXPECT_EQ(vi().cEG_MODTICKE_I, kEnded);
    EXPECT_NEAR(vi().cEG1_V_I, 0.1f, 1e-6f);
}

TEST_F(Segments, PedalKeepsAReleasedVoiceLooping) {
    list({0.0f, 0.01f, 0.02f, 0.03f, 0.04f}, {0.0f, 1.0f, 0.2f, 0.8f, 0.0f}, 0.0f, 3.0f, 1.0f);
    startVoice(0, 0);
    vi().cKB_GATE_I = 0;
    synth->pii.cPART_SUSTAIN = 1;
    std::vector<int> cursors;
    while (cursors.size() < 6) cursors.push_back(untilBoundary().cursor);
    EXPECT_EQ(cursors, (std::vector<int>{1, 2, 3, 2, 3, 2}));
}

TEST_F(Segments, FreeRunRestartsTheSetWhenTheFirstEnvelopeEnds) {
    list({0.0f, 0.01f, 0.02f}, {0.0f, 1.0f, 0.5f}, 0.0f, 5.0f, 1.0f);
    part().cMENV_FREERUN = 1;
    part().cENV2_SEGMENTS = part().cENV3_SEGMENTS = part().cENV4_SEGMENTS = 40;
    startVoice(0, 0);
    vi().cKB_GATE_I = 0;  // the key does not matter
    std::vector<int> cursors;
    while (cursors.size() < 7) cursors.push_back(untilBoundary().cursor);
    EXPECT_EQ(cursors, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
}

TEST_F(Segments, AFreeEnvelopeRunsOnItsOwnList) {
    list({0.0f, 0.01f, 0.02f, 0.03f}, {0.0f, 1.0f, 0.5f, 0.25f}, 0.0f, 1.0f, 0.0f);
    sPart& p = part();
    p.cENV2_FREE = 1;
    p.cENV2_SEGMENTS = 3;
    p.cENV2_TIME[1] = 0.1f;
    p.cENV2_TIME[2] = 0.2f;
    p.cENV2_LEVEL[1] = 0.9f;
    p.cENV2_LEVEL[2] = 0.1f;
    p.cENV2_END = 1.0f;
    p.cENV3_LEVEL[3] = 0.75f;
    startVoice(0, 0);
    for (int t = 0; t < 60; ++t) tick();  // MEG 1 has ended, MEG 2 is still in its first segment
    EXPECT_EQ(vi().cEG_CURSEG_I, 4);
    EXPECT_EQ(vi().cEG2_CURSEG_I, 1);
    EXPECT_NEAR(vi().cEG3_V_I, 0.75f, 1e-6f);  // MEG 3 followed MEG 1 to its own last level
    for (int t = 0; t < 400; ++t) tick();
    EXPECT_EQ(vi().cEG2_CURSEG_I, 3);
    EXPECT_EQ(vi().cEG2_MODTICKE_I, kEnded);
    EXPECT_NEAR(vi().cEG2_V_I, 0.1f, 1e-6f);
}

TEST_F(Segments, TimingStaysExactOverAThousandLoops) {
    // Segment lengths that are no whole number of ticks.
    const float times[] = {0.0f, 0.0101f, 0.0237f, 0.0311f, 0.0451f, 0.09f};
    list({times[0], times[1], times[2], times[3], times[4], times[5]}, {0.0f, 1.0f, 0.1f, 0.9f, 0.3f, 0.0f},
         -0.4f, 4.0f, 1.0f);
    int64_t loopUnits = 0;
    for (int d = 2; d <= 4; ++d) {
        loopUnits += static_cast<int64_t>((static_cast<double>(times[d]) - times[d - 1]) * 16.0 * SAMPLERATE);
    }
    startVoice(0, 0);
    int64_t firstStart = -1;
    int loops = 0;
    while (loops <= 1000) {
        const Step s = untilBoundary();
        ASSERT_GE(s.cursor, 1);
        if (s.cursorBefore >= 1) {
            ASSERT_NEAR(s.curve, level(s.cursorBefore), 1e-4f) << loops;
        }
        // Each boundary is seen in the first tick at or after its exact time (the note's first
        // tick starts segment 1 a tick late, by the clock's start at 0).
        if (s.cursorBefore >= 1) {
            ASSERT_GE(s.clock, vi().cEG_MODTICKS_I);
            ASSERT_LT(s.clock - vi().cEG_MODTICKS_I, 512);
        }
        if (s.cursor != 2) continue;
        if (firstStart < 0) firstStart = vi().cEG_MODTICKS_I;
        ASSERT_EQ(vi().cEG_MODTICKS_I - firstStart, loops * loopUnits) << loops;
        ++loops;
    }
}

TEST_F(Segments, EverySlopeArrivesAtItsLevelWithoutNaN) {
    const float slopes[] = {1.0f, -1.0f,        -0.1f, -0.0999f, -0.1001f, 0.0f,
                            0.5f, -0.72972971f, 1e6f,  -1e6f,    NAN,      INFINITY};
    const float seconds[] = {0.0005f, 0.008f, 0.4f};  // one tick, a few ticks, hundreds of ticks
    for (float slope : slopes) {
        for (float length : seconds) {
            SetUp();
            // Down from 1 to 0, up to 1, down to 0.2.
            list({0.0f, length, 2 * length, 3 * length}, {1.0f, 0.0f, 1.0f, 0.2f}, slope, 1.0f, 0.0f);
            startVoice(0, 0);
            untilBoundary();
            for (int k = 1; k <= 3; ++k) {
                Step s = tick();
                for (; s.cursor == s.cursorBefore; s = tick()) {
                    ASSERT_TRUE(s.curve >= 0.0f && s.curve <= 1.0f) << slope << " " << length << " " << k;
                    ASSERT_TRUE(std::isfinite(vi().cEG1_A_I) && std::isfinite(vi().cEG1_O_I));
                }
                // The tick that ended segment k saw the curve on its level.
                EXPECT_NEAR(s.curve, level(k), 1e-5f) << slope << " " << length << " " << k;
            }
        }
    }
}

TEST_F(Segments, CurvesLandOnTheLevelAtTheBoundaryTick) {
    // Envelope 1 takes even the steepest base: a falling segment must not stick near the top.
    list({0.0f, 0.01f, 0.03f}, {1.0f, 0.0f, 1.0f}, 1.0f, 1.0f, 0.0f);
    startVoice(0, 0);
    untilBoundary();
    EXPECT_NEAR(untilBoundary().curve, 0.0f, 1e-6f);
    EXPECT_NEAR(untilBoundary().curve, 1.0f, 1e-6f);
}

TEST_F(Segments, ChangingTheTimeSettingStretchesTheRunningSegment) {
    for (int synced : {0, 1}) {
        SetUp();
        list({0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 0.0f}, 0.3f, 1.0f, 0.0f);
        part().cENV_SYNC = synced;
        startVoice(0, 0);
        untilBoundary();
        const int half = static_cast<int>(0.5 * MODRATE);
        for (int t = 1; t < half; ++t) tick();
        part().cEG_TIME = -0.0625f;  // 2^(-16 x) = 2: twice as long from here on
        int rest = 1;
        Step s = tick();
        for (; s.cursor == s.cursorBefore; s = tick()) ++rest;
        const double expected = (synced ? 0.5 : 1.0) * MODRATE;
        EXPECT_NEAR(rest, expected, 2.0) << synced;
        EXPECT_NEAR(s.curve, 1.0f, 1e-4f) << synced;
    }
}

// The voices of a part share the length of the segment they sit in, as long as their time
// offsets agree; each other offset stretches its own voice only. Signed zeros agree; NaN runs
// at the plain length, and so do offsets a smoother leaves creeping around 0 (denormals too),
// between voices whose offsets do stretch.
TEST_F(Segments, EachVoiceOfAPartStretchesItsSegmentByItsOwnTimeOffset) {
    const float offsets[] = {0.0f,   -0.0f,    -0.0625f, std::numeric_limits<float>::quiet_NaN(),
                             0.0f,   -1e-13f,  0.03125f, 1e-40f,
                             -1e-9f, -0.0625f, 0x1p-31f};
    constexpr int kCount = static_cast<int>(std::size(offsets));
    list({0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 0.0f}, 0.3f, 1.0f, 0.0f);
    for (int v = 0; v < kCount; ++v) startVoice(v, 0);
    untilBoundary();
    int ended[kCount] = {};
    for (int t = 1, left = kCount; left > 0 && t < 4 * MODRATE; ++t) {
        for (int v = 0; v < kCount; ++v) vi(v).cEGX_TIME_I = offsets[v];
        synth->_Modulation5CPP();
        for (int v = 0; v < kCount; ++v) {
            if (ended[v] == 0 && vi(v).cEG_CURSEG_I != 1) {
                ended[v] = t;
                --left;
            }
        }
    }
    EXPECT_NEAR(ended[0], MODRATE, 2.0);
    EXPECT_NEAR(ended[2], 2 * MODRATE, 3.0);  // its first tick ran at the plain length
    EXPECT_NEAR(ended[6], std::sqrt(0.5) * MODRATE, 3.0);
    EXPECT_EQ(ended[9], ended[2]);
    for (int v : {1, 3, 4, 5, 7, 8, 10}) EXPECT_EQ(ended[v], ended[0]) << "voice " << v;
}

// The time scale's exp2f is skipped where it would answer exactly 1: bit for bit exp2f on a
// sweep through every binade and on the edges of the bound (the bound was checked for every
// float below it once; the sweep keeps a libm that rounds differently from passing unseen).
TEST(Exp2OrOne, AnswersAsExp2fBitForBit) {
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    const auto check = [&](float x) {
        const float want = std::exp2(x);
        const float got = morv::exp2OrOne(x);
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << x;
        } else {
            EXPECT_EQ(bits(got), bits(want)) << std::hexfloat << x;
        }
    };
    const float bound = morv::kExp2IsOneBelow;
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {0.0f, -0.0f, bound, -bound, std::nextafter(bound, 0.0f), -std::nextafter(bound, 0.0f),
                    std::nextafter(bound, 1.0f), -std::nextafter(bound, 1.0f), 0x1p-25f, -0x1p-25f,
                    0x1.715476p-24f, -0x1.715478p-25f, std::numeric_limits<float>::denorm_min(),
                    -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                    -std::numeric_limits<float>::min(), 0x1.fffffcp-127f, -0x1.fffffcp-127f, 1.0f, -1.0f,
                    30.0f, -30.0f, 128.0f, -150.0f, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::lowest(), inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::quiet_NaN()}) {
        check(x);
    }
    // Every sign and exponent, with mantissas a prime stride apart.
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521) {
        float x;
        const uint32_t u = static_cast<uint32_t>(b);
        std::memcpy(&x, &u, sizeof x);
        check(x);
    }
}

TEST_F(Segments, TempoSyncedTimesFollowTheTempo) {
    list({0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 0.0f);
    part().cENV_SYNC = 1;
    for (float multiplier : {1.0f, 2.0f}) {  // 120 and 60 BPM
        synth->m_fTimeMultiplier = multiplier;
        startVoice(0, 0);
        untilBoundary();
        int length = 1;
        for (Step s = tick(); s.cursor == s.cursorBefore; s = tick()) ++length;
        EXPECT_NEAR(length, 0.5 * multiplier * MODRATE, 1.0) << multiplier;
    }
}

TEST_F(Segments, ANoteHeldForHoursKeepsItsClock) {
    list({0.0f, 0.01f, 0.02f, 0.03f}, {0.0f, 1.0f, 0.2f, 0.8f}, 0.0f, 3.0f, 1.0f);
    startVoice(0, 0);
    for (int i = 0; i < 5; ++i) untilBoundary();
    // Hours later: the clock and the running segment sit just below the int limit.
    const int32_t later = INT32_MAX - 20000 - vi().cEG_MODTICKE_I;
    vi().cEG_MODTICK_I += later;
    vi().cEG_MODTICKS_I += later;
    vi().cEG_MODTICKE_I += later;
    const double loopTicks = 2 * 0.01 * MODRATE;
    int previous = -1, ticksSince = 0;
    for (int boundaries = 0; boundaries < 12;) {
        const Step s = tick();
        ++ticksSince;
        if (s.cursor == s.cursorBefore) continue;
        ++boundaries;
        ASSERT_NE(s.cursor, previous);  // 2, 3, 2, 3, ...
        ASSERT_GE(s.clock - vi().cEG_MODTICKS_I, 0);
        ASSERT_LT(s.clock - vi().cEG_MODTICKS_I, 512);
        if (s.cursor == 2 && previous != -1) {
            EXPECT_NEAR(ticksSince, loopTicks, 1.0);
        }
        if (s.cursor == 2) ticksSince = 0;
        previous = s.cursor;
    }
    EXPECT_LT(vi().cEG_MODTICK_I, 1 << 30);
}

TEST_F(Segments, StoredBreakpointsOutOfRangeStayWithinTheLists) {
    const struct {
        int count;
        float end, loop;
    } cases[] = {{200, 500.0f, -7.0f}, {0, -3.0f, 1e9f},   {-5, NAN, NAN},
                 {64, 63.0f, 70.0f},   {64, 64.0f, 62.0f}, {3, 1e30f, -1e30f}};
    for (const auto& c : cases) {
        SetUp();
        sPart& p = part();
        for (int k = 0; k < sPart::kEnvelopePoints; ++k) {
            p.cENV_TIME[k] = 0.002f * k;
            p.cENV1_LEVEL[k] = (k % 2) ? 1.0f : 0.0f;
        }
        p.cENV_SEGMENTS = c.count;
        p.cENV_END = c.end;
        p.cENV_LOOP = c.loop;
        startVoice(0, 0);
        for (int t = 0; t < 600; ++t) {
            if (t == 300) vi().cKB_GATE_I = 0;
            tick();
            ASSERT_GE(vi().cEG_CURSEG_I, 0) << c.count;
            ASSERT_LE(vi().cEG_CURSEG_I, sPart::kEnvelopePoints) << c.count;
            ASSERT_TRUE(vi().cEG1_V_I >= 0.0f && vi().cEG1_V_I <= 1.0f) << c.count;
        }
    }
}

// The curve step runs the four envelopes as lanes: each must step as one envelope alone would,
// bit for bit, through a flushed product, NaN, values held at 0 and 1, and signed zeros.
// The voices of a chord enter their segments in the same ticks and share the curves' shapes
// where they can: each voice's envelopes must be planned bit for bit as if it ran alone, also
// when it has other ticks to go or starts from another value than the others, and for MEGs of
// their own slopes and of the held curve base.
TEST_F(Segments, EachVoiceOfAChordPlansItsCurvesAsAlone) {
    using morv::mod::kMeg;
    struct Voice {
        const char* what;
        int32_t clockAhead;  // clock units ahead of the others
        float start;         // the envelopes' value as it starts, or NaN: as startVoice sets it
    };
    const Voice voices[] = {
        {"as started", 0, NAN},
        {"three ticks ahead", 3 * 512, NAN},
        {"from another value", 0, 0.5f},
        {"ahead and from another value", 512, 0.25f},
    };
    constexpr int kVoices = static_cast<int>(std::size(voices));
    constexpr int kTicks = 120;
    const auto prepare = [&] {
        list({0.0f, 0.01f, 0.02f, 0.035f, 0.05f}, {0.0f, 1.0f, 0.2f, 0.8f, 0.4f}, 0.5f, 3.0f, 1.0f);
        for (float& slope : part().cENV3_SLOPE) slope = -0.7f;
    };
    const auto start = [&](int n) {
        startVoice(n, 0);
        sVoiceI& r = vi(n);
        r.cEG_MODTICK_I += voices[n].clockAhead;
        if (!std::isnan(voices[n].start)) r.cEG1_V_I = r.cEG2_V_I = r.cEG3_V_I = r.cEG4_V_I = voices[n].start;
    };
    const auto fields = [](const sVoiceI& r) {
        std::vector<uint32_t> out;
        for (const auto& f : kMeg) {
            for (int32_t x : {r.*f.cursor, r.*f.start, r.*f.stop}) out.push_back(static_cast<uint32_t>(x));
            for (float x : {r.*f.curveA, r.*f.curveC, r.*f.offset, r.*f.value}) {
                uint32_t b;
                std::memcpy(&b, &x, sizeof b);
                out.push_back(b);
            }
        }
        return out;
    };

    // Every voice's envelopes after every tick, all voices together.
    prepare();
    for (int n = 0; n < kVoices; ++n) start(n);
    std::vector<std::vector<uint32_t>> together[kVoices];
    for (int t = 0; t < kTicks; ++t) {
        tick();
        for (int n = 0; n < kVoices; ++n) together[n].push_back(fields(vi(n)));
    }
    EXPECT_GT(vi(0).cEG_CURSEG_I, 1);  // segments were entered on the way

    for (int n = 0; n < kVoices; ++n) {
        SetUp();
        for (int& counter : synth->iVSVoiceMuteCounter) counter = CEngineMORV::kVoiceSilent;
        prepare();
        start(n);
        for (int t = 0; t < kTicks; ++t) {
            tick();
            ASSERT_EQ(fields(vi(n)), together[n][t]) << voices[n].what << ", tick " << t;
        }
    }
}

TEST_F(Segments, CurveStepHoldsEachEnvelopeAsAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float a, c, offset;
    } curves[] = {
        {0.5f, 0.9f, 0.1f},   {1e-20f, 1e-20f, 0.3f}, {nan, 0.5f, 0.2f},     {0.7f, 1.2f, 0.6f},
        {-0.2f, 1.0f, 0.1f},  {0.0f, -0.0f, -0.0f},   {inf, 0.0f, 0.5f},     {-1e-16f, 1e-15f, -0.0f},
        {0.25f, 2.0f, 0.5f},  {3e38f, 10.0f, -1.0f},  {0.1f, 0.5f, 1.0f},    {-0.5f, 0.5f, 0.25f},
    };
    constexpr int kCurves = static_cast<int>(std::size(curves));
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    startVoice(0, 0);
    sVoiceI& v = vi();
    float* const curveA[] = {&v.cEG1_A_I, &v.cEG2_A_I, &v.cEG3_A_I, &v.cEG4_A_I};
    float* const curveC[] = {&v.cEG1_C_I, &v.cEG2_C_I, &v.cEG3_C_I, &v.cEG4_C_I};
    float* const offset[] = {&v.cEG1_O_I, &v.cEG2_O_I, &v.cEG3_O_I, &v.cEG4_O_I};
    const float* const value[] = {&v.cEG1_V_I, &v.cEG2_V_I, &v.cEG3_V_I, &v.cEG4_V_I};
    const float* const velocityProduct[] = {&v.cEG1VV_I, &v.cEG2VV_I, &v.cEG3VV_I, &v.cEG4VV_I};
    for (int shift = 0; shift < kCurves; ++shift) {
        for (int m = 0; m < 4; ++m) {
            const auto& c = curves[(shift + 3 * m) % kCurves];
            *curveA[m] = c.a;
            *curveC[m] = c.c;
            *offset[m] = c.offset;
        }
        synth->_Modulation2CPP();
        for (int m = 0; m < 4; ++m) {
            const auto& c = curves[(shift + 3 * m) % kCurves];
            float a = c.a * c.c;
            if (std::fabs(a) < 1e-30f) a = 0.0f;
            const float sum = a + c.offset;
            const float held = sum > 0.0f ? (sum < 1.0f ? sum : 1.0f) : 0.0f;
            EXPECT_EQ(bits(*curveA[m]), bits(a)) << "envelope " << m << " curve " << (shift + 3 * m) % kCurves;
            EXPECT_EQ(bits(*value[m]), bits(held)) << "envelope " << m << " curve " << (shift + 3 * m) % kCurves;
            EXPECT_EQ(bits(*velocityProduct[m]), bits(held * v.cKB_VELOCITY_I)) << "envelope " << m;
            EXPECT_EQ(bits(*curveC[m]), bits(c.c)) << "envelope " << m;
            EXPECT_EQ(bits(*offset[m]), bits(c.offset)) << "envelope " << m;
        }
    }
}

}  // namespace
