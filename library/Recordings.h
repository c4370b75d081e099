#pragma once
// Recordings: the WAV files of the shared container's "recordings" folder, listed, tested
// and deleted by the names the user gave them (the file name without ".wav").
//
// A name comes from the user or from another program's request, so it is checked before it
// becomes a path: it must be a plain file name that stays inside the folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Longest name taken, in bytes; leaves room for a " 999" suffix and ".wav" within the
// file system's 255-byte file names.
inline constexpr size_t kMaxRecordingNameBytes = 200;

// "recordings" in the shared container (asked for anew on every call).
std::filesystem::path recordingsFolder();

// Not empty, at most kMaxRecordingNameBytes, and no '/', '\\', NUL or "..".
bool isValidRecordingName(std::string_view name);

// folder / (name + ".wav"), or nothing when the name is not valid.
std::optional<std::filesystem::path> recordingPath(const std::filesystem::path& folder,
                                                   std::string_view name);

// The names (without extension) of the entries of `folder` whose extension is "wav" in any
// letter case, sorted without regard to case. A missing folder lists nothing.
std::vector<std::string> loadRecordings(const std::filesystem::path& folder);

bool recordingExists(const std::filesystem::path& folder, std::string_view name);

// Deletes folder / (name + ".wav"); false when the name is not valid or nothing was deleted.
bool removeRecording(const std::filesystem::path& folder, std::string_view name);

}  // namespace morv
