// LFOs and ADSR envelopes of the control tick: phases and waveforms, sample and hold, the
// random line, restarts of envelopes by the LFO that owns them, the ADSR stages with delay,
// punch and loop, and stage times that stay bounded whatever the matrix adds.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ControlTickSupport.h"
#include "dsp/CTLLFOWaves.h"
#include "engine/CTLParameter.h"
#include "engine/ControlTickTables.h"

namespace {

using controltick::ControlTick;

constexpr int32_t kPhaseMask = 0xFFFFFF;

int32_t incrementOfRate(float rate) {
    return static_cast<int32_t>(TLParameter.lookup(CTLParameter::Table::FrqLogtoIncrAFX, rate));
}

float waveAt(int wave, int32_t phase) {
    const float* t = TLLFOWaves.wave(wave);
    const int k = phase >> 16;
    return static_cast<float>(phase) * t[2 * k] + t[2 * k + 1];
}

class Lfos : public ControlTick {
  protected:
    void lfo(int n, int wave, int sync, float rate) {
        int32_t* waves[] = {&part().cLFO1_WAVE, &part().cLFO2_WAVE, &part().cLFO3_WAVE, &part().cLFO4_WAVE};
        int32_t* syncs[] = {&part().cLFO1_SYNC, &part().cLFO2_SYNC, &part().cLFO3_SYNC, &part().cLFO4_SYNC};
        float* rates[] = {&part().cLFO1_FRQ, &part().cLFO2_FRQ, &part().cLFO3_FRQ, &part().cLFO4_FRQ};
        *waves[n] = wave;
        *syncs[n] = sync;
        *rates[n] = rate;
    }
    void lanesMatchOneAtATime(const std::array<int, 4>& waves);
};

TEST_F(Lfos, PhaseAdvancesByTheIncrementTableAndReadsTheWave) {
    lfo(0, 0, 2, 0.5f);
    lfo(1, 1, 2, 0.7f);
    startVoice(0, 0);
    vi().cLFO1_PHASE_I = 0x123456;
    vi().cLFO2_PHASE_I = 0;
    ticks(1);
    const int32_t inc1 = incrementOfRate(0.5f), inc2 = incrementOfRate(0.7f);
    EXPECT_EQ(vi().cLFO1_FRQD_I, inc1);
    EXPECT_EQ(vi().cLFO1_PHASE_I, (0x123456 + inc1) & kPhaseMask);
    EXPECT_FLOAT_EQ(vi().cLFO1_IR, waveAt(0, vi().cLFO1_PHASE_I));
    EXPECT_FLOAT_EQ(vi().cLFO2_IR, waveAt(1, inc2));
    // The output moves 70 % of the way to level * wave each tick.
    EXPECT_FLOAT_EQ(vi().cLFO1_I, 0.7f * vi().cLFO1_IR);
}

TEST_F(Lfos, APartWideLfoTakesItsRatesFromThePartsMostRecentVoice) {
    // Going back from the most recent voice, round past voice 0: part 0 meets voice 1 first,
    // part 1 voice 5 (before voice 2); part 2 has no voice and keeps its own rate.
    const int voices = synth->voiceCount();
    for (int v = 0; v < voices; ++v) {
        vi(v).cTIMBRE = 0;
        vi(v).cLFO1_FRQ_I = 0.01f * static_cast<float>(v);
    }
    vi(2).cTIMBRE = vi(5).cTIMBRE = 1;
    vi(4).cTIMBRE = 9;  // no part of the synth: belongs to none
    part(2).cLFO1_FRQ = 0.75f;
    synth->m_iLastVoice = 1;
    synth->_GlobalLFO();
    EXPECT_EQ(synth->global_vi[0].cLFO1_FRQ_I, vi(1).cLFO1_FRQ_I);
    EXPECT_EQ(synth->global_vi[1].cLFO1_FRQ_I, vi(5).cLFO1_FRQ_I);
    EXPECT_EQ(synth->global_vi[2].cLFO1_FRQ_I, 0.75f);
}

// The same at the ends of the walk: the most recent voice first or last of all, a part whose
// only voices lie above the most recent one, and voices of no part (negative or too high).
TEST_F(Lfos, APartWideLfoFindsThePartsMostRecentVoiceFromEitherEnd) {
    const int voices = synth->voiceCount();
    ASSERT_GE(voices, 8);
    struct Case {
        const char* what;
        int last;
        int parts[8];     // voices 0-7 (the voices above them belong to no part)
        int expected[4];  // the voice each part's rates come from, or -1: the part's own
    };
    const Case cases[] = {
        {"most recent is voice 0", 0, {0, 1, 0, 1, 2, -1, 2, 3}, {0, 3, 6, 7}},
        {"most recent is the last", voices - 1, {0, 1, 0, 1, 2, -1, 2, 3}, {2, 3, 6, 7}},
        {"a part only above it", 2, {1, 1, 1, 0, 0, 9, -5, 1}, {4, 2, -1, -1}},
        {"its own voice of no part", 5, {-1, 2, 2, 9, 3, 9, 2, 0}, {7, -1, 2, 4}},
    };
    for (const Case& c : cases) {
        for (int v = 0; v < voices; ++v) {
            vi(v).cTIMBRE = v < 8 ? c.parts[v] : 4 + v;
            vi(v).cLFO1_FRQ_I = 0.01f * static_cast<float>(v + 1);
        }
        for (int q = 0; q < 4; ++q) part(q).cLFO1_FRQ = 0.5f + 0.1f * static_cast<float>(q);
        synth->m_iLastVoice = c.last;
        synth->_GlobalLFO();
        for (int q = 0; q < 4; ++q) {
            const float rate = c.expected[q] >= 0 ? vi(c.expected[q]).cLFO1_FRQ_I : part(q).cLFO1_FRQ;
            EXPECT_EQ(synth->global_vi[q].cLFO1_FRQ_I, rate) << c.what << ", part " << q;
        }
    }
}

TEST_F(Lfos, AnLfoIncrementIsTheTablesWhateverRatesCameBefore) {
    // Each LFO keeps its last rate and increment for a pass: a rate seen before by the same or
    // another LFO, a changed rate, signed zeros and values outside the table all still read
    // the table as a fresh lookup does.
    const sControlTables tables = sControlTables::take();
    constexpr float kRates[] = {0.58f, 0.58f, 0.6f, 0.58f, 0.0f, -0.0f, 0.0f, -1.5f, 2.0f, 1e30f,
                                std::numeric_limits<float>::quiet_NaN(), 0.58f, 0.999f, 0.25f, 0.25f};
    for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i) {
        const int n = (i * 3) & 3;
        const float rate = kRates[i];
        EXPECT_EQ(tables.lfoIncrement(n, rate), morv::fastTruncToInt(lookup(tables.incrAfx, 4096, rate)))
            << "rate " << rate << " on LFO " << n;
        EXPECT_EQ(tables.lfoIncrement(0, rate), morv::fastTruncToInt(lookup(tables.incrAfx, 4096, rate)))
            << "rate " << rate << " on LFO 1";
    }
}

