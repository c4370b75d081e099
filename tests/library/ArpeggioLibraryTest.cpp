// Arpeggio files and the object list on a temporary shared container: the file's bytes,
// loads that keep the arpeggiator running, the list and its number that never points past
// it, saves and renames that survive a failing disk, and names that stay in "arpeggios".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "engine/CIPolyArpeggiator.h"
#include "engine/CKeyboard.h"
#include "library/ArpeggioFile.h"
#include "library/CArpeggioLibrary.h"
#include "library/CUFile.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using libtest::readBytes;
using libtest::writeBytes;

// The ids from 0xD000 on are consecutive, so kMode is kArp + 1 and kTrigger is kArp + 2.
// FileFollowsTheLayout relies on that when it sets eight values through kArp + i.
constexpr int kArp = 0xD000;
constexpr int kMode = 0xD001;
constexpr int kTrigger = 0xD002;

// Stands in for the synth behind the library. `timbre` picks which of the two arpeggiators the
// library edits, so a test switches timbre just by assigning it, and `updates` counts the view
// refreshes asked for.
class FakeEngine : public ArpeggioLibraryHost {
  public:
    int currentTimbre() const override { return timbre; }
    CIPolyArpeggiator* editedArpeggiator() override { return &arpeggiators[timbre]; }
    void postUpdateView() override { ++updates; }

    CIPolyArpeggiator arpeggiators[2];
    int timbre = 0;
    int updates = 0;
};

// A pattern that differs from the default in every lane; `seed` makes patterns distinct.
void shape(CIPolyArpeggiator& arp, int seed) {
    // The name comes from the seed, not from the file name a test saves under, so the two differ
    // in stored files.
    std::snprintf(arp.m_sArpeggioName, sizeof arp.m_sArpeggioName, "Pattern %d", seed);
    // Seeds 0 to 4 give the modes 0, 0.25, 0.5, 0.75 and 1, then repeat; seed 7 gives 0.5. The
    // on/off state and the trigger are left alone, so a caller can choose them before saving.
    arp.setValue(kMode, 0.25f * (seed % 5));
    // Lengths run from 3 to 22, inside the 32 steps. The loop below still fills every step, so the
    // ones past the length are tested too.
    arp.iLength = static_cast<int16_t>(3 + seed % 20);
    for (int i = 0; i < CIPolyArpeggiator::kSteps; ++i) {
        arp.baTie[i] = (i + seed) % 3 == 0;
        arp.baAccent[i] = (i + seed) % 5 == 0;
        // Transpose stays within -6 to 6, order within 1 to 8 and octave within -2 to 2. With seed
        // 7, step 2 gets 14 % 13 - 6 = -5, order 9 % 8 + 1 = 2 and octave 9 % 5 - 2 = 2.
        arp.iaTranspose[i] = static_cast<int16_t>((i * seed) % 13 - 6);
        arp.iaOrder[i] = static_cast<int16_t>((i + seed) % 8 + 1);
        arp.iaOctave[i] = static_cast<int16_t>((i + seed) % 5 - 2);
    }
}

// Compares the length, the mode and whole lanes, including steps past the length. The name, on/off
// state and trigger are left out, because a load may rightly leave the last two different from the
// file.
bool samePattern(const CIPolyArpeggiator& a, const CIPolyArpeggiator& b) {
    return a.iLength == b.iLength && a.iARP_MODE == b.iARP_MODE &&
           std::memcmp(a.baTie, b.baTie, sizeof a.baTie) == 0 &&
           std::memcmp(a.baAccent, b.baAccent, sizeof a.baAccent) == 0 &&
           std::memcmp(a.iaTranspose, b.iaTranspose, sizeof a.iaTranspose) == 0 &&
           std::memcmp(a.iaOrder, b.iaOrder, sizeof a.iaOrder) == 0 &&
           std::memcmp(a.iaOctave, b.iaOctave, sizeof a.iaOctave) == 0;
}

