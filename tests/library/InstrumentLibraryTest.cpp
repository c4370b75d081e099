// The instrument library on a temporary shared container: lists and their order, loading by
// file and by name with the names and folders it sets, saving, moving and renaming that
// keep exactly one copy and survive a failing disk, stepping, MIDI program and bank, random
// sounds, and the first start. The engine is a fake whose "sound" is a short text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "library/CArpeggioLibrary.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"
#include "library/LibrarySort.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using libtest::readBytes;
using libtest::writeBytes;
using Target = InstrumentLibraryHost::Target;

// The fake's container: "MORV" and the sound's text as a counted string.
class FakeEngine : public InstrumentLibraryHost, public ArpeggioLibraryHost {
  public:
    // The hook runs before anything can be refused, while the read counter rises only after the
    // text was read whole. A refused or cut file therefore leaves the counter and both sounds
    // alone. A whole sound sets A and B to the same text, and a single-timbre target sets just its
    // own.
    bool readInstrument(CUFile& file, int version, Target target) override {
        if (onRead) onRead();
        if (refuseReads || !file.takeItem("MORV")) return false;
        std::string text;
        if (!file.readString(text)) return false;
        ++reads;
        lastVersion = version;
        if (target != Target::TimbreB) soundA = text;
        if (target != Target::TimbreA) soundB = text;
        return true;
    }
    // The fake refuses each legacy preset, so in these tests a ".fxp" file is an entry that is
    // found and listed but does not load.
    bool readLegacyPreset(CUFile&, Target) override { return false; }
    // Only timbre A's text is written. Tests therefore set soundA before a save and compare the
    // file with instrumentBytes of that text.
    bool writeInstrument(CUFile& file) override { return file.writeItem("MORV") && file.writeString(soundA); }
    void resetToInitialSound() override { soundA = soundB = "initial"; }
    int currentTimbre() const override { return timbre; }
    void setCurrentTimbre(int t) override { timbre = t; }
    int timbralMode() const override { return mode; }
    void restartMasterFade() override { ++fades; }
    // Posted views are recorded as letters in one string, so a test checks which were posted and
    // in what order with one comparison: "NU" is a new preset view followed by an update.
    void postNewPresetView() override { posts += "N"; }
    void postUpdateView() override { posts += "U"; }
    void midiControllerReceived() override { ++midiChanges; }
    void switchForRandomSound() override { ++switches; }
    bool editedPartUsesWavetables() const override { return wavetables; }
    void setRandomWavetable() override { ++randomWavetables; }
    CIPolyArpeggiator* editedArpeggiator() override { return &arpeggiators[timbre]; }

    std::string soundA = "before A", soundB = "before B", posts;
    int timbre = 0, mode = 0, reads = 0, fades = 0, midiChanges = 0, switches = 0;
    int randomWavetables = 0, lastVersion = 0;
    // Setting refuseReads makes a well-formed file fail inside the engine, after the library has
    // already opened it and read its header.
    bool wavetables = false, refuseReads = false;
    std::function<void()> onRead;
    CIPolyArpeggiator arpeggiators[2];
};

// Builds byte for byte what the library saves with the fake: file tag, version 302, then the
// container tag and text that writeInstrument puts out. The 512 bytes are working space, cut to
// the position reached, so a sound's text has to stay short enough to fit with its headers.
std::string instrumentBytes(const std::string& sound) {
    std::string bytes(512, '\0');
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    f.writeItem("mMRV");
    f.writeInt(302);
    f.writeItem("MORV");
    f.writeString(sound);
    bytes.resize(f.position());
    return bytes;
}

// These are 64 bytes: the tag that marks a legacy preset and 60 zeros. It is enough to be taken
// for one by its content, whatever the extension says.
const std::string kLegacyBytes = std::string("CcnK") + std::string(60, '\0');

class InstrumentLibrary : public ::testing::Test {
  protected:
    // Many tests provoke failed loads and saves, so the log is silenced for each test and switched
    // back on in TearDown.
    void SetUp() override { morv::setLogQuiet(true); }
    void TearDown() override { morv::setLogQuiet(false); }

    fs::path root() const { return dir.container() / "instruments"; }
    // Writes an instrument (or any bytes) below "instruments".
    fs::path put(const std::string& relative, const std::string& sound) {
        // The relative path is joined as it stands, so a test can also place a file beside
        // "instruments" by starting it with "../".
        writeBytes(root() / relative, instrumentBytes(sound));
        return root() / relative;
    }
    fs::path putRaw(const std::string& relative, const std::string& bytes) {
        writeBytes(root() / relative, bytes);
        return root() / relative;
    }
    // Checks the three texts of both timbres together, so a load that touches the timbre it should
    // leave alone fails here too.
    void expectNames(const std::string& name, const std::string& print, const std::string& folder,
                     const std::string& nameB, const std::string& printB, const std::string& folderB) {
        EXPECT_EQ(lib.presetName, name);
        EXPECT_EQ(lib.presetPrintName, print);
        EXPECT_EQ(lib.presetFolder, folder);
        EXPECT_EQ(lib.presetNameB, nameB);
        EXPECT_EQ(lib.presetPrintNameB, printB);
        EXPECT_EQ(lib.presetFolderB, folderB);
    }

    // The order of these members matters: the libraries take references to the engine and to each
    // other, and members are built from top to bottom and destroyed in reverse. The temporary
    // container comes first, so it outlives everything that works in it.
    TempDir dir;
    FakeEngine engine;
    CArpeggioLibrary arpeggios{engine};
    CInstrumentLibrary lib{engine, &arpeggios};
};

// ---------------------------------------------------------------- order