TEST_F(Lfos, TempoModesStepByTheTempo) {
    // Mode 1 runs once per part, mode 4 once per voice; both at one cycle per note length.
    const float quarter = 1.0f / 96.0f;
    lfo(0, 0, 1, quarter);
    lfo(1, 0, 4, quarter);
    synth->m_fLFOMultiplier = 120.0f * 96.0f / 60.0f * 16777216.0f / MODRATE;
    startVoice(0, 0);
    ticks(1);
    const int32_t expected = static_cast<int32_t>(quarter * synth->m_fLFOMultiplier);
    EXPECT_EQ(synth->global_vi[0].cLFO1_FRQD_I, expected);
    EXPECT_EQ(vi().cLFO2_FRQD_I, expected);
    // A quarter note at 120 BPM is half a second.
    EXPECT_NEAR(16777216.0 / expected / MODRATE, 0.5, 0.001);
}

TEST_F(Lfos, AStandingLfoNeitherMovesNorCycles) {
    lfo(0, 5, 2, 0.0f);  // sample and hold of LFO 4 at rate 0
    lfo(3, 0, 2, 0.6f);
    part().cADSR1_TRGMODE = 3;
    startVoice(0, 0);
    vi().cLFO1_PHASE_I = 0;
    vi().cLFO1_IR = 0.25f;
    ticks(20);
    EXPECT_EQ(vi().cLFO1_PHASE_I, 0);
    EXPECT_EQ(vi().cLFO1_IR, 0.25f);    // never resampled
    EXPECT_NE(vi().cADSR1_PHASE_I, 3);  // never released by a cycle
}

