// The delay: note lengths, distances, routings, defaults, the older item and the fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "FxTestSupport.h"
#include "dsp/CEngineDELAY.h"

namespace {

using fxtest::Block;

float targetOf(const CEngineDELAY& fx, int tap) {
    return fx.m_TapDelay[tap].m_LoopDelay.m_fValue;
}

TEST(Delay, NoteSelectionsAndTexts) {
    auto fx = std::make_unique<CEngineDELAY>();
    ASSERT_TRUE(fx->bPDLY_MIDI);
    EXPECT_EQ(CEngineDELAY::noteIndexOf(0.5f), 9);
    EXPECT_STREQ(fx->getValueText(3), "1/8-");
    fx->setValue(3, 1.0f);
    EXPECT_STREQ(fx->getValueText(3), "4/1");
    EXPECT_EQ(fx->fPDLY_DELAY_A, 1536.0f);
    // Between 0.5579 and 0.5784 the time uses "1/2t" while the text shows "1/4".
    fx->setValue(4, 0.57f);
    EXPECT_EQ(fx->fPDLY_DELAY_B, 128.0f);
    EXPECT_STREQ(fx->getValueText(4), "1/4");
    // Out-of-range selections are clamped into the table.
    EXPECT_EQ(CEngineDELAY::noteIndexOf(5.0f), 19);
    EXPECT_EQ(CEngineDELAY::noteIndexOf(-5.0f), 0);
    EXPECT_EQ(CEngineDELAY::noteTextIndexOf(2.0f), 19);
}

TEST(Delay, FourWholeNotesAt120BpmIs352800Samples) {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->setTempo(120.0f);
    fx->setValue(3, 1.0f);
    EXPECT_FLOAT_EQ(targetOf(*fx, 0), 352800.0f);
    // Tempo 0 (the synth's before the clock runs) and NaN leave the scale as it was.
    fx->setTempo(0.0f);
    fx->setTempo(NAN);
    EXPECT_FLOAT_EQ(fx->m_fSample96ppq, 44100.0f * 60.0f / (120.0f * 96.0f));
}

TEST(Delay, IncrValueStepsThroughTheFirstFifteenNotes) {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->setValue(3, 14.0f / 19.0f);
    EXPECT_EQ(fx->incrValue(3), 0);
    EXPECT_FLOAT_EQ(fx->getValue(3), 0.0f);
    EXPECT_EQ(fx->fPDLY_DELAY_A, 8.0f);
    fx->incrValue(3);
    EXPECT_FLOAT_EQ(fx->getValue(3), 1.0f / 19.0f);
    EXPECT_EQ(fx->incrValue(5), 0);
}

TEST(Delay, ConstructionAndRestoreDefaultDiffer) {
    auto fx = std::make_unique<CEngineDELAY>();
    EXPECT_EQ(fx->iPDLY_TYPE, CEngineDELAY::kCross);
    EXPECT_EQ(fx->getValue(1), 0.0f);
    EXPECT_STREQ(fx->getValueText(1), "Cross");
    EXPECT_NEAR(targetOf(*fx, 0), 72.0f * 44100.0f * 60.0f / 11520.0f, 0.01f);  // dotted eighths
    EXPECT_FLOAT_EQ(fx->m_pFEEDBACK.m_fSetting, 0.5f);

    fx->restoreDefault();
    EXPECT_FALSE(fx->bPDLY_MIDI);
    EXPECT_EQ(fx->iPDLY_TYPE, CEngineDELAY::kStereo);
    EXPECT_STREQ(fx->getValueText(1), "Stereo");
    EXPECT_NEAR(targetOf(*fx, 0), 2.95f * 44100.0f, 1.0f);
    EXPECT_STREQ(fx->getValueText(3), "2950 ms");
    EXPECT_STREQ(fx->getLabelText(8), "Link");
    EXPECT_STREQ(fx->getLabelText(9), "");
}

TEST(Delay, FreeTimeTextIsTheTimeAtAnyRate) {
    fxtest::RateScope rate(96000.0f);
    auto fx = std::make_unique<CEngineDELAY>();
    fx->restoreDefault();
    EXPECT_STREQ(fx->getValueText(3), "2950 ms");
    fx->setValue(3, 1.0f);  // 11.8 s does not fit the ring at 96 kHz
    EXPECT_STREQ(fx->getValueText(3), "5461 ms");
}

TEST(Delay, LinkCopiesTheTimes) {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->restoreDefault();
    fx->setValue(8, 1.0f);
    fx->setValue(4, 0.3f);
    EXPECT_FLOAT_EQ(fx->getValue(3), 0.3f);
    EXPECT_FLOAT_EQ(targetOf(*fx, 0), targetOf(*fx, 1));
}

// Switching the link on with the taps apart gives the right tap the left one's time, free or
// synchronised, and a running delay keeps it there.
TEST(Delay, LinkSwitchedOnTakesTheLeftTime) {
    for (float sync : {0.0f, 1.0f}) {
        auto fx = std::make_unique<CEngineDELAY>();
        fx->restoreDefault();
        fx->setValue(7, sync);
        fx->setValue(3, 0.2f);
        fx->setValue(4, 0.6f);
        fx->setValue(0, 1.0f);
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
        fx->setValue(8, 1.0f);
        for (int b = 0; b < 10; ++b) fx->processBlock(block.ch, kBlockFrames);
        EXPECT_FLOAT_EQ(fx->getValue(4), 0.2f) << "sync " << sync;
        const std::string left = fx->getValueText(3);
        EXPECT_EQ(fx->getValueText(4), left) << "sync " << sync;
        EXPECT_FLOAT_EQ(targetOf(*fx, 1), targetOf(*fx, 0)) << "sync " << sync;
    }
}

// Sends an impulse into the left input and returns the left output of `blocks` blocks.
std::vector<float> impulseResponse(CEngineDELAY& fx, int blocks) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        Block block;
        if (b == 0) block.l[0] = 1.0f;
        fx.processBlock(block.ch, kBlockFrames);
        out.insert(out.end(), block.l, block.l + kBlockFrames);
    }
    return out;
}

