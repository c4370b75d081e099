// The wave and shape displays of the module panels: which table row a wave display draws and
// at which phases, and the tap and long-press rules around the custom wave's detail dialog.
#include <QImage>
#include <cmath>
#include <QPainter>

#include "dsp/CTLWaves.h"
#include "moduleeditor/CustomOsc.h"
#include "moduleeditor/GUIShape.h"
#include "moduleeditor/GUIWave.h"
#include "moduleeditor/ViewNotifications.h"
#include "moduleeditor/cGUIModulBase.h"
#include "ui/moduleeditor/GraphicEditorFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

class WaveDisplaysTest : public GraphicEditorTest {
  protected:
    // The tables belong to the part that is currently selected, and they come by reference, so
    // RecalcWave() changes what the displays draw.
    CTLWaves& waves() { return engine->m_MORV.partTables[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].TLWaves; }
    // Built along with the fixture and so before SetUp() runs; it gets whatever page the base
    // class has made by then.
    cGUIModulBase panel{page.get(), 0};
};

TEST_F(WaveDisplaysTest, CustomWaveShowsEachOscillatorsOwnRowAtTheDisplayPhases) {
    // Give each oscillator's custom wave a different harmonic, so the rows differ.
    constexpr int kWaveIds[3] = {155, 163, 172};
    // Oscillator 0 gets its one partial in slot 1, oscillator 1 in slot 2 and oscillator 2 in slot
    // 3. With equal waves, a display that read another oscillator's row would go unnoticed.
    for (int osc = 0; osc < 3; ++osc) {
        float levels[80] = {};
        levels[osc + 1] = 1;
        waves().RecalcWave(levels, kWaveIds[osc]);
    }
    const struct {
        int parameter;
        int value;
        int row;
    } cases[] = {{155, 64, 64}, {163, 64, 65}, {172, 64, 66}, {163, 3, 3}, {172, 0, 0}};
    // The value 64 stands for the custom wave and is moved on by the oscillator's number, giving
    // rows 64, 65 and 66. The smaller values in the table, 3 and 0, are used as the row directly.
    for (const auto& c : cases) {
        engine->setValue(c.parameter, float(c.value), false);
        GUIWave* wave = add(std::make_unique<GUIWave>(c.parameter, &panel, QRectF(0, 0, 144, 96)));
        EXPECT_EQ(wave->waveRow(), c.row) << c.parameter;
        const QRectF r = wave->waveRect();
        // A twelfth of the size is left free on each side: 12 of 144 across and 8 of 96 down.
        EXPECT_EQ(r, QRectF(12, 8, 120, 80));
        const std::vector<QPointF> points = wave->wavePoints();
        // An ASSERT, because the loop below reads point 119 and must not run on a shorter list.
        ASSERT_EQ(points.size(), 120u);
        for (int u : {0, 1, 59, 119}) {
            // There is one point per unit of width, and the phase starts at 0.5, not at 0. It
            // reaches about 1.488 at point 59 and 2.493 at point 119.
            const float v = waves().getWaveValue(c.row, float(0.5 + u * 2.01 / r.width()));
            EXPECT_DOUBLE_EQ(points[size_t(u)].x(), r.x() + u);
            // The wave fills 60 percent of the half height around the centre line at 48: a value
            // of 1 is drawn at y = 24 and a value of -1 at y = 72.
            EXPECT_NEAR(points[size_t(u)].y(), r.y() + r.height() / 2 * (1 - 0.6 * v), 1e-9) << c.row << " " << u;
        }
    }
}

TEST_F(WaveDisplaysTest, LongPressOpensTheDetailDialogOnlyForTheCustomValue) {
    const struct {
        const char* what;
        int parameter;
        int value;       // set before the long press
        int later;       // set before the taps
        bool opened;     // the long press opened the dialog
        int menusOnTap;  // popovers the first tap after shows
    } cases[] = {
        {"custom wave", 163, 64, 64, true, 0},      // the tap closes the dialog
        {"stored wave", 163, 3, 3, false, 1},       // no dialog; the tap opens the menu
        {"changed away", 155, 64, 2, true, 0},      // taps do nothing until a long press
        {"custom shape", 182, 0, 0, true, 0},
        {"no menu", 148, 64, 64, false, 0},         // ignores taps and long presses
    };
    for (const auto& c : cases) {
        vc.popovers.clear();
        // One panel serves all the cases, so a dialog left open by the one before has to be
        // cleared by hand.
        panel.dialogOpen = false;
        engine->setValue(c.parameter, float(c.value), false);
        std::unique_ptr<WaveDisplayButton> made;
        // Parameter 182 needs the shape display. Its custom value is 0, where the wave displays
        // use 64.
        if (c.parameter == 182)
            made = std::make_unique<GUIShape>(c.parameter, &panel, QRectF(100, 0, 120, 80));
        else
            made = std::make_unique<GUIWave>(c.parameter, &panel, QRectF(100, 0, 120, 80));
        WaveDisplayButton* d = add(std::move(made));
        d->longPress();
        EXPECT_EQ(d->showDetail(), c.opened) << c.what;
        EXPECT_EQ(panel.dialogOpen, c.opened) << c.what;
        if (c.opened) {
            // The dialog type tells the panel whose detail to show: 13 for parameter 155, 14 for
            // 163 and 16 for the shape.
            EXPECT_EQ(panel.dialogType, c.parameter == 182 ? 16 : (c.parameter == 163 ? 14 : 13));
        }
        // Changing the value after the long press separates two rules: a tap closes the dialog
        // while the custom value is still set, and does nothing once another has been chosen.
        engine->setValue(c.parameter, float(c.later), false);
        d->tap();
        EXPECT_EQ(int(vc.popovers.size()), c.menusOnTap) << c.what;
        if (c.opened && c.later == c.value) {
            EXPECT_FALSE(panel.dialogOpen) << c.what << ": the tap closes it";
        }
        if (c.opened && c.later != c.value) {
            EXPECT_TRUE(d->showDetail()) << c.what;
        }
    }
}