TEST_F(Lfos, SampleAndHoldTakesItsPredecessorAtItsOwnCycleStarts) {
    lfo(0, 0, 2, 0.7f);  // sine
    lfo(1, 5, 2, 0.6f);  // samples LFO 1
    lfo(3, 1, 2, 0.7f);  // triangle, sampled by LFO 1 in the second half
    startVoice(0, 0);
    int samples = 0;
    float held = vi().cLFO2_IR;
    for (int t = 0; t < 400; ++t) {
        ticks(1);
        const bool wrapped = vi().cLFO2_PHASE_I <= vi().cLFO2_FRQD_I;
        if (wrapped) {
            ++samples;
            held = vi().cLFO1_IR;
        }
        ASSERT_EQ(vi().cLFO2_IR, held) << t;
    }
    EXPECT_GE(samples, 2);

    lfo(0, 5, 2, 0.6f);  // LFO 1 now samples LFO 4, as it stood a tick before
    float lfo4Before = vi().cLFO4_IR;
    for (int t = 0; t < 400; ++t) {
        ticks(1);
        if (vi().cLFO1_PHASE_I <= vi().cLFO1_FRQD_I) {
            ASSERT_EQ(vi().cLFO1_IR, lfo4Before) << t;
        }
        lfo4Before = vi().cLFO4_IR;
    }
}

TEST_F(Lfos, RandomLfoReachesEachTargetAtTheEndOfItsCycle) {
    // Part-wide at a tempo rate: exactly 256 ticks per cycle.
    lfo(1, 6, 1, 1.0f);
    synth->m_fLFOMultiplier = 65536.0f;
    synth->_Modulation1CPP();  // voice 0 of the part now carries the rate the search finds
    std::srand(7);
    sVoiceI& g = synth->global_vi[0];
    g.cLFO2_PHASE_I = 100;  // off the multiples of the increment: one wrap per cycle
    std::vector<float> targets;
    float target = 0.0f;
    for (int t = 0; t < 256 * 5; ++t) {
        synth->_GlobalLFO();
        if (g.cLFO2_PHASE_I == 100) {  // wrapped: a new line starts
            if (!targets.empty()) {
                EXPECT_NEAR(g.cLFO2_IR - g.cLFO2_DELTA_I, target, 1e-5f) << t;
            }
            target = g.cLFO2_IR - g.cLFO2_DELTA_I + 256.0f * g.cLFO2_DELTA_I;
            targets.push_back(target);
            ASSERT_GE(target, -1.0f);
            ASSERT_LT(target, 1.0f);
        }
    }
    ASSERT_EQ(targets.size(), 5u);
    EXPECT_NE(targets[1], targets[2]);
}

// After the segment pass a random LFO that has passed a bound while heading on away from it
// turns back; one heading back in, or inside the bounds, keeps its way, and an LFO on another
// wave keeps its delta wherever it stands. Each LFO in turn is the random one.
TEST_F(Lfos, RandomLfoOutsideItsBoundsTurnsBackAfterTheSegmentPass) {
    const struct {
        float raw, delta;
        bool turns;
    } cases[] = {
        {1.25f, 0.01f, true},   {1.25f, -0.01f, false}, {-1.5f, -0.02f, true}, {-1.5f, 0.02f, false},
        {0.5f, 0.03f, false},   {1.0f, 0.03f, false},   {-1.0f, -0.03f, false}, {1.25f, 0.0f, false},
    };
    startVoice(0, 0);
    sVoiceI& v = vi();
    float* const raw[] = {&v.cLFO1_IR, &v.cLFO2_IR, &v.cLFO3_IR, &v.cLFO4_IR};
    float* const delta[] = {&v.cLFO1_DELTA_I, &v.cLFO2_DELTA_I, &v.cLFO3_DELTA_I, &v.cLFO4_DELTA_I};
    for (int random = 0; random < 4; ++random) {
        for (int n = 0; n < 4; ++n) lfo(n, n == random ? 6 : 0, 2, 0.5f);
        for (const auto& c : cases) {
            for (int n = 0; n < 4; ++n) {
                *raw[n] = c.raw;
                *delta[n] = c.delta;
            }
            synth->_Modulation5CPP();
            for (int n = 0; n < 4; ++n) {
                const float want = n == random && c.turns ? -c.delta : c.delta;
                EXPECT_EQ(*delta[n], want) << "random LFO " << random << ", LFO " << n << " at " << c.raw;
            }
        }
    }
}

