/*
 * Turns names and folders given as text into relative library paths, and tests where a real path
 * ends up. The normalize functions work on text alone: they split at "/", pass components through
 * isSafeEntryName and rebuild the result. liesInside asks the file system instead, because a link
 * can lead out of a folder whose name looks harmless.
 */
#include "library/LibraryPaths.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "platform/core/Folders.h"

namespace morv {

namespace fs = std::filesystem;

fs::path libraryFolder(const char* name) {
    return sharedContainer() / name;
}

bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> normalizeLibraryFolder(std::string_view folder) {
    // Refused here because the loop drops empty components and would turn "/A" into "A/".
    if (!folder.empty() && folder.front() == '/') return std::nullopt;
    std::string result;
    size_t start = 0;
    while (start <= folder.size()) {
        // Without a further "/" find gives npos, which min cuts to the size; start then becomes
        // size + 1 and ends the loop.
        const size_t end = std::min(folder.find('/', start), folder.size());
        const std::string_view component = folder.substr(start, end - start);
        if (!component.empty()) {
            if (!isSafeEntryName(component)) return std::nullopt;
            result.append(component).push_back('/');
        }
        start = end + 1;
    }
    return result;
}

std::optional<std::string> normalizeRelativeName(std::string_view name) {
    const size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (!isSafeEntryName(last)) return std::nullopt;
    auto folder = normalizeLibraryFolder(slash == std::string_view::npos ? "" : name.substr(0, slash));
    if (!folder) return std::nullopt;
    return *folder + std::string(last);
}

bool liesInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path holder = fs::weakly_canonical(path.parent_path(), ec);
    if (ec) return false;
    // Compares whole components, not characters, so "instruments2" does not count as lying inside
    // "instruments".
    const auto [rootEnd, holderEnd] = std::mismatch(base.begin(), base.end(), holder.begin(), holder.end());
    (void)holderEnd;
    // A trailing empty component of the root ("instruments/") matches anything.
    return rootEnd == base.end() || (std::next(rootEnd) == base.end() && rootEnd->empty());
}

std::string nameWithoutExtension(const fs::path& file) {
    return file.stem().string();
}

std::vector<std::string> folderComponents(std::string_view folder) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= folder.size()) {
        const size_t end = std::min(folder.find('/', start), folder.size());
        // Leaves out the empty piece that a trailing or doubled "/" produces.
        if (end > start) parts.emplace_back(folder.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace morv
