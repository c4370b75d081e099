/*
 * Builds the settings tables of the plugin and the app at compile time and hands them out as
 * spans. One build() function writes both, with branches where the programs differ, so shared
 * menus can't drift apart. A Builder collects the rows in an oversized array, and trimmed() copies
 * them into arrays of the exact length. Rows hold bare character pointers, so generated texts live
 * in constants of this file that last as long as the tables. A row with menu 0 closes each table.
 */
#include "editor/SettingsMenus.h"

#include <array>

#include "editor/MenuTexts.h"
#include "editor/ScaleNames.h"
#include "engine/ScaleTable.h"

namespace {
using namespace settings_menu;
using namespace settings_tag;

using morv::menu_text::append;
using morv::menu_text::numbered;
using morv::menu_text::Text;

constexpr int kLowestPitch = 415;
constexpr int kPitchCount = 36;  // 415..450 Hz

struct NamedPitch {
    int hz;
    const char* word;
};
constexpr NamedPitch kNamedPitches[] = {{415, "Baroque"}, {432, "Pythagoras"}, {435, "Paris"}, {440, "Norm"}};

// Gives nullptr for a pitch without a word; the two text tables below test for that to decide
// whether a separating space and a word follow the number.
constexpr const char* pitchWord(int hz) {
    for (const NamedPitch& p : kNamedPitches)
        if (p.hz == hz) return p.word;
    return nullptr;
}

// The full texts, indexed by pitch minus 415: entry 25 is "440 Hz Norm" and entry 26 is "441 Hz",
// with no space at the end.
constexpr auto kPitchLong = [] {
    std::array<Text, kPitchCount> t{};
    for (int i = 0; i < kPitchCount; ++i) {
        const int hz = kLowestPitch + i;
        const char* word = pitchWord(hz);
        t[size_t(i)] = numbered("", hz, word ? " Hz " : " Hz");
        if (word) append(t[size_t(i)], word);
    }
    return t;
}();

// The same pitches without the unit, used as the rows' short titles: "440 Norm" and "441". The
// index must run as in kPitchLong, since both are read with the same i.
constexpr auto kPitchShort = [] {
    std::array<Text, kPitchCount> t{};
    for (int i = 0; i < kPitchCount; ++i) {
        const int hz = kLowestPitch + i;
        const char* word = pitchWord(hz);
        t[size_t(i)] = numbered("", hz, word ? " " : "");
        if (word) append(t[size_t(i)], word);
    }
    return t;
}();

constexpr int kMidiChannels = 16;
// Channels count from 1 and the array from 0, so channel 16 is entry 15. The names are stored here
// because the menu rows only point to them.
constexpr auto kChannelNames = [] {
    std::array<Text, kMidiChannels> t{};
    for (int c = 1; c <= kMidiChannels; ++c) t[size_t(c - 1)] = numbered("MIDI channel ", c, "");
    return t;
}();

// Menu 8011 in the order players know it; the harmonic scales follow the diatonic ones.
constexpr std::array<int, kScaleCount> kScaleMenuOrder = [] {
    std::array<int, kScaleCount> order{};
    size_t i = 0;
    // These 5 scales and the 40 from 3 to 42 fill 45 places, each scale once. If kScaleCount grew
    // without a change here, the places left over would keep 0 and repeat "Chromatic".
    for (int s : {0, 1, 2, 44, 43}) order[i++] = s;
    for (int s = 3; s <= 42; ++s) order[i++] = s;
    return order;
}();

struct BendRange {
    int value;
    const char* text;
};
constexpr BendRange kBendRanges[] = {{12, "12"}, {24, "24"}, {36, "36"}, {48, "48"},
                                     {60, "60"}, {72, "72"}, {84, "84"}};

// Working room only. A table that outgrew it would fail to compile, because a constant expression
// may not write past the array's end.
constexpr size_t kCapacity = 256;

// Writes rows one after another: begin() picks the menu for the rows that follow and restarts
// their numbering, and the other helpers add to that menu. Breaks go through put() as well, so
// they use up a row number too.
struct Builder {
    std::array<sMenuItem, kCapacity> rows{};
    size_t count = 0;
    int32_t menu = 0;
    int32_t rowNo = 0;

