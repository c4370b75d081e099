// The first per-voice pass: the matrix slots applied in order to the voice's control record
// (add, then multiply; a later slot sees an earlier slot's write), the level curves, the
// analog drift of each voice, glide, glissando, pitch bend and key follow.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "ControlTickSupport.h"
#include "engine/CVCM.h"
#include "engine/VoiceModulation1.h"
#include "engine/iEngine.h"

namespace {

using controltick::ControlTick;

class MatrixApplication : public ControlTick {
  protected:
    void SetUp() override {
        ControlTick::SetUp();
        sPart& p = part(0);
        for (int k = 0; k < sPart::kMatrixSlots; ++k) p.cMX_SOURCE[k] = 0;  // every slot off
        p.cPORTAMENTO = 1.0f;
        startVoice(0, 0);
    }
    // Slot k reads `source` with `amount` and adds to / multiplies into the given fields.
    void slot(int k, int source, float amount, float offset, int add, int scale) {
        sPart& p = part(0);
        p.cMX_SOURCE[k] = source;
        p.cMX_ADEST[k] = add;
        p.cMX_MDEST[k] = scale;
        p.cMX_OFFSET[k] = offset;
        p.cMX_AMOUNT[k] = amount;
    }
    void pass() { synth->_Modulation1CPP(); }
    static constexpr int kSink = VI::cMX_DESTWASTE_I;
};

TEST_F(MatrixApplication, SlotsAddThenMultiplyInOrder) {
    part(0).cFLT_SHIFT = 0.1f;
    vi().cKB_VELOCITY_I = 0.5f;
    struct Case {
        const char* what;
        int source;
        float amount, offset;
        bool add;
        float expected;  // cFLT_SHIFT after the pass
    };
    const Case cases[] = {
        {"a slot without a source does nothing", 0, 1.0f, 5.0f, true, 0.1f},
        {"offset 1, amount 0, multiplying: unchanged", VI::cKB_VELOCITY_I, 0.0f, 1.0f, false, 0.1f},
        {"offset 1, amount 0, adding: adds 1", VI::cKB_VELOCITY_I, 0.0f, 1.0f, true, 1.1f},
        {"offset + source * amount", VI::cKB_VELOCITY_I, 0.4f, 0.05f, true, 0.1f + 0.05f + 0.2f},
        {"multiplying by offset + source * amount", VI::cKB_VELOCITY_I, 3.0f, 0.0f, false, 0.1f * 1.5f},
    };
    for (const Case& c : cases) {
        slot(0, c.source, c.amount, c.offset, c.add ? VI::cFLT_SHIFT : kSink, c.add ? kSink : VI::cFLT_SHIFT);
        pass();
        EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, c.expected) << c.what;
    }

    // Two slots on one additive destination add; on one multiplicative destination multiply;
    // on the same field both ways: first add, then multiply.
    slot(0, VI::cKB_VELOCITY_I, 1.0f, 0.0f, VI::cFLT_SHIFT, kSink);
    slot(1, VI::cKB_VELOCITY_I, 0.5f, 0.0f, VI::cFLT_SHIFT, kSink);
    pass();
    EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, 0.1f + 0.5f + 0.25f);
    slot(0, VI::cKB_VELOCITY_I, 1.0f, 0.0f, kSink, VI::cFLT_SHIFT);
    slot(1, VI::cKB_VELOCITY_I, 2.0f, 0.0f, kSink, VI::cFLT_SHIFT);
    pass();
    EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, 0.1f * 0.5f * 1.0f);
    slot(1, 0, 0.0f, 0.0f, kSink, kSink);
    slot(0, VI::cKB_VELOCITY_I, 1.0f, 0.0f, VI::cFLT_SHIFT, VI::cFLT_SHIFT);
    pass();
    EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, (0.1f + 0.5f) * 0.5f);
}

TEST_F(MatrixApplication, ALaterSlotSeesAnEarlierSlotsWriteInTheSameTick) {
    part(0).cFLT_SHIFT = 0.0f;
    vi().cKB_VELOCITY_I = 1.0f;
    // Slot 0 raises slot 1's amount by 0.25; slot 1 then adds 0.5 + 0.25.
    slot(0, VI::cKB_VELOCITY_I, 0.25f, 0.0f, VI::cMX_AMOUNT + 1, kSink);
    slot(1, VI::cKB_VELOCITY_I, 0.5f, 0.0f, VI::cFLT_SHIFT, kSink);
    // Slot 2 changes slot 0's amount: too late for this tick, and gone with the next copy.
    slot(2, VI::cKB_VELOCITY_I, 10.0f, 0.0f, VI::cMX_AMOUNT + 0, kSink);
    pass();
    EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, 0.75f);
    pass();
    EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, 0.75f);
}

