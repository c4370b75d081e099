#pragma once
// The orders in which the library shows names.
//
// The browsers sort the entries of a folder the way a file manager does: without regard to
// case, accents or character width, runs of digits by their value ("x2" before "x10"), and
// names that still compare equal in a fixed order by their bytes. The list of all presets
// that next and previous step through is sorted without regard to case only.
#include <filesystem>
#include <string_view>

namespace morv {

// Compares the last path components of two entries; < 0, 0 or > 0. A placeholder of a file
// that is not downloaded yet (".Deep.morv.icloud") sorts under the file's own name
// ("Deep.morv"). Only identical names compare equal.
int urlSort(const std::filesystem::path& a, const std::filesystem::path& b);
inline bool urlLess(const std::filesystem::path& a, const std::filesystem::path& b) {
    return urlSort(a, b) < 0;
}

// Case-insensitive comparison of two UTF-8 texts (ASCII and Latin-1 letters); texts that
// differ only in case fall back to their bytes, so only identical texts compare equal.
int compareCaseInsensitive(std::string_view a, std::string_view b);

}  // namespace morv
