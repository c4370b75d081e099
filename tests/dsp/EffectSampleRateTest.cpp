// An effect host built at one rate and switched to another must behave as one built at the
// new rate: the plugin builds at 44.1 kHz and learns the host's rate afterwards. A rate change
// keeps every switch and crossfade, and clears what the delay lines held at the old rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FxTestSupport.h"
#include "dsp/CIEffect.h"

namespace {

using fxtest::Block;

constexpr int id(int sub, int index) {
    return CIModule::makeId(6, sub, index);
}

struct EffectSound {
    const char* name;
    int sub;
    unsigned effect;
    std::vector<std::pair<int, float>> values;  // index, value; index 0 switches the effect on
    float tempo;                                // 0: none given
};

// Each effect on, with settings whose sound depends on the rate.
const EffectSound kSounds[] = {
    {"distortion",
     CIEffect::kSubDistortion,
     CIEffect::kDistortion,
     {{0, 1}, {1, 2}, {2, 0.6f}, {3, 0.7f}, {4, 0.3f}},
     0},
    {"equalizer",
     CIEffect::kSubEqualizer,
     CIEffect::kEqualizer,
     {{0, 1}, {1, 0.8f}, {2, 0.4f}, {3, 0.2f}, {4, 0.6f}, {5, 0.9f}, {6, 0.5f}, {7, 0.7f}},
     0},
    {"phaser", CIEffect::kSubPhaser, CIEffect::kPhaser, {{0, 1}, {2, 0.8f}, {3, 0.6f}, {5, 0.7f}}, 0},
    {"flanger",
     CIEffect::kSubFlanger,
     CIEffect::kFlanger,
     {{0, 1}, {2, 0.7f}, {3, 0.8f}, {4, 0.5f}, {5, 0.6f}},
     0},
    {"chorus", CIEffect::kSubChorus, CIEffect::kChorus, {{0, 1}, {3, 0.7f}, {5, 0.6f}, {7, 1}}, 0},
    {"delay free",
     CIEffect::kSubDelay,
     CIEffect::kDelay,
     {{0, 1}, {1, 0}, {7, 0}, {3, 0.05f}, {4, 0.07f}, {5, 0.6f}, {6, 0.6f}},
     0},
    {"delay synced",
     CIEffect::kSubDelay,
     CIEffect::kDelay,
     {{0, 1}, {7, 1}, {3, 0.2f}, {4, 0.3f}, {5, 0.5f}},
     140},
    {"reverb",
     CIEffect::kSubReverb,
     CIEffect::kReverb,
     {{0, 1}, {1, 0.2f}, {2, 0.4f}, {3, 0.5f}, {4, 0.6f}, {5, 0.5f}, {10, 0.3f}},
     0},
};

std::unique_ptr<CIEffect> hostWith(const EffectSound& sound) {
    auto host = std::make_unique<CIEffect>();
    host->restoreDefault();
    if (sound.tempo > 0) host->setTempo(sound.tempo);
    for (const auto& [index, value] : sound.values) host->setValue(id(sound.sub, index), value);
    return host;
}

// What a host at `rate` makes of the rate-switched and the rate-built host's common input: an
// impulse, later a burst of noise, long enough for the slowest echo at 96 kHz to come back.
std::vector<float> response(CIEffect& host) {
    std::vector<float> out;
    fxtest::Noise noise;
    for (int b = 0; b < 400; ++b) {
        Block block;
        if (b == 0) block.l[0] = block.r[0] = 1.0f;
        if (b >= 40 && b < 46) noise.fill(block);
        host.processBlock(block.ch, kBlockFrames);
        out.insert(out.end(), std::begin(block.l), std::end(block.l));
        out.insert(out.end(), std::begin(block.r), std::end(block.r));
    }
    return out;
}

// Index of the first sample that differs, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() ? -1 : static_cast<long>(ia - a.begin());
}

class EffectSampleRate : public ::testing::TestWithParam<float> {};