TEST(LibrarySort, BrowserOrder) {
    struct Case {
        const char* a;
        const char* b;
    };
    // Each a sorts before b.
    const Case cases[] = {
        {"x2.morv", "x10.morv"},              // digits by value
        {"apple.morv", "Banana.morv"},        // case
        {".Deep.morv.icloud", "deep1.morv"},  // a placeholder sorts under its file's name
        {"deep1.morv", "Deep2.morv"},
        {"\xC3\x89lan.morv", "Epsilon.morv"},  // accents: "Élan" as "elan"
        {"\xEF\xBC\xA2.morv", "c.morv"},       // width: a fullwidth "B"
        {"x02.morv", "x2.morv"},               // equal but for the bytes: still a fixed order
        {"Deep.morv", "deep.morv"},
    };
    // Each pair is compared both ways round, because a sort needs an order whose sign flips when
    // the arguments are swapped. A tie broken in one direction only would pass the first check and
    // fail the second.
    for (const Case& c : cases) {
        EXPECT_LT(morv::urlSort(c.a, c.b), 0) << c.a << " / " << c.b;
        EXPECT_GT(morv::urlSort(c.b, c.a), 0) << c.b << " / " << c.a;
    }
    // urlSort looks at the file name and not at the folders before it, so the same name in two
    // folders is a tie. compareCaseInsensitive takes the whole text, folders included.
    EXPECT_EQ(morv::urlSort("/a/Same.morv", "/b/Same.morv"), 0);
    EXPECT_LT(morv::compareCaseInsensitive("bass/Acid", "Bass/deep"), 0);
    EXPECT_LT(morv::compareCaseInsensitive("x10", "x2"), 0);  // no numeric order in the list of all presets
}

// ---------------------------------------------------------------- lists

TEST_F(InstrumentLibrary, ListsHoldEveryFileInTheirOrder) {
    put("Factory/Bass/Deep.morv", "deep");
    put("Factory/Lead.morv", "lead");
    put("Factory/pad.morv", "pad");
    // An empty folder separates the two kinds of list: it adds nothing to the list of all presets
    // but appears in the listing of "Factory/".
    fs::create_directories(root() / "Factory/Keys");
    put("User/lead2.morv", "lead2");
    putRaw("User/.hidden", "x");
    putRaw("User/notes.txt", "x");

    lib.loadAllPresets();
    // The list of all presets goes down into subfolders and shows paths without their extension,
    // so "notes.txt" appears as "User/notes". The leading dot of ".hidden" does not start an
    // extension, and the name stays whole.
    EXPECT_EQ(lib.presetsContentAll,
              (std::vector<std::string>{"Factory/Bass/Deep", "Factory/Lead", "Factory/pad", "User/.hidden",
                                        "User/lead2", "User/notes"}));
    EXPECT_EQ(lib.presetsAllURLs.size(), 6u);
    // The factory list holds the files directly in "Factory" and leaves out
    // "Factory/Bass/Deep.morv", which lies one level deeper.
    EXPECT_EQ(lib.presetsFactoryURLs,
              (std::vector<fs::path>{root() / "Factory/Lead.morv", root() / "Factory/pad.morv"}));
    EXPECT_EQ(lib.presetsFolderURLs, lib.presetsFactoryURLs);

    // This listing covers a single level, with folders and files in one list, and it keeps the
    // extensions because the entries are full paths.
    EXPECT_EQ(lib.loadInstruments("Factory/"),
              (std::vector<fs::path>{root() / "Factory/Bass", root() / "Factory/Keys",
                                     root() / "Factory/Lead.morv", root() / "Factory/pad.morv"}));
    EXPECT_EQ(lib.instrumentsList.size(), 4u);
    // A folder that climbs out of "instruments" or is absolute gives an empty list, even where the
    // folder exists on the disk.
    EXPECT_TRUE(lib.loadInstruments("../").empty());
    EXPECT_TRUE(lib.loadInstruments("/etc/").empty());
}

// The "instruments" folder does not exist here. Listing has to cope with that, and stepping
// through an empty list has to end with false.
TEST_F(InstrumentLibrary, ListingWithoutLibraryIsEmpty) {
    lib.loadAllPresets();
    EXPECT_TRUE(lib.presetsContentAll.empty());
    EXPECT_TRUE(lib.presetsFactoryURLs.empty());
    EXPECT_FALSE(lib.loadNextInstrument());
    EXPECT_FALSE(lib.loadFirstInstrument());
}

// ---------------------------------------------------------------- loading

TEST_F(InstrumentLibrary, LoadingAFileSetsNamesAndFolders) {
    const fs::path lead = put("User/Lead.morv", "lead sound");
    // The second argument marks an import. Without it the library takes the folder from the file's
    // place below "instruments"; with it, the folders stay and only the printed name tells of the
    // import.
    ASSERT_TRUE(lib.loadInstrumentFromURL(lead, false));
    EXPECT_EQ(lib.presetName, "Lead");
    EXPECT_EQ(lib.presetPrintName, "Lead");
    EXPECT_EQ(lib.presetFolder, "User/");
    EXPECT_EQ(lib.presetFolderB, "User/");
    EXPECT_EQ(engine.soundA, "lead sound");
    // A file holds the whole sound, so with timbre A edited the load sets both timbres, and both
    // folders follow.
    EXPECT_EQ(engine.soundB, "lead sound");
    EXPECT_EQ(engine.lastVersion, 302);
    EXPECT_EQ(engine.posts, "NU");
    EXPECT_EQ(engine.fades, 1);
    // The sound brings its own arpeggio, so both timbres show the name for an embedded one and not
    // that of an arpeggio file loaded earlier.
    EXPECT_EQ(arpeggios.m_sArpeggioName, CArpeggioLibrary::kEmbeddedName);
    EXPECT_EQ(arpeggios.m_sArpeggioNameB, CArpeggioLibrary::kEmbeddedName);

    // An import shows where it came from and keeps the folders.
    lib.presetFolder = lib.presetFolderB = "Keep/";
    ASSERT_TRUE(lib.loadInstrumentFromURL(lead, true));
    EXPECT_EQ(lib.presetPrintName, "Imported: Lead");
    EXPECT_EQ(lib.presetFolder, "Keep/");
    EXPECT_EQ(lib.presetFolderB, "Keep/");

    // A file from outside the library takes the folders below its nearest "instruments".
    const fs::path outside = dir.path() / "elsewhere/instruments/Shared/Bells/Glass.morv";
    writeBytes(outside, instrumentBytes("glass"));
    ASSERT_TRUE(lib.loadInstrumentFromURL(outside, false));
    // The path holds "instruments" outside the container, and what lies between that folder and
    // the file name becomes the preset's folder.
    EXPECT_EQ(lib.presetFolder, "Shared/Bells/");
}

