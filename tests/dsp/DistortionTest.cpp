// The distortion: value conversions and texts, the clamped type, loading, the NaN guard and
// the drive's glide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "FxTestSupport.h"
#include "dsp/CIDistortion.h"

namespace {

struct TextCase {
    int index;
    float value;
    const char* text;
};

TEST(Distortion, ValueTexts) {
    auto fx = std::make_unique<CIDistortion>();
    const TextCase cases[] = {
        // The drive text shows the gain applied: 72 dB over the range, from -12 dB.
        {2, 0.0f, "-12 dB"}, {2, 0.2f, " +2 dB"}, {2, 1.0f, "+60 dB"}, {3, 0.0f, " 40 Hz"},
        {3, 0.5f, "640 Hz"}, {3, 1.0f, "10.2 k"}, {5, 1.0f, " +0 dB"}, {5, 0.0f, "-30 dB"},
        {4, 0.25f, "0.250"}, {1, 0.0f, "Hard"},   {1, 1.0f, "Soft"},   {1, 2.0f, "Tape"},
        {1, 3.0f, "Tube"},   {1, 7.0f, "n/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fx->setValue(c.index, c.value), 1);
        EXPECT_STREQ(fx->getValueText(c.index), c.text) << c.index << " at " << c.value;
    }
    EXPECT_STREQ(fx->getLabelText(2), "Drive");
    EXPECT_STREQ(fx->getLabelText(1), "");
}

TEST(Distortion, DriveCutoffAndMakeUpGain) {
    auto fx = std::make_unique<CIDistortion>();
    fx->setValue(2, 1.0f);
    EXPECT_NEAR(fx->fPOVD_DRIVE, 31.25f, 1e-4f);
    fx->setValue(2, 0.0f);
    EXPECT_NEAR(fx->fPOVD_DRIVE, 0.0078496f, 1e-6f);
    fx->setValue(3, 1.0f);
    EXPECT_FLOAT_EQ(fx->fPOVD_CUTOFF, 10240.0f);
    const float gains[] = {8.0f, 1.0f, 2.0f, 4.0f, 4.0f};
    for (int type = 0; type < 5; ++type) {
        fx->setValue(1, static_cast<float>(type));
        EXPECT_FLOAT_EQ(fx->m_pOUTPUT.m_fValue, gains[type]) << type;
    }
}

TEST(Distortion, StoredTypeIsClampedBeforeItConverts) {
    auto fx = std::make_unique<CIDistortion>();
    fx->setValue(1, -3.0f);  // would be undefined as an unsigned conversion
    EXPECT_EQ(fx->iPOVD_TYP, 0u);
    EXPECT_STREQ(fx->getValueText(1), "Hard");
    fx->setValue(1, 1e30f);
    EXPECT_EQ(fx->iPOVD_TYP, 255u);
    EXPECT_STREQ(fx->getValueText(1), "n/a");
    EXPECT_EQ(fx->setValue(1, NAN), 0);
    EXPECT_EQ(fx->iPOVD_TYP, 255u);
}

TEST(Distortion, LoadingTheSwitchStartsTheFade) {
    auto fx = std::make_unique<CIDistortion>();
    auto item = [](float on) {
        std::vector<unsigned char> bytes;
        fxtest::putTag(bytes, "DIST");
        for (float v : {on, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f}) fxtest::putFloat(bytes, v);
        return bytes;
    };
    auto load = [&](std::vector<unsigned char> bytes) {
        CUFile file;
        file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        return fx->load(&file, 0);
    };
    EXPECT_EQ(load(item(1.0f)), 1);
    EXPECT_EQ(fx->m_fFadeDelta, 1.0f);
    EXPECT_EQ(fx->iPOVD_TYP, 1u);
    EXPECT_EQ(load(item(0.0f)), 1);
    EXPECT_EQ(fx->m_fFadeDelta, -1.0f);
    auto cut = item(1.0f);
    cut.resize(20);
    fx->setValue(1, 3.0f);
    EXPECT_EQ(load(cut), 0);
    EXPECT_EQ(fx->iPOVD_TYP, 3u);
}

TEST(Distortion, NaNSampleBecomesSilenceEvenWhileFadingIn) {
    auto fx = std::make_unique<CIDistortion>();
    fx->setValue(0, 1.0f);
    fxtest::Block block;
    block.fill(0.5f, 0.5f);
    block.l[0] = NAN;
    block.r[7] = NAN;
    fx->processBlock(block.ch, kBlockFrames);
    EXPECT_EQ(block.l[0], 0.0f);  // the crossfade is still at 0: the cleaned input alone
    EXPECT_TRUE(block.finite());
}

// Driven hard, the curve saturates: three times the input gives about the same output.
TEST(Distortion, DrivenCurvesSaturate) {
    for (float type : {0.0f, 1.0f, 2.0f, 3.0f}) {
        float peaks[2] = {};
        const float amplitudes[2] = {0.3f, 0.9f};
        for (int a = 0; a < 2; ++a) {
            auto fx = std::make_unique<CIDistortion>();
            fx->setValue(0, 1.0f);
            fx->setValue(1, type);
            fx->setValue(2, 1.0f);
            for (int b = 0; b < 1500; ++b) {
                fxtest::Block block;
                for (unsigned i = 0; i < kBlockFrames; ++i)
                    block.l[i] = block.r[i] =
                        amplitudes[a] * std::sin(0.05f * static_cast<float>(b * kBlockFrames + i));
                fx->processBlock(block.ch, kBlockFrames);
                ASSERT_TRUE(block.finite());
                if (b > 1000) peaks[a] = std::max(peaks[a], block.peak());
            }
        }
        EXPECT_GT(peaks[0], 0.05f) << "type " << type;
        EXPECT_LT(peaks[1], 1.25f * peaks[0]) << "type " << type;
    }
}

// Switched on while silent, the first block has no control tick of its own (it starts at a
// crossfade of 0). Its tone glides must not run on with the steps of the last block that had
// one: here a fade-out that ended while the tone swept down, whose steps would carry the
// low-pass past its pole at -1 and blow the block up.
TEST(Distortion, SwitchingOnAfterAToneSweepKeepsTheFiltersStable) {
    fxtest::RateScope rate(44100.0f);
    auto fx = std::make_unique<CIDistortion>();
    int n = 0;
    float peak = 0.0f;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            fxtest::Block block;
            for (unsigned i = 0; i < kBlockFrames; ++i, ++n)
                block.l[i] = block.r[i] = 0.5f * std::sin(0.05f * n);
            fx->processBlock(block.ch, kBlockFrames);
            peak = std::max(peak, block.finite() ? block.peak() : INFINITY);
        }
    };
    fx->setValue(3, 1.0f);
    fx->setValue(0, 1.0f);
    run(400);
    fx->setValue(0, 0.0f);
    run(200);
    // Eight blocks on and eight off: the fade-out ends with the last of them, in which the
    // tone sweeps down.
    fx->setValue(0, 1.0f);
    run(8);
    fx->setValue(0, 0.0f);
    run(7);
    fx->setValue(3, 0.0f);
    run(1);
    ASSERT_EQ(fx->m_fSoftSwitch, 0.0f);
    peak = 0.0f;
    fx->setValue(0, 1.0f);
    run(50);
    EXPECT_LT(peak, 1.0f);
}

