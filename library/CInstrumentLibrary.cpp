/*
 * Lists, loads, saves, moves and deletes the instrument files below one root folder and keeps the
 * names of two timbres beside them. Names and folders given as text are checked, then joined to
 * instrumentsFolder(); m_host reads or writes the sound itself. A loader takes a snapshot with
 * names(), lets readFile() pick the format, and calls restore() when nothing was read. m_soundFile
 * ties the playing sound to a file, which tells moveInstrument() what it may delete after a save.
 * loadAllPresets(), step() and randomizePreset() each lock m_soundAccess, which is not recursive,
 * so none of them may call another.
 */
#include "library/CInstrumentLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "library/CArpeggioLibrary.h"
#include "library/CUFile.h"
#include "library/LegacyPreset.h"
#include "library/LibraryPaths.h"
#include "library/LibrarySort.h"
#include "library/SharedContainer.h"
#include "library/TaggedFileSave.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;
using Target = InstrumentLibraryHost::Target;

namespace {

constexpr const char* kInstruments = "instruments";
constexpr const char* kFactory = "Factory";
constexpr const char* kImportedPrefix = "Imported: ";

// Appends the extension instead of replacing one: "Bass 1.5" becomes "Bass 1.5.morv", where
// replace_extension() would cut the name down to "Bass 1.morv".
fs::path withExtension(const fs::path& base, const char* extension) {
    fs::path file = base;
    file += extension;
    return file;
}

// Entries of one folder in browser order; an unreadable folder gives none.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder) {
    // The sort key of each path is built once here, not anew in every comparison of the sort.
    std::vector<std::pair<morv::UrlSortKey, fs::directory_entry>> keyed;
    std::error_code ec;
    // The error_code overloads keep an unreadable folder from throwing. An error in mid-listing
    // ends the loop, and the entries read up to then are still returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        keyed.emplace_back(morv::UrlSortKey(it->path()), *it);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<fs::directory_entry> entries;
    entries.reserve(keyed.size());
    for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
    return entries;
}

// Tells only that the file opens for reading. Its content is not looked at, so a file that passes
// may still fail to load.
bool canOpen(const fs::path& file) {
    CUFile stream;
    if (!stream.open4read(file.c_str())) return false;
    stream.close();
    return true;
}

}  // namespace

// Everything a failed load must leave as it was.
CInstrumentLibrary::CInstrumentLibrary(InstrumentLibraryHost& host, CArpeggioLibrary* arpeggios)
    : m_host(host), m_pArpeggios(arpeggios), m_random([] { return std::rand(); }) {}

CInstrumentLibrary::Names CInstrumentLibrary::names() const {
    // Filled by position, so this order must match the members of Names. All of them are strings,
    // and a swapped pair would compile and go unnoticed.
    Names n{presetName, presetPrintName, presetFolder, presetNameB, presetPrintNameB, presetFolderB, {}, {}};
    if (m_pArpeggios) {
        n.arpeggio = m_pArpeggios->m_sArpeggioName;
        n.arpeggioB = m_pArpeggios->m_sArpeggioNameB;
    }
    return n;
}

// Puts back names only. The sound is not part of the snapshot, so undoing a half-read sound is not
// done here.
void CInstrumentLibrary::restore(const Names& n) {
    presetName = n.name;
    presetPrintName = n.printName;
    presetFolder = n.folder;
    presetNameB = n.nameB;
    presetPrintNameB = n.printNameB;
    presetFolderB = n.folderB;
    if (m_pArpeggios) {
        m_pArpeggios->m_sArpeggioName = n.arpeggio;
        m_pArpeggios->m_sArpeggioNameB = n.arpeggioB;
    }
}

fs::path CInstrumentLibrary::instrumentsFolder() {
    // Made absolute and normalized because folderOf() and selectMIDIProgram() compare paths with
    // lexically_relative(), which works on the text alone and never looks at the disk.
    return fs::absolute(morv::libraryFolder(kInstruments)).lexically_normal();
}