TEST_F(InstrumentLibrary, WithTimbreBEditedOnlyTimbreBChanges) {
    const fs::path lead = put("User/Lead.morv", "lead sound");
    // The edited timbre decides where a plain load goes. With 1 the same call that would replace
    // the whole sound reads the file into timbre B alone.
    engine.timbre = 1;
    ASSERT_TRUE(lib.loadInstrumentFromURL(lead, false));
    expectNames("default", "default", "", "Lead", "Lead", "User/");
    EXPECT_EQ(engine.soundA, "before A");
    EXPECT_EQ(engine.soundB, "lead sound");
    // A load into timbre B posts the update but no new preset view, whereas a load that sets
    // timbre A posts both.
    EXPECT_EQ(engine.posts, "U");
    EXPECT_TRUE(arpeggios.m_sArpeggioName.empty());
    EXPECT_EQ(arpeggios.m_sArpeggioNameB, CArpeggioLibrary::kEmbeddedName);
}

TEST_F(InstrumentLibrary, OneTimbreLoads) {
    const fs::path pad = put("Pads/Warm.morv", "warm");
    // Set to something other than the file's folder, because the two single-timbre loads differ
    // here: timbre A keeps the folder it had, "Mine/", and timbre B takes the file's, "Pads/".
    lib.presetFolder = "Mine/";
    ASSERT_TRUE(lib.loadInstrumentFromURL4TimbreA(pad));
    expectNames("Warm", "Warm", "Mine/", "default B", "default B", "");
    EXPECT_EQ(engine.soundA, "warm");
    EXPECT_EQ(engine.soundB, "before B");
    EXPECT_EQ(engine.posts, "NU");

    engine.posts.clear();
    ASSERT_TRUE(lib.loadInstrumentFromURL4TimbreB(pad));
    expectNames("Warm", "Warm", "Mine/", "Warm", "Warm", "Pads/");
    EXPECT_EQ(engine.soundB, "warm");
    EXPECT_EQ(engine.posts, "U");
}

TEST_F(InstrumentLibrary, LoadThatReadsNothingFailsAndChangesNothing) {
    struct Case {
        const char* what;
        // Each file is made when its turn comes, which also lets a case change the engine, as the
        // refusing one does.
        std::function<fs::path()> make;
    };
    // The cases fail at different depths: no file at all, a wrong tag, a legacy preset under
    // either extension, a folder with an instrument's name, a header cut after 6 of its 8 bytes,
    // no bytes, and an engine that says no at the end.
    const Case cases[] = {
        {"missing file", [&] { return root() / "none.morv"; }},
        {"text file", [&] { return putRaw("notes.morv", "just some text\n"); }},
        {"legacy preset", [&] { return putRaw("Old.fxp", kLegacyBytes); }},
        {"legacy preset named .morv", [&] { return putRaw("Old2.morv", kLegacyBytes); }},
        {"folder",
         [&] {
             fs::create_directories(root() / "Folder.morv");
             return root() / "Folder.morv";
         }},
        {"header only", [&] { return putRaw("Cut.morv", instrumentBytes("x").substr(0, 6)); }},
        {"empty file", [&] { return putRaw("Empty.morv", ""); }},
        {"engine refuses",
         [&] {
             engine.refuseReads = true;
             return put("Refused.morv", "refused");
         }},
    };
    using Loader = std::function<bool(const fs::path&)>;
    // The four ways to load a file share the same promise, so each file is sent through all of
    // them.
    const std::pair<const char*, Loader> loaders[] = {
        {"sound", [&](const fs::path& p) { return lib.loadInstrumentFromURL(p, false); }},
        {"import", [&](const fs::path& p) { return lib.loadInstrumentFromURL(p, true); }},
        {"timbre A", [&](const fs::path& p) { return lib.loadInstrumentFromURL4TimbreA(p); }},
        {"timbre B", [&](const fs::path& p) { return lib.loadInstrumentFromURL4TimbreB(p); }},
    };
    // Two different folders let the check notice a failed load that sets a folder early or copies
    // one timbre's folder to the other.
    lib.presetFolder = "A/";
    lib.presetFolderB = "B/";
    for (const Case& c : cases) {
        engine.refuseReads = false;
        const fs::path file = c.make();
        for (const auto& [loaderName, load] : loaders) {
            EXPECT_FALSE(load(file)) << c.what << " via " << loaderName;
            expectNames("default", "default", "A/", "default B", "default B", "B/");
            EXPECT_EQ(engine.soundA, "before A") << c.what;
            EXPECT_EQ(engine.soundB, "before B") << c.what;
            EXPECT_EQ(engine.posts, "") << c.what << " via " << loaderName;
            // A fade that restarts would be heard, so a failed load must not trigger one either.
            EXPECT_EQ(engine.fades, 0) << c.what;
            EXPECT_TRUE(arpeggios.m_sArpeggioName.empty()) << c.what;
        }
    }
}

TEST_F(InstrumentLibrary, LoadingByNameStaysInTheLibrary) {
    put("User/Lead.morv", "lead");
    // This file is a good instrument. The name "../outside" is therefore refused for where it
    // leads and not because nothing is there.
    writeBytes(dir.container() / "outside.morv", instrumentBytes("outside"));
    // Names are paths below "instruments" without an extension, and the library adds ".morv"
    // itself.
    EXPECT_TRUE(lib.loadInstrument("User/Lead"));
    EXPECT_EQ(engine.soundA, "lead");
    EXPECT_EQ(lib.presetFolder, "User/");

    // Besides paths that leave the library these are names without a file part: the empty one, a
    // bare folder, and one that ends in "..".
    for (const char* name :
         {"../outside", "User/../../outside", "/etc/passwd", "", "User/", "./User/Lead/.."})
        EXPECT_FALSE(lib.loadInstrument(name)) << name;
    EXPECT_EQ(engine.soundA, "lead");

    // The legacy twin is tried when there is no ".morv"; one cut short is refused.
    putRaw("User/Old.fxp", kLegacyBytes);
    EXPECT_FALSE(lib._loadInstrument("User/Old"));
    // The refused twin must not leave its name behind: "Lead" is still the sound that plays.
    EXPECT_EQ(lib.presetName, "Lead");
}