void runOpen(CEngineDELAY& fx) {
    for (int b = 0; b < 200; ++b) {
        Block block;
        fx.processBlock(block.ch, kBlockFrames);
    }
}

TEST(Delay, StereoEchoArrivesAtItsDistance) {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->restoreDefault();
    fx->setValue(0, 1.0f);
    fx->setValue(2, 1.0f);  // wet only
    fx->setValue(5, 0.0f);  // one repeat
    fx->setValue(6, 1.0f);  // no filtering to speak of
    fx->setValue(3, 0.05f);
    runOpen(*fx);
    const float distance = fx->m_TapDelay[0].m_LoopDelay.m_fCurrentValue;
    const auto out = impulseResponse(*fx, 60);
    const auto peak = std::max_element(out.begin(), out.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_NEAR(static_cast<float>(peak - out.begin()), distance - 1.0f, 1.0f);
}

// A one-repeat delay at free time 0, open and listening.
std::unique_ptr<CEngineDELAY> shortestDelay() {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->restoreDefault();
    fx->setValue(0, 1.0f);
    fx->setValue(2, 1.0f);
    fx->setValue(5, 0.0f);
    fx->setValue(6, 1.0f);
    fx->setValue(3, 0.0f);
    runOpen(*fx);
    return fx;
}

TEST(Delay, FreeTimeZeroGivesANearZeroEcho) {
    auto fx = shortestDelay();
    const auto out = impulseResponse(*fx, 4);
    EXPECT_GT(std::fabs(out[2]), 0.5f);  // two samples later
    // Once the ring has gone round, nothing comes back from its far end.
    auto ring = shortestDelay();
    const auto echo = impulseResponse(*ring, CTapDelay::kRingSize / kBlockFrames + 8);
    float far = 0.0f;
    for (size_t i = 100; i < echo.size(); ++i) far = std::max(far, std::fabs(echo[i]));
    EXPECT_LT(far, 1e-6f);
}

TEST(Delay, CrossRoutingWithoutFeedbackIsDry) {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->restoreDefault();
    fx->setValue(0, 1.0f);
    fx->setValue(1, 1.0f);
    fx->setValue(2, 1.0f);
    fx->setValue(5, 0.0f);
    fx->setValue(3, 0.01f);
    fx->setValue(4, 0.01f);
    runOpen(*fx);
    // The feedback smoother glides down from its start; let it reach 0 before listening.
    for (int b = 0; b < 2000; ++b) {
        Block block;
        fx->processBlock(block.ch, kBlockFrames);
    }
    const auto out = impulseResponse(*fx, 40);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1e-3f);
}

