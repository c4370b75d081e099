#pragma once
// Builds the factory content folder from the recipes kept in the repository:
//
//   <recipes>/wavetables/<path>.wavetable    ->  <output>/wavetables/<path>.wav
//   <recipes>/arpeggios/<name>.arpeggio      ->  <output>/arpeggios/<name>.arp
//   <recipes>/instruments/<path>.recipe      ->  <output>/instruments/<path>.morv
//   <recipes>/templates/...                  ->  <output>/templates/... (copied as they are)
//
// Sounds are built on a real engine through its parameter interface and saved through the
// instrument library, arpeggios through the arpeggio file writer: the content is exactly what
// the synth itself would store.
#include <filesystem>
#include <string>
#include <vector>

namespace morv::content {

struct ContentSummary {
    std::vector<std::string> instruments;  // relative names, as the library lists them
    std::vector<std::string> arpeggios;
    std::vector<std::string> wavetables;  // relative paths with extension
};

// Replaces `output` by a freshly built content folder. Throws RecipeError on the first
// recipe that cannot be built, naming its file and line.
ContentSummary buildContent(const std::filesystem::path& recipes, const std::filesystem::path& output);

// The recipe files below `folder` with `extension`, in a stable order.
std::vector<std::filesystem::path> recipeFiles(const std::filesystem::path& folder,
                                               const std::string& extension);

}  // namespace morv::content
