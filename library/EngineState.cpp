// The engine's state record "last.state" and the state blob: the current sound together
// with what names it, so that a program starts with the sound it had and a host can store it
// in its own session.
#include <cstring>
#include <limits>

#include "editor/MIDILearn.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"
#include "library/TaggedFileSave.h"
#include "library/Utf8Text.h"
#include "platform/core/Folders.h"

namespace {

constexpr int kStateVersion = 302;
constexpr int kReservedFloats = 8;
constexpr int kNameBytes = 128;
constexpr int kFolderBytes = 256;
// What the state record holds between its first tag and the sound.
constexpr unsigned kHeaderBytes = 4 + kReservedFloats * 4;
constexpr unsigned kNamesBytes = 4 + 2 * kNameBytes + 2 * kFolderBytes;
constexpr unsigned kBlobCapacity = 131072;
constexpr const char* kEmbeddedArpeggio = "Arpeggio embedded in preset";

// A name or folder field: its text up to the first zero, without a character that a writer
// elsewhere cut in two at the field's end.
std::string readTextField(CUFile& file, int bytes) {
    char buffer[kFolderBytes + 1];
    file.readFixedString(buffer, sizeof buffer, bytes);
    return morv::trimIncompleteUtf8Tail(buffer);
}

bool writeTextField(CUFile& file, const std::string& text, int bytes) {
    return file.writeFixedText(morv::utf8Prefix(text, static_cast<size_t>(bytes)), bytes);
}

}  // namespace

// ---------------------------------------------------------------- state record

int CEngine::save(CUFile* file) {
    if (!file) return 0;
    bool ok = file->writeItem("STAT") && file->writeInt(kStateVersion);
    for (int i = 0; i < kReservedFloats; ++i) ok = file->writeFloat(0.0f) && ok;
    ok = file->writeItem("PRES") && file->writeInt(kStateVersion) && ok;
    ok = writeTextField(*file, presetName, kNameBytes) && ok;
    ok = writeTextField(*file, presetFolder, kFolderBytes) && ok;
    ok = writeTextField(*file, presetNameB, kNameBytes) && ok;
    ok = writeTextField(*file, presetFolderB, kFolderBytes) && ok;
    ok = m_MORV.saveSound(*file, presetNameB, presetFolderB) && ok;
    ok = file->close() && ok;
    return ok ? 1 : 0;
}

int CEngine::load(CUFile* file) {
    if (!file || !file->takeItem("STAT") || file->remaining() < kHeaderBytes) return 0;
    // A record of version 0 carries no sound.
    if (file->readInt() < 1) return 0;
    for (int i = 0; i < kReservedFloats; ++i) file->readFloat();
    if (!file->takeItem("PRES") || file->remaining() < kNamesBytes) return 0;
    const int version = file->readInt();
    const std::string nameA = readTextField(*file, kNameBytes);
    const std::string folderA = readTextField(*file, kFolderBytes);
    readTextField(*file, kNameBytes);  // timbre B's name and folder: the sound's own win
    readTextField(*file, kFolderBytes);

    CEngineMORV::TimbreBNames namesB;
    if (!m_MORV.loadSound(*file, version, namesB)) return 0;
    presetName = presetPrintName = nameA;
    presetFolder = folderA;
    presetNameB = presetPrintNameB = namesB.stored ? namesB.name : nameA;
    presetFolderB = namesB.stored ? namesB.folder : folderA;
    return 1;
}

std::filesystem::path CEngine::lastStatePath(const std::string& program) {
    return morv::documentsFolder(program) / "last.state";
}

bool CEngine::saveState(const std::filesystem::path& file) {
    if (file.has_parent_path() && !morv::ensureFolder(file.parent_path())) return false;
    return morv::saveTaggedFile(file, [this](CUFile& stream) { return save(&stream) == 1; });
}

bool CEngine::saveLastState() {
    const bool state = saveState(lastStatePath(m_DocumentsProgram));
    const bool map = midiLearn && midiLearn->saveState();
    return state && map;
}

bool CEngine::loadState(const std::filesystem::path& file, CInstrumentLibrary* library,
                        const std::filesystem::path& content) {
    const auto loadFile = [&] {
        CUFile stream;
        return stream.open4read(file.c_str()) && load(&stream) == 1;
    };
    bool loaded = false;
    // The start lists the library as it copies the factory content; a library of thousands of
    // sounds is not read twice.
    const bool listed =
        library && library->initAfterFirstStart(content.empty() ? morv::bundleContentFolder() : content);
    if (std::filesystem::exists(file)) {
        loaded = loadFile();
        if (library && !listed) library->loadAllPresets();
    } else if (library && !library->presetsContentAll.empty()) {
        const std::string first = library->presetsContentAll.front();
        library->presetName = first;
        library->_loadInstrument(first);
        loaded = loadFile();
    }
    // The library shows the names of the sound the state brought.
    if (loaded && library) {
        library->presetName = presetName;
        library->presetPrintName = presetPrintName;
        library->presetFolder = presetFolder;
        library->presetNameB = presetNameB;
        library->presetPrintNameB = presetPrintNameB;
        library->presetFolderB = presetFolderB;
        library->adoptFileOfNames();
    }
    masterEnvelope = 1.0f;
    masterDecay = 1.0f;
    return loaded;
}

// ---------------------------------------------------------------- state blob

std::vector<unsigned char> CEngine::savePresetToNSData() {
    std::vector<unsigned char> bytes(kBlobCapacity);
    CUFile stream;
    stream.setMemory(bytes.data(), kBlobCapacity);
    const bool ok = stream.writeInt(kStateVersion) && m_MORV.saveSound(stream, presetNameB, presetFolderB);
    updateView();
    // A sound that does not fit would come back cut short: none is handed out instead.
    if (!ok) return {};
    bytes.resize(stream.position());
    return bytes;
}

bool CEngine::loadPresetFromNSData(const void* data, size_t length, const std::string& name) {
    if (!data || length < 4 || length > std::numeric_limits<unsigned>::max()) return false;
    CUFile stream;
    // Only read from: the stream takes a writable buffer for both directions.
    stream.setMemory(const_cast<void*>(data), static_cast<unsigned>(length));
    const int version = stream.readInt();
    CEngineMORV::TimbreBNames namesB;
    if (!m_MORV.loadSound(stream, version, namesB)) return false;
    m_sArpeggioName = kEmbeddedArpeggio;
    presetName = presetPrintName = name;
    // A sound without a timbre B plays timbre A twice, under A's name.
    presetNameB = presetPrintNameB = namesB.stored ? namesB.name : name;
    presetFolderB = namesB.stored ? namesB.folder : presetFolder;
    updateView();
    return true;
}