// A value that jumps (a knob flicked, a type picked, automation, a sound's value) must not
// burst while the effect follows it: the level lies between the levels before and after.
// - The level the low drives lose is given back by a boost that falls as the drive rises; at
//   no point of the drive's glide may the boost of the low drive meet the full curve of the
//   high one (bursts of hundreds of times full scale).
// - Each type's curve has its own make-up gain; the curve changes at once, and so must its
//   gain (the Hard curve's eightfold gain on the Soft curve was a burst of ten times full
//   scale).
TEST(Distortion, AJumpOfDriveOrTypeBringsNoBurst) {
    fxtest::RateScope rate(44100.0f);
    constexpr int kType = 1, kDrive = 2;
    struct Case {
        float type, drive;
        int index;  // the value that jumps, from the type or drive above
        float to;
    };
    const Case cases[] = {
        {1, 0, kDrive, 1}, {1, 1, kDrive, 0},   {2, 0, kDrive, 1},       {2, 1, kDrive, 0},
        {3, 0, kDrive, 1}, {3, 1, kDrive, 0},   {1, 0.1f, kDrive, 0.9f}, {0, 0.3f, kType, 1},
        {0, 0, kType, 2},  {3, 0.3f, kType, 1},
    };
    for (const Case& c : cases) {
        auto fx = std::make_unique<CIDistortion>();
        fx->setValue(0, 1.0f);
        fx->setValue(kType, c.type);
        fx->setValue(kDrive, c.drive);
        int n = 0;
        auto peakOf = [&](int blocks) {
            return fxtest::peakThrough(*fx, blocks, [&](fxtest::Block& block) {
                for (unsigned i = 0; i < kBlockFrames; ++i, ++n)
                    block.l[i] = block.r[i] = 0.5f * std::sin(0.05f * n);
            });
        };
        const auto p = fxtest::peaksAround(peakOf, 400, 100, [&] { fx->setValue(c.index, c.to); });
        EXPECT_LT(p.during, 1.5f * std::max(p.before, p.after))
            << "type " << c.type << ", drive " << c.drive << ", value " << c.index << " to " << c.to << ": "
            << p.before << ", " << p.during << ", " << p.after;
    }
}

}  // namespace
