// Renders the editor's display views and command buttons at 1024 and 768 points wide, writes
// the pictures under the build tree for a person to look at, and compares them with the
// references kept in the repository. MORV_UPDATE_REFERENCES=1 writes new references.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <cstdlib>
#include <set>

#include "editor/GUIOscilloscope.h"
#include "editor/InfoView.h"
#include "editor/LevelMeter.h"
#include "editor/ViewButton.h"
#include "editor/ViewEditWindow.h"
#include "engine/iEngine.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// A page that answers its buttons from a table of commands that are on.
class Sheet : public RootView {
  public:
    using RootView::RootView;
    // Command ids that count as on. buildSheet puts 1, 3 and 5 here; an id that is absent reads as
    // off.
    std::set<int> on;
    bool isStateOnFor(int command) override { return on.count(command) != 0; }
};

// Fills outputs 22 and 23 in the buffer that readBufferNo names. The phase runs from 0 up to, but
// not including, one full turn, so output 22 holds exactly three sine cycles peaking at 2.4. The
// picture then depends on this formula and not on audio the engine has rendered.
void fillScope(CEngine& engine) {
    auto& synth = engine.m_MORV;
    for (int i = 0; i < GUIOscilloscope::kSamples; ++i) {
        const double phase = 2 * M_PI * i / GUIOscilloscope::kSamples;
        synth.moduleOutBuffer[synth.readBufferNo][22][i] = float(2.4 * std::sin(3 * phase));
        synth.moduleOutBuffer[synth.readBufferNo][23][i] =
            float(1.6 * std::sin(2 * phase + 1) * std::cos(5 * phase));
    }
}

// The menu bar's strip, the read-out, both kinds of scope and every kind of button, placed
// as on a page `width` points wide.
std::unique_ptr<Sheet> buildSheet(CEngine& engine, float width) {
    // Positions are written for a page 1024 points wide and scaled down from there: at 768, s is
    // 0.75 and the sheet is 420 points high instead of 560.
    const float s = width / 1024.0f;
    auto sheet = std::make_unique<Sheet>(QRectF(0, 0, width, 560 * s));
    sheet->setBackgroundColor(QColor::fromRgbF(0.05, 0.05, 0.12));
    const float bar = 50 * s;
    sheet->addSubview(std::make_unique<ViewButton>(66, "ombrix", "ombrix", QPointF(0, 0)));
    sheet->addSubview(std::make_unique<InfoView>(QPointF(730 * s, 0)));
    // The meter stays 8 points high at both widths. Subtracting half of that centres it in the
    // bar: y is 21 at 1024 and 14.75 at 768.
    sheet->addSubview(std::make_unique<LevelMeter>(QRectF(810 * s, bar * 0.5 - 4, 50 * s, 8), 14, 15));
    sheet->addSubview(std::make_unique<ViewButton>(48, "gear_off", "gear_off", QPointF(910 * s, 0)))
        ->setShowState(true);
    auto* readout = sheet->addSubview(std::make_unique<ViewEditWindow>(QRectF(0, bar, width, 24 * s)));
    sheet->addSubview(std::make_unique<GUIOscilloscope>(22, 23, nullptr, QRectF(0, 80 * s, width, 220 * s)));
    sheet->addSubview(std::make_unique<GUIOscilloscope>(22, nullptr, QRectF(0, 310 * s, width / 2, 130 * s)));

    const QRectF box(0, 0, 70 * s, 26 * s);
    auto text = [&](int command, float x, bool showState) {
        auto* b = sheet->addSubview(std::make_unique<ViewButton>(command, box.translated(x * s, 460 * s),
                                                                 QString("Lock"), QString("Key Velo")));
        b->setShowState(showState);
        return b;
    };
    text(1, 20, true);
    text(2, 110, true);
    sheet
        ->addSubview(
            std::make_unique<ViewButton>(3, QRectF(600 * s, 310 * s, 26 * s, 90 * s), "Link", "Link"))
        ->setFlipDraw(true);
    sheet
        ->addSubview(
            std::make_unique<ViewButton>(4, QRectF(650 * s, 310 * s, 26 * s, 90 * s), "Link", "Link"))
        ->setFlipDrawReverse(true);
    // Buttons 5 and 6 carry an id on either side of the `on` set, as do 1 and 2, and 3 and 4, so
    // both states of each pair are in the picture.
    sheet->addSubview(std::make_unique<ViewButton>(5, QRectF(200 * s, 450 * s, 90 * s, 48 * s), "Arp"));
    sheet->addSubview(std::make_unique<ViewButton>(6, QRectF(310 * s, 450 * s, 90 * s, 48 * s), "Hold"));
    sheet->on = {1, 3, 5};

    // Comes after the last addSubview, so the whole page is in place when the engine is handed
    // down.
    sheet->setEngineAllSubviews(&engine);
    readout->updateParameter(215, 1);
    return sheet;
}

}  // namespace

class Screenshot : public ::testing::TestWithParam<int> {};

TEST_P(Screenshot, DisplayViewsAndButtonsMatchTheirReferences) {
    const float width = float(GetParam());
    test::ManualClock clock;
    test::EditorWindow window(width);
    // Declared before the sheet and so destroyed after it, since the sheet's views are given a
    // bare pointer to this engine.
    auto engine = std::make_unique<CEngine>();
    fillScope(*engine);
    engine->peakMasterL.store(0.7f);
    engine->peakMasterR.store(0.2f);
    engine->cpu_load.store(0.25f);
    auto& counters = engine->m_MORV.iVSVoiceMuteCounter;
    // The counters are set to 100 first and the leading twelve then to 0; the other order would
    // wipe out the zeros.
    std::fill(std::begin(counters), std::end(counters), 100);
    std::fill(std::begin(counters), std::begin(counters) + 12, 0);
    engine->m_MORV.timbralMode = 1;
    // The index is shifted by 20 bits and joined to parameter 215, giving 2097367 here and 3145943
    // on the next line. The two get different values, and 215 is also the parameter the read-out
    // is told to show.
    engine->setValue((2 << 20) | 215, 0.2f, false);
    engine->setValue((3 << 20) | 215, 0.7f, false);

    auto sheet = buildSheet(*engine, width);
    const QImage shot = renderViewToImage(*sheet);
    // The width is part of the file name, as in editor-views-768.png, so each width has its own
    // reference.
    morv::ui::test::expectMatchesReference(shot, QString("editor-views-%1.png").arg(int(width)));
}

INSTANTIATE_TEST_SUITE_P(Widths, Screenshot, ::testing::Values(1024, 768));
