#pragma once
// sMenuItem: one row of a menu table. The settings menus and the module editor's menus are
// tables of these rows, walked in table order; a row with menu id 0 (kind kMenuEnd) ends a
// table. A menu's title and popover height come from a table of sMenuTitle rows, ended the
// same way.
#include <cstdint>

enum MenuItemKind : int32_t {
    kMenuSubmenu = 0,      // opens `submenuID`
    kMenuItem = 1,         // a choice with `value`; switches and sliders carry their tag in it
    kMenuPlaceholder = 2,  // where rows made at run time go
    kMenuBreak = 3,        // starts the next section
    kMenuAction = 4,       // runs a command of the program (the app only)
    kMenuEnd = 100,
};

struct sMenuItem {
    int32_t menuID;
    int32_t row;  // order number inside the menu; the table's order is what counts
    int32_t kind;
    int32_t submenuID;
    int32_t value;
    int32_t reserved;
    bool flags[5];
    const char* title;      // short: the navigation title of the submenu the row opens
    const char* longTitle;  // the text shown in the row
};

inline constexpr int kMenuFlagSwitch = 1;
inline constexpr int kMenuFlagSlider = 2;

inline bool isSwitchRow(const sMenuItem& row) {
    return row.flags[kMenuFlagSwitch];
}
inline bool isSliderRow(const sMenuItem& row) {
    return row.flags[kMenuFlagSlider];
}

struct sMenuTitle {
    int32_t menuID;
    const char* title;
    float height;  // of the popover that shows the menu
};
