/*
 * Checks three readouts of the editor: the text line for the parameter being changed, the display
 * of voices and load, and the stereo level meter. The tests write values, voice counters and peaks
 * into the engine, then read back text or bar data, or render a view and look at its pixels. The
 * manual clock decides when the text line hides and when the meter looks at the levels.
 */
#include <gtest/gtest.h>

#include <functional>

#include "editor/InfoView.h"
#include "editor/LevelMeter.h"
#include "editor/ViewEditWindow.h"
#include "engine/iEngine.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
constexpr int kLfoRate = 215;
// The module goes above the low 20 bits, which hold the index: id(6, 0x16002) is 0x616002. An
// index of 0x100000 or more would run into the module.
int id(int module, int index) {
    return (module << 20) | index;
}

struct Fixture {
    test::ManualClock clock;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};
}  // namespace

TEST(ReadOut, ShowsOneValueInSingleModeAndBothTimbresOtherwise) {
    Fixture f;
    ViewEditWindow readout(QRectF(0, 40, 1024, 20));
    readout.setEngine(f.engine.get());
    // Modules 2 and 3 hold this parameter for timbres A and B; kLfoRate alone stands for both.
    f.engine->setValue(id(2, kLfoRate), 0.1f, false);
    f.engine->setValue(id(3, kLfoRate), 0.9f, false);
    const std::string label = f.engine->getLabelText(kLfoRate);
    const std::string a = f.engine->getTimbreValueText(0, kLfoRate);
    const std::string b = f.engine->getTimbreValueText(1, kLfoRate);
    // Equal texts would let swapped timbres pass unnoticed.
    ASSERT_NE(a, b);

    readout.updateParameter(kLfoRate, 0);
    EXPECT_EQ(readout.makeText(), label + ":  " + f.engine->getValueText(kLfoRate));
    f.engine->m_MORV.timbralMode = 1;
    // No updateParameter comes in between: makeText looks at the mode when it is called.
    EXPECT_EQ(readout.makeText(), label + ":  A " + a + "     B " + b) << "each timbre its own value";

    readout.updateParameter(148, 0);
    EXPECT_EQ(readout.makeText(),
              std::string(f.engine->getLabelText(148)) + ":  " + f.engine->getValueText(148))
        << "the master pitch always shows one value";
}

// With two timbres, values the timbres share (tempo, swing: the arpeggiator and delay pages'
// knobs) show once; the effect hosts' values show per timbre like the synth's.
TEST(ReadOut, SharedValuesShowOnceWithTwoTimbres) {
    Fixture f;
    ViewEditWindow readout(QRectF(0, 40, 1024, 20));
    readout.setEngine(f.engine.get());
    f.engine->m_MORV.timbralMode = 1;
    for (int shared : {id(8, 0), id(10, 0)}) {
        readout.updateParameter(shared, 0);
        EXPECT_EQ(readout.makeText(),
                  std::string(f.engine->getLabelText(shared)) + ":  " + f.engine->getValueText(shared))
            << std::hex << shared;
    }
    // Module 6 stands for the pair, while 4 and 5 are where the values of A and B are written.
    const int reverbTime = id(6, 0x16002);
    f.engine->setValue(id(4, 0x16002), 0.2f, false);
    f.engine->setValue(id(5, 0x16002), 0.8f, false);
    readout.updateParameter(reverbTime, 0);
    const std::string a = f.engine->getTimbreValueText(0, reverbTime);
    const std::string b = f.engine->getTimbreValueText(1, reverbTime);
    ASSERT_NE(a, b);
    EXPECT_EQ(readout.makeText(), std::string(f.engine->getLabelText(reverbTime)) + ":  A " + a + "     B " + b);
}

TEST(ReadOut, HidesTwoSecondsAfterTheLastStartOrChangeWhileEndsOnlyRedraw) {
    Fixture f;
    ViewEditWindow readout(QRectF(0, 40, 1024, 20));
    readout.setEngine(f.engine.get());
    EXPECT_TRUE(readout.isHidden()) << "nothing to read out yet";

    // The line shows at 0 s and is restarted at 1.5 s, so the hide is due at 3.5 s. The two ends
    // at 3.0 s do not move that: it still shows at 3.49 s and is hidden at 3.51 s.
    readout.updateParameter(kLfoRate, 1);
    EXPECT_FALSE(readout.isHidden());
    f.clock.advance(1.5);
    readout.updateParameter(kLfoRate, 0);  // a change restarts the 2 s
    f.clock.advance(1.5);
    EXPECT_FALSE(readout.isHidden());
    const int redraws = readout.displayRequests();
    readout.updateParameter(kLfoRate, 2);  // the gesture ends: only a redraw
    readout.updateParameter(kLfoRate, 2);
    EXPECT_EQ(readout.displayRequests(), redraws + 2);
    f.clock.advance(0.49);
    EXPECT_FALSE(readout.isHidden());
    f.clock.advance(0.02);
    EXPECT_TRUE(readout.isHidden());

    readout.updateParameter(kLfoRate, 7);  // other states restart the hide without showing
    EXPECT_TRUE(readout.isHidden());
}

