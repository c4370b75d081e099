// The drum engines: strikes of the accent's strength, the steady tones of sustain, the
// synthetic kick's phase hold, the synthetic snare's hold, and the hi-hat's clocked noise.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/mosc/BassDrumEngine.h"
#include "dsp/mosc/HiHatEngine.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/SnareDrumEngine.h"
#include "tests/dsp/MoscTestSupport.h"

namespace {

using mosc::EngineParameters;
using mosc_test::Standalone;

EngineParameters Params(float tone, float decay, float harmonics, int trigger, float accent) {
    EngineParameters p;
    p.note = 48.0f;
    p.timbre = tone;
    p.morph = decay;
    p.harmonics = harmonics;
    p.trigger = trigger;
    p.accent = accent;
    return p;
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
    double s = 0.0;
    for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / (to - from));
}

TEST(MoscDrums, SustainPlaysASteadyToneAtAccentTimesDecay) {
    // Each drum's two models, unpatched: the level holds instead of dying away, grows with
    // accent x decay, and is silent at accent 0.
    for (int engine : {13, 14, 15}) {
        for (bool aux : {false, true}) {
            SCOPED_TRACE(std::string(mosc::EngineName(engine)) + (aux ? " aux" : " out"));
            auto level = [&](float accent, float decay, double* drift) {
                auto fixture = std::make_unique<mosc_test::VoiceFixture>();
                const auto r = mosc_test::Render(fixture->voice, engine, Params(0.5f, decay, 0.5f, 2, accent), 48000);
                const auto& x = aux ? r.aux : r.out;
                const double early = Rms(x, 8000, 16000), late = Rms(x, 40000, 48000);
                if (drift) *drift = late / early;
                return late;
            };
            double drift = 0.0;
            const double full = level(1.0f, 0.6f, &drift);
            EXPECT_GT(full, 1e-3);
            EXPECT_NEAR(drift, 1.0, 0.1) << "a sustained tone holds its level";
            EXPECT_LT(level(0.5f, 0.6f, nullptr), 0.9 * full);
            EXPECT_LT(level(1.0f, 0.3f, nullptr), 0.9 * full);
            EXPECT_LT(level(0.0f, 0.6f, nullptr), 1e-3 * full + 1e-6);
        }
    }
    // The analog kick's sustained tone is a sine of amplitude accent x decay at the note.
    mosc::AnalogBassDrum kick;
    kick.Init();
    const float f0 = mosc::NoteToFrequency(48.0f);
    std::vector<float> out(24000);
    for (size_t at = 0; at < out.size(); at += 32) kick.Render(true, false, 0.8f, f0, 1.0f, 0.5f, 0.0f, 0.0f, out.data() + at, 32);
    EXPECT_NEAR(Rms(out, 12000, 24000) * std::sqrt(2.0), 0.8 * 0.5, 0.01);
}

TEST(MoscDrums, AStrikeTakesItsStrengthFromTheAccent) {
    struct Strike {
        float accent, pulse, envelope;
    };
    for (const Strike& s : {Strike{0.0f, 3.0f, 0.3f}, Strike{1.0f, 10.0f, 1.0f}}) {
        SCOPED_TRACE(s.accent);
        float out[32], aux[32];
        Standalone<mosc::BassDrumEngine> kick;
        kick.Render(Params(0.5f, 0.5f, 0.5f, mosc::kTriggerRisingEdge, s.accent), out, aux, 32);
        EXPECT_FLOAT_EQ(kick.engine.analog().pulse_height(), s.pulse);
        EXPECT_FLOAT_EQ(kick.engine.synthetic().body_envelope(), s.envelope) << "held for the first 48 samples";

        Standalone<mosc::SnareDrumEngine> snare;
        snare.Render(Params(0.5f, 0.5f, 0.5f, mosc::kTriggerRisingEdge, s.accent), out, aux, 32);
        EXPECT_FLOAT_EQ(snare.engine.analog().pulse_height(), s.pulse);
        EXPECT_FLOAT_EQ(snare.engine.synthetic().snare_amplitude(), s.envelope) << "held while the snare holds";

        // The hi-hat's envelope starts at (0.3 + 0.7 accent)(1.5 + 0.5 (1 - decay)) and has
        // taken one step of its decay after one sample.
        Standalone<mosc::HiHatEngine> hat;
        hat.Render(Params(0.5f, 1.0f, 0.5f, mosc::kTriggerRisingEdge, s.accent), out, aux, 1);
        const float step = 1.0f - 0.003f * dspkit::SemitonesToRatio(-84.0f);
        EXPECT_NEAR(hat.engine.first().envelope(), s.envelope * 1.5f * step, 1e-6f);
    }
}

