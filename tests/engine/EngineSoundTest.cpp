// The first full sound, end to end through the engine: the default sound plays its notes at
// their pitch, a released note rings out to silence and frees its voice, 128 held notes stay
// finite and within the output stage's curve, and no note or setting makes a voice NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/iEngine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Render {
    std::vector<float> left, right;
};

Render render(CEngine& engine, double seconds) {
    const size_t frames = static_cast<size_t>(seconds * SAMPLERATE) / kBlockFrames * kBlockFrames;
    Render r{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; i += kBlockFrames)
        engine.renderHostBuffer(&r.left[i], &r.right[i], kBlockFrames);
    return r;
}

double rms(const std::vector<float>& x, size_t from = 0) {
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

// The frequency near `expected` (within half a semitone) where the Hann-windowed spectrum of
// x peaks, searched in steps of 0.1 cent.
double fundamental(const std::vector<float>& x, double expected) {
    const size_t n = x.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i) windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * kPi * i / (n - 1)));
    double best = expected, bestPower = -1.0;
    for (double cents = -50.0; cents <= 50.0; cents += 0.1) {
        const double f = expected * std::exp2(cents / 1200.0);
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi * f / SAMPLERATE);
        std::complex<double> phasor = 1.0, sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            sum += windowed[i] * phasor;
            phasor *= step;
        }
        if (std::norm(sum) > bestPower) {
            bestPower = std::norm(sum);
            best = f;
        }
    }
    return best;
}

int soundingVoices(const CEngine& engine) {
    int n = 0;
    for (int counter : engine.m_MORV.iVSVoiceMuteCounter) n += counter <= 100;
    return n;
}

bool allFinite(const Render& r) {
    for (size_t i = 0; i < r.left.size(); ++i) {
        if (!std::isfinite(r.left[i]) || !std::isfinite(r.right[i])) return false;
    }
    return true;
}

TEST(EngineSound, DefaultSoundPlaysItsNotesInTune) {
    for (int note : {45, 69, 93}) {
        auto engine = std::make_unique<CEngine>();
        engine->noteOn(0, note, 100);
        render(*engine, 0.25);  // past the attack
        const Render r = render(*engine, 1.0);
        EXPECT_GT(rms(r.left), 1e-3) << note;
        const double expected = 440.0 * std::exp2((note - 69) / 12.0);
        const double measured = fundamental(r.left, expected);
        EXPECT_NEAR(1200.0 * std::log2(measured / expected), 0.0, 3.0) << note;
    }
}

// With each trigger mode that starts ADSR 1 (the volume's envelope) at the key, the looping one
// included, and whether the key or the sustain pedal lets the note go.
TEST(EngineSound, ReleasedNoteRingsOutAndFreesItsVoice) {
    constexpr int kAdsr1Trigger = 191;
    const struct {
        float trigger;  // KEY, KEY RESET, KEY ONCE, LFO 1, LFO 4, EOC
        bool pedal;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {6, false},
                 {7, false}, {0, true},  {3, true},  {7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << (c.pedal ? ", pedal" : ""));
        auto engine = std::make_unique<CEngine>();
        engine->setValue(kAdsr1Trigger, c.trigger, false);
        engine->m_MORV.setPedal(c.pedal);
        engine->noteOn(0, 60, 100);
        const Render held = render(*engine, 0.5);
        EXPECT_GT(rms(held.left, held.left.size() / 2), 1e-3);
        EXPECT_EQ(soundingVoices(*engine), 1);
        engine->noteOff(0, 60, 0);
        if (c.pedal) {
            render(*engine, 0.5);
            EXPECT_EQ(soundingVoices(*engine), 1) << "the pedal holds the note";
            engine->m_MORV.setPedal(false);
        }
        const Render released = render(*engine, 3.0);
        EXPECT_EQ(soundingVoices(*engine), 0);
        EXPECT_LT(rms(released.left, released.left.size() - 4410), 1e-6);
        // The release is a fade, not a cut: the first block after the key still sounds.
        EXPECT_GT(std::fabs(released.left[10]) + std::fabs(released.left[20]), 0.0f);
    }
}