TEST_F(MatrixApplication, IndexesOutsideTheRecordReadZeroAndWriteNowhere) {
    part(0).cFLT_SHIFT = 0.1f;
    part(0).cFLT_RESON = 0.2f;
    vi().cKB_VELOCITY_I = 0.5f;
    struct Case {
        const char* what;
        int source, add, scale;
        float shift, reson;  // cFLT_SHIFT and cFLT_RESON after the pass
    };
    const Case cases[] = {
        {"negative source: the offset alone", -1, VI::cFLT_SHIFT, kSink, 0.1f + 0.25f, 0.2f},
        {"source past the record", sVoiceI::kSlotCount, VI::cFLT_SHIFT, kSink, 0.1f + 0.25f, 0.2f},
        {"far source", 1 << 30, VI::cFLT_SHIFT, VI::cFLT_RESON, 0.1f + 0.25f, 0.2f * 0.25f},
        {"additive destination past the record", VI::cKB_VELOCITY_I, 1 << 20, VI::cFLT_RESON, 0.1f,
         0.2f * 1.75f},
        {"negative destinations", VI::cKB_VELOCITY_I, -7, -1, 0.1f, 0.2f},
    };
    for (const Case& c : cases) {
        slot(0, c.source, 3.0f, 0.25f, c.add, c.scale);
        pass();
        EXPECT_FLOAT_EQ(vi().cFLT_SHIFT, c.shift) << c.what;
        EXPECT_FLOAT_EQ(vi().cFLT_RESON, c.reson) << c.what;
        EXPECT_EQ(vi().cMX_DESTWASTE_I, 0.0f) << c.what;
    }
}

TEST_F(MatrixApplication, EveryVoiceOfEveryPartGetsItsOwnMatrix) {
    // Many voices on two parts whose matrices differ, the parts interleaved and in long
    // stretches: each voice ends with what its part's matrix gives for its own velocity.
    constexpr int kVoicesUsed = 40;
    const auto partOf = [](int v) { return v == 5 || v >= 30 ? 1 : 0; };
    part(0).cFLT_SHIFT = 0.1f;
    slot(0, VI::cKB_VELOCITY_I, 0.25f, 0.0f, VI::cMX_AMOUNT + 1, kSink);
    slot(1, VI::cKB_VELOCITY_I, 0.5f, 0.0f, VI::cFLT_SHIFT, VI::cFLT_SHIFT);
    part(1) = part(0);
    part(1).cMX_OFFSET[1] = 1.0f;
    for (int v = 0; v < kVoicesUsed; ++v) startVoice(v, partOf(v), 40 + v, 0.025f * static_cast<float>(v));
    pass();
    for (int v = 0; v < kVoicesUsed; ++v) {
        const float velocity = vi(v).cKB_VELOCITY_I;
        const float offset = partOf(v) == 1 ? 1.0f : 0.0f;
        const float m = offset + velocity * (0.5f + 0.25f * velocity);
        EXPECT_FLOAT_EQ(vi(v).cFLT_SHIFT, (0.1f + m) * m) << "voice " << v;
    }
}

TEST_F(MatrixApplication, LevelCurvesGive60DecibelsPerUnit) {
    part(0).cMIX1_LEVEL = 0.5f;
    const struct {
        float m, gain;
    } cases[] = {
        {1.0f, 1.0f},        {1.0f / 1024.0f, 0.001f}, {0.0f, 0.001f},  {-3.0f, 0.001f},
        {1.5f, 31.6227766f}, {2.0f, 1000.0f},          {7.0f, 1000.0f}, {NAN, 0.001f},
    };
    for (const auto& c : cases) {
        // A source that always reads 0: the slot's value is its offset.
        slot(0, VI::cSEQU_MODA, 1.0f, c.m, kSink, VI::cMIX1_LEVEL_I);
        pass();
        EXPECT_NEAR(vi().cMIX1_LEVEL, 0.5f * c.gain, 0.5f * c.gain * 1e-4f) << c.m;
    }
    slot(0, 0, 0.0f, 0.0f, kSink, kSink);
    pass();
    EXPECT_EQ(vi().cMIX1_LEVEL, 0.5f);  // no modulation: x1
    EXPECT_EQ(vi().cMIX1_LEVEL_I, 1.0f);
}

TEST_F(MatrixApplication, EachVoiceDriftsByItsColumnOfTheVintageModel) {
    sPart& p = part(0);
    p.cOSC1_FRQ = p.cOSC2_FRQ = p.cOSC3_FRQ = p.cWT1_FRQ = p.cWT2_FRQ = p.cOSC808_FRQ = 0.5f;
    p.cOSC1_PFOLLOW = p.cOSC2_PFOLLOW = p.cOSC3_PFOLLOW = p.cWT1_PFOLLOW = p.cWT2_PFOLLOW =
        p.cOSC808_PFOLLOW = 0.0f;
    synth->vcm[0].vintage = 2.0f;
    const CVCM::Model& m = CVCM::vintage_model;
    for (int v : {3, 19}) {
        startVoice(v, 0);
        pass();
        const sVoiceI& r = vi(v);
        const auto cents = [](float c) { return 0.5f + 2.0f * c / 19200.0f; };
        EXPECT_FLOAT_EQ(r.cOSC1_FRQ_I, cents(m.detune_osc1[3])) << v;
        EXPECT_FLOAT_EQ(r.cOSC2_FRQ_I, cents(m.detune_osc2[3])) << v;
        EXPECT_FLOAT_EQ(r.cWT1_FRQ_I, cents(m.detune_osc2[3])) << v;
        EXPECT_FLOAT_EQ(r.cOSC3_FRQ_I, cents(m.detune_osc3[3])) << v;
        EXPECT_FLOAT_EQ(r.cWT2_FRQ_I, cents(m.detune_osc3[3])) << v;
        EXPECT_FLOAT_EQ(r.cOSC808_FRQ_I, cents(m.detune_multiosc[3])) << v;
    }
    synth->vcm[0].vintage = 0.0f;
    pass();
    EXPECT_EQ(vi(3).cOSC1_FRQ_I, 0.5f);
}