// Each test gets a fresh container folder, engine and library. Members are built in the order
// declared, so `engine` has to stay above `lib`, which is constructed from it.
class ArpeggioLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::setLogQuiet(true);
        // Some tests put files here with writeBytes before any save, so the folder has to exist
        // from the start.
        fs::create_directories(folder());
    }
    void TearDown() override { morv::setLogQuiet(false); }

    fs::path folder() const { return dir.container() / "arpeggios"; }
    fs::path fileOf(const std::string& name) const { return folder() / (name + ".arp"); }
    // Looks the timbre up on each call: after a test changes engine.timbre, the same expression
    // means the other arpeggiator.
    CIPolyArpeggiator& arp() { return engine.arpeggiators[engine.timbre]; }
    // Saves a distinct pattern under `name` and returns it.
    void store(const std::string& name, int seed) {
        // The whole arpeggiator is copied and put back, so storing files does not disturb the
        // pattern being edited. The library's current name is not put back: after store() it is
        // the name just saved.
        CIPolyArpeggiator keep = arp();
        shape(arp(), seed);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(lib.saveArpeggio(name));
        arp() = keep;
    }

    TempDir dir;
    FakeEngine engine;
    CArpeggioLibrary lib{engine};
};

// ---------------------------------------------------------------- the file

void putInt(std::string& out, uint32_t v) {
    // Lowest byte first whatever the machine's byte order: 32 becomes 20 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// Negative values come out as 16-bit two's complement, lowest byte first: -200 is FF38 in hex,
// written as 38 FF.
void putWord(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the bit pattern of the float, so 0.5 (3F000000 in hex) gives the bytes 00 00 00 3F.
void putFloat(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putInt(out, v);
}

// Builds the expected file by hand rather than reading it back through the library, so a mistake
// made alike in saving and loading cannot hide. The parts are 8 bytes of tags, 4 for the integer,
// 32 for the name, 32 for eight floats, 2 for the length and 5 lanes of 64, which makes 398.
TEST_F(ArpeggioLibrary, FileFollowsTheLayout) {
    CIPolyArpeggiator& a = arp();
    std::strcpy(a.m_sArpeggioName, "Walk");
    const float values[8] = {0.0f, 0.25f, 0.5f, 0.75f, 0.3f, 0.6f, 0.9f, 0.0f};
    for (int i = 0; i < 8; ++i) a.setValue(kArp + i, values[i]);
    a.iLength = 5;
    // The steps are edited after the reset. Those left untouched are expected to hold no tie, no
    // accent, transpose 0, octave 0 and the orders 1 to 8 repeating, and the length set above has
    // to survive.
    a.reset();
    a.baTie[1] = true;
    a.baAccent[31] = true;
    a.iaTranspose[0] = CIPolyArpeggiator::kRest;
    a.iaTranspose[3] = 7;
    a.iaOctave[4] = -2;
    ASSERT_TRUE(lib.saveArpeggio("Walk"));

    std::string expected = "ARP ARPG";
    putInt(expected, 32);
    // The name field is always 32 bytes: four letters and 28 zeros.
    expected += std::string("Walk") + std::string(28, '\0');
    for (float v : values) putFloat(expected, v);
    putWord(expected, 5);
    for (int i = 0; i < 32; ++i) putWord(expected, i == 1);
    for (int i = 0; i < 32; ++i) putWord(expected, i == 31);
    // A rest has no flag of its own in the file; kRest is stored in the transpose lane as -200.
    for (int i = 0; i < 32; ++i) putWord(expected, i == 0 ? -200 : i == 3 ? 7 : 0);
    for (int i = 0; i < 32; ++i) putWord(expected, i % 8 + 1);
    for (int i = 0; i < 32; ++i) putWord(expected, i == 4 ? -2 : 0);
    // Checked first, so a wrong size is reported as such instead of as a long byte mismatch.
    ASSERT_EQ(expected.size(), morv::kArpeggioFileBytes);
    EXPECT_EQ(readBytes(fileOf("Walk")), expected);
    EXPECT_EQ(lib.m_sArpeggioName, "Walk");
    EXPECT_EQ(engine.updates, 1);
}

TEST_F(ArpeggioLibrary, LoadingKeepsTheArpeggiatorRunningAndItsTrigger) {
    store("Pattern", 7);             // stored with the arpeggio off and the standard trigger
    arp().setValue(kArp, 0.5f);      // on
    arp().setValue(kTrigger, 1.0f);  // key sync
    ASSERT_TRUE(lib.loadArpeggio(1, "Pattern"));

    CIPolyArpeggiator expected;
    shape(expected, 7);
    EXPECT_TRUE(samePattern(arp(), expected));
    // The file holds "off" and the standard trigger, so selections 1 and 2 can only be the ones
    // set before the load.
    EXPECT_EQ(arp().getSelectionValue(kArp), 1);
    EXPECT_EQ(arp().getSelectionValue(kTrigger), 2);
    EXPECT_FLOAT_EQ(arp().getValue(kArp), 0.5f);
    EXPECT_TRUE(arp().isOn());
}

// A chord the arpeggio latched ("Hold", or the hold trigger) goes on playing when another
// pattern is picked, whatever on/off state the file was saved with.
TEST_F(ArpeggioLibrary, LoadingKeepsTheLatchedKeys) {
    // One way of latching a chord, paired with the on/off value the file was saved with.
    struct Case {
        float storedArp;  // "Arp" of the file
        float arp, trigger;
    };
    // The first two rows latch through "Hold" (1.0) with the standard trigger, the last two
    // through the hold trigger with the arpeggio merely on (0.5). The files are stored off, on,
    // off and on "Hold".
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedArp << " " << c.arp << " " << c.trigger);
        // Set before store(), whose shape() does not touch this value, so it goes into the file as
        // it is.
        arp().setValue(kArp, c.storedArp);
        store("Pattern", 3);
        CKeyboard keys;
        arp().attach(nullptr, &keys, 0, nullptr);
        arp().setValue(kArp, c.arp);
        arp().setValue(kTrigger, c.trigger);
        // All three keys go down before the first is released, so they are latched as one chord.
        for (int note : {60, 64, 67}) keys.InsertNote(0, note, 100);
        for (int note : {60, 64, 67}) keys.DeleteNote(0, note);
        ASSERT_TRUE(lib.loadArpeggio(1, "Pattern"));
        for (int note : {60, 64, 67}) EXPECT_EQ(keys.iaKeyboard[0][note], CKeyboard::kKeyRemembered) << note;
        // `keys` dies at the end of this round, so the arpeggiator must let go of its pointer
        // first.
        arp().attach(nullptr, nullptr, 0, nullptr);
    }
}

