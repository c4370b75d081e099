#pragma once
// The library folders of the shared container, and the factory content that fills them.
//
// Both programs keep their user content in one container: instruments, arpeggios,
// wavetables, templates and recordings. At every start the folders are made and the
// factory content shipped with the program is copied in, never replacing a file that is
// already there: what the user changed stays as it is, and a factory file the user
// deleted comes back.
#include <filesystem>
#include <string>

namespace morv {

// The five library folders, in the order they are created.
inline constexpr const char* kLibraryFolders[] = {"instruments", "arpeggios", "wavetables", "templates",
                                                   "recordings"};

// Creates only the last component of `folder` (never its parents); an existing folder stays.
void createSingleFolder(const std::filesystem::path& folder);

// Creates the five library folders inside `container`.
void createLibraryFolders(const std::filesystem::path& container);

// Copies every file of `source` that `destination` lacks, walking sub-folders; existing
// files are never overwritten. Each copied file is marked as not to be backed up. Failed
// copies are logged and skipped. Symbolic links in the source are not followed out of it.
// Returns the number of files copied.
int copyDirectoryRecursive(const std::filesystem::path& source, const std::filesystem::path& destination);

// Marks one file as not to be backed up (the "user.xdg.robots.backup" extended attribute).
bool addSkipBackupAttributeToItemAtURL(const std::filesystem::path& item);

// Copies the factory folder `name` of `content` into the same folder of `container`.
int copyFactoryFolder(const std::filesystem::path& content, const std::filesystem::path& container,
                      const std::string& name);

}  // namespace morv
