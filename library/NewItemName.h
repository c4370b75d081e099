#pragma once
// The check every name a player types for a new folder or sound passes: the name becomes a
// file or folder name, so it must be one entry of the library and nothing else.
#include <cstddef>
#include <string>
#include <string_view>

namespace morv {

struct NameCheck {
    // The name as it will be used: the typed text without spaces at either end.
    std::string name;
    // Why the name cannot be used, in words for the player; empty when it can.
    std::string refusal;
    bool accepted() const { return refusal.empty(); }
};

// The longest name in bytes of UTF-8: the state record keeps the playing sound's name in as
// many, and a longer one would come back cut after a restart, naming no file.
inline constexpr size_t kMostNameBytes = 128;

// Trims the typed text and refuses an empty name, a "/", NUL or another control character,
// a leading "." (which would hide the entry or name "." and "..") and a name longer than
// kMostNameBytes.
NameCheck checkNewItemName(std::string_view typed);

}  // namespace morv
