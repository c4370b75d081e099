/*
 * Turns recipe text into a list of settings that each carry their file and line number, and reads
 * numbers out of their values. A file is read whole and goes through the same parser as text in
 * memory, where a line loses its comment, is trimmed and is split into name and value. A malformed
 * line throws, so a caller gets either every setting or none. The functions keep no state between
 * calls.
 */
#include "tools/content/RecipeText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morv::content {

void RecipeLine::fail(const std::string& message) const {
    throw RecipeError(file + ":" + std::to_string(line) + ": " + message);
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string slugOf(const std::string& label) {
    std::string slug;
    bool gap = false;
    // A run of other characters only sets `gap`; the "_" is written when the next kept character
    // arrives, which is why none can end up at the end. The 0x80 test drops non-ASCII bytes
    // whatever the locale calls a letter.
    for (unsigned char c : label) {
        if (std::isalnum(c) && c < 0x80) {
            if (gap && !slug.empty()) slug += '_';
            slug += static_cast<char>(std::tolower(c));
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug;
}

namespace {

// A comment starts with a "#" at the start of a line or with " # " after a setting. Names of
// sounds keep their program numbers ("Bass #002"): a "#" followed by anything but a blank
// is text.
std::string withoutComment(const std::string& line) {
    // The scan goes on past a "#" that is text: "Bass #002 # low" is cut at the second one only.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '#') continue;
        const bool lineStart = trim(line.substr(0, i)).empty();
        const bool afterBlank = i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t');
        const bool beforeBlank = i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t';
        if (lineStart || (afterBlank && beforeBlank)) return line.substr(0, i);
    }
    return line;
}

}  // namespace

std::vector<RecipeLine> parseRecipeText(const std::string& text, const std::string& file) {
    std::vector<RecipeLine> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank lines are skipped, so that errors show the line number of the file
        // itself.
        ++number;
        const std::string content = trim(withoutComment(raw));
        if (content.empty()) continue;
        RecipeLine line{file, number, {}, {}};
        // Only the first "=" splits: "a = b = c" has the value "b = c".
        const auto eq = content.find('=');
        if (eq == std::string::npos) line.fail("expected \"name = value\", found \"" + content + "\"");
        line.name = trim(content.substr(0, eq));
        line.value = trim(content.substr(eq + 1));
        if (line.name.empty()) line.fail("a setting without a name");
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<RecipeLine> readRecipeFile(const std::filesystem::path& path) {
    // Binary mode may leave a "\r" at the end of each line; trim() removes it in the parser.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecipeError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseRecipeText(text.str(), path.string());
}

bool parseNumber(const std::string& text, float& out) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || *end != 0 || errno == ERANGE || !std::isfinite(v)) return false;
    // strtod also reads "inf", "nan" and hexadecimal: recipes write plain decimals only.
    for (char c : text)
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return false;
    out = static_cast<float>(v);
    // 1e39 fits a double but not a float. `out` is already overwritten then, so callers must go by
    // the result.
    return std::isfinite(out);
}

std::vector<float> parseNumberList(const RecipeLine& line, float rest) {
    std::vector<float> values;
    std::string token;
    std::istringstream in(line.value);
    while (in >> token) {
        // Peels one part off at each comma: "0.5,r x" gives 0.5, `rest` and 1, and the empty part
        // in "1,,2" is skipped.
        for (std::string part; !token.empty();) {
            const auto comma = token.find(',');
            part = token.substr(0, comma);
            token = comma == std::string::npos ? std::string() : token.substr(comma + 1);
            if (part.empty()) continue;
            float v = 0.0f;
            if (part == "r" || part == "R") {
                v = rest;
            } else if (part == "x" || part == "X") {
                v = 1.0f;
            } else if (part == ".") {
                v = 0.0f;
            } else if (!parseNumber(part, v)) {
                line.fail("\"" + part + "\" is not a number");
            }
            values.push_back(v);
        }
    }
    return values;
}

}  // namespace morv::content
