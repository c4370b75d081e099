#pragma once
// MenuObjects: the read-only walker over the module editor's menu tables. It answers a
// menu's title and popover height, its sections (split at the section breaks) and rows,
// finds the row that holds a value (in the menu and in the submenus stored after it) and
// walks a menu row by row. The walk itself is the settings tables' one; only the tables
// differ.
//
// Every answer is for the id asked: an id the tables do not hold (-1, the menu of a
// parameter of another module) has one empty section, the title "" and the height 500.
#include "editor/ModuleEditorMenus.h"
#include "editor/SettingsObjects.h"

class MenuObjects : public SettingsObjects {
  public:
    MenuObjects();

    // The submenu row of the parent menu that opens the submenu holding the value; nullptr
    // for a value on the menu's top level or in none of its rows.
    const sMenuItem* getPopupRow4Value(int value, int menuID) const;
};