TEST_P(EffectSampleRate, SwitchedHostSoundsLikeOneBuiltAtTheRate) {
    const float rate = GetParam();
    for (const EffectSound& sound : kSounds) {
        std::unique_ptr<CIEffect> switched, stale;
        {
            fxtest::RateScope built(44100.0f);
            switched = hostWith(sound);
            stale = hostWith(sound);
        }
        fxtest::RateScope scope(rate);
        switched->updateSamplerate();
        const auto native = hostWith(sound);

        const std::vector<float> expected = response(*native);
        EXPECT_EQ(firstDifference(response(*switched), expected), -1) << sound.name << " at " << rate;
        // Without the update the host keeps the rate it was built at, and this test sees it.
        EXPECT_NE(firstDifference(response(*stale), expected), -1) << sound.name << " at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EffectSampleRate, ::testing::Values(48000.0f, 96000.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// Crossfade position and direction of one effect of a host.
std::pair<float, float> crossfade(const CIEffect& host, unsigned effect) {
    switch (effect) {
        case CIEffect::kDistortion:
            return {host.m_Distortion.m_fSoftSwitch, host.m_Distortion.m_fFadeDelta};
        case CIEffect::kEqualizer:
            return {host.m_EQ.m_fSoftSwitch, host.m_EQ.m_fFadeDelta};
        case CIEffect::kPhaser:
            return {host.m_Phaser.m_fSoftSwitch, host.m_Phaser.m_fFadeDelta};
        case CIEffect::kFlanger:
            return {host.m_Flanger.m_fSoftSwitch, host.m_Flanger.m_fFadeDelta};
        case CIEffect::kChorus:
            return {host.m_Chorus.m_fSoftSwitch, host.m_Chorus.m_fFadeDelta};
        case CIEffect::kDelay:
            return {host.m_Delay.m_fSoftSwitch, host.m_Delay.m_fFadeDelta};
        default:
            return {host.m_Reflect.isOn() ? 1.0f : 0.0f, 0.0f};
    }
}

void run(CIEffect& host, int blocks, bool noisy) {
    fxtest::Noise noise;
    for (int b = 0; b < blocks; ++b) {
        Block block;
        if (noisy) noise.fill(block);
        host.processBlock(block.ch, kBlockFrames);
    }
}

// A rate change switches nothing on or off and starts no crossfade, whether the effect is on
// (fully faded in), off, or half way through a fade.
TEST(EffectSampleRateSwitches, SwitchesAndCrossfadesStayAsTheyAre) {
    fxtest::RateScope scope(44100.0f);
    for (const EffectSound& sound : kSounds) {
        for (int blocksBefore : {0, 50, 200}) {
            auto on = hostWith(sound);
            auto off = std::make_unique<CIEffect>();
            off->restoreDefault();
            run(*on, blocksBefore, true);
            run(*off, blocksBefore, true);
            const auto wasOn = crossfade(*on, sound.effect);
            const auto wasOff = crossfade(*off, sound.effect);

            fxtest::RateScope switched(96000.0f);
            on->updateSamplerate();
            off->updateSamplerate();
            EXPECT_EQ(crossfade(*on, sound.effect), wasOn) << sound.name << " after " << blocksBefore;
            EXPECT_EQ(crossfade(*off, sound.effect), wasOff) << sound.name << " after " << blocksBefore;
            EXPECT_TRUE(on->effectRuns(sound.effect)) << sound.name;
            if (sound.effect != CIEffect::kReverb) {
                EXPECT_FALSE(off->effectRuns(sound.effect)) << sound.name;
            }
            EXPECT_FALSE(off->m_Reflect.isOn());

            // The next block carries on from there: an effect that was fully in stays fully in.
            run(*on, 1, true);
            const float now = crossfade(*on, sound.effect).first;
            if (wasOn.first == 1.0f) {
                EXPECT_EQ(now, 1.0f) << sound.name;
            } else if (wasOn.first > 0.0f) {
                EXPECT_GT(now, wasOn.first) << sound.name;
            }
            run(*off, 1, true);
            EXPECT_EQ(crossfade(*off, sound.effect).first, 0.0f) << sound.name;
        }
    }
}

// What the lines held was written at the old rate and would come back at the wrong time: after
// the change, silence in gives silence out.
TEST(EffectSampleRateSwitches, LinesHoldNothingFromTheOldRate) {
    for (const EffectSound& sound : kSounds) {
        if (sound.effect != CIEffect::kFlanger && sound.effect != CIEffect::kChorus &&
            sound.effect != CIEffect::kDelay && sound.effect != CIEffect::kReverb)
            continue;
        std::unique_ptr<CIEffect> host;
        {
            fxtest::RateScope built(44100.0f);
            host = hostWith(sound);
            run(*host, 600, true);
        }
        fxtest::RateScope scope(96000.0f);
        host->updateSamplerate();
        float peak = 0.0f;
        for (int b = 0; b < 450; ++b) {
            Block block;
            host->processBlock(block.ch, kBlockFrames);
            peak = std::max(peak, block.peak());
        }
        EXPECT_LT(peak, 1e-6f) << sound.name;
    }
}

// The free delay time is in seconds: after a change to 96 kHz an echo comes back 11.8 v^2
// seconds later, counted at 96 kHz, and the repeats that ran at 44.1 kHz are gone.
TEST(EffectSampleRateSwitches, DelayEchoLandsAtTheNewRate) {
    std::unique_ptr<CIEffect> host;
    {
        fxtest::RateScope built(44100.0f);
        host = hostWith({"delay",
                         CIEffect::kSubDelay,
                         CIEffect::kDelay,
                         {{0, 1}, {1, 0}, {7, 0}, {2, 1}, {3, 0.1f}, {4, 0.1f}, {5, 0.5f}, {6, 1}},
                         0});
        run(*host, 800, true);  // fills the rings well past the new echo's distance
    }
    fxtest::RateScope scope(96000.0f);
    host->updateSamplerate();
    const long expected = std::lround(11.8 * 0.1f * 0.1f * 96000.0);  // 11328 samples
    std::vector<float> left;
    for (int b = 0; b < 400; ++b) {
        Block block;
        if (b == 0) block.l[0] = 1.0f;
        host->processBlock(block.ch, kBlockFrames);
        left.insert(left.end(), std::begin(block.l), std::end(block.l));
    }
    const long peakAt = std::max_element(left.begin(), left.end(),
                                         [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                        left.begin();
    EXPECT_NEAR(peakAt, expected, 1);
    EXPECT_GT(std::fabs(left[peakAt]), 0.3f);
    float before = 0.0f;
    // From sample 1: sample 0 holds the impulse itself, at the level the mix smoother leaves of it.
    for (long i = 1; i < expected - 8; ++i) before = std::max(before, std::fabs(left[i]));
    EXPECT_LT(before, 1e-6f);
}

// The tone cutoffs reach 10.24 kHz, past the whole band at the lowest rates the engine takes:
// noise through them stays in range there, and silence after it brings the output back down.
TEST(EffectSampleRateLow, ToneFiltersAtTheirTopCutoffStayBounded) {
    const EffectSound sounds[] = {
        {"distortion", CIEffect::kSubDistortion, CIEffect::kDistortion, {{0, 1}, {3, 1}, {4, 1}}, 0},
        {"reverb", CIEffect::kSubReverb, CIEffect::kReverb, {{0, 1}, {7, 1}, {8, 1}, {9, 1}}, 0},
    };
    for (float rate : {1000.0f, 8000.0f, 11025.0f}) {
        fxtest::RateScope scope(rate);
        for (const EffectSound& sound : sounds) {
            auto host = hostWith(sound);
            host->updateSamplerate();
            fxtest::Noise noise;
            float peak = 0.0f, tail = 0.0f;
            bool finite = true;
            for (int b = 0; b < 400; ++b) {
                Block block;
                if (b < 200) noise.fill(block);
                host->processBlock(block.ch, kBlockFrames);
                finite = finite && block.finite();
                peak = std::max(peak, block.peak());
                if (b == 399) tail = block.peak();
            }
            EXPECT_TRUE(finite) << sound.name << " at " << rate << " Hz";
            EXPECT_LT(peak, 10.0f) << sound.name << " at " << rate << " Hz";
            EXPECT_LT(tail, peak) << sound.name << " at " << rate << " Hz";
        }
    }
}

}  // namespace