TEST_F(Lfos, PerVoiceLfoRestartsOnlyItsOwnVoicesEnvelope) {
    lfo(0, 0, 2, 0.7f);
    part().cADSR1_TRGMODE = 3;
    startVoice(0, 0);
    startVoice(1, 0);
    vi(1).cLFO1_PHASE_I = 0x800000;  // half a cycle apart
    int toggles = 0;
    for (int t = 0; t < 300; ++t) {
        const int before[2] = {vi(0).cADSR1_PHASE_I, vi(1).cADSR1_PHASE_I};
        ticks(1);
        for (int v : {0, 1}) {
            // Only a toggle enters or leaves the release stage.
            const int now = vi(v).cADSR1_PHASE_I;
            const bool toggled = (before[v] == 3) != (now == 3);
            const bool wrapped = vi(v).cLFO1_PHASE_I <= vi(v).cLFO1_FRQD_I;
            ASSERT_EQ(toggled, wrapped) << v << " " << t;
            toggles += toggled;
        }
    }
    EXPECT_GE(toggles, 6);
}

TEST_F(Lfos, PartWideLfoRestartsEverySoundingVoiceOfThePart) {
    lfo(0, 0, 0, 0.6f);
    part().cADSR1_TRGMODE = 3;
    startVoice(0, 0);
    startVoice(1, 0);
    sVoiceI& g = synth->global_vi[0];
    g.cLFO1_PHASE_I = kPhaseMask - 10;  // wraps in the next tick
    vi(0).cADSR1_PHASE_I = 1;
    vi(1).cADSR1_PHASE_I = 1;
    synth->iVSVoiceMuteCounter[1] = 4;  // not sounding right now: left alone
    vi(1).cKB_GATE_I = 0;
    synth->_Modulation1CPP();
    synth->_GlobalLFO();
    EXPECT_EQ(vi(0).cADSR1_PHASE_I, 3);
    EXPECT_EQ(vi(0).cADSR1_ZVAL_I, 0.0f);
    EXPECT_EQ(vi(1).cADSR1_PHASE_I, 1);
    // The next cycle restarts it from its delay stage.
    g.cLFO1_PHASE_I = kPhaseMask - 10;
    synth->_GlobalLFO();
    EXPECT_EQ(vi(0).cADSR1_PHASE_I, -1);
    EXPECT_EQ(vi(0).cADSR1_ZVAL_I, 1.1f);
    EXPECT_EQ(vi(0).cADSR1_PUNCH_I, 10.0f);
}

// A voice steps its four LFOs as lanes when all run per voice at a free rate on table waves or
// sample and hold. Each lane must do what the one-at-a-time step does, bit for bit: the
// reference is the same LFO while another LFO of the part (the spoiler) runs at the tempo rate,
// which sends the whole voice through the one-at-a-time step. Rates and phases take edge values
// (signed zeros, denormals, inf, NaN, phases past the 24 bits). In the first layout LFO 1 samples
// LFO 4's last value and LFO 3 what LFO 2 has just taken; in the second LFOs 1-3 sample in a
// chain, each what the one before it has just taken.
TEST_F(Lfos, LanesStepEachLfoAsTheOneAtATimeStepDoes) {
    for (const auto& waves : {std::array{5, 0, 5, 4}, std::array{5, 5, 5, 0}}) {
        SCOPED_TRACE(testing::Message() << "waves " << waves[0] << waves[1] << waves[2] << waves[3]);
        lanesMatchOneAtATime(waves);
    }
}

