/*
 * Answers questions about menus by scanning one flat table in which every row names its menu. A
 * scan stops at a row with menu 0 or at the end of the span, and section breaks are counted on the
 * way. The two MIDI menus are the exception: initWith builds their rows in this object, and getRow
 * and getNumRowsForMenu read them from there. Returned row pointers lead into the table or into
 * those rows, so the next initWith for a MIDI menu invalidates the latter. getFirst sets the
 * position from which getNext goes on.
 */
#include "editor/SettingsObjects.h"

namespace {
constexpr float kDefaultHeight = 500.0f;
// Menus numbered from here up hold submenus; below it the editor's parameter menus.
constexpr int kFirstSubmenuID = 1000;
}  // namespace

SettingsObjects::SettingsObjects(SettingsProgram program)
    : SettingsObjects(settingsResource(program), settingsTitles()) {}

// Keeps views of the arrays, not copies, so both must outlive this object.
SettingsObjects::SettingsObjects(std::span<const sMenuItem> table, std::span<const sMenuTitle> titles)
    : m_table(table), m_titles(titles) {}

bool SettingsObjects::isDynamicMenu(int menuID) {
    return menuID == settings_menu::kMidiSources || menuID == settings_menu::kMidiDestinations;
}

// The size is tested first, so a table without an end row is never read past its end.
bool SettingsObjects::ends(size_t index) const {
    return index >= m_table.size() || m_table[index].menuID == 0;
}

int SettingsObjects::firstIndexOf(int menuID) const {
    for (size_t i = 0; !ends(i); ++i)
        if (m_table[i].menuID == menuID) return int(i);
    return -1;
}

void SettingsObjects::initWith(int menuID, const std::vector<Endpoint>& endpoints) {
    if (!isDynamicMenu(menuID)) return;
    // Cleared before the search, so a table without a placeholder leaves the menu with zero rows
    // instead of those of an earlier call.
    m_dynaRows.clear();
    m_dynaTitles.clear();
    m_numDynaItems = 1;
    const sMenuItem* placeholder = nullptr;
    for (size_t i = 0; !ends(i) && !placeholder; ++i)
        if (m_table[i].menuID == menuID && m_table[i].kind == kMenuPlaceholder) placeholder = &m_table[i];
    if (!placeholder) return;
    // The endpoints' rows live here, not in the table, so any number of them fits.
    for (const Endpoint& e : endpoints) {
        // A deque leaves its elements in place when it grows at the end, so the character pointers
        // stored below stay valid. In a vector, growth could move short names and leave those
        // pointers dangling.
        const std::string& name = m_dynaTitles.emplace_back(e.name.empty() ? "Unknown name" : e.name);
        // The copy keeps the placeholder's menu, flags and kind, so the settings table must accept
        // placeholder rows as choices.
        sMenuItem row = *placeholder;
        row.row = int32_t(m_dynaRows.size());
        row.value = e.uniqueID;
        row.title = row.longTitle = name.c_str();
        m_dynaRows.push_back(row);
    }
    // One more than the number of endpoints: three endpoints give 4, and none gives 1.
    m_numDynaItems = 1 + int(m_dynaRows.size());
}

std::string SettingsObjects::getTitleForMenu(int menuID) const {
    for (const sMenuTitle& t : m_titles) {
        if (t.menuID == 0) break;
        if (t.menuID == menuID) return t.title;
    }
    return {};
}

float SettingsObjects::getHeightForMenu(int menuID) const {
    for (const sMenuTitle& t : m_titles) {
        if (t.menuID == 0) break;
        if (t.menuID == menuID) return t.height;
    }
    return kDefaultHeight;
}

// Breaks separate sections, so 4 breaks make 5 sections. A menu without rows still counts as one
// section.
int SettingsObjects::getNumSectionsForMenu(int menuID) const {
    int breaks = 0;
    for (size_t i = 0; !ends(i); ++i)
        if (m_table[i].menuID == menuID && m_table[i].kind == kMenuBreak) ++breaks;
    return breaks + 1;
}