TEST_F(MatrixApplication, GlideKeyFollowAndBend) {
    sPart& p = part(0);
    p.cOSC1_FRQ = 0.6f;
    p.cOSC1_PFOLLOW = 1.0f;
    p.cOSC2_PFOLLOW = 0.0f;
    p.cWG_FRQ = 0.3f;
    p.cWG_PFOLLOW = 1.0f;
    p.cFLT_PFOLLOW = 0.5f;
    p.cFLT_CUTOFF = 0.4f;
    p.cPORTAMODE = 0;
    p.cPORTAMENTO = 0.25f;
    p.cPITCHBEND[0] = 0.02f;
    synth->m_pPITCHBENDMOD[0].set(0.7f, 0.7f, false);  // target only: the source takes it at once
    sVoiceI& r = vi();
    r.cKB_PITCH_I = 0.0f;
    r.cKB_TRACK_I = 0.1f;

    pass();
    const float pitch = 0.25f * 0.12f;
    EXPECT_FLOAT_EQ(r.cKB_PITCH_I, pitch);
    EXPECT_FLOAT_EQ(r.cKB_PITCH_S, pitch);
    EXPECT_FLOAT_EQ(r.cOSC1_FRQ_I, 0.6f + pitch);
    EXPECT_FLOAT_EQ(r.cWG_FRQ_I, 0.3f + pitch);
    EXPECT_FLOAT_EQ(r.cWG_FRQ_BASE, 0.3f + 0.1f);  // the key alone: no glide, no bend
    EXPECT_FLOAT_EQ(r.cFLT_CUTOFF, 0.4f + pitch * 0.5f * 1.6f);
    EXPECT_FLOAT_EQ(r.cPITCHBEND, 0.7f);
    pass();
    EXPECT_FLOAT_EQ(r.cKB_PITCH_I, pitch + 0.25f * (0.12f - pitch));

    // Portamento mode: a note not played legato jumps; a legato one glides.
    p.cPORTAMODE = 1;
    r.cKB_PITCH_I = 0.0f;
    pass();
    EXPECT_FLOAT_EQ(r.cKB_PITCH_I, 0.12f);
    r.cKB_PITCH_I = 0.0f;
    r.cKB_LEGATO_I = 1;
    pass();
    EXPECT_FLOAT_EQ(r.cKB_PITCH_I, 0.03f);
}

TEST_F(MatrixApplication, GlissandoMovesOnSemitonesAndSettlesOnTheTarget) {
    constexpr float kSemitone = 0.00520833f;
    sPart& p = part(0);
    p.cPORTAMODE = 0;
    p.cPORTATYP = 1;
    p.cPORTAMENTO = 0.01f;  // steps far below a semitone
    p.cOSC1_FRQ = 0.0f;
    p.cOSC1_PFOLLOW = 1.0f;
    sVoiceI& r = vi();
    r.cKB_PITCH_I = 0.0f;
    r.cKB_TRACK_I = 12.0f * kSemitone;  // an octave up
    float last = 0.0f;
    for (int t = 0; t < 3000; ++t) {
        pass();
        const float steps = r.cKB_PITCH_S / kSemitone;
        ASSERT_NEAR(steps, std::round(steps), 1e-3f) << t;
        ASSERT_GE(r.cKB_PITCH_S, last) << t;
        last = r.cKB_PITCH_S;
    }
    EXPECT_FLOAT_EQ(r.cKB_PITCH_S, 12.0f * kSemitone);
    EXPECT_FLOAT_EQ(r.cOSC1_FRQ_I, 12.0f * kSemitone);
}

TEST_F(MatrixApplication, ClearsItsAccumulatorsEveryTick) {
    slot(0, VI::cKB_VELOCITY_I, 1.0f, 0.0f, VI::cEG1_ATTACK_I, VI::cAMP_VOL_I);
    synth->masterConcertPitchDeviation = 0.001f;
    pass();
    pass();
    EXPECT_FLOAT_EQ(vi().cEG1_ATTACK_I, 1.0f);
    EXPECT_FLOAT_EQ(vi().cAMP_VOL_I, 1.0f);
    EXPECT_FLOAT_EQ(vi().cMASTER_FRQ_I, 0.001f);
    EXPECT_EQ(vi().cSEQU_TEMPO_I, 0);
}

// A full run of voices reads each source once and works four voices per vector; every voice
// must end bit for bit as the matrix applied to it alone leaves it, whatever its sources hold.
// The matrix leaves the slots of a module the tick does not prepare for the part's voices
// unmodulated. For timbre A of a pair (part slot 0) a module is prepared unless both timbres mute
// it, and the matrix takes a change of the mask in the same tick.
TEST_F(MatrixApplication, ModulatesTheSlotsOfModulesItsPartOrItsPairPrepares) {
    using morv::mod::kMuteFilter2;
    part(0).cFLT2_SHIFT = 0.25f;
    vi().cKB_VELOCITY_I = 0.5f;
    slot(0, VI::cKB_VELOCITY_I, 1.0f, 0.0f, VI::cFLT2_SHIFT, kSink);
    struct Case {
        const char* what;
        bool mutedA, mutedB;
        bool modulated;
    };
    const Case cases[] = {
        {"both timbres mute filter 2", true, true, false}, {"timbre A unmutes it", false, true, true},
        {"both mute it again", true, true, false},         {"timbre B unmutes it", true, false, true},
        {"neither mutes it", false, false, true},
    };
    for (const Case& c : cases) {
        for (int t = 0; t < 2; ++t) {
            const bool muted = t == 0 ? c.mutedA : c.mutedB;
            part(t).cMUTEMODUL =
                muted ? (part(t).cMUTEMODUL | kMuteFilter2) : (part(t).cMUTEMODUL & ~kMuteFilter2);
        }
        pass();
        if (c.modulated) {
            EXPECT_EQ(vi().cFLT2_SHIFT, 0.25f + 0.5f) << c.what;
        } else {
            EXPECT_EQ(vi().cFLT2_SHIFT, 0.25f) << c.what;
        }
    }
}