    constexpr void begin(int32_t id) {
        menu = id;
        rowNo = 0;
    }
    // A negative flag sets none; otherwise it is the index of the one flag to set.
    constexpr void put(int32_t kind, int32_t sub, int32_t value, int flag, const char* title,
                       const char* longTitle) {
        sMenuItem row{menu, rowNo++, kind, sub, value, 0, {}, title, longTitle};
        if (flag >= 0) row.flags[flag] = true;
        rows[count++] = row;
    }
    // The first text is the long title; the short one falls back to it when none is passed.
    constexpr void item(int32_t value, const char* text, const char* title = nullptr) {
        put(kMenuItem, 0, value, -1, title ? title : text, text);
    }
    constexpr void submenu(int32_t sub, const char* text) { put(kMenuSubmenu, sub, 0, -1, text, text); }
    // A switch keeps the kind of a plain choice and carries its tag as the value, so only the flag
    // tells the two apart.
    constexpr void toggle(int32_t tag, const char* text) {
        put(kMenuItem, 0, tag, kMenuFlagSwitch, text, text);
    }
    constexpr void slider(int32_t tag, const char* text) {
        put(kMenuItem, 0, tag, kMenuFlagSlider, text, text);
    }
    constexpr void sectionBreak() { put(kMenuBreak, 0, 0, -1, "", ""); }
    constexpr void action(int32_t value, const char* text) { put(kMenuAction, 0, value, -1, text, text); }
    // Menu number 0 is what SettingsObjects takes as the end of a table. Call this last: rows
    // added after it would not be found.
    constexpr void end() { rows[count++] = sMenuItem{0, 0, kMenuEnd, 0, 0, 0, {}, "", ""}; }

