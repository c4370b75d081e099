// The rules particular to each macro-oscillator engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <set>
#include <vector>

#include "dsp/mosc/ChordEngine.h"
#include "dsp/mosc/FMEngine.h"
#include "dsp/mosc/NoiseEngine.h"
#include "dsp/mosc/ParticleEngine.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/SwarmEngine.h"
#include "dsp/mosc/VariableShapeOscillator.h"
#include "dsp/mosc/VirtualAnalogEngine.h"
#include "dsp/mosc/WaveshapingEngine.h"
#include "tests/dsp/FrequencyAnalysis.h"
#include "tests/dsp/MoscTestSupport.h"

namespace {

using mosc::EngineParameters;
using mosc_test::Render;
using mosc_test::Standalone;
using mosc_test::VoiceFixture;

// The floats run note, timbre, morph, harmonics, so the last one in a call picks the chord, the FM
// ratio or the detuning, depending on the engine. Accent is not set here. Without a fifth argument
// the trigger input counts as unpatched; tests of struck behaviour pass 0 (patched and low) or a
// rising edge.
EngineParameters Params(float note, float timbre, float morph, float harmonics, int trigger = mosc::kTriggerUnpatched) {
    EngineParameters p;
    p.note = note;
    p.timbre = timbre;
    p.morph = morph;
    p.harmonics = harmonics;
    p.trigger = trigger;
    return p;
}

// An empty vector gives 0 / 0, a NaN, which fails whatever comparison it is used in.
double Rms(const std::vector<float>& x) {
    double s = 0.0;
    for (float v : x) s += double(v) * v;
    return std::sqrt(s / x.size());
}

// Magnitudes of a Blackman-Harris windowed spectrum of the first n samples (n a power of two).
std::vector<double> Spectrum(const std::vector<float>& x, size_t n) {
    // x must hold at least n samples; callers cut the settled tail of a render to exactly that
    // length first.
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n rather than n - 1 makes the window periodic over the transform, so its
        // main lobe reaches exactly four bins to either side of a partial.
        const double t = 2.0 * M_PI * i / n;
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    spectrum::fft(a);
    std::vector<double> m(n / 2);
    // Real input mirrors its upper half, so the lower n / 2 bins are enough; bin i stands for i /
    // n cycles per sample. The magnitudes are not normalised, so callers compare them only as
    // ratios.
    for (size_t i = 0; i < n / 2; ++i) m[i] = std::abs(a[i]);
    return m;
}

// The largest magnitude of the bins farther than 6 bins from every multiple k f (k in `allowed`),
// relative to the largest magnitude overall.
double StrayEnergy(const std::vector<double>& m, double f, size_t n, const std::set<int>& allowed) {
    // f is in cycles per sample, so f * n is the fundamental in bins. The loop starts at bin 1,
    // which keeps a constant offset out of both maxima.
    double peak = 0.0, stray = 0.0;
    for (size_t b = 1; b < m.size(); ++b) {
        peak = std::max(peak, m[b]);
        // With f = 0.005 and n = 16384 the fundamental lies at bin 81.92. Bin 165 is then 2.01
        // fundamentals, k is 2, and its distance from 163.84 is 1.16 bins: near, provided 2 is
        // allowed.
        const double harmonic = b / (f * n);
        const int k = static_cast<int>(std::lround(harmonic));
        // Six bins cover the window's main lobe. Harmonics must lie more than 12 bins apart, or
        // these zones would meet and nothing could count as stray. A harmonic missing from the set
        // is stray even when hit exactly.
        const bool near = std::fabs(b - k * f * n) <= 6.0 && allowed.count(k);
        if (!near) stray = std::max(stray, m[b]);
    }
    // A silent signal gives 0 / 0 here, and NaN fails EXPECT_LT, so silence cannot pass for a pure
    // spectrum.
    return stray / peak;
}

// ---------------------------------------------------------------- virtual analog

TEST(MoscVirtualAnalog, DetuningRestsOnItsIntervalsAndIsSymmetric) {
    using mosc::VirtualAnalogEngine;
    EXPECT_FLOAT_EQ(VirtualAnalogEngine::ComputeDetuning(0.5f), 0.0f);
    EXPECT_NEAR(VirtualAnalogEngine::ComputeDetuning(0.0f), -24.01f, 1e-4);
    EXPECT_NEAR(VirtualAnalogEngine::ComputeDetuning(1.0f), 24.01f, 1e-4);
    const float intervals[] = {7.01f, 12.01f, 19.01f};
    for (int i = 1; i <= 3; ++i) {
        const float a = i / 3.9999f;  // the table point
        // Inverts a = 2.05 h - 1.025 to find the harmonics setting for a table point. For i = 1, a
        // is 0.25001 and h is 0.62195; the mirrored setting 1 - h gives -a and so the negative
        // interval.
        const float h = (a + 1.025f) / 2.05f;
        EXPECT_NEAR(VirtualAnalogEngine::ComputeDetuning(h), intervals[i - 1], 1e-3);
        EXPECT_NEAR(VirtualAnalogEngine::ComputeDetuning(1.0f - h), -intervals[i - 1], 1e-3);
        // Between the points it moves on: a quarter step away it is no longer on the interval.
        const float beside = (a + 0.25f / 3.9999f + 1.025f) / 2.05f;
        EXPECT_GT(std::fabs(VirtualAnalogEngine::ComputeDetuning(beside) - intervals[i - 1]), 0.1f);
    }
}

TEST(MoscVirtualAnalog, AuxIsHalfTheDifferenceOfTheDetunedPair) {
    // Without detuning the two oscillators are the same, so aux is silent; detuned, it sounds.
    auto fixture = std::make_unique<VoiceFixture>();
    // Harmonics 0.5 is the setting where ComputeDetuning returns 0.
    const auto unison = Render(fixture->voice, 0, Params(60.0f, 0.3f, 0.3f, 0.5f), 4096);
    for (float x : unison.aux) ASSERT_NEAR(x, 0.0f, 1e-6f);
    auto detuned_fixture = std::make_unique<VoiceFixture>();
    // Harmonics 0.8 gives a = 0.615, between the 12.01 and 19.01 table points, so the pair is well
    // apart. The fresh fixture keeps the unison render's state out of this one.
    const auto detuned = Render(detuned_fixture->voice, 0, Params(60.0f, 0.3f, 0.3f, 0.8f), 4096);
    EXPECT_GT(Rms(detuned.aux), 0.1);
}

TEST(MoscVirtualAnalog, SlaveAtAQuarterOfTheRateIsASymmetricPulse) {
    // Width asked 0.1, but a slave at 0.25 cycles per sample can only play width 0.5: a square
    // wave alternating every two samples.
    mosc::VariableShapeOscillator osc;
    osc.Init();
    std::vector<float> out(1024);
    for (size_t at = 0; at < out.size(); at += 32) osc.Render(0.25f, 0.25f, 0.1f, 1.0f, out.data() + at, 32);
    double mean = 0.0;
    // The mean reveals the width: a pulse between -1 and 1 that is high for a tenth of its cycle
    // averages -0.8, a square wave 0. The first 512 samples are left out as start-up.
    for (size_t i = 512; i < out.size(); ++i) mean += out[i];
    EXPECT_NEAR(mean / 512.0, 0.0, 0.02);
}

// ---------------------------------------------------------------- waveshaping

TEST(MoscWaveshaping, TimbreZeroKeepsTheFolderAtRestAndNoOvertones) {
    for (float f : {0.001f, 0.01f, 0.1f})
        for (float h : {0.0f, 0.5f, 1.0f})
            for (float m : {0.0f, 0.5f, 1.0f}) {
                // Timbre is the third argument. Asking for the targets directly, without
                // rendering, shows the resting gains do not depend on pitch, harmonics or morph in
                // the 27 combinations.
                const auto t = mosc::WaveshapingEngine::ComputeTargets(f, h, 0.0f, m);
                EXPECT_FLOAT_EQ(t.wavefolder_gain, 0.03f);
                EXPECT_FLOAT_EQ(t.overtone_gain, 0.0f);
            }
}

// ---------------------------------------------------------------- FM

TEST(MoscFm, RatioRunsFromAnOctaveDownToThreeOctavesUpInsideItsTable) {
    // Ratios are in semitones. Harmonics 30 / 128 is the point of ratio 1, which the sub-octave
    // test below relies on.
    EXPECT_FLOAT_EQ(mosc::FMEngine::Ratio(0.0f), -12.0f);
    EXPECT_FLOAT_EQ(mosc::FMEngine::Ratio(30.0f / 128.0f), 0.0f);
    EXPECT_FLOAT_EQ(mosc::FMEngine::Ratio(1.0f), 36.0f);
}

TEST(MoscFm, AuxIsTheSubOctave) {
    auto fixture = std::make_unique<VoiceFixture>();
    const auto r = Render(fixture->voice, 2, Params(69.0f, 0.4f, 0.5f, 30.0f / 128.0f), 16384);
    const std::vector<float> aux(r.aux.begin() + 4096, r.aux.end());
    // Periods are in samples: two cycles of the played note make one cycle of aux.
    const double expected = 2.0 / mosc::NoteToFrequency(69.0f);
    EXPECT_NEAR(mosc_test::Cents(expected, mosc_test::MeasurePeriod(aux, expected)), 0.0, 3.0);
    // A tone at the played note would also repeat after two of its own cycles and pass the check
    // above. Demanding a clear mismatch at half the period rules that out.
    EXPECT_GT(mosc_test::PeriodicityError(aux, expected / 2.0, 4096), 0.1);
}

// ---------------------------------------------------------------- additive

TEST(MoscAdditive, OutHoldsOnlyHarmonicsAndAuxOnlyTheOrganSet) {
    auto fixture = std::make_unique<VoiceFixture>();
    const float note = 57.0f;
    // Only the last 16384 of these samples are analysed, so the start of the sound, with its
    // changing levels, does not smear the spectrum.
    const auto r = Render(fixture->voice, 4, Params(note, 0.4f, 0.0f, 0.3f), 160000);
    const size_t n = 16384;
    const double f = mosc::NoteToFrequency(note);
    const std::vector<float> out(r.out.end() - n, r.out.end()), aux(r.aux.end() - n, r.aux.end());
    std::set<int> all;
    for (int k = 1; k <= 24; ++k) all.insert(k);
    EXPECT_LT(StrayEnergy(Spectrum(out, n), f, n, all), 1e-3);
    // Harmonics 5, 7 and 9, among others, count as stray for aux. The check bounds what is outside
    // the set; it does not require each member to sound.
    const std::set<int> organ = {1, 2, 3, 4, 6, 8, 10, 12};
    EXPECT_LT(StrayEnergy(Spectrum(aux, n), f, n, organ), 1e-3);
}

// ---------------------------------------------------------------- wavetable

TEST(MoscWavetable, AuxSitsOnAGridOfThirtySeconds) {
    auto fixture = std::make_unique<VoiceFixture>();
    const auto r = Render(fixture->voice, 5, Params(48.0f, 0.7f, 0.3f, 0.6f), 4096);
    double rms = 0.0;
    for (float x : r.aux) {
        // Multiplying by 32 is exact in binary floating point, so strict equality is fair: 0.71875
        // gives 23 and passes, 0.7 gives 22.4 and fails.
        ASSERT_EQ(x * 32.0f, std::trunc(x * 32.0f));
        rms += x * x;
    }
    // Silence lies on the grid too, so the sum of squares must show that aux played something.
    EXPECT_GT(rms, 0.0);
}

// ---------------------------------------------------------------- chord

TEST(MoscChord, ChordChoiceHasHysteresis) {
    Standalone<mosc::ChordEngine> chord;
    float out[32], aux[32];
    // One engine serves all the calls, and each result depends on the chord chosen before it, so
    // the order of the expectations below matters.
    auto play = [&](float harmonics) {
        chord.Render(Params(60.0f, 0.0f, 0.0f, harmonics), out, aux, 32);
        return chord.engine.chord_index();
    };
    EXPECT_EQ(play(0.0f), 0);
    EXPECT_EQ(play(1.0f), 10);
    EXPECT_EQ(play(3.0f / 10.2f), 3);
    // The boundary between chords 3 and 4 lies at 3.5 steps; it takes a quarter step past it.
    EXPECT_EQ(play(3.7f / 10.2f), 3);
    // Going up, the switch from 3 to 4 comes at 3.75 steps: 3.7 stays, 3.8 moves.
    EXPECT_EQ(play(3.8f / 10.2f), 4);
    // Coming back, the switch lies at 3.25 steps, so 3.3 still holds chord 4 and 3.2 releases it.
    EXPECT_EQ(play(3.3f / 10.2f), 4);
    EXPECT_EQ(play(3.2f / 10.2f), 3);
}

TEST(MoscChord, RendersStraightAfterInitWithValidRatios) {
    Standalone<mosc::ChordEngine> chord;  // Init alone: nothing else fills the ratios
    // Starting from zero makes a ratio that is never written fail the r > 0 check.
    float ratios[5] = {}, amplitudes[5] = {};
    chord.engine.ComputeChordInversion(9, 0.0f, ratios, amplitudes);
    for (float r : ratios) EXPECT_TRUE(std::isfinite(r) && r > 0.0f);
    float out[32], aux[32];
    chord.Render(Params(60.0f, 0.3f, 0.7f, 0.5f), out, aux, 32);
    for (float x : out) EXPECT_TRUE(std::isfinite(x));
}

TEST(MoscChord, TimbreZeroSplitsNoNoteAndPutsTheRootInOneSlot) {
    Standalone<mosc::ChordEngine> chord;
    for (int c = 0; c < mosc::ChordEngine::kChordNumChords; ++c) {
        float ratios[5] = {}, amplitudes[5] = {};
        const int mask = chord.engine.ComputeChordInversion(c, 0.0f, ratios, amplitudes);
        int quarter = 0;
        // Four notes at 0.25 each share five slots, so exactly one slot stays below that level.
        // The exact comparison works because 0.25 has an exact float value.
        for (float a : amplitudes) quarter += a == 0.25f;
        EXPECT_EQ(quarter, 4);
        EXPECT_EQ(__builtin_popcount(mask), 2) << "root slot and its empty split partner";
    }
    // Half-way through a step, the split note shares its level between two slots an octave apart.
    float ratios[5] = {}, amplitudes[5] = {};
    chord.engine.ComputeChordInversion(9, 0.5f / 20.0f, ratios, amplitudes);
    EXPECT_FLOAT_EQ(amplitudes[0] + amplitudes[4], 0.25f);
    EXPECT_FLOAT_EQ(ratios[4], 2.0f * ratios[0]);
}

TEST(MoscChord, AtTimbreZeroThePeriodIsTheRootTwoOctavesDown) {
    // Chord 0 (octaves) on divide-down voices with a sawtooth registration: every note sits two
    // octaves under the played note, and the voices are tuned 0.998 of it.
    auto fixture = std::make_unique<VoiceFixture>();
    const auto r = Render(fixture->voice, 6, Params(69.0f, 0.0f, 0.4f, 0.0f), 24576);
    const std::vector<float> out(r.out.begin() + 8192, r.out.end());
    // The 0.998 tuning is about 3.5 cents flat, more than the 3 cents allowed below, so leaving it
    // out of the expected period would fail the test.
    const double expected = 4.0 / (0.998 * mosc::NoteToFrequency(69.0f));
    EXPECT_NEAR(mosc_test::Cents(expected, mosc_test::MeasurePeriod(out, expected)), 0.0, 3.0);
    // Rules out a tone only one octave down, which would repeat at the expected period as well.
    EXPECT_GT(mosc_test::PeriodicityError(out, expected / 2.0, 4096), 0.1);
}

TEST(MoscChord, DivideDownVoiceNeedingMoreThanSevenHalvingsIsSilent) {
    mosc::StringSynthOscillator osc;
    osc.Init();
    const float registration[7] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float out[32] = {};
    osc.Render(10.0f, registration, 1.0f, out, 32);  // 8 x f = 80: eight halvings to get under 0.5
    for (float x : out) EXPECT_EQ(x, 0.0f);
    // The same oscillator and registration at a playable pitch: 8 x 0.2 = 1.6 needs two halvings,
    // to 0.4. It shows that the silence above came from the pitch and does not last.
    osc.Render(0.2f, registration, 1.0f, out, 32);
    double energy = 0.0;
    for (float x : out) energy += x * x;
    EXPECT_GT(energy, 0.0);
}

// ---------------------------------------------------------------- swarm

TEST(MoscSwarm, ATriggerInBurstModeStartsEveryGrainTogether) {
    Standalone<mosc::SwarmEngine> swarm;
    float out[32], aux[32];
    // Trigger 0 means patched but low, so the engine runs in burst mode with no strike yet and the
    // grains can drift apart before the edge.
    for (int b = 0; b < 20; ++b) swarm.Render(Params(60.0f, 0.5f, 0.2f, 0.5f, 0), out, aux, 32);
    swarm.Render(Params(60.0f, 0.5f, 0.2f, 0.5f, mosc::kTriggerRisingEdge), out, aux, 32);
    for (int i = 0; i < mosc::SwarmEngine::kNumSwarmVoices; ++i) {
        const auto& e = swarm.engine.voice(i).envelope();
        EXPECT_FLOAT_EQ(e.phase(), 0.5f);
        EXPECT_GE(e.fm(), 12.8f);
        EXPECT_LE(e.fm(), 16.0f);
    }
}

TEST(MoscSwarm, SmallestGrainSizeRunsWithoutWindowsAtFullAmplitude) {
    Standalone<mosc::SwarmEngine> swarm;
    float out[32], aux[32];
    // The trigger is unpatched here, and the 12800 samples give each envelope time to come within
    // the tolerance of full amplitude.
    for (int b = 0; b < 400; ++b) swarm.Render(Params(60.0f, 0.5f, 1.0f, 0.5f), out, aux, 32);
    for (int i = 0; i < mosc::SwarmEngine::kNumSwarmVoices; ++i)
        EXPECT_NEAR(swarm.engine.voice(i).envelope().amplitude(), 1.0f, 1e-4f);
}

// ---------------------------------------------------------------- noise

TEST(MoscNoise, ClockAtHalfTheRateOrAboveGivesRawNoise) {
    dspkit::Random random;
    random.Seed(3);
    mosc::ClockedNoise noise;
    noise.Init();
    std::vector<float> out(2048);
    for (size_t at = 0; at < out.size(); at += 32) noise.Render(false, 0.5f, out.data() + at, 32, random);
    // Once the frequency has ramped up, each output is the fresh draw of its sample.
    dspkit::Random replay;
    // The replay matches only because the noise takes one draw per sample from a generator nothing
    // else uses.
    replay.Seed(3);
    for (size_t i = 0; i < out.size(); ++i) {
        // Drawn for the skipped samples as well; otherwise the replay would fall 64 values behind.
        const float r = replay.GetSample();
        if (i >= 64) {
            ASSERT_NEAR(out[i], r, 1e-5f) << i;
        }
    }
    // Slow clocks hold their value between steps.
    std::vector<float> slow(2048);
    for (size_t at = 0; at < slow.size(); at += 32) noise.Render(false, 0.01f, slow.data() + at, 32, random);
    int unchanged = 0;
    // Starting half-way skips the clock's ramp down from 0.5. At 0.01 ticks per sample the 1023
    // comparisons span about ten steps, so over 900 equal neighbours leaves room for each step to
    // spread over several samples.
    for (size_t i = 1025; i < slow.size(); ++i) unchanged += slow[i] == slow[i - 1];
    EXPECT_GT(unchanged, 900);
}

TEST(MoscNoise, HarmonicsMorphsTheFilterFromLowPassToHighPass) {
    // Share of the energy above a quarter of the sample rate, with the filter at note 84.
    auto high_share = [](float harmonics) {
        auto fixture = std::make_unique<VoiceFixture>();
        const auto r = Render(fixture->voice, 9, Params(84.0f, 1.0f, 0.0f, harmonics), 16384);
        const size_t n = 8192;
        const std::vector<float> x(r.out.end() - n, r.out.end());
        const auto m = Spectrum(x, n);
        double hi = 0.0, all = 0.0;
        for (size_t b = 1; b < m.size(); ++b) {
            all += m[b] * m[b];
            // n / 8 is bin 1024 of the 4096 kept, or 0.125 cycles per sample.
            if (b > n / 8) hi += m[b] * m[b];
        }
        return hi / all;
    };
    const double low_pass = high_share(0.0f), band_pass = high_share(0.5f), high_pass = high_share(1.0f);
    EXPECT_LT(low_pass, 0.05);
    EXPECT_GT(high_pass, 0.2);
    // The middle setting has no fixed bound; it only has to fall between the two ends.
    EXPECT_LT(low_pass, band_pass);
    EXPECT_LT(band_pass, high_pass);
}

// ---------------------------------------------------------------- particle

TEST(MoscParticle, ImpulsesArriveAtTheirDensity) {
    for (float timbre : {0.8f, 1.0f}) {
        Standalone<mosc::ParticleEngine> particle;
        const size_t samples = 96000;
        std::vector<float> out(32), aux(32);
        size_t impulses = 0;
        for (size_t at = 0; at < samples; at += 32) {
            particle.Render(Params(60.0f, timbre, 0.7f, 0.3f), out.data(), aux.data(), 32);
            // Each nonzero aux sample counts as one impulse, so impulses landing on the same
            // sample count once.
            for (float x : aux) impulses += x != 0.0f;
        }
        // Density is per particle and per sample, hence both factors. Arrivals are random, so the
        // count is held only to within 15 percent over the 96000 samples.
        const double expected = mosc::ParticleEngine::kNumParticles * samples * mosc::ParticleEngine::Density(timbre);
        EXPECT_NEAR(impulses / expected, 1.0, 0.15) << timbre;
    }
    // Timbre 0: (note-to-frequency(60))^2 / 6 per sample, a few impulses a second.
    EXPECT_NEAR(mosc::ParticleEngine::Density(0.0f), std::pow(mosc::NoteToFrequency(60.0f), 2.0f) / 6.0f, 1e-12);
}

}  // namespace
