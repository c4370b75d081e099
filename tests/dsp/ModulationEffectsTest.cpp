// Phaser, flanger and chorus: sweeps, rates, feedback, line lengths and their fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "FxTestSupport.h"
#include "dsp/CIChorus.h"
#include "dsp/CIFlanger.h"
#include "dsp/CIPhaser.h"

namespace {

using fxtest::Block;

// Runs an effect's blocks until its crossfade has opened fully.
template <typename Fx>
void openFully(Fx& fx) {
    for (int b = 0; b < 200; ++b) {
        Block block;
        fx.processBlock(block.ch, kBlockFrames);
    }
    ASSERT_EQ(fx.m_fSoftSwitch, 1.0f);
}

TEST(Phaser, SweepStaysBetweenItsBounds) {
    auto fx = std::make_unique<CIPhaser>();
    fx->setValue(0, 1.0f);
    fx->setValue(5, 1.0f);  // fast, so a few seconds cover many cycles
    float lo = 1.0f, hi = 0.0f;
    for (int b = 0; b < 20000; ++b) {
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
        if (b > 200) {
            lo = std::min(lo, fx->m_LFO.output);
            hi = std::max(hi, fx->m_LFO.output);
        }
    }
    EXPECT_NEAR(lo, 0.005f, 1e-3f);
    EXPECT_NEAR(hi, 0.495f, 1e-3f);
}

TEST(Phaser, RateFeedbackAndStoredValues) {
    auto fx = std::make_unique<CIPhaser>();
    EXPECT_STREQ(fx->getValueText(5), " 0.80 Hz");
    EXPECT_NEAR(CIPhaser::rateOf(0.0f), 0.05f, 1e-6f);
    EXPECT_NEAR(CIPhaser::rateOf(1.0f), 12.8f, 1e-4f);
    fx->setValue(3, 1.0f);
    EXPECT_FLOAT_EQ(fx->fPMOD_FEEDBACK, 0.95f);
    EXPECT_STREQ(fx->getValueText(3), "  100 %");
    EXPECT_EQ(fx->setValue(7, 0.9f), 0);
    EXPECT_EQ(fx->getValue(7), 0.0f);

    fx->setValue(6, 1.0f);
    std::vector<unsigned char> bytes;
    fxtest::putTag(bytes, "PHSR");
    for (float v : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}) fxtest::putFloat(bytes, v);
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(fx->load(&file, 0), 1);
    EXPECT_FLOAT_EQ(fx->getValue(4), 0.4f);
    EXPECT_FLOAT_EQ(fx->getValue(6), 1.0f);  // the older item has no value 6
}

// The phaser's dry/wet moves over a block, as the chorus's does, instead of jumping between the
// dry and the phase-shifted signal within a sample: what the change adds to the output (against
// a phaser left as it was) must grow, not step.
TEST(Phaser, DryWetGlidesInsteadOfJumping) {
    for (float from : {0.0f, 1.0f}) {
        std::unique_ptr<CIPhaser> fx[2] = {std::make_unique<CIPhaser>(), std::make_unique<CIPhaser>()};
        for (auto& f : fx) {
            f->setValue(0, 1.0f);
            f->setValue(1, from);
            f->setValue(3, 0.0f);
            openFully(*f);
        }
        // 441 Hz: 100 samples a period, rising through zero as the mix moves, where the
        // phase-shifted signal lies furthest from the dry one.
        unsigned n = 0;
        float added = 0.0f, largestStep = 0.0f, largest = 0.0f;
        for (int b = 0; b < 404; ++b) {
            if (b == 400) fx[1]->setValue(1, 1.0f - from);
            Block block[2];
            for (unsigned i = 0; i < kBlockFrames; ++i, ++n)
                for (Block& k : block) k.l[i] = k.r[i] = 0.5f * std::sin(6.2831853f * n / 100.0f);
            for (int k = 0; k < 2; ++k) fx[k]->processBlock(block[k].ch, kBlockFrames);
            for (unsigned i = 0; i < kBlockFrames; ++i) {
                const float d = block[1].l[i] - block[0].l[i];
                largestStep = std::max(largestStep, std::fabs(d - added));
                largest = std::max(largest, std::fabs(d));
                added = d;
            }
        }
        ASSERT_GT(largest, 0.1f) << "from " << from;
        EXPECT_LT(largestStep, 0.15f * largest) << "from " << from;
    }
}

TEST(Phaser, AllPassChainKeepsTheLevelOfNoise) {
    auto fx = std::make_unique<CIPhaser>();
    fx->setValue(0, 1.0f);
    fx->setValue(1, 1.0f);  // wet only
    fx->setValue(3, 0.0f);  // no feedback
    openFully(*fx);
    fxtest::Noise noise;
    double in = 0.0, out = 0.0;
    for (int b = 0; b < 3000; ++b) {
        Block block;
        noise.fill(block);
        for (unsigned i = 0; i < kBlockFrames; ++i) in += block.l[i] * block.l[i];
        fx->processBlock(block.ch, kBlockFrames);
        for (unsigned i = 0; i < kBlockFrames; ++i) out += block.l[i] * block.l[i];
    }
    EXPECT_NEAR(out / in, 1.0, 0.05);
}

