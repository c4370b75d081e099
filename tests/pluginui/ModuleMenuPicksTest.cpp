// The module editor's menus against the plugin's view controller: a pick of a parameter's
// menu is written to the engine, a command row is not.
#include <gtest/gtest.h>

#include "PluginPageFixture.h"
#include "moduleeditor/MenuTableController.h"

using morvtest::PluginPage;

TEST(ModuleMenuPicks, AChoiceIsWrittenAndACommandRowIsIgnored) {
    constexpr int kOsc1Wave = 155;
    PluginPage p;
    p.engine()->setViewController(p.controller.get());
    auto waves = MenuTableController::initForParameter(kOsc1Wave, p.engine());
    ASSERT_NE(waves, nullptr);
    waves->list().tapRow(0, 2);  // "Square"
    EXPECT_EQ(p.engine()->getValue(kOsc1Wave), 2.0f);

    // The spectrum menu's commands (1001 and up) shown for the same parameter.
    auto commands = MenuTableController::initForParameter(kOsc1Wave, 101, p.engine());
    commands->list().tapRow(0, 1);  // "Sawtooth" (0)
    EXPECT_EQ(p.engine()->getValue(kOsc1Wave), 0.0f);
    commands->list().tapRow(1, 0);  // "Copy" (1001)
    commands->list().tapRow(2, 0);  // "Randomize" (1004)
    EXPECT_EQ(p.engine()->getValue(kOsc1Wave), 0.0f);
    p.engine()->setViewController(nullptr);
}
