#pragma once
// Saves that never destroy the old file: write a sibling temporary, then rename it over
// the target. A crash or a failed write leaves the previous file as it was.
#include <filesystem>
#include <string_view>

namespace morv {

// A unique sibling of `target` to write into before committing; a name the folder takes.
std::filesystem::path temporarySiblingOf(const std::filesystem::path& target);

// Flushes `temporary` to disk and renames it over `target`; removes the temporary and
// returns false when that fails.
bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Writes `bytes` to `target` through a temporary sibling.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace morv