class MatrixRun : public ::testing::Test {
  protected:
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kTiny = std::numeric_limits<float>::denorm_min();
    static constexpr float kEdges[] = {0.0f,  -0.0f, kTiny, -kTiny, 1e-38f, 3e38f, -3e38f, kInf,
                                       -kInf, kNaN,  1.0f,  -1.0f,  0.3f,   -2.5f, 7e-12f, 123456.0f};
    static_assert(std::size(kEdges) == morv::mod1::kRun);
    static constexpr int kSink = VI::cMX_DESTWASTE_I;

    void slot(int k, int source, float amount, float offset, int add, int scale) {
        part.cMX_SOURCE[k] = source;
        part.cMX_AMOUNT[k] = amount;
        part.cMX_OFFSET[k] = offset;
        part.cMX_ADEST[k] = add;
        part.cMX_MDEST[k] = scale;
    }
    // Voice n's fields take edge values, each field its own turn of the table; the voices of a
    // second run take them in another order, so that voices of the two runs never agree.
    static float edge(int n, int turn) {
        return kEdges[(n + turn + 7 * (n / morv::mod1::kRun)) % morv::mod1::kRun];
    }

    // Fills the records with `fill`, applies the matrix to runs of them and to each record
    // alone, and compares every slot; where the processor has AVX2, the runs' form for the
    // synth's AVX2 build as well. The runs: a full one, a full one with a few voices after it,
    // and a pair of full ones.
    template <typename Fill>
    void expectRunMatchesAlone(const morv::mod1::CompiledMatrix& m, Fill&& fill) {
        for (const int count : {morv::mod1::kRun, morv::mod1::kRun + 5, morv::mod1::kPairRun}) {
            SCOPED_TRACE(testing::Message() << "run of " << count);
            expectRunMatchesAlone(m, count, fill);
        }
    }
    template <typename Fill>
    void expectRunMatchesAlone(const morv::mod1::CompiledMatrix& m, int count, Fill&& fill) {
        std::vector<sVoiceI> start(count), alone;
        for (int n = 0; n < count; ++n) {
            fill(start[n], n);
            std::memcpy(start[n].cMX_AMOUNT, part.cMX_AMOUNT, sizeof part.cMX_AMOUNT);
        }
        alone = start;
        for (sVoiceI& r : alone) morv::mod1::applyCompiled(r, r, m, part, 1.0f, 1.0f);
        // Any NaN matches any NaN: which of two NaN operands a sum passes on is the compiler's choice.
        const auto same = [](float a, float b) {
            return (std::isnan(a) && std::isnan(b)) ||
                   std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
        };
        __builtin_cpu_init();
        for (const bool wide : {false, true}) {
            if (wide && !__builtin_cpu_supports("avx2")) continue;
            SCOPED_TRACE(wide ? "AVX2 form" : "baseline form");
            std::vector<sVoiceI> run = start;
            morv::mod1::applyCompiledToRun(run.data(), count, m, wide);
            for (int n = 0; n < count; ++n) {
                for (int i = 0; i < sVoiceI::kSlotCount; ++i) {
                    const float a = run[n].slot(i), b = alone[n].slot(i);
                    EXPECT_TRUE(same(a, b)) << "voice " << n << " slot " << i << ": " << a << " alone " << b;
                }
            }
        }
    }

    sPart part{};
};

TEST_F(MatrixRun, StepByStepMatchesEachVoiceAloneOnEdgeValues) {
    slot(0, VI::cKB_VELOCITY_I, 1.7e-9f, 0.0f, VI::cFLT_CUTOFF, kSink);  // source read once ...
    slot(1, VI::cKB_VELOCITY_I, -0.0f, -0.0f, VI::cFLT_RESON, kSink);    // ... by three steps
    slot(2, VI::cKB_VELOCITY_I, 2.0f, 1.0f, kSink, VI::cAMP_VOL_I);
    slot(3, VI::cKB_TRACK_I, 0.5f, -0.0f, kSink, VI::cFLT_CUTOFF);          // multiplies a sum
    slot(4, VI::cFLT_CUTOFF, 3.0f, 0.25f, VI::cFLT_SHIFT, kSink);           // reads a written slot
    slot(5, VI::cKB_TRACK_I, 1e30f, 0.0f, VI::cFLT_RESON, VI::cFLT_RESON);  // both kinds at once
    slot(6, VI::cLFO1_I, 0.75f, 0.0f, VI::cMX_AMOUNT + 7, kSink);           // writes a later amount
    slot(7, VI::cKB_TRACK_I, 0.0f, 0.5f, VI::cFLT_DRIVE, kSink);            // ... which it reads
    slot(8, VI::cFLT_SHIFT, -1.0f, 0.0f, VI::cKB_VELOCITY_I, kSink);        // writes a read source
    slot(9, VI::cKB_VELOCITY_I, 0.5f, 0.0f, VI::cFLT2_CUTOFF, kSink);       // ... read after it
    morv::mod1::CompiledMatrix m;
    morv::mod1::compileMatrix(m, part);
    ASSERT_FALSE(m.checkedSlots);
    ASSERT_FALSE(m.byDestination);
    ASSERT_GT(m.sourceCount, 0);
    expectRunMatchesAlone(m, [](sVoiceI& r, int n) {
        r.cKB_VELOCITY_I = r.cAMP_VOL_I = edge(n, 0);
        r.cKB_TRACK_I = r.cFLT_RESON = r.cFLT_DRIVE = edge(n, 5);
        r.cLFO1_I = r.cFLT_CUTOFF = edge(n, 11);
        r.cFLT_SHIFT = r.cFLT2_CUTOFF = -0.0f;
    });
}

