#pragma once
// The check every name a player types for a new folder or sound passes: the name becomes a
// file or folder name, so it must be one entry of the library and nothing else.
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

// Trims the typed text and refuses an empty name, a "/", NUL or another control character,
// and a leading "." (which would hide the entry or name "." and "..").
NameCheck checkNewItemName(std::string_view typed);

}  // namespace morv
