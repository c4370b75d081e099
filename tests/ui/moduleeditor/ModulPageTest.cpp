// The module page: its scale, the row of panels, its commands and command buttons, the
// voice-mode menu, and the scrolling view around it.
#include "editor/sMenuItem.h"
#include "moduleeditor/GUIKnob.h"
#include "moduleeditor/ModulPage.h"
#include "moduleeditor/ModulePanels.h"
#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/cGUIElementBase.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
// One grid unit in points at scale 1. A folded panel is 3 G wide, which is where the 108 in the
// tests below comes from.
constexpr double G = 36;

// Holds a module page at a height of 524, which gives scale 1, so positions in the tests are plain
// multiples of G. Changes to folding, muting or dialogs reach the frames at a layout, so a test
// makes its change, calls layout() and then reads positions.
class Page : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        view = window.addSubview(ModulView::create(QRectF(0, 0, 1024, 524)));
        view->setEngineAllSubviews(engine.get());
        modul = view->page();
        mute(0);  // every module audible: the default sound leaves many out
    }
    // Hands the engine out again because a dialog opened since the last pass has brought new views
    // that do not have it yet. Advancing the clock by half a second ends the moves and fades, so
    // the frames read afterwards are final ones.
    void layout() {
        modul->layoutPanels();
        view->setEngineAllSubviews(engine.get());
        clock.advance(0.5);
    }
    // Writes the mute bits of the sound being edited, found at rrprog + currentTimbre. A set bit
    // mutes a module: bit 0 stands for slot 1, so 0x4 (bit 2) mutes slot 3. The row changes at the
    // next layout.
    void mute(int32_t bits) {
        engine->m_MORV.p[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].cMUTEMODUL = bits;
    }
    // A panel has no frame of its own here. Its first element starts at the panel's left edge, so
    // that element's x is the panel's position on the page.
    double panelX(int slot) const { return modul->panel(slot)->element(0)->view->frame().x(); }

    View window{QRectF(0, 0, 1024, 524)};  // the module view's window
    // Both pointers are borrowed: the window owns the module view and the page lives inside that
    // view, so they are valid for as long as the window is.
    ModulView* view = nullptr;
    ModulPage* modul = nullptr;
};
}  // namespace

// The scale is the page height divided by 524, held between 0.5 and 1.5: 262 gives 0.5, 1000 would
// give 1.91 and stops at 1.5, and 200 would give 0.38 and is raised to 0.5. It is one value shared
// by the panels, set when a page is built, so it has to be read before the next page is made.
TEST_F(Page, ItsScaleFollowsItsHeightWithinLimits) {
    const struct {
        double height;
        float yscale;
    } cases[] = {{262, 0.5f}, {524, 1.0f}, {1000, 1.5f}, {200, 0.5f}};
    for (const auto& c : cases) {
        ModulPage p(QRectF(0, 0, 1024, c.height));
        EXPECT_FLOAT_EQ(cGUIModulBase::yscale(), c.yscale) << c.height;
        EXPECT_FLOAT_EQ(p.panel(1)->widthFolded, 108 * c.yscale) << c.height;
    }
}

TEST_F(Page, FoldedPanelsStandSideBySideAndMutedOnesCloseTheirGap) {
    layout();
    EXPECT_FLOAT_EQ(modul->rowWidth(), 1764);  // 16 panels of 3 G and the closing 1 G
    // Slots run from 0 to 16, the last being the narrow closing panel, so 17 is the first slot
    // without a panel.
    EXPECT_EQ(modul->panel(17), nullptr);
    for (int slot = 1; slot < kModulePanels; ++slot) EXPECT_EQ(panelX(slot), 108 * slot) << slot;
    // The content and the shadow are as wide as the row.
    EXPECT_EQ(view->contentSize(), QSizeF(1764, 524));
    EXPECT_EQ(modul->shadow()->frame().width(), 1764);
    EXPECT_EQ(modul->subviews().back().get(), modul->shadow());

    // With slot 3 gone, slot 4 moves from 432 to 324 and the row shrinks from 1764 to 1656. The
    // muted panel's views stay on the page but are hidden.
    mute(0x4);  // oscillator 3
    layout();
    EXPECT_FLOAT_EQ(modul->rowWidth(), 1764 - 108);
    EXPECT_EQ(panelX(4), 3 * 108);
    EXPECT_TRUE(modul->panel(3)->element(0)->view->isHidden());
    EXPECT_EQ(view->contentSize().width(), 1656);

    // Fully unfolded with a dialog, the row is wider than the content it started with.
    mute(0);
    for (int slot = 0; slot < kModulePanels; ++slot) modul->setCommand(ModulPage::kFoldCommand, slot);
    // Opens dialog type 9, which is 22 G wide, from slot 1. The unfolded panels add up to 193 G,
    // which is 6948. The dialog adds its 22 G and one more G of spacing, making 7776 in all.
    modul->setCommand(ModulPage::kDialogCommand, (9 << 20) | (1 << 12) | 90);
    layout();
    EXPECT_FLOAT_EQ(modul->rowWidth(), 6948 + 22 * G + G);
    EXPECT_EQ(view->contentSize().width(), modul->rowWidth());
    EXPECT_EQ(modul->frame().width(), modul->rowWidth());
}

