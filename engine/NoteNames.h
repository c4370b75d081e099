#pragma once
// The names of the 128 MIDI notes as the on-screen keyboard labels them: the pitch class
// followed by the octave number note / 12 - 1, so note 0 is "C-1", note 48 "C3" and note 127
// "G9". This is the table the keyboard note stack offers as CKeyboard::saNoteToString.
#include <array>

namespace morv {

inline constexpr int kNoteCount = 128;

// Generated from the rule above; each name is at most four characters.
inline constexpr std::array<std::array<char, 5>, kNoteCount> kNoteNames = [] {
    constexpr const char* kPitchClass[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::array<std::array<char, 5>, kNoteCount> names{};
    for (int note = 0; note < kNoteCount; ++note) {
        auto& name = names[note];
        int k = 0;
        for (const char* c = kPitchClass[note % 12]; *c; ++c) name[k++] = *c;
        const int octave = note / 12 - 1;
        if (octave < 0) {
            name[k++] = '-';
            name[k++] = static_cast<char>('0' - octave);
        } else {
            name[k++] = static_cast<char>('0' + octave);
        }
        name[k] = 0;
    }
    return names;
}();

// The name of a note; notes outside 0..127 have the empty name.
inline const char* noteName(int note) { return note >= 0 && note < kNoteCount ? kNoteNames[note].data() : ""; }

}  // namespace morv
