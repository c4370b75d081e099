#pragma once
// The text form every factory recipe shares: one "name = value" setting per line; "#" starts
// a comment at the start of a line or as " # " after a setting, blank lines are skipped. Errors name the file and the line, so that a
// typo in a recipe stops the build where it was made.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace morv::content {

// A recipe that cannot be built: the message already says where ("file:line: ...").
class RecipeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RecipeLine {
    std::string file;
    int line = 0;
    std::string name;   // as written, without surrounding blanks
    std::string value;  // as written, without surrounding blanks; may be empty
    // Throws a RecipeError that points at this line.
    [[noreturn]] void fail(const std::string& message) const;
};

// Splits recipe text into settings. A line without "=" or with an empty name is an error.
std::vector<RecipeLine> parseRecipeText(const std::string& text, const std::string& file);
std::vector<RecipeLine> readRecipeFile(const std::filesystem::path& path);

std::string trim(const std::string& text);
std::string lowercase(std::string text);
// Lowercase letters and digits, every other run of characters one "_", none at the ends:
// "ADSR 1 Attack" gives "adsr_1_attack", "# Voices" gives "voices".
std::string slugOf(const std::string& label);

// A whole text that is a finite number; false for anything else ("1/16", "+0 dB", "nan").
bool parseNumber(const std::string& text, float& out);
// Numbers separated by blanks or commas; "r" (a rest) reads as `rest`, "x" as 1 and "." as 0.
std::vector<float> parseNumberList(const RecipeLine& line, float rest);

}  // namespace morv::content
