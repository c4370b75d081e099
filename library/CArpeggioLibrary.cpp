#include "library/CArpeggioLibrary.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "library/ArpeggioFile.h"
#include "library/CUFile.h"
#include "library/LibraryPaths.h"
#include "library/LibrarySort.h"
#include "library/TaggedFileSave.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {
// Copies of one arpeggio a duplicate numbers before it gives up.
constexpr int kMostCopies = 999;
}  // namespace

CArpeggioLibrary::CArpeggioLibrary(ArpeggioLibraryHost& host) : m_host(host) {}

fs::path CArpeggioLibrary::arpeggiosFolder() {
    return fs::absolute(morv::libraryFolder("arpeggios")).lexically_normal();
}

// The file of an arpeggio name, or an empty path when the name would leave the folder.
fs::path CArpeggioLibrary::fileOf(const std::string& name) const {
    if (!morv::isSafeEntryName(name)) {
        morv::logLine("refused arpeggio name \"%s\"\n", name.c_str());
        return {};
    }
    fs::path file = arpeggiosFolder() / name;
    file += kExtension;
    return morv::liesInside(arpeggiosFolder(), file) ? file : fs::path();
}

std::string& CArpeggioLibrary::currentArpeggioName() {
    return m_host.currentTimbre() == 1 ? m_sArpeggioNameB : m_sArpeggioName;
}

bool CArpeggioLibrary::loadArpeggio(int which, const std::string& name) {
    CIPolyArpeggiator* arpeggiator = m_host.editedArpeggiator();
    if (!arpeggiator) return false;
    if (which == 0) return morv::loadArpeggio(*arpeggiator, nullptr, 0);
    const fs::path file = fileOf(name);
    if (file.empty()) return false;
    CUFile stream;
    if (!stream.open4read(file.c_str())) return false;
    const bool loaded = morv::loadArpeggio(*arpeggiator, &stream, 0);
    stream.close();
    return loaded;
}

bool CArpeggioLibrary::saveArpeggio(const std::string& name) {
    CIPolyArpeggiator* arpeggiator = m_host.editedArpeggiator();
    const fs::path file = fileOf(name);
    if (!arpeggiator || file.empty()) return false;
    if (!morv::saveTaggedFile(
            file, [arpeggiator](CUFile& stream) { return morv::saveArpeggio(*arpeggiator, stream); })) {
        morv::logLine("saving arpeggio %s failed\n", file.c_str());
        return false;
    }
    currentArpeggioName() = name;
    m_host.postUpdateView();
    return true;
}

bool CArpeggioLibrary::removeArpeggio(const std::string& name) {
    const fs::path file = fileOf(name);
    if (file.empty()) return false;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(file, ec))) return false;
    const bool removed = fs::remove(file, ec);
    currentArpeggioName().clear();
    return removed;
}

bool CArpeggioLibrary::duplicateArpeggio(const std::string& name) {
    // Without the original read, the copy would hold whatever pattern plays now.
    if (name.empty() || !loadArpeggio(1, name)) return false;
    // The first free name of "name copy", "name copy 2", ...: a copy made earlier, perhaps
    // edited since, is never written over.
    std::error_code ec;
    std::string copy = name + " copy";
    for (int n = 2; fs::exists(fs::symlink_status(fileOf(copy), ec)); ++n) {
        if (n > kMostCopies) return false;
        copy = name + " copy " + std::to_string(n);
    }
    return saveArpeggio(copy);
}

const std::vector<std::string>& CArpeggioLibrary::getArpList() {
    // Sorted by the names the list shows, so that "Walk" comes before "Walk copy".
    std::vector<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(arpeggiosFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->path().extension() == kExtension && it->is_regular_file(typeError))
            names.emplace_back(morv::nameWithoutExtension(it->path()));
    }
    std::sort(names.begin(), names.end(), morv::urlLess);
    m_ArpList.assign(1, kEmbeddedName);
    for (const fs::path& name : names) m_ArpList.push_back(name.string());

    // Files come and go between two listings: the number follows its name, and never
    // points past the list.
    if (m_iArpeggioNo > 0) {
        const std::string& current = currentArpeggioName();
        const auto it = std::find(m_ArpList.begin() + 1, m_ArpList.end(), current);
        if (it != m_ArpList.end()) {
            m_iArpeggioNo = static_cast<int>(it - m_ArpList.begin());
        } else if (static_cast<size_t>(m_iArpeggioNo) >= m_ArpList.size()) {
            m_iArpeggioNo = 0;
        }
    }
    return m_ArpList;
}