void Lfos::lanesMatchOneAtATime(const std::array<int, 4>& waves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float rates[] = {0.5f, -0.0f,  0.0f,    nan,   inf,   -inf, 1.0f,
                           2.0f, 1e-40f, 0.9999f, -1.0f, 3e38f, 0.97f};
    const int32_t phases[] = {0, 0xFFFFFF, 0xFFFFFE, 0x800000, -1, INT32_MIN, INT32_MAX, 0x12345, 0xFF0000};
    constexpr int kRates = static_cast<int>(std::size(rates));
    constexpr int kPhases = static_cast<int>(std::size(phases));
    constexpr int kVoices = 12;
    synth->m_fLFOMultiplier = 0.0f;  // the spoiler stands
    struct State {
        int32_t phase[4], increment[4], stage[4];
        float raw[4];
    };
    const auto run = [&](int spoiler, State(&out)[kVoices]) {
        for (int k = 0; k < 4; ++k) lfo(k, waves[k], k == spoiler ? 4 : 2, 0.5f);
        part().cADSR1_TRGMODE = 3;  // envelope m restarts on the cycles of LFO m
        part().cADSR2_TRGMODE = 4;
        part().cADSR3_TRGMODE = 5;
        part().cADSR4_TRGMODE = 6;
        for (int n = 0; n < kVoices; ++n) {
            sVoiceI& v = startVoice(n, 0);
            float* rate[] = {&v.cLFO1_FRQ_I, &v.cLFO2_FRQ_I, &v.cLFO3_FRQ_I, &v.cLFO4_FRQ_I};
            int32_t* phase[] = {&v.cLFO1_PHASE_I, &v.cLFO2_PHASE_I, &v.cLFO3_PHASE_I, &v.cLFO4_PHASE_I};
            float* raw[] = {&v.cLFO1_IR, &v.cLFO2_IR, &v.cLFO3_IR, &v.cLFO4_IR};
            for (int k = 0; k < 4; ++k) {
                // Voices 0 and 1 share their rates, as do 2 and 3.
                *rate[k] = rates[((n < 4 ? n / 2 : n) * 4 + k) % kRates];
                *phase[k] = phases[(n * 3 + k) % kPhases];
                *raw[k] = 0.125f * static_cast<float>(k + 1) - 0.01f * static_cast<float>(n);
            }
        }
        synth->_Modulation2CPP();
        for (int n = 0; n < kVoices; ++n) {
            const sVoiceI& v = vi(n);
            out[n] = {{v.cLFO1_PHASE_I, v.cLFO2_PHASE_I, v.cLFO3_PHASE_I, v.cLFO4_PHASE_I},
                      {v.cLFO1_FRQD_I, v.cLFO2_FRQD_I, v.cLFO3_FRQD_I, v.cLFO4_FRQD_I},
                      {v.cADSR1_PHASE_I, v.cADSR2_PHASE_I, v.cADSR3_PHASE_I, v.cADSR4_PHASE_I},
                      {v.cLFO1_IR, v.cLFO2_IR, v.cLFO3_IR, v.cLFO4_IR}};
        }
    };
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    State lanes[kVoices], plain[kVoices];
    run(-1, lanes);
    for (int spoiler = 0; spoiler < 4; ++spoiler) {
        run(spoiler, plain);
        // The LFOs whose values the spoiler changes: itself and the sample and holds after it.
        bool touched[4] = {};
        touched[spoiler] = true;
        for (int k = (spoiler + 1) & 3; waves[k] == 5 && !touched[k]; k = (k + 1) & 3) touched[k] = true;
        for (int n = 0; n < kVoices; ++n) {
            for (int k = 0; k < 4; ++k) {
                if (touched[k]) continue;
                const std::string at = "voice " + std::to_string(n) + " LFO " + std::to_string(k + 1) +
                                       " spoiler " + std::to_string(spoiler + 1);
                EXPECT_EQ(lanes[n].phase[k], plain[n].phase[k]) << at;
                EXPECT_EQ(lanes[n].increment[k], plain[n].increment[k]) << at;
                EXPECT_EQ(lanes[n].stage[k], plain[n].stage[k]) << at;
                EXPECT_EQ(bits(lanes[n].raw[k]), bits(plain[n].raw[k])) << at;
            }
        }
    }
}

class Adsrs : public ControlTick {
  protected:
    void SetUp() override {
        ControlTick::SetUp();
        part().cEG_TIME = 0.0f;
    }
    // Ticks until ADSR 1 first leaves 0.
    int ticksToFirstStep() {
        for (int t = 1; t < 1000; ++t) {
            ticks(1);
            if (vi().cADSR1_I > 0.0f) return t;
        }
        return -1;
    }
};