TEST(MoscDrums, SyntheticKickHoldsItsPhaseAtAQuarterFor62Samples) {
    mosc::SyntheticBassDrum kick;
    kick.Init();
    dspkit::Random random;
    random.Seed(1);
    const float f0 = mosc::NoteToFrequency(40.0f);
    float out[1];
    kick.Render(false, true, 1.0f, f0, 0.5f, 0.5f, 0.2f, 1.0f, 0.5f, out, 1, random);
    int held = 1;
    while (kick.phase() == 0.25f && held < 200) {
        kick.Render(false, false, 1.0f, f0, 0.5f, 0.5f, 0.2f, 1.0f, 0.5f, out, 1, random);
        held += kick.phase() == 0.25f;
    }
    EXPECT_EQ(held, 62);
}

TEST(MoscDrums, SyntheticSnareHoldsItsNoiseLongerWithDecay) {
    for (float decay : {0.0f, 1.0f}) {
        mosc::SyntheticSnareDrum snare;
        snare.Init();
        dspkit::Random random;
        random.Seed(1);
        float out[1];
        snare.Render(false, true, 1.0f, 0.005f, 0.5f, decay, 0.5f, out, 1, random);
        int held = 1;
        while (snare.snare_amplitude() == 1.0f && held < 5000) {
            snare.Render(false, false, 1.0f, 0.005f, 0.5f, decay, 0.5f, out, 1, random);
            ++held;
        }
        EXPECT_EQ(held - 1, decay == 0.0f ? 1920 : 3360);
    }
}

TEST(MoscDrums, HiHatAtFullNoisinessIsClockedNoiseAtSixteenTimesTheNote) {
    // With noisiness 1 the metallic source no longer matters: a hi-hat over the square-wave
    // source and one over the ring-modulated source play the same samples.
    using Square = mosc::HiHat<mosc::SquareNoise, mosc::SwingVCA, true>;
    using Ring = mosc::HiHat<mosc::RingModNoise, mosc::SwingVCA, true>;
    const float f0 = mosc::NoteToFrequency(60.0f);
    auto render = [&](auto& hat, float noisiness, dspkit::Random& random) {
        hat.Init();
        std::vector<float> out(4096);
        float t1[32], t2[32];
        for (size_t at = 0; at < out.size(); at += 32)
            hat.Render(true, at == 0, 1.0f, f0, 0.5f, 0.8f, noisiness, t1, t2, out.data() + at, 32, random);
        return out;
    };
    Square square;
    Ring ring;
    dspkit::Random a, b;
    a.Seed(9);
    b.Seed(9);
    // The same to within the rounding of a blend at its end point.
    auto difference = [](const std::vector<float>& x, const std::vector<float>& y) {
        float d = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) d = std::max(d, std::fabs(x[i] - y[i]));
        return d;
    };
    EXPECT_LT(difference(render(square, 1.0f, a), render(ring, 1.0f, b)), 1e-6f);
    a.Seed(9);
    b.Seed(9);
    EXPECT_GT(difference(render(square, 0.5f, a), render(ring, 0.5f, b)), 1e-3f);

    // The noise draws one value per clock tick: 16 f0 per sample.
    dspkit::Random counted;
    counted.Seed(9);
    render(square, 1.0f, counted);
    dspkit::Random replay;
    replay.Seed(9);
    int draws = 0;
    while (replay.state() != counted.state() && draws < 100000) {
        replay.GetWord();
        ++draws;
    }
    EXPECT_NEAR(draws, 16.0 * f0 * 4096, 1.0);
}

}  // namespace
