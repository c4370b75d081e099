#pragma once
// The scales a keyboard can be bent onto, and the names of the twelve base keys.
//
// A row lists the degrees of a scale in semitones above its base key; `map` tells, for each
// of the twelve positions in the octave, the degree that a key there is lowered to (the
// largest degree not above it). The map follows from the degrees and is derived here, not
// typed. The table ends with a row whose names are null and whose count is 0, for callers
// that walk it to its end.
#include <cstdint>
#include <initializer_list>

struct sScale {
    const char* shortName;
    const char* longName;
    int16_t count;
    int16_t degrees[12];
    int16_t map[12];
};

namespace scale_table_detail {
constexpr sScale makeScale(const char* shortName, const char* longName, std::initializer_list<int> degrees) {
    sScale row{shortName, longName, static_cast<int16_t>(degrees.size()), {}, {}};
    int i = 0;
    for (int d : degrees) row.degrees[i++] = static_cast<int16_t>(d);
    for (int position = 0, degree = 0; position < 12; ++position) {
        while (degree + 1 < row.count && row.degrees[degree + 1] <= position) ++degree;
        row.map[position] = row.degrees[degree];
    }
    return row;
}
}  // namespace scale_table_detail

inline constexpr int kScaleCount = 45;

// The long names keep their historical spellings ("Hamonic", "Byzanthine"): stored sounds
// and the scale menus show them as they are.
inline constexpr sScale saScale[kScaleCount + 1] = {
    scale_table_detail::makeScale("Chrom", "Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
    scale_table_detail::makeScale("Dia M", "Diatonic Major", {0, 2, 4, 5, 7, 9, 11}),
    scale_table_detail::makeScale("Dia m", "Diatonic minor", {0, 2, 3, 5, 7, 8, 10}),
    scale_table_detail::makeScale("Penta M", "Pentatonic Major", {0, 2, 4, 7, 9}),
    scale_table_detail::makeScale("Penta m", "Pentatonic minor", {0, 3, 5, 7, 10}),
    scale_table_detail::makeScale("Blues M", "Blues Major", {0, 3, 4, 7, 9, 10}),
    scale_table_detail::makeScale("Blues m", "Blues minor", {0, 3, 4, 6, 7, 10}),
    scale_table_detail::makeScale("Whole", "Whole-tone", {0, 2, 4, 6, 8, 10}),
    scale_table_detail::makeScale("Ionian", "Ionian", {0, 2, 4, 5, 7, 9, 11}),
    scale_table_detail::makeScale("Dorian", "Dorian", {0, 2, 3, 5, 7, 9, 10}),
    scale_table_detail::makeScale("Phryg", "Phrygian", {0, 1, 3, 5, 7, 8, 10}),
    scale_table_detail::makeScale("Lydian", "Lydian", {0, 2, 4, 6, 7, 9, 11}),
    scale_table_detail::makeScale("Mixolyd", "Mixolydian", {0, 2, 4, 5, 7, 9, 10}),
    scale_table_detail::makeScale("Aeolian", "Aeolian", {0, 2, 3, 5, 7, 8, 10}),
    scale_table_detail::makeScale("Locrian", "Locrian", {0, 1, 3, 5, 6, 8, 10}),
    scale_table_detail::makeScale("Chord M", "Chord Major", {0, 4, 7}),
    scale_table_detail::makeScale("(m)", "Chord (m)", {0, 3, 7}),
    scale_table_detail::makeScale("(6)", "Chord (6)", {0, 4, 7, 9}),
    scale_table_detail::makeScale("(7)", "Chord (7)", {0, 4, 7, 10}),
    scale_table_detail::makeScale("(maj7)", "Chord (maj7)", {0, 4, 7, 11}),
    scale_table_detail::makeScale("(maj7+5)", "Chord (maj7+5)", {0, 4, 8, 11}),
    scale_table_detail::makeScale("(m7)", "Chord (m7)", {0, 3, 7, 10}),
    scale_table_detail::makeScale("(sus4)", "Chord (sus4)", {0, 5, 7}),
    scale_table_detail::makeScale("(7sus4)", "Chord (7sus4)", {0, 5, 7, 10}),
    scale_table_detail::makeScale("(dim)", "Chord (dim)", {0, 3, 6}),
    scale_table_detail::makeScale("(dim7)", "Chord (dim7)", {0, 3, 6, 9}),
    scale_table_detail::makeScale("3rd", "3rd Interval", {0, 4, 8}),
    scale_table_detail::makeScale("4th", "4th Interval", {0, 5, 10}),
    scale_table_detail::makeScale("5th", "5th Interval", {0, 7}),
    scale_table_detail::makeScale("Alger", "Algerian", {0, 2, 3, 5, 6, 7, 8, 11}),
    scale_table_detail::makeScale("Arabic", "Arabic", {0, 2, 4, 5, 6, 8, 10}),
    scale_table_detail::makeScale("Bali", "Bali Island Pelog", {0, 1, 3, 7, 8}),
    scale_table_detail::makeScale("Byzant", "Byzanthine", {0, 1, 4, 5, 7, 8, 11}),
    scale_table_detail::makeScale("China", "Chinese", {0, 4, 6, 7, 11}),
    scale_table_detail::makeScale("Egypt", "Egyptian", {0, 2, 5, 7, 10}),
    scale_table_detail::makeScale("Hawaii", "Hawaiian", {0, 2, 3, 7, 9}),
    scale_table_detail::makeScale("Hindu", "Hindu", {0, 2, 4, 5, 7, 8, 10}),
    scale_table_detail::makeScale("Japan", "Japanese", {0, 1, 5, 7, 8}),
    scale_table_detail::makeScale("Mongol", "Mongolian", {0, 2, 4, 7, 9}),
    scale_table_detail::makeScale("Orient", "Oriental", {0, 1, 4, 5, 6, 8, 10}),
    scale_table_detail::makeScale("Persian", "Persian", {0, 1, 4, 5, 6, 8, 11}),
    scale_table_detail::makeScale("Ryukyu", "Ryukyu", {0, 4, 5, 7, 11}),
    scale_table_detail::makeScale("Spanish", "Spanish", {0, 1, 3, 4, 5, 7, 8, 10}),
    scale_table_detail::makeScale("Harm m", "Hamonic minor", {0, 2, 3, 5, 7, 8, 11}),
    scale_table_detail::makeScale("Harm M", "Hamonic Major", {0, 2, 4, 5, 7, 8, 11}),
    sScale{nullptr, nullptr, 0, {}, {}},
};

inline constexpr const char* saBaseNoteText[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