std::string CInstrumentLibrary::folderOf(const fs::path& file) {
    const fs::path parent = fs::absolute(file).lexically_normal().parent_path();
    const fs::path relative = parent.lexically_relative(instrumentsFolder());
    std::string folder;
    // A file directly in the root gives ".", which the loop skips, so its folder is "". One in
    // "Factory/Bass" gives "Factory/Bass/". An empty result or a leading ".." means that the file
    // lies elsewhere.
    if (!relative.empty() && *relative.begin() != "..") {
        for (const fs::path& component : relative)
            if (component != ".") folder += component.string() + "/";
    } else {
        // A file from elsewhere: its folders up to the nearest one named "instruments".
        std::vector<std::string> components;
        // Collects the components from the innermost outwards, so the next loop reads them
        // backwards. "/x/instruments/Pads/a.morv" gives "Pads/". With no such folder above the
        // file, all components up to the root of the path are taken.
        for (fs::path p = parent; p.has_relative_path() && p.filename() != kInstruments; p = p.parent_path())
            components.push_back(p.filename().string());
        for (auto it = components.rbegin(); it != components.rend(); ++it) folder += *it + "/";
    }
    // A folder that the normalizer rejects becomes "", the top of the library, so the timbre never
    // keeps an unusable folder.
    return morv::normalizeLibraryFolder(folder).value_or("");
}

void CInstrumentLibrary::setEmbeddedArpeggioName(int timbre) {
    if (!m_pArpeggios) return;
    (timbre == 1 ? m_pArpeggios->m_sArpeggioNameB : m_pArpeggios->m_sArpeggioName) =
        CArpeggioLibrary::kEmbeddedName;
}

// ---------------------------------------------------------------- start-up

bool CInstrumentLibrary::initAfterFirstStart(const fs::path& content) {
    if (!morv::ensureSharedContainer()) return false;
    morv::createLibraryFolders(morv::sharedContainer());
    copyFactoryContent(content);
    return true;
}

void CInstrumentLibrary::copyFactoryContent(const fs::path& content) {
    // Must be read before loadAllPresets() refills the list. It tells a first run from a later
    // copy, which must not replace the sound that is playing.
    const size_t listedBefore = presetsContentAll.size();
    const fs::path container = morv::sharedContainer();
    // The wavetables are copied here too, not later: the first preset below may use them.
    for (const char* folder : {"instruments", "arpeggios", "wavetables", "templates"})
        morv::copyFactoryFolder(content, container, folder);
    morv::createSingleFolder(container / "recordings");
    // Takes and releases m_soundAccess, so a caller that already holds it would lock the mutex
    // twice.
    loadAllPresets();
    if (listedBefore == 0 && !presetsContentAll.empty()) loadFirstInstrument();
}

bool CInstrumentLibrary::loadFirstInstrument() {
    for (const std::string& entry : presetsContentAll)
        if (_loadInstrument(entry)) return true;
    return false;
}

// ---------------------------------------------------------------- lists

void CInstrumentLibrary::walk(const fs::path& folder, const fs::path& root, int depth) {
    for (const fs::directory_entry& entry : sortedEntries(folder)) {
        std::error_code ec;
        // is_directory() follows links, so a link to a folder counts as a folder here and is then
        // left out by the link test below. A link to a file is listed like a file.
        if (entry.is_directory(ec)) {
            // Linked folders are not entered: they could lead out of the library or in circles.
            if (!entry.is_symlink(ec) && depth < kMaxFolderDepth) walk(entry.path(), root, depth + 1);
            continue;
        }
        // Both lists get one entry per file, the second without the extension: "Factory/Bass.morv"
        // is listed as "Factory/Bass". listAllPresets() later sorts only the names, so an index
        // into one list does not fit the other.
        const fs::path relative = entry.path().lexically_relative(root);
        presetsAllURLs.push_back(entry.path());
        presetsContentAll.push_back((relative.parent_path() / relative.stem()).generic_string());
    }
}

void CInstrumentLibrary::loadAllPresets() {
    const std::lock_guard<std::mutex> lock(m_soundAccess);
    listAllPresets();
}