// Destination by destination: several steps on one slot between steps on others, adding and
// scaling one slot, one step on two slots, a source that a later step writes, and slots that
// start from the part's value for every voice (which the records then hold too) next to slots
// that start from each voice's own.
TEST_F(MatrixRun, DestinationProgramsMatchEachVoiceAloneOnEdgeValues) {
    slot(0, VI::cKB_VELOCITY_I, 1.7e-9f, 0.0f, VI::cFLT_CUTOFF, kSink);
    slot(1, VI::cKB_TRACK_I, -0.0f, -0.0f, VI::cFLT_RESON, kSink);
    slot(2, VI::cKB_VELOCITY_I, 2.0f, 1.0f, VI::cFLT_CUTOFF, VI::cAMP_VOL_I);
    slot(3, VI::cKB_TRACK_I, 0.5f, -0.0f, kSink, VI::cFLT_CUTOFF);
    slot(4, VI::cLFO1_I, 1e30f, 0.0f, VI::cFLT_RESON, VI::cFLT_RESON);
    slot(5, VI::cFLT_SHIFT, 3.0f, 0.25f, VI::cFLT_CUTOFF, kSink);
    slot(6, VI::cLFO1_I, -3e38f, 1.0f, kSink, VI::cAMP_VOL_I);
    slot(7, VI::cKB_VELOCITY_I, 0.75f, -1e-12f, VI::cFLT_SHIFT, kSink);
    slot(8, VI::cKB_TRACK_I, 0.5f, -0.0f, kSink, VI::cFLT2_CUTOFF);  // last: a factor of -0 shows
    morv::mod1::CompiledMatrix m;
    sVoiceI starts{};
    starts.cFLT_RESON = -0.0f;
    starts.cAMP_VOL_I = kTiny;
    std::array<bool, sVoiceI::kSlotCount> known{};
    known[VI::cFLT_RESON] = known[VI::cAMP_VOL_I] = true;
    const morv::mod1::PartStart start{&starts, &known};
    morv::mod1::compileMatrix(m, part);
    ASSERT_TRUE(m.byDestination);
    ASSERT_FALSE(m.readsAmounts);
    morv::mod1::compilePrograms(m, &start);
    expectRunMatchesAlone(m, [&](sVoiceI& r, int n) {
        r.cKB_VELOCITY_I = edge(n, 0);
        r.cKB_TRACK_I = edge(n, 5);
        r.cLFO1_I = edge(n, 11);
        r.cFLT_CUTOFF = edge(n, 3);
        r.cFLT_SHIFT = edge(n, 8);
        r.cFLT2_CUTOFF = edge(n, 3);
        r.cFLT_RESON = starts.cFLT_RESON;
        r.cAMP_VOL_I = starts.cAMP_VOL_I;
    });
}