TEST(Flanger, FeedbackRangeAndTexts) {
    auto fx = std::make_unique<CIFlanger>();
    const std::pair<float, float> feedback[] = {{0.5f, 0.0f}, {1.0f, 0.99f}, {0.0f, -0.99f}};
    for (const auto& [value, amount] : feedback) {
        fx->setValue(3, value);
        EXPECT_NEAR(fx->m_pFEEDBACK.m_fValue, amount, 1e-6f);
    }
    EXPECT_STREQ(fx->getValueText(4), "0.68  ms");
    fx->setValue(2, 1.0f);
    EXPECT_STREQ(fx->getValueText(2), "7.00  ms");
    // The rate text shows the rate the sweep runs at.
    EXPECT_STREQ(fx->getValueText(5), "0.80  Hz");
    EXPECT_FLOAT_EQ(fx->m_LFO.m_frequency, 0.8f);
}

// Position of the largest wet sample after an impulse, for a flanger that has settled.
int echoAfterImpulse(CIFlanger& fx, float& expectedDelay) {
    Block block;
    block.l[0] = 1.0f;
    fx.processBlock(block.ch, kBlockFrames);
    expectedDelay = fx.m_LFO.output_II - 0.5f;  // the read interpolates around f - 0.5
    int at = -1;
    float peak = 0.0f;
    for (int b = 0; b < 80; ++b) {
        if (b > 0) {
            block = Block();
            fx.processBlock(block.ch, kBlockFrames);
        }
        for (unsigned i = 0; i < kBlockFrames; ++i)
            if (std::fabs(block.l[i]) > peak) {
                peak = std::fabs(block.l[i]);
                at = b * static_cast<int>(kBlockFrames) + static_cast<int>(i);
            }
    }
    return at;
}

TEST(Flanger, HoldsItsFullRangeAt96kHz) {
    fxtest::RateScope rate(96000.0f);
    auto fx = std::make_unique<CIFlanger>();
    fx->setValue(0, 1.0f);
    fx->setValue(1, 1.0f);  // wet only
    fx->setValue(2, 1.0f);  // 7 ms of sweep
    fx->setValue(4, 1.0f);  // on 3 ms: up to 10 ms, 960 samples
    fx->setValue(5, 0.0f);  // slow sweep
    for (int b = 0; b < 3000; ++b) {
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
    }
    float expected = 0.0f;
    const int at = echoAfterImpulse(*fx, expected);
    EXPECT_GT(expected, 600.0f);  // beyond a 512-sample line
    EXPECT_NEAR(static_cast<float>(at), expected, 3.0f);
}

TEST(Flanger, SwitchingOnKeepsTheLines) {
    auto fx = std::make_unique<CIFlanger>();
    fx->faPModDL1[100] = 0.5f;
    fx->setValue(0, 1.0f);
    Block block;
    fx->processBlock(block.ch, kBlockFrames);
    EXPECT_EQ(fx->faPModDL1[100], 0.5f);
    fx->init();
    fx->processBlock(block.ch, kBlockFrames);
    EXPECT_EQ(fx->faPModDL1[100], 0.0f);
}

TEST(Chorus, LongestDelayStaysInsideTheLine) {
    auto fx = std::make_unique<CIChorus>();
    fx->setValue(0, 1.0f);
    fx->setValue(2, 1.0f);
    fx->setValue(4, 1.0f);
    fx->setValue(6, 0.0f);
    fx->setValue(5, 1.0f);
    float hi = 0.0f;
    for (int b = 0; b < 20000; ++b) {
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
        hi = std::max(hi, fx->m_LFO[0].output);
    }
    EXPECT_NEAR(hi, 2047.0f * 1.00002f * 1.99f, 1.0f);
    EXPECT_LT(hi, static_cast<float>(CIChorus::kLineSize));
}

TEST(Chorus, ShortestDelayReadsTheNewestSamples) {
    auto fx = std::make_unique<CIChorus>();
    fx->setValue(0, 1.0f);
    fx->setValue(1, 1.0f);  // wet only
    fx->setValue(2, 0.0f);  // no sweep
    fx->setValue(4, 0.0f);  // shortest delay, well below 1.5 samples
    openFully(*fx);
    for (int b = 0; b < 100; ++b) {  // let the mix ramp settle
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
    }
    Block block;
    block.l[0] = 1.0f;
    fx->processBlock(block.ch, kBlockFrames);
    float early = 0.0f;
    for (unsigned i = 0; i < 4; ++i) early = std::max(early, std::fabs(block.l[i]));
    EXPECT_GT(early, 0.4f);
    // Nothing comes back a line length later.
    float late = 0.0f;
    for (int b = 0; b < 140; ++b) {
        Block quiet;
        fx->processBlock(quiet.ch, kBlockFrames);
        late = std::max(late, quiet.peak());
    }
    EXPECT_LT(late, 1e-6f);
}

