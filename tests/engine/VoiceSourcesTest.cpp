// The voice's sound sources on prepared records: the table oscillators (ramps, pulse offsets,
// phase modulation, hard sync, the six-fold mode), the wavetable oscillators, the spectral
// multi-oscillator, the sub-harmonic counters, noise, the ring modulator and the mixer.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "VoicePathSupport.h"
#include "dsp/FrequencyAnalysis.h"
#include "engine/FloatToInt.h"
#include "engine/ModuleMuteBits.h"
#include "engine/PinkNoiseLanes.h"
#include "engine/VoiceStepMath.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

namespace {

using namespace voicepath;

class VoiceSources : public VoicePath {};

// ---------------------------------------------------------------- table oscillators

TEST_F(VoiceSources, Osc1StepsItsRampAndReadsTheNegatedTable) {
    sVoiceII& w = voice();
    w.cOSC1_WT = phaseRamp();
    w.cOSC1_PHASE = 1000;
    w.cOSC1_FRQ_II = 5000;
    w.cOSC1_FRQ_D = 10;
    synth->_OSC1(0);
    EXPECT_EQ(w.cOSC1_FRQ_II, 5010);
    EXPECT_EQ(w.cOSC1_PHASE, 6010);
    EXPECT_FLOAT_EQ(w.cOSC1_OUT, -6010.0f / kCycle);

    // The phase wraps at 2^25.
    w.cOSC1_PHASE = static_cast<int32_t>(kCycle - 10);
    synth->_OSC1(0);
    EXPECT_EQ(w.cOSC1_PHASE, 5010);
}

TEST_F(VoiceSources, DifferenceModeSubtractsTheTableAtThePulseOffset) {
    sVoiceII& w = voice();
    part().cOSC1_PMTYPS = 1;
    w.cOSC1_WT = phaseRamp();
    w.cOSC1_PHASE = 1000;
    w.cOSC1_FRQ_II = 1000;
    w.cOSC1_PM_II = 1 << 23;  // a quarter cycle
    w.cOSC1_PM_D = 4;
    synth->_OSC1(0);
    // A sawtooth minus itself a quarter cycle on is a pulse: here the upper level.
    EXPECT_NEAR(w.cOSC1_OUT, 0.25f, 1e-6);
    EXPECT_EQ(w.cOSC1_PM_II, (1 << 23) + 4);  // stepped after use

    w.cOSC1_PHASE = static_cast<int32_t>(kCycle - 2000);  // the offset read wraps: the lower level
    synth->_OSC1(0);
    EXPECT_NEAR(w.cOSC1_OUT, -0.75f, 1e-6);
}

// The pulse offset's read wherever the phase and the offset lie: a phase that wraps in this very
// sample, offsets below zero, beyond a cycle and near the int limits (the sum then wraps 32 bits).
TEST_F(VoiceSources, DifferenceModeReadsAtTheOffsetModuloTheCycle) {
    struct Case {
        uint32_t phase;
        int32_t increment, offset;
    };
    const Case cases[] = {
        {1000, 1000, 1 << 23},
        {kCycle - 100, 1000, -500},                  // the phase wraps; the offset read does not
        {kCycle - 100, 1000, 1 << 24},               // both wrap
        {kCycle - 1, 1, static_cast<int32_t>(kCycle) + 7},  // an offset beyond the cycle
        {kCycle - 100, 1000, std::numeric_limits<int32_t>::max()},
        {kCycle - 100, 1000, std::numeric_limits<int32_t>::min()},
        {5, -10, -3},                                // a falling phase wraps downward
        {0, 0, 0},
    };
    const auto at = [](uint64_t phase) { return static_cast<float>(phase % kCycle) / static_cast<float>(kCycle); };
    // Oscillators 1 and 2: their fields and their step.
    struct Osc {
        int number;
        int32_t sPart::*mode;
        const float* sVoiceII::*table;
        int32_t sVoiceII::*phase, sVoiceII::*increment, sVoiceII::*incrementD, sVoiceII::*offset,
            sVoiceII::*offsetD;
        float sVoiceII::*out;
        void (*step)(CEngineMORV&);
    };
    const Osc oscs[] = {
        {1, &sPart::cOSC1_PMTYPS, &sVoiceII::cOSC1_WT, &sVoiceII::cOSC1_PHASE, &sVoiceII::cOSC1_FRQ_II,
         &sVoiceII::cOSC1_FRQ_D, &sVoiceII::cOSC1_PM_II, &sVoiceII::cOSC1_PM_D, &sVoiceII::cOSC1_OUT,
         [](CEngineMORV& s) { s._OSC1(0); }},
        {2, &sPart::cOSC2_PMTYPS, &sVoiceII::cOSC2_WT, &sVoiceII::cOSC2_PHASE, &sVoiceII::cOSC2_FRQ_II,
         &sVoiceII::cOSC2_FRQ_D, &sVoiceII::cOSC2_PM_II, &sVoiceII::cOSC2_PM_D, &sVoiceII::cOSC2_OUT,
         [](CEngineMORV& s) { s._OSC2(0); }},
    };
    for (const Case& c : cases) {
        for (const Osc& o : oscs) {
            SCOPED_TRACE(testing::Message() << "oscillator " << o.number << ", phase " << c.phase
                                            << ", increment " << c.increment << ", offset " << c.offset);
            sVoiceII& w = voice();
            const uint64_t moved = static_cast<uint64_t>(c.phase) + static_cast<uint32_t>(c.increment);
            const uint64_t offset = moved + static_cast<uint32_t>(c.offset);
            part().*o.mode = 1;
            w.*o.table = phaseRamp();
            w.*o.phase = static_cast<int32_t>(c.phase);
            w.*o.increment = c.increment;
            w.*o.incrementD = 0;
            w.*o.offset = c.offset;
            w.*o.offsetD = 3;
            o.step(*synth);
            EXPECT_EQ(w.*o.out, -(at(moved) - at(offset)));
            EXPECT_EQ(static_cast<uint32_t>(w.*o.phase), moved % kCycle);
            EXPECT_EQ(w.*o.offset, static_cast<int32_t>(static_cast<uint32_t>(c.offset) + 3u));
        }
    }
}

TEST_F(VoiceSources, Osc1WrapRestartsTheSlavesByTheirSyncModes) {
    sVoiceII& w = voice();
    synth->m_iLastVoice = 0;
    w.cOSC1_WT = phaseRamp();
    w.cOSC1_PHASE = static_cast<int32_t>(kCycle - 100);
    w.cOSC1_FRQ_II = 1000;  // overshoots the cycle by 900
    part().cOSC2_SYNC = 1;  // always
    w.cOSC2_FRQ_II = 3000;
    w.cOSC2_PHASE = 12345;
    part().cOSC3_SYNC = 2;  // only past half a cycle
    w.cOSC3_FRQ_II = 3000;
    w.cOSC3_PHASE = 0x1000000;
    part().cWT1_SYNC = 2;
    w.cWT1_FRQ_II = 500;
    w.cWT1_PHASE = 0x1000001;
    part().cWT2_SYNC = 0;
    w.cWT2_FRQ_II = 500;
    w.cWT2_PHASE = 0x1800000;

    synth->_OSC1(0);
    EXPECT_EQ(w.cOSC1_PHASE, 900);
    EXPECT_EQ(w.cOSC2_PHASE, 2700);  // where it would be had it started at the master's restart
    EXPECT_EQ(w.cOSC3_PHASE, 0x1000000);
    EXPECT_EQ(w.cWT1_PHASE, 450);
    EXPECT_EQ(w.cWT2_PHASE, 0x1800000);
    EXPECT_TRUE(synth->oscSync);

    // No wrap, no sync.
    synth->oscSync = false;
    w.cOSC2_PHASE = 777;
    synth->_OSC1(0);
    EXPECT_EQ(w.cOSC2_PHASE, 777);
    EXPECT_FALSE(synth->oscSync);

    // A standing master whose phase lies beyond the cycle wraps onto it without an increment
    // to scale by: the slaves run on, in the step and in the sample loop alike.
    for (const bool loop : {false, true}) {
        w.cOSC1_PHASE = static_cast<int32_t>(kCycle + 5);
        w.cOSC1_FRQ_II = 0;
        w.cOSC2_PHASE = 777;
        w.cOSC3_PHASE = 0x1800000;
        if (loop) {
            part().cMUTEMODUL = kAllMuted & ~morv::mod::kMuteOSC1;
            float left[kFrames], right[kFrames];
            block(left, right);
        } else {
            synth->_OSC1(0);
        }
        EXPECT_EQ(w.cOSC1_PHASE, 5);
        EXPECT_EQ(w.cOSC2_PHASE, 777);
        EXPECT_EQ(w.cOSC3_PHASE, 0x1800000);
    }
}

TEST_F(VoiceSources, SixFoldModeSumsSixDetunedCopies) {
    sVoiceII& w = voice();
    synth->m_iLastVoice = 0;
    part().cOSC1_X6MODE = 1;
    w.cOSC1_WT = phaseRamp();
    w.cOSC1_PHASE = 777;
    w.cOSC1_FRQ_II = 1000;
    int32_t* phase[6] = {&w.cOSC1_PHASE1, &w.cOSC1_PHASE2, &w.cOSC1_PHASE3,
                         &w.cOSC1_PHASE4, &w.cOSC1_PHASE5, &w.cOSC1_PHASE6};
    int32_t* detune[6] = {&w.cOSC1_DETUNE1, &w.cOSC1_DETUNE2, &w.cOSC1_DETUNE3,
                          &w.cOSC1_DETUNE4, &w.cOSC1_DETUNE5, &w.cOSC1_DETUNE6};
    double expected = 0.0;
    for (int k = 0; k < 6; ++k) {
        *phase[k] = 10000 * (k + 1);
        *detune[k] = 10 * (k + 1) - 30;
        expected += (10000.0 * (k + 1) + 10 * (k + 1) - 30 + 1000) / kCycle;
    }
    synth->_OSC1(0);
    EXPECT_NEAR(w.cOSC1_OUT, -expected, 1e-6);
    EXPECT_EQ(*phase[2], 30000 + 0 + 1000);
    EXPECT_EQ(w.cOSC1_PHASE, 777);  // the single phase rests in this mode
    EXPECT_FALSE(synth->oscSync);

    *phase[0] = static_cast<int32_t>(kCycle - 5);  // copy 1 wraps: the scope's frame marker
    synth->_OSC1(0);
    EXPECT_TRUE(synth->oscSync);
}

TEST_F(VoiceSources, SpreadSetsTheSixDetunes) {
    voice(0);
    synth->vi[0].cKB_NOTE_I = 80;
    synth->setValue(357, 0.5f);  // spread, not following the key: the value of note 60
    const sVoiceII& w = synth->vii[0];
    EXPECT_EQ(w.cOSC1_DETUNE1, static_cast<int32_t>(0.5 * 5.0213842 * 2696));
    EXPECT_EQ(w.cOSC1_DETUNE6, static_cast<int32_t>(0.5 * 5.0213842 * -2801));

    part().cOSC1_PFOLLOW = 1.0f;
    synth->setValue(357, 0.5f);
    const double spread = 0.5 * std::exp(4.0) * 0.25;  // note 80 at 44.1 kHz
    EXPECT_EQ(w.cOSC1_DETUNE1, static_cast<int32_t>(spread * 2696));
    EXPECT_EQ(w.cOSC1_DETUNE4, static_cast<int32_t>(spread * -721));
}

TEST_F(VoiceSources, PhaseModulationMovesTheReadNotThePhase) {
    sVoiceII& w = voice();
    w.cOSC2_WT = phaseRamp();
    w.cOSC2_PHASE = 1000;
    w.cLFO1_OUT = 0.5f;
    part().cOSC2_FM_INP = VII::cLFO1_OUT;
    w.cOSC2_FMA_II = 2001.0f;
    w.cOSC2_FMA_D = 1.0f;
    synth->_OSC2(0);
    EXPECT_FLOAT_EQ(w.cOSC2_OUT, -2000.0f / kCycle);  // offset trunc(1000.5) = 1000
    EXPECT_EQ(w.cOSC2_PHASE, 1000);
    EXPECT_EQ(w.cOSC2_FMA_II, 2002.0f);

    w.cLFO1_OUT = -0.5f;  // truncated toward zero: -1001 (2002 * -0.5)
    synth->_OSC2(0);
    EXPECT_FLOAT_EQ(w.cOSC2_OUT, 0.0f - static_cast<float>(kCycle - 1) / kCycle);

    // Without an FM input the depth neither acts nor ramps.
    part().cOSC2_FM_INP = 0;
    synth->_OSC2(0);
    EXPECT_FLOAT_EQ(w.cOSC2_OUT, -1000.0f / kCycle);
    EXPECT_EQ(w.cOSC2_FMA_II, 2003.0f);

    // Oscillator 3 runs the same step on its own fields.
    part().cOSC3_FM_INP = VII::cLFO1_OUT;
    w.cOSC3_WT = phaseRamp();
    w.cOSC3_PHASE = 500;
    w.cOSC3_FRQ_II = 100;
    w.cOSC3_FMA_II = -400.0f;  // -400 * -0.5 = +200
    synth->_OSC3(0);
    EXPECT_FLOAT_EQ(w.cOSC3_OUT, -800.0f / kCycle);
    EXPECT_EQ(w.cOSC3_PHASE, 600);
}

// The modulated read wherever the phase and the offset lie: a phase that wraps in this very
// sample, offsets that wrap it back or forward, offsets held at the int limits.
TEST_F(VoiceSources, PhaseModulationReadsAtTheOffsetModuloTheCycle) {
    struct Case {
        uint32_t phase;
        int32_t increment;
        float depth;
        int64_t held;  // the offset as truncated toward zero and held at the int limits
    };
    const Case cases[] = {
        {1000, 1000, -1000.75f, -1000},
        {kCycle - 100, 1000, -1000.75f, -1000},    // the phase wraps, the read wraps back
        {kCycle - 100, 1000, 33554428.0f, 33554428},  // nearly a cycle further on
        {5, -10, 7.0f, 7},                          // a falling phase wraps, the read moves back over
        {kCycle - 100, 1000, 1e10f, std::numeric_limits<int32_t>::max()},
        {kCycle - 100, 1000, -1e10f, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", increment " << c.increment << ", depth "
                                        << c.depth);
        sVoiceII& w = voice();
        part().cOSC2_FM_INP = VII::cLFO1_OUT;
        w.cLFO1_OUT = 1.0f;
        w.cOSC2_WT = phaseRamp();
        w.cOSC2_PHASE = static_cast<int32_t>(c.phase);
        w.cOSC2_FRQ_II = c.increment;
        w.cOSC2_FRQ_D = 0;
        w.cOSC2_FMA_II = c.depth;
        w.cOSC2_FMA_D = 0.0f;
        synth->_OSC2(0);
        const int64_t moved = static_cast<int64_t>(c.phase) + c.increment;
        const int64_t read = ((moved + c.held) % kCycle + kCycle) % kCycle;
        EXPECT_EQ(w.cOSC2_OUT, -(static_cast<float>(read) / static_cast<float>(kCycle)));
        EXPECT_EQ(w.cOSC2_PHASE, static_cast<int32_t>((moved % kCycle + kCycle) % kCycle));
    }
}

// The modulation offset is only ever added to a phase and masked: there it must move the read
// exactly as the held conversion (NaN as 0, the int limits beyond the range) would.
TEST(PhaseModulationOffset, MovesThePhaseAsTheHeldConversion) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,          -0.0f,         0.9f,          -0.9f,        33554431.5f,
                            -33554433.0f,  2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f,
                            1e20f,         -1e20f,        inf,           -inf,         std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
    const uint32_t phases[] = {0u, 1u, kCycle - 1, 0x1234567u};
    for (float x : values) {
        for (uint32_t s : phases) {
            const uint32_t held = static_cast<uint32_t>(morv::truncToInt(x));
            EXPECT_EQ((s + morv::voice::fmOffset(1.0f, x)) & morv::voice::kPhaseMask,
                      (s + held) & morv::voice::kPhaseMask)
                << "offset " << x << " at phase " << s;
        }
    }
    // Depth times input: products that round onto the int limits, overflow to infinity or make
    // NaN (0 times infinity) count as the product's held conversion.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float products[][2] = {
        {65536.0f, 32768.0f}, {65536.0f, 32767.998f}, {-65536.0f, 32768.0f}, {-65536.0f, 32768.01f},
        {1e30f, 1e30f},       {-1e30f, 1e30f},        {inf, 0.0f},           {-0.0f, -inf},
        {nan, 1.0f},          {1e-30f, 1e-30f},       {-0.0f, 7.0f},         {2147483520.0f, 1.0000001f}};
    for (const auto& [depth, input] : products) {
        const uint32_t held = static_cast<uint32_t>(morv::truncToInt(depth * input));
        for (uint32_t s : phases) {
            EXPECT_EQ((s + morv::voice::fmOffset(depth, input)) & morv::voice::kPhaseMask,
                      (s + held) & morv::voice::kPhaseMask)
                << depth << " times " << input << " at phase " << s;
        }
    }
}

