#pragma once
// The keys of the on-screen keyboard: one key per step of the current scale, from the
// keyboard offset up, each labelled by the note it plays.
//
// The keyboard view draws these and its parent page plays the same notes from a touch, so
// both ask here. Every key plays the note under its label; the lowest key is the offset
// itself as the scale bends it onto a degree (the offset in the chromatic scale). Keys whose
// note leaves 0..127 play nothing and are drawn inactive.
#include <QString>
#include <vector>

struct KeyboardKey {
    double x = 0;           // left edge in the keyboard's points
    int note = -1;          // the note the key plays; kNoNote when it plays nothing
    QString label;          // empty: no label
    bool blackKey = false;  // the note is a black key of a piano: the key carries a marker

    bool active() const { return note >= 0; }
};

struct KeyboardLayout {
    int scale = 0;     // row of the scale table
    int baseNote = 0;  // base key of the scale, 0 (C) to 11 (B)
    int offset = 0;    // the keyboard's lowest note before the scale bends it
    int range = 24;    // keys that fit the width; one more shows cut off at the right edge
    double width = 0;  // of the keyboard, in points
};

inline constexpr int kNoNote = -1;

// The note of key `index` (0 = leftmost); kNoNote outside 0..127. Values out of the
// table's range are brought into it first (scale row, base key 0..11, offset 0..127).
int keyboardNote(const KeyboardLayout& layout, int index);
// The index of the key under a horizontal position (negative positions give key 0).
int keyboardKeyAt(const KeyboardLayout& layout, double x);
// Every key from the left edge while its left edge is not beyond the right edge.
std::vector<KeyboardKey> keyboardKeys(const KeyboardLayout& layout);
