// Pictures of the effect page with each of its panels, of the equalizer editor and of the
// spectrum bars. They land under the build tree and are compared with the references
// (MORV_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/iEngine.h"
#include "moduleeditor/EQView.h"
#include "moduleeditor/EffectPage.h"
#include "moduleeditor/ViewBand.h"
#include "platform/ui/ViewPainting.h"
#include "support/TempDir.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

class EffectScreenshot : public ::testing::Test {
  protected:
    void TearDown() override { RootView::setFXPage(0); }
    ManualClock clock;
    EditorWindow window;
    TempDir dir;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST_F(EffectScreenshot, PageWithEachPanel) {
    // A chain with a few effects on and the delay moved forward, as a player might leave it.
    for (int id : {0x613000, 0x612000, 0x60F000, 0x616000}) engine->setValue(id, 1.0f, false);
    engine->setValue(0x612001, 0.7f, false);
    engine->setValue(0x60F005, 0.35f, false);
    engine->m_MORV.effectHost(0)->setFXinSlot(5, 3);
    // The app's titles sit at the right edge, clear of the longest rows.
    EffectPage page(QRectF(0, 0, 1024, 400), EditorProgram::App);
    page.setEngineAllSubviews(engine.get());
    for (int effect = 0; effect < 8; ++effect) {
        page.setEffect(page.getSlotFor(effect));
        const QString name = EffectPage::tabTitle(effect).toLower().replace(' ', '-');
        expectMatchesReference(renderViewToImage(page, 1.0, Qt::black), "effect-page-" + name + ".png");
    }
}

TEST_F(EffectScreenshot, EqualizerEditorWhileEditingTheMidBand) {
    const struct {
        int id;
        float value;
    } settings[] = {{EQView::kLoGain, 0.7f},  {EQView::kLoFreq, 0.3f}, {EQView::kMidGain, 0.3f},
                    {EQView::kMidFreq, 0.5f}, {EQView::kMidQ, 0.7f},   {EQView::kHiGain, 0.62f},
                    {EQView::kHiFreq, 0.6f}};
    for (const auto& s : settings) engine->setValue(s.id, s.value, false);
    RootView::setFXPage(2);
    RootView back(QRectF(0, 0, 600, 300));
    back.setBackgroundColor(QColor::fromRgbF(0.143, 0.164, 0.232));
    auto* eq = back.addSubview(std::make_unique<EQView>(QRectF(0, 0, 600, 300)));
    back.setEngineAllSubviews(engine.get());
    eq->panning(GestureState::Began, eq->getMidPoint());
    expectMatchesReference(renderViewToImage(back, 1.0, Qt::black), "eq-editor.png");
}

TEST_F(EffectScreenshot, SpectrumBars) {
    RootView back(QRectF(0, 0, 480, 160));
    back.setBackgroundColor(QColor::fromRgbF(0.1, 0.1, 0.15));
    back.addSubview(std::make_unique<ViewBand>(QRectF(0, 0, 480, 160)));
    back.setEngineAllSubviews(engine.get());
    // Three tones (220 Hz, 1.3 kHz, 6 kHz) in the synth's frame, windowed as the synth does.
    float* frame = engine->m_MORV.fftFrame;
    for (int n = 0; n < ViewBand::kFrame; ++n) {
        const double t = n / double(SAMPLERATE);
        const double window = n < 512 ? (n + 1) / 512.0 : (1024 - n) / 512.0;
        frame[n] =
            float(window * (0.05 * std::sin(2 * M_PI * 220 * t) + 0.01 * std::sin(2 * M_PI * 1300 * t) +
                            0.002 * std::sin(2 * M_PI * 6000 * t)));
    }
    clock.advance(0.21);  // the first display tick
    expectMatchesReference(renderViewToImage(back, 1.0, Qt::black), "spectrum-bars.png");
}

}  // namespace