TEST_F(VoiceSources, MissingTableLeavesTheOscillatorAlone) {
    sVoiceII& w = voice();
    w.cOSC1_OUT = w.cOSC2_OUT = 0.3f;
    w.cOSC1_PHASE = w.cOSC2_PHASE = 100;
    w.cOSC1_FRQ_II = w.cOSC2_FRQ_II = 1000;
    synth->_OSC1(0);
    synth->_OSC2(0);
    EXPECT_EQ(w.cOSC1_OUT, 0.3f);
    EXPECT_EQ(w.cOSC2_OUT, 0.3f);
    EXPECT_EQ(w.cOSC1_PHASE, 100);
    EXPECT_EQ(w.cOSC2_PHASE, 100);
}

// The sample loop takes the part's oscillator modes once per block, as constants of its steps:
// in every mode, side by side and alone, it must step the oscillators as the synth's own steps
// do, which look the modes up on each call. Each row puts every oscillator in another mode, so
// that the rows together run each oscillator in all four of its modes; oscillator 2 modulated
// by oscillator 1 and oscillator 3 by oscillator 2, as in most sounds.
TEST_F(VoiceSources, SampleLoopStepsEveryOscillatorModeAsTheOwnSteps) {
    struct Modes {
        int difference1, sixFold, fm2, difference2, fm3, difference3;
    };
    const Modes rows[] = {{0, 0, 1, 1, 0, 1}, {1, 0, 1, 0, 1, 1}, {0, 1, 0, 1, 1, 0}, {1, 1, 0, 0, 0, 0}};
    const int voices[] = {0, 1, 2};  // 0 and 1 of part 0 side by side, 2 of part 1 alone
    auto prepare = [&](const Modes& m) {
        for (int k : {0, 1}) {
            sPart& pt = part(k);
            pt.cMUTEMODUL = kAllMuted & ~(morv::mod::kMuteOSC1 | morv::mod::kMuteOSC2 | morv::mod::kMuteOSC3);
            pt.cOSC1_PMTYPS = m.difference1;
            pt.cOSC1_X6MODE = m.sixFold;
            pt.cOSC2_FM_INP = m.fm2 ? VII::cOSC1_OUT : 0;
            pt.cOSC2_PMTYPS = m.difference2;
            pt.cOSC3_FM_INP = m.fm3 ? VII::cOSC2_OUT : 0;
            pt.cOSC3_PMTYPS = m.difference3;
        }
        for (int v : voices) {
            sVoiceII& w = voice(v, v < 2 ? 0 : 1);
            w = sVoiceII{};
            const int32_t n = v + 1;
            w.cOSC1_WT = w.cOSC2_WT = w.cOSC3_WT = phaseRamp();
            w.cOSC1_FRQ_II = static_cast<int32_t>(kCycle / 7) * n;
            w.cOSC1_FRQ_D = -1000 * n;
            w.cOSC1_PHASE = static_cast<int32_t>(kCycle - 3000) * n;
            w.cOSC1_PHASE &= static_cast<int32_t>(kCycle - 1);
            w.cOSC1_PM_II = static_cast<int32_t>(kCycle / 3);
            w.cOSC1_PM_D = 777 * n;
            int32_t* const copies[6] = {&w.cOSC1_PHASE1, &w.cOSC1_PHASE2, &w.cOSC1_PHASE3,
                                        &w.cOSC1_PHASE4, &w.cOSC1_PHASE5, &w.cOSC1_PHASE6};
            int32_t* const detunes[6] = {&w.cOSC1_DETUNE1, &w.cOSC1_DETUNE2, &w.cOSC1_DETUNE3,
                                         &w.cOSC1_DETUNE4, &w.cOSC1_DETUNE5, &w.cOSC1_DETUNE6};
            for (int i = 0; i < 6; ++i) {
                *copies[i] = static_cast<int32_t>((kCycle / 6) * static_cast<uint32_t>(i));
                *detunes[i] = (i - 3) * 5000 * n;
            }
            w.cOSC2_FRQ_II = static_cast<int32_t>(kCycle / 11) * n;
            w.cOSC2_PM_II = -static_cast<int32_t>(kCycle / 5);
            w.cOSC2_PM_D = 3;
            w.cOSC2_FMA_II = 3.0e7f * static_cast<float>(n);
            w.cOSC2_FMA_D = -1.0e6f;
            w.cOSC3_FRQ_II = static_cast<int32_t>(kCycle / 13) * n;
            w.cOSC3_FRQ_D = 12345;
            w.cOSC3_PHASE = static_cast<int32_t>(kCycle - 1);
            w.cOSC3_PM_II = static_cast<int32_t>(kCycle / 2);
            w.cOSC3_FMA_II = -5.0e9f;  // beyond the int range: held at the limit
            w.cOSC3_FMA_D = 2.0e8f;
        }
    };
    const int32_t sVoiceII::*const phases[] = {
        &sVoiceII::cOSC1_FRQ_II, &sVoiceII::cOSC1_PHASE,  &sVoiceII::cOSC1_PM_II, &sVoiceII::cOSC1_PHASE1,
        &sVoiceII::cOSC1_PHASE6, &sVoiceII::cOSC2_FRQ_II, &sVoiceII::cOSC2_PHASE, &sVoiceII::cOSC2_PM_II,
        &sVoiceII::cOSC3_FRQ_II, &sVoiceII::cOSC3_PHASE,  &sVoiceII::cOSC3_PM_II};
    const float sVoiceII::*const values[] = {&sVoiceII::cOSC1_OUT, &sVoiceII::cOSC2_OUT, &sVoiceII::cOSC3_OUT,
                                             &sVoiceII::cOSC2_FMA_II, &sVoiceII::cOSC3_FMA_II};
    for (const bool wide : {false, true}) {
        if (synth->useWideVectors(wide) != wide) continue;
        for (const Modes& m : rows) {
            SCOPED_TRACE(::testing::Message()
                         << (wide ? "AVX2 build" : "baseline build") << ", modes " << m.difference1
                         << m.sixFold << m.fm2 << m.difference2 << m.fm3 << m.difference3);
            SetUp();
            prepare(m);
            float left[kFrames], right[kFrames];
            block(left, right);
            sVoiceII looped[3];
            for (int v : voices) looped[v] = synth->vii[v];

            SetUp();
            prepare(m);
            for (int j = 0; j < kFrames; ++j) {
                for (int v : voices) {
                    synth->_OSC1(v);
                    synth->_OSC2(v);
                    synth->_OSC3(v);
                }
            }
            for (int v : voices) {
                const sVoiceII& own = synth->vii[v];
                for (const auto field : phases) EXPECT_EQ(looped[v].*field, own.*field) << "voice " << v;
                for (const auto field : values) {
                    EXPECT_EQ(0, std::memcmp(&(looped[v].*field), &(own.*field), sizeof(float)))
                        << "voice " << v << ": " << looped[v].*field << " against " << own.*field;
                }
            }
        }
    }
    synth->useWideVectors(true);
}

