#pragma once
// Paths inside the library folders of the shared container, and the checks that keep names
// and folders from outside (dialogs, state files, hosts) inside them.
//
// Instruments are named by their path below "instruments" without the extension
// ("Factory/Bass/Deep"); folders are such paths with a trailing "/" ("Factory/Bass/"), the
// top level the empty text, so that folder + name is the relative path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// The library folder `name` ("instruments", "arpeggios", ...) of the shared container. The
// container is asked for each time: tests and the two programs may point it elsewhere.
std::filesystem::path libraryFolder(const char* name);

// A single file or folder name: not empty, no "/" and no NUL, not "." or "..".
bool isSafeEntryName(std::string_view name);

// A folder relative to a library folder, written as "A/B/" or "". Empty components are
// dropped ("A//B" is "A/B/"); absolute paths and "." or ".." components are refused.
std::optional<std::string> normalizeLibraryFolder(std::string_view folder);

// A relative instrument name such as "Factory/Bass/Deep": a safe folder followed by a safe
// last name. Returns it cleaned of empty components, or nothing when it is not safe.
std::optional<std::string> normalizeRelativeName(std::string_view name);

// Whether writing or deleting `path` stays inside `root`: the folder that holds `path`,
// with every link on the way resolved, is `root` or lies below it. `path` itself is not
// resolved (replacing or deleting a link touches the link only).
bool liesInside(const std::filesystem::path& root, const std::filesystem::path& path);

// The name of a file without its last extension: "Deep.morv" gives "Deep".
std::string nameWithoutExtension(const std::filesystem::path& file);

// The folder names of a "/"-separated library folder, empty ones left out:
// "Factory/Bass/" gives {"Factory", "Bass"}.
std::vector<std::string> folderComponents(std::string_view folder);

}  // namespace morv