TEST_F(ArpeggioLibrary, BrokenFilesLoadNothing) {
    store("Good", 3);
    const std::string good = readBytes(fileOf("Good"));
    // Each case breaks the good file differently: 200 of its 398 bytes, a wrong first tag, the
    // first tag missing so that it starts at "ARPG", and no bytes at all.
    const std::pair<const char*, std::string> cases[] = {
        {"Cut", good.substr(0, 200)},
        {"Foreign", "XXXX" + good.substr(4)},
        {"Chunk only", good.substr(4)},
        {"Empty", ""},
    };
    // Seed 11 differs from the stored seed 3, so even a partly applied load would show in the
    // comparison.
    shape(arp(), 11);
    const CIPolyArpeggiator before = arp();
    for (const auto& [name, bytes] : cases) {
        writeBytes(fileOf(name), bytes);
        EXPECT_FALSE(lib.loadArpeggio(1, name)) << name;
        EXPECT_TRUE(samePattern(arp(), before)) << name;
    }
    EXPECT_FALSE(lib.loadArpeggio(1, "Missing"));
}

// ---------------------------------------------------------------- the list

TEST_F(ArpeggioLibrary, ListHoldsTheEmbeddedArpeggioThenTheFiles) {
    EXPECT_EQ(lib.getArpList(), std::vector<std::string>{CArpeggioLibrary::kEmbeddedName});
    // Stored out of order on purpose. Digits have to sort by value, as plain text order would put
    // "x10" before "x2".
    for (const char* name : {"b", "A", "x10", "x2"}) store(name, 1);
    writeBytes(folder() / "notes.txt", "x");
    // A folder with the right extension must not be listed any more than a file with the wrong
    // one.
    fs::create_directories(folder() / "folder.arp");
    EXPECT_EQ(lib.getArpList(),
              (std::vector<std::string>{CArpeggioLibrary::kEmbeddedName, "A", "b", "x2", "x10"}));
    ASSERT_NE(lib.getObjectList(), nullptr);
    EXPECT_EQ(lib.getObjectList()->size(), 5u);
    EXPECT_EQ(lib.getObjectIDName(), "Arpeggios");
}

