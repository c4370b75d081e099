/*
 * Drives the settings table as a user would, by tapping rows, clicking switches and dragging the
 * slider, and checks where each change ends up. Fixture supplies an engine, a fake view controller
 * that records picks and dismissals, and a settings file in a folder of its own. Its open method
 * wraps a menu in a navigation stack whose dismissals go to that fake. Depending on the row, a
 * change reaches the view controller, the engine, the settings file or the menu bar, and the tests
 * also check that it does not reach the others.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <filesystem>

#include "editor/SettingsTableController.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using morv::ui::test::FakeViewController;

namespace {
constexpr int kKeyQuantize = 0xC00004;

// An engine reporting to a fake view controller, and a settings suite of the test's own.
struct Fixture {
    // Members are destroyed in reverse order, so the engine outlives the fake view controller it
    // reports to. The destructor has to allow for that.
    test::ManualClock clock;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    std::filesystem::path folder;
    std::unique_ptr<morv::SettingsSuite> settings;

    Fixture() {
        // The process id and the test's name keep tests that run side by side out of each other's
        // settings.
        folder = std::filesystem::temp_directory_path() /
                 ("morv-settings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would bring its old settings
        // along.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        settings = std::make_unique<morv::SettingsSuite>(folder / "settings.json");
        engine->setViewController(&vc);
    }
    ~Fixture() {
        // Cuts the tie before the members go: vc is destroyed ahead of the engine, which would
        // otherwise be left with a pointer to a dead object.
        engine->setViewController(nullptr);
        std::filesystem::remove_all(folder);
    }

    // The menu in a navigation stack, as a popover shows it.
    std::unique_ptr<NavigationStack> open(int menu, RootView* view = nullptr,
                                          SettingsProgram program = SettingsProgram::Plugin) {
        // The controller gets bare pointers to the engine and the settings, and the dismiss
        // handler captures the fixture. The stack therefore has to go first, which holds when a
        // test declares it after the fixture.
        auto stack = SettingsTableController::inNavigationStack(
            std::make_unique<SettingsTableController>(view, menu, engine.get(), program, settings.get()));
        stack->setDismissHandler([this] { vc.dismiss(); });
        return stack;
    }
};

// The cast is unchecked, so the stack may hold nothing but settings tables. After a tap on a
// submenu row this is the submenu, no longer the menu that was opened.
SettingsTableController& top(NavigationStack& stack) {
    return *static_cast<SettingsTableController*>(stack.top());
}

// Sends the event directly and returns once it has been handled. A release reports no button as
// held, because Qt's list of held buttons describes the state after the event.
void mouse(QWidget* w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
}  // namespace

TEST(SettingsTable, APickInASubmenuGoesToTheViewControllerAndTheMenuStaysOpen) {
    Fixture f;
    auto stack = f.open(8000);
    EXPECT_EQ(stack->barTitle(), "Settings");
    EXPECT_EQ(stack->preferredSize(), QSize(320, 480 + NavigationStack::kBarHeight));

    top(*stack).list().tapRow(4, 0);  // "Max. Polyphony"
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->barTitle(), "Max. Polyphony");
    EXPECT_EQ(top(*stack).menuID(), 9012);
    EXPECT_EQ(stack->preferredSize().height(), 400 + NavigationStack::kBarHeight);

    // Read after the submenu has opened, so that the difference of one belongs to the pick alone.
    const int reloads = top(*stack).list().reloads();
    top(*stack).list().tapRow(0, 1);  // "16 voices"
    // A pick is recorded as value, then menu.
    EXPECT_EQ(f.vc.picks, (std::vector<std::pair<int, int>>{{16, 9012}}));
    EXPECT_EQ(f.vc.dismissals, 0) << "the menu stays open";
    EXPECT_EQ(top(*stack).list().reloads(), reloads + 1) << "and shows the new check mark";

    top(*stack).list().tapRow(0, 99);  // a row the menu does not hold
    EXPECT_EQ(f.vc.picks.size(), 1u);
}

TEST(SettingsTable, RowsShowTheAnsweringObjectsValuesAndChecks) {
    Fixture f;
    // Set before the menus open. The fake now answers that 32 is the current value of menu 9012,
    // which is the row at index 2.
    f.vc.selectedMenu = 9012;
    f.vc.selectedValue = 32;
    auto stack = f.open(8000);
    SettingsTableController& settings = top(*stack);
    const ListCell scale = settings.cell(0, 3);
    EXPECT_EQ(scale.detail, "current 8011") << "a submenu row shows its current value";
    EXPECT_EQ(scale.detailColour, QColor(Qt::red));
    EXPECT_EQ(settings.cell(0, 0).accessory, ListCell::Accessory::Switch);
    EXPECT_EQ(settings.cell(2, 0).accessory, ListCell::Accessory::Slider);

    settings.list().tapRow(4, 0);
    SettingsTableController& voices = top(*stack);
    // Going through all six rows also shows that no second row carries a check mark.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(voices.cell(0, row).accessory == ListCell::Accessory::Checkmark, row == 2) << row;

    // The plugin's tempo sync row (in the app's table only) would say "disabled".
    auto app = f.open(8000, nullptr, SettingsProgram::App);
    const ListCell link = top(*app).cell(1, 2);
    EXPECT_EQ(link.text, "Ableton Link");
    EXPECT_EQ(link.detail, "disabled");
}

TEST(SettingsTable, KeyQuantizeWritesTheEngineAndItsSettingTheKeyHoldOnlyTheEngine) {
    Fixture f;
    // Set before the menu opens, so the switch has a known state to start from.
    f.engine->setValue(kKeyQuantize, 0.0f, false);
    auto stack = f.open(8000);
    GroupedList& list = top(*stack).list();
    QAbstractButton* quantize = list.switchAt(0, 0);
    ASSERT_NE(quantize, nullptr);
    EXPECT_FALSE(quantize->isChecked());

    quantize->click();
    EXPECT_EQ(f.engine->getValue(kKeyQuantize), 1.0f);
    EXPECT_EQ(f.settings->integer("keyquantize"), 1);
    quantize->click();
    EXPECT_EQ(f.engine->getValue(kKeyQuantize), 0.0f);
    EXPECT_EQ(f.settings->integer("keyquantize"), 0);
    // A stored 0 and a missing key could both read as 0; this shows that switching off is written
    // down too.
    EXPECT_TRUE(f.settings->has("keyquantize"));

    // Key hold off lets go of the held notes; nothing is stored for it.
    list.switchAt(0, 1)->click();
    // Hold is on by now. No noteOff is sent, so the release seen below comes from the switch
    // alone.
    f.engine->noteOn(0, 60, 100);
    ASSERT_TRUE(f.engine->isNoteOn(-1, 60));
    list.switchAt(0, 1)->click();
    EXPECT_FALSE(f.engine->isNoteOn(-1, 60));
    EXPECT_FALSE(f.settings->has("keyhold"));

    // A tap beside a switch is no pick: nothing reaches the view controller.
    list.tapRow(0, 0);
    EXPECT_TRUE(f.vc.picks.empty());
}

TEST(SettingsTable, TheUniverseSliderSavesWhenLetGoEvenOutsideItself) {
    Fixture f;
    // Stored before the menu opens, since the slider takes its position from the setting: 0.5 puts
    // it at half of its steps.
    f.settings->setNumber("star-background-alpha", 0.5);
    auto stack = f.open(8000);
    // The slider needs a size and a place on screen before mouse positions on it mean anything.
    stack->resize(320, 524);
    stack->show();
    QSlider* slider = top(*stack).list().sliderAt(2, 0);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), GroupedList::kSliderSteps / 2);

    const QPoint handle = slider->rect().center();
    mouse(slider, QEvent::MouseButtonPress, handle);
    // 400 points right of the slider's centre is beyond the 320 point wide list, so the value runs
    // to its upper end. The setting still has to read 0.5 until the release.
    mouse(slider, QEvent::MouseMove, handle + QPoint(400, 60));
    EXPECT_EQ(f.settings->number("star-background-alpha"), 0.5) << "nothing while the finger is down";
    mouse(slider, QEvent::MouseButtonRelease, handle + QPoint(400, 60));
    EXPECT_FLOAT_EQ(float(f.settings->number("star-background-alpha")), 1.0f);
}

TEST(SettingsTable, ATimbralPickGoesToTheMenuBarAndClosesThePopover) {
    Fixture f;
    ViewMenu bar;
    bar.setEngineAllSubviews(f.engine.get());
    auto stack = f.open(8001, &bar);
    EXPECT_EQ(stack->barTitle(), "Bi-timbral Modes");
    top(*stack).list().tapRow(0, 2);  // "Stack Sound"
    // The row at index 2 sets mode 2 through the bar. Unlike the pick of a voice count, it
    // dismisses the popover and leaves the view controller's picks empty.
    EXPECT_EQ(f.engine->m_MORV.getUITimbralMode(), 2u);
    EXPECT_EQ(f.vc.dismissals, 1);
    EXPECT_TRUE(f.vc.picks.empty());

    // With a delegate set, picks do nothing.
    auto quiet = f.open(8001, &bar);
    SettingsTableDelegate delegate;
    top(*quiet).setDelegate(&delegate);
    // Row 0 is a different mode from the one in force, so a pick that got through would show in
    // the check below.
    top(*quiet).list().tapRow(0, 0);
    EXPECT_EQ(f.engine->m_MORV.getUITimbralMode(), 2u);
}