int SettingsObjects::getNumRowsForMenu(int menuID, int section) const {
    // The rows the menu really holds: an empty MIDI menu has none to show.
    if (isDynamicMenu(menuID)) return section == 0 ? int(m_dynaRows.size()) : 0;
    int rows = 0;
    int current = 0;
    for (size_t i = 0; !ends(i); ++i) {
        const sMenuItem& r = m_table[i];
        if (r.menuID != menuID) continue;
        if (r.kind == kMenuBreak)
            ++current;
        else if (current == section)
            ++rows;
    }
    return rows;
}

const sMenuItem* SettingsObjects::getRow(int row, int section, int menuID) const {
    if (row < 0 || section < 0) return nullptr;
    if (isDynamicMenu(menuID))
        return section == 0 && row < int(m_dynaRows.size()) ? &m_dynaRows[size_t(row)] : nullptr;
    // The index moves only inside the wanted section, so it starts at 0 there. In the plugin's
    // main menu, row 1 of section 2 is "Show keyboard".
    int current = 0;
    int index = 0;
    for (size_t i = 0; !ends(i); ++i) {
        const sMenuItem& r = m_table[i];
        if (r.menuID != menuID) continue;
        if (r.kind == kMenuBreak) {
            ++current;
        } else if (current == section) {
            if (index == row) return &r;
            ++index;
        }
    }
    return nullptr;
}

// Searches beyond the menu itself: in the plugin's table, 24 looked up from menu 9012 is not among
// its voice counts and is found in the bend range menu 9015 behind it.
const sMenuItem* SettingsObjects::getRow4Value(int value, int menuID) const {
    const int first = firstIndexOf(menuID);
    if (first < 0) return nullptr;
    for (size_t i = size_t(first); !ends(i); ++i) {
        const sMenuItem& r = m_table[i];
        if (r.menuID != menuID && r.menuID < kFirstSubmenuID) break;
        // The kind is checked because submenu and break rows carry the value 0 and would otherwise
        // match a search for 0.
        if (r.kind == kMenuItem && r.value == value) return &r;
    }
    return nullptr;
}

// The submenu row is the last one passed, not one matched by its number. It is the row that opens
// the item's menu only where the table puts a submenu's items behind that row and before the next
// submenu row.
const sMenuItem* SettingsObjects::getPopupRow4Value(int value, int menuID) const {
    const int first = firstIndexOf(menuID);
    if (first < 0) return nullptr;
    const sMenuItem* lastSubmenu = nullptr;
    for (size_t i = size_t(first); !ends(i); ++i) {
        const sMenuItem& r = m_table[i];
        if (r.menuID != menuID && r.menuID < kFirstSubmenuID) break;
        if (r.kind == kMenuSubmenu) lastSubmenu = &r;
        if (r.kind == kMenuItem && r.value == value) return r.menuID < kFirstSubmenuID ? nullptr : lastSubmenu;
    }
    return nullptr;
}

// Call this before getNext. When the menu has no rows the stored position stays as it was, so
// check the result before walking on.
const sMenuItem* SettingsObjects::getFirst(int menuID) {
    const int first = firstIndexOf(menuID);
    if (first < 0) return nullptr;
    m_MenuID = menuID;
    m_iGetIndex = first;
    return &m_table[size_t(first)];
}

const sMenuItem* SettingsObjects::getNext() {
    if (m_iGetIndex < 0) return nullptr;
    const size_t next = size_t(m_iGetIndex) + 1;
    // Ends at the first row of another menu, so a menu's rows must stand together. The position
    // stays on the last row, and further calls keep giving nullptr. Breaks are returned like other
    // rows.
    if (ends(next) || m_table[next].menuID != m_MenuID) return nullptr;
    m_iGetIndex = int(next);
    return &m_table[next];
}