    constexpr void keyboardRows() {
        toggle(kKeyQuantize, "Key quantize");
        toggle(kKeyHold, "Key hold");
        submenu(kBaseNote, "Base note");
        submenu(kScale, "Scale");
    }
    constexpr void midiInputMenu(int32_t id) {
        begin(id);
        item(20, "MPE Master 1");
        item(21, "MPE Master 16");
        item(0, "OMNI");
        // The value is the channel itself, 1 to 16, which leaves 0 for OMNI and 20 and 21 for the
        // two MPE choices.
        for (int c = 1; c <= kMidiChannels; ++c) item(c, kChannelNames[size_t(c - 1)].s);
    }
    constexpr void pitchbendMenu(int32_t id) {
        begin(id);
        for (const auto& [range, text] : kBendRanges) item(range, text);
    }
};

// The order of the menus counts as well as their rows: SettingsObjects::getRow4Value reads on past
// the end of the menu it starts in, so moving a menu can change which row it finds.
constexpr Builder build(SettingsProgram program) {
    Builder b;
    const bool app = program == SettingsProgram::App;

    b.begin(kSettings);
    b.keyboardRows();
    b.submenu(kPitchStandard, "Pitch standard");
    b.sectionBreak();
    // The plugin skips this block, so its two breaks follow each other and section 1 has zero
    // rows. "Universe" therefore starts section 2 in both programs.
    if (app) {
        b.toggle(kBackgroundAudio, "Background audio");
        b.submenu(kSampleRate, "Samplerate");
        b.action(kLinkAction, "Ableton Link");
        b.toggle(kMidiClockSync, "MIDI Clock Sync");
    }
    b.sectionBreak();
    b.slider(kUniverse, "Universe");
    if (!app) {
        b.toggle(kShowKeyboard, "Show keyboard");
        b.sectionBreak();
    }
    b.submenu(kMidiInput, "MIDI Input");
    b.submenu(kPitchbendRange, "MPE Pitchbend");
    b.sectionBreak();
    b.submenu(kVoices, "Max. Polyphony");

    b.begin(kTimbralModes);
    b.item(0, "Single Sound");
    b.item(6, "Morph Sound (via Modwheel)");
    b.item(2, "Stack Sound");

    b.begin(kKeyboard);
    b.keyboardRows();

    b.begin(kMidiAndVoices);
    b.submenu(kMidiInput, "MIDI Input/MPE");
    b.submenu(kPitchbendRange, "MPE Pitchbend");
    b.sectionBreak();
    b.submenu(kFewVoices, "Max. Polyphony");

    b.begin(kBaseNote);
    for (int key = 0; key < 12; ++key) b.item(key, saBaseNoteText[key]);

    b.begin(kScale);
    for (int scale : kScaleMenuOrder) b.item(scale, kScaleNames[size_t(scale)]);

    // The value is the pitch in Hz itself, so a choice needs no conversion from a row number.
    b.begin(kPitchStandard);
    for (int i = 0; i < kPitchCount; ++i)
        b.item(kLowestPitch + i, kPitchLong[size_t(i)].s, kPitchShort[size_t(i)].s);

    b.midiInputMenu(kMidiInput);
    b.pitchbendMenu(kPitchbendRange);

    b.begin(kVoices);
    b.item(8, "8 voices");
    b.item(16, "16 voices");
    b.item(32, "32 voices");
    b.item(64, "64 voices");
    b.item(96, "96 voices");
    b.item(128, "128 voices");

    // Copies of the MIDI input and bend range menus that no row opens.
    b.midiInputMenu(9014);
    b.pitchbendMenu(9015);

    b.begin(kFewVoices);
    b.item(4, "4 voices");
    b.item(8, "8 voices");
    b.item(12, "12 voices");
    b.item(16, "16 voices");
    b.item(24, "24 voices");
    b.item(32, "32 voices");

    // Only the app's main menu has a row that opens this one. The values number the rates from the
    // highest down, 0 for 96.0 kHz to 3 for 44.1 kHz.
    if (app) {
        b.begin(kSampleRate);
        b.item(0, "96.0 kHz");
        b.item(1, "88.2 kHz");
        b.item(2, "48.0 kHz");
        b.item(3, "44.1 kHz");
    }
    b.end();
    return b;
}

// N has to be a compile-time constant, which is why each Builder is first stored as a constexpr
// object and its count then passed as the argument.
template <size_t N>
constexpr std::array<sMenuItem, N> trimmed(const Builder& b) {
    std::array<sMenuItem, N> rows{};
    for (size_t i = 0; i < N; ++i) rows[i] = b.rows[i];
    return rows;
}

constexpr Builder kPluginBuilt = build(SettingsProgram::Plugin);
constexpr Builder kAppBuilt = build(SettingsProgram::App);
constexpr auto gaSettingsResourcePlugin = trimmed<kPluginBuilt.count>(kPluginBuilt);
constexpr auto gaSettingsResourceApp = trimmed<kAppBuilt.count>(kAppBuilt);

// A menu not listed here, such as the pitch standard, gets an empty title and the default height
// from SettingsObjects. The row with menu 0 ends the search.
constexpr sMenuTitle gaSettingsTitles[] = {
    {kSettings, "Settings", 480},
    {kMidiSources, "MIDI Sources", 480},
    {kMidiDestinations, "MIDI Destinations", 480},
    {8003, "Max. Polyphony", 400},
    {kVoices, "# Voices", 400},
    {kKeyboard, "Keyboard", 300},
    {kScale, "Scale", 480},
    {kBaseNote, "Base note", 480},
    {kTimbralModes, "Bi-timbral Modes", 300},
    {0, "", 0},
};

// Read as the default argument of the SettingsObjects constructor, so a change affects objects
// made afterwards and leaves existing ones on their table.
SettingsProgram g_program = SettingsProgram::Plugin;
}  // namespace

std::span<const sMenuItem> settingsResource(SettingsProgram program) {
    if (program == SettingsProgram::App) return gaSettingsResourceApp;
    return gaSettingsResourcePlugin;
}

std::span<const sMenuTitle> settingsTitles() {
    return gaSettingsTitles;
}

SettingsProgram settingsProgram() {
    return g_program;
}

void setSettingsProgram(SettingsProgram program) {
    g_program = program;
}