// A stored sawtooth played high through the oscillator step reads the level its increment
// selects, and every partial of that level lies below the Nyquist frequency.
TEST_F(VoiceSources, HighSawtoothHasNoComponentAboveNyquist) {
    const double rate = 44100.0;
    const int n = 8192;
    for (double f0 : {1234.5, 4987.0, 9876.0}) {
        sVoiceII& w = voice();
        const auto inc = static_cast<int32_t>(f0 / rate * kCycle);
        w.cOSC1_WT = synth->partTables[0].TLWaves.waveTable(0, inc >> 16);  // as the control tick picks it
        w.cOSC1_FRQ_II = inc;
        w.cOSC1_FRQ_D = 0;
        w.cOSC1_PHASE = 0;
        std::vector<std::complex<double>> x(n);
        for (int i = 0; i < n; ++i) {
            synth->_OSC1(0);
            const double window = 0.35875 - 0.48829 * std::cos(2 * kPi * i / n) +
                                  0.14128 * std::cos(4 * kPi * i / n) - 0.01168 * std::cos(6 * kPi * i / n);
            x[i] = window * w.cOSC1_OUT;
        }
        spectrum::fft(x);
        const double fundamental = std::abs(x[static_cast<size_t>(std::lround(f0 / rate * n))]);
        double stray = 0.0;
        for (int b = 8; b < n / 2; ++b) {
            const double f = b * rate / n;
            const double harmonic = std::round(f / f0);
            if (harmonic >= 1 && std::fabs(f - harmonic * f0) < 6 * rate / n) continue;
            stray = std::max(stray, std::abs(x[b]));
        }
        EXPECT_LT(20.0 * std::log10(stray / fundamental), -70.0) << f0;
    }
}

