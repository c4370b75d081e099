// The arpeggiator page: its menus write the arpeggiator's indices, its switches and dice act
// on the edited timbre's arpeggiator, and its background leaves room for the app's bar.
#include <gtest/gtest.h>

#include <memory>

#include "editor/DiceView.h"
#include "editor/ViewButton.h"
#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "moduleeditor/ArpPage.h"
#include "moduleeditor/ArpView.h"
#include "moduleeditor/ObjectSelector.h"
#include "moduleeditor/ViewSelectionMenu.h"
#include "platform/ui/TouchDispatcher.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

constexpr double W = 1024, H = 520;

// A picked row as the page receives it: only the menu, the item type and the value are filled in.
sMenuItem row(int menu, int value) {
    return {menu, 0, kMenuItem, 0, value, 0, {}, "", ""};
}

class ArpPageTest : public ::testing::Test {
  protected:
    void SetUp() override { engine->setViewController(&vc); }
    // The controller is declared after the engine and so destroyed before it; clearing the pointer
    // here keeps the engine from holding a dead one.
    void TearDown() override { engine->setViewController(nullptr); }
    // The host owns the page and the page member follows the latest one. Calling this twice
    // without removing the first page leaves both in the host.
    ArpPage* makePage(EditorProgram program = EditorProgram::Plugin) {
        page = host.addSubview(std::make_unique<ArpPage>(QRectF(0, 0, W, H), program));
        host.setEngineAllSubviews(engine.get());
        return page;
    }
    // Reached through the page's step editor, so makePage has to run first.
    CIPolyArpeggiator& arp() { return *page->stepEditor()->arpeggiator(); }

    ManualClock clock;
    EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    RootView host{QRectF(0, 0, W, H)};
    TouchDispatcher touches{host};
    ArpPage* page = nullptr;
};