TEST_F(Adsrs, DelayPostponesTheFirstAttackStep) {
    const struct {
        float delay;
        int firstStep;
    } cases[] = {{0.0f, 1}, {1.0f, 2}, {7.0f, 8}, {2.5f, 4}, {-4.0f, 1}, {NAN, 1}};
    for (const auto& c : cases) {
        SetUp();
        part().cADSR1_DLY = c.delay;
        startVoice(0, 0);
        EXPECT_EQ(ticksToFirstStep(), c.firstStep) << c.delay;
    }
}

TEST_F(Adsrs, PunchHoldsTheTopForTenTicks) {
    for (int punch : {5, 1}) {
        SetUp();
        part().cADSR1_ATK = 0.0f;
        part().cADSR1_PUNCH = punch;
        startVoice(0, 0);
        int t = 0;
        while (vi().cADSR1_I < 1.0f && t < 100) {
            ticks(1);
            ++t;
        }
        ASSERT_EQ(vi().cADSR1_I, 1.0f);
        EXPECT_EQ(vi().cADSR1_PHASE_I, punch);
        int held = 0;
        for (ticks(1); vi().cADSR1_I == 1.0f; ticks(1)) ++held;
        EXPECT_EQ(held, punch == 5 ? 10 : 0) << punch;
        EXPECT_EQ(vi().cADSR1_PHASE_I, 1);
    }
}

TEST_F(Adsrs, ReleaseReachesSilenceAndDecayTheSustainLevel) {
    part().cADSR1_ATK = 0.0f;
    part().cADSR1_DCY = 0.2f;
    part().cADSR1_SUS = 0.4f;
    part().cADSR1_RLS = 0.2f;
    startVoice(0, 0);
    ticks(400);
    EXPECT_NEAR(vi().cADSR1_I, 0.4f, 1e-3f);
    EXPECT_NEAR(vi().cADSR1R_I, 0.0f, 1e-3f);
    vi().cADSR1_PHASE_I = 3;
    vi().cADSR1_ZVAL_I = 0.0f;
    ticks(400);
    EXPECT_LT(vi().cADSR1_I, 1e-4f);
}

TEST_F(Adsrs, ADecayOrReleaseTowardsSilenceLandsOnItWithoutPassingThroughDenormals) {
    // Each tick takes 0.89 of what is left: the output runs down towards 0 within a few dozen
    // ticks and would pass through the denormal range on its way, then stay there for as long as
    // the note lasts. Held, the four envelopes decay as lanes; released, envelope 2 steps alone.
    for (const bool released : {false, true}) {
        SetUp();
        part().cADSR2_ATK = -1.0f;
        part().cADSR2_DCY = 0.0f;
        part().cADSR2_SUS = 0.0f;
        part().cADSR2_RLS = 0.0f;
        startVoice(0, 0);
        ticks(20);
        ASSERT_GT(vi().cADSR2_I, 1e-20f) << released;
        if (released) vi().cADSR2_PHASE_I = 3;
        for (int t = 0; t < 100; ++t) {
            ticks(1);
            ASSERT_NE(std::fpclassify(vi().cADSR2_I), FP_SUBNORMAL) << "tick " << t << " released " << released;
            ASSERT_NE(std::fpclassify(vi().cADSR2R_I), FP_SUBNORMAL) << "tick " << t << " released " << released;
        }
        // Landed: so does every value formed from the output.
        for (const float value : {vi().cADSR2_I, vi().cADSR2R_I, vi().cEG2_VELO, vi().cEG2_MW, vi().cLFO1_EG2})
            EXPECT_EQ(value, 0.0f) << released;
        EXPECT_EQ(vi().cADSR2_PHASE_I, released ? 3 : 1);
    }
}