// ---------------------------------------------------------------- saving and files

TEST_F(InstrumentLibrary, SaveWritesTheFileAndCreatesItsFolders) {
    // "Factory/Bass" is not there yet, so the save has to create both levels before it can write.
    engine.soundA = "deep bass";
    lib.presetFolder = "Factory/Bass/";
    ASSERT_TRUE(lib.saveInstrument("Deep"));
    EXPECT_EQ(readBytes(root() / "Factory/Bass/Deep.morv"), instrumentBytes("deep bass"));
    EXPECT_EQ(lib.presetName, "Deep");
    EXPECT_EQ(lib.presetPrintName, "Deep");
    // A save goes through a temporary file beside the target. None may remain once the target is
    // in place.
    EXPECT_EQ(libtest::temporariesIn(root()), 0);

    // Saving again replaces the file.
    engine.soundA = "deeper";
    ASSERT_TRUE(lib.saveInstrument("Deep"));
    EXPECT_EQ(readBytes(root() / "Factory/Bass/Deep.morv"), instrumentBytes("deeper"));
}

// A long name that the folder takes (up to 255 bytes with the extension) used to fail to save:
// the temporary file beside it carries a suffix, and its name went past that limit. Eighty
// CJK characters are 240 bytes.
TEST_F(InstrumentLibrary, LongNamesThatTheFolderTakesAreSaved) {
    std::string cjk;
    for (int i = 0; i < 80; ++i) cjk += "\u97f3";
    // With ".morv" the first name has exactly 255 bytes. The second has 240 + 5 = 245. The third
    // has 240 + 2 + 5 = 247, and its last character takes two bytes, so shortening by bytes could
    // split it.
    const std::string names[] = {std::string(250, 'a'), cjk, std::string(240, 'b') + "\u00e9"};
    fs::create_directories(CArpeggioLibrary::arpeggiosFolder());
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        // The text differs from name to name, so a file left by another round cannot pass for this
        // one.
        engine.soundA = "long " + std::to_string(name.size());
        lib.presetFolder = "User/";
        ASSERT_TRUE(lib.saveInstrument(name));
        EXPECT_EQ(readBytes(root() / "User" / (name + ".morv")), instrumentBytes(engine.soundA));
        // An arpeggio's extension is one byte shorter than an instrument's, so the 250-byte name
        // makes a file name of 254 bytes and still fits.
        if (name.size() + 4 <= 255) {
            engine.arpeggiators[0].iLength = 5;
            ASSERT_TRUE(arpeggios.saveArpeggio(name));
            // The length is changed between saving and loading, so the 5 that comes back can only
            // be the one from the file.
            engine.arpeggiators[0].iLength = 9;
            ASSERT_TRUE(arpeggios.loadArpeggio(1, name));
            EXPECT_EQ(engine.arpeggiators[0].iLength, 5);
        }
    }
    EXPECT_EQ(libtest::temporariesIn(root() / "User"), 0);
    EXPECT_EQ(libtest::temporariesIn(CArpeggioLibrary::arpeggiosFolder()), 0);
}

TEST_F(InstrumentLibrary, NamesAndFoldersThatLeaveTheLibraryAreRefused) {
    fs::create_directories(root());
    // The link lies inside "instruments" but points to the folder above the container. A check of
    // the path's text alone would let "Link/Evil" through; the path has to be resolved to see that
    // it leaves the library.
    fs::create_directory_symlink(dir.path(), root() / "Link");
    const std::pair<const char*, const char*> cases[] = {
        {"", "a/b"},       {"", ".."},
        {"", ""},          {"../", "Evil"},
        {"/tmp/", "Evil"}, {"User/../../", "Evil"},
        {"Link/", "Evil"}, {"Link/Deeper/", "Evil"},
    };
    // Saving, moving and creating a folder have to refuse the same pairs. Note the argument order:
    // createFolder and newInstrument take the name first, moveInstrument the folder.
    for (const auto& [folder, name] : cases) {
        lib.presetFolder = folder;
        EXPECT_FALSE(lib.saveInstrument(name)) << folder << name;
        EXPECT_EQ(lib.moveInstrument(folder, name), CInstrumentLibrary::SaveResult::Failed) << folder << name;
        EXPECT_FALSE(lib.createFolder(name, folder)) << folder << name;
    }
    // newInstrument gets a shorter list of its own, with the paths that climb out or are absolute
    // and the names that are not plain file names.
    for (const auto& [folder, name] : {std::pair{"../", "Evil"}, {"/tmp/", "Evil"}, {"", "a/b"}, {"", ".."}})
        EXPECT_FALSE(lib.newInstrument(name, std::string(folder))) << folder << name;
    EXPECT_EQ(lib.presetName, "default");
    // Nothing was written anywhere outside "instruments".
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path() == dir.container() || entry.path() == dir.container() / "instruments" ||
                    entry.path() == root() / "Link")
            << entry.path();
}

// Saves under each kind of failing disk: false, the old file and the names as they were.
class FailingDisk : public InstrumentLibrary, public ::testing::WithParamInterface<libtest::DiskFault> {
  protected:
    // Runs `save` with the fault in place (a read-only library: "instruments" and every
    // folder in it).
    template <typename Save>
    auto withFault(Save&& save) {
        switch (GetParam()) {
            case libtest::DiskFault::FileSizeLimit: {
                // The limit lasts as long as this object, so the save has to run inside the block.
                // Eight bytes are fewer than an instrument's tag, version and container tag
                // together, so the write breaks off in the middle.
                libtest::FileSizeLimit limit(8);
                return save();
            }
            case libtest::DiskFault::ReadOnlyFolder: {
                // The folders are collected before any permission changes, so the walk through the
                // tree is not disturbed by its own effect.
                std::vector<fs::path> folders{root()};
                for (const auto& entry : fs::recursive_directory_iterator(root()))
                    if (entry.is_directory()) folders.push_back(entry.path());
                // Creating, renaming and deleting entries depend on the folder's write permission
                // and not on the file's, so it is taken from the folders.
                for (const fs::path& folder : folders)
                    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
                auto result = save();
                // Write permission comes back before the result is returned, since later saves and
                // the removal of the temporary folder need it.
                for (const fs::path& folder : folders)
                    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
                return result;
            }
            // Nothing is set up here for this fault. The tests put a file named "Blocked" in the
            // way themselves and aim the save at it.
            case libtest::DiskFault::FileInPlaceOfFolder:
                break;
        }
        return save();
    }
    void SetUp() override {
        InstrumentLibrary::SetUp();
        // Root may write regardless of permission bits, so the save would succeed and the test
        // would fail for no fault of the library.
        if (GetParam() == libtest::DiskFault::ReadOnlyFolder && ::geteuid() == 0)
            GTEST_SKIP() << "a read-only folder does not stop root";
    }
};

