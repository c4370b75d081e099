// The panel framework: folding, the dialog state machine and where a dialog and the
// controls right of it go, with real panels on a page with an engine.
#include <QColor>

#include "moduleeditor/GUISelection.h"
#include "moduleeditor/ModulePanels.h"
#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/cGUIElementBase.h"
#include "platform/ui/RunLoop.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
constexpr int kLFO1 = 1, kLFO2 = 2, kLFO3 = 3, kLFO4 = 4, kADSR2 = 6;

class Panels : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        cGUIModulBase::setYscaleForPageHeight(524);  // G = 36, H = 48
    }
    // OSC 1 built on the page and given the engine.
    std::unique_ptr<cGUIModulBase> osc1() {
        auto p = std::make_unique<cGUIModulOSC1>(&page, 1, QRectF(0, 0, 250, 400));
        page.setEngineAllSubviews(engine.get());
        return p;
    }
    // A request from the control editing `id`, as the control makes it: its right edge on the page.
    static int requestFrom(const cGUIModulBase& p, int id, int type) {
        const QRectF f = p.elementForParameter(id)->view->frame();
        return (type << cGUIModulBase::kDialogTypeShift) + int(f.x() + f.width());
    }
    // Lays out and lets every animation end.
    float settle(cGUIModulBase& p, float x = 0) {
        const float end = p.place(false, 0, x);
        page.setEngineAllSubviews(engine.get());
        clock.advance(0.5);
        return end;
    }
    void mute(int32_t bits) {
        engine->m_MORV.p[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].cMUTEMODUL = bits;
    }
    size_t pageViews() const { return page.subviews().size(); }
};
}  // namespace

TEST_F(Panels, AFreshPanelShowsItsFirstColumnAndUnfoldsToItsFullWidth) {
    auto p = osc1();
    EXPECT_TRUE(p->folded);
    EXPECT_FLOAT_EQ(p->place(false, 0, 100), 100 + 3 * 36);
    for (int i = 0; i < p->elementCount(); ++i) {
        const cGUIElementBase* e = p->element(i);
        EXPECT_EQ(e->view->isHidden(), e->unfoldedOnly != 0) << i;  // first placement: at once
        EXPECT_EQ(e->view->frame(), e->frameFolded.translated(100, 0)) << i;
    }
    p->folded = false;
    EXPECT_FLOAT_EQ(settle(*p, 100), 100 + 7 * 36);
    for (int i = 0; i < p->elementCount(); ++i) EXPECT_FALSE(p->element(i)->view->isHidden()) << i;

    // Folding again fades the second columns out: they take no touch from the start of the fade
    // and are hidden at its end.
    p->folded = true;
    p->place(false, 0, 100);
    cGUIElementBase* fm = p->elementForParameter(152);
    EXPECT_FALSE(fm->view->isUserInteractionEnabled());
    clock.advance(0.5);
    EXPECT_TRUE(fm->view->isHidden());
    EXPECT_EQ(fm->view->alpha(), 0.0f);
    EXPECT_NE(page.hitTest(fm->view->frame().center()), fm->view);
}

TEST_F(Panels, ALayoutWithoutChangesStartsNoAnimation) {
    auto p = osc1();
    p->folded = false;
    settle(*p);
    int redraws = 0;
    page.setDisplayHandler([&] { ++redraws; });
    p->place(false, 0, 0);
    EXPECT_FALSE(RunLoop::main().animator().active());
    EXPECT_EQ(redraws, 0) << "a page that lays out on every redraw would never rest";
    page.setDisplayHandler({});
    p->place(false, 0, 36);  // a move animates
    EXPECT_TRUE(RunLoop::main().animator().isAnimating(*p->element(0)->view));
}

TEST_F(Panels, AnOpenDialogSitsRightOfItsControlAndPushesLaterColumnsAside) {
    auto p = osc1();
    p->folded = false;
    settle(*p);
    // LFO 1 from the slot-3 source selector, whose right edge is at 2.5 G + 2 G = 162.
    auto* selector = dynamic_cast<GUISelection*>(p->elementForParameter(2703)->view);
    ASSERT_NE(selector, nullptr);
    engine->setValue(2703, 9, false);  // the source "LFO 1"
    ASSERT_EQ(int(engine->getValue(2703)), 9);
    ASSERT_TRUE(selector->toggleDetailDialog());
    EXPECT_TRUE(selector->showdetail());
    EXPECT_TRUE(p->dialogOpen);
    EXPECT_EQ(p->dialogX, 162);
    EXPECT_EQ(p->rowHeight, 36);
    EXPECT_FLOAT_EQ(settle(*p), 612);  // 324 for the dialog, one grid, 7 G for the panel

    cGUIModulBase* lfo = p->dialog();
    ASSERT_NE(lfo, nullptr);
    EXPECT_EQ(lfo->index, 129);
    EXPECT_EQ(lfo->element(0)->view->frame().x(), 180);  // half a grid right of the control
    EXPECT_EQ(p->dialogWidth, 324);
    EXPECT_EQ(p->elementForParameter(356)->view->frame().x(), 522) << "4.5 G moves by 360";
    EXPECT_EQ(p->elementForParameter(2503)->view->frame().x(), 90) << "2.5 G stays";
    const RootView* tint = p->detail()->view;
    EXPECT_EQ(tint->frame(), QRectF(180, 0, 324, 540));
    EXPECT_EQ(tint->alpha(), 1.0f);
    EXPECT_EQ(tint->backgroundColor(), QColor::fromRgbF(0.1, 0.18, 0.25, 0.2));

    // Closed again: the dialog goes at the next layout, the tint collapses.
    EXPECT_FALSE(p->toggleDetailDialog(requestFrom(*p, 2703, kLFO1)));
    EXPECT_FLOAT_EQ(settle(*p), 252);
    EXPECT_EQ(p->dialog(), nullptr);
    EXPECT_EQ(tint->frame().width(), 1);
    EXPECT_EQ(tint->alpha(), 0.0f);
}

