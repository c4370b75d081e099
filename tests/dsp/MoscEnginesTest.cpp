// The macro-oscillator engines as a whole: every engine over the range of notes, macros,
// trigger states and accents stays finite and bounded and repeats itself exactly from a seed;
// the pitched engines sound at their note at their steady settings, tuned for 48 kHz whatever
// the host rate is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "dsp/mosc/PitchTables.h"
#include "engine/EngineGlobals.h"
#include "tests/dsp/MoscTestSupport.h"

namespace {

using mosc::EngineParameters;
using mosc_test::Render;
using mosc_test::VoiceFixture;

constexpr int kEngines[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr float kNotes[] = {0.0f, 24.0f, 69.0f, 96.0f, 127.0f};
constexpr float kMacros[] = {0.0f, 0.5f, 1.0f};
constexpr int kTriggers[] = {0, mosc::kTriggerRisingEdge, mosc::kTriggerUnpatched,
                             mosc::kTriggerRisingEdge | mosc::kTriggerUnpatched};
constexpr float kAccents[] = {0.0f, 1.0f};
constexpr size_t kCaseSamples = 256;
// Far below a blow-up. The tonal engines peak near 1; noise and particle run hotter at low
// notes by design (their negative out gains leave their level to the voice's limiter).
constexpr float kBound = 64.0f;

// Runs every combination through one voice in a fixed order, returning every sample rendered
// and the largest magnitude seen.
struct Sweep {
    std::vector<float> samples;
    float peak = 0.0f;
    bool finite = true;
};

Sweep SweepEngine(int engine, uint32_t seed) {
    auto fixture = std::make_unique<VoiceFixture>(seed);
    Sweep sweep;
    for (float note : kNotes)
        for (float timbre : kMacros)
            for (float morph : kMacros)
                for (float harmonics : kMacros)
                    for (int trigger : kTriggers)
                        for (float accent : kAccents) {
                            EngineParameters p;
                            p.note = note;
                            p.timbre = timbre;
                            p.morph = morph;
                            p.harmonics = harmonics;
                            p.trigger = trigger;
                            p.accent = accent;
                            const auto r = Render(fixture->voice, engine, p, kCaseSamples);
                            for (const auto* channel : {&r.out, &r.aux})
                                for (float x : *channel) {
                                    sweep.finite = sweep.finite && std::isfinite(x);
                                    sweep.peak = std::max(sweep.peak, std::fabs(x));
                                    sweep.samples.push_back(x);
                                }
                        }
    return sweep;
}

TEST(MoscEngines, EveryEngineStaysFiniteBoundedAndRepeatsFromItsSeed) {
    for (int engine : kEngines) {
        SCOPED_TRACE(mosc::EngineName(engine));
        const Sweep first = SweepEngine(engine, 1234);
        EXPECT_TRUE(first.finite);
        EXPECT_LT(first.peak, kBound);
        EXPECT_GT(first.peak, 0.01f) << "the engine should make some sound";
        RecordProperty(std::string("peak_") + mosc::EngineName(engine), std::to_string(first.peak));
        std::printf("[ peak ] %-6s %.3f\n", mosc::EngineName(engine), first.peak);

        const Sweep second = SweepEngine(engine, 1234);
        ASSERT_EQ(first.samples.size(), second.samples.size());
        EXPECT_EQ(0, std::memcmp(first.samples.data(), second.samples.data(), first.samples.size() * sizeof(float)))
            << "two runs from the same seed differ";
    }
}

// The settings at which each tonal engine holds a plain, steady pitch.
struct TonalCase {
    int engine;
    float timbre, morph, harmonics;
    bool use_aux;
};
constexpr TonalCase kTonal[] = {
    {0, 0.0f, 0.0f, 0.5f, false},           // VA: the variable saw alone
    {1, 0.5f, 0.5f, 0.5f, false},           // WS
    {2, 0.5f, 0.5f, 30.0f / 128.0f, false}, // FM at ratio 1
    {3, 0.5f, 0.5f, 0.5f, false},           // GR: one grain per period
    {4, 0.1f, 0.3f, 0.2f, false},           // ADD
    {5, 0.0f, 0.0f, 0.0f, false},           // WT: the first wave
    {8, 0.5f, 1.0f, 0.0f, false},           // SWARM without spread or grains
    {7, 0.5f, 0.3f, 0.0f, false},           // SPEAK: the formant-filter synth
    {7, 0.5f, 0.3f, 1.0f / 6.0f, false},    // SPEAK: the locked-formant synth
    {7, 0.5f, 0.3f, 2.0f / 6.0f, false},    // SPEAK: the vowel lattice
    {13, 0.5f, 0.8f, 0.0f, false},          // BD: the analog drum's sustained sine
    {14, 0.3f, 0.8f, 0.0f, false},          // SNARE: the analog drum's two lower modes, no noise
};

std::vector<float> RenderSteady(int engine, const EngineParameters& p, bool use_aux) {
    auto fixture = std::make_unique<VoiceFixture>();
    const auto r = Render(fixture->voice, engine, p, 24576);
    const auto& x = use_aux ? r.aux : r.out;
    return std::vector<float>(x.begin() + 8192, x.end());
}

TEST(MoscEngines, TonalEnginesPlayNote69At440HzWhenTheRateIs48kHzAnd40425HzAt441kHz) {
    const float saved = SAMPLERATE;
    const double period = 1.0 / mosc::NoteToFrequency(69.0f);
    EXPECT_NEAR(mosc::NoteToFrequency(69.0f), 440.0 / 48000.0, 1e-7);
    for (const TonalCase& c : kTonal) {
        SCOPED_TRACE(mosc::EngineName(c.engine));
        EngineParameters p;
        p.note = 69.0f;
        p.timbre = c.timbre;
        p.morph = c.morph;
        p.harmonics = c.harmonics;
        p.trigger = mosc::kTriggerUnpatched;
        p.accent = 1.0f;  // the drums sustain at accent x decay
        for (float rate : {48000.0f, 44100.0f}) {
            SAMPLERATE = rate;  // the engines must not follow it
            const std::vector<float> x = RenderSteady(c.engine, p, c.use_aux);
            const double measured = mosc_test::MeasurePeriod(x, period);
            const double hz = rate / measured;
            EXPECT_NEAR(mosc_test::Cents(hz, rate == 48000.0f ? 440.0 : 404.25), 0.0, 3.0) << hz << " Hz";
            EXPECT_LT(mosc_test::PeriodicityError(x, measured, 4096), 0.05);
            EXPECT_GT(mosc_test::PeriodicityError(x, measured / 2.0, 4096), 0.1) << "sounds an octave up";
        }
    }
    SAMPLERATE = saved;
}

}  // namespace