TEST_P(FailingDisk, SaveKeepsTheOldFile) {
    const fs::path file = put("User/Lead.morv", "old lead");
    ASSERT_TRUE(lib.loadInstrumentFromURL(file, false));
    engine.soundA = "new lead, much longer than the limit";
    if (GetParam() == libtest::DiskFault::FileInPlaceOfFolder) {
        putRaw("Blocked", "a file, not a folder");
        lib.presetFolder = "Blocked/";
    }
    // The first save would replace an existing file and the second would create one. Both must
    // fail, and a half-written "Other.morv" counts as a failure as much as a damaged "Lead.morv".
    EXPECT_FALSE(withFault([&] { return lib.saveInstrument("Lead"); }));
    EXPECT_FALSE(withFault([&] { return lib.saveInstrument("Other"); }));
    EXPECT_EQ(readBytes(file), instrumentBytes("old lead"));
    EXPECT_FALSE(fs::exists(root() / "User/Other.morv"));
    EXPECT_EQ(lib.presetName, "Lead");
    // The temporary file has to be cleaned up on the failing path as well.
    EXPECT_EQ(libtest::temporariesIn(root()), 0);
}

TEST_P(FailingDisk, MoveKeepsTheOldFile) {
    const fs::path file = put("User/Lead.morv", "old lead");
    ASSERT_TRUE(lib.loadInstrumentFromURL(file, false));
    std::string folder = "User/";
    if (GetParam() == libtest::DiskFault::FileInPlaceOfFolder) {
        putRaw("Blocked", "a file, not a folder");
        // The rename is aimed at the blocked folder only for this fault. For the other two it
        // stays in "User/", where the disk itself stops it.
        folder = "Blocked/";
    }
    // A rename in its folder and a move under the same name would both delete the old file.
    EXPECT_EQ(withFault([&] { return lib.moveInstrument(folder, "Solo"); }),
              CInstrumentLibrary::SaveResult::Failed);
    // Same name, new folder: on success this would remove "User/Lead.morv". The new file has to be
    // complete before the old one may go, so a failure leaves the old one whole.
    EXPECT_EQ(withFault([&] { return lib.moveInstrument("Blocked/", "Lead"); }),
              CInstrumentLibrary::SaveResult::Failed);
    EXPECT_EQ(readBytes(file), instrumentBytes("old lead"));
    EXPECT_EQ(lib.presetFolder, "User/");
    EXPECT_EQ(lib.presetName, "Lead");
    EXPECT_EQ(libtest::temporariesIn(root()), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingDisk,
                         ::testing::Values(libtest::DiskFault::FileSizeLimit,
                                           libtest::DiskFault::ReadOnlyFolder,
                                           libtest::DiskFault::FileInPlaceOfFolder),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so spaces and hyphens are replaced: a name like
                             // "read-only folder" would become "read_only_folder".
                             std::string name = libtest::nameOf(info.param);
                             for (char& c : name)
                                 if (c == ' ' || c == '-') c = '_';
                             return name;
                         });

TEST_F(InstrumentLibrary, MoveRenameAndCopyKeepExactlyOneCopyEach) {
    using R = CInstrumentLibrary::SaveResult;
    // The result tells whether the target was new or took the place of a file, and oldStays
    // whether the file the sound was loaded from is still there.
    struct Case {
        const char* what;
        const char* folder;
        const char* name;
        R result;
        bool oldStays;
    };
    // Changing only the name or only the folder moves the file, and changing both makes a copy.
    // The last case changes only the name, but the target exists already: the result is Replaced
    // and the old file stays.
    const Case cases[] = {
        {"rename in its folder", "User/", "Solo", R::Created, false},
        {"move under its name", "Other/", "Lead", R::Created, false},
        {"copy: new folder and name", "Other/", "Solo", R::Created, true},
        {"over an existing file", "User/", "Pad", R::Replaced, true},
    };
    for (const Case& c : cases) {
        // Each case starts from the same two files, since the one before has moved or replaced
        // some of them.
        fs::remove_all(root());
        const fs::path lead = put("User/Lead.morv", "lead");
        put("User/Pad.morv", "pad");
        ASSERT_TRUE(lib.loadInstrumentFromURL(lead, false));
        // The sound is edited after loading, so the target's bytes show that the current sound was
        // written and the old file was not simply renamed.
        engine.soundA = "edited lead";

        EXPECT_EQ(lib.moveInstrument(c.folder, c.name), c.result) << c.what;
        const fs::path target = root() / c.folder / (std::string(c.name) + ".morv");
        EXPECT_EQ(readBytes(target), instrumentBytes("edited lead")) << c.what;
        EXPECT_EQ(fs::exists(lead), c.oldStays) << c.what;
        EXPECT_EQ(lib.presetFolder, c.folder) << c.what;
        EXPECT_EQ(lib.presetName, c.name) << c.what;
    }
}