// A matrix compiled for a part whose modules are partly unprepared: every step into a slot of
// one of those modules (see kModuleSlots) is left out, unless a step reads a slot of that module,
// and every other slot of every voice ends bit for bit as under the whole matrix, in each form
// of the run. A kept matrix compiles again when the unprepared modules change.
TEST_F(MatrixRun, UnpreparedModulesLeaveOnlyTheirOwnSlotsAsTheyWere) {
    using namespace morv::mod1;
    using namespace morv::mod;
    // Every module slot written (multipliers scaled, the rest added to), next to live slots,
    // one step on a module slot and a live slot at once.
    const auto route = [&] {
        for (int k = 0; k < sPart::kMatrixSlots; ++k) part.cMX_SOURCE[k] = 0;
        int k = 0;
        for (const ModuleSlot& s : kModuleSlots) {
            const bool multiplier = s.slot >= kFirstMultiplier && s.slot < kFirstMultiplier + kMultipliers;
            const int source = k % 2 ? VI::cKB_VELOCITY_I : VI::cLFO1_I;
            slot(k++, source, 0.5f, 0.25f, multiplier ? kSink : s.slot, multiplier ? s.slot : kSink);
        }
        slot(k++, VI::cKB_TRACK_I, 2.0f, 0.0f, VI::cFLT_CUTOFF, kSink);
        slot(k++, VI::cLFO1_I, 0.75f, 1.0f, kSink, VI::cAMP_VOL_I);
        slot(k++, VI::cKB_VELOCITY_I, -1.0f, 0.0f, VI::cFF2_FRQ, VI::cFLT_RESON);
        return k;
    };
    struct Case {
        const char* what;
        int32_t unprepared;
        int source;  // read by one more step, or 0
        int32_t skipped;
    };
    constexpr int32_t kSome = kMuteFilter2 | kMuteFormant | kMuteTerrain;
    const Case cases[] = {
        {"every module prepared", 0, 0, 0},
        {"filter 2 unprepared", kMuteFilter2, 0, kMuteFilter2},
        {"three unprepared", kSome, 0, kSome},
        {"every module unprepared", kAllModules, 0, kAllModules},
        {"a slot of one read as a source", kSome, VI::cFF3_RESON, kMuteFilter2 | kMuteTerrain},
        {"a source outside the record", kAllModules, 9999, 0},
    };
    const auto same = [](float a, float b) {
        return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    const auto fill = [](sVoiceI& r, int n) {
        for (int i = 1; i < VI::cMX_AMOUNT; ++i) r.setSlot(i, edge(n, i % 13));
    };
    auto kept = std::make_unique<KeptMatrix>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int used = route();
        if (c.source != 0) slot(used, c.source, 1.5f, 0.0f, VI::cFLT_SHIFT, kSink);
        auto skipping = std::make_unique<CompiledMatrix>(), whole = std::make_unique<CompiledMatrix>();
        compileMatrix(*skipping, part, part, c.unprepared);
        compileMatrix(*whole, part);
        if (skipping->byDestination) compilePrograms(*skipping, nullptr);
        if (!skipping->checkedSlots) expectRunMatchesAlone(*skipping, fill);

        std::vector<sVoiceI> before(kRun);
        for (int n = 0; n < kRun; ++n) {
            fill(before[n], n);
            std::memcpy(before[n].cMX_AMOUNT, part.cMX_AMOUNT, sizeof part.cMX_AMOUNT);
        }
        std::vector<sVoiceI> a = before, b = before;
        for (sVoiceI& r : a) applyCompiled(r, r, *skipping, part, 1.0f, 1.0f);
        for (sVoiceI& r : b) applyCompiled(r, r, *whole, part, 1.0f, 1.0f);
        int unmodulated = 0;
        for (int n = 0; n < kRun; ++n) {
            for (int i = 0; i < sVoiceI::kSlotCount; ++i) {
                const bool skipped = (kSlotModule[i] & c.skipped) != 0;
                const float expected = skipped ? before[n].slot(i) : b[n].slot(i);
                unmodulated += skipped && !same(b[n].slot(i), before[n].slot(i));
                ASSERT_TRUE(same(a[n].slot(i), expected)) << "voice " << n << " slot " << i;
            }
        }
        // The whole matrix does move the slots left out.
        EXPECT_EQ(unmodulated > 0, c.skipped != 0);

        kept->update(part, c.unprepared);
        std::vector<sVoiceI> k = before;
        for (sVoiceI& r : k) applyCompiled(r, r, kept->matrix, part, 1.0f, 1.0f);
        for (int n = 0; n < kRun; ++n) {
            for (int i = 0; i < sVoiceI::kSlotCount; ++i)
                ASSERT_TRUE(same(k[n].slot(i), a[n].slot(i))) << "kept: voice " << n << " slot " << i;
        }
    }
}

// The kept matrix tells from one tick to the next whether a slot came to be negligible or
// ceased to be: its four-at-a-time test must find what negligibleAdd and negligibleScale find
// for each slot alone, at the limits, for -0, infinities and NaN, in every lane and word.
TEST(KeptMatrixValues, NegligibleSlotsAreThoseEachSlotAloneFinds) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float limit = morv::mod1::kNegligibleAmount;
    const float probes[] = {0.0f,
                            -0.0f,
                            limit,
                            -limit,
                            std::nextafter(limit, 1.0f),
                            1e-12f,
                            1.0f,
                            1.0f + 1e-7f,
                            std::nextafter(1.0f, 0.0f),
                            0.5f,
                            inf,
                            -inf,
                            nan};
    constexpr int kProbes = static_cast<int>(std::size(probes));
    morv::mod1::MatrixValues values;
    for (int k = 0; k < sPart::kMatrixSlots; ++k) {
        values.cMX_AMOUNT[k] = probes[k % kProbes];
        values.cMX_OFFSET[k] = probes[(k / kProbes + 3 * k) % kProbes];
    }
    const auto bits = values.negligible();
    EXPECT_NE(bits.add[0] | bits.add[1], 0u);
    EXPECT_NE(bits.scale[0] | bits.scale[1], 0u);
    for (int k = 0; k < sPart::kMatrixSlots; ++k) {
        const float a = values.cMX_AMOUNT[k], o = values.cMX_OFFSET[k];
        EXPECT_EQ((bits.add[k / 64] >> (k % 64)) & 1, morv::mod1::negligibleAdd(a, o) ? 1u : 0u)
            << "slot " << k << ": " << a << ", " << o;
        EXPECT_EQ((bits.scale[k / 64] >> (k % 64)) & 1, morv::mod1::negligibleScale(a, o) ? 1u : 0u)
            << "slot " << k << ": " << a << ", " << o;
    }
}

