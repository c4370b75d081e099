// The modal and string engines: where the modes sit, the tuning of a plain string, the
// turn-taking of the three strings, and loops that start clean whatever the shared memory
// held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/mosc/ModalEngine.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ResonatorTables.h"
#include "dsp/mosc/StringEngine.h"
#include "tests/dsp/MoscTestSupport.h"

namespace {

using mosc::EngineParameters;
using mosc_test::Standalone;

EngineParameters Params(float note, float structure, float brightness, float damping, int trigger, float accent = 0.8f) {
    EngineParameters p;
    p.note = note;
    p.harmonics = structure;
    p.timbre = brightness;
    p.morph = damping;
    p.trigger = trigger;
    p.accent = accent;
    return p;
}

// Energy of x at frequency f (cycles per sample), by correlation with a sine and a cosine
// under a Hann window.
double EnergyAt(const std::vector<float>& x, double f) {
    double s = 0.0, c = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / x.size());
        s += w * x[i] * std::sin(2.0 * M_PI * f * i);
        c += w * x[i] * std::cos(2.0 * M_PI * f * i);
    }
    return (s * s + c * c) / (double(x.size()) * x.size());
}

// ---------------------------------------------------------------- modal

TEST(MoscModal, ModesFollowTheStiffnessTable) {
    mosc::Resonator resonator;
    resonator.Init(0.015f, 24);
    const float f0 = 0.002f;
    for (float structure : {0.0f, 0.3f, 0.6f, 0.9f}) {
        SCOPED_TRACE(structure);
        const auto modes = resonator.ComputeModes(f0, structure, 0.5f, 0.5f);
        ASSERT_EQ(modes.count, 24);
        // Mode i sits at (1 + s + s d + s d^2 + ...) (i + 1) f, s the table's stiffness at the
        // structure, d its decay, f the note scaled down by (1 + s + s d).
        const double x = structure * 64.0;
        const int i0 = static_cast<int>(x);
        double s = mosc::lut_stiffness()[i0] + (mosc::lut_stiffness()[i0 + 1] - mosc::lut_stiffness()[i0]) * (x - i0);
        const double d = s < 0.0 ? 0.93 : 0.98;
        const double f = f0 / (1.0 + s + s * d);
        double stretch = 1.0;
        for (int i = 0; i < 24; ++i) {
            EXPECT_NEAR(modes.frequency[i], std::min(stretch * (i + 1) * f, 0.499), 2e-6 * (i + 1)) << i;
            stretch += s;
            s *= d;
        }
    }
    // Negative stiffness squeezes the upper modes under the harmonics, positive spreads them.
    const auto squeezed = resonator.ComputeModes(f0, 0.0f, 0.5f, 0.5f);
    const auto spread = resonator.ComputeModes(f0, 1.0f, 0.5f, 0.5f);
    EXPECT_LT(squeezed.frequency[10] / squeezed.frequency[0], 11.0f);
    EXPECT_GT(spread.frequency[10] / spread.frequency[0], 11.0f);
}

TEST(MoscModal, NoModeAboveTheLimitAndTheirGainFadesNearIt) {
    mosc::Resonator resonator;
    resonator.Init(0.015f, 24);
    for (float f0 : {0.01f, 0.05f, 0.2f, 0.45f}) {
        for (float structure : {0.0f, 0.5f, 1.0f}) {
            const auto modes = resonator.ComputeModes(f0, structure, 1.0f, 1.0f);
            for (int i = 0; i < modes.count; ++i) {
                EXPECT_LE(modes.frequency[i], 0.499f);
                EXPECT_GT(modes.q[i], 0.0f);
                EXPECT_NEAR(modes.gain[i], resonator.mode_amplitude(i) * (1.0f - 2.0f * modes.frequency[i]), 1e-7f);
                if (modes.frequency[i] == 0.499f) {
                    EXPECT_LE(modes.gain[i], 0.002f * resonator.mode_amplitude(i) + 1e-9f);
                }
            }
        }
    }
}

TEST(MoscModal, AStrikeRingsAndSustainKeepsItGoing) {
    Standalone<mosc::ModalEngine> modal;
    std::vector<float> out(32), aux(32);
    double struck = 0.0, later = 0.0;
    for (int b = 0; b < 200; ++b) {
        modal.Render(Params(57.0f, 0.4f, 0.5f, 0.3f, b == 0 ? mosc::kTriggerRisingEdge : 0), out.data(), aux.data(), 32);
        for (float x : out) (b < 20 ? struck : later) += x * x;
    }
    EXPECT_GT(struck, 0.0);
    EXPECT_LT(later / 180.0, struck / 20.0) << "the ring dies away";
    // Sustaining, the exciter keeps feeding noise in.
    double sustained = 0.0;
    for (int b = 0; b < 200; ++b) {
        modal.Render(Params(57.0f, 0.4f, 0.5f, 0.3f, mosc::kTriggerUnpatched), out.data(), aux.data(), 32);
        if (b >= 100) {
            for (float x : out) sustained += x * x;
        }
    }
    EXPECT_GT(sustained, 0.0);
}

// ---------------------------------------------------------------- string

std::vector<float> Pluck(float note, float structure, size_t samples) {
    auto fixture = std::make_unique<mosc_test::VoiceFixture>();
    const auto r = mosc_test::Render(fixture->voice, 11, Params(note, structure, 0.5f, 0.8f, mosc::kTriggerRisingEdge),
                                     samples);
    return r.out;
}