// ---------------------------------------------------------------- wavetable oscillators

TEST_F(VoiceSources, WavetableOscillatorPlaysItsTableUnnegated) {
    sVoiceII& w = voice();
    w.cWT1_PHASE = 100;
    w.cWT1_FRQ_II = 1 << 16;
    w.cWT1_POS_II = 0.4f;
    w.cWT1_POS_D = 0.1f;
    w.cWT1_OUT = 0.3f;
    synth->_WTOSC1(0);  // nothing loaded yet: silence, while phase and position run
    EXPECT_EQ(w.cWT1_OUT, 0.0f);
    EXPECT_EQ(w.cWT1_PHASE, 100 + (1 << 16));
    EXPECT_FLOAT_EQ(w.cWT1_POS_II, 0.5f);

    TempDir dir;
    const std::filesystem::path file = dir.path() / "two.wav";
    std::vector<float> samples(2048, 0.25f);
    samples.insert(samples.end(), 2048, 0.75f);
    ASSERT_TRUE(libtest::writeWavFile(file, samples));
    ASSERT_TRUE(synth->wavetable[0][0].load(file.string(), 2048));

    w.cWT1_POS_D = 0.0f;
    synth->_WTOSC1(0);
    EXPECT_NEAR(w.cWT1_OUT, 0.5f, 1e-6);  // halfway between the two waves
    part().cWT1_PMTYPS = 1;
    w.cWT1_PM_II = 1 << 24;
    w.cWT1_PM_D = 2;
    synth->_WTOSC1(0);
    EXPECT_NEAR(w.cWT1_OUT, 0.0f, 1e-6);  // a constant wave minus itself
    EXPECT_EQ(w.cWT1_PM_II, (1 << 24) + 2);

    // Oscillator 2 reads its own table: nothing loaded there. Its pulse offset runs on.
    voice().cWT2_OUT = 0.3f;
    part().cWT2_PMTYPS = 1;
    w.cWT2_PM_II = 5;
    w.cWT2_PM_D = 3;
    synth->_WTOSC2(0);
    EXPECT_EQ(w.cWT2_OUT, 0.0f);
    EXPECT_EQ(w.cWT2_PM_II, 8);
}