TEST_F(Adsrs, LoopRestartsCloseToSustainWhileItIsHeard) {
    // The default sound routes ADSR 1 to the volume, so its loop is audible; ADSRs 2-4 have
    // a wider threshold.
    const struct {
        int adsr;
        float threshold;
    } cases[] = {{1, 0.003f}, {2, 0.05f}};
    for (const auto& c : cases) {
        SetUp();
        sPart& p = part();
        p.cADSR1_ATK = p.cADSR2_ATK = 0.0f;
        p.cADSR1_DCY = p.cADSR2_DCY = 0.35f;
        p.cADSR1_SUS = p.cADSR2_SUS = 0.5f;
        p.cADSR1_TRGMODE = p.cADSR2_TRGMODE = 7;
        if (c.adsr == 2) synth->setValue(2700 + 45, 6.0f);  // the volume slot now reads ADSR 2
        startVoice(0, 0);
        float* out = c.adsr == 1 ? &vi().cADSR1_I : &vi().cADSR2_I;
        int32_t* stage = c.adsr == 1 ? &vi().cADSR1_PHASE_I : &vi().cADSR2_PHASE_I;
        int restarts = 0;
        float before = 0.0f;
        for (int t = 0; t < 2000 && restarts < 3; ++t) {
            ticks(1);
            if (*stage == -1 && t > 0) {
                ++restarts;
                EXPECT_LT(*out, 0.5f + c.threshold) << c.adsr;
                EXPECT_GE(before, 0.5f + c.threshold) << c.adsr;
            }
            before = *out;
        }
        EXPECT_EQ(restarts, 3) << c.adsr;
        // The other envelope feeds nothing audible: it settles on its sustain.
        const float other = c.adsr == 1 ? vi().cADSR2_I : vi().cADSR1_I;
        const int32_t otherStage = c.adsr == 1 ? vi().cADSR2_PHASE_I : vi().cADSR1_PHASE_I;
        EXPECT_EQ(otherStage, 1) << c.adsr;
        EXPECT_GT(other, 0.0f);
    }
}

TEST_F(Adsrs, StageTimesStayBoundedWhateverTheMatrixAdds) {
    sPart& p = part();
    for (int k = 0; k < sPart::kMatrixSlots; ++k) p.cMX_SOURCE[k] = 0;
    p.cMX_SOURCE[0] = VI::cSEQU_MODA;  // reads 0: the slot adds its offset
    p.cMX_ADEST[0] = VI::cEG1_RELEASE_I;
    p.cMX_MDEST[0] = VI::cMX_DESTWASTE_I;
    const double ticksAtLongest = std::pow(10.0, 5.0 * 1.25) / 1320.0 * MODRATE;
    const float slowest = static_cast<float>(1.0 - std::exp(-4.605170185988091 / (ticksAtLongest + 1.0)));
    for (float offset : {100.0f, 1e30f, INFINITY, NAN, -1e30f}) {
        p.cMX_OFFSET[0] = offset;
        startVoice(0, 0);
        vi().cADSR1_PHASE_I = 3;
        vi().cADSR1_I = 1.0f;
        vi().cADSR1_ZVAL_I = 0.0f;
        synth->_Modulation1CPP();
        synth->_Modulation2CPP();
        const float factor = vi().cADSR1_RLS_I;
        ASSERT_TRUE(std::isfinite(factor)) << offset;
        EXPECT_GE(factor, slowest * 0.999f) << offset;
        EXPECT_LE(factor, 1.0f) << offset;
        EXPECT_TRUE(std::isfinite(vi().cADSR1_I)) << offset;
    }
}

