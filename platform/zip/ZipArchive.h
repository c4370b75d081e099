#pragma once
// Zip bundles over minizip: a folder zipped into an archive, and an archive unpacked into a
// folder under rules that keep every entry inside it.
//
// Archives come from other people. Unpacking therefore refuses, entry by entry: absolute
// names, "." or ".." components, backslashes, control characters, over-long components,
// symbolic links and other special files, entries outside the required prefix, and paths that
// would pass through a link or a file already on disk. Each accepted file is written aside and
// renamed into place, so a broken entry never leaves half a file behind.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morv {

struct UnzipReport {
    bool opened = false;                // the archive could be read at all
    int filesWritten = 0;
    std::vector<std::string> refused;   // entry names refused by the rules
    std::vector<std::string> failed;    // accepted entries that could not be written
    bool complete() const { return opened && refused.empty() && failed.empty(); }
};

// Unpacks `archive` into `destination` (created when missing). With a `requiredPrefix` (for
// example "instruments/"), only entries below it are taken.
UnzipReport unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                         const std::string& requiredPrefix = {});

// Told after each file zipped, with the number of files done and the number in all; answers
// false to stop the zip (the archive is then not written).
using ZipProgress = std::function<bool(size_t done, size_t total)>;

// Zips the contents of `folder` into `archive` (written aside and renamed), entry names
// relative to the folder. Links are not followed (they are left out). False on failure.
bool zipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
               const ZipProgress& progress = {});

// Copies the folder `source` with everything in it to `destination` (made with its parents),
// without following links: links and special files are left out, so nothing from outside
// `source` is copied. False when a folder or file could not be copied.
bool copyFolderWithoutLinks(const std::filesystem::path& source, const std::filesystem::path& destination);

// Whether an entry name is a safe relative path ("a/b.morv"; a trailing "/" marks a folder).
bool isSafeEntryName(const std::string& name);

}  // namespace morv