// ---------------------------------------------------------------- spectral multi-oscillator

class MultiOsc : public VoiceSources {
  protected:
    void SetUp() override {
        VoiceSources::SetUp();
        sVoiceII& w = voice();
        for (int i = 0; i < 6; ++i) {
            w.cOSC808_WATU[i] = lowerA.data();
            w.cOSC808_WBTU[i] = lowerB.data();
            w.cOSC808_WATO[i] = upperA.data();
            w.cOSC808_WBTO[i] = upperB.data();
        }
        w.cOSC808_MORPH_II = 0.0f;
        w.cOSC808_MORPH_D = 0.25f;  // m = 0.25
    }
    // The blend of the four tables at morph 0.25 and partial blend b.
    static double blend(double b) { return (1 - b) * (0.75 * 1 + 0.25 * 2) + b * (0.75 * 3 + 0.25 * 4); }

    std::vector<float> lowerA = constantTable(256, 1.0f), lowerB = constantTable(256, 2.0f);
    std::vector<float> upperA = constantTable(256, 3.0f), upperB = constantTable(256, 4.0f);
};

TEST_F(MultiOsc, BlendsFourTablesPerPartial) {
    sVoiceII& w = synth->vii[0];
    w.cOSC808_OSCMUTE = 0b1001;  // partials 0 and 3
    w.cOSC808_PM_II[0] = 0.0f;
    w.cOSC808_PM_D[0] = 0.1f;
    w.cOSC808_PM_DD[0] = 0.1f;  // the blend's slope itself ramps: b = 0.2
    w.cOSC808_PHASE[3] = 0xFFFFF0;
    w.cOSC808_FRQ_II[3] = 0x20;
    synth->_MULTIOSC(0);
    EXPECT_FLOAT_EQ(w.cOSC808_PM_II[0], 0.2f);
    EXPECT_FLOAT_EQ(w.cOSC808_A_OUT, static_cast<float>(0.5 * blend(0.2)));
    EXPECT_FLOAT_EQ(w.cOSC808_B_OUT, static_cast<float>(0.489 * blend(0.0)));
    EXPECT_FLOAT_EQ(w.cOSC808_OUT, (w.cOSC808_A_OUT + w.cOSC808_B_OUT) * 0.6666666f);
    EXPECT_EQ(w.cOSC808_PHASE[3], 0x10);  // 24-bit phases
}

TEST_F(MultiOsc, SinglePartialModePlaysTheLowestEnabledPartialOnBothHalves) {
    sVoiceII& w = synth->vii[0];
    part().cOSC808_FRASTER = 8;
    w.cOSC808_OSCMUTE = 0b0110;
    w.cOSC808_FRQ_II[2] = 100;
    const int32_t phase2 = w.cOSC808_PHASE[2];
    synth->_MULTIOSC(0);
    EXPECT_NEAR(w.cOSC808_OUT, 2 * 0.481 * blend(0.0) * 0.6666666, 1e-6);
    EXPECT_EQ(w.cOSC808_PHASE[2], phase2);  // the loop ended before partial 2
}

TEST_F(MultiOsc, NoPartialsIsSilenceAndAMissingTableKeepsTheOutput) {
    sVoiceII& w = synth->vii[0];
    w.cOSC808_OUT = 0.3f;
    w.cOSC808_OSCMUTE = 0;
    synth->_MULTIOSC(0);
    EXPECT_EQ(w.cOSC808_OUT, 0.0f);

    w.cOSC808_OUT = 0.3f;
    w.cOSC808_OSCMUTE = 1;
    w.cOSC808_WBTO[0] = nullptr;
    w.cOSC808_FRQ_II[0] = 50;
    const int32_t before = w.cOSC808_PHASE[0];
    synth->_MULTIOSC(0);
    EXPECT_EQ(w.cOSC808_OUT, 0.3f);
    EXPECT_EQ(w.cOSC808_PHASE[0], (before + 50) & 0xFFFFFF);
}

// The voice's table mask only spares tests: whether it vouches for the tables or not, the
// spectral step gives the same record, for all six partials sounding or some.
TEST_F(MultiOsc, TheTableMaskChangesNothingTheStepGives) {
    sVoiceII& w = synth->vii[0];
    for (int i = 0; i < 6; ++i) {
        w.cOSC808_PHASE[i] = 0xFFF000 + 0x10000 * i;
        w.cOSC808_FRQ_II[i] = 0x1234 * (i + 1);
        w.cOSC808_PM_II[i] = 0.1f * static_cast<float>(i);
        w.cOSC808_PM_D[i] = 0.01f;
        w.cOSC808_PM_DD[i] = -0.002f;
    }
    for (int32_t sounding : {0x3F, 0b101101, 0b000001, 0}) {
        w.cOSC808_OSCMUTE = sounding;
        const sVoiceII before = w;
        w.cOSC808_TABLED = 0;
        synth->_MULTIOSC(0);
        const sVoiceII tested = w;
        w = before;
        w.cOSC808_TABLED = 0x3F;
        synth->_MULTIOSC(0);
        w.cOSC808_TABLED = 0;
        EXPECT_EQ(std::memcmp(&w, &tested, sizeof w), 0) << sounding;
        EXPECT_EQ(w.cOSC808_PHASE[0] != before.cOSC808_PHASE[0], (sounding & 1) != 0) << sounding;
    }
}

