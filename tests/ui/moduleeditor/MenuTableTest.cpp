/*
 * Checks the module editor's menus on two levels: the flat table of menu rows with its lookups,
 * and the list controller that shows a menu and sends picks on. Rows are grouped by menu id,
 * breaks split a menu into sections, and submenu rows name another menu that a value lookup also
 * searches. The controller tests run a page inside a navigation stack, tap rows and read what
 * arrives. A pick goes either to the engine's view controller, which also closes the menu, or to a
 * calling view, which leaves it open.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "moduleeditor/MenuTableController.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using morv::ui::ListCell;
using morv::ui::NavigationStack;
using morv::ui::test::FakeViewController;

namespace {
constexpr int kOsc1Wave = 155;          // menu 200
constexpr int kFilter1Type = 229;       // menu 210
constexpr int kVocalFilterInput = 237;  // menu 220
constexpr int kNoMenu = 1;              // a synth parameter without a menu
constexpr int kOtherModule = 0x100005;  // module 1: not the editor's

// Lists the row count of each section, so one comparison covers both the number of sections and
// their sizes.
std::vector<int> rowsPerSection(const MenuObjects& menus, int menu) {
    std::vector<int> rows;
    for (int s = 0; s < menus.getNumSectionsForMenu(menu); ++s) rows.push_back(menus.getNumRowsForMenu(menu, s));
    return rows;
}

// Turns a null row into text, so the lookup tables can expect a miss in the same column as a
// title.
std::string longTitle(const sMenuItem* row) { return row ? row->longTitle : "(none)"; }

// A calling view that records what its menus report.
struct RecordingView : RootView {
    void menuItemSelected(const sMenuItem& row, int menu) override { picks.emplace_back(row.value, menu); }
    std::vector<std::pair<int, int>> picks;
};

// Holds an engine whose view controller is a fake that records picks and dismissals.
struct Fixture {
    morv::ui::test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;

    Fixture() { engine->setViewController(&vc); }
    // Members are destroyed in reverse order, so vc goes before the engine. Detaching it first
    // keeps the engine from holding a dangling pointer while it is torn down.
    ~Fixture() { engine->setViewController(nullptr); }

    // The controller in a stack as a popover shows it; closing goes to the fake.
    std::unique_ptr<NavigationStack> open(std::unique_ptr<MenuTableController> page) {
        // The page moves into the stack, so tests reach it through top() from then on. The dismiss
        // handler captures this fixture, which must therefore outlive the stack; the tests declare
        // it first.
        auto stack = MenuTableController::inNavigationStack(std::move(page));
        stack->setDismissHandler([this] { vc.dismiss(); });
        return stack;
    }
};

// The cast is unchecked. It holds because the pages these tests open and push are menu tables.
MenuTableController& top(NavigationStack& stack) { return *static_cast<MenuTableController*>(stack.top()); }
}  // namespace

TEST(ModuleMenus, TheTableHoldsItsMenusInTheirStoredLayout) {
    const auto rows = moduleMenuResource();
    // One row more than the menus hold: the closing row with menu id 0, on which the submenu walk
    // below relies to stop.
    ASSERT_EQ(rows.size(), kMenuResourceRows + 1);
    EXPECT_EQ(rows.back().menuID, 0);
    EXPECT_EQ(rows.back().kind, kMenuEnd);
    std::set<int> menus;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const sMenuItem& r = rows[i];
        EXPECT_EQ(r.reserved, 0);
        for (bool flag : r.flags) EXPECT_FALSE(flag);
        EXPECT_TRUE(r.kind == kMenuItem || r.kind == kMenuSubmenu || r.kind == kMenuBreak) << i;
        if (r.kind == kMenuSubmenu) {
            EXPECT_EQ(r.value, 0);
        }
        // A menu's rows are consecutive: a new menu id has not been seen before.
        if (i == 0 || rows[i - 1].menuID != r.menuID) {
            EXPECT_TRUE(menus.insert(r.menuID).second) << r.menuID;
        }
    }
    EXPECT_EQ(menus.size(), kMenuResourceMenus);
    // Every submenu a row opens exists, stored after its parent and before the next menu
    // below 1000, so a value lookup from the parent reaches it.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].kind != kMenuSubmenu) continue;
        size_t j = i;
        // Steps over the parent's own rows and over any submenus after them. It stops at the
        // wanted submenu, at the next menu with an id below 1000 or at the end row; the last two
        // fail the comparison that follows.
        while (rows[j].menuID != 0 && rows[j].menuID != rows[i].submenuID &&
               (rows[j].menuID == rows[i].menuID || rows[j].menuID >= module_menu::kFirstSubmenuID))
            ++j;
        EXPECT_EQ(rows[j].menuID, rows[i].submenuID) << "submenu of row " << i;
    }
    EXPECT_EQ(moduleMenuTitles().size(), kMenuTitleRows + 1);
    // The closing title row carries 500, the same height the next test expects for menus that have
    // no title row.
    EXPECT_EQ(moduleMenuTitles().back().height, 500.0f);
}

TEST(ModuleMenus, SectionsTitlesAndHeights) {
    MenuObjects menus;
    struct Case {
        int menu;
        std::vector<int> rows;
        std::string title;
        float height;
    };
    // Each break starts a new section, so there is one section more than there are breaks. Menu
    // 1233 has three breaks and thus four sections, the last one empty. An unknown menu still has
    // one section, with no rows.
    const Case cases[] = {
        {152, {14}, "Modulation", 700},
        {220, {1, 5, 6, 5, 5, 3, 1}, "Module input", 500},
        {1233, {4, 4, 4, 0}, "Modulators", 500},  // three breaks, the last one trailing
        {101, {12, 3, 1}, "Spectrum", 600},
        {113, {6, 6, 6}, "Clock unit", 300},
        {151, {1, 15}, "Shape", 150},
        {4000, {12}, "", 500},  // a submenu without a title row
        {-1, {0}, "", 500},     // a parameter of another module
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsPerSection(menus, c.menu), c.rows) << c.menu;
        EXPECT_EQ(menus.getTitleForMenu(c.menu), c.title) << c.menu;
        EXPECT_EQ(menus.getHeightForMenu(c.menu), c.height) << c.menu;
    }
    // The arguments are row, section, menu. The controller's cell() and tapRow() take the section
    // first, so the same row is (6, 0) there.
    EXPECT_EQ(longTitle(menus.getRow(0, 6, 220)), "Modulators");
    EXPECT_EQ(menus.getRow(0, 6, 220)->submenuID, 1233);
    // Section 6 of menu 220 has a single row, so row 1 is past its end and gives null.
    EXPECT_EQ(menus.getRow(1, 6, 220), nullptr);
}

TEST(ModuleMenus, ValuesAreFoundInTheMenuAndTheSubmenusStoredAfterIt) {
    MenuObjects menus;
    struct Case {
        int value, menu;
        std::string title;
        int foundIn;
    };
    // The same value can mean different rows, so the menu to start from matters: 5 is "Formant 1"
    // in menu 2000 when looked up from 200, but in 4000 when looked up from 101, and "S&H" within
    // 153 itself. The search runs on through the submenus stored behind the menu and ends at the
    // next menu of its own.
    const Case cases[] = {
        {5, 200, "Formant 1", 2000},  // not "Sine" of the top level: 4 is Sine
        {5, 101, "Formant 1", 4000},
        {5, 153, "S&H", 153},
        {64, 322, "(none)", 0},
        {64, 200, "Custom wave", 200},
        {39, 4003, "ResoPulse 9", 4003},
        {40, 4003, "ResoPulse10", 4003},
        {42, 200, "ResoPulse12", 2003},
        {10, 152, "LFO 2", 1304},
        {39, 220, "LFO2", 1233},
        {0, 220, "(open)", 220},
        {60, 108, "R10", 1200},
        {7, 151, "FM 1", 151},
        {15, 156, "Vocal U", 156},
        {1004, 101, "Randomize", 101},
        {3, 109, "(none)", 0},  // 109 is followed by 113, a menu of its own
    };
    for (const Case& c : cases) {
        const sMenuItem* row = menus.getRow4Value(c.value, c.menu);
        EXPECT_EQ(longTitle(row), c.title) << c.value << " in " << c.menu;
        if (row) {
            // Checks where the row was found, as equal titles occur in different submenus.
            EXPECT_EQ(row->menuID, c.foundIn);
        }
    }
    // The short titles the compact fields show.
    EXPECT_STREQ(menus.getRow4Value(21, 152)->title, "ADSR 1*Vel");
    EXPECT_STREQ(menus.getRow4Value(0, 154)->title, "Sync'd");
    // A row can have an empty short title, so an empty string does not mean that the lookup
    // failed.
    EXPECT_STREQ(menus.getRow4Value(0, 152)->title, "");
}

// The result is the row in the parent menu, not the one holding the value: 10 in menu 152 is "LFO
// 2" in submenu 1304, and the row returned is "LFO". Null covers two cases, a value on the top
// level and a value that is absent.
TEST(ModuleMenus, ThePopupRowOpensTheSubmenuHoldingTheValue) {
    MenuObjects menus;
    EXPECT_EQ(longTitle(menus.getPopupRow4Value(5, 200)), "Formant");
    EXPECT_EQ(longTitle(menus.getPopupRow4Value(60, 200)), "NegSlope");
    EXPECT_EQ(longTitle(menus.getPopupRow4Value(10, 152)), "LFO");
    EXPECT_EQ(menus.getPopupRow4Value(2, 200), nullptr);   // top level
    EXPECT_EQ(menus.getPopupRow4Value(99, 200), nullptr);  // absent
}

TEST(ModuleMenus, TheWalkStopsAtTheEndOfItsMenu) {
    MenuObjects menus;
    std::vector<std::string> titles;
    // getNext() takes no argument, so it continues from the last getFirst(). Starting another walk
    // on the same object would lose this one's place.
    for (const sMenuItem* r = menus.getFirst(4000); r; r = menus.getNext()) titles.push_back(r->longTitle);
    ASSERT_EQ(titles.size(), 12u);
    EXPECT_EQ(titles.front(), "Formant 1");
    EXPECT_EQ(titles.back(), "Formant 12");
    EXPECT_EQ(menus.getNext(), nullptr) << "not the first row of 4001";
    EXPECT_EQ(menus.getFirst(-1), nullptr);
    // The last menu of the table ends at the end row.
    int rows = 0;
    for (const sMenuItem* r = menus.getFirst(279); r; r = menus.getNext()) ++rows;
    EXPECT_EQ(rows, 4);
}

TEST(MenuTable, AParameterWithoutAMenuOrWithoutAnEngineGetsNoController) {
    Fixture f;
    EXPECT_EQ(MenuTableController::initForParameter(kNoMenu, f.engine.get()), nullptr);
    EXPECT_EQ(MenuTableController::initForParameter(kFilter1Type, nullptr), nullptr);
    EXPECT_EQ(MenuTableController::initForParameter(kFilter1Type, 0, f.engine.get()), nullptr);

    // A parameter of another module does get a controller, but an empty one with menu id -1, so
    // callers cannot rely on null to detect it.
    auto other = MenuTableController::initForParameter(kOtherModule, f.engine.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->menuID(), -1);
    EXPECT_EQ(other->sectionCount(), 1);
    EXPECT_EQ(other->rowCount(0), 0);
    EXPECT_EQ(other->getTitle(), "");
}

TEST(MenuTable, AParameterPickGoesToTheViewControllerAndClosesTheMenu) {
    Fixture f;
    auto page = MenuTableController::initForParameter(kFilter1Type, f.engine.get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isGrouped());
    EXPECT_FALSE(page->rightBarButton().has_value());
    EXPECT_EQ(page->getTitle(), "Filter typ");
    EXPECT_EQ(page->preferredContentSize(), QSize(320, 500));
    const ListCell cell = page->cell(1, 2);
    EXPECT_EQ(cell.text, "6dB High Pass");
    EXPECT_EQ(cell.fontSize, 14);
    EXPECT_EQ(cell.accessory, ListCell::Accessory::None);

    auto stack = f.open(std::move(page));
    // Taps the row read through cell(1, 2) above. The pick pairs the row's value, 8, with the
    // parameter, not with the row's position or menu id.
    top(*stack).list().tapRow(1, 2);
    EXPECT_EQ(f.vc.picks, (std::vector<std::pair<int, int>>{{8, kFilter1Type}}));
    EXPECT_EQ(f.vc.dismissals, 1);
}

TEST(MenuTable, ASubmenuOfAParameterIsPushedPlainAndTitledWithTheShortTitle) {
    Fixture f;
    auto page = MenuTableController::initForParameter(kVocalFilterInput, f.engine.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getTitle(), "Vocal Filter Input");
    EXPECT_EQ(page->cell(6, 0).accessory, ListCell::Accessory::Disclosure);
    auto stack = f.open(std::move(page));

    // The row opens menu 1233, so the tap pushes a page and neither picks nor closes anything.
    top(*stack).list().tapRow(6, 0);
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->barTitle(), "Modulators");
    EXPECT_FALSE(top(*stack).isGrouped());
    // The submenu page keeps the parameter it was opened for, which is why the pick below still
    // reports kVocalFilterInput and not the submenu.
    EXPECT_EQ(top(*stack).parameter(), kVocalFilterInput);
    EXPECT_TRUE(f.vc.picks.empty());

    top(*stack).list().tapRow(1, 2);  // "ADSR3"
    EXPECT_EQ(f.vc.picks, (std::vector<std::pair<int, int>>{{36, kVocalFilterInput}}));
    EXPECT_EQ(f.vc.dismissals, 1);
}

TEST(MenuTable, PicksFromACallingViewGoToItAndTheMenuStaysOpen) {
    Fixture f;
    RecordingView view;
    // The page keeps a pointer to the view, which is declared before the stack and so outlives it.
    auto page = MenuTableController::initFromView(&view, 101, f.engine.get());
    ASSERT_TRUE(page->rightBarButton().has_value());
    EXPECT_EQ(page->rightBarButton()->text, "Done");
    EXPECT_EQ(page->getTitle(), "Spectrum");
    auto stack = f.open(std::move(page));

    top(*stack).list().tapRow(1, 1);  // "Paste"
    top(*stack).list().tapRow(0, 6);  // "Formant"
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->barTitle(), "Formant");
    EXPECT_EQ(top(*stack).view(), &view);
    top(*stack).list().tapRow(0, 11);  // "Formant 12"
    // A calling view is told the menu the row belongs to, so the second pick carries 4000 and not
    // 101. Its value follows from the run that starts with "Formant 1" at 5: the twelfth row is 5
    // + 11 = 16.
    EXPECT_EQ(view.picks, (std::vector<std::pair<int, int>>{{1002, 101}, {16, 4000}}));
    EXPECT_TRUE(f.vc.picks.empty());
    EXPECT_EQ(f.vc.dismissals, 0);

    // The pushed submenu has its own Done button. It closes the whole menu instead of going back
    // one page.
    top(*stack).rightBarButton()->action();
    EXPECT_EQ(f.vc.dismissals, 1);
}