// Rebuilds all four lists from disk. It does not lock, because step() calls it while already
// holding m_soundAccess.
void CInstrumentLibrary::listAllPresets() {
    presetsContentAll.clear();
    presetsAllURLs.clear();
    presetsFolderURLs.clear();
    presetsFactoryURLs.clear();
    const fs::path root = instrumentsFolder();
    walk(root, root, 0);
    // Only the files directly in the factory folder are taken, not those in its sub-folders.
    // Without such a folder both lists stay empty, which randomizePreset() checks for.
    for (const fs::directory_entry& entry : sortedEntries(root / kFactory)) {
        std::error_code ec;
        if (!entry.is_directory(ec)) presetsFolderURLs.push_back(entry.path());
    }
    presetsFactoryURLs = presetsFolderURLs;
    std::vector<std::pair<morv::CaseInsensitiveKey, std::string>> keyed;
    keyed.reserve(presetsContentAll.size());
    // std::move is only a cast, so the key is built from the intact string. The string is moved
    // out later, when the pair is constructed.
    for (std::string& name : presetsContentAll) keyed.emplace_back(morv::CaseInsensitiveKey(name), std::move(name));
    // Stable, so names that differ only in case, or that stand for two files with different
    // extensions, keep the order of the walk from one rebuild to the next.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    presetsContentAll.clear();
    for (auto& [key, name] : keyed) presetsContentAll.push_back(std::move(name));
}

// Returns a reference to the member list, which the next call clears. A caller that needs the
// entries longer has to copy them.
const std::vector<fs::path>& CInstrumentLibrary::loadInstruments(const std::string& folder) {
    instrumentsList.clear();
    const auto relative = morv::normalizeLibraryFolder(folder);
    if (!relative) return instrumentsList;
    for (const fs::directory_entry& entry : sortedEntries(instrumentsFolder() / *relative))
        instrumentsList.push_back(entry.path());
    return instrumentsList;
}

// ---------------------------------------------------------------- loading

bool CInstrumentLibrary::readFile(const fs::path& url, Target target) {
    std::string why;
    // The old format is settled first, and a preset refused there ends the load. Only files
    // classified as kOther go on to the tagged format below.
    switch (morv::classifyLegacyPreset(url, &why)) {
        case morv::LegacyPresetKind::kPreset: {
            morv::logLine(">>>>>> load original desktop MORV preset: %s <<<<<<<<\n", url.filename().c_str());
            CUFile file;
            if (!file.open4read(url.c_str())) return false;
            const bool read = m_host.readLegacyPreset(file, target);
            file.close();
            if (!read) morv::logLine("no sound read from %s\n", url.c_str());
            return read;
        }
        case morv::LegacyPresetKind::kRefused:
            morv::logLine("not a preset of the desktop synth (%s): %s\n", why.c_str(), url.c_str());
            return false;
        case morv::LegacyPresetKind::kOther:
            break;
    }
    CUFile file;
    if (!file.open4read(url.c_str())) return false;
    // The mirror of saveInstrument(): the tag, a version number, then the sound. The check for
    // four remaining bytes comes before readInt(), so a file cut off after its tag is refused
    // instead of giving a made-up version.
    if (!file.takeItem("mMRV") || file.remaining() < 4) {
        morv::logLine("not an instrument file: %s\n", url.c_str());
        return false;
    }
    const int version = file.readInt();
    const bool read = m_host.readInstrument(file, version, target);
    file.close();
    if (!read) morv::logLine("no sound read from %s\n", url.c_str());
    return read;
}

bool CInstrumentLibrary::loadInstrumentFromURL(const fs::path& url, bool imported) {
    // With timbre B being edited, a plain load goes to B alone. An import always replaces the
    // whole sound.
    if (m_host.currentTimbre() == 1 && !imported) return loadInstrumentFromURL4TimbreB(url);
    const Names before = names();
    // Timbre A's names come first: a file without a timbre B gives B the names of A.
    const std::string name = morv::nameWithoutExtension(url);
    presetName = name;
    if (imported) {
        presetPrintName = kImportedPrefix + name;
    } else {
        presetPrintName = name;
        presetFolder = presetFolderB = folderOf(url);
    }
    if (!readFile(url, Target::Sound)) {
        restore(before);
        return false;
    }
    if (imported) {
        forgetSoundFile();
    } else {
        // Stores presetFolder and presetName as they stand at this moment, so both must be set
        // before. fileToMoveFrom() compares against them later.
        rememberSoundFile(url);
    }
    // Done after the read, so that these names stand at the end, whatever arpeggio names were set
    // while the file was being read.
    setEmbeddedArpeggioName(0);
    setEmbeddedArpeggioName(1);
    m_host.postNewPresetView();
    m_host.postUpdateView();
    m_host.restartMasterFade();
    return true;
}

