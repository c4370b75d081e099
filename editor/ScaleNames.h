#pragma once
// The names menus show for the engine's scales, indexed by the engine's scale number: the
// one list every scale menu and scale read-out of the editor uses.
//
// They follow the engine's scale table row for row (its long names keep two historical
// misspellings, "Hamonic"; the menus spell the word right). Scale 43 is the harmonic minor
// and 44 the harmonic major, as in the engine's table.
#include <array>

#include "engine/ScaleTable.h"

inline constexpr std::array<const char*, kScaleCount> kScaleNames = {
    "Chromatic",      "Diatonic Major",   "Diatonic minor", "Pentatonic Major",  "Pentatonic minor",
    "Blues Major",    "Blues minor",      "Whole-tone",     "Ionian",            "Dorian",
    "Phrygian",       "Lydian",           "Mixolydian",     "Aeolian",           "Locrian",
    "Chord Major",    "Chord (m)",        "Chord (6)",      "Chord (7)",         "Chord (maj7)",
    "Chord (maj7+5)", "Chord (m7)",       "Chord (sus4)",   "Chord (7sus4)",     "Chord (dim)",
    "Chord (dim7)",   "3rd Interval",     "4th Interval",   "5th Interval",      "Algerian",
    "Arabic",         "Bali Island Pelog", "Byzanthine",    "Chinese",           "Egyptian",
    "Hawaiian",       "Hindu",            "Japanese",       "Mongolian",         "Oriental",
    "Persian",        "Ryukyu",           "Spanish",        "Harmonic minor",    "Harmonic Major",
};

// The scale's name; "" for a number outside the table.
inline const char* scaleName(int index) {
    return index >= 0 && index < kScaleCount ? kScaleNames[size_t(index)] : "";
}