// A move deletes only the file the sound came from. A new sound, an import or timbre A taken
// from another folder can carry the name of a file they did not come from; that file stays.
TEST_F(InstrumentLibrary, MoveDeletesOnlyTheFileTheSoundCameFrom) {
    using R = CInstrumentLibrary::SaveResult;
    // The cases end with the same folder and name but reach them in different ways, which shows
    // that the names alone do not decide whether the old file goes.
    struct Case {
        const char* what;
        std::function<void()> setUp;  // leaves the sound named "Mine/Bass"
        bool oldStays;
    };
    const Case cases[] = {
        {"a new sound under a taken name", [&] { ASSERT_TRUE(lib.newInstrument("Bass", "Mine/")); }, true},
        {"an import of a file of that name",
         [&] {
             lib.presetFolder = "Mine/";
             // The file lies beside "instruments", and an import keeps the folder. The sound ends
             // up named "Mine/Bass" without having come from that file.
             ASSERT_TRUE(lib.loadInstrumentFromURL(put("../Downloads/Bass.morv", "downloaded"), true));
         },
         true},
        {"timbre A from another folder",
         [&] {
             lib.presetFolder = "Mine/";
             // A timbre A load takes the file's name but keeps the folder, so a file from "Other/"
             // also leaves the names at "Mine/Bass".
             ASSERT_TRUE(lib.loadInstrumentFromURL4TimbreA(put("Other/Bass.morv", "other")));
         },
         true},
        {"the file itself", [&] { ASSERT_TRUE(lib.loadInstrumentFromURL(root() / "Mine/Bass.morv", false)); },
         false},
        {"the names a state record brought back",
         [&] {
             lib.presetFolder = "Mine/";
             lib.presetName = "Bass";
             // Setting the names alone does not link the sound to a file. This call makes the file
             // they point to the sound's origin, and the move then removes it.
             lib.adoptFileOfNames();
         },
         false},
    };
    for (const Case& c : cases) {
        fs::remove_all(root());
        // Written before the case runs, because two of the cases load or adopt this very file.
        const fs::path saved = put("Mine/Bass.morv", "saved bass");
        c.setUp();
        ASSERT_EQ(lib.presetFolder, "Mine/") << c.what;
        ASSERT_EQ(lib.presetName, "Bass") << c.what;
        // The name stays and the folder changes, which is the form of move that removes the old
        // file if the sound came from it.
        EXPECT_EQ(lib.moveInstrument("Moved/", "Bass"), R::Created) << c.what;
        EXPECT_EQ(fs::exists(saved), c.oldStays) << c.what;
        if (c.oldStays) EXPECT_EQ(readBytes(saved), instrumentBytes("saved bass")) << c.what;
    }
}

