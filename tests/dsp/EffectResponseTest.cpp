// Every effect, through the host, at the rates a host may run: an impulse gives a finite
// response that dies away, and a block of NaN leaves the effect's state finite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FxTestSupport.h"
#include "dsp/CIEffect.h"

namespace {

using fxtest::Block;

// One row of the table both tests walk: sub picks the effect's values when building a host, id is
// what effectRuns() is asked about, and name only labels failures.
struct EffectCase {
    const char* name;
    int sub;
    unsigned id;
};

const EffectCase kEffects[] = {
    {"distortion", CIEffect::kSubDistortion, CIEffect::kDistortion},
    {"equalizer", CIEffect::kSubEqualizer, CIEffect::kEqualizer},
    {"phaser", CIEffect::kSubPhaser, CIEffect::kPhaser},
    {"flanger", CIEffect::kSubFlanger, CIEffect::kFlanger},
    {"delay", CIEffect::kSubDelay, CIEffect::kDelay},
    {"chorus", CIEffect::kSubChorus, CIEffect::kChorus},
    {"reverb", CIEffect::kSubReverb, CIEffect::kReverb},
};

constexpr int id(int sub, int index) {
    return CIModule::makeId(6, sub, index);
}

// A host with only this effect on, with an audible tail, settled.
std::unique_ptr<CIEffect> hostWith(const EffectCase& fx) {
    auto host = std::make_unique<CIEffect>();
    host->restoreDefault();
    host->setValue(id(fx.sub, 0), 1.0f);
    if (fx.sub == CIEffect::kSubDelay) {
        host->setValue(id(fx.sub, 3), 0.1f);  // 118 ms
        host->setValue(id(fx.sub, 4), 0.12f);
        host->setValue(id(fx.sub, 5), 0.7f);
    }
    // Value 5 is the mid gain: 0.5 would be 0 dB, 1.0 gives +20 dB.
    if (fx.sub == CIEffect::kSubEqualizer) host->setValue(id(fx.sub, 5), 1.0f);  // a resonant bump
    if (fx.sub == CIEffect::kSubFlanger) host->setValue(id(fx.sub, 3), 0.9f);    // strong feedback
    if (fx.sub == CIEffect::kSubChorus) host->setValue(id(fx.sub, 3), 0.9f);
    // Silent blocks let the switch's crossfade and any smoothed values come to rest, so the tests
    // measure the effect and not its fade-in.
    for (int b = 0; b < 1000; ++b) {
        Block block;
        host->processBlock(block.ch, kBlockFrames);
    }
    return host;
}

class EffectResponse : public ::testing::TestWithParam<float> {};

TEST_P(EffectResponse, ImpulseGivesAFiniteDecayingResponse) {
    // Must come before hostWith(): a host takes the rate in force when it is built.
    fxtest::RateScope rate(GetParam());
    for (const auto& fx : kEffects) {
        auto host = hostWith(fx);
        // An effect left off could hand the impulse through dry and still meet the limits below.
        ASSERT_TRUE(host->effectRuns(fx.id)) << fx.name;
        const int blocks = static_cast<int>(3.0f * SAMPLERATE / kBlockFrames);
        float early = 0.0f, late = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            Block block;
            if (b == 0) block.l[0] = block.r[0] = 1.0f;
            host->processBlock(block.ch, kBlockFrames);
            // Checked before the peaks, since std::max keeps its first argument when the second is
            // NaN and would hide it.
            ASSERT_TRUE(block.finite()) << fx.name << " at " << GetParam();
            if (b < blocks / 6) early = std::max(early, block.peak());
            // Of the three seconds run, early covers the first half second and late the last. The
            // multiplication comes first, as 5 / 6 alone is 0 in integers.
            if (b > blocks * 5 / 6) late = std::max(late, block.peak());
        }
        EXPECT_GT(early, 1e-3f) << fx.name << " at " << GetParam();
        // Relative to the early peak, so 60 dB of decay is asked of loud and soft effects alike.
        EXPECT_LT(late, 1e-3f * early) << fx.name << " at " << GetParam();
    }
}

TEST_P(EffectResponse, NaNInputLeavesTheStateFinite) {
    fxtest::RateScope rate(GetParam());
    for (const auto& fx : kEffects) {
        auto host = hostWith(fx);
        fxtest::Noise noise;
        for (int b = 0; b < 300; ++b) {
            Block block;
            noise.fill(block);
            // By now 100 blocks of noise have filled the state. One block is NaN throughout, the
            // next has a single NaN on the left only, and even these two must come out finite.
            if (b == 100) block.fill(NAN, NAN);
            if (b == 101) block.l[5] = NAN;
            host->processBlock(block.ch, kBlockFrames);
            ASSERT_TRUE(block.finite()) << fx.name << " block " << b << " at " << GetParam();
        }
        // Silence afterwards still gives finite, and finally quiet, output.
        float last = 0.0f;
        for (int b = 0; b < static_cast<int>(3.0f * SAMPLERATE / kBlockFrames); ++b) {
            Block block;
            host->processBlock(block.ch, kBlockFrames);
            ASSERT_TRUE(block.finite()) << fx.name;
            // Overwritten each time, so only the final block's peak is judged.
            last = block.peak();
        }
        EXPECT_LT(last, 1e-3f) << fx.name;
    }
}

// Test names allow no decimal point, hence the cast: 44100, not 44100.000000.
INSTANTIATE_TEST_SUITE_P(Rates, EffectResponse, ::testing::Values(44100.0f, 48000.0f, 96000.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

}  // namespace
