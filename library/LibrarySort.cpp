/*
 * Orders names for display in two ways, both built on the same steps. A name is decoded from UTF-8
 * to code points, each is folded to a comparable form, and compareFolded walks the two results.
 * UrlSortKey folds case, accents and width and compares digit runs by value; CaseInsensitiveKey
 * folds case only. Where the folded forms are equal, both fall back to the bytes, which keeps the
 * order of different names fixed.
 */
#include "library/LibrarySort.h"

#include <string>
#include <vector>

namespace morv {

namespace {

// Base letters of U+00C0..U+017F (Latin-1 Supplement letters and Latin Extended-A), so that
// accented names sort with their plain letters; '*' keeps the character as it is.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOO*OUUUUY*saaaaaaaceeeeiiiidnooooo*ouuuuy*y"     // U+00C0..U+00FF
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLl"  // U+0100..U+0142
    "NnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";       // U+0143..U+017F
// The table is indexed by code point minus 0xC0, so a letter missing from a row would shift those
// after it.
static_assert(kLatinBase.size() == 0x180 - 0xC0);

constexpr char32_t kFullwidthFirst = 0xFF01;
constexpr char32_t kFullwidthLast = 0xFF5E;
constexpr char32_t kFullwidthOffset = 0xFEE0;  // U+FF01 is the wide form of '!'

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself in a private
// range, so that no text is lost to the comparison.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
        char32_t c = extra == 0   ? lead
                     : extra == 1 ? (lead & 0x1F)
                     : extra == 2 ? (lead & 0x0F)
                                  : (lead & 0x07);
        // Short-circuits for a bad lead byte (-1) and keeps the loop below from reading past the
        // end of a sequence cut short.
        bool valid = extra >= 0 && i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Only the lead is consumed, so decoding resumes at the very next byte and a valid
            // character there is not lost.
            out.push_back(0xF700 + lead);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

char32_t lowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xD7 is the multiplication sign, which has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
    return c;
}

// Width goes first and case last, since both earlier steps can yield capitals: U+FF21 becomes "A"
// and then "a", U+00C9 becomes "E" and then "e".
char32_t foldForBrowser(char32_t c) {
    if (c >= kFullwidthFirst && c <= kFullwidthLast) c -= kFullwidthOffset;
    if (c >= 0xC0 && c < 0x180 && kLatinBase[c - 0xC0] != '*')
        c = static_cast<char32_t>(kLatinBase[c - 0xC0]);
    return lowerCase(c);
}

bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

int sign(long long v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Compares folded texts; with `numeric` a run of digits compares by its value.
int compareFolded(const std::vector<char32_t>& a, const std::vector<char32_t>& b, bool numeric) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (numeric && isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Stops before the last digit, so "000" still counts as "0".
            size_t si = i, sj = j;  // leading zeros carry no value
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Without leading zeros the longer run is the larger number: "2" comes before "10".
            // Equal lengths compare digit by digit, so no run is long enough to overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj)
                if (a[si] != b[sj]) return a[si] < b[sj] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one text is used up here; if the other has characters left, it sorts later.
    return sign(static_cast<long long>(a.size() - i) - static_cast<long long>(b.size() - j));
}

template <typename Fold>
std::vector<char32_t> folded(std::string_view text, Fold fold) {
    std::vector<char32_t> codes = decode(text);
    for (char32_t& c : codes) c = fold(c);
    return codes;
}

// The name an entry sorts under.
std::string sortName(const std::filesystem::path& entry) {
    const std::filesystem::path last = entry.filename();
    if (last.extension() == ".icloud") {
        const std::string stem = last.stem().string();
        // Drops the placeholder's leading dot: ".Deep.morv.icloud" has the stem ".Deep.morv" and
        // sorts as "Deep.morv".
        return stem.empty() ? stem : stem.substr(1);
    }
    return last.string();
}

int byBytes(std::string_view a, std::string_view b) {
    return sign(a.compare(b));
}

}  // namespace

UrlSortKey::UrlSortKey(const std::filesystem::path& entry)
    : m_folded(), m_sortName(sortName(entry)), m_fileName(entry.filename().string()) {
    // Done in the body because m_folded is declared before m_sortName and is therefore initialized
    // first, when there is no name to fold yet.
    m_folded = folded(m_sortName, foldForBrowser);
}

int UrlSortKey::compare(const UrlSortKey& other) const {
    const int result = compareFolded(m_folded, other.m_folded, true);
    if (result != 0) return result;
    // "x02" and "x2" are equal by value and are separated here by their bytes. The file name then
    // separates a placeholder from the downloaded file of the same sort name.
    const int names = byBytes(m_sortName, other.m_sortName);
    return names != 0 ? names : byBytes(m_fileName, other.m_fileName);
}

CaseInsensitiveKey::CaseInsensitiveKey(std::string_view text) : m_folded(folded(text, lowerCase)), m_text(text) {}

int CaseInsensitiveKey::compare(const CaseInsensitiveKey& other) const {
    // Digits count as plain characters here, so "x10" comes before "x2".
    const int result = compareFolded(m_folded, other.m_folded, false);
    return result != 0 ? result : byBytes(m_text, other.m_text);
}

int urlSort(const std::filesystem::path& a, const std::filesystem::path& b) {
    return UrlSortKey(a).compare(UrlSortKey(b));
}

int compareCaseInsensitive(std::string_view a, std::string_view b) {
    return CaseInsensitiveKey(a).compare(CaseInsensitiveKey(b));
}

}  // namespace morv