bool CInstrumentLibrary::loadInstrumentFromURL4TimbreB(const fs::path& url) {
    morv::logLine("loadInstrumentFromURL4TimbreB:%s\n", url.c_str());
    const Names before = names();
    if (!readFile(url, Target::TimbreB)) {
        restore(before);
        return false;
    }
    // The names of B change only after a successful read, unlike loadInstrumentFromURL(), which
    // sets them beforehand. The names of A are not set here.
    presetNameB = presetPrintNameB = morv::nameWithoutExtension(url);
    setEmbeddedArpeggioName(1);
    presetFolderB = folderOf(url);
    m_host.postUpdateView();
    m_host.restartMasterFade();
    return true;
}

bool CInstrumentLibrary::loadInstrumentFromURL4TimbreA(const fs::path& url) {
    morv::logLine("loadInstrumentFromURL4TimbreA:%s\n", url.c_str());
    const Names before = names();
    if (!readFile(url, Target::TimbreA)) {
        restore(before);
        return false;
    }
    presetName = presetPrintName = morv::nameWithoutExtension(url);
    // Timbre A from one file and B from another: no file holds this sound.
    forgetSoundFile();
    setEmbeddedArpeggioName(0);
    m_host.postNewPresetView();
    m_host.postUpdateView();
    m_host.restartMasterFade();
    return true;
}

bool CInstrumentLibrary::_loadInstrument(const std::string& name) {
    const auto relative = morv::normalizeRelativeName(name);
    if (!relative) {
        morv::logLine("refused instrument name \"%s\"\n", name.c_str());
        return false;
    }
    const fs::path base = instrumentsFolder() / *relative;
    // The second extension is tried only when the first load fails. That failure has put the names
    // back, so the second attempt starts from the same state.
    return loadInstrumentFromURL(withExtension(base, kInstrumentExtension), false) ||
           loadInstrumentFromURL(withExtension(base, kLegacyExtension), false);
}

// ---------------------------------------------------------------- saving and files

bool CInstrumentLibrary::saveInstrument(const std::string& name) {
    const auto folder = morv::normalizeLibraryFolder(presetFolder);
    if (!morv::isSafeEntryName(name) || !folder) {
        morv::logLine("refused to save \"%s\" in \"%s\"\n", name.c_str(), presetFolder.c_str());
        return false;
    }
    const fs::path root = instrumentsFolder();
    const fs::path target = withExtension(root / *folder / name, kInstrumentExtension);
    // Checked before any folder is made: a linked folder must not lead the save elsewhere.
    if (!morv::liesInside(root, target)) return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Checked again now that the folders exist on disk. A folder that bears the target's own name,
    // extension included, is refused too.
    if (!morv::liesInside(root, target) || fs::is_directory(target, ec)) return false;
    // The chain stops at the first write that fails, and the failure reaches saveTaggedFile() as
    // false. The order must stay the one readFile() expects.
    const bool saved = morv::saveTaggedFile(target, [this](CUFile& file) {
        return file.writeItem("mMRV") && file.writeInt(kInstrumentVersion) && m_host.writeInstrument(file);
    });
    if (!saved) {
        morv::logLine("saving %s failed\n", target.c_str());
        return false;
    }
    presetFolder = *folder;
    presetName = presetPrintName = name;
    rememberSoundFile(target);
    return true;
}

