#pragma once
// What the sharing list makes and lists: copies of the current sound and zip bundles of a
// library folder, in the "export" folder of the running program's Documents.
//
// Each export is made anew every time (written aside, then renamed over the old one), so a
// player never shares a stale copy. Nothing outside the library gets in: the sound's name
// and folder must name a plain file and real folders of the library, and links inside a
// zipped folder are left out. A folder is copied into a private staging folder (made with
// mkdtemp, readable by this user only) and zipped from there, entries starting with
// "instruments/" as the app's import expects.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/zip/ZipArchive.h"

namespace morv {

// "<Documents of program>/export".
std::filesystem::path exportFolder(const std::string& program);

// The names in the export folder, sorted without regard to case; a missing folder lists
// nothing, and exports still being written (hidden names) are not listed.
std::vector<std::string> loadExports(const std::filesystem::path& folder);

// "File size : %5.1f Mb" above 1,000,000 bytes, else "File size : %5.1f kb".
std::string exportSizeText(uintmax_t bytes);

// The bundle of a library folder: "Factory/Bass/" gives "Factory-Bass-library.morv.zip",
// the library root "library.morv.zip". A name longer than a file name can be keeps its end.
std::string folderZipName(const std::string& presetFolder);

// The library folder "instruments/<presetFolder>" of the container, when every part of it
// is a real folder (no link); nothing otherwise.
std::optional<std::filesystem::path> libraryFolderOf(const std::filesystem::path& container,
                                                     const std::string& presetFolder);

// Copies the sound <presetFolder><presetName>.morv into the export folder, replacing an older
// copy. The written file, or nothing when the sound is not a plain file of the library or the
// copy failed (an older copy is then left as it was).
std::optional<std::filesystem::path> exportInstrument(const std::filesystem::path& container,
                                                      const std::string& presetFolder,
                                                      const std::string& presetName,
                                                      const std::filesystem::path& exportFolder);

// Zips the library folder into the export folder as folderZipName(presetFolder), replacing
// an older bundle. `progress` is told of every file zipped and may stop the zip. Any thread.
std::optional<std::filesystem::path> exportLibraryFolder(const std::filesystem::path& container,
                                                         const std::string& presetFolder,
                                                         const std::filesystem::path& exportFolder,
                                                         const ZipProgress& progress = {});

// Deletes one export by its listed name; false when the name is not one entry of the folder
// or nothing was deleted.
bool removeExport(const std::filesystem::path& folder, const std::string& name);

}  // namespace morv
