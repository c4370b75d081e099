#pragma once
// The settings menus of the two programs: the rows of every settings menu and the title and
// popover height of each menu. Plain data, shared by the settings table and the menus that
// show the same choices.
//
// The plugin and the app each have a table of rows; the titles are the same for both. Rows
// that only make sense on another platform (Bluetooth MIDI pairing, a store review) are not
// in the tables.
#include <span>

#include "editor/sMenuItem.h"

enum class SettingsProgram { Plugin, App };

// Menu ids of the settings tables.
namespace settings_menu {
inline constexpr int kSettings = 8000;
inline constexpr int kTimbralModes = 8001;
inline constexpr int kRecordOptions = 8004;
inline constexpr int kKeyboard = 8005;
inline constexpr int kMidiAndVoices = 8006;
inline constexpr int kBaseNote = 8010;
inline constexpr int kScale = 8011;
inline constexpr int kPitchStandard = 8012;
inline constexpr int kMidiSources = 9000;
inline constexpr int kMidiDestinations = 9001;
inline constexpr int kSampleRate = 9007;
inline constexpr int kMidiInput = 9010;
inline constexpr int kVoices = 9012;
inline constexpr int kPitchbendRange = 9013;
inline constexpr int kFewVoices = 9016;
}  // namespace settings_menu

// Tags of the switches and the slider (the row's value), and the action rows' values.
namespace settings_tag {
inline constexpr int kBackgroundAudio = 102;
inline constexpr int kMidiEdit = 104;
inline constexpr int kFullAutomation = 105;
inline constexpr int kAutoOpenIn = 106;
inline constexpr int kLocalData = 107;
inline constexpr int kKeyboardVelocity = 109;
inline constexpr int kKeyQuantize = 110;
inline constexpr int kKeyHold = 111;
inline constexpr int kShowKeyboard = 114;
inline constexpr int kMidiClockSync = 160;
inline constexpr int kClockSyncToHost = 161;
inline constexpr int kUniverse = 162;  // the slider
inline constexpr int kLinkAction = 190;
}  // namespace settings_tag

// The rows of a program's table, the end row included.
std::span<const sMenuItem> settingsResource(SettingsProgram program);
// Menu titles and popover heights, the end row included.
std::span<const sMenuTitle> settingsTitles();

// The program whose table the settings use when none is named: the plugin unless the program
// says otherwise at start.
SettingsProgram settingsProgram();
void setSettingsProgram(SettingsProgram program);
