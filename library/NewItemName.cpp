/*
 * Trims a typed name and reports the first rule it breaks, as a text for the player.
 */
#include "library/NewItemName.h"

#include <algorithm>

namespace morv {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isControl(char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative without the cast and pass
    // for control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}
}  // namespace

NameCheck checkNewItemName(std::string_view typed) {
    while (!typed.empty() && isBlank(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && isBlank(typed.back())) typed.remove_suffix(1);
    // Holds the trimmed name even when a refusal follows. The empty test must come first, because
    // a later one reads typed.front().
    NameCheck check{std::string(typed), {}};
    if (typed.empty())
        check.refusal = "Please enter a name.";
    else if (typed.find('/') != std::string_view::npos)
        check.refusal = "A name may not contain \"/\".";
    else if (std::any_of(typed.begin(), typed.end(), isControl))
        check.refusal = "A name may not contain control characters.";
    else if (typed.front() == '.')
        check.refusal = "A name may not start with \".\".";
    else if (typed.size() > kMostNameBytes)
        check.refusal = "That name is too long.";
    return check;
}

}  // namespace morv
