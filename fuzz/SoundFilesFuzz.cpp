// libFuzzer target: random and mutated bytes into every loader of stored sounds. Each input
// is offered as an instrument file (".morv", to the whole sound or one timbre; its synth
// chunks may be of the first layout, version 100), as an engine state record ("last.state"),
// as a host's state blob, as an arpeggio file (".arp"), as a legacy preset of the desktop
// predecessor (".fxp") and as a legacy bank (".vsb", imported into the library of
// $MORVALINE_HOME, or of a scratch folder when that is not set). A sound that loads is saved
// again, so the writers also see whatever the readers let through.
//
// Run it on the seed corpus the tests write (FuzzSeedCorpus): valid files of each kind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/iEngine.h"
#include "library/ArpeggioFile.h"
#include "library/CUFile.h"
#include "library/EngineLibraryHost.h"
#include "library/LegacyPreset.h"
#include "platform/core/Log.h"

namespace {

// The bank import writes instrument files: never into a real user's library.
std::filesystem::path scratchHome() {
    if (const char* home = std::getenv("MORVALINE_HOME"); home && *home) return home;
    std::string pattern = (std::filesystem::temp_directory_path() / "morv-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("MORVALINE_HOME", pattern.c_str(), 1);
    return pattern;
}

struct Harness {
    Harness() {
        morv::setLogQuiet(true);
        home = scratchHome();
        engine->m_MORV.newInstrument();
    }
    std::filesystem::path home;
    // One engine for the whole run: building it costs far more than a load.
    CEngine* engine = new CEngine();
    CEngineLibraryHost host{*engine};
    std::vector<unsigned char> scratch = std::vector<unsigned char>(1 << 17);
};

Harness& harness() {
    static Harness* h = new Harness();
    return *h;
}

void saveAgain(Harness& h) {
    CUFile out;
    out.setMemory(h.scratch.data(), static_cast<unsigned>(h.scratch.size()));
    h.host.writeInstrument(out);
}

void asInstrument(Harness& h, std::vector<unsigned char>& bytes) {
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (!f.takeItem("mMRV") || f.remaining() < 4) return;
    const int version = f.readInt();
    using Target = InstrumentLibraryHost::Target;
    const Target target = bytes.size() % 3 == 0   ? Target::TimbreA
                          : bytes.size() % 3 == 1 ? Target::TimbreB
                                                  : Target::Sound;
    if (h.host.readInstrument(f, version, target)) saveAgain(h);
}

void asState(Harness& h, std::vector<unsigned char>& bytes) {
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (h.engine->load(&f)) saveAgain(h);
}

void asArpeggio(std::vector<unsigned char>& bytes) {
    CIPolyArpeggiator arpeggiator;
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (morv::loadArpeggio(arpeggiator, &f, 0)) {
        std::vector<unsigned char> out(morv::kArpeggioFileBytes);
        CUFile o;
        o.setMemory(out.data(), static_cast<unsigned>(out.size()));
        morv::saveArpeggio(arpeggiator, o);
    }
}

void asLegacyPreset(Harness& h, std::vector<unsigned char>& bytes) {
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    const bool read = bytes.size() % 2 == 0 ? h.engine->m_MORV.loadOrgPreset(&f, 0)
                                             : h.engine->m_MORV.loadOrgPresetIntoTimbre(f, bytes.size() % 4 == 1);
    if (read) saveAgain(h);
}

void asLegacyBank(Harness& h, const uint8_t* data, size_t size) {
    // Anything shorter is refused before a program is read.
    if (size < morv::kLegacyBankHeaderBytes + morv::kLegacyProgramBytes) return;
    const std::filesystem::path file = h.home / "fuzz.vsb";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    h.engine->importLegacyBank(file);
    saveAgain(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Harness& h = harness();
    // The stream takes a writable buffer; each loader gets its own copy.
    std::vector<unsigned char> bytes(data, data + size);
    asInstrument(h, bytes);
    bytes.assign(data, data + size);
    asState(h, bytes);
    if (h.engine->loadPresetFromNSData(data, size, "fuzz")) saveAgain(h);
    bytes.assign(data, data + size);
    asArpeggio(bytes);
    bytes.assign(data, data + size);
    asLegacyPreset(h, bytes);
    asLegacyBank(h, data, size);
    return 0;
}