TEST(ReadOut, TextIsCutAt99BytesWithoutSplittingACharacter) {
    EXPECT_EQ(ViewEditWindow::cutUtf8(std::string(120, 'x'), 99).size(), 99u);
    const std::string pitch = std::string(98, 'x') + "\xC3\xA9" + "tail";  // é straddles byte 99
    // 99 bytes would keep the first of the character's two, so the cut moves back to 98. In the
    // three-byte case below two bytes would be left over, and it moves back to 97.
    EXPECT_EQ(ViewEditWindow::cutUtf8(pitch, 99), std::string(98, 'x'));
    const std::string threeBytes = std::string(97, 'x') + "\xE2\x82\xAC";  // € ends exactly at 100
    EXPECT_EQ(ViewEditWindow::cutUtf8(threeBytes, 99), std::string(97, 'x'));
    EXPECT_EQ(ViewEditWindow::cutUtf8("short", 99), "short");
}

TEST(InfoView, CountsSoundingVoicesAndTurnsRedUnderLoad) {
    EXPECT_EQ(InfoView::infoText(12, 0.25f), " 12 | 25%");
    EXPECT_EQ(InfoView::infoText(128, 0.054f), "128 | 5 %");

    Fixture f;
    auto& counters = f.engine->m_MORV.iVSVoiceMuteCounter;
    std::fill(std::begin(counters), std::end(counters), 100);
    // A counter of 100 counts as silent here. The twelve sounding ones get 99 down to 88, spread
    // over slots 0 to 110, so a count that stopped early would miss some.
    for (int v = 0; v < 12; ++v) counters[v * 10] = 99 - v;
    EXPECT_EQ(InfoView::soundingVoices(*f.engine), 12);

    InfoView info(QPointF(730, 0));
    EXPECT_EQ(info.frame(), QRectF(730, 0, 100, 50));
    info.setEngine(f.engine.get());
    // Counts the text's pixels on black at a given load. Bright pixels with a green of 110 to 150
    // count as neither colour, which leaves blended edges out.
    auto redness = [&](float load) {
        f.engine->cpu_load.store(load);
        const QImage image = renderViewToImage(info, 1.0, Qt::black);
        int red = 0, white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c.red() > 150 && c.green() < 110) ++red;
                if (c.red() > 150 && c.green() > 150) ++white;
            }
        return std::make_pair(red, white);
    };
    const auto [redHigh, whiteHigh] = redness(0.8f);
    EXPECT_GT(redHigh, 10);
    EXPECT_EQ(whiteHigh, 0);
    const auto [redLow, whiteLow] = redness(0.25f);
    EXPECT_EQ(redLow, 0);
    EXPECT_GT(whiteLow, 10);

    // Made before the InfoView, whose constructor picks the frame by the window's idiom.
    test::EditorWindow phone(768, Idiom::Phone);
    EXPECT_EQ(InfoView(QPointF(0, 0)).frame(), QRectF(0, 0, 45, 30));
}

