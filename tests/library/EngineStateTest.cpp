// The engine state "last.state" and the state blob: layout, names in their fixed fields,
// records and blobs that must load nothing, the save that never destroys the old file, and
// arpeggio files through the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "SoundFileTestSupport.h"
#include "library/ArpeggioFile.h"
#include "library/CInstrumentLibrary.h"
#include "library/CArpeggioLibrary.h"
#include "library/Utf8Text.h"
#include "support/TempDir.h"

namespace {

using soundtest::at;
using soundtest::firstDifference;
using soundtest::put;
using soundtest::SoundEngine;
using soundtest::tagAt;

// Compares saved engine states byte by byte and moves them between two engines: the first is
// filled with known names and a cutoff, the second receives what the first saved. The helpers run
// the engine's save and load on memory, so a test can patch or cut the bytes in between. Refused
// input must leave the receiving engine as it was, which is checked by giving it names of its own
// first. Host blobs, UTF-8 cutting and arpeggio files are tested along the same lines.
constexpr int kCutoff = 16;
// Each offset is the previous one plus its field width, 128 bytes for a name and 256 for a folder:
// 48 + 128 = 176, 176 + 256 = 432, 432 + 128 = 560, 560 + 256 = 816, where the sound begins.
constexpr size_t kNameA = 48, kFolderA = 176, kNameB = 432, kFolderB = 560, kContainer = 816;

std::string stateOf(CEngine& engine) {
    // Saving into memory needs the room beforehand: 65,536 zeroed bytes, cut down afterwards to
    // the position the save reached.
    std::string bytes(1 << 16, '\0');
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(engine.save(&f), 1);
    bytes.resize(f.position());
    return bytes;
}

// The bytes are taken by value, so the file object works on a private copy that lives until the
// load returns.
int loadState(CEngine& engine, std::string bytes) {
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    return engine.load(&f);
}

class EngineState : public ::testing::Test {
  protected:
    void SetUp() override {
        CEngine& e = *a.engine;
        e.presetName = "Deep";
        e.presetFolder = "Factory/Bass/";
        e.presetNameB = "Pad";
        e.presetFolderB = "User/";
        a.synth().setTimbreValue(1, kCutoff, 0.75f);
    }
    SoundEngine a, b;
};

TEST_F(EngineState, LastStateHoldsNamesInFixedFieldsThenTheSound) {
    const std::string s = stateOf(*a.engine);
    EXPECT_EQ(tagAt(s, 0), "STAT");
    EXPECT_EQ(at<int32_t>(s, 4), 302);
    // Eight floats fill bytes 8 to 39, up to the "PRES" tag at 40.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(at<float>(s, 8 + 4 * i), 0.0f);
    EXPECT_EQ(tagAt(s, 40), "PRES");
    EXPECT_EQ(at<int32_t>(s, 44), 302);
    EXPECT_EQ(std::string(s.data() + kNameA), "Deep");
    EXPECT_EQ(std::string(s.data() + kFolderA), "Factory/Bass/");
    EXPECT_EQ(std::string(s.data() + kNameB), "Pad");
    EXPECT_EQ(std::string(s.data() + kFolderB), "User/");
    // Byte 560 + 255 = 815 is the last one before the container, so this shows the folder field is
    // zero-filled to its end.
    EXPECT_EQ(s[kFolderB + 255], '\0');
    EXPECT_EQ(tagAt(s, kContainer), "MORV");
    // The container is an instrument file without its 8-byte header.
    EXPECT_EQ(s.size(), kContainer + (19126 - 8) + 3 + 5);

    ASSERT_EQ(loadState(*b.engine, s), 1);
    EXPECT_EQ(b.engine->presetName, "Deep");
    EXPECT_EQ(b.engine->presetPrintName, "Deep");
    EXPECT_EQ(b.engine->presetFolder, "Factory/Bass/");
    EXPECT_EQ(b.engine->presetNameB, "Pad");
    EXPECT_EQ(b.engine->presetFolderB, "User/");
    EXPECT_EQ(b.synth().getTimbreValue(1, kCutoff), 0.75f);
    const std::string again = stateOf(*b.engine);
    // The first difference lying at the full size means none was found: saving what was loaded
    // gives the same bytes.
    EXPECT_EQ(firstDifference(again, s), s.size());
}

TEST_F(EngineState, NamesAreCutAtTheFieldWidthOnACharacterBoundary) {
    const std::string e = "\xC3\xA9";  // one character, two bytes
    struct Case {
        std::string name, expected;
    };
    // A name of 128 bytes fills its field with no room for a terminator and must still come back
    // whole. With 127 letters and a two-byte character the cut at 128 would fall inside the
    // character, so it is dropped; with 126 letters it just fits.
    const Case cases[] = {
        {std::string(127, 'a'), std::string(127, 'a')},
        {std::string(128, 'b'), std::string(128, 'b')},
        {std::string(129, 'c'), std::string(128, 'c')},
        {std::string(127, 'd') + e, std::string(127, 'd')},
        {std::string(126, 'f') + e, std::string(126, 'f') + e},
    };
    for (const Case& c : cases) {
        a.engine->presetName = c.name;
        ASSERT_EQ(loadState(*b.engine, stateOf(*a.engine)), 1);
        EXPECT_EQ(b.engine->presetName, c.expected) << c.name.size();
    }
    // A field written elsewhere that ends inside a character loses that character.
    std::string s = stateOf(*a.engine);
    std::memset(s.data() + kNameA, 'g', 127);
    // Byte 127 is the last of the field, and 0xC3 opens a two-byte character whose second byte
    // would lie outside it. Here the loading side has to trim, since the saving side never saw
    // this name.
    s[kNameA + 127] = '\xC3';
    ASSERT_EQ(loadState(*b.engine, s), 1);
    EXPECT_EQ(b.engine->presetName, std::string(127, 'g'));
}

TEST_F(EngineState, RecordWithoutItsSoundLoadsNothing) {
    const std::string s = stateOf(*a.engine);
    std::string version0 = s;
    put<int32_t>(version0, 4, 0);
    std::string noPres = s;
    std::memcpy(noPres.data() + 40, "XXXX", 4);
    std::string noSound = s;
    std::memcpy(noSound.data() + kContainer, "XXXX", 4);
    // In order: a version of 0, a wrong "PRES" tag, a wrong sound tag, an end inside the sound
    // (816 + 4000 = 4816 bytes), an end inside the eight floats, and a foreign tag with nothing
    // after it.
    const std::string cases[] = {version0,        noPres, noSound, s.substr(0, kContainer + 4000),
                                 s.substr(0, 20), "FOO!"};
    b.engine->presetName = "kept";
    b.engine->presetNameB = "kept B";
    for (const std::string& bytes : cases) {
        EXPECT_EQ(loadState(*b.engine, bytes), 0) << bytes.size();
        EXPECT_EQ(b.engine->presetName, "kept");
        EXPECT_EQ(b.engine->presetNameB, "kept B");
        // A refused sound must not move the engine to another program slot either.
        EXPECT_EQ(b.synth().rrprog, 0);
    }
}

TEST_F(EngineState, SavedStateFileComesBackAndAFailedSaveKeepsTheOldOne) {
    TempDir dir;
    const auto file = dir.path() / "Documents" / "last.state";
    ASSERT_TRUE(a.engine->saveState(file));
    const std::string before = libtest::readBytes(file);
    EXPECT_EQ(before, stateOf(*a.engine));

    ASSERT_TRUE(b.engine->loadState(file));
    EXPECT_EQ(b.engine->presetNameB, "Pad");
    EXPECT_EQ(b.engine->masterEnvelope, 1.0f);
    EXPECT_EQ(b.engine->masterDecay, 1.0f);

    a.engine->presetName = "Changed";
    {
        // The state is over 19,000 bytes, so a limit of 1000 makes the write fail partway. The
        // block ends the limit before the old file is read back.
        libtest::FileSizeLimit limit(1000);
        // Without a working limit the save would simply succeed and say nothing about failures.
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(a.engine->saveState(file));
    }
    EXPECT_EQ(libtest::readBytes(file), before);
    // The failed save must also remove any temporary file it started beside the target.
    EXPECT_EQ(libtest::temporariesIn(file.parent_path()), 0);
    EXPECT_FALSE(b.engine->loadState(dir.path() / "missing.state"));
}

// A start read every folder of the library twice (and the plugin's a third time): with
// 30,000 sounds each reading was over half a second before the first note. It reads the
// library once, and the lists hold every sound.
TEST_F(EngineState, AStartReadsTheLibraryOnce) {
    TempDir dir;
    const auto state = dir.path() / "Documents" / "last.state";
    ASSERT_TRUE(a.engine->saveState(state));
    const auto root = dir.container() / "instruments";
    for (const char* file : {"Factory/Bass/Deep.morv", "User/Pad.morv", "User/Keys/Lead.morv"})
        libtest::writeBytes(root / file, a.instrument());

    libtest::FolderReads reads(root);
    b.engine->library().loadAllPresets();
    const int oneReading = reads.count();
    // The cost of one reading is measured rather than fixed in the test; a count of 0 would make
    // the comparison below pass without proving anything.
    ASSERT_GT(oneReading, 0);
    ASSERT_TRUE(b.engine->loadState(state, &b.engine->library(), dir.path() / "no factory content"));
    // The counter runs on from the first reading. If one reading counts 5, the total after the
    // start must be 10; a second pass would make it 15.
    EXPECT_EQ(reads.count() - oneReading, oneReading) << oneReading;
    EXPECT_EQ(b.engine->library().presetsContentAll,
              (std::vector<std::string>{"Factory/Bass/Deep", "User/Keys/Lead", "User/Pad"}));
    EXPECT_EQ(b.engine->presetName, "Deep");
}

TEST_F(EngineState, BlobIsTheVersionAndTheContainer) {
    const std::vector<unsigned char> blob = a.engine->savePresetToNSData();
    const std::string morv = a.instrument();
    // The blob puts a 4-byte version in place of the instrument file's 8-byte header; the rest is
    // identical.
    ASSERT_EQ(blob.size(), 4 + morv.size() - 8);
    EXPECT_EQ(at<int32_t>(std::string(blob.begin(), blob.end()), 0), 302);
    EXPECT_EQ(std::string(blob.begin() + 4, blob.end()), morv.substr(8));

    ASSERT_TRUE(b.engine->loadPresetFromNSData(blob.data(), blob.size(), "From host"));
    // The blob has no field for the A name, so the caller's text becomes the name, while the B
    // name and folder come out of the container.
    EXPECT_EQ(b.engine->presetName, "From host");
    EXPECT_EQ(b.engine->presetPrintName, "From host");
    EXPECT_EQ(b.engine->presetNameB, "Pad");
    EXPECT_EQ(b.engine->presetFolderB, "User/");
    EXPECT_EQ(b.engine->m_sArpeggioName, "Arpeggio embedded in preset");
    EXPECT_EQ(b.synth().getTimbreValue(1, kCutoff), 0.75f);
}

TEST_F(EngineState, BlobWithoutItsSoundSetsNoName) {
    const std::vector<unsigned char> blob = a.engine->savePresetToNSData();
    std::vector<unsigned char> foreign = blob;
    // Byte 4 follows the version and is the first letter of the container's tag.
    foreign[4] = 'X';
    b.engine->presetName = "kept";
    b.engine->m_sArpeggioName = "Walk";
    // A wrong tag, an end inside the sound, and 3 bytes, too few even for the version.
    for (const auto& bytes : {foreign, std::vector<unsigned char>(blob.begin(), blob.begin() + 3000),
                              std::vector<unsigned char>(blob.begin(), blob.begin() + 3)}) {
        EXPECT_FALSE(b.engine->loadPresetFromNSData(bytes.data(), bytes.size(), "new"));
        EXPECT_EQ(b.engine->presetName, "kept");
        EXPECT_EQ(b.engine->m_sArpeggioName, "Walk");
    }
    // A null pointer is refused even though the size claims 100 bytes.
    EXPECT_FALSE(b.engine->loadPresetFromNSData(nullptr, 100, "new"));
}

TEST(Utf8Text, PrefixNeverSplitsACharacter) {
    // The literal is split because "b" is also a hex digit and would otherwise be read as part of
    // the \xAC escape.
    const std::string text =
        "a\xE2\x82\xAC"  // a, euro sign (3 bytes)
        "b";
    EXPECT_EQ(morv::utf8Prefix(text, 1), "a");
    // The euro sign takes bytes 1 to 3, so limits of 2 and 3 fall inside it and give just "a"; 4
    // is the first limit that holds it whole.
    EXPECT_EQ(morv::utf8Prefix(text, 2), "a");
    EXPECT_EQ(morv::utf8Prefix(text, 3), "a");
    EXPECT_EQ(morv::utf8Prefix(text, 4), "a\xE2\x82\xAC");
    EXPECT_EQ(morv::trimIncompleteUtf8Tail("a\xE2\x82"), "a");
    EXPECT_EQ(morv::trimIncompleteUtf8Tail("a\xE2\x82\xAC"), "a\xE2\x82\xAC");
}

// Arpeggio files through the engine: the edited part's arpeggiator is saved and loaded.
TEST(ArpeggiosWithEngine, EditedArpeggiatorGoesToAFileAndBack) {
    TempDir dir;
    SoundEngine e;
    CArpeggioLibrary arps(e.host);
    std::filesystem::create_directories(CArpeggioLibrary::arpeggiosFolder());
    CEngineMORV& synth = e.synth();
    synth.currentTimbre = 1;
    CIPolyArpeggiator* edited = e.host.editedArpeggiator();
    // The edited arpeggiator is the one at rrprog plus the current timbre, so currentTimbre has to
    // be set before asking for it.
    ASSERT_EQ(edited, &synth.m_Arpeggiator[synth.rrprog + 1]);
    edited->iLength = 11;
    ASSERT_TRUE(arps.saveArpeggio("Walk"));
    const auto file = CArpeggioLibrary::arpeggiosFolder() / "Walk.arp";
    EXPECT_EQ(libtest::readBytes(file).size(), morv::kArpeggioFileBytes);
    // Timbre 1 is being edited, so the saved name goes to the B field.
    EXPECT_EQ(arps.m_sArpeggioNameB, "Walk");

    edited->iLength = 3;
    ASSERT_TRUE(arps.loadArpeggio(1, "Walk"));
    // Read through the pointer taken before the load: 11 was saved and 3 set since, so the load
    // must have written into that same arpeggiator.
    EXPECT_EQ(edited->iLength, 11);
}

}  // namespace
