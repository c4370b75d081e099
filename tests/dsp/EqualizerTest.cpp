// The equalizer: gain steps, band ranges, the switch, the older item and the response.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FxTestSupport.h"
#include "dsp/CIEqualizer.h"

namespace {

TEST(Equalizer, GainsAreHalfDecibelStepsTruncatedTowardZero) {
    const std::pair<float, float> cases[] = {{0.49f, 0.0f}, {0.51f, 0.0f},  {0.52f, 0.5f}, {0.48f, -0.5f},
                                             {1.0f, 20.0f}, {0.0f, -20.0f}, {0.75f, 10.0f}};
    for (const auto& [value, db] : cases) EXPECT_FLOAT_EQ(CIEqualizer::gainOf(value), db) << value;
}

TEST(Equalizer, BandRangesAndTexts) {
    auto eq = std::make_unique<CIEqualizer>();
    EXPECT_STREQ(eq->getValueText(2), "  141 Hz");
    EXPECT_STREQ(eq->getValueText(4), " 2000 Hz");
    EXPECT_STREQ(eq->getValueText(6), "  894 Hz");
    EXPECT_STREQ(eq->getValueText(7), " 1.00");
    EXPECT_STREQ(eq->getValueText(1), " 0.0 dB");
    EXPECT_STREQ(eq->getValueText(0), "off");
    struct Case {
        int index;
        float value, expected;
        const float* field;
    };
    const Case cases[] = {
        {2, 0.0f, 20.0f, &eq->fLopassFreq},     {2, 1.0f, 1000.0f, &eq->fLopassFreq},
        {4, 0.0f, 500.0f, &eq->fHipassFreq},    {4, 1.0f, 8000.0f, &eq->fHipassFreq},
        {6, 0.0f, 100.0f, &eq->fMidFilterFreq}, {6, 1.0f, 8000.0f, &eq->fMidFilterFreq},
        {7, 0.0f, 0.1f, &eq->fMidFilterQ},      {7, 1.0f, 10.0f, &eq->fMidFilterQ},
    };
    for (const auto& c : cases) {
        eq->setValue(c.index, c.value);
        EXPECT_NEAR(*c.field, c.expected, c.expected * 1e-4f) << c.index << " at " << c.value;
    }
    EXPECT_STREQ(eq->getLabelText(5), "Mid Gain");
}

TEST(Equalizer, StoredSwitchMatchesWhatRuns) {
    auto eq = std::make_unique<CIEqualizer>();
    eq->setValue(0, 0.5f);  // exactly 0.5 is off, for the stored value and for the sound
    EXPECT_EQ(eq->getValue(0), 0.0f);
    EXPECT_TRUE(eq->bBYPASS);
    EXPECT_FALSE(eq->isRunning());
    eq->setValue(0, 0.51f);
    EXPECT_EQ(eq->getValue(0), 1.0f);
    EXPECT_FALSE(eq->bBYPASS);
    EXPECT_TRUE(eq->isRunning());
    EXPECT_STREQ(eq->getValueText(0), "on");
    eq->setValue(0, 0.5f);
    EXPECT_EQ(eq->getValue(0), 0.0f);
    EXPECT_EQ(eq->m_fFadeDelta, -1.0f);
}

TEST(Equalizer, ToggleKeepsTheFilterHistory) {
    auto eq = std::make_unique<CIEqualizer>();
    eq->m_Hipass[0].m_y1 = 0.25f;
    EXPECT_EQ(eq->incrValue(0), 0);
    EXPECT_FALSE(eq->bBYPASS);
    EXPECT_EQ(eq->getValue(0), 1.0f);
    EXPECT_EQ(eq->m_fFadeDelta, 1.0f);
    EXPECT_EQ(eq->m_Hipass[0].m_y1, 0.25f);
    eq->incrValue(0);
    EXPECT_TRUE(eq->bBYPASS);
    EXPECT_EQ(eq->m_fFadeDelta, -1.0f);
}

TEST(Equalizer, OlderItemSetsOnlyTheShelves) {
    auto eq = std::make_unique<CIEqualizer>();
    eq->setValue(5, 0.9f);
    std::vector<unsigned char> bytes;
    fxtest::putTag(bytes, "EQUL");
    for (float v : {1.0f, 0.6f, 0.1f, 0.7f, 0.2f}) fxtest::putFloat(bytes, v);
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(eq->load(&file, 0), 1);
    EXPECT_FLOAT_EQ(eq->getValue(1), 0.6f);
    EXPECT_FLOAT_EQ(eq->getValue(4), 0.2f);
    EXPECT_FLOAT_EQ(eq->getValue(5), 0.9f);
    EXPECT_FALSE(eq->bBYPASS);
}

// Peak level of a sine through the equalizer once it has settled.
float sineGain(CIEqualizer& eq, float hz) {
    float peak = 0.0f;
    const float w = 2.0f * 3.14159265f * hz / SAMPLERATE;
    for (int b = 0; b < 600; ++b) {
        fxtest::Block block;
        for (unsigned i = 0; i < kBlockFrames; ++i)
            block.l[i] = block.r[i] = std::sin(w * static_cast<float>(b * kBlockFrames + i));
        eq.processBlock(block.ch, kBlockFrames);
        if (b > 400) peak = std::max(peak, block.peak());
    }
    return peak;
}

TEST(Equalizer, ShelvesAndBandShapeTheResponse) {
    auto flat = std::make_unique<CIEqualizer>();
    flat->setValue(0, 1.0f);
    for (float hz : {50.0f, 1000.0f, 8000.0f}) EXPECT_NEAR(sineGain(*flat, hz), 1.0f, 0.01f) << hz;

    auto low = std::make_unique<CIEqualizer>();
    low->setValue(0, 1.0f);
    low->setValue(1, 1.0f);  // +20 dB below 141 Hz
    EXPECT_NEAR(sineGain(*low, 30.0f), 10.0f, 1.0f);
    EXPECT_NEAR(sineGain(*low, 8000.0f), 1.0f, 0.05f);

    auto mid = std::make_unique<CIEqualizer>();
    mid->setValue(0, 1.0f);
    mid->setValue(5, 0.0f);  // -20 dB at 894 Hz
    EXPECT_NEAR(sineGain(*mid, 894.0f), 0.1f, 0.02f);
    EXPECT_NEAR(sineGain(*mid, 50.0f), 1.0f, 0.05f);
}

// At a low host rate the top corners reach Nyquist, where the design would divide by zero.
TEST(Equalizer, CornersAtNyquistStayFinite) {
    fxtest::RateScope rate(16000.0f);
    auto eq = std::make_unique<CIEqualizer>();
    eq->setValue(0, 1.0f);
    eq->setValue(4, 1.0f);  // 8000 Hz
    eq->setValue(6, 1.0f);
    eq->setValue(5, 1.0f);
    for (const auto* section : {&eq->m_Hipass[0], &eq->m_MidFilter[1]})
        for (float c : {section->m_a0, section->m_a1, section->m_a2, section->m_a3, section->m_a4})
            EXPECT_TRUE(std::isfinite(c));
    fxtest::Noise noise;
    for (int b = 0; b < 500; ++b) {
        fxtest::Block block;
        noise.fill(block);
        eq->processBlock(block.ch, kBlockFrames);
        ASSERT_TRUE(block.finite());
    }
}

// Shelves and the band at the top of their ranges lie at or past Nyquist at the lowest rates:
// what they do to noise dies away once the noise stops instead of ringing on at Nyquist.
TEST(Equalizer, TopCornersAtLowRatesDoNotRingOn) {
    for (float rate : {8000.0f, 11025.0f, 16000.0f}) {
        for (float gain : {0.0f, 1.0f}) {
            fxtest::RateScope scope(rate);
            auto eq = std::make_unique<CIEqualizer>();
            eq->setValue(0, 1.0f);
            for (int index : {1, 3, 5}) eq->setValue(index, gain);
            for (int index : {2, 4, 6, 7}) eq->setValue(index, 1.0f);
            fxtest::Noise noise;
            float tail = 0.0f;
            for (int b = 0; b < 400; ++b) {
                fxtest::Block block;
                if (b < 200) noise.fill(block);
                eq->processBlock(block.ch, kBlockFrames);
                if (b == 399) tail = block.peak();
            }
            EXPECT_LT(tail, 1e-4f) << rate << " Hz, gains " << (gain > 0.0f ? "+20" : "-20") << " dB";
        }
    }
}

// A gain or corner that jumps while the equalizer runs (a knob flicked, automation, a sound's
// value) must not burst: the level lies between the levels before and after. Sections whose
// design jumps under their history at the old gain answered a high shelf turned from +20 to
// -20 dB with more than ten times the louder of the two.
TEST(Equalizer, AJumpOfAGainOrCornerBringsNoBurst) {
    fxtest::RateScope rate(44100.0f);
    struct Case {
        int index;
        float from, to;
        int other;  // and a value set beside it
        float otherValue;
    };
    const Case cases[] = {
        {3, 1, 0, 4, 0}, {3, 0, 1, 4, 0}, {3, 1, 0, 4, 0.5f},
        {4, 1, 0, 3, 1}, {1, 1, 0, 2, 1}, {5, 1, 0, 7, 0},
    };
    for (const Case& c : cases) {
        auto eq = std::make_unique<CIEqualizer>();
        eq->setValue(0, 1.0f);
        eq->setValue(c.other, c.otherValue);
        eq->setValue(c.index, c.from);
        fxtest::Noise noise;
        auto peakOf = [&](int blocks) {
            return fxtest::peakThrough(*eq, blocks, [&](fxtest::Block& block) { noise.fill(block); });
        };
        const auto p = fxtest::peaksAround(peakOf, 3000, 300, [&] { eq->setValue(c.index, c.to); });
        EXPECT_LT(p.during, 1.5f * std::max(p.before, p.after))
            << "value " << c.index << " from " << c.from << " to " << c.to << ": " << p.before << ", "
            << p.during << ", " << p.after;
    }
}

}  // namespace