TEST(EngineSound, AllKeysHeldStayFiniteAndWithinTheOutputCurve) {
    auto engine = std::make_unique<CEngine>();
    for (int note = 0; note < 128; ++note) engine->noteOn(0, note, 100);
    const Render r = render(*engine, 1.0);
    ASSERT_TRUE(allFinite(r));
    for (size_t i = 0; i < r.left.size(); ++i) {
        ASSERT_LE(std::fabs(r.left[i]), 1.0f) << i;
        ASSERT_LE(std::fabs(r.right[i]), 1.0f) << i;
    }
    EXPECT_EQ(soundingVoices(*engine), 128);
    EXPECT_GT(rms(r.left), 1e-3);

    // Held and released, no voice keeps subnormal numbers around to slow the render down.
    for (int note = 0; note < 128; ++note) engine->noteOff(0, note, 0);
    render(*engine, 0.3);
    const CEngineMORV& s = engine->m_MORV;
    for (int v = 0; v < CEngineMORV::kVoices; ++v) {
        if (s.iVSVoiceMuteCounter[v] > 100) continue;
        const sVoiceI& c = s.vi[v];
        const sVoiceII& a = s.vii[v];
        // Only the float fields: the integer ones hold small counts and increments.
        const auto check = [v](const auto& x, const char* name) {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, float>) {
                EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL) << v << " " << name;
            }
        };
#define MORV_CHECK_I(type, name) check(c.name, #name);
#define MORV_CHECK_I_ARRAY(type, name, n) \
    for (const auto& x : c.name) check(x, #name);
#define MORV_CHECK_II(type, name) check(a.name, #name);
#define MORV_CHECK_II_ARRAY(type, name, n) \
    for (const auto& x : a.name) check(x, #name);
        MORV_SVOICEI_FIELDS(MORV_CHECK_I, MORV_CHECK_I_ARRAY)
        MORV_SVOICEII_FIELDS(MORV_CHECK_II, MORV_CHECK_II_ARRAY)
#undef MORV_CHECK_I
#undef MORV_CHECK_I_ARRAY
#undef MORV_CHECK_II
#undef MORV_CHECK_II_ARRAY
    }
}

// Note 0 has no frequency for the terrain filter to snap to; every module runs.
TEST(EngineSound, TheKeyboardsEndsWithEveryModuleStayFinite) {
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& synth = engine->m_MORV;
    for (int t = 0; t < 2; ++t) synth.p[synth.rrprog + t].cMUTEMODUL = 0;
    for (int note : {0, 127}) engine->noteOn(0, note, 127);
    const Render r = render(*engine, 1.0);
    EXPECT_TRUE(allFinite(r));
    EXPECT_GT(rms(r.left), 1e-4);
}

// Random settings of every synth parameter in its range and the extremes of the keyboard.
TEST(EngineSound, NoNoteOrSettingMakesAVoiceNaN) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::srand(seed);
        auto engine = std::make_unique<CEngine>();
        CEngineMORV& synth = engine->m_MORV;
        for (int timbre = 0; timbre < 2; ++timbre) {
            for (int id = 0; id < 2420; ++id) {
                if (id == 344) continue;  // the voice count: it would release the notes
                synth.setTimbreValue(timbre, id, static_cast<float>(std::rand()) / RAND_MAX);
            }
        }
        synth.timbralMode = seed % 2;
        for (int note : {0, 1, 12, 60, 100, 127}) engine->noteOn(0, note, 1 + std::rand() % 127);
        engine->setController(0, 1, 1.0f, false);
        engine->setPitchbendFromMIDI(0, -1.0f);
        const Render r = render(*engine, 0.5);
        ASSERT_TRUE(allFinite(r)) << seed;
        for (int note : {0, 1, 12, 60, 100, 127}) engine->noteOff(0, note, 0);
        ASSERT_TRUE(allFinite(render(*engine, 0.5))) << seed;
    }
}

}  // namespace
