// Deleting entries of the wavetable library and copying the player's own audio files into it.
#include <sndfile.h>

#include <climits>
#include <system_error>

#include "dsp/CWavetable.h"
#include "library/LibraryPaths.h"
#include "library/WavetableLibrary.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

// Whether the wavetable loader takes the file in the folder it goes to: its audio library
// reads it, its channels are within reason, and it holds at least one whole wave of the
// folder's cycle length. A file shorter than one wave would be copied in and then never load.
bool isReadableAudio(const fs::path& file, const fs::path& relativeTarget) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound) return false;
    sf_close(sound);
    return CWavetable::takesFile(CWavetable::cycleLengthFromPath(relativeTarget), info.channels, info.frames);
}

}  // namespace

bool CWavetableLibrary::removeEntry(const fs::path& url) {
    const fs::path root = wavetablesFolder();
    const fs::path name = url.filename();
    std::error_code ec;
    if (name.empty() || name == "." || name == ".." || !morv::liesInside(root, url) ||
        fs::equivalent(root, url, ec)) {
        morv::logLine("refused to delete %s: not in the wavetables\n", url.c_str());
        return false;
    }
    // remove_all takes a link away without following it.
    return fs::remove_all(url, ec) > 0 && !ec;
}

CWavetableLibrary::ImportResult CWavetableLibrary::importAudioFile(const fs::path& source, const std::string& folder) {
    ImportResult result;
    const auto relative = morv::normalizeLibraryFolder(folder);
    const std::string name = source.filename().string();
    if (!relative) {
        result.error = "the folder \"" + folder + "\" is not in the wavetables";
        return result;
    }
    if (!morv::isSafeEntryName(name)) {
        result.error = "\"" + name + "\" is not a file name";
        return result;
    }
    if (!isReadableAudio(source, fs::path(*relative) / name)) {
        result.error = "\"" + name + "\" is not an audio file that can be read";
        return result;
    }
    const fs::path target = wavetablesFolder() / *relative / name;
    std::error_code ec;
    if (!morv::liesInside(wavetablesFolder(), target)) {
        result.error = "the folder \"" + folder + "\" is not in the wavetables";
        return result;
    }
    if (fs::exists(fs::symlink_status(target, ec))) {
        result.error = "a wavetable named \"" + name + "\" is already in the folder";
        return result;
    }
    // Named after the table, unless that passes the longest name a folder takes.
    std::string asideName = "." + name + ".importing";
    if (asideName.size() > NAME_MAX) asideName = ".wavetable.importing";
    const fs::path aside = target.parent_path() / asideName;
    if (!fs::copy_file(source, aside, fs::copy_options::overwrite_existing, ec)) {
        result.error = "\"" + name + "\" could not be copied: " + ec.message();
        fs::remove(aside, ec);
        return result;
    }
    fs::rename(aside, target, ec);
    if (ec) {
        result.error = "\"" + name + "\" could not be copied: " + ec.message();
        std::error_code ignored;
        fs::remove(aside, ignored);
        return result;
    }
    result.file = target;
    return result;
}
