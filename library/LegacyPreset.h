#pragma once
// Presets of the synth's desktop predecessor (".fxp", a program of the published VST 2
// preset format). The library recognises them by their first four bytes; importing them is
// not built yet, so the loaders refuse them without touching the sound.
#include <filesystem>

namespace morv {

// True when the file opens and starts with "CcnK".
bool isMORVOrgPreset(const std::filesystem::path& file);

}  // namespace morv