TEST_F(InstrumentLibrary, MoveNeverDeletesOutsideTheLibrary) {
    // A folder from a state file that points out of the library.
    const fs::path victim = dir.container() / "victim.morv";
    writeBytes(victim, "precious");
    // Together the two names point at the victim beside "instruments", and the move below keeps
    // the name, so by the names alone it would be the old file to delete. The move still succeeds;
    // it just leaves that file in place.
    lib.presetFolder = "../";
    lib.presetName = "victim";
    EXPECT_EQ(lib.moveInstrument("User/", "victim"), CInstrumentLibrary::SaveResult::Created);
    EXPECT_EQ(readBytes(victim), "precious");
    EXPECT_TRUE(fs::exists(root() / "User/victim.morv"));

    const fs::path outside = dir.path() / "keep.txt";
    writeBytes(outside, "keep");
    EXPECT_FALSE(lib.removeFileFromURL(outside));
    // This path begins with the library's root but climbs out again, so comparing its beginning is
    // not enough.
    EXPECT_FALSE(lib.removeFileFromURL(root() / "../victim.morv"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(lib.removeFileFromURL(root() / "User/victim.morv"));
    EXPECT_FALSE(fs::exists(root() / "User/victim.morv"));
}

TEST_F(InstrumentLibrary, FoldersAndNewSounds) {
    fs::create_directories(root() / "User");
    EXPECT_TRUE(lib.createFolder("New", "User/"));
    EXPECT_TRUE(fs::is_directory(root() / "User/New"));
    EXPECT_FALSE(lib.createFolder("Sub", "Missing/"));  // one level only
    EXPECT_FALSE(fs::exists(root() / "Missing"));

    // A new sound names both timbres alike and resets the engine to its initial sound. Without a
    // folder argument both folders are empty here; with one, both take it.
    ASSERT_TRUE(lib.newInstrument("Fresh", std::nullopt));
    expectNames("Fresh", "Fresh", "", "Fresh", "Fresh", "");
    EXPECT_EQ(engine.soundA, "initial");
    EXPECT_EQ(engine.posts, "U");
    ASSERT_TRUE(lib.newInstrument("Fresher", std::string("User/New/")));
    expectNames("Fresher", "Fresher", "User/New/", "Fresher", "Fresher", "User/New/");
}

// ---------------------------------------------------------------- stepping

TEST_F(InstrumentLibrary, NextAndPreviousWrap) {
    put("A.morv", "a");
    put("B.morv", "b");
    put("C.morv", "c");
    // The list is A, B, C. Next from C wraps to A, previous from A wraps back to C, and one more
    // step back gives B.
    ASSERT_TRUE(lib.loadInstrument("C"));
    ASSERT_TRUE(lib.loadNextInstrument());
    EXPECT_EQ(lib.presetName, "A");
    ASSERT_TRUE(lib.loadPrevInstrument());
    EXPECT_EQ(lib.presetName, "C");
    ASSERT_TRUE(lib.loadPrevInstrument());
    EXPECT_EQ(lib.presetName, "B");

    // A sound that is not in the list goes to the first entry, either way.
    for (bool next : {true, false}) {
        lib.presetName = "Unknown";
        ASSERT_TRUE(next ? lib.loadNextInstrument() : lib.loadPrevInstrument());
        EXPECT_EQ(lib.presetName, "A");
    }

    // With timbre B edited, B steps from its own name.
    engine.timbre = 1;
    // Timbre A's name is "A" at this point as well. Only timbre B's name moves on to "B", and
    // timbre A's must stay.
    lib.presetNameB = "A";
    lib.presetFolderB = "";
    ASSERT_TRUE(lib.loadNextInstrument());
    EXPECT_EQ(lib.presetNameB, "B");
    EXPECT_EQ(engine.soundB, "b");
    EXPECT_EQ(lib.presetName, "A");
}

TEST_F(InstrumentLibrary, NextAndPreviousStepPastEntriesThatDoNotLoad) {
    put("A.morv", "a");
    put("B.morv", "b");
    putRaw("B.fxp", kLegacyBytes);  // the same name twice
    putRaw("C.txt", "text");        // no instrument
    putRaw(".D.morv.icloud", "");   // a placeholder
    ASSERT_TRUE(lib.loadInstrument("A"));
    // A step does not stop at an entry that fails to load but goes on in the same direction, so
    // from A it reaches "B.morv" whichever of the two B files comes first.
    ASSERT_TRUE(lib.loadNextInstrument());
    EXPECT_EQ(lib.presetName, "B");
    ASSERT_TRUE(lib.loadNextInstrument());  // past the twin, the text and the placeholder
    EXPECT_EQ(lib.presetName, "A");
    // Going back from the first entry wraps to the end of the list and passes the placeholder and
    // the text file before it finds B.
    ASSERT_TRUE(lib.loadPrevInstrument());
    EXPECT_EQ(lib.presetName, "B");

    // Nothing that loads: every entry is tried once, and the step ends.
    fs::remove(root() / "A.morv");
    fs::remove(root() / "B.morv");
    // The counter rises only for reads that succeed, so an unchanged value means that no sound was
    // replaced during either round.
    const int readsBefore = engine.reads;
    EXPECT_FALSE(lib.loadNextInstrument());
    EXPECT_FALSE(lib.loadPrevInstrument());
    EXPECT_EQ(engine.reads, readsBefore);
    EXPECT_EQ(lib.presetName, "B");
}

TEST_F(InstrumentLibrary, MidiProgramFindsItsNumber) {
    // A program finds its file by the number after "#" in the name, which counts from 1 while
    // programs count from 0: program 4 looks for "#005", 9 for "#010" and 127 for "#128". The
    // folder plays no part.
    put("Leads/Lead #005.morv", "lead");
    put("Bass #128.morv", "bass");
    putRaw("Legacy/A Old #010.fxp", kLegacyBytes);
    put("Legacy/B New #010.morv", "new");
    put("Plain.morv", "plain");
    lib.loadAllPresets();
    // Timbre B is edited at the start to show that a program change goes back to timbre A and
    // replaces the whole sound.
    engine.timbre = 1;

    EXPECT_TRUE(lib.selectMIDIProgram(4));
    EXPECT_EQ(engine.timbre, 0);
    EXPECT_EQ(engine.soundA, "lead");
    EXPECT_EQ(lib.presetName, "Lead #005");
    EXPECT_EQ(engine.midiChanges, 1);
    // A repeated program returns false without reading, so the return value means that something
    // was loaded and not that the program is valid.
    EXPECT_FALSE(lib.selectMIDIProgram(4));  // the same program twice loads once
    EXPECT_EQ(engine.reads, 1);

    EXPECT_TRUE(lib.selectMIDIProgram(127));
    EXPECT_EQ(engine.soundA, "bass");
    EXPECT_TRUE(lib.selectMIDIProgram(9));  // the legacy match is passed over
    EXPECT_EQ(engine.soundA, "new");

    EXPECT_FALSE(lib.selectMIDIProgram(20));  // no file: the program playing stays the last
    // Program 20 has no file and is not remembered. If it were, a repeat of program 9 would reload
    // the sound that is already playing.
    EXPECT_EQ(lib.lastMIDIProgramChange, 9);
    for (int outOfRange : {-1, 128, 100000}) {
        EXPECT_FALSE(lib.selectMIDIProgram(outOfRange));
        EXPECT_EQ(lib.lastMIDIProgramChange, 9);
    }
    // One notice for each of the three programs that loaded: 4, 127 and 9. The repeated, missing
    // and out-of-range ones give none.
    EXPECT_EQ(engine.midiChanges, 3);
}

TEST(InstrumentLibraryBank, CategoryIsTheBankModuloEight) {
    FakeEngine engine;
    // The arpeggio library is optional, and here the instrument library works without one.
    CInstrumentLibrary lib(engine);
    // 9 leaves 1 after division by 8. The highest bank number, 16383, is 8 * 2047 + 7 and gives 7.
    const std::pair<int, int> cases[] = {{9, 1}, {8, 0}, {0, 0}, {7, 7}, {16383, 7}};
    for (const auto& [bank, category] : cases) {
        lib.selectMIDIBank(bank);
        EXPECT_EQ(lib.presetCategory, category) << bank;
    }
    // A negative bank is ignored, and the category stays at the 7 that the last case left.
    lib.selectMIDIBank(-3);
    EXPECT_EQ(lib.presetCategory, 7);
}

// ---------------------------------------------------------------- random sounds

class RandomSounds : public InstrumentLibrary {
  protected:
    // With factory set, the first four sounds go directly into "Factory" and the rest into "User",
    // so the factory list has four entries. The lists are loaded at the end because the random
    // draws index into them.
    void fill(int count, bool factory) {
        for (int i = 0; i < count; ++i) {
            const std::string folder = factory && i < 4 ? "Factory/" : "User/";
            put(folder + "Sound" + std::to_string(i) + ".morv", "sound " + std::to_string(i));
        }
        lib.loadAllPresets();
    }
    // Draws in the order given, then zeros.
    void script(std::vector<int> draws) {
        // The source owns a copy of the draws and its own position, so each call to script starts
        // over. Zeros after the end keep a test from running out of numbers.
        lib.setRandomSource([draws, i = size_t(0)]() mutable { return i < draws.size() ? draws[i++] : 0; });
    }
    // Turns a position in the list of all presets into the name to expect, so the tests need not
    // know how the files are sorted.
    std::string stemOf(size_t index) const { return lib.presetsAllURLs[index].stem().string(); }
};

TEST_F(RandomSounds, NeedSeventeenFiles) {
    // Sixteen files are one too few. The call has to give up before it reads a sound or switches
    // the pair.
    fill(16, true);
    EXPECT_FALSE(lib.randomizePreset());
    EXPECT_EQ(engine.reads, 0);
    EXPECT_EQ(engine.switches, 0);
}

TEST_F(RandomSounds, SecondAndThirdDrawFillTheTimbres) {
    fill(17, false);
    // Five files are drawn, each number below the 17 entries and so used as an index directly. Of
    // the picks 16, 3, 5, 0 and 1, the second fills timbre A and the third timbre B.
    script({16, 3, 5, 0, 1});
    ASSERT_TRUE(lib.randomizePreset());
    EXPECT_EQ(lib.presetName, stemOf(3));
    EXPECT_EQ(lib.presetNameB, stemOf(5));
    EXPECT_EQ(engine.switches, 0);

    // One of the five picks gone: nothing is loaded.
    fs::remove(lib.presetsAllURLs[1]);
    // The missing file is the first pick, which would fill neither timbre, yet it stops the whole
    // call. All five picks are checked before the first one is loaded.
    script({1, 3, 5, 0, 2});
    const int reads = engine.reads;
    EXPECT_FALSE(lib.randomizePreset());
    EXPECT_EQ(engine.reads, reads);
}

TEST_F(RandomSounds, MorphModesPreferWavetablesThenFactorySounds) {
    fill(20, true);
    engine.mode = 1;
    engine.wavetables = true;
    // In a morph mode with wavetables in the edited part, a random wavetable replaces the loading
    // of sounds, so the engine reads no file at all.
    script({1, 2, 3, 4, 5});
    ASSERT_TRUE(lib.randomizePreset());
    EXPECT_EQ(engine.randomWavetables, 1);
    EXPECT_EQ(engine.reads, 0);
    EXPECT_EQ(engine.switches, 0) << "the sound playing keeps its pair";

    // Above 0.1 both timbres come from "Factory".
    engine.mode = 3;
    engine.wavetables = false;
    // Five picks come first, then a large number that decides for the factory sounds, then the two
    // positions in the factory list, 1 and 2. The first five do not choose the sounds in this
    // case.
    script({1, 2, 3, 4, 5, 0x40000000, 1, 2});
    ASSERT_TRUE(lib.randomizePreset());
    EXPECT_EQ(lib.presetName, lib.presetsFactoryURLs[1].stem().string());
    EXPECT_EQ(lib.presetNameB, lib.presetsFactoryURLs[2].stem().string());
    EXPECT_EQ(lib.presetFolderB, "Factory/");
}

TEST_F(RandomSounds, MorphModesWithoutFactoryFolderUseTheFirstPicks) {
    fill(17, false);
    // The fallback depends on this list being empty, so the test stops here if a file has landed
    // in "Factory".
    ASSERT_TRUE(lib.presetsFactoryURLs.empty());
    engine.mode = 1;
    // The sixth draw is again large enough for factory sounds, but there are none to choose from.
    // The second and third picks, 7 and 9, fill the timbres as they do outside the morph modes.
    script({1, 7, 9, 4, 5, 0x70000000, 1, 2});
    ASSERT_TRUE(lib.randomizePreset());
    EXPECT_EQ(lib.presetName, stemOf(7));
    EXPECT_EQ(lib.presetNameB, stemOf(9));
}

// ---------------------------------------------------------------- first start

TEST_F(InstrumentLibrary, FirstStartLoadsTheFirstPresetOnceEverythingIsInPlace) {
    const fs::path content = dir.path() / "bundle/content";
    // This file sorts before the "Factory" folder and is no instrument. The first start has to
    // pass over it and load the next entry instead of ending without a sound.
    writeBytes(content / "instruments/.hidden junk", "not an instrument");
    writeBytes(content / "instruments/Factory/Bass/Deep.morv", instrumentBytes("deep"));
    writeBytes(content / "instruments/Factory/Pad/Glass.morv", instrumentBytes("glass"));
    writeBytes(content / "wavetables/Analog/ARP 2600 saw.wav", "RIFF");
    writeBytes(content / "arpeggios/Up.arp", "ARP ");
    const fs::path wavetable = dir.container() / "wavetables/Analog/ARP 2600 saw.wav";
    bool wavetableThere = false;
    // The hook runs at the moment the engine reads a sound. It records whether the wavetable is
    // already copied, because a sound may need it as soon as it loads.
    engine.onRead = [&] { wavetableThere = fs::exists(wavetable); };

    fs::create_directories(dir.container());
    lib.initAfterFirstStart(content);
    EXPECT_EQ(lib.presetName, "Deep");  // the first entry that loads
    EXPECT_EQ(lib.presetFolder, "Factory/Bass/");
    EXPECT_TRUE(wavetableThere);
    // The bundle has nothing for "templates" and "recordings", so those two have to be created and
    // not copied.
    for (const char* folder : {"instruments", "arpeggios", "wavetables", "templates", "recordings"})
        EXPECT_TRUE(fs::is_directory(dir.container() / folder)) << folder;

    // The next start has no list yet either: it loads the first preset again.
    FakeEngine next;
    // A second library on the same container stands for the next start: the files are in place,
    // but its list in memory is still empty.
    CInstrumentLibrary again(next);
    again.initAfterFirstStart(content);
    EXPECT_EQ(next.soundA, "deep");
    // A library that already had a list loads nothing.
    const int reads = next.reads;
    // This is the same library object, which got its list from the first start above. Copying the
    // content again must not replace the sound that is playing.
    again.copyFactoryContent(content);
    EXPECT_EQ(next.reads, reads);
}

}  // namespace

TEST_F(InstrumentLibrary, CopyKeepsTheOriginalEvenUnderItsOwnName) {
    const fs::path lead = put("User/Lead.morv", "lead");
    ASSERT_TRUE(lib.loadInstrumentFromURL(lead, false));
    engine.soundA = "edited lead";
    // Only the folder changes, which moveInstrument would treat as a move and remove the original.
    // copyInstrument keeps it, creates "setlist" and lets the sound's folder follow to the copy.
    EXPECT_EQ(lib.copyInstrument("setlist/", "Lead"), CInstrumentLibrary::SaveResult::Created);
    EXPECT_EQ(readBytes(lead), instrumentBytes("lead"));
    EXPECT_EQ(readBytes(root() / "setlist/Lead.morv"), instrumentBytes("edited lead"));
    EXPECT_EQ(lib.presetFolder, "setlist/");
    // A refused copy must leave the sound's folder at the last good place.
    EXPECT_EQ(lib.copyInstrument("../", "Lead"), CInstrumentLibrary::SaveResult::Failed);
    EXPECT_EQ(lib.presetFolder, "setlist/");
}