TEST_F(ArpeggioLibrary, StepsWrapAndComeBackToTheSoundsOwnPattern) {
    store("One", 1);
    store("Two", 2);
    // The sound brings its own arpeggio: it becomes entry 0 and current.
    shape(arp(), 9);
    // `out` and `in` work on this one buffer, so it must outlive both; what the arpeggiator saves
    // is what it then loads as a sound's own chunk.
    std::string chunk(512, '\0');
    CUFile out;
    out.setMemory(chunk.data(), 512);
    arp().save(0, &out);
    const CIPolyArpeggiator embedded = arp();
    // Attaches the library to the arpeggiator, so that the preset load below can hand it the
    // sound's pattern as entry 0.
    arp().attach(nullptr, nullptr, 0, &lib);
    // A leftover copy source, which the load has to clear.
    lib.m_PopupObjectSource = 3;
    CUFile in;
    in.setMemory(chunk.data(), 512);
    ASSERT_EQ(arp().loadFromPreset(0, &in, 302), 1);
    EXPECT_EQ(lib.getObjectNo(), 0);
    EXPECT_EQ(lib.m_PopupObjectSource, 0u);
    EXPECT_EQ(lib.m_sArpeggioName, CArpeggioLibrary::kEmbeddedName);

    // Selecting goes by position in the list last built, here the embedded entry, "One" and "Two",
    // so it has to be built first.
    lib.getArpList();
    ASSERT_TRUE(lib.selectObject(2));
    EXPECT_EQ(lib.getObjectName(), "Two");
    EXPECT_EQ(lib.m_sArpeggioName, "Two");
    ASSERT_TRUE(lib.nextObject());  // from the last entry to the sound's own
    EXPECT_EQ(lib.getObjectNo(), 0);
    EXPECT_TRUE(samePattern(arp(), embedded));
    EXPECT_EQ(lib.m_sArpeggioName, "Two");  // the name stays
    ASSERT_TRUE(lib.prevObject());          // from entry 0 to the last
    EXPECT_EQ(lib.getObjectName(), "Two");
    ASSERT_TRUE(lib.prevObject());
    EXPECT_EQ(lib.m_sArpeggioName, "One");
    CIPolyArpeggiator one;
    shape(one, 1);
    EXPECT_TRUE(samePattern(arp(), one));
}

TEST_F(ArpeggioLibrary, NumberNeverPointsPastTheList) {
    store("A", 1);
    store("B", 2);
    store("C", 3);
    lib.getArpList();
    // Four entries have the numbers 0 to 3, so 4 is the first one past the end, and the refusal
    // leaves the number alone.
    EXPECT_FALSE(lib.selectObject(4));
    EXPECT_EQ(lib.getObjectNo(), 0);

    // A file before the current one goes: the number follows its name.
    ASSERT_TRUE(lib.selectObject(3));
    fs::remove(fileOf("A"));
    lib.getArpList();
    // With "A" gone, "C" moves from position 3 to 2.
    EXPECT_EQ(lib.getObjectNo(), 2);
    EXPECT_EQ(lib.getObjectName(), "C");

    // The current one goes too, and the list is shorter than its number.
    fs::remove(fileOf("C"));
    fs::remove(fileOf("B"));
    lib.getArpList();
    EXPECT_EQ(lib.getObjectNo(), 0);

    // A stale number from before a rebuild: steps stay within the list.
    store("D", 4);
    lib.getArpList();
    for (bool next : {true, false}) {
        // Written directly, since selectObject would refuse it: the list now has two entries.
        lib.m_iArpeggioNo = 9;
        next ? lib.nextObject() : lib.prevObject();
        EXPECT_GE(lib.getObjectNo(), 0);
        EXPECT_LT(lib.getObjectNo(), 2);
        EXPECT_LT(static_cast<size_t>(lib.getObjectNo()), lib.m_ArpList.size());
    }
    // An entry whose file went steps on without changing the name.
    lib.m_sArpeggioName = "kept";
    // The list is not rebuilt, so "D" is still entry 1. The step moves there, the load fails, and
    // the number advances while the name does not.
    fs::remove(fileOf("D"));
    lib.m_iArpeggioNo = 0;
    EXPECT_FALSE(lib.nextObject());
    EXPECT_EQ(lib.getObjectNo(), 1);
    EXPECT_EQ(lib.m_sArpeggioName, "kept");
}