TEST_F(Panels, AFoldedParentMakesRoomForTheDialogOnly) {
    auto p = osc1();
    settle(*p);
    ASSERT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2702, kLFO1)));  // right edge 90
    EXPECT_FLOAT_EQ(settle(*p), 432);                                  // 108 + 324
    EXPECT_EQ(p->dialog()->element(0)->view->frame().x(), 108);
}

TEST_F(Panels, OneRequestGivesOneVisibleResult) {
    auto p = osc1();
    settle(*p);
    // A type that builds nothing opens nothing, so the next request is not turned into a close.
    for (int type : {0, 17}) {
        EXPECT_FALSE(p->toggleDetailDialog((type << 20) + 90)) << type;
        EXPECT_FALSE(p->dialogOpen);
    }
    // Another dialog while one is open replaces it.
    ASSERT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2702, kLFO1)));
    EXPECT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2702, kADSR2)));
    EXPECT_TRUE(p->dialogOpen);
    EXPECT_EQ(p->dialog()->index, 128 + kADSR2);

    // Muting the module closes its dialog for good; unmuted, the next request opens again.
    settle(*p);
    mute(0x1);
    EXPECT_FLOAT_EQ(settle(*p, 40), 40);
    EXPECT_EQ(p->dialog(), nullptr);
    EXPECT_FALSE(p->dialogOpen);
    for (int i = 0; i < p->elementCount(); ++i) EXPECT_TRUE(p->element(i)->view->isHidden());
    mute(0);
    EXPECT_FLOAT_EQ(settle(*p, 40), 40 + 108);
    EXPECT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2702, kLFO1)));
}

TEST_F(Panels, AClosedDialogLeavesThePageAndTheMIDILearnMap) {
    auto p = osc1();
    settle(*p);
    const size_t before = pageViews();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2702, kLFO1)));
        settle(*p);
        ParameterControl* rate = dynamic_cast<ParameterControl*>(p->dialog()->elementForParameter(215)->view);
        ASSERT_NE(rate, nullptr);
        map().learnControllerForObject(rate->midiLearnControl(), 215);
        map().setValue(0.5f, 20, 0);
        ASSERT_EQ(map().objectAt(0, 20), rate->midiLearnControl());
        EXPECT_FALSE(p->toggleDetailDialog(requestFrom(*p, 2702, kLFO1)));
        settle(*p);
        EXPECT_EQ(map().objectAt(0, 20), nullptr) << round;
        map().setValue(0.25f, 20, 0);  // reaches no control that has gone
        EXPECT_EQ(pageViews(), before) << "round " << round;
    }
}

TEST_F(Panels, EachLFODialogOpensOnceInAChain) {
    auto p = osc1();
    settle(*p);
    ASSERT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2702, kLFO1)));
    // Each LFO's S&H row names the LFO before it: 1 opens 4, 4 opens 3, 3 opens 2 ...
    cGUIModulBase* d = p->dialog();
    for (int type : {kLFO4, kLFO3, kLFO2}) {
        settle(*p);
        ASSERT_TRUE(d->toggleDetailDialog(requestFrom(*d, 213 + 4 * (d->index - 129), type))) << type;
        d = d->dialog();
        EXPECT_EQ(d->index, 128 + type);
    }
    settle(*p);
    // ... and 2 would open 1 again, which is open above it.
    EXPECT_FALSE(d->toggleDetailDialog(requestFrom(*d, 217, kLFO1)));
    EXPECT_EQ(d->dialog(), nullptr);
    EXPECT_FALSE(d->dialogOpen);

    // Nested dialogs are drawn one level deeper each, and a new sound closes the whole chain.
    EXPECT_EQ(d->element(0)->view->getRecursion(), 4);
    p->closeDialogs();
    settle(*p);
    EXPECT_EQ(p->dialog(), nullptr);
}

TEST_F(Panels, AHeaderTapFoldsItsPanelOrClosesItsDialog) {
    auto p = osc1();
    p->folded = false;
    settle(*p);
    ASSERT_TRUE(p->toggleDetailDialog(requestFrom(*p, 2703, kLFO1)));
    settle(*p);
    tapAt(p->dialog()->element(0)->view->frame().topLeft() + QPointF(20, 10));
    EXPECT_FALSE(p->dialogOpen);
    settle(*p);
    EXPECT_EQ(p->dialog(), nullptr);
    tapAt(QPointF(20, 10));  // the panel's own header
    EXPECT_TRUE(p->folded);
}
