#include "editor/KeyboardKeys.h"

#include <algorithm>
#include <cstdio>

#include "engine/ScaleTable.h"

namespace {
constexpr bool kBlackKey[12] = {false, true,  false, true,  false, false,
                                true,  false, true,  false, true,  false};

const sScale& scaleOf(const KeyboardLayout& layout) {
    return saScale[std::clamp(layout.scale, 0, kScaleCount - 1)];
}

int octaveLabel(int note) {
    return note / 12 - 1;
}
}  // namespace

int keyboardNote(const KeyboardLayout& layout, int index) {
    const sScale& scale = scaleOf(layout);
    const int base = std::clamp(layout.baseNote, 0, 11);
    const int offset = std::clamp(layout.offset, 0, 127);
    if (index < 0 || scale.count <= 0) return kNoNote;
    // The offset's place in the octave above the base key, the degree it is lowered to, and
    // the base key's note at or below the offset: key 0 is that degree in that octave.
    const int position = ((offset - base) % 12 + 12) % 12;
    const int octaveStart = offset - position;
    int first = 0;
    while (first + 1 < scale.count && scale.degrees[first + 1] <= position) ++first;
    const int step = first + index;
    const long note = long(octaveStart) + 12L * (step / scale.count) + scale.degrees[step % scale.count];
    return note < 0 || note > 127 ? kNoNote : int(note);
}

int keyboardKeyAt(const KeyboardLayout& layout, double x) {
    if (layout.width <= 0 || layout.range <= 0 || !(x > 0)) return 0;
    return int(x * layout.range / layout.width);
}

std::vector<KeyboardKey> keyboardKeys(const KeyboardLayout& layout) {
    std::vector<KeyboardKey> keys;
    if (layout.width <= 0 || layout.range <= 0) return keys;
    const bool chromatic = std::clamp(layout.scale, 0, kScaleCount - 1) == 0;
    const double k = layout.width / layout.range;
    int previousOctave = 0;
    bool labelled = false;
    // Key `range` starts exactly at the right edge: counted by index, not by adding widths,
    // so rounding never drops or adds it.
    for (int i = 0; i <= layout.range; ++i) {
        KeyboardKey key;
        key.x = i * k;
        key.note = keyboardNote(layout, i);
        if (key.active()) {
            const char* name = saBaseNoteText[key.note % 12];
            const int octave = octaveLabel(key.note);
            char text[16];
            if (!labelled || octave != previousOctave)
                std::snprintf(text, sizeof text, "%s%-2d", name, octave);
            else
                std::snprintf(text, sizeof text, "%s", chromatic ? "" : name);
            key.label = QString::fromLatin1(text);
            key.blackKey = kBlackKey[key.note % 12];
            previousOctave = octave;
            labelled = true;
        }
        keys.push_back(key);
    }
    return keys;
}
