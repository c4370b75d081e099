/*
 * Checks the settings menus as data, without any widget: which sections and rows each program's
 * table yields, how rows are flagged, and how a value is looked up through submenus. Most tests
 * build a SettingsObjects for one program and ask it by menu number, either by row and section or
 * by a getFirst and getNext walk. Small tables written in the tests stand in where the built-in
 * ones lack a case, such as a placeholder for MIDI endpoints. Scale rows are also held against the
 * engine's own scale table, because a pick passes on a number and not a name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/ScaleNames.h"
#include "editor/SettingsObjects.h"

namespace {
// An empty section still counts and adds a 0, which is how the plugin's list comes to read 5, 0,
// 2, 2, 1.
std::vector<int> rowsPerSection(SettingsObjects& menus, int menu) {
    std::vector<int> rows;
    for (int s = 0; s < menus.getNumSectionsForMenu(menu); ++s) rows.push_back(menus.getNumRowsForMenu(menu, s));
    return rows;
}

// getNext takes no menu, so the position of the walk is kept between calls. The loop runs until
// null, which leaves the walk at its end for a caller that goes on asking.
std::vector<const sMenuItem*> rowsOf(SettingsObjects& menus, int menu) {
    std::vector<const sMenuItem*> rows;
    for (const sMenuItem* r = menus.getFirst(menu); r; r = menus.getNext()) rows.push_back(r);
    return rows;
}

// A number matches as a row's value or as the submenu it opens, so one helper serves actions,
// items and submenus. Rows with menu 0, such as the end row, do not count.
bool holdsValue(SettingsProgram program, int kind, int value) {
    for (const sMenuItem& r : settingsResource(program))
        if (r.kind == kind && (r.value == value || r.submenuID == value) && r.menuID != 0) return true;
    return false;
}
}  // namespace

TEST(SettingsMenus, EachProgramsSettingsMenuHasItsSections) {
    struct Case {
        SettingsProgram program;
        std::vector<int> rows;
        std::vector<std::string> firstOfSections;
    };
    // The plugin has an empty second section, paired here with an empty title. The app has four
    // sections, and its second one holds four rows.
    const Case cases[] = {
        {SettingsProgram::Plugin, {5, 0, 2, 2, 1}, {"Key quantize", "", "Universe", "MIDI Input", "Max. Polyphony"}},
        {SettingsProgram::App, {5, 4, 3, 1}, {"Key quantize", "Background audio", "Universe", "Max. Polyphony"}},
    };
    for (const Case& c : cases) {
        SettingsObjects menus(c.program);
        EXPECT_EQ(rowsPerSection(menus, 8000), c.rows);
        for (size_t s = 0; s < c.firstOfSections.size(); ++s) {
            // The arguments run row, section, menu. A missing row comes back as null, which is
            // turned into an empty string to match the expected title.
            const sMenuItem* first = menus.getRow(0, int(s), 8000);
            EXPECT_EQ(first ? std::string(first->longTitle) : std::string(), c.firstOfSections[s]);
        }
        // Section 0 has five rows, numbered 0 to 4, so row 5 is the first one past the end.
        // Section 9 does not exist in either program.
        EXPECT_EQ(menus.getRow(5, 0, 8000), nullptr);
        EXPECT_EQ(menus.getRow(0, 9, 8000), nullptr);
    }
    // Rows with nothing behind them on Linux are left out.
    EXPECT_FALSE(holdsValue(SettingsProgram::App, kMenuSubmenu, 9006));
    EXPECT_FALSE(holdsValue(SettingsProgram::App, kMenuAction, 199));
    EXPECT_TRUE(holdsValue(SettingsProgram::App, kMenuAction, 190));
    EXPECT_FALSE(holdsValue(SettingsProgram::Plugin, kMenuItem, 102)) << "no background audio in a plugin";
    EXPECT_TRUE(holdsValue(SettingsProgram::Plugin, kMenuItem, 114));
    EXPECT_EQ(settingsResource(SettingsProgram::App).back().kind, kMenuEnd);
}

TEST(SettingsMenus, SwitchAndSliderRowsCarryTheirTagsAndFlags) {
    SettingsObjects menus(SettingsProgram::Plugin);
    const sMenuItem* quantize = menus.getRow(0, 0, 8000);
    ASSERT_NE(quantize, nullptr);
    EXPECT_TRUE(isSwitchRow(*quantize));
    EXPECT_EQ(quantize->value, 110);
    const sMenuItem* universe = menus.getRow(0, 2, 8000);
    ASSERT_NE(universe, nullptr);
    EXPECT_TRUE(isSliderRow(*universe));
    EXPECT_FALSE(isSwitchRow(*universe));
    EXPECT_EQ(universe->value, 162);
    // Row 3 opens menu 8011, the list of scales that a later test walks.
    const sMenuItem* scale = menus.getRow(3, 0, 8000);
    EXPECT_EQ(scale->kind, kMenuSubmenu);
    EXPECT_EQ(scale->submenuID, 8011);
}

TEST(SettingsMenus, PitchStandardsRunFrom415To450WithFourNamedOnes) {
    SettingsObjects menus(SettingsProgram::App);
    const auto rows = rowsOf(menus, 8012);
    // Both ends count: 450 - 415 + 1 is 36.
    ASSERT_EQ(rows.size(), 36u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->value, 415 + int(i));
    std::set<std::string> named;
    // A row counts as named when its long title is more than its number and "Hz": "423 Hz" is
    // plain, "440 Hz Norm" is not.
    for (const sMenuItem* r : rows)
        if (std::string(r->longTitle) != std::to_string(r->value) + " Hz") named.insert(r->longTitle);
    EXPECT_EQ(named, (std::set<std::string>{"415 Hz Baroque", "432 Hz Pythagoras", "435 Hz Paris", "440 Hz Norm"}));
    // Rows start at 415, so index 25 is 440 and index 8 is 423.
    EXPECT_STREQ(rows[25]->title, "440 Norm");
    EXPECT_STREQ(rows[8]->title, "423");
    // rowsOf has already run into the end, so these calls ask beyond it. The end has to hold
    // however often it is asked.
    EXPECT_EQ(menus.getNext(), nullptr) << "the walk stops at the menu's end";
    EXPECT_EQ(menus.getNext(), nullptr);
}

TEST(SettingsMenus, ScaleNamesFollowTheEnginesScaleTable) {
    for (int i = 0; i < kScaleCount; ++i) {
        std::string engineName = saScale[i].longName;
        // The engine's table spells the word "Hamonic" while the menu writes it out correctly. The
        // seven letters are replaced only at the start of a name.
        if (engineName.rfind("Hamonic", 0) == 0) engineName.replace(0, 7, "Harmonic");
        EXPECT_EQ(scaleName(i), engineName) << i;
    }
    EXPECT_STREQ(scaleName(43), "Harmonic minor");
    EXPECT_STREQ(scaleName(45), "");

    SettingsObjects menus(SettingsProgram::Plugin);
    const auto rows = rowsOf(menus, 8011);
    ASSERT_EQ(rows.size(), 45u);
    std::set<int> values;
    for (const sMenuItem* r : rows) {
        EXPECT_STREQ(r->longTitle, scaleName(r->value)) << "a pick plays the scale the row names";
        values.insert(r->value);
    }
    // The rows need not be in scale order, so they are checked as a set. Forty-five different
    // values with 44 as the largest leave no gap from 0 to 44, as long as none is negative.
    EXPECT_EQ(values.size(), 45u);
    EXPECT_EQ(*values.rbegin(), 44);
}

TEST(SettingsMenus, TitlesAndHeightsWithDefaults) {
    SettingsObjects menus;
    EXPECT_EQ(menus.getTitleForMenu(8000), "Settings");
    EXPECT_EQ(menus.getHeightForMenu(8005), 300.0f);
    EXPECT_EQ(menus.getTitleForMenu(9012), "# Voices");
    // Menu 8012 has rows but no title of its own, so the title falls back to empty and the height
    // to 500.
    EXPECT_EQ(menus.getTitleForMenu(8012), "");
    EXPECT_EQ(menus.getHeightForMenu(8012), 500.0f);
    EXPECT_EQ(menus.getFirst(4242), nullptr);
}

TEST(SettingsMenus, MidiMenusHoldOnlyTheRowsTheyHave) {
    SettingsObjects menus(SettingsProgram::App);
    for (int menu : {9000, 9001}) {
        // An endpoint is offered, yet the built-in table has no placeholder row for it to fill.
        menus.initWith(menu, {{7, "Keystation"}});
        EXPECT_EQ(menus.getNumRowsForMenu(menu, 0), 0) << "no placeholder in the table: no rows";
        EXPECT_EQ(menus.getRow(0, 0, menu), nullptr);
    }

    // A table with a placeholder takes a row per endpoint.
    const sMenuItem table[] = {
        {9000, 0, kMenuPlaceholder, 0, 0, 0, {}, "", ""},
        {0, 0, kMenuEnd, 0, 0, 0, {}, "", ""},
    };
    SettingsObjects dynamic(table, settingsTitles());
    // The endpoint's id becomes the row's value, and an empty name is replaced by a readable one.
    dynamic.initWith(9000, {{11, "Keystation"}, {12, ""}});
    // One more than the two endpoints, although the menu itself reports two rows.
    EXPECT_EQ(dynamic.m_numDynaItems, 3);
    ASSERT_EQ(dynamic.getNumRowsForMenu(9000, 0), 2);
    EXPECT_STREQ(dynamic.getRow(1, 0, 9000)->longTitle, "Unknown name");
    EXPECT_EQ(dynamic.getRow(1, 0, 9000)->value, 12);
    EXPECT_EQ(dynamic.getRow(2, 0, 9000), nullptr);
}

TEST(SettingsMenus, ValueLookupsWalkIntoSubmenusButNotIntoParameterMenus) {
    const sMenuItem table[] = {
        {1200, 0, kMenuSubmenu, 1300, 0, 0, {}, "Sub", "Sub"},
        {1200, 1, kMenuItem, 0, 5, 0, {}, "Five", "Five"},
        {1300, 0, kMenuItem, 0, 7, 0, {}, "Seven", "Seven"},
        {500, 0, kMenuItem, 0, 9, 0, {}, "Nine", "Nine"},
        {0, 0, kMenuEnd, 0, 0, 0, {}, "", ""},
    };
    SettingsObjects menus(table, settingsTitles());
    // Value 7 is in menu 1300, reached through the first row of 1200. getRow4Value gives the row
    // that holds it, getPopupRow4Value the row of the starting menu that leads there. Both point
    // into the table itself, so the table has to outlive the menus.
    EXPECT_EQ(menus.getRow4Value(7, 1200), &table[2]);
    EXPECT_EQ(menus.getPopupRow4Value(7, 1200), &table[0]);
    EXPECT_EQ(menus.getRow4Value(9, 1200), nullptr) << "the walk stops at a menu below 1000";
    EXPECT_EQ(menus.getRow4Value(9, 500), &table[3]);
    // Row 3 holds the 9 directly, with no submenu row leading to it, so there is no popup row to
    // give.
    EXPECT_EQ(menus.getPopupRow4Value(9, 500), nullptr);
}