const std::vector<std::string>* CArpeggioLibrary::getObjectList() {
    return showsArpeggios() ? &getArpList() : nullptr;
}

std::string CArpeggioLibrary::getObjectIDName() const {
    return showsArpeggios() ? kArpeggiosName : "";
}

bool CArpeggioLibrary::loadEmbedded() {
    return loadArpeggio(0, {});
}

bool CArpeggioLibrary::loadEntry(size_t n) {
    if (n == 0 || n >= m_ArpList.size()) return false;
    const std::string name = m_ArpList[n];
    if (!loadArpeggio(static_cast<int>(n), name)) return false;
    currentArpeggioName() = name;
    return true;
}

bool CArpeggioLibrary::selectObject(unsigned n) {
    if (!showsArpeggios() || n >= m_ArpList.size()) return false;
    if (n == 0) {
        loadEmbedded();
        currentArpeggioName() = kEmbeddedName;
    } else if (!loadEntry(n)) {
        return false;
    }
    m_iArpeggioNo = static_cast<int>(n);
    return true;
}

bool CArpeggioLibrary::nextObject() {
    if (!showsArpeggios()) return false;
    const int size = static_cast<int>(m_ArpList.size());
    const int at = m_iArpeggioNo >= 0 && m_iArpeggioNo < size ? m_iArpeggioNo : 0;
    // The number moves on even when an entry fails to load, so the next step gets past it.
    m_iArpeggioNo = (at + 1) % size;
    return m_iArpeggioNo == 0 ? loadEmbedded() : loadEntry(m_iArpeggioNo);
}

bool CArpeggioLibrary::prevObject() {
    if (!showsArpeggios()) return false;
    const int size = static_cast<int>(m_ArpList.size());
    const int at = m_iArpeggioNo > 0 && m_iArpeggioNo < size ? m_iArpeggioNo : size;
    m_iArpeggioNo = at - 1;
    return m_iArpeggioNo == 0 ? loadEmbedded() : loadEntry(m_iArpeggioNo);
}

bool CArpeggioLibrary::saveObject(unsigned n) {
    if (!showsArpeggios() || n == 0 || n >= m_ArpList.size()) return false;
    return saveArpeggio(m_ArpList[n]);
}

bool CArpeggioLibrary::renameObject(const std::string& name) {
    if (!showsArpeggios() || m_iArpeggioNo < 1) return false;
    const std::string old = currentArpeggioName();
    if (old.empty() || fileOf(name).empty()) return false;
    // Another arpeggio of that name would be overwritten: renaming never replaces one.
    std::error_code ec;
    if (name != old && fs::exists(fs::symlink_status(fileOf(name), ec))) return false;
    if (!loadArpeggio(1, old)) return false;
    // The new file first: a failed save must not cost the old one.
    if (!saveArpeggio(name)) return false;
    if (name != old) fs::remove(fileOf(old), ec);
    return true;
}

bool CArpeggioLibrary::deleteObject(unsigned n) {
    if (!showsArpeggios() || n == 0 || n >= m_ArpList.size()) return false;
    const std::string name = m_ArpList[n];
    const std::string kept = currentArpeggioName();
    const int row = static_cast<int>(n);
    // A file another program took away already leaves the list all the same.
    std::error_code ec;
    const bool gone = removeArpeggio(name) || !fs::exists(fs::symlink_status(fileOf(name), ec));
    if (!gone || m_iArpeggioNo != row) {
        // Another entry is current (or nothing went): its name stays the timbre's arpeggio name.
        currentArpeggioName() = kept;
    }
    if (!gone) return false;
    m_ArpList.erase(m_ArpList.begin() + n);
    if (m_iArpeggioNo == row)
        m_iArpeggioNo = -1;
    else if (m_iArpeggioNo > row)
        --m_iArpeggioNo;
    return true;
}

void CArpeggioLibrary::copyObject(unsigned n) {
    if (showsArpeggios()) m_PopupObjectSource = n;
}

int CArpeggioLibrary::getObjectNo() const {
    return showsArpeggios() ? m_iArpeggioNo : 0;
}

std::string CArpeggioLibrary::getObjectName() const {
    if (!showsArpeggios() || m_iArpeggioNo < 0 || static_cast<size_t>(m_iArpeggioNo) >= m_ArpList.size())
        return {};
    return m_ArpList[m_iArpeggioNo];
}

void CArpeggioLibrary::presetArpeggioLoaded() {
    m_PopupObjectID = 0;
    m_PopupObjectSource = 0;
    selectObject(0);
}
