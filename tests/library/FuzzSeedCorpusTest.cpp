// Writes the fuzzer's seed corpus: one valid file of every kind the sound loaders read, each
// checked to load, and the files of the older formats also cut at every boundary of their
// sections (where a reader moves from one part of the layout to the next). The files go to $MORV_FUZZ_CORPUS when it is set (CI hands that folder to
// the fuzzer), else to a scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LegacyFixtures.h"
#include "LibraryTestSupport.h"
#include "SoundFileTestSupport.h"
#include "library/ArpeggioFile.h"
#include "library/LegacyPreset.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using legacytest::Program;

std::string stateOf(CEngine& engine) {
    std::string bytes(1 << 16, '\0');
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    engine.save(&f);
    bytes.resize(f.position());
    return bytes;
}

std::string arpeggioOf(CIPolyArpeggiator& arpeggiator) {
    std::string bytes(morv::kArpeggioFileBytes, '\0');
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    morv::saveArpeggio(arpeggiator, f);
    return bytes;
}

fs::path corpusFolder(const TempDir& scratch) {
    const char* wanted = std::getenv("MORV_FUZZ_CORPUS");
    const fs::path folder = wanted && *wanted ? fs::path(wanted) : scratch.path() / "corpus";
    fs::create_directories(folder);
    return folder;
}

// An instrument whose two synth chunks are replaced by chunks of the first layout.
std::string withFirstLayoutChunks(std::string instrument, const std::string& chunk) {
    for (size_t at = instrument.find("SYNT"); at != std::string::npos; at = instrument.find("SYNT", at + chunk.size()))
        instrument.replace(at, 8820, chunk);
    return instrument;
}

TEST(FuzzSeedCorpus, WritesAValidFileOfEveryKind) {
    TempDir scratch;
    const fs::path folder = corpusFolder(scratch);

    soundtest::SoundEngine e;
    e.engine->presetNameB = "Pad";
    e.engine->presetFolderB = "User/";
    e.synth().setTimbreValue(1, 16, 0.75f);
    const std::string instrument = e.instrument();
    // The container ends after the settings: the sound of an older layout without timbre B.
    const std::string withoutTimbreB = instrument.substr(0, 16 + 8820 + 394 + 304 + 64);
    const std::vector<unsigned char> blob = e.engine->savePresetToNSData();
    e.synth().m_Arpeggiator[0].iLength = 12;
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"instrument.morv", instrument},
        {"instrument-without-timbre-b.morv", withoutTimbreB},
        {"last.state", stateOf(*e.engine)},
        {"state.blob", std::string(blob.begin(), blob.end())},
        {"pattern.arp", arpeggioOf(e.synth().m_Arpeggiator[0])},
    };

    soundtest::SoundEngine reader;
    for (const auto& seed : seeds) {
        libtest::writeBytes(folder / seed.name, seed.bytes);
        EXPECT_EQ(libtest::readBytes(folder / seed.name), seed.bytes) << seed.name;
    }
    EXPECT_TRUE(reader.read(seeds[0].bytes));
    EXPECT_TRUE(reader.read(seeds[1].bytes));
    std::string state = seeds[2].bytes;
    CUFile f;
    f.setMemory(state.data(), static_cast<unsigned>(state.size()));
    EXPECT_EQ(reader.engine->load(&f), 1);
    EXPECT_TRUE(reader.engine->loadPresetFromNSData(seeds[3].bytes.data(), seeds[3].bytes.size(), "blob"));
    std::string arp = seeds[4].bytes;
    CUFile a;
    a.setMemory(arp.data(), static_cast<unsigned>(arp.size()));
    CIPolyArpeggiator arpeggiator;
    EXPECT_TRUE(morv::loadArpeggio(arpeggiator, &a, 0));
    EXPECT_EQ(arpeggiator.iLength, 12);
}

TEST(FuzzSeedCorpus, WritesTheOlderFormatsCutAtEverySection) {
    TempDir scratch;
    const fs::path folder = corpusFolder(scratch);
    morv::setLogQuiet(true);

    Program program = legacytest::playingProgram("Seed");
    program.at[37] = 100.0f;  // a second old matrix slot: LFO 1 on the pitch
    program.at[66] = 6.0f;
    program.at[278] = 1.0f;
    program.at[316] = 1.0f;
    const std::string preset = legacytest::presetFile(program);
    const std::string bank = legacytest::bankFile("Seed Bank", {program, legacytest::playingProgram("new program")});
    legacytest::FirstLayout firstLayout;
    firstLayout.setFloat(49, 0.5f);
    firstLayout.setInt(151, 3);
    soundtest::SoundEngine e;
    const std::string oldInstrument = withFirstLayoutChunks(e.instrument(), firstLayout.bytes());

    // Where each reader moves from one section to the next.
    const unsigned program0 = morv::kLegacyProgramAt, bank0 = morv::kLegacyBankHeaderBytes;
    const std::vector<size_t> presetCuts = {4, 8, 12, 60, 61, 64, program0 + 32, program0 + 2080, program0 + 2592,
                                            program0 + 4896, program0 + 5376, program0 + 6144};
    const std::vector<size_t> bankCuts = {32, bank0, bank0 + 32, bank0 + 2080, bank0 + 6144,
                                          bank0 + morv::kLegacyProgramBytes, bank0 + morv::kLegacyProgramBytes + 32};
    // The first layout inside the instrument: tag, version, values, matrix, envelope headers,
    // envelope tables, harmonics.
    const size_t chunk = 16;
    const std::vector<size_t> firstLayoutCuts = {chunk + 4, chunk + 8, chunk + 8 + 151 * 4, chunk + 8 + 391 * 4,
                                                 chunk + 8 + 419 * 4, chunk + 8 + 1187 * 4, chunk + 8 + 1427 * 4};
    struct Family {
        const char* name;
        const std::string& whole;
        const std::vector<size_t>& cuts;
    };
    const Family families[] = {
        {"legacy.fxp", preset, presetCuts},
        {"legacy.vsb", bank, bankCuts},
        {"first-layout.morv", oldInstrument, firstLayoutCuts},
    };
    for (const Family& f : families) {
        libtest::writeBytes(folder / f.name, f.whole);
        for (size_t cut : f.cuts) {
            ASSERT_LT(cut, f.whole.size()) << f.name;
            libtest::writeBytes(folder / ("cut-" + std::to_string(cut) + "-" + f.name), f.whole.substr(0, cut));
        }
    }

    // The whole files load.
    soundtest::SoundEngine reader;
    std::string bytes = preset;
    CUFile p;
    p.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_TRUE(reader.synth().loadOrgPreset(&p, 0));
    EXPECT_EQ(reader.engine->importLegacyBank(folder / "legacy.vsb"), 1);
    EXPECT_TRUE(reader.read(oldInstrument));
    EXPECT_EQ(reader.synth().getValue(2700), 3.0f);
    morv::setLogQuiet(false);
}

}  // namespace
