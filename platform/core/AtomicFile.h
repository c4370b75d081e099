#pragma once
// Saves that never destroy the old file: write a sibling temporary, then rename it over
// the target. A crash or a failed write leaves the previous file as it was.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace morv {

// A unique sibling of `target` to write into before committing; a name the folder takes.
std::filesystem::path temporarySiblingOf(const std::filesystem::path& target);

// Flushes `temporary` to disk and renames it over `target`; removes the temporary and
// returns false when that fails.
bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Copies `from` to `target` through a temporary sibling renamed into place, so that a copy cut
// short (a full disk) never stands under the name; without `replace` never over an existing
// file, which fails with std::errc::file_exists. False with the reason in `ec` on failure.
bool copyFileIntoPlace(const std::filesystem::path& from, const std::filesystem::path& target, bool replace,
                       std::error_code& ec);

// Writes `bytes` to `target` through a temporary sibling.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace morv
