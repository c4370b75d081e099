#include "library/Recordings.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/core/Folders.h"

namespace morv {

namespace fs = std::filesystem;

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

fs::path recordingsFolder() {
    return sharedContainer() / "recordings";
}

bool isValidRecordingName(std::string_view name) {
    if (name.empty() || name.size() > kMaxRecordingNameBytes) return false;
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    // Without a separator a name stays inside the folder; only "." and ".." name folders.
    return name != "." && name != "..";
}

std::optional<fs::path> recordingPath(const fs::path& folder, std::string_view name) {
    if (!isValidRecordingName(name)) return std::nullopt;
    return folder / (std::string(name) + ".wav");
}

std::vector<std::string> loadRecordings(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        // Only the files a name leads back to (name + ".wav"): a "Take.WAV" listed as "Take"
        // could be neither played nor deleted from the list.
        if (entry.extension() == ".wav") names.push_back(entry.stem().string());
    }
    // Case-blind order; names that differ only in case keep a fixed order among themselves.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerCase(a), lb = lowerCase(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

bool recordingExists(const fs::path& folder, std::string_view name) {
    const auto path = recordingPath(folder, name);
    std::error_code ec;
    return path && fs::exists(*path, ec);
}

bool removeRecording(const fs::path& folder, std::string_view name) {
    const auto path = recordingPath(folder, name);
    std::error_code ec;
    return path && fs::remove(*path, ec);
}

}  // namespace morv
