#pragma once
// A wavetable recipe: a table of `waves` single cycles, each the sum of harmonics, morphing
// between key shapes placed along the table (position 0 is the first wave, 1 the last):
//
//   waves = 32
//   key 0 = sine
//   key 0.5 = formant 6 2        # a bump of harmonics around the 6th, 2 wide
//   key 1 = saw
//
// Shapes: "sine", "saw [n]", "square [n]", "triangle [n]", "pulse <width 0..1> [n]",
// "formant <centre> <width> [n]" and "harmonics <a1> <a2> ..." (explicit levels); n limits
// the number of harmonics. Between two keys every harmonic's level moves linearly. Each wave
// is scaled to the same peak, so the table plays at an even level as it morphs.
//
// The cycle length is the synth's: 2048 samples, or N when the table lies below a folder
// "tableN".
#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/RecipeText.h"

namespace morv::content {

struct WavetableRecipe {
    unsigned waves = 1;
    unsigned cycle = 2048;
    // (position, harmonic levels from the 1st harmonic on)
    std::vector<std::pair<float, std::vector<float>>> keys;
};

// `relativePath` is the table's path below the wavetables folder (it fixes the cycle length).
WavetableRecipe readWavetableRecipe(const std::vector<RecipeLine>& lines,
                                    const std::filesystem::path& relativePath);

// The table's samples, wave after wave.
std::vector<float> synthesiseWavetable(const WavetableRecipe& recipe);

// Writes a mono WAV file; throws RecipeError when it cannot.
void writeWavetable(const std::filesystem::path& file, const std::vector<float>& samples);

}  // namespace morv::content