TEST(MoscString, AStrikeAtStructureAQuarterIsAPlainStringAtItsNote) {
    for (float note : {45.0f, 57.0f, 69.0f, 81.0f}) {
        SCOPED_TRACE(note);
        const std::vector<float> all = Pluck(note, 0.25f, 12288);
        const std::vector<float> x(all.begin() + 2048, all.end());
        const double expected = 1.0 / mosc::NoteToFrequency(note);
        const double measured = mosc_test::MeasurePeriod(x, expected);
        EXPECT_NEAR(mosc_test::Cents(expected, measured), 0.0, 5.0);
        EXPECT_LT(mosc_test::PeriodicityError(x, measured, 2048), 0.05);
    }
    // Inside the dead zone around a quarter the string is the same plain string.
    EXPECT_EQ(mosc::StringVoice::NonLinearity(0.24f), 0.0f);
    EXPECT_EQ(mosc::StringVoice::NonLinearity(0.26f), 0.0f);
    EXPECT_LT(mosc::StringVoice::NonLinearity(0.1f), 0.0f);
    EXPECT_GT(mosc::StringVoice::NonLinearity(0.5f), 0.0f);
}

TEST(MoscString, ThreeStrikesRingOnThreeStrings) {
    Standalone<mosc::StringEngine> strings;
    const float notes[3] = {48.0f, 55.0f, 64.0f};
    std::vector<float> out(32), aux(32), tail;
    for (int n = 0; n < 3; ++n) {
        // The new pitch arrives a little ahead of its strike, as a sequencer's pitch often
        // comes before its gate: the string that is left keeps the pitch it had before.
        for (int b = 0; b < 2; ++b) strings.Render(Params(notes[n], 0.25f, 0.5f, 0.9f, 0), out.data(), aux.data(), 32);
        strings.Render(Params(notes[n], 0.25f, 0.5f, 0.9f, mosc::kTriggerRisingEdge), out.data(), aux.data(), 32);
        EXPECT_EQ(strings.engine.active_string(), n);
        for (int b = 0; b < 30; ++b) strings.Render(Params(notes[n], 0.25f, 0.5f, 0.9f, 0), out.data(), aux.data(), 32);
    }
    for (int b = 0; b < 128; ++b) {
        strings.Render(Params(notes[2], 0.25f, 0.5f, 0.9f, 0), out.data(), aux.data(), 32);
        tail.insert(tail.end(), out.begin(), out.end());
    }
    for (int n = 0; n < 3; ++n) EXPECT_FLOAT_EQ(strings.engine.string_f0(n), mosc::NoteToFrequency(notes[n]));
    // All three notes still sound, and a note between them does not.
    const double between = EnergyAt(tail, mosc::NoteToFrequency(51.0f));
    for (float note : notes) EXPECT_GT(EnergyAt(tail, mosc::NoteToFrequency(note)), 20.0 * between) << note;
}

TEST(MoscString, AShortPeriodIsHeldAtFourSamples) {
    std::vector<float> out(32);
    mosc::String string;
    alignas(16) static unsigned char memory[8192];
    dspkit::BufferAllocator allocator(memory, sizeof memory);
    ASSERT_TRUE(string.Init(&allocator));
    dspkit::Random random;
    const float silence[32] = {};
    for (int b = 0; b < 10; ++b) string.Process(0.45f, 0.0f, 0.5f, 0.5f, silence, out.data(), 32, random);
    // 4 samples, less the share the damping filter's own delay takes.
    EXPECT_GE(string.delay(), 4.0f * mosc::lut_svf_shift()[0]);
    EXPECT_LE(string.delay(), 4.0f);
}

TEST(MoscString, LoopsStartCleanWhateverTheSharedMemoryHeld) {
    // Work memory full of NaN (an engine's leftovers can be any bytes): a fresh string and a
    // string whose voice changes engine both start from silence.
    auto fixture = std::make_unique<mosc_test::VoiceFixture>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> poison(mosc::kVoiceBufferBytes / sizeof(float), nan);
    std::memcpy(fixture->buffer, poison.data(), mosc::kVoiceBufferBytes);
    const auto r = mosc_test::Render(fixture->voice, 11, Params(57.0f, 0.8f, 0.5f, 0.9f, 0), 2048);
    for (size_t i = 0; i < r.out.size(); ++i) ASSERT_EQ(r.out[i], 0.0f) << "nothing plucked, nothing sounds";

    // The particle engine leaves its echoes in the same memory; back on the string they must
    // not ring.
    mosc_test::Render(fixture->voice, 10, Params(57.0f, 0.5f, 1.0f, 0.0f, mosc::kTriggerUnpatched), 4096);
    const auto again = mosc_test::Render(fixture->voice, 11, Params(57.0f, 0.1f, 0.5f, 0.9f, 0), 2048);
    for (float x : again.out) ASSERT_EQ(x, 0.0f);

    alignas(16) static unsigned char memory[8192];
    std::memcpy(memory, poison.data(), sizeof memory);
    dspkit::BufferAllocator allocator(memory, sizeof memory);
    mosc::String string;
    ASSERT_TRUE(string.Init(&allocator));
    dspkit::Random random;
    std::vector<float> in(32, 0.0f), out(32, 0.0f);
    in[0] = 1.0f;
    string.Process(0.01f, 0.5f, 0.5f, 0.5f, in.data(), out.data(), 32, random);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

TEST(MoscString, LongDelaysStayInsideTheLine) {
    // The lowest note with the most dispersion noise, and the strongest bridge: the read
    // delays would pass the line's end; they are kept inside it.
    for (float structure : {0.0f, 1.0f}) {
        Standalone<mosc::StringEngine> strings;
        std::vector<float> out(32), aux(32);
        for (int b = 0; b < 600; ++b) {
            strings.Render(Params(0.0f, structure, 1.0f, 1.0f, b % 100 == 0 ? 3 : 2, 1.0f), out.data(), aux.data(), 32);
            for (float x : out) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 100.0f) << structure;
        }
    }
}

}  // namespace
