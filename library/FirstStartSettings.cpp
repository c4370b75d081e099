/*
 * Fills a settings store with start values where keys are missing, and replaces pitch and bend
 * values that are out of range.
 */
#include "library/FirstStartSettings.h"

#include <string>

#include "platform/core/SettingsSuite.h"

namespace morv {

namespace {

struct FirstStartValue {
    const char* key;
    double value;
    bool isBool;
};

// The union of what either program needs on its first start.
constexpr FirstStartValue kFirstStart[] = {
    {"midi_channel", 0, false},         // the plugin's MIDI channel
    {"midi_input_channel", 0, false},   // the app's MIDI input channel
    {"midi_pitchbendrange", 48, false},
    {"pitchstandard", 440, false},
    {"backgroundaudio", 0, false},
    {"MIDIClockSync", 0, false},
    {"ClockSync2Host", 1, false},
    {"star-background-alpha", 1.0, false},
    {"keyboard-show", 1, true},
};

}  // namespace

bool applyFirstStartSettings(SettingsSuite& settings) {
    // Tested by value, not by has(), so a stored 0 counts as a first start too.
    const bool firstStart = settings.integer("max_polyphony") == 0;
    if (firstStart) settings.setInteger("max_polyphony", 128);
    // Runs on later starts as well, so a key added to the table still reaches existing settings.
    for (const FirstStartValue& entry : kFirstStart) {
        if (settings.has(entry.key)) continue;
        if (entry.isBool) settings.setBoolean(entry.key, entry.value != 0);
        else settings.setNumber(entry.key, entry.value);
    }
    return firstStart;
}

// 415 and 450 are kept; 414 and 451 become 440.
int correctedPitchStandard(int hz) { return hz < 415 || hz > 450 ? 440 : hz; }

int correctedBendRange(int semitones) { return semitones < 1 ? 48 : semitones; }

}  // namespace morv