TEST(Chorus, NormalModeIgnoresTheRightInputInTheWetPath) {
    auto fx = std::make_unique<CIChorus>();
    fx->setValue(0, 1.0f);
    openFully(*fx);
    for (int b = 0; b < 100; ++b) {
        Block block;
        block.fill(0.0f, 0.5f);
        fx->processBlock(block.ch, kBlockFrames);
        if (b > 50) {
            for (unsigned i = 0; i < kBlockFrames; ++i) {
                EXPECT_NEAR(block.r[i], 0.5f * (1.0f - fx->fPMOD_LEVEL_II), 1e-4f);
                EXPECT_EQ(block.l[i], 0.0f);
            }
        }
    }
}

TEST(Chorus, SwitchingOnDuringAFadeOutRestartsFromEmptyLines) {
    auto fx = std::make_unique<CIChorus>();
    fx->setValue(0, 1.0f);
    fxtest::Noise noise;
    for (int b = 0; b < 300; ++b) {
        Block block;
        noise.fill(block);
        fx->processBlock(block.ch, kBlockFrames);
    }
    fx->setValue(0, 0.0f);
    for (int b = 0; b < 20; ++b) {
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
    }
    ASSERT_GT(fx->m_fSoftSwitch, 0.5f);
    fx->setValue(0, 1.0f);
    Block block;
    fx->processBlock(block.ch, kBlockFrames);
    EXPECT_EQ(fx->m_fFadeDelta, 1.0f);
    EXPECT_NEAR(fx->m_fSoftSwitch, 32 * 0.0003f, 1e-6f);
    EXPECT_EQ(block.peak(), 0.0f);
}

// "4x" fades between one line a side and the sums of the pairs as the on/off switch fades.
// Unfaded, switching it with the chorus running adds or takes a whole line's signal within a
// sample, and lines 3 and 4, idle while it was off, come in stale. What the switch adds to the
// output (against a chorus left as it was) must grow, not step.
TEST(Chorus, FourLinesSwitchFadesInsteadOfJumping) {
    for (bool toBig : {true, false}) {
        std::unique_ptr<CIChorus> fx[2] = {std::make_unique<CIChorus>(), std::make_unique<CIChorus>()};
        for (auto& f : fx) {
            f->setValue(7, toBig ? 0.0f : 1.0f);
            f->setValue(0, 1.0f);
            f->setValue(1, 1.0f);  // wet only
            f->setValue(2, 0.0f);  // no sweep
            openFully(*f);
        }
        // A 110.25 Hz sine at 0.5 moves at most 0.008 a sample, on both inputs.
        unsigned n = 0;
        float added[2] = {}, largestStep = 0.0f, largest = 0.0f;
        for (int b = 0; b < 600; ++b) {
            if (b == 300) fx[1]->setValue(7, toBig ? 1.0f : 0.0f);
            Block block[2];
            for (unsigned i = 0; i < kBlockFrames; ++i, ++n)
                for (Block& k : block) k.l[i] = k.r[i] = 0.5f * std::sin(6.2831853f * n / 400.0f);
            for (int k = 0; k < 2; ++k) fx[k]->processBlock(block[k].ch, kBlockFrames);
            for (int side = 0; side < 2; ++side)
                for (unsigned i = 0; i < kBlockFrames; ++i) {
                    const float d = block[1].ch[side][i] - block[0].ch[side][i];
                    largestStep = std::max(largestStep, std::fabs(d - added[side]));
                    largest = std::max(largest, std::fabs(d));
                    added[side] = d;
                }
        }
        ASSERT_GT(largest, 0.2f) << "to 4x " << toBig;
        EXPECT_LT(largestStep, 0.05f * largest) << "to 4x " << toBig;
    }
}

TEST(Chorus, TextsAndTheOlderItem) {
    auto fx = std::make_unique<CIChorus>();
    EXPECT_STREQ(fx->getValueText(5), "0.80  Hz");
    EXPECT_STREQ(fx->getValueText(7), "4x");
    EXPECT_STREQ(fx->getLabelText(6), "Spread");
    fx->setValue(7, 1.0f);
    std::vector<unsigned char> bytes;
    fxtest::putTag(bytes, "CHRS");
    for (int i = 0; i < 7; ++i) fxtest::putFloat(bytes, 0.25f);
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(fx->load(&file, 0), 1);
    EXPECT_TRUE(fx->bBIG_CHORUS);
    EXPECT_FLOAT_EQ(fx->getValue(6), 0.25f);
}

}  // namespace