TEST_F(Page, ARedrawThatChangesNothingAsksForNoOther) {
    // Unfolding first gives the layout real moves to finish, so the count below starts from a row
    // that has settled after a change.
    modul->setCommand(ModulPage::kFoldCommand, 1);
    layout();
    int redraws = 0;
    window.setDisplayHandler([&] { ++redraws; });
    modul->layoutPanels();
    EXPECT_EQ(redraws, 0);
    // The handler holds a reference to the local counter and the window outlives this function, so
    // it has to be taken off before the counter goes.
    window.setDisplayHandler({});
}

TEST_F(Page, FoldAndDialogCommandsAddressPanelsByPosition) {
    layout();
    modul->setCommand(ModulPage::kFoldCommand, 2);
    EXPECT_FALSE(modul->panel(2)->folded);
    for (int index : {17, 19, 20, 255, -1})
        modul->setCommand(ModulPage::kFoldCommand, index);  // no panel: ignored
    // A dialog command packs the dialog type from bit 20 up, the slot from bit 12 and the
    // control's right edge on the page in the bits below. Slots 20 and 18 have no panel, so
    // neither request may open anything.
    modul->setCommand(ModulPage::kDialogCommand, (1 << 20) | (20 << 12) | 500);
    modul->setCommand(ModulPage::kDialogCommand, (1 << 20) | (18 << 12) | 500);
    for (int slot = 0; slot < kModulePanels; ++slot) {
        EXPECT_EQ(modul->panel(slot)->folded, slot != 2) << slot;
        EXPECT_FALSE(modul->panel(slot)->dialogOpen) << slot;
    }

    modul->setCommand(ModulPage::kFoldCommand, 2);
    EXPECT_TRUE(modul->panel(2)->folded);

    // Panel 4 (WAVES 1) starts at 108 x 4 = 432 folded; x = 552 is 120 right of it.
    modul->setCommand(ModulPage::kDialogCommand, (5 << 20) | (4 << 12) | 552);
    cGUIModulBase* wt = modul->panel(4);
    EXPECT_TRUE(wt->dialogOpen);
    EXPECT_EQ(wt->dialogX, 120);
    ASSERT_NE(wt->dialog(), nullptr);
    // Dialogs are numbered from 128 plus their type, so type 5 gives 133.
    EXPECT_EQ(wt->dialog()->index, 133);
    layout();
    EXPECT_EQ(wt->dialog()->element(0)->view->frame().x(), 432 + 120 + 18);
    EXPECT_NE(wt->dialog()->elementForParameter(186)->view, nullptr);
    EXPECT_EQ(dynamic_cast<RootView*>(wt->dialog()->elementForParameter(186)->view)->engine(), engine.get());

    // A new sound closes every dialog at the next layout and goes back to the start.
    view->setContentOffset({300, 0});
    view->newPresetView();
    EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
    layout();
    EXPECT_EQ(wt->dialog(), nullptr);
}