TEST(Delay, OlderItemRemapsAndClampsNoteSelections) {
    struct Case {
        float stored, expected;
    };
    const Case cases[] = {{0.5f, 7.0f / 19.0f},
                          {0.25f, 2.0f / 19.0f},
                          {1.0f, 15.0f / 19.0f},
                          {7.5f, 15.0f / 19.0f},  // beyond the table: clamped, not read past it
                          {-2.0f, 0.0f}};
    for (const auto& c : cases) {
        auto fx = std::make_unique<CEngineDELAY>();
        fx->setValue(8, 1.0f);
        std::vector<unsigned char> bytes;
        fxtest::putTag(bytes, "DLAY");
        for (float v : {0.0f, 0.0f, 0.5f, c.stored, 0.0f, 0.5f, 0.5f, 1.0f}) fxtest::putFloat(bytes, v);
        CUFile file;
        file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_EQ(fx->load(&file, 0), 1);
        EXPECT_FLOAT_EQ(fx->getValue(3), c.expected) << c.stored;
        EXPECT_EQ(fx->getValue(8), 0.0f);  // the older layout had no link
    }
}

// A sound's own link decides: loading one whose taps are apart into a delay that was linked
// keeps both of its times, in free and in synchronised mode, and the delay runs them.
TEST(Delay, LoadingUnlinkedTimesIntoALinkedDelayKeepsBoth) {
    for (float sync : {0.0f, 1.0f}) {
        auto saved = std::make_unique<CEngineDELAY>();
        saved->restoreDefault();
        saved->setValue(8, 0.0f);
        saved->setValue(7, sync);
        saved->setValue(3, 0.2f);
        saved->setValue(4, 0.6f);
        auto bytes = fxtest::saveToBytes([&](CUFile* f) { saved->save(f); });

        auto fx = std::make_unique<CEngineDELAY>();
        fx->setValue(8, 1.0f);
        CUFile file;
        file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_EQ(fx->load(&file, 1), 1);
        EXPECT_FLOAT_EQ(fx->getValue(3), 0.2f) << "sync " << sync;
        EXPECT_FLOAT_EQ(fx->getValue(4), 0.6f) << "sync " << sync;
        EXPECT_EQ(fx->getValue(8), 0.0f) << "sync " << sync;
        EXPECT_FLOAT_EQ(targetOf(*fx, 0), targetOf(*saved, 0)) << "sync " << sync;
        EXPECT_FLOAT_EQ(targetOf(*fx, 1), targetOf(*saved, 1)) << "sync " << sync;
    }
}

TEST(Delay, SaveWritesNineValuesAndAZero) {
    auto fx = std::make_unique<CEngineDELAY>();
    fx->iparam[9] = 0.7f;
    const auto bytes = fxtest::saveToBytes([&](CUFile* f) { fx->save(f); });
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 4 + 7 * 4), 1.0f);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 40), 0.0f);
}

// Turning the feedback cutoff up never darkens the echoes. At the lowest rates the top of its
// range (up to 22.7 kHz) lies past Nyquist, where a design at the cutoff mirrors back down:
// at 22.05 kHz the echo of a tone near Nyquist fell to a quarter between 12 and 21 kHz.
TEST(Delay, RaisingTheFeedbackCutoffNeverDarkensTheEchoes) {
    for (float rate : {22050.0f, 32000.0f, 44100.0f}) {
        fxtest::RateScope scope(rate);
        float last = 0.0f;
        for (float cutoff : {0.7f, 0.8f, 0.85f, 0.9f, 0.95f, 0.98f, 1.0f}) {
            auto fx = std::make_unique<CEngineDELAY>();
            fx->setValue(7, 0.0f);  // free times
            fx->setValue(1, 0.0f);  // stereo: each echo passes the low-pass once
            fx->setValue(2, 1.0f);  // wet only
            fx->setValue(5, 0.0f);  // one echo
            fx->setValue(3, 0.01f);
            fx->setValue(4, 0.01f);
            fx->setValue(6, cutoff);
            fx->setValue(0, 1.0f);
            float level = 0.0f;
            int n = 0;
            for (int b = 0; b < 2000; ++b) {
                Block block;
                for (unsigned i = 0; i < kBlockFrames; ++i, ++n)
                    block.l[i] = block.r[i] =
                        0.5f * std::sin(2.0f * 3.14159265f * 0.45f * static_cast<float>(n));
                fx->processBlock(block.ch, kBlockFrames);
                if (b > 1500) level = std::max(level, block.peak());
            }
            EXPECT_GE(level, 0.99f * last) << rate << " Hz, cutoff " << fx->getValueText(6);
            last = level;
        }
    }
}

}  // namespace