// ---------------------------------------------------------------- files

// A second duplicate takes the next free name: the first copy, edited since, stays.
TEST_F(ArpeggioLibrary, DuplicateNeverWritesOverAnEarlierCopy) {
    store("Bass Walk", 5);
    // Another seed than the original, so that overwriting this copy would change its bytes.
    store("Bass Walk copy", 7);
    const auto edited = readBytes(fileOf("Bass Walk copy"));
    ASSERT_TRUE(lib.duplicateArpeggio("Bass Walk"));
    EXPECT_EQ(readBytes(fileOf("Bass Walk copy")), edited);
    // Equal to the last byte, so the name stored inside the file is not changed to the copy's
    // name.
    EXPECT_EQ(readBytes(fileOf("Bass Walk copy 2")), readBytes(fileOf("Bass Walk")));
    EXPECT_EQ(lib.m_sArpeggioName, "Bass Walk copy 2");
}

TEST_F(ArpeggioLibrary, DuplicateSaveObjectAndRemove) {
    store("Bass Walk", 5);
    ASSERT_TRUE(lib.duplicateArpeggio("Bass Walk"));
    EXPECT_EQ(readBytes(fileOf("Bass Walk copy")), readBytes(fileOf("Bass Walk")));
    EXPECT_EQ(lib.m_sArpeggioName, "Bass Walk copy");
    EXPECT_FALSE(lib.duplicateArpeggio(""));
    EXPECT_FALSE(lib.duplicateArpeggio("Missing"));
    EXPECT_FALSE(fs::exists(fileOf("Missing copy")));

    lib.getArpList();
    EXPECT_FALSE(lib.saveObject(0));  // the sound's own arpeggio is not a file
    // The list is the embedded entry, "Bass Walk" and "Bass Walk copy", so 3 is past its end.
    EXPECT_FALSE(lib.saveObject(3));
    shape(arp(), 8);
    ASSERT_TRUE(lib.saveObject(1));
    CIPolyArpeggiator check;
    // Timbre B starts from a default pattern, so seed 8 can only reach it through the file just
    // saved.
    engine.arpeggiators[1] = check;
    engine.timbre = 1;
    ASSERT_TRUE(lib.loadArpeggio(1, "Bass Walk"));
    shape(check, 8);
    EXPECT_TRUE(samePattern(arp(), check));

    // Timbre B has a name of its own.
    EXPECT_TRUE(lib.removeArpeggio("Bass Walk"));
    EXPECT_FALSE(fs::exists(fileOf("Bass Walk")));
    // Removing a file clears the name of the timbre being edited, B here, and leaves A's even
    // though it is the same.
    EXPECT_TRUE(lib.m_sArpeggioNameB.empty());
    EXPECT_EQ(lib.m_sArpeggioName, "Bass Walk");  // saving over entry 1 made it timbre A's
}