// The partials step as lanes of two vectors when no table is missing; every partial must do
// what the one-by-one steps do, bit for bit (signed zeros, denormals, infinities, NaN, phases
// at the wrap, increments at the int limits), for every set of sounding partials.
TEST(SpectralPartialLanes, MatchOneByOneStepsOnOddValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float odd[] = {0.0f,  -0.0f,  tiny, -tiny, 1.0f, -1.0f,  0.5f,
                         3e38f, -3e38f, inf,  -inf,  nan,  1e-30f, 0.25f};
    // Four 256-pair tables of odd slopes and intercepts.
    std::vector<float> tables[4];
    for (int t = 0; t < 4; ++t) {
        tables[t].resize(512);
        for (int k = 0; k < 256; ++k) {
            const float slope = 1e-7f * static_cast<float>(k - 128 + t);
            tables[t][2 * k] = (k + t) % 5 == 0 ? odd[(k + 3 * t) % std::size(odd)] : slope;
            tables[t][2 * k + 1] = odd[(2 * k + t) % std::size(odd)];
        }
    }
    const int32_t phases[] = {0, 1, 0xFFFFFF, 0xFFFF00, 0x7FFFFF, 0x123456, 0x10000, 0xFFFFFE};
    const int32_t increments[] = {0, 1, 0x7FFFFFFF, -0x7FFFFFFF - 1, -1, 0x100000, 0xFFFFFF, 12345};
    const auto setUp = [&](std::unique_ptr<sVoiceII>& w, int n) {
        w = std::make_unique<sVoiceII>();
        for (int i = 0; i < 6; ++i) {
            const int c = n + 7 * i;
            w->cOSC808_PHASE[i] = phases[c % std::size(phases)];
            w->cOSC808_FRQ_II[i] = increments[(c / 3) % std::size(increments)];
            w->cOSC808_FRQ_D[i] = increments[(c / 5 + i) % std::size(increments)];
            w->cOSC808_PM_II[i] = odd[c % std::size(odd)];
            w->cOSC808_PM_D[i] = odd[(c / 2) % std::size(odd)];
            w->cOSC808_PM_DD[i] = odd[(c / 3 + 1) % std::size(odd)];
            w->cOSC808_WATU[i] = tables[(i + n) % 4].data();
            w->cOSC808_WBTU[i] = tables[(i + n + 1) % 4].data();
            w->cOSC808_WATO[i] = tables[(i + n + 2) % 4].data();
            w->cOSC808_WBTO[i] = tables[(i + n + 3) % 4].data();
        }
        // Some cases lack a table (of a partial that may or may not sound).
        if (n % 5 == 4) w->cOSC808_WBTO[(n / 5) % 6] = nullptr;
    };
    // Bit for bit, except that any NaN matches any NaN: which NaN a sum of two passes on
    // depends on the operand order the compiler picks.
    const auto same = [](float x, float y) {
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    for (int n = 0; n < 60; ++n) {
        for (uint32_t sounding = 0; sounding < 64; ++sounding) {
            const float m = odd[(n + sounding) % std::size(odd)];
            std::unique_ptr<sVoiceII> one, lanes;
            setUp(one, n);
            setUp(lanes, n);
            const morv::voice::PartialSums expected = morv::voice::stepPartials(*one, sounding, m, false);
            morv::voice::PartialSums got;
            const bool ran = morv::voice::stepPartialLanes(*lanes, sounding, m, got);
            SCOPED_TRACE(testing::Message() << "case " << n << " sounding " << sounding);
            if (!ran) {
                // Left to the one-by-one steps, untouched.
                EXPECT_TRUE(expected.tablesMissing);
                std::unique_ptr<sVoiceII> fresh;
                setUp(fresh, n);
                EXPECT_EQ(std::memcmp(lanes.get(), fresh.get(), sizeof(sVoiceII)), 0);
                continue;
            }
            EXPECT_FALSE(expected.tablesMissing);
            // Told that the tables are there (and, for all six, that all sound), the lanes skip
            // their tests and do the same.
            using morv::voice::PartialsKnown;
            using Step = bool (*)(sVoiceII&, uint32_t, float, morv::voice::PartialSums&);
            std::vector<Step> told = {morv::voice::stepPartialLanes<PartialsKnown::tabled, sVoiceII>};
            if (sounding == 0x3F)
                told.push_back(morv::voice::stepPartialLanes<PartialsKnown::allTabled, sVoiceII>);
            for (Step step : told) {
                std::unique_ptr<sVoiceII> vouched;
                setUp(vouched, n);
                morv::voice::PartialSums unchecked;
                EXPECT_TRUE(step(*vouched, sounding, m, unchecked));
                EXPECT_EQ(std::memcmp(vouched.get(), lanes.get(), sizeof(sVoiceII)), 0);
                EXPECT_TRUE(same(unchecked.a, got.a)) << unchecked.a << " " << got.a;
                EXPECT_TRUE(same(unchecked.b, got.b)) << unchecked.b << " " << got.b;
                EXPECT_EQ(unchecked.firstWrapped, got.firstWrapped);
            }
            EXPECT_EQ(got.firstWrapped, expected.firstWrapped);
            EXPECT_TRUE(same(got.a, expected.a)) << got.a << " " << expected.a;
            EXPECT_TRUE(same(got.b, expected.b)) << got.b << " " << expected.b;
            for (int i = 0; i < 6; ++i) {
                EXPECT_TRUE(same(lanes->cOSC808_PM_D[i], one->cOSC808_PM_D[i])) << "partial " << i;
                EXPECT_TRUE(same(lanes->cOSC808_PM_II[i], one->cOSC808_PM_II[i])) << "partial " << i;
                lanes->cOSC808_PM_D[i] = one->cOSC808_PM_D[i] = 0.0f;
                lanes->cOSC808_PM_II[i] = one->cOSC808_PM_II[i] = 0.0f;
            }
            // Everything else (phases, increments, the rest of the record) bit for bit.
            EXPECT_EQ(std::memcmp(lanes.get(), one.get(), sizeof(sVoiceII)), 0);
        }
    }
}

// ---------------------------------------------------------------- sub-harmonic counters

TEST_F(VoiceSources, SubHarmonicCountersArePulses) {
    sVoiceII& w = voice();
    float* high[6] = {&w.cTR808_1H, &w.cTR808_2H, &w.cTR808_3H, &w.cTR808_4H, &w.cTR808_5H, &w.cTR808_6H};
    for (float* h : high) *h = 1e9f;
    w.cTR808_1H = 2.0f;  // counter 1: period 4 once running, high above 2
    w.cTR808_1F = 4.0f;
    const float expected[] = {-1.0f, -1.0f, -0.67f, -0.67f, -0.67f, -1.0f, -0.67f, -0.67f, -0.67f, -1.0f};
    for (float e : expected) {
        synth->_TR808(0);
        EXPECT_NEAR(w.cTR808_OUT, e, 1e-6);
    }
    for (float* h : high) *h = -1.0f;  // all six high: 6 x 0.33 above the offset
    w.cTR808_OFFSET = 0.1f;
    synth->_TR808(0);
    EXPECT_NEAR(w.cTR808_OUT, 0.1f + 6 * 0.33f - 1.0f, 1e-6);
}

// The counters step as vector lanes; every lane must do what one counter alone does, bit for
// bit, whatever the values (signed zeros, denormals, infinities, NaN, values where + 1 is lost).
TEST_F(VoiceSources, SubHarmonicCountersMatchOneByOneStepsOnOddValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float counter[6], high[6], period[6], offset;
    } cases[] = {
        {{-0.0f, 0.0f, -1.0f, 2.5f, 3.0f, 1e30f}, {0.5f, 0.5f, -inf, 2.0f, 3.0f, 0.0f},
         {1.0f, 1.0f, 0.5f, 3.0f, 4.0f, 1e30f}, -0.0f},
        {{-1.0f, -1.0f, 16777216.0f, -tiny, tiny, 7.0f}, {-0.0f, 0.0f, 1.0f, tiny, -tiny, 8.0f},
         {-0.0f, 0.0f, 16777216.0f, 0.5f, 0.5f, 1.0f}, 0.0f},
        {{nan, 1.0f, inf, -inf, 2.0f, 5.0f}, {0.0f, nan, 0.0f, -inf, 0.0f, 1.0f},
         {1.0f, 1.0f, inf, -inf, nan, 2.0f}, 0.1f},
        {{2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}, {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f},
         {100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f}, nan},
        {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 0.5f, 0.5f, 0.5f, 0.5f, 10.0f},
         {0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f}, -0.0f},
        {{1e-3f, 0.0f, 0.0f, 0.0f, 0.0f, -1e38f}, {1e-3f, 1e9f, 1e9f, 1e9f, 1e9f, -3e38f},
         {-1e38f, 1e9f, 1e9f, 1e9f, 1e9f, -3e38f}, 1e38f},
    };
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    sVoiceII& w = voice();
    float* const counter[6] = {&w.cTR808_1, &w.cTR808_2, &w.cTR808_3, &w.cTR808_4, &w.cTR808_5, &w.cTR808_6};
    float* const high[6] = {&w.cTR808_1H, &w.cTR808_2H, &w.cTR808_3H, &w.cTR808_4H, &w.cTR808_5H, &w.cTR808_6H};
    float* const period[6] = {&w.cTR808_1F, &w.cTR808_2F, &w.cTR808_3F, &w.cTR808_4F, &w.cTR808_5F, &w.cTR808_6F};
    for (size_t n = 0; n < std::size(cases); ++n) {
        Case expected = cases[n];
        for (int k = 0; k < 6; ++k) {
            *counter[k] = cases[n].counter[k];
            *high[k] = cases[n].high[k];
            *period[k] = cases[n].period[k];
        }
        w.cTR808_OFFSET = cases[n].offset;
        for (int step = 0; step < 3; ++step) {
            // One counter at a time, in counter order.
            float o = expected.offset;
            for (int k = 0; k < 6; ++k) {
                float& c = expected.counter[k];
                c += 1.0f;
                if (c > expected.high[k]) {
                    o += 0.33f;
                    if (c > expected.period[k]) c -= expected.period[k];
                }
            }
            synth->_TR808(0);
            EXPECT_EQ(bits(w.cTR808_OUT), bits(o - 1.0f)) << "case " << n << " step " << step;
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(bits(*counter[k]), bits(expected.counter[k])) << "case " << n << " counter " << k;
        }
    }
}