// Two buttons can share a parameter and exclude each other: 12 stands for value 1 of parameter 166
// and 16 for value 2. Pressing the unlit one writes its own value, which puts the other out, and
// pressing the lit one writes 0. With 166 at 2, button 12 is off and a press changes the value to
// 1.
TEST_F(Page, CommandButtonsSwitchSyncAndFMRatio) {
    const struct {
        int state;
        int parameter;
        float before, after;
        bool onBefore;
    } cases[] = {
        {12, 166, 2, 1, false}, {16, 166, 1, 2, false},  {16, 166, 2, 0, true},   {12, 166, 1, 0, true},
        {13, 175, 0, 1, false}, {17, 175, 0, 2, false},  {14, 2429, 0, 1, false}, {18, 2429, 2, 0, true},
        {15, 2449, 1, 0, true}, {19, 2449, 1, 2, false}, {94, 152, 0, 1, false},  {94, 152, 1, 0, true},
        {95, 160, 1, 0, true},  {96, 169, 0, 1, false},
    };
    for (const auto& c : cases) {
        engine->setValue(c.parameter, c.before, false);
        EXPECT_EQ(modul->isStateOnFor(c.state), c.onBefore) << c.state << " at " << c.before;
        modul->setStateFor(c.state, !c.onBefore);
        EXPECT_EQ(engine->getValue(c.parameter), c.after) << c.state << " at " << c.before;
    }
}

// The knobs share the panel's first column, since the panel is folded here and one pair still
// shows. Which pair is hidden is decided at the layout after the switch changes, and the loop goes
// both ways.
TEST_F(Page, TheFMRatioSwitchShowsPitchOrRatioKnobs) {
    cGUIModulBase* osc1 = modul->panel(1);
    for (float ratio : {1.0f, 0.0f}) {
        engine->setValue(152, ratio, false);
        layout();
        const bool ratioShown = ratio > 0;
        for (int id : {153, 154})
            EXPECT_EQ(osc1->elementForParameter(id)->view->isHidden(), ratioShown) << id;
        for (int id : {261, 262})
            EXPECT_EQ(osc1->elementForParameter(id)->view->isHidden(), !ratioShown) << id;
    }
}

TEST_F(Page, VoiceModeWritesTheValuesTheButtonShows) {
    // The fifth field is the value that gets written, 1 or 2, while the second counts from 0.
    // Taking the wrong field would store 0 for monophonic. The stray item below carries 7, which
    // is not a voice mode, and leaves the stored value alone.
    const sMenuItem mono{109, 0, kMenuItem, 0, 1, 0, {}, "monophonic", "monophonic"};
    const sMenuItem poly{109, 1, kMenuItem, 0, 2, 0, {}, "polyphonic", "polyphonic"};
    view->menuItemSelected(mono, 109);
    EXPECT_EQ(engine->getValue(344), 1.0f);
    view->menuItemSelected(poly, 109);
    EXPECT_EQ(engine->getValue(344), 2.0f);
    const sMenuItem stray{109, 2, kMenuItem, 0, 7, 0, {}, "x", "x"};
    view->menuItemSelected(stray, 109);
    EXPECT_EQ(engine->getValue(344), 2.0f);
    const float before = engine->getValue(66);
    view->menuItemSelected(sMenuItem{152, 0, kMenuItem, 0, 3, 0, {}, "m", "m"}, 152);
    EXPECT_EQ(engine->getValue(66), before) << "modulation picks belong to their selector";
}

TEST_F(Page, DragsScrollThePageButAKnobKeepsItsDrag) {
    layout();
    TouchDispatcher fingers(window);
    // A drag on an empty part of the page scrolls it.
    fingers.begin(1, {500, 500});
    // Ten steps of 20 points to the left scroll by 200, well inside the 740 that a row of 1764 can
    // move in a view of 1024.
    for (int step = 1; step <= 10; ++step) fingers.move(1, {500.0 - 20 * step, 500});
    fingers.end(1, {300, 500});
    EXPECT_EQ(view->contentOffset().x(), 200);

    // A knob dragged up turns and the page stays.
    view->setContentOffset({0, 0});
    auto* vintage = dynamic_cast<GUIKnob*>(modul->panel(0)->elementForParameter(2311)->view);
    ASSERT_NE(vintage, nullptr);
    // With the offset back at 0, page and window coordinates agree, so the knob's centre can serve
    // as the finger's position.
    const QPointF centre = vintage->frame().center();
    const float before = engine->getValue(2311);
    fingers.begin(1, centre);
    // The drag also drifts 30 points to the left, so the page would scroll if it took the finger
    // away from the knob.
    for (int step = 1; step <= 10; ++step) fingers.move(1, centre + QPointF(-3.0 * step, -12.0 * step));
    EXPECT_TRUE(vintage->inDragging());
    fingers.end(1, centre + QPointF(-30, -120));
    EXPECT_EQ(view->contentOffset().x(), 0);
    EXPECT_NE(engine->getValue(2311), before);
}
