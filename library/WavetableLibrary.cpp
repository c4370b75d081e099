/*
 * Lists the wavetable folder and loads files from it into the two tables of the edited timbre.
 * Paths given as text pass a normaliser first and are joined to the library folder only when it
 * accepts them. Loading by file, by path, by step and at random ends in loadWavetableFromURL,
 * which fills the table and then records the path, while loadPartWavetable goes straight to a
 * part's table. Stepping and random choice rebuild the full list first, so they see files added
 * since the last call.
 */
#include "library/WavetableLibrary.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "dsp/CWavetable.h"
#include "engine/CEngineMORV.h"
#include "library/LibraryPaths.h"
#include "library/LibrarySort.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

bool isSlot(unsigned short slot) {
    return slot < 2;
}

// A real folder: a link to one is neither entered (it could lead anywhere, or in a circle)
// nor listed as a file.
enum class EntryKind { Folder, File, Skip };
EntryKind kindOf(const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_symlink(ec)) return fs::is_directory(entry.path(), ec) ? EntryKind::Skip : EntryKind::File;
    return entry.is_directory(ec) ? EntryKind::Folder : EntryKind::File;
}

}  // namespace

CWavetableLibrary::CWavetableLibrary(CEngineMORV& synth, std::string (&paths)[2][2])
    : m_synth(synth), m_paths(paths), m_random([] { return std::rand(); }) {}

fs::path CWavetableLibrary::wavetablesFolder() {
    return morv::libraryFolder(kFolderName);
}

std::string CWavetableLibrary::relativePathOf(const fs::path& url) {
    std::error_code ec;
    const fs::path file = fs::absolute(url, ec).lexically_normal();
    const fs::path folder = fs::absolute(wavetablesFolder(), ec).lexically_normal();
    std::string relative;
    const fs::path below = file.lexically_relative(folder);
    // For a file outside the folder the relative form begins with "..", and between different
    // roots it is empty; both cases go to the fallback.
    if (!below.empty() && *below.begin() != "..") {
        relative = below.generic_string();
    } else {
        // A file of another container: what follows its first "wavetables".
        bool inside = false;
        // "/x/wavetables/Analog/saw.wav" gives "Analog/saw.wav". A second component named
        // "wavetables" is kept as part of the result.
        for (const fs::path& component : file) {
            if (inside) {
                if (!relative.empty()) relative += '/';
                relative += component.string();
            } else {
                inside = component == kFolderName;
            }
        }
    }
    return morv::normalizeRelativeName(relative).value_or(std::string());
}

// ---------------------------------------------------------------- lists

const std::vector<fs::path>& CWavetableLibrary::loadWavetables(const std::string& folder) {
    wavetablesList.clear();
    const auto relative = morv::normalizeLibraryFolder(folder);
    if (!relative) {
        morv::logLine("refused wavetable folder \"%s\"\n", folder.c_str());
        return wavetablesList;
    }
    // A folder that is missing or cannot be read sets ec, and the loop ends with whatever was
    // collected.
    std::error_code ec;
    for (fs::directory_iterator it(wavetablesFolder() / *relative, ec), end; !ec && it != end;
         it.increment(ec))
        wavetablesList.push_back(it->path());
    std::sort(wavetablesList.begin(), wavetablesList.end(), morv::urlLess);
    return wavetablesList;
}

void CWavetableLibrary::loadAllWavetables() {
    wavetablesContentAll.clear();
    walk(wavetablesFolder(), std::string(), 0);
    std::sort(
        wavetablesContentAll.begin(), wavetablesContentAll.end(),
        [](const std::string& a, const std::string& b) { return morv::compareCaseInsensitive(a, b) < 0; });
}

// Recursive, depth first. `prefix` is the path so far with its closing slash: files in the folder
// "Analog" are visited with "Analog/" and listed as "Analog/saw.wav". The error code is local to a
// call, so an unreadable folder ends only its own listing.
void CWavetableLibrary::walk(const fs::path& folder, const std::string& prefix, int depth) {
    if (depth > kMaxFolderDepth) return;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = prefix + it->path().filename().string();
        switch (kindOf(*it)) {
            case EntryKind::Folder:
                walk(it->path(), name + "/", depth + 1);
                break;
            case EntryKind::File:
                wavetablesContentAll.push_back(name);
                break;
            case EntryKind::Skip:
                break;
        }
    }
}

bool CWavetableLibrary::createWavetableFolder(const std::string& name, const std::string& parent) {
    const auto folder = morv::normalizeLibraryFolder(parent);
    if (!folder || !morv::isSafeEntryName(name)) {
        morv::logLine("refused wavetable folder \"%s%s\"\n", parent.c_str(), name.c_str());
        return false;
    }
    // A folder that already exists also gives false, so true means that a new one was made.
    std::error_code ec;
    // One level: the parent must exist already.
    return fs::create_directory(wavetablesFolder() / *folder / name, ec);
}