// A step whose amount no earlier step writes is left out when its amount is negligible (at most
// 1e-9: where an amount set to 0 settles) and its offset is 0 on an additive destination or 1 on
// a multiplicative one; every other step stays.
TEST_F(MatrixRun, StepsOfNegligibleAmountsAreLeftOut) {
    struct Case {
        const char* what;
        float amount, offset;
        bool add, scale;
        bool kept;
    };
    const Case cases[] = {
        {"an amount at its smoother's rest, adding", 1.98632e-12f, 0.0f, true, false, false},
        {"an amount of -0, adding", -0.0f, 0.0f, true, false, false},
        {"an amount at the limit, offset just off 0", 1e-9f, -1e-12f, true, false, false},
        {"an amount just above the limit", 1.1e-9f, 0.0f, true, false, true},
        {"an offset of its own, adding", 0.0f, 1e-3f, true, false, true},
        {"an amount at rest, scaling by its offset 1", 2e-12f, 1.0f, false, true, false},
        {"an amount at rest, scaling by 0", 2e-12f, 0.0f, false, true, true},
        {"an amount at rest, adding 1", 0.0f, 1.0f, true, false, true},
        {"an amount at rest on both kinds at once", 0.0f, 0.0f, true, true, true},
        {"an amount of NaN", kNaN, 0.0f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < sPart::kMatrixSlots; ++k) part.cMX_SOURCE[k] = 0;
        slot(0, VI::cLFO1_I, c.amount, c.offset, c.add ? VI::cFLT_CUTOFF : kSink,
             c.scale ? VI::cAMP_VOL_I : kSink);
        // A step whose amount an earlier step writes stays, whatever the amount.
        slot(1, VI::cKB_VELOCITY_I, 0.5f, 0.0f, VI::cMX_AMOUNT + 2, kSink);
        slot(2, VI::cLFO1_I, c.amount, c.offset, c.add ? VI::cFLT_SHIFT : kSink,
             c.scale ? VI::cAMP_PAN : kSink);
        auto m = std::make_unique<morv::mod1::CompiledMatrix>();
        morv::mod1::compileMatrix(*m, part);
        ASSERT_EQ(m->count, c.kept ? 3 : 2);
        EXPECT_EQ(m->stepSlot[0], c.kept ? 0 : 1);
        EXPECT_EQ(m->stepSlot[m->count - 1], 2);
    }
}

// A part's matrix is kept from tick to tick: compiled again when the part's routing changes,
// its amounts, offsets and program starts taken from the part every tick. After each edit
// below (each on top of those before) it must leave a run of voices bit for bit as a matrix
// compiled afresh from the edited part.
TEST_F(MatrixRun, KeptMatrixAppliesAsAFreshCompileAfterEachEdit) {
    using namespace morv::mod1;
    slot(0, VI::cKB_VELOCITY_I, 0.5f, 0.0f, VI::cFLT_CUTOFF, kSink);
    slot(1, VI::cKB_TRACK_I, 2.0f, 1.0f, VI::cFLT_RESON, VI::cAMP_VOL_I);
    slot(2, VI::cLFO1_I, -0.25f, 0.0f, kSink, VI::cFLT_CUTOFF);
    slot(3, VI::cKB_VELOCITY_I, 0.75f, 0.5f, VI::cFLT_SHIFT, kSink);
    sVoiceI starts{};
    starts.cFLT_RESON = 0.25f;
    starts.cAMP_VOL_I = 1.0f;
    std::array<bool, sVoiceI::kSlotCount> known{};
    known[VI::cFLT_RESON] = known[VI::cAMP_VOL_I] = true;
    const PartStart start{&starts, &known};

    struct Edit {
        const char* what;
        void (*apply)(sPart&, sVoiceI&);
    };
    const Edit edits[] = {
        {"nothing", [](sPart&, sVoiceI&) {}},
        {"an amount to -0", [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[1] = -0.0f; }},
        {"an amount to a denormal", [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[2] = kTiny; }},
        {"an amount to where a smoother set to 0 rests",
         [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[0] = 2e-12f; }},
        {"that amount gliding up past the limit", [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[0] = 2e-9f; }},
        {"a scaling amount at rest", [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[2] = 2e-12f; }},
        {"its offset to 1", [](sPart& p, sVoiceI&) { p.cMX_OFFSET[2] = 1.0f; }},
        {"its offset back", [](sPart& p, sVoiceI&) { p.cMX_OFFSET[2] = 0.0f; }},
        {"an offset to NaN", [](sPart& p, sVoiceI&) { p.cMX_OFFSET[3] = kNaN; }},
        {"an offset to -inf", [](sPart& p, sVoiceI&) { p.cMX_OFFSET[1] = -kInf; }},
        {"the amount of a slot without a source", [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[50] = 3.0f; }},
        {"a start every voice holds", [](sPart&, sVoiceI& s) { s.cFLT_RESON = -0.0f; }},
        {"a source", [](sPart& p, sVoiceI&) { p.cMX_SOURCE[2] = VI::cKB_TRACK_I; }},
        {"an additive destination", [](sPart& p, sVoiceI&) { p.cMX_ADEST[0] = VI::cFLT2_CUTOFF; }},
        {"a multiplicative destination", [](sPart& p, sVoiceI&) { p.cMX_MDEST[3] = VI::cFLT_RESON; }},
        {"a slot turned on",
         [](sPart& p, sVoiceI&) {
             p.cMX_SOURCE[7] = VI::cLFO1_I;
             p.cMX_ADEST[7] = VI::cFLT_SHIFT;
             p.cMX_MDEST[7] = kSink;
             p.cMX_AMOUNT[7] = 1.5f;
         }},
        {"a slot writing an amount a later slot reads",
         [](sPart& p, sVoiceI&) { p.cMX_ADEST[0] = VI::cMX_AMOUNT + 3; }},
        {"that slot's amount", [](sPart& p, sVoiceI&) { p.cMX_AMOUNT[3] = 3e38f; }},
        {"a source outside the record", [](sPart& p, sVoiceI&) { p.cMX_SOURCE[5] = 9999; }},
        {"that source switched off", [](sPart& p, sVoiceI&) { p.cMX_SOURCE[5] = 0; }},
        {"the slot writing an amount back", [](sPart& p, sVoiceI&) { p.cMX_ADEST[0] = VI::cFLT_CUTOFF; }},
        {"a slot turned off", [](sPart& p, sVoiceI&) { p.cMX_SOURCE[1] = 0; }},
    };

    // The run as the tick leaves it: the records start with the part's amounts and the known
    // starts, a full run of a matrix that can have programs gets them.
    const auto applied = [&](CompiledMatrix& m) {
        if (m.byDestination && m.programCount < 0) compilePrograms(m, &start);
        std::vector<sVoiceI> run(kRun);
        for (int n = 0; n < kRun; ++n) {
            sVoiceI& r = run[n];
            r.cKB_VELOCITY_I = edge(n, 0);
            r.cKB_TRACK_I = edge(n, 5);
            r.cLFO1_I = edge(n, 11);
            r.cFLT_CUTOFF = r.cFLT2_CUTOFF = edge(n, 3);
            r.cFLT_SHIFT = edge(n, 8);
            r.cFLT_RESON = starts.cFLT_RESON;
            r.cAMP_VOL_I = starts.cAMP_VOL_I;
            std::memcpy(r.cMX_AMOUNT, part.cMX_AMOUNT, sizeof part.cMX_AMOUNT);
        }
        if (m.checkedSlots) {
            for (sVoiceI& r : run) applyCompiled(r, r, m, part, 1.0f, 1.0f);
        } else {
            applyCompiledToRun(run.data(), kRun, m);
        }
        return run;
    };
    const auto same = [](float a, float b) {
        return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };

    auto kept = std::make_unique<KeptMatrix>();
    for (const Edit& e : edits) {
        e.apply(part, starts);
        kept->update(part);
        CompiledMatrix& m = kept->matrix;
        if (m.programCount >= 0) takeProgramStarts(m, starts);
        auto fresh = std::make_unique<CompiledMatrix>();
        compileMatrix(*fresh, part);
        ASSERT_EQ(m.checkedSlots, fresh->checkedSlots) << e.what;
        ASSERT_EQ(m.byDestination, fresh->byDestination) << e.what;
        ASSERT_EQ(m.readsAmounts, fresh->readsAmounts) << e.what;
        const std::vector<sVoiceI> a = applied(m), b = applied(*fresh);
        for (int n = 0; n < kRun; ++n) {
            for (int i = 0; i < sVoiceI::kSlotCount; ++i) {
                ASSERT_TRUE(same(a[n].slot(i), b[n].slot(i)))
                    << e.what << ": voice " << n << " slot " << i << ": " << a[n].slot(i) << " fresh "
                    << b[n].slot(i);
            }
        }
    }
}

