#pragma once
// Menu titles made from a rule ("Formant 7", "423 Hz", "MIDI channel 7"), built at compile time
// and kept in constant storage, so that menu rows can point at them like at any other literal.
// A title that would not fit its storage fails the build (the write past the end is not a
// constant expression).
#include <cstddef>

namespace morv::menu_text {

struct Text {
    char s[24] = {};
};

// Appends `word` at the end of the title.
constexpr void append(Text& t, const char* word) {
    std::size_t end = 0;
    while (t.s[end]) ++end;
    while (*word) t.s[end++] = *word++;
}

// `before`, the decimal digits of n (n >= 0), then `after`.
constexpr Text numbered(const char* before, int n, const char* after = "") {
    Text t;
    append(t, before);
    char digits[12] = {};
    int k = 0;
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    std::size_t end = 0;
    while (t.s[end]) ++end;
    while (k > 0) t.s[end++] = digits[--k];
    append(t, after);
    return t;
}

}  // namespace morv::menu_text
