#pragma once
// SettingsObjects: walks a settings table. It answers a menu's title and popover height, its
// sections (split at the section breaks) and rows, finds rows by value, and walks a menu row
// by row. The MIDI source and destination menus (9000, 9001) get their rows at run time, one
// per endpoint, when the table holds a placeholder row for them.
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "editor/SettingsMenus.h"

class SettingsObjects {
  public:
    // A MIDI endpoint as the system lists it; an empty name shows as "Unknown name".
    struct Endpoint {
        int32_t uniqueID = 0;
        std::string name;
    };

    explicit SettingsObjects(SettingsProgram program = settingsProgram());
    SettingsObjects(std::span<const sMenuItem> table, std::span<const sMenuTitle> titles);

    // Prepares a menu: 9000 and 9001 take one row per endpoint when the table has a
    // placeholder for them; other menus need nothing.
    void initWith(int menuID, const std::vector<Endpoint>& endpoints = {});

    std::string getTitleForMenu(int menuID) const;  // "" when the menu has none
    float getHeightForMenu(int menuID) const;        // 500 when the menu has none
    int getNumSectionsForMenu(int menuID) const;
    int getNumRowsForMenu(int menuID, int section) const;
    // The row-th row of a section (breaks not counted); nullptr when there is none.
    const sMenuItem* getRow(int row, int section, int menuID) const;
    // The first item with the value, from the menu's first row on through the rows of this
    // menu and of menus numbered 1000 or more.
    const sMenuItem* getRow4Value(int value, int menuID) const;
    // The submenu row last passed on that walk when the item is found (nullptr when the
    // item's menu is numbered below 1000, or none was passed).
    const sMenuItem* getPopupRow4Value(int value, int menuID) const;
    const sMenuItem* getFirst(int menuID);
    const sMenuItem* getNext();

    int m_MenuID = 0;
    int m_iGetIndex = -1;
    int m_numDynaItems = 1;

  private:
    static bool isDynamicMenu(int menuID);
    // Index of the menu's first row in the table; -1 when it has none.
    int firstIndexOf(int menuID) const;
    bool ends(size_t index) const;

    std::span<const sMenuItem> m_table;
    std::span<const sMenuTitle> m_titles;
    std::vector<sMenuItem> m_dynaRows;  // the run-time rows of 9000 or 9001
    std::deque<std::string> m_dynaTitles;
};