TEST_F(ArpeggioLibrary, DeletingAnEntryKeepsTheListAndTheNumberInStep) {
    // One deletion and the state it must leave. Numbers are positions in the list; a currentAfter
    // of -1 means no entry is current, and the name is then empty.
    struct Case {
        const char* what;
        unsigned deleted;
        int current;  // before the delete
        bool done;
        std::vector<std::string> list;
        int currentAfter;
        const char* nameAfter;
    };
    const std::string embedded = CArpeggioLibrary::kEmbeddedName;
    const Case cases[] = {
        {"the sound's own arpeggio", 0, 2, false, {embedded, "A", "B", "C"}, 2, "B"},
        {"an entry before the current one", 1, 3, true, {embedded, "B", "C"}, 2, "C"},
        {"an entry after the current one", 3, 1, true, {embedded, "A", "B"}, 1, "A"},
        {"the current entry", 2, 2, true, {embedded, "A", "C"}, -1, ""},
        {"an entry while the sound's own plays", 1, 0, true, {embedded, "B", "C"}, 0, CArpeggioLibrary::kEmbeddedName},
        {"past the end", 4, 1, false, {embedded, "A", "B", "C"}, 1, "A"},
    };
    // Every round stores all three files anew and removes what is left at its end, so the rows do
    // not depend on each other.
    for (const Case& c : cases) {
        for (const char* name : {"A", "B", "C"}) store(name, 1);
        lib.getArpList();
        ASSERT_TRUE(lib.selectObject(unsigned(c.current))) << c.what;
        EXPECT_EQ(lib.deleteObject(c.deleted), c.done) << c.what;
        // Compared before any new listing, so deleteObject itself has to have updated the list.
        EXPECT_EQ(lib.m_ArpList, c.list) << c.what;
        EXPECT_EQ(lib.getObjectNo(), c.currentAfter) << c.what;
        EXPECT_EQ(lib.m_sArpeggioName, c.nameAfter) << c.what;
        // The folder agrees with the list, so the next listing changes nothing.
        const std::vector<std::string> shown = lib.m_ArpList;
        lib.getArpList();
        EXPECT_EQ(lib.m_ArpList, shown) << c.what;
        for (const char* name : {"A", "B", "C"}) fs::remove(fileOf(name));
    }
}

TEST_F(ArpeggioLibrary, AFileThatWentElsewhereStillLeavesTheList) {
    store("A", 1);
    store("B", 2);
    lib.getArpList();
    fs::remove(fileOf("A"));
    // Entry 1 is still "A" in the list, and deleting it succeeds although there is no file left to
    // remove.
    EXPECT_TRUE(lib.deleteObject(1));
    EXPECT_EQ(lib.m_ArpList, (std::vector<std::string>{CArpeggioLibrary::kEmbeddedName, "B"}));
    EXPECT_TRUE(fs::exists(fileOf("B")));
}

TEST_F(ArpeggioLibrary, RenameSavesBeforeItDeletes) {
    store("Old", 2);
    const std::string old = readBytes(fileOf("Old"));
    lib.getArpList();
    EXPECT_FALSE(lib.renameObject("New"));  // entry 0 is not a file
    ASSERT_TRUE(lib.selectObject(1));
    ASSERT_TRUE(lib.renameObject("New"));
    // The bytes match in full, so renaming changes the file name but not the name stored inside.
    EXPECT_EQ(readBytes(fileOf("New")), old);
    EXPECT_FALSE(fs::exists(fileOf("Old")));
    EXPECT_EQ(lib.m_sArpeggioName, "New");
}

TEST_F(ArpeggioLibrary, RenameNeverReplacesAnotherArpeggio) {
    store("Mine", 2);
    store("Theirs", 5);
    const std::string mine = readBytes(fileOf("Mine")), theirs = readBytes(fileOf("Theirs"));
    lib.getArpList();
    ASSERT_TRUE(lib.selectObject(1));
    ASSERT_EQ(lib.m_sArpeggioName, "Mine");
    EXPECT_FALSE(lib.renameObject("Theirs"));
    EXPECT_EQ(readBytes(fileOf("Mine")), mine);
    EXPECT_EQ(readBytes(fileOf("Theirs")), theirs);
    EXPECT_EQ(lib.m_sArpeggioName, "Mine");
    // The target exists here too, but it is the entry itself, so it must be neither refused as
    // taken nor deleted after the save.
    EXPECT_TRUE(lib.renameObject("Mine"));  // its own name: saved in place
    EXPECT_TRUE(fs::exists(fileOf("Mine")));
}