// ---------------------------------------------------------------- loading

CWavetable& CWavetableLibrary::editedTable(unsigned short slot) {
    return m_synth.wavetable[slot][m_synth.rrprog + m_synth.currentTimbre];
}

// Paths are kept per timbre but tables per part slot, so only editedTable adds rrprog. Neither
// checks the slot; callers do that first.
std::string& CWavetableLibrary::editedPath(unsigned short slot) {
    return m_paths[slot][m_synth.currentTimbre];
}

bool CWavetableLibrary::loadWavetable(unsigned short slot, const std::string& path) {
    const auto relative = morv::normalizeRelativeName(path);
    if (!isSlot(slot) || !relative) {
        morv::logLine("refused wavetable \"%s\"\n", path.c_str());
        return false;
    }
    return loadWavetableFromURL(slot, wavetablesFolder() / *relative);
}

bool CWavetableLibrary::loadWavetableFromURL(unsigned short slot, const fs::path& url) {
    if (!isSlot(slot)) return false;
    const std::string relative = relativePathOf(url);
    // The folders of the library decide the cycle length, not those the container lies in.
    const unsigned cycle = CWavetable::cycleLengthFromPath(relative.empty() ? url : fs::path(relative));
    if (!editedTable(slot).load(url.string(), cycle)) {
        morv::logLine("wavetable not loaded: %s\n", url.c_str());
        return false;
    }
    // Reached only after a successful load. A file outside the library records an empty path, so
    // the next step starts at the first entry.
    editedPath(slot) = relative;
    return true;
}

bool CWavetableLibrary::loadPartWavetable(int slot, int partSlot, const std::string& relativePath) {
    const auto relative = morv::normalizeRelativeName(relativePath);
    if (slot < 0 || slot > 1 || partSlot < 0 || partSlot >= CEngineMORV::kParts || !relative) return false;
    const unsigned cycle = CWavetable::cycleLengthFromPath(*relative);
    const fs::path file = wavetablesFolder() / *relative;
    if (m_synth.wavetable[slot][partSlot].load(file.string(), cycle)) return true;
    morv::logLine("wavetable of the sound not loaded: %s\n", relative->c_str());
    return false;
}

bool CWavetableLibrary::step(unsigned short slot, int direction) {
    if (!isSlot(slot)) return false;
    loadAllWavetables();
    const std::vector<std::string>& list = wavetablesContentAll;
    const int count = static_cast<int>(list.size());
    const auto current = std::find(list.begin(), list.end(), editedPath(slot));
    // Not listed: the first entry is the next one to try.
    int index = current == list.end() ? 0 : static_cast<int>(current - list.begin()) + direction;
    // An entry that does not load (a text file, a broken file) is stepped over; once round
    // the list is enough.
    for (int tried = 0; tried < count; ++tried, index += direction) {
        // Adding the count keeps the index from going negative when stepping back: with 3 entries,
        // -1 becomes 2. If the current file is listed, the last try is that file again.
        index = ((index % count) + count) % count;
        if (loadWavetable(slot, list[static_cast<size_t>(index)])) return true;
    }
    return false;
}

std::string CWavetableLibrary::randomPick() {
    // The list must not be empty, which setRandomWavetable checks before it calls. The cast makes
    // a negative draw usable; a draw of 17 with 5 entries picks index 2.
    const size_t count = wavetablesContentAll.size();
    return wavetablesContentAll[static_cast<unsigned>(m_random()) % count];
}

bool CWavetableLibrary::setRandomWavetable() {
    loadAllWavetables();
    if (wavetablesContentAll.empty()) return false;
    const size_t prefix = std::char_traits<char>::length(kWaveformCollection);
    // Only the start of the path is compared, so "core/sine.wav" and "Corelli.wav" both count as
    // inside.
    const auto inCollection = [prefix](const std::string& path) {
        return path.size() >= prefix && strncasecmp(path.c_str(), kWaveformCollection, prefix) == 0;
    };
    bool loaded = false;
    for (unsigned short slot = 0; slot < 2; ++slot) {
        std::string pick = randomPick();
        // The pick above is the first, so at most five more follow before a collection table is
        // accepted.
        for (int picks = 1; inCollection(pick) && picks < kRandomPicks; ++picks) pick = randomPick();
        // The load stands left of the || so that the second slot is still loaded when the first
        // one succeeded.
        loaded = loadWavetable(slot, pick) || loaded;
    }
    return loaded;
}