// The same through the whole engine: held voices (three full runs, so that the matrix gets its
// destination programs) of an engine that keeps its matrices, and of one that drops them before
// every tick, as if it compiled them afresh, must render bit for bit the same output through
// each edit below and the ticks after it.
TEST(KeptMatrixEngine, RendersAsFreshCompilesThroughEdits) {
    const auto dropKept = [](CEngine& e) {
        for (morv::mod1::KeptMatrix& k : e.m_MORV.mmx.tickMatrices().part) k.valid = false;
    };
    // A sound of other routing and amounts, to be loaded.
    auto other = std::make_unique<CEngine>();
    other->m_MORV.setTimbreValue(0, 2781, 3.0f);
    other->m_MORV.setTimbreValue(0, 2581, 0.1f);
    other->m_MORV.setTimbreValue(0, 2503, 0.8f);
    const std::vector<unsigned char> sound = other->savePresetToNSData();

    struct Edit {
        const char* what;
        std::function<void(CEngine&)> apply;
    };
    const Edit edits[] = {
        {"an amount", [](CEngine& e) { e.m_MORV.setTimbreValue(0, 2502, 0.62f); }},
        {"a source", [](CEngine& e) { e.m_MORV.setTimbreValue(0, 2781, 3.0f); }},
        {"a destination", [](CEngine& e) { e.m_MORV.setTimbreValue(0, 2905, 50.0f); }},
        {"a resonance the programs start from", [](CEngine& e) { e.m_MORV.setTimbreValue(0, 17, 0.8f); }},
        {"a drive the programs start from", [](CEngine& e) { e.m_MORV.setTimbreValue(0, 18, 0.1f); }},
        {"a sound loaded",
         [&](CEngine& e) { ASSERT_TRUE(e.loadPresetFromNSData(sound.data(), sound.size(), "other")); }},
    };
    // An engine draws its voices' drift from the C library's generator when it is built.
    std::srand(7);
    auto kept = std::make_unique<CEngine>();
    std::srand(7);
    auto fresh = std::make_unique<CEngine>();
    for (CEngine* e : {kept.get(), fresh.get()}) {
        for (int k = 0; k < 48; ++k) e->noteOn(0, 30 + k, 100);
    }
    float a[2][kBlockFrames], b[2][kBlockFrames];
    const auto render = [&](const char* what, int blocks) {
        for (int block = 0; block < blocks; ++block) {
            kept->renderHostBuffer(a[0], a[1], kBlockFrames);
            dropKept(*fresh);
            fresh->renderHostBuffer(b[0], b[1], kBlockFrames);
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << what << ", block " << block;
        }
    };
    render("before any edit", 40);
    for (const Edit& e : edits) {
        e.apply(*kept);
        e.apply(*fresh);
        render(e.what, 40);
    }
}

}  // namespace
