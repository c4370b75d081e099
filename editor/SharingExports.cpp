/*
 * Builds the files offered for sharing, and lists, measures and deletes them. Both exports first
 * resolve the sound's folder through libraryFolderOf, then write to a hidden temporary in the
 * export folder and rename it to its final name. A single sound is copied directly, while a folder
 * passes through a staging folder that is then zipped. No state is kept between calls: the export
 * folder itself is the list, read again by loadExports.
 */
#include "editor/SharingExports.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "library/LibraryPaths.h"
#include "library/LibrarySort.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"

namespace morv {

namespace fs = std::filesystem;

namespace {

// symlink_status looks at the entry itself, so a link to a folder gives false; so does a missing
// path, without throwing.
bool isRealFolder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// Where an export is written before it is renamed into place: hidden, so the list never
// shows it, and a name the folder takes however long the export's is.
fs::path hiddenTemporaryOf(const fs::path& target) {
    return temporarySiblingOf(target.parent_path() / ("." + target.filename().string()));
}

// A private folder for staging a zip; removed by its owner.
class StagingFolder {
  public:
    StagingFolder() {
        std::error_code ec;
        // mkdtemp replaces the six X's in place, which is why it gets the string's own buffer. On
        // failure m_path stays empty, and exportLibraryFolder tests for that.
        std::string pattern = (fs::temp_directory_path(ec) / "morvaline-share-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~StagingFolder() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other owner still uses
    // it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return m_path; }

  private:
    fs::path m_path;
};

}  // namespace

fs::path exportFolder(const std::string& program) {
    return documentsFolder(program) / "export";
}

std::vector<std::string> loadExports(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the loop, and the names gathered so far are returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = compareCaseInsensitive(a, b);
        // Names that differ only in case, such as "Bass" and "bass", fall back to byte order, so
        // the list doesn't depend on directory order.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::string exportSizeText(uintmax_t bytes) {
    const float size = static_cast<float>(bytes);
    char text[64];
    // Exactly 1000000 bytes still counts as kb and gives "File size : 1000.0 kb"; 1500000 gives
    // "File size :   1.5 Mb".
    if (bytes > 1000000)
        std::snprintf(text, sizeof text, "File size : %5.1f Mb", static_cast<double>(size / 1000000.0f));
    else
        std::snprintf(text, sizeof text, "File size : %5.1f kb", static_cast<double>(size / 1000.0f));
    return text;
}

std::string folderZipName(const std::string& presetFolder) {
    std::string name = presetFolder;
    // The hyphen before "library" comes from the folder's trailing slash.
    std::replace(name.begin(), name.end(), '/', '-');
    name += "library.morv.zip";
    // A deep folder's name may pass the longest file name: it keeps its end, the folder's own
    // name, from the start of a character on.
    if (name.size() > NAME_MAX) {
        // With a NAME_MAX of 255, a 300-byte name loses its first 45 bytes, plus any UTF-8
        // continuation bytes the cut would leave in front.
        size_t from = name.size() - NAME_MAX;
        while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
        name.erase(0, from);
    }
    return name;
}

std::optional<fs::path> libraryFolderOf(const fs::path& container, const std::string& presetFolder) {
    const auto folder = normalizeLibraryFolder(presetFolder);
    if (!folder) return std::nullopt;
    fs::path at = container / "instruments";
    if (!isRealFolder(at)) return std::nullopt;
    for (const auto& part : fs::path(*folder)) {
        // A trailing slash makes the path iterate with an empty last part: "Factory/Bass/" gives
        // "Factory", "Bass" and "".
        if (part.empty()) continue;
        at /= part;
        // Each level is tested because symlink_status follows links in the middle of a path and
        // reports only on the last part.
        if (!isRealFolder(at)) return std::nullopt;
    }
    return at;
}

std::optional<fs::path> exportInstrument(const fs::path& container, const std::string& presetFolder,
                                         const std::string& presetName, const fs::path& exportFolder) {
    const auto folder = libraryFolderOf(container, presetFolder);
    // A copy with a leading dot would never appear in loadExports.
    if (!folder || !isSafeEntryName(presetName) || presetName.front() == '.') return std::nullopt;
    const fs::path source = *folder / (presetName + ".morv");
    std::error_code ec;
    if (fs::symlink_status(source, ec).type() != fs::file_type::regular) {
        logLine("%s\n", ("not a sound file of the library: " + source.string()).c_str());
        return std::nullopt;
    }
    if (!ensureFolder(exportFolder)) return std::nullopt;
    const fs::path target = exportFolder / source.filename();
    const fs::path temporary = hiddenTemporaryOf(target);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
        // Logged before the removal, which overwrites ec.
        logLine("%s\n", ec.message().c_str());
        fs::remove(temporary, ec);
        return std::nullopt;
    }
    if (!commitTemporary(temporary, target)) return std::nullopt;
    return target;
}

std::optional<fs::path> exportLibraryFolder(const fs::path& container, const std::string& presetFolder,
                                            const fs::path& exportFolder, const ZipProgress& progress) {
    const auto normalized = normalizeLibraryFolder(presetFolder);
    const auto folder = libraryFolderOf(container, presetFolder);
    if (!normalized || !folder || !ensureFolder(exportFolder)) return std::nullopt;
    const StagingFolder staging;
    if (staging.path().empty()) {
        logLine("no private folder for staging the zip\n");
        return std::nullopt;
    }
    // The zip is rooted at the staging folder, so this path supplies the "instruments/" prefix of
    // its entries.
    const fs::path staged = staging.path() / "instruments" / *normalized;
    // A file that cannot be copied is left out of the bundle; the rest is still shared.
    if (!copyFolderWithoutLinks(*folder, staged))
        logLine("%s\n", ("not every file was copied from " + folder->string()).c_str());
    const fs::path target = exportFolder / folderZipName(*normalized);
    // The temporary sits beside the target, not in staging, because a rename cannot cross file
    // systems.
    const fs::path temporary = hiddenTemporaryOf(target);
    if (!zipFolder(staging.path(), temporary, progress)) return std::nullopt;
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return std::nullopt;
    }
    return target;
}

// remove_all works recursively, so the name is checked before it is joined to the folder. A
// missing entry counts 0 and gives false.
bool removeExport(const fs::path& folder, const std::string& name) {
    if (!isSafeEntryName(name)) return false;
    const fs::path file = folder / name;
    std::error_code ec;
    // A folder someone put there goes with its content; a link goes, not what it points at.
    return fs::remove_all(file, ec) > 0 && !ec;
}

}  // namespace morv