// A voice whose four envelopes all decay steps them as lanes. Each lane must do what the
// one-at-a-time step does, bit for bit: the reference is the same envelope while another
// envelope of the voice (the spoiler) releases, which sends the voice through the one-at-a-time
// step. Outputs, sustain levels and time offsets take edge values (signed zeros, denormals,
// inf, NaN, overshoots past 1), with the stage memos first filled and then partly stale (a
// stage time moved, a memo from another control rate).
TEST_F(Adsrs, DecayLanesStepEachEnvelopeAsTheOneAtATimeStepDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float outs[] = {0.5f, -0.0f, 0.0f, 1e-40f, nan, 1.0f, 0.9999999f, -1.0f, inf, 0.3f, 0.81f, 1.5f};
    const float sustains[] = {0.0f, 0.8f, -0.0f, 1e-40f, 1.0f, -0.5f, 0.8f,
                              2.0f, nan,  0.25f, 0.0f,   0.6f, 0.3f};
    const float times[] = {0.0f, -0.0f, 0.1f, -0.3f, 1e-40f, 0.25f, 0.5f};
    constexpr int kVoices = 10;
    synth->vcm[0].vintage = 30.0f;  // the drift rows take part in the stage times
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    const auto set = [&](int n, bool stale) {
        sVoiceI& v = startVoice(n, 0);
        float* out[] = {&v.cADSR1_I, &v.cADSR2_I, &v.cADSR3_I, &v.cADSR4_I};
        float* sustain[] = {&v.cADSR1_SUS_I, &v.cADSR2_SUS_I, &v.cADSR3_SUS_I, &v.cADSR4_SUS_I};
        float* time[] = {&v.cEG1_TIME_I, &v.cEG2_TIME_I, &v.cEG3_TIME_I, &v.cEG4_TIME_I};
        float* decay[] = {&v.cEG1_DECAY_I, &v.cEG2_DECAY_I, &v.cEG3_DECAY_I, &v.cEG4_DECAY_I};
        int32_t* stage[] = {&v.cADSR1_PHASE_I, &v.cADSR2_PHASE_I, &v.cADSR3_PHASE_I, &v.cADSR4_PHASE_I};
        v.cEGX_TIME_I = times[n % 7];
        for (int m = 0; m < 4; ++m) {
            *out[m] = outs[(n * 5 + m) % 12];
            *sustain[m] = sustains[(n * 3 + m) % 13];
            *time[m] = times[(n + m) % 7];
            // A stale memo on voice 7: its last envelope's time moved since.
            *decay[m] = stale && n == 7 && m == 3 ? 0.125f : times[(n + 2 * m) % 7];
            *stage[m] = 1;
        }
        // A memo of voice 8 from another control rate, with a factor no decay step would take.
        if (stale && n == 8) {
            CEngineMORV::sStageFactorMemo& memo = synth->m_stageFactorMemo[8][2][1];
            memo.rate = -1.0f;
            memo.factor = 0.5f;
        }
    };
    struct State {
        float out[4], relative[4], target[4], factor[4];
        int32_t stage[4];
    };
    const auto run = [&](int spoiler, State(&result)[kVoices]) {
        for (int n = 0; n < kVoices; ++n) set(n, false);
        synth->_Modulation2CPP();  // fills the memos
        for (int n = 0; n < kVoices; ++n) {
            set(n, true);
            int32_t* stage[] = {&vi(n).cADSR1_PHASE_I, &vi(n).cADSR2_PHASE_I, &vi(n).cADSR3_PHASE_I,
                                &vi(n).cADSR4_PHASE_I};
            if (spoiler >= 0) *stage[spoiler] = 3;  // release
        }
        synth->_Modulation2CPP();
        for (int n = 0; n < kVoices; ++n) {
            const sVoiceI& v = vi(n);
            result[n] = {{v.cADSR1_I, v.cADSR2_I, v.cADSR3_I, v.cADSR4_I},
                         {v.cADSR1R_I, v.cADSR2R_I, v.cADSR3R_I, v.cADSR4R_I},
                         {v.cADSR1_ZVAL_I, v.cADSR2_ZVAL_I, v.cADSR3_ZVAL_I, v.cADSR4_ZVAL_I},
                         {v.cADSR1_DCY_I, v.cADSR2_DCY_I, v.cADSR3_DCY_I, v.cADSR4_DCY_I},
                         {v.cADSR1_PHASE_I, v.cADSR2_PHASE_I, v.cADSR3_PHASE_I, v.cADSR4_PHASE_I}};
        }
    };
    State lanes[kVoices], plain[kVoices];
    run(-1, lanes);
    for (int spoiler = 0; spoiler < 4; ++spoiler) {
        run(spoiler, plain);
        for (int n = 0; n < kVoices; ++n) {
            for (int m = 0; m < 4; ++m) {
                if (m == spoiler) continue;
                const std::string at = "voice " + std::to_string(n) + " envelope " + std::to_string(m + 1) +
                                       " spoiler " + std::to_string(spoiler + 1);
                EXPECT_EQ(bits(lanes[n].out[m]), bits(plain[n].out[m])) << at;
                EXPECT_EQ(bits(lanes[n].relative[m]), bits(plain[n].relative[m])) << at;
                EXPECT_EQ(bits(lanes[n].target[m]), bits(plain[n].target[m])) << at;
                EXPECT_EQ(bits(lanes[n].factor[m]), bits(plain[n].factor[m])) << at;
                EXPECT_EQ(lanes[n].stage[m], plain[n].stage[m]) << at;
            }
        }
    }
}

}  // namespace