CInstrumentLibrary::SaveResult CInstrumentLibrary::moveInstrument(const std::string& folder,
                                                                  const std::string& name) {
    const auto targetFolder = morv::normalizeLibraryFolder(folder);
    if (!targetFolder || !morv::isSafeEntryName(name)) return SaveResult::Failed;
    const fs::path root = instrumentsFolder();
    const fs::path target = withExtension(root / *targetFolder / name, kInstrumentExtension);
    std::error_code ec;
    // symlink_status() does not follow links, so a link whose target is gone still counts as an
    // existing entry.
    const bool existed = fs::exists(fs::symlink_status(target, ec));

    // A rename or a move leaves no copy behind; with both folder and name new it is a copy.
    const auto currentFolder = morv::normalizeLibraryFolder(presetFolder);
    // For "Bass" in "A/": "Lead" in "A/" is a rename and "Bass" in "B/" is a move, and both drop
    // the old file. "Lead" in "B/" is a copy and keeps it. So does any save over an existing
    // target.
    const bool moving =
        !existed && ((currentFolder && *currentFolder == *targetFolder) || presetName == name);
    // Asked before presetFolder changes and before the save, since both would alter what
    // fileToMoveFrom() compares. The result can equal the target when the file had vanished from
    // disk and is now written again, hence the later test that keeps the new file.
    const fs::path old = moving ? fileToMoveFrom() : fs::path();

    const std::string previousFolder = presetFolder;
    // saveInstrument() takes its folder from this member, so it is set for the call and put back
    // when the save fails.
    presetFolder = *targetFolder;
    if (!saveInstrument(name)) {
        presetFolder = previousFolder;
        return SaveResult::Failed;
    }
    // The old file goes only now that the new one is safely on disk.
    if (!old.empty() && old != target && morv::liesInside(root, old) &&
        !fs::is_directory(fs::symlink_status(old, ec)))
        fs::remove(old, ec);
    return existed ? SaveResult::Replaced : SaveResult::Created;
}

bool CInstrumentLibrary::removeFileFromURL(const fs::path& url) {
    std::error_code ec;
    // A link to a folder is not a folder by this test, so it can be deleted here. fs::remove()
    // then takes the link and leaves its target alone.
    if (fs::is_directory(fs::symlink_status(url, ec))) return false;
    const bool inLibrary =
        std::any_of(std::begin(morv::kLibraryFolders), std::end(morv::kLibraryFolders),
                    [&](const char* folder) { return morv::liesInside(morv::libraryFolder(folder), url); });
    if (!inLibrary) {
        morv::logLine("refused to delete %s: not in the library\n", url.c_str());
        return false;
    }
    return fs::remove(url, ec);
}

CInstrumentLibrary::SaveResult CInstrumentLibrary::copyInstrument(const std::string& folder,
                                                                  const std::string& name) {
    const auto targetFolder = morv::normalizeLibraryFolder(folder);
    if (!targetFolder || !morv::isSafeEntryName(name)) return SaveResult::Failed;
    std::error_code ec;
    const fs::path target = withExtension(instrumentsFolder() / *targetFolder / name, kInstrumentExtension);
    // Asked before the save, because afterwards the target exists in either case and Created could
    // not be told from Replaced.
    const bool existed = fs::exists(fs::symlink_status(target, ec));
    const std::string previousFolder = presetFolder;
    presetFolder = *targetFolder;
    if (!saveInstrument(name)) {
        presetFolder = previousFolder;
        return SaveResult::Failed;
    }
    return existed ? SaveResult::Replaced : SaveResult::Created;
}

namespace {
// Walks a folder without following links, deepest entries first; stops (false) at the
// first entry `visit` refuses or when the tree is deeper than any library folder may be.
bool walkDepthFirst(const fs::path& folder, int depth, const std::function<bool(const fs::path&, bool)>& visit) {
    if (depth > CInstrumentLibrary::kMaxFolderDepth) return false;
    std::error_code ec;
    // The listing is finished before the first visit, since a visitor may delete entries and that
    // would disturb a directory iterator still in use.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return false;
    for (const fs::path& entry : entries) {
        const bool isFolder = fs::is_directory(fs::symlink_status(entry, ec));
        // The content of a folder comes before the folder itself, so a visitor that deletes finds
        // it already empty.
        if (isFolder && !walkDepthFirst(entry, depth + 1, visit)) return false;
        if (!visit(entry, isFolder)) return false;
    }
    return true;
}
}  // namespace

CInstrumentLibrary::FolderContents CInstrumentLibrary::folderContents(const fs::path& folder) {
    FolderContents contents;
    // The result of the walk is not used: if it stops early, the counts reached so far are
    // returned.
    walkDepthFirst(folder, 0, [&](const fs::path&, bool isFolder) {
        ++(isFolder ? contents.folders : contents.files);
        return true;
    });
    return contents;
}