TEST_F(ArpPageTest, MenuPicksSetTheArpeggiatorsIndexAsTheEnginesOwnMenuEntryDoes) {
    makePage();
    const struct {
        int menu;
        int parameter;
        int value;
        // The parameter's value after the pick: a quarter per row for mode and clock, a half for
        // trigger. Clock row 22 gives 22 * 0.25 = 5.5, so values above 1 are normal. These
        // fractions are exact in binary, which lets the test compare with EXPECT_EQ.
        float stored;
        // A pointer to member, so one loop can check a different index field for each row of the
        // table.
        int16_t CIPolyArpeggiator::*index;
        const char* shown;
    } cases[] = {
        {ArpPage::kModeMenu, 0xD001, 4, 1.0f, &CIPolyArpeggiator::iARP_MODE, "Random"},
        {ArpPage::kTriggerMenu, 0xD002, 2, 1.0f, &CIPolyArpeggiator::iARP_TRIGGER, "Key sync"},
        {ArpPage::kTriggerMenu, 0xD002, 1, 0.5f, &CIPolyArpeggiator::iARP_TRIGGER, "Key latch"},
        {ArpPage::kClockMenu, 0xD003, 3, 0.75f, &CIPolyArpeggiator::iARP_CLOCK, "1/4"},
        {ArpPage::kClockMenu, 0xD003, 0, 0.0f, &CIPolyArpeggiator::iARP_CLOCK, "1/32"},
        {ArpPage::kClockMenu, 0xD003, 5, 1.25f, &CIPolyArpeggiator::iARP_CLOCK, "1/1"},
        {ArpPage::kClockMenu, 0xD003, 13, 3.25f, &CIPolyArpeggiator::iARP_CLOCK, "1/4 T"},
        {ArpPage::kClockMenu, 0xD003, 22, 5.5f, &CIPolyArpeggiator::iARP_CLOCK, "1/8 D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menu << " row " << c.value);
        page->menuItemSelected(row(c.menu, c.value), c.menu);
        EXPECT_EQ(engine->getValue(c.parameter), c.stored);
        EXPECT_EQ(arp().*c.index, c.value);
        EXPECT_EQ(page->menu(c.menu)->text(), c.shown);
        // The engine's own menu entry, the app's route, lands on the same index.
        arp().setSelectionValue(c.parameter, 0);
        // The index was just set back to 0, so in each case but the one with value 0 a match shows
        // that this call moved it.
        engine->setSelectionValue(c.parameter, c.value);
        EXPECT_EQ(arp().*c.index, c.value);
    }
    for (int menu : {ArpPage::kModeMenu, ArpPage::kTriggerMenu, ArpPage::kClockMenu}) {
        ASSERT_NE(page->menu(menu), nullptr);
        EXPECT_EQ(page->menu(menu)->menuID(), menu);
        EXPECT_EQ(page->menu(menu)->callingView(), page);
    }
}

TEST_F(ArpPageTest, SwitchesAndDiceActOnTheEditedArpeggiator) {
    makePage();
    // Both switches start from a known off state, because the commands below toggle and their
    // outcome depends on what was there before.
    arp().bFixRunParameter = false;
    engine->setValue(0xD007, 0, false);
    // The bool passed in does not decide the result: false turns the switch on here and true turns
    // it off below. The lock behaves the same way, going on and then off with false both times.
    page->setStateFor(ArpPage::kKeyVeloCommand, false);
    EXPECT_TRUE(arp().bKeyVelocity);
    EXPECT_TRUE(page->isStateOnFor(ArpPage::kKeyVeloCommand));
    page->setStateFor(ArpPage::kKeyVeloCommand, true);
    EXPECT_FALSE(page->isStateOnFor(ArpPage::kKeyVeloCommand));

    page->setStateFor(ArpPage::kLockCommand, false);
    EXPECT_TRUE(arp().bFixRunParameter);
    EXPECT_TRUE(page->isStateOnFor(ArpPage::kLockCommand));
    page->setStateFor(ArpPage::kLockCommand, false);
    EXPECT_FALSE(arp().bFixRunParameter);

    arp().reset();
    arp().iLength = 32;
    page->setStateFor(ArpPage::kDiceCommand, true);
    bool changed = false;
    // One tie, accent or non-zero value in any lane is enough; the test does not fix which steps
    // the dice must touch.
    for (int k = 0; k < 32; ++k)
        changed = changed || arp().baTie[k] || arp().baAccent[k] || arp().iaTranspose[k] != 0 ||
                  arp().iaOctave[k] != 0 || arp().iaOrder[k] != 0;
    EXPECT_TRUE(changed);
    EXPECT_EQ(page->getHelpID(), 2);
}

TEST_F(ArpPageTest, TheAppsBackgroundEndsAboveItsBar) {
    const double editor = 346;
    // The background starts at 346 in both programs. It is 520 - 346 = 174 high in the plugin and
    // 468 - 346 = 122 in the app, where 52 points are left for the bar.
    for (auto [program, bottom] :
         {std::pair{EditorProgram::Plugin, H}, std::pair{EditorProgram::App, H - 52}}) {
        // Takes the previous page out so that the host holds one at a time; on the first pass page
        // is still null.
        if (page) page->removeFromSuperview();
        makePage(program);
        EXPECT_EQ(page->backgroundRect(), QRectF(0, editor, W, bottom - editor));
    }
    // The name sits centred on the pill's top edge, clear of the controls below it.
    const QRectF name = page->nameView()->frame();
    // These checks see the App page, the last one the loop made.
    EXPECT_DOUBLE_EQ(name.center().y(), page->pillRect().top());
    EXPECT_DOUBLE_EQ(name.center().x(), W / 2);
    EXPECT_LT(name.bottom(), page->lockButton()->frame().top());
}

TEST_F(ArpPageTest, TouchingTheNameOpensTheArpeggioListBesideIt) {
    makePage();
    // The page fills the host from (0, 0), so a point in page coordinates can go to the dispatcher
    // without conversion.
    const QPointF at = page->nameView()->frame().center();
    touches.begin(1, at);
    touches.end(1, at);
    ASSERT_EQ(vc.popovers.size(), 1u);
    EXPECT_EQ(vc.popovers[0].anchor.sourceView, page);
    EXPECT_EQ(vc.popovers[0].anchor.sourceRect, page->nameView()->arpRect());
}

}  // namespace
