// Writes the fuzzer's seed corpus: one valid file of every kind the sound loaders read, each
// checked to load. The files go to $MORV_FUZZ_CORPUS when it is set (CI hands that folder to
// the fuzzer), else to a scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LibraryTestSupport.h"
#include "SoundFileTestSupport.h"
#include "library/ArpeggioFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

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

TEST(FuzzSeedCorpus, WritesAValidFileOfEveryKind) {
    TempDir scratch;
    const char* wanted = std::getenv("MORV_FUZZ_CORPUS");
    const fs::path folder = wanted && *wanted ? fs::path(wanted) : scratch.path() / "corpus";
    fs::create_directories(folder);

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

}  // namespace