TEST_F(WaveDisplaysTest, ATapOpensTheMenuAsAPopoverBesideTheDisplay) {
    engine->setValue(155, 2, false);
    GUIWave* wave = add(std::make_unique<GUIWave>(155, &panel, QRectF(50, 40, 120, 80)));
    // The centre of the display in the page's coordinates: 50 + 60 across and 40 + 40 down.
    touches.tap(QPointF(110, 80));
    ASSERT_EQ(vc.popovers.size(), 1u);
    EXPECT_EQ(vc.popovers[0].anchor.sourceView, wave);
    // Arrows on the left or right only, which puts the popover beside the display and keeps it
    // from covering the wave from above or below.
    EXPECT_EQ(vc.popovers[0].anchor.arrows, unsigned(kArrowLeft | kArrowRight));
    EXPECT_EQ(vc.popovers[0].content->barTitle().toStdString(), "Waveform");
}

TEST_F(WaveDisplaysTest, NotificationsReachEveryDisplayUntilItGoes) {
    GUIWave* a = add(std::make_unique<GUIWave>(155, &panel, QRectF(0, 0, 100, 60)));
    GUIWave* b = add(std::make_unique<GUIWave>(172, &panel, QRectF(0, 100, 100, 60)));
    GUIShape* s = add(std::make_unique<GUIShape>(182, &panel, QRectF(0, 200, 100, 60)));
    // The counts are read after the displays are made, and later checks look at the increase, so
    // requests made during construction do not matter.
    const int ra = a->displayRequests(), rb = b->displayRequests(), rs = s->displayRequests();
    ViewNotifications::defaultCenter().post(ViewNotifications::kWave, nullptr);
    EXPECT_EQ(a->displayRequests(), ra + 1);
    EXPECT_EQ(b->displayRequests(), rb + 1);
    EXPECT_EQ(s->displayRequests(), rs);
    ViewNotifications::defaultCenter().post(ViewNotifications::kShape, nullptr);
    EXPECT_EQ(s->displayRequests(), rs + 1);
    const int observers = ViewNotifications::defaultCenter().observerCount(ViewNotifications::kWave);
    // removeFromSuperview() hands back the ownership and reset() destroys the display at once.
    // From here on b dangles and must not be used.
    b->removeFromSuperview().reset();
    EXPECT_EQ(ViewNotifications::defaultCenter().observerCount(ViewNotifications::kWave), observers - 1);
    ViewNotifications::defaultCenter().post(ViewNotifications::kWave, nullptr);  // b is gone: no call into it
}

TEST(ShapeRow, IsHeldToTheSixteenCurves) {
    const struct {
        float value;
        unsigned row;
    } cases[] = {{0, 0}, {13.7f, 13}, {15, 15}, {16, 15}, {4000, 15}, {-2, 0}, {NAN, 0}, {INFINITY, 0}};
    // NaN and infinity have to be caught before the conversion, since turning them into an integer
    // is undefined. Infinity gives row 0, whereas a large finite value such as 4000 is held to 15.
    for (const auto& c : cases) EXPECT_EQ(GUIShape::shapeRow(c.value), c.row) << c.value;
}

TEST_F(WaveDisplaysTest, CustomOscHasNoEditorToShow) {
    CustomOsc* osc = add(std::make_unique<CustomOsc>(QRectF(0, 0, 500, 340), 155));
    // There is no editor behind this view, so the drawing below has to manage with a null pointer.
    // No pixels are compared; it is enough that the call returns.
    EXPECT_EQ(osc->editorView(), nullptr);
    QImage image(500, 340, QImage::Format_ARGB32);
    QPainter painter(&image);
    osc->drawRect(painter, osc->bounds());
}

}  // namespace
