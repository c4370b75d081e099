#pragma once
// The orders in which the library shows names.
//
// The browsers sort the entries of a folder the way a file manager does: without regard to
// case, accents or character width, runs of digits by their value ("x2" before "x10"), and
// names that still compare equal in a fixed order by their bytes. The list of all presets
// that next and previous step through is sorted without regard to case only.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Compares the last path components of two entries; < 0, 0 or > 0. A placeholder of a file
// that is not downloaded yet (".Deep.morv.icloud") sorts under the file's own name
// ("Deep.morv"). Only identical names compare equal.
int urlSort(const std::filesystem::path& a, const std::filesystem::path& b);
inline bool urlLess(const std::filesystem::path& a, const std::filesystem::path& b) {
    return urlSort(a, b) < 0;
}

// What urlSort compares of one entry, worked out once: a sort of thousands of entries then
// decodes and folds each name once instead of twice at every comparison.
class UrlSortKey {
  public:
    explicit UrlSortKey(const std::filesystem::path& entry);
    // As urlSort of the two entries.
    int compare(const UrlSortKey& other) const;

  private:
    std::vector<char32_t> m_folded;
    std::string m_sortName;
    std::string m_fileName;
};

// What compareCaseInsensitive compares of one text, worked out once.
class CaseInsensitiveKey {
  public:
    explicit CaseInsensitiveKey(std::string_view text);
    // As compareCaseInsensitive of the two texts.
    int compare(const CaseInsensitiveKey& other) const;

  private:
    std::vector<char32_t> m_folded;
    std::string m_text;
};

// Case-insensitive comparison of two UTF-8 texts (ASCII and Latin-1 letters); texts that
// differ only in case fall back to their bytes, so only identical texts compare equal.
int compareCaseInsensitive(std::string_view a, std::string_view b);

}  // namespace morv
