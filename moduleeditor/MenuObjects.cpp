#include "moduleeditor/MenuObjects.h"

MenuObjects::MenuObjects() : SettingsObjects(moduleMenuResource(), moduleMenuTitles()) {}

const sMenuItem* MenuObjects::getPopupRow4Value(int value, int menuID) const {
    const sMenuItem* found = getRow4Value(value, menuID);
    if (!found || found->menuID == menuID) return nullptr;
    // The row that opens the found row's menu, not merely the last submenu row passed: a
    // parent lists all its submenu rows before the submenus' own rows.
    for (const sMenuItem* row = moduleMenuResource().data(); row->menuID != 0; ++row)
        if (row->menuID == menuID && row->kind == kMenuSubmenu && row->submenuID == found->menuID) return row;
    return nullptr;
}
