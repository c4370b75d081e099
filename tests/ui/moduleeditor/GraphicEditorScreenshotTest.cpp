// Pictures of the spectrum and harmonics editors and of the wave, shape and wavetable
// displays, drawn from a real engine with fixed content. They land under the build tree and
// are compared with the references (MORV_UPDATE_REFERENCES=1 writes them).
#include <QPainter>

#include "editor/sMenuItem.h"
#include "moduleeditor/GUIShape.h"
#include "moduleeditor/GUIWave.h"
#include "moduleeditor/GUIWavetable.h"
#include "moduleeditor/HarmonicsView.h"
#include "moduleeditor/SpectrumView.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/moduleeditor/GraphicEditorFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

// Sets up engine content and editor state, lays the views out on a temporary sheet, renders that
// sheet to an image and compares it with a named reference. Menu choices are made without opening
// a menu, by handing the view a row in which only the value matters to the test. Engine values are
// set before the sheet is drawn, so the picture depends on that order. A view that needs the
// engine while it is being set up must be given it inside the fill callback, because the sheet
// attaches it only afterwards.
sMenuItem menuRow(int value) {
    return sMenuItem{0, 0, kMenuItem, 0, value, 0, {}, "", ""};
}

class GraphicEditorScreenshot : public GraphicEditorTest {
  protected:
    // The sheet lives only for this call and owns the views added by the callback, so pointers
    // obtained there must not be kept. The fixed scale of 1.0 makes the image as many pixels wide
    // and high as the requested size.
    QImage shoot(QSizeF size, const std::function<void(RootView&)>& fill) {
        RootView sheet(QRectF(QPointF(0, 0), size));
        sheet.setBackgroundColor(QColor::fromRgbF(0.78, 0.8, 0.82));
        fill(sheet);
        sheet.setEngineAllSubviews(engine.get());
        return renderViewToImage(sheet, 1.0, Qt::white);
    }
};

TEST_F(GraphicEditorScreenshot, SpectrumEditorPages) {
    const QImage filter = shoot(QSizeF(640, 300), [&](RootView& sheet) {
        auto* v = sheet.addSubview(std::make_unique<SpectrumView>(QRectF(0, 0, 640, 300)));
        // Attached here already, because the menu choice below runs before the sheet hands the
        // engine to its subviews.
        v->setEngineAllSubviews(engine.get());
        v->menuItemSelected(menuRow(11), SpectrumView::kPresetMenuFilter);  // "Vocal A"
    });
    expectMatchesReference(filter, "spectrum-filter.png");
    const QImage partials = shoot(QSizeF(640, 300), [&](RootView& sheet) {
        auto* v = sheet.addSubview(std::make_unique<SpectrumView>(QRectF(0, 0, 640, 300)));
        v->setEngineAllSubviews(engine.get());
        // The page is switched before the partials preset and the algorithm are chosen, so both
        // are applied with that page showing.
        v->setPage(2);
        v->menuItemSelected(menuRow(19), SpectrumView::kPresetMenuPartials);  // "Vocal A"
        v->menuItemSelected(menuRow(1), SpectrumView::kAlgoMenu);
    });
    expectMatchesReference(partials, "spectrum-partials.png");
}

TEST_F(GraphicEditorScreenshot, HarmonicsEditors) {
    // A sawtooth-like slope on oscillator 1, a ramp as the shaper's function.
    for (int g = 1; g < 80; ++g) edited().cOSC1_CUSTOM[g] = 1.0f - g / 100.0f;
    // Entry 1 becomes 0 and entry 79 becomes 1, so the ramp spans the full range; entry 0 is left
    // untouched.
    for (int g = 1; g < 80; ++g) edited().cSHAPE_CUSTOM[g] = float(g - 1) / 78;
    engine->setValue(HarmonicsView::kShaper, 0, false);
    engine->setValue(HarmonicsView::kShaperMode, HarmonicsView::kFunction, false);
    const QImage shot = shoot(QSizeF(820, 270), [&](RootView& sheet) {
        auto* osc = sheet.addSubview(std::make_unique<HarmonicsView>(155, QRectF(0, 0, 400, 270)));
        auto* shaper = sheet.addSubview(std::make_unique<HarmonicsView>(182, QRectF(420, 0, 400, 270)));
        osc->setEngineAllSubviews(engine.get());
        shaper->setEngineAllSubviews(engine.get());
        // Called once the levels are written and the engine is attached, so that the update has
        // both to work with.
        osc->updateWavetable();
        shaper->updateWavetable();
    });
    expectMatchesReference(shot, "harmonics-editors.png");
}

TEST_F(GraphicEditorScreenshot, WaveShapeAndWavetableDisplays) {
    writeWavetable(wavetables() / "Analog/Stack.wav", 16);
    ASSERT_TRUE(engine->loadWavetableFromURL(0, wavetables() / "Analog/Stack.wav"));
    // The table is picked by slot and then by rrprog plus currentTimbre, the same sum that
    // edited() uses to find the part.
    engine->m_MORV.wavetable[0][engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].setVisibleWT(0.5f);
    engine->m_MORV.wavetable[0][engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].hasChanged();
    engine->setValue(155, 0, false);  // sawtooth
    engine->setValue(163, 2, false);  // square
    engine->setValue(172, 64, false);  // custom wave of oscillator 3
    float levels[80] = {};
    // Only odd entries are filled, falling from about 0.99 at 1 to about 0.12 at 79; the even ones
    // stay at zero.
    for (int g = 1; g < 80; g += 2) levels[g] = 1.0f - g / 90.0f;
    engine->m_MORV.partTables[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].TLWaves.RecalcWave(levels, 172);
    engine->setValue(182, 13, false);  // "Buchla 259"
    const QImage shot = shoot(QSizeF(620, 330), [&](RootView& sheet) {
        sheet.addSubview(std::make_unique<GUIWave>(155, nullptr, QRectF(10, 10, 144, 96)));
        sheet.addSubview(std::make_unique<GUIWave>(163, nullptr, QRectF(164, 10, 144, 96)));
        sheet.addSubview(std::make_unique<GUIWave>(172, nullptr, QRectF(318, 10, 144, 96)));
        sheet.addSubview(std::make_unique<GUIShape>(182, nullptr, QRectF(472, 10, 138, 96)));
        sheet.addSubview(std::make_unique<GUIWavetable>(0, nullptr, QRectF(10, 120, 400, 200)));
        // Shows the same slot as the display before it, in a square frame, so one picture covers
        // the stack at two proportions.
        sheet.addSubview(std::make_unique<GUIWavetable>(0, nullptr, QRectF(420, 120, 190, 190)));
    });
    expectMatchesReference(shot, "wave-displays.png");
}

}  // namespace