TEST_F(ArpeggioLibrary, FailingDiskKeepsFilesAndNames) {
    store("Old", 2);
    const std::string old = readBytes(fileOf("Old"));
    lib.getArpList();
    ASSERT_TRUE(lib.selectObject(1));
    // Makes the edited pattern differ from the file, so any write that got through would show in
    // the bytes.
    shape(arp(), 6);
    {
        // Eight bytes are far too few for a 398-byte file, so each save fails midway. The limit is
        // confined to this block, as the 12 bytes written further down would exceed it.
        libtest::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(lib.saveArpeggio("Old"));
        EXPECT_FALSE(lib.saveArpeggio("Other"));
        // The save under the new name fails, so the old file must not be deleted.
        EXPECT_FALSE(lib.renameObject("Renamed"));
    }
    EXPECT_EQ(readBytes(fileOf("Old")), old);
    EXPECT_FALSE(fs::exists(fileOf("Other")));
    EXPECT_FALSE(fs::exists(fileOf("Renamed")));
    EXPECT_EQ(lib.m_sArpeggioName, "Old");
    // A failed save must also clear away its temporary file.
    EXPECT_EQ(libtest::temporariesIn(folder()), 0);

    // A file standing where the folder should be.
    fs::remove_all(folder());
    // With a plain file at this path the folder can be neither used nor created, so the save has
    // to fail and keep the name.
    writeBytes(folder(), "not a folder");
    EXPECT_FALSE(lib.saveArpeggio("Other"));
    EXPECT_EQ(lib.m_sArpeggioName, "Old");
}

TEST_F(ArpeggioLibrary, NamesStayInTheFolder) {
    // This is where "../evil" would lead from inside the folder once the extension is added.
    const fs::path outside = dir.container() / "evil.arp";
    writeBytes(outside, "precious");
    store("Mine", 1);
    lib.getArpList();
    // Gives renameObject a real entry to work on, so its refusals below come from the names and
    // not from entry 0.
    ASSERT_TRUE(lib.selectObject(1));
    for (const char* name : {"../evil", "a/b", "", "..", "."}) {
        EXPECT_FALSE(lib.saveArpeggio(name)) << name;
        EXPECT_FALSE(lib.loadArpeggio(1, name)) << name;
        EXPECT_FALSE(lib.removeArpeggio(name)) << name;
        EXPECT_FALSE(lib.renameObject(name)) << name;
    }
    EXPECT_EQ(readBytes(outside), "precious");
    EXPECT_TRUE(fs::exists(fileOf("Mine")));
    EXPECT_EQ(lib.m_sArpeggioName, "Mine");
}

TEST_F(ArpeggioLibrary, OtherPopupListsShowNothing) {
    store("A", 1);
    lib.getArpList();
    // Set by hand so that the 0 from getObjectNo below is seen to come from the other popup list
    // being active, while the stored number stays 1.
    lib.m_iArpeggioNo = 1;
    lib.m_PopupObjectID = 1;
    EXPECT_EQ(lib.getObjectList(), nullptr);
    EXPECT_EQ(lib.getObjectIDName(), "");
    EXPECT_EQ(lib.getObjectNo(), 0);
    EXPECT_EQ(lib.getObjectName(), "");
    EXPECT_FALSE(lib.selectObject(1));
    EXPECT_FALSE(lib.nextObject());
    EXPECT_FALSE(lib.prevObject());
    EXPECT_FALSE(lib.saveObject(1));
    EXPECT_FALSE(lib.renameObject("B"));
    // Returns nothing to check, so the source staying 0 shows that the copy was ignored.
    lib.copyObject(1);
    EXPECT_EQ(lib.m_PopupObjectSource, 0u);
    EXPECT_EQ(lib.m_iArpeggioNo, 1);
}

}  // namespace
