// Banks of the desktop predecessor (".vsb"): each program of the bank is loaded as the sound
// and saved as an instrument file of the library, in a folder of its own below
// "instruments/Legacy Banks/". Names from the bank become file and folder names only once
// they are fit to be one, so nothing is ever written elsewhere.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"
#include "library/LegacyPreset.h"
#include "platform/core/Log.h"

namespace {

constexpr const char* kBanksFolder = "Legacy Banks/";
// Programs of that name were never set up in the old synth: they are left out.
constexpr const char* kUnusedProgram = "new program";

bool skipBytes(CUFile& file, unsigned n) {
    unsigned char sink[256];
    while (n > 0) {
        const unsigned step = n < sizeof sink ? n : static_cast<unsigned>(sizeof sink);
        if (!file.readStream(sink, step)) return false;
        n -= step;
    }
    return true;
}

}  // namespace

int CEngine::importLegacyBank(const std::filesystem::path& path) {
    CUFile file;
    if (!file.open4read(path.c_str())) return 0;
    morv::logLine("import legacy bank %s\n", path.filename().c_str());
    if (file.remaining() < morv::kLegacyBankHeaderBytes + morv::kLegacyProgramBytes) {
        morv::logLine("legacy bank refused: shorter than a bank with one program\n");
        return 0;
    }
    char stored[morv::kLegacyNameBytes + 1] = {};
    file.readFixedString(stored, sizeof stored, morv::kLegacyNameBytes);
    skipBytes(file, morv::kLegacyBankHeaderBytes - morv::kLegacyNameBytes);
    const std::string bank = morv::legacyEntryName(stored);
    if (bank.empty()) {
        morv::logLine("legacy bank refused: its name \"%s\" cannot name a folder\n", stored);
        return 0;
    }
    const std::string folder = kBanksFolder + bank + "/";

    CInstrumentLibrary& lib = library();
    // Each program plays while it is saved. The import ends on the last program saved, under
    // its names, or on the sound from before when it saved none: a program left out after it
    // must not go on playing under a saved program's name, where a save would write over it.
    const std::vector<unsigned char> before = savePresetToNSData();
    const CInstrumentLibrary::Names namesBefore = lib.names();
    std::vector<unsigned char> lastSaved;
    std::string lastName;
    bool playsLastSaved = true;
    int number = 1, saved = 0;
    for (int record = 0; record < morv::kLegacyBankPrograms; ++record) {
        // A record cut short ends the bank: every one after it is short as well.
        if (!m_MORV._loadLegacyPreset(&file, number, [this] { allRRNotesOff(m_MORV.rrprog); })) break;
        playsLastSaved = false;
        m_MORV.initState(-1);
        if (std::strcmp(m_MORV.m_Name, kUnusedProgram) == 0) continue;

        const std::string program = morv::legacyEntryName(m_MORV.m_Name);
        char name[16 + sizeof m_MORV.m_Name * 2];
        std::snprintf(name, sizeof name, program.empty() ? "%03d" : "%03d %s", number, program.c_str());
        lib.presetFolder = lib.presetFolderB = folder;
        lib.presetNameB = lib.presetPrintNameB = name;
        if (!lib.saveInstrument(name)) {
            morv::logLine("legacy program %03d not saved\n", number);
            continue;
        }
        ++saved;
        ++number;
        lastSaved = savePresetToNSData();
        lastName = name;
        playsLastSaved = true;
    }
    file.close();
    if (!playsLastSaved) {
        if (saved > 0) {
            loadPresetFromNSData(lastSaved.data(), lastSaved.size(), lastName);
            lib.presetFolder = lib.presetFolderB = folder;
        } else {
            loadPresetFromNSData(before.data(), before.size(), namesBefore.name);
            lib.restore(namesBefore);
        }
    }
    morv::logLine("%d programs of legacy bank %s saved\n", saved, bank.c_str());
    return saved;
}
