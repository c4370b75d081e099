// The harmonics editor on a real engine: the slots a stroke writes in both kinds of graph,
// the first-move rule, the shaper's mode buttons, the tables it has the engine rebuild, and
// the dice, which stays within the 80 values and tells the wave displays.
#include <algorithm>
#include <cmath>

#include "editor/DiceView.h"
#include "moduleeditor/GUIWave.h"
#include "moduleeditor/HarmonicAxis.h"
#include "moduleeditor/HarmonicsView.h"
#include "ui/moduleeditor/GraphicEditorFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

class HarmonicsViewTest : public GraphicEditorTest {
  protected:
    HarmonicsView* make(int parameter) {
        auto* v = add(std::make_unique<HarmonicsView>(parameter, QRectF(0, 0, 500, 300)));
        v->setRandomSource([n = 7u]() mutable {
            n = n * 1103515245u + 12345u;
            return int(n & 0x7FFFFFFF);
        });
        return v;
    }
    CEngineMORV::sPartTables& tables() {
        return engine->m_MORV.partTables[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre];
    }
    // The graph's point of harmonic n at level y (0 bottom .. 1 top).
    static QPointF harmonicPoint(const QRectF& f, double n, double y) {
        return {f.x() + std::log(n) * f.width() / std::log(256.0), f.bottom() - y * f.height()};
    }
};

TEST_F(HarmonicsViewTest, FunctionModeSlotIsHeldToOneToSeventyNine) {
    HarmonicsView* v = make(HarmonicsView::kShaper);
    const QRectF f = v->spectrumFrame();
    ASSERT_EQ(f, QRectF(4, 4, 492, 252));
    const struct {
        double x;
        int slot;
    } cases[] = {
        {f.x() - 40, 1},                      // left of the graph
        {f.x(), 1},                           // int(0 + 1.5)
        {f.x() + f.width() / 2, 41},          // int(40 + 1.5)
        {f.x() + 77.0 * f.width() / 80, 78},  // int(77 + 1.5)
        {f.right(), 79},                      // int(81.5), held to the last point
        {f.right() + 30, 79},
    };
    for (const auto& c : cases) EXPECT_EQ(v->functionSlotAt(c.x), c.slot) << c.x;

    // A stroke in "FUNCTION" mode that runs off the right edge writes slot 79, never beyond.
    engine->setValue(HarmonicsView::kShaperMode, HarmonicsView::kFunction, false);
    std::fill_n(edited().cSHAPE_CUSTOM, 80, 0.0f);
    edited().cWG_LEVEL = 0.375f;  // the field after the array
    touches.begin(1, QPointF(f.right() - 5, f.center().y()));
    touches.move(1, QPointF(f.right() - 4, f.y() + 10));
    touches.move(1, QPointF(f.right() + 60, f.y()));
    touches.end(1, QPointF(f.right() + 60, f.y()));
    EXPECT_FLOAT_EQ(edited().cSHAPE_CUSTOM[79], 1.0f);
    EXPECT_FLOAT_EQ(edited().cWG_LEVEL, 0.375f);
    EXPECT_FLOAT_EQ(edited().cSHAPE_CUSTOM[0], 0.0f);
}