// ---------------------------------------------------------------- noise

TEST_F(VoiceSources, NoiseGeneratorAndItsFilters) {
    sVoiceII& w = voice();
    part().cMUTEMODUL = 0;
    synth->iRandomValue[0] = 1;
    synth->_NOISE(0);
    EXPECT_EQ(synth->iRandomValue[0], 69069u);
    const float white = static_cast<float>(69069.0 * 4.6566129e-10) - 1.0f;
    EXPECT_LT(std::fabs(w.cZERO_OUT), 5e-10f);  // the dither of the empty input
    EXPECT_FLOAT_EQ(w.cAC_NOISE, 0.002f * white);
    const float dcFree = white - 0.002f * white;
    EXPECT_FLOAT_EQ(w.cNOISE_OUT, dcFree);
    const float pinkGain = 0.029591f + 0.032534f + 0.048056f + 0.090579f + 0.10899f + 0.255784f;
    EXPECT_NEAR(w.cPINKNOISE_OUT, pinkGain * dcFree, 1e-6);

    // The pink filters rest while their mute bit is set.
    part().cMUTEMODUL = 0x10;
    w.cPINKNOISE_OUT = 0.5f;
    synth->_NOISE(0);
    EXPECT_EQ(w.cPINKNOISE_OUT, 0.5f);

    // A seed of 0 stays 0 (no addend): a constant -1 that the DC blocker removes.
    synth->iRandomValue[0] = 0;
    w.cAC_NOISE = 0.0f;
    for (int i = 0; i < 5000; ++i) synth->_NOISE(0);
    EXPECT_EQ(synth->iRandomValue[0], 0u);
    EXPECT_NEAR(w.cNOISE_OUT, 0.0f, 1e-3);
}

TEST_F(VoiceSources, WhiteNoiseIsCentredAndBounded) {
    sVoiceII& w = voice();
    synth->iRandomValue[0] = 12345;
    double sum = 0.0, squares = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        synth->_NOISE(0);
        const float white = w.cNOISE_OUT + w.cAC_NOISE;
        ASSERT_GE(white, -1.0f);
        ASSERT_LE(white, 1.0f);
        sum += white;
        squares += white * white;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(squares / n, 1.0 / 3.0, 0.02);  // uniform over -1..1
}

// The voice loop steps a voice's pink filters as lanes held over the block: state and output
// must stay those of the one-by-one step, bit for bit, for any state and any noise sample
// (the noise's DC blocker state drives the sample to huge, infinite or NaN values). At most
// one NaN meets any operation, so that which NaN survives is not left to operand order.
TEST_F(VoiceSources, PinkNoiseLanesFollowTheOneByOneFilters) {
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    float nan;
    const uint32_t payload = 0x7FC01234u;
    std::memcpy(&nan, &payload, sizeof nan);
    struct Case {
        float state[6];
        float dcState;  // of the white noise's blocker
    };
    const Case cases[] = {
        {{0.0f, -0.0f, tiny, -tiny, 1e38f, -3e38f}, 0.0f},
        {{inf, 1.0f, nan, 2.0f, -3e38f, tiny}, 0.0f},
        {{inf, -inf, 1.0f, -0.0f, 3.0f, 4.0f}, 0.0f},
        {{0.5f, -0.0f, 0.25f, tiny, -1.0f, 2.0f}, 3e38f},
        {{0.5f, -0.0f, 0.25f, tiny, -1.0f, 2.0f}, inf},
        {{0.5f, -0.0f, 0.25f, tiny, -1.0f, 2.0f}, nan},
        {{1e-38f, -1e-38f, 0.0f, 0.0f, 1e-39f, -0.0f}, 0.0f},
    };
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    float* const buffers[6] = {synth->fPinkBuf1, synth->fPinkBuf2, synth->fPinkBuf3,
                               synth->fPinkBuf4, synth->fPinkBuf5, synth->fPinkBuf6};
    sVoiceII& w = voice();
    part().cMUTEMODUL = 0;
    for (size_t n = 0; n < std::size(cases); ++n) {
        for (int i = 0; i < 6; ++i) buffers[i][0] = cases[n].state[i];
        auto lanes = morv::voice::PinkLanes::load(cases[n].state);
        synth->iRandomValue[0] = 0x9E3779B9u;
        w.cAC_NOISE = cases[n].dcState;
        for (int step = 0; step < 3; ++step) {
            synth->_NOISE(0);
            EXPECT_EQ(bits(lanes.step(w.cNOISE_OUT)), bits(w.cPINKNOISE_OUT))
                << "case " << n << " step " << step;
            float state[6];
            lanes.store(state);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(bits(state[i]), bits(buffers[i][0]))
                    << "case " << n << " step " << step << " filter " << i;
        }
    }
}