TEST(LevelMeter, BarsSpanFiftyDecibelsInTheirOwnColours) {
    const QColor red = QColor::fromRgbF(1, 0.3f, 0.3f), green = QColor::fromRgbF(0.3f, 1, 0.3f);
    struct Case {
        float peak;
        QColor left, right;
    };
    const float db = 1.0f / 20.0f;  // helper: peak of a level in dB
    // The inverse of 20 x log10(peak): -25 dB is a peak of about 0.056, and 0 dB is 1.
    auto peak = [&](float level) { return std::pow(10.0f, level * db); };
    // The two bars change colour at different levels: at -1 dB the left is yellowish and the right
    // already red, at -7 dB the left is green and the right still yellow.
    const Case cases[] = {
        {peak(0.5f), red, red},
        {peak(-1.0f), QColor::fromRgbF(1, 0.9f, 0.5f), red},
        {peak(-4.0f), QColor::fromRgbF(1, 0.9f, 0.5f), QColor::fromRgbF(1, 1, 0.3f)},
        {peak(-7.0f), green, QColor::fromRgbF(1, 1, 0.3f)},
        {peak(-13.0f), green, green},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelMeter::leftBar(c.peak).colour, c.left) << c.peak;
        EXPECT_EQ(LevelMeter::rightBar(c.peak).colour, c.right) << c.peak;
    }
    // Zero has no logarithm, so it reads as -100 dB. The fill fits (dB + 50) / 50, held between 0
    // and 1: -25 dB gives 0.5, and a peak of 4, about 12 dB, gives 1.
    EXPECT_EQ(LevelMeter::leftBar(0.0f).fill, 0.0f);
    EXPECT_EQ(LevelMeter::leftBar(0.0f).db, -100.0f);
    EXPECT_FLOAT_EQ(LevelMeter::rightBar(peak(-25.0f)).fill, 0.5f);
    EXPECT_EQ(LevelMeter::leftBar(4.0f).fill, 1.0f);

    Fixture f;
    LevelMeter meter(QRectF(810, 21, 50, 8), 14, 15);
    meter.setEngine(f.engine.get());
    f.engine->peakMasterL.store(0.0f);
    f.engine->peakMasterR.store(0.0f);
    QImage silent = renderViewToImage(meter);
    EXPECT_EQ(qAlpha(silent.pixel(1, 1)), 0) << "a silent engine draws no bars";
    f.engine->peakMasterL.store(1.0f);
    f.engine->peakMasterR.store(1.0f);
    const QImage full = renderViewToImage(meter);
    // x = 48 is near the far end of the 50-point meter, where a full bar reaches; rows 1, 3 and 5
    // are the left bar, the gap and the right bar.
    EXPECT_EQ(full.pixel(48, 1), QColor::fromRgbF(1, 0.9f, 0.5f).rgb()) << "0 dB: the left bar yellowish";
    EXPECT_EQ(full.pixel(48, 5), red.rgb()) << "and the right bar red";
    EXPECT_EQ(qAlpha(full.pixel(48, 3)), 0) << "a gap between the bars";
}

// The meter looks at the levels 60 times a second from a fifth of a second on, and asks for
// a redraw only when its bars would come out otherwise: a silent or steady meter leaves the
// window at rest.
TEST(LevelMeter, RedrawsWhenItsBarsChangeOnly) {
    Fixture f;
    LevelMeter meter(QRectF(0, 0, 50, 8), 14, 15);
    meter.setEngine(f.engine.get());
    const auto requestsOver = [&](double seconds, const std::function<void(int)>& eachFrame) {
        const int start = meter.displayRequests();
        // Each round stands for one frame: set the levels, step the clock, paint. For 0.18 s,
        // int(10.8) makes 10 frames or 0.167 s, short of the 0.2 s start.
        for (int frame = 0; frame < int(seconds * 60); ++frame) {
            eachFrame(frame);
            f.clock.advance(1.0 / 60, 0.001);
            renderViewToImage(meter);  // the window paints what was asked for
        }
        return meter.displayRequests() - start;
    };
    const auto hold = [&](float level) {
        // level is copied because the returned function is called after hold has ended.
        return [&f, level](int) {
            f.engine->peakMasterL.store(level);
            f.engine->peakMasterR.store(level);
        };
    };
    EXPECT_EQ(requestsOver(0.18, hold(0.0f)), 0) << "nothing before a fifth of a second";
    struct Case {
        const char* what;
        std::function<void(int)> levels;
        int atLeast, atMost;  // requests in a second
    };
    // The cases run in order on one meter, so a steady case may ask once for the jump from the
    // case before. The moving case leaves the right peak at 0.5: the left bar alone has to bring
    // the redraws.
    const Case cases[] = {
        {"silent", hold(0.0f), 0, 1},
        {"a steady tone", hold(0.5f), 0, 1},
        {"a level that moves", [&f](int frame) { f.engine->peakMasterL.store(0.2f + 0.01f * frame); }, 58, 61},
        {"silent again", hold(0.0f), 0, 1},
    };
    for (const Case& c : cases) {
        const int requests = requestsOver(1.0, c.levels);
        EXPECT_GE(requests, c.atLeast) << c.what;
        EXPECT_LE(requests, c.atMost) << c.what;
    }
}