TEST_F(HarmonicsViewTest, AStrokeWritesOnlyTheGroupsUnderTheFingerAfterASteepEnoughFirstMove) {
    HarmonicsView* v = make(HarmonicsView::kOsc2);
    const QRectF f = v->spectrumFrame();
    float* slots = edited().cOSC2_CUSTOM;
    std::fill_n(slots, 80, 0.0f);
    touches.begin(1, harmonicPoint(f, 4, 0.1));
    // Mostly sideways (half the horizontal distance is more than the vertical): ignored.
    touches.move(1, harmonicPoint(f, 6, 0.15));
    EXPECT_TRUE(std::all_of(slots, slots + 80, [](float s) { return s == 0; }));
    // Steep enough: the stroke starts here; then a fast jump leaves the groups between alone.
    touches.move(1, harmonicPoint(f, 6, 0.6));
    touches.move(1, harmonicPoint(f, 20, 1.0));
    touches.end(1, harmonicPoint(f, 20, 1.0));
    EXPECT_NEAR(slots[6], 0.6f, 1.0f / f.height() + 1e-6);
    EXPECT_FLOAT_EQ(slots[20], 1.0f);
    for (int g : {4, 5, 7, 10, 19}) EXPECT_FLOAT_EQ(slots[g], 0.0f) << g;
    EXPECT_TRUE(std::all_of(edited().cOSC1_CUSTOM, edited().cOSC1_CUSTOM + 80, [](float s) { return s >= 0; }));
}

TEST_F(HarmonicsViewTest, StrokesRebuildTheWaveAsideAndTellTheDisplays) {
    HarmonicsView* v = make(HarmonicsView::kOsc3);
    GUIWave* display = add(std::make_unique<GUIWave>(HarmonicsView::kOsc1, nullptr, QRectF(600, 0, 120, 80)));
    const float* before = tables().TLWaves.customWave(2).get();
    const int redraws = display->displayRequests();
    const QRectF f = v->spectrumFrame();
    touches.begin(1, harmonicPoint(f, 2, 0.2));
    touches.move(1, harmonicPoint(f, 2, 0.9));
    touches.end(1, harmonicPoint(f, 2, 0.9));
    // A new table was published (one after the move, one at touch up), and every wave display
    // redrew, whichever oscillator it shows.
    EXPECT_NE(tables().TLWaves.customWave(2).get(), before);
    EXPECT_GE(display->displayRequests(), redraws + 2);
}

TEST_F(HarmonicsViewTest, ModeButtonsChangeTheModeAtOnceButNotTheCurve) {
    HarmonicsView* v = make(HarmonicsView::kShaper);
    const float* curve = tables().TLShapes.customShape();
    const struct {
        QRectF button;
        int mode;
    } cases[] = {{v->rectFunction(), 2}, {v->rectFM(), 1}, {v->rectHarmonic(), 0}};
    for (const auto& c : cases) {
        const int redraws = v->displayRequests();
        touches.tap(c.button.center());
        EXPECT_FLOAT_EQ(engine->getValue(HarmonicsView::kShaperMode), float(c.mode));
        EXPECT_GT(v->displayRequests(), redraws);
    }
    EXPECT_EQ(tables().TLShapes.customShape(), curve) << "the curve waits for the next stroke or dice";
    // The oscillators' editors have no buttons.
    HarmonicsView* osc = make(HarmonicsView::kOsc1);
    engine->setValue(HarmonicsView::kShaperMode, 2, false);
    touches.tap(osc->rectHarmonic().center());
    EXPECT_FLOAT_EQ(engine->getValue(HarmonicsView::kShaperMode), 2.0f);
}

TEST_F(HarmonicsViewTest, TheDiceFillsSlotsOneToSeventyNineOnly) {
    HarmonicsView* v = make(HarmonicsView::kShaper);
    edited().cSHAPE_CUSTOM[0] = 0.5f;
    edited().cWG_LEVEL = 0.625f;
    const float* curve = tables().TLShapes.customShape();
    touches.tap(v->dice()->frame().center());
    const float* slots = edited().cSHAPE_CUSTOM;
    EXPECT_FLOAT_EQ(slots[0], 0.0f);
    EXPECT_FLOAT_EQ(*std::max_element(slots + 1, slots + 80), 1.0f);
    EXPECT_TRUE(std::all_of(slots, slots + 80, [](float s) { return s >= 0 && s <= 1; }));
    EXPECT_FLOAT_EQ(edited().cWG_LEVEL, 0.625f);
    EXPECT_NE(tables().TLShapes.customShape(), curve);
}

}  // namespace