bool CInstrumentLibrary::removeFolderFromURL(const fs::path& url) {
    std::error_code ec;
    const fs::path name = url.filename();
    const bool plainFolder = fs::is_directory(fs::symlink_status(url, ec));
    // A path with a trailing slash has an empty filename and is refused, as are "." and "..",
    // which do not name the folder they stand for.
    if (!plainFolder || name.empty() || name == "." || name == ".." ||
        !morv::liesInside(instrumentsFolder(), url)) {
        morv::logLine("refused to delete the folder %s\n", url.c_str());
        return false;
    }
    // Only what lies in the folder itself goes: a link is removed, never what it points at.
    const bool emptied = walkDepthFirst(url, 0, [](const fs::path& entry, bool) {
        std::error_code removeError;
        return fs::remove(entry, removeError);
    });
    // fs::remove() deletes only an empty folder, so the walk must have succeeded. After a failure
    // the entries already deleted stay deleted.
    return emptied && fs::remove(url, ec);
}

bool CInstrumentLibrary::createFolder(const std::string& name, const std::string& parent) {
    const auto parentFolder = morv::normalizeLibraryFolder(parent);
    if (!parentFolder || !morv::isSafeEntryName(name)) return false;
    const fs::path root = instrumentsFolder();
    const fs::path folder = root / *parentFolder / name;
    if (!morv::liesInside(root, folder)) return false;
    morv::createSingleFolder(folder);
    std::error_code ec;
    // The state of the disk decides, so a folder that was already there counts as success too.
    return fs::is_directory(folder, ec);
}

bool CInstrumentLibrary::newInstrument(const std::string& name, const std::optional<std::string>& folder) {
    std::optional<std::string> newFolder;
    if (folder) {
        newFolder = morv::normalizeLibraryFolder(*folder);
        if (!newFolder) return false;
    }
    if (!morv::isSafeEntryName(name)) return false;
    // Reached only after both arguments have passed, so a refused call changes nothing. Without a
    // folder argument both timbres keep theirs.
    if (newFolder) presetFolder = presetFolderB = *newFolder;
    presetName = presetPrintName = presetNameB = presetPrintNameB = name;
    forgetSoundFile();
    m_host.resetToInitialSound();
    m_host.postUpdateView();
    return true;
}

fs::path CInstrumentLibrary::fileToMoveFrom() const {
    // An empty path tells moveInstrument() to delete nothing. Folder and name must both still be
    // those stored with the file.
    if (m_soundFile.file.empty() || m_soundFile.folder != presetFolder || m_soundFile.name != presetName)
        return {};
    // A preset of the old format stays where it is: the move writes the sound anew.
    if (m_soundFile.file.extension() != kInstrumentExtension) return {};
    return m_soundFile.file;
}

void CInstrumentLibrary::adoptFileOfNames() {
    forgetSoundFile();
    const auto folder = morv::normalizeLibraryFolder(presetFolder);
    if (!folder || !morv::isSafeEntryName(presetName)) return;
    const fs::path file = withExtension(instrumentsFolder() / *folder / presetName, kInstrumentExtension);
    std::error_code ec;
    // Only a regular file is taken up. A link or a missing file leaves the sound without a file,
    // and a later move then deletes nothing.
    if (fs::is_regular_file(fs::symlink_status(file, ec))) rememberSoundFile(file);
}

// ---------------------------------------------------------------- stepping

bool CInstrumentLibrary::step(int direction) {
    const std::lock_guard<std::mutex> lock(m_soundAccess);
    listAllPresets();
    const size_t count = presetsContentAll.size();
    if (count == 0) return false;
    // Folders end with "/", so folder plus name has the same form as the list entries, for example
    // "Factory/" and "Bass".
    const std::string key =
        m_host.currentTimbre() == 1 ? presetFolderB + presetNameB : presetFolder + presetName;
    const auto found = std::find(presetsContentAll.begin(), presetsContentAll.end(), key);
    const size_t at = static_cast<size_t>(found - presetsContentAll.begin());

    // Every entry is tried at most once: entries that do not load are stepped past, and a
    // name listed twice (as ".morv" and ".fxp") does not hold the step on the same sound.
    for (size_t k = 0; k < count; ++k) {
        size_t index;
        if (found == presetsContentAll.end()) {
            // With no current entry, both directions begin at index 0. With 5 entries, stepping
            // back then goes on with 4, 3, 2 and 1.
            index = direction > 0 ? k : (count - k) % count;  // from the first entry on
        } else {
            const size_t offset = k + 1;
            // With 5 entries and the current one at 1, stepping back tries 0, then 4, 3 and 2.
            // Adding count before subtracting keeps the unsigned value from dropping below zero.
            index = direction > 0 ? (at + offset) % count : (at + count - offset % count) % count;
            // Other entries with the same name are passed over. At offset == count the step has
            // come full circle, and the current entry itself is loaded again as a last resort.
            if (offset < count && presetsContentAll[index] == key) continue;
        }
        if (_loadInstrument(presetsContentAll[index])) return true;
    }
    return false;
}

