#pragma once
// Cutting UTF-8 text to a byte budget without splitting a character: fixed-width name and
// path fields hold at most so many bytes, and a name cut inside a character would come back
// as broken text in every browser that shows it.
#include <cstddef>
#include <string>
#include <string_view>

namespace morv {

inline bool isUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the longest prefix of `text` of at most `maxBytes` bytes that ends on a
// character boundary.
inline size_t utf8PrefixLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t n = maxBytes;
    while (n > 0 && isUtf8Continuation(static_cast<unsigned char>(text[n]))) --n;
    return n;
}

inline std::string utf8Prefix(std::string_view text, size_t maxBytes) {
    return std::string(text.substr(0, utf8PrefixLength(text, maxBytes)));
}

// Drops a character that a fixed field written elsewhere cut short at its end: a lead byte
// whose continuation bytes are not all there.
inline std::string trimIncompleteUtf8Tail(std::string_view text) {
    size_t start = text.size();
    size_t continuation = 0;
    while (start > 0 && continuation < 4 && isUtf8Continuation(static_cast<unsigned char>(text[start - 1]))) {
        --start;
        ++continuation;
    }
    if (start == 0) return std::string(text);
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    size_t expected = 0;
    if ((lead & 0xE0) == 0xC0) {
        expected = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        expected = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        expected = 3;
    } else {
        return std::string(text);  // ASCII or not a lead byte: nothing to repair here
    }
    return continuation < expected ? std::string(text.substr(0, start - 1)) : std::string(text);
}

}  // namespace morv
