#pragma once
// The module editor's menus: every discrete choice of the module panels and pages
// (waveforms, filter types, modulation sources, module inputs, clock units, arpeggiator
// modes) and the menu commands (copy, paste, randomize) as rows of one static table, with
// the title and popover height of each menu in a second table. Plain data, walked by
// MenuObjects; nothing here reads the settings tables.
//
// Layout rules the lookups rely on:
//  - the rows of a menu are consecutive, in display order; a kMenuBreak row ends a section;
//  - a submenu has an id of kFirstSubmenuID or more and its rows follow directly after its
//    parent's rows (or after a sibling submenu of the same parent);
//  - reserved is 0 and the flags are false in every row;
//  - the table ends with a row whose menu id is 0 (kMenuEnd), the title table with an id-0
//    row whose height (500) is what a menu without a title row opens at.
#include <array>
#include <cstddef>
#include <span>

#include "editor/sMenuItem.h"

// Menu ids of the module editor. A parameter's menu comes from CEngine::getMenu (0: the
// parameter has none, -1: it belongs to another module); the pages open the others by id.
namespace module_menu {
inline constexpr int kSpectrumPresets = 101;    // spectrum page: shapes, presets and commands
inline constexpr int kEnvelopePresets = 108;    // envelope page: shapes, rhythms, copy and paste
inline constexpr int kVoiceMode = 109;
inline constexpr int kArpRunMode = 111;         // arpeggiator page, parameter 0xD001
inline constexpr int kArpTrigger = 112;         // arpeggiator page, parameter 0xD002
inline constexpr int kClockUnit = 113;          // arpeggiator page, parameter 0xD003
inline constexpr int kArpOperations = 115;
inline constexpr int kOverdrive = 150;          // the distortion effect's type
inline constexpr int kShaperShape = 151;
inline constexpr int kModulationSource = 152;   // every modulation source slot
inline constexpr int kLFOWaveform = 153;
inline constexpr int kLFOSync = 154;
inline constexpr int kSpectrumConfiguration = 155;
inline constexpr int kVocalFilter = 156;
inline constexpr int kOscWaveform = 200;
inline constexpr int kFilterType = 210;
inline constexpr int kFormantFilterType = 211;
inline constexpr int kModuleInput = 220;
inline constexpr int kSpectrumCommands = 278;
inline constexpr int kGeneratorAlgorithm = 279;
inline constexpr int kUnisonMode = 322;
inline constexpr int kModulators = 1233;        // submenu of kModuleInput
// Menus numbered from here up are submenus.
inline constexpr int kFirstSubmenuID = 1000;
// Values from here up are commands (copy, paste, randomize), not choices of a parameter.
inline constexpr int kFirstCommandValue = 1000;
}  // namespace module_menu

// Rows of the menu table before its end row, and the number of menus they make.
inline constexpr size_t kMenuResourceRows = 408;
inline constexpr size_t kMenuResourceMenus = 38;
// Rows of the title table before its end row.
inline constexpr size_t kMenuTitleRows = 23;

extern const std::array<sMenuItem, kMenuResourceRows + 1> gaMenuResource;
extern const std::array<sMenuTitle, kMenuTitleRows + 1> gaMenuTitles;

// The two tables, end rows included.
std::span<const sMenuItem> moduleMenuResource();
std::span<const sMenuTitle> moduleMenuTitles();