// Two voices' pink filters side by side step as each voice's lanes do, on odd states and inputs.
TEST(PinkNoisePair, FollowsEachVoicesLanes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float states[][6] = {
        {0.0f, -0.0f, tiny, -tiny, 1e38f, -3e38f},
        {inf, 1.0f, nan, 2.0f, -3e38f, tiny},
        {0.5f, -0.0f, 0.25f, tiny, -1.0f, 2.0f},
        {1e-38f, -1e-38f, 0.0f, 0.0f, 1e-39f, -0.0f},
    };
    const float inputs[][2] = {{0.3f, -0.7f}, {-0.0f, 0.0f}, {tiny, 1e30f},
                               {inf, -1.0f},  {0.5f, nan},   {-2.0f, 2.0f}};
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (size_t n = 0; n < std::size(states); ++n) {
        const size_t m = (n + 1) % std::size(states);
        morv::voice::PinkLanes a = morv::voice::PinkLanes::load(states[n]);
        morv::voice::PinkLanes b = morv::voice::PinkLanes::load(states[m]);
        auto pair = morv::voice::PinkPair::load(a, b);
        for (const auto& in : inputs) {
            const float sums[2] = {a.step(in[0]), b.step(in[1])};
            const __m128 both = pair.step(_mm_setr_ps(in[0], in[1], 0.0f, 0.0f));
            for (int g = 0; g < 2; ++g)
                EXPECT_EQ(bits(both[g]), bits(sums[g])) << "states " << n << ", voice " << g;
        }
        morv::voice::PinkLanes pa, pb;
        pair.store(pa, pb);
        float kept[2][6], each[2][6];
        pa.store(kept[0]);
        pb.store(kept[1]);
        a.store(each[0]);
        b.store(each[1]);
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 6; ++i) EXPECT_EQ(bits(kept[g][i]), bits(each[g][i])) << "filter " << i;
    }
}

// ---------------------------------------------------------------- ring modulator

TEST_F(VoiceSources, RingModulatorMultipliesItsInputs) {
    struct Case {
        int mode;
        float a, b, product;
    } cases[] = {
        {0, 0.5f, -0.4f, -0.2f},
        {1, 0.5f, -0.4f, 0.3f},  // amplitude mode: the modulator becomes b + 1
        {1, 0.5f, -1.5f, 0.0f},  // ... and at or below -1 it silences
        {0, -0.8f, 0.25f, -0.2f},
    };
    for (const Case& c : cases) {
        SetUp();
        sVoiceII& w = voice();
        part().cRM_MODE = c.mode;
        part().cRM_1_INP = VII::cLFO1_OUT;
        part().cRM_2_INP = VII::cLFO2_OUT;
        w.cLFO1_OUT = c.a;
        w.cLFO2_OUT = c.b;
        for (int i = 0; i < 400; ++i) synth->_RM(0);
        EXPECT_NEAR(w.cRM_OUT, c.product, 2e-3) << c.a << " " << c.b << " mode " << c.mode;
    }
}

// ---------------------------------------------------------------- mixer

TEST_F(VoiceSources, MixerSumsItsRampedInputsInTwoGroups) {
    sVoiceII& w = voice();
    sPart& pt = part();
    pt.cMIX_1_INP = VII::cOSC1_OUT;
    pt.cMIX_2_INP = VII::cOSC2_OUT;
    pt.cMIX_3_INP = VII::cOSC3_OUT;
    pt.cMIX_4_INP = VII::cWT1_OUT;
    pt.cMIX_5_INP = VII::cWT2_OUT;
    w.cOSC1_OUT = 1.0f;
    w.cOSC2_OUT = 2.0f;
    w.cOSC3_OUT = 3.0f;
    w.cWT1_OUT = 4.0f;
    w.cWT2_OUT = 5.0f;
    float* level[5] = {&w.cMIX1_LEVEL_II, &w.cMIX2_LEVEL_II, &w.cMIX3_LEVEL_II, &w.cMIX4_LEVEL_II,
                       &w.cMIX5_LEVEL_II};
    float* delta[5] = {&w.cMIX1_LEVEL_D, &w.cMIX2_LEVEL_D, &w.cMIX3_LEVEL_D, &w.cMIX4_LEVEL_D,
                       &w.cMIX5_LEVEL_D};
    for (int k = 0; k < 5; ++k) {
        *level[k] = 0.1f * (k + 1);
        *delta[k] = 0.01f;
    }
    synth->_MIX(0);
    EXPECT_FLOAT_EQ(w.cMIX1_LEVEL_II, 0.11f);
    EXPECT_FLOAT_EQ(w.cMIX13_OUT, 0.11f * 1 + 0.21f * 2 + 0.31f * 3);
    EXPECT_FLOAT_EQ(w.cMIX45_OUT, 0.41f * 4 + 0.51f * 5);
    EXPECT_FLOAT_EQ(w.cMIX_OUT, w.cMIX13_OUT + w.cMIX45_OUT);
}

TEST_F(VoiceSources, MixerGroupBeyondThirtyTwoIsMuted) {
    sVoiceII& w = voice();
    part().cMIX_1_INP = VII::cOSC1_OUT;
    part().cMIX_4_INP = VII::cWT1_OUT;
    w.cMIX1_LEVEL_II = 1.0f;
    w.cMIX4_LEVEL_II = 1.0f;
    struct Case {
        float group13, group45, out13, out45;
    } cases[] = {
        {31.9f, 2.0f, 31.9f, 2.0f},
        {32.5f, 2.0f, 0.0f, 2.0f},
        {-40.0f, -32.5f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        w.cOSC1_OUT = c.group13;
        w.cWT1_OUT = c.group45;
        synth->_MIX(0);
        EXPECT_EQ(w.cMIX13_OUT, c.out13) << c.group13;
        EXPECT_EQ(w.cMIX45_OUT, c.out45) << c.group45;
        EXPECT_EQ(w.cMIX_OUT, c.out13 + c.out45);
    }
}

// The tilted outputs: at DC both shelves pass the signal (doubled, halved); at the Nyquist
// frequency the darkening shelf is down 11 dB and the brightening one up 8.5 dB.
TEST_F(VoiceSources, MixerTiltGains) {
    struct Case {
        bool alternate;
        double lp, hp;
    } cases[] = {
        {false, 2.0, 0.5},
        {true, 2.0 * std::pow(10.0, -11.0 / 20.0), 0.5 * std::pow(10.0, 8.5 / 20.0)},
    };
    for (const Case& c : cases) {
        SetUp();
        sVoiceII& w = voice();
        part().cMIX_1_INP = VII::cLFO1_OUT;
        w.cMIX1_LEVEL_II = 1.0f;
        for (int i = 0; i < 4000; ++i) {
            w.cLFO1_OUT = c.alternate && (i & 1) ? -0.5f : 0.5f;
            synth->_MIX(0);
        }
        EXPECT_NEAR(std::fabs(w.cMIX_OUT_LP), 0.5 * c.lp, 1e-3) << c.alternate;
        EXPECT_NEAR(std::fabs(w.cMIX_OUT_HP), 0.5 * c.hp, 1e-3) << c.alternate;
    }
}

}  // namespace