bool CInstrumentLibrary::selectMIDIProgram(int program) {
    // The program already playing is not loaded again (a sound loaded any other way forgets
    // it); a program that failed to load may be asked for again.
    if (program < 0 || program > 127 || program == lastMIDIProgramChange) return false;
    // Files answer the program whose number plus one follows a "#" in their path.
    char key[8];
    // Program 0 looks for "#001" and program 127 for "#128". The text may stand in a folder name
    // as well as in a file name, and the first match that loads wins.
    std::snprintf(key, sizeof key, "#%03d", program + 1);
    const fs::path root = instrumentsFolder();
    for (const fs::path& url : presetsAllURLs) {
        if (url.lexically_relative(root).generic_string().find(key) == std::string::npos) continue;
        // Set before the load, because loadInstrumentFromURL() would send the file to timbre B if
        // that one were being edited.
        m_host.setCurrentTimbre(0);
        if (loadInstrumentFromURL(url, false)) {
            lastMIDIProgramChange = program;
            m_host.midiControllerReceived();
            return true;
        }
    }
    return false;
}

void CInstrumentLibrary::selectMIDIBank(int bank) {
    if (bank < 0) return;  // MIDI bank numbers are never negative
    // Banks wrap around into 0 to 7, so bank 9 selects category 1.
    presetCategory = bank % 8;
}

unsigned CInstrumentLibrary::draw() {
    // Unsigned, so that the remainder taken by the callers is a valid index even if the source
    // returns a negative number.
    return static_cast<unsigned>(m_random());
}

bool CInstrumentLibrary::randomizePreset() {
    const std::lock_guard<std::mutex> lock(m_soundAccess);
    const size_t count = presetsAllURLs.size();
    // Also keeps the remainder below from dividing by zero. The list is used as it stands and not
    // rebuilt here.
    if (count < kRandomMinimum) return false;
    size_t r[5];
    // Each pick is drawn independently, so the same file can come up twice and end up in both
    // timbres.
    for (size_t& pick : r) pick = draw() % count;
    for (size_t pick : r)
        if (!canOpen(presetsAllURLs[pick])) return false;

    fs::path soundA = presetsAllURLs[r[1]];
    fs::path soundB = presetsAllURLs[r[2]];
    const int mode = m_host.timbralMode();
    if (mode == 1 || mode == 3) {
        // A sound with wavetables keeps playing with new ones. The switch comes after this
        // question: it brings back the pair of the sound before last, which only the loads
        // below overwrite.
        if (m_host.editedPartUsesWavetables()) {
            m_host.setRandomWavetable();
            return true;
        }
        m_host.switchForRandomSound();
        // Mostly two factory sounds; without a "Factory" folder the two picks above stay.
        const double chance = static_cast<double>(draw() & 0x7FFFFFFFu) / 2147483648.0;
        if (chance > 0.1 && !presetsFactoryURLs.empty()) {
            soundA = presetsFactoryURLs[draw() % presetsFactoryURLs.size()];
            soundB = presetsFactoryURLs[draw() % presetsFactoryURLs.size()];
        }
    }
    // Two separate statements, so B is loaded even when A has succeeded; a single || over the
    // calls would skip it. One loaded timbre is enough for success.
    const bool loadedA = loadInstrumentFromURL4TimbreA(soundA);
    const bool loadedB = loadInstrumentFromURL4TimbreB(soundB);
    return loadedA || loadedB;
}
