// The user wavetables as the engine offers them: the lists, the choice of a file for a slot,
// cycle lengths from "tableN" folders, the recorded paths, paths that must not leave the
// folder, and the wavetables that sounds bring with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/iEngine.h"
#include "library/LibraryTestSupport.h"
#include "library/WavetableLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

namespace {

namespace fs = std::filesystem;

// A mono WAV of `frames` frames: a ramp, so that every wave is audible.
void writeWav(const fs::path& path, int frames) {
    fs::create_directories(path.parent_path());
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = (i % 64) / 32.0f - 1.0f;
    ASSERT_TRUE(libtest::writeWavFile(path, samples)) << path;
}

class WavetableLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::setLogQuiet(true);
        fs::create_directories(folder());
    }
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }

    static fs::path folder() { return CWavetableLibrary::wavetablesFolder(); }
    // A table of two 2048-sample waves (enough for any cycle length up to 4096).
    void add(const std::string& relative, int frames = 2 * 4096) { writeWav(folder() / relative, frames); }

    CEngineMORV& synth() { return engine->m_MORV; }
    CWavetable& table(int slot, int timbre = 0) { return synth().wavetable[slot][synth().rrprog + timbre]; }
    std::string& path(int slot, int timbre = 0) { return engine->wavetablePath[slot][timbre]; }

    TempDir dir;  // first: the engine's container lies in it
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST_F(WavetableLibraryTest, ListsAreSortedAsTheBrowsersAndSteppingExpect) {
    for (const char* file : {"b.wav", "A.wav", "x10.wav", "x2.wav", "Sub/c.wav", "Sub/Deep/d.wav"})
        add(file, 4096);
    fs::create_directories(folder() / "Empty");

    engine->loadAllWavetables();
    // Every file below the folder, by its relative path, case-blind; folders are not entries.
    EXPECT_EQ(
        engine->wavetables().wavetablesContentAll,
        (std::vector<std::string>{"A.wav", "b.wav", "Sub/c.wav", "Sub/Deep/d.wav", "x10.wav", "x2.wav"}));

    // One level, folders included, in browser order (numbers by value).
    std::vector<std::string> names;
    for (const fs::path& entry : engine->loadWavetables("")) names.push_back(entry.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"A.wav", "b.wav", "Empty", "Sub", "x2.wav", "x10.wav"}));
    EXPECT_EQ(engine->loadWavetables("Sub/").size(), 2u);
    EXPECT_TRUE(engine->loadWavetables("../").empty());
    EXPECT_TRUE(engine->loadWavetables("/etc/").empty());
}

TEST_F(WavetableLibraryTest, TableFoldersGiveTheCycleLength) {
    struct Case {
        const char* relative;
        unsigned cycle;
    };
    const Case cases[] = {
        {"Basic/table1024 Saw/x.wav", 1024},
        {"Basic/table32/x.wav", 2048},  // below 64: the default
        {"Table4096/x.wav", 4096},
        {"Plain/x.wav", 2048},
    };
    for (const Case& c : cases) {
        add(c.relative);
        ASSERT_TRUE(engine->loadWavetable(1, c.relative)) << c.relative;
        EXPECT_EQ(table(1).cycleSize(), c.cycle) << c.relative;
        EXPECT_EQ(path(1), c.relative);
    }
}

TEST_F(WavetableLibraryTest, TheEditedTimbreAloneRecordsTheChoice) {
    add("Pads/warm.wav");
    synth().currentTimbre = 1;
    ASSERT_TRUE(engine->loadWavetable(0, "Pads/warm.wav"));
    EXPECT_EQ(path(0, 1), "Pads/warm.wav");
    EXPECT_EQ(path(0, 0), "");
    EXPECT_NE(table(0, 1).table(), nullptr);
    EXPECT_EQ(table(0, 0).table(), nullptr);

    // A file chosen from outside the folder plays, under no relative path.
    writeWav(dir.path() / "elsewhere" / "mine.wav", 4096);
    ASSERT_TRUE(engine->loadWavetableFromURL(1, dir.path() / "elsewhere" / "mine.wav"));
    EXPECT_EQ(path(1, 1), "");
    // Slots other than 0 and 1 do not exist.
    EXPECT_FALSE(engine->loadWavetable(2, "Pads/warm.wav"));
}

TEST_F(WavetableLibraryTest, RefusedOrUnreadablePathsKeepTheOldPathAndTable) {
    add("Good/one.wav");
    ASSERT_TRUE(engine->loadWavetable(0, "Good/one.wav"));
    const CWavetable::sTable* playing = table(0).table();
    writeWav(dir.container() / "outside.wav", 4096);
    libtest::writeBytes(folder() / "notes.txt", "not audio");

    for (const char* bad : {"../outside.wav", "Good/../../outside.wav", "/etc/passwd", "Missing/none.wav",
                            "notes.txt", "Good/"}) {
        EXPECT_FALSE(engine->loadWavetable(0, bad)) << bad;
        EXPECT_EQ(path(0), "Good/one.wav") << bad;
        EXPECT_EQ(table(0).table(), playing) << bad;
    }
}

TEST_F(WavetableLibraryTest, NextAndPreviousWrapAndStepPastFilesThatDoNotLoad) {
    for (const char* file : {"a.wav", "c.wav", "d.wav"}) add(file, 4096);
    libtest::writeBytes(folder() / "b.txt", "not audio");

    ASSERT_TRUE(engine->loadWavetable(0, "d.wav"));
    ASSERT_TRUE(engine->loadNextWavetable(0));
    EXPECT_EQ(path(0), "a.wav");  // after the last, the first
    ASSERT_TRUE(engine->loadNextWavetable(0));
    EXPECT_EQ(path(0), "c.wav");  // b.txt is no wavetable
    ASSERT_TRUE(engine->loadPrevWavetable(0));
    EXPECT_EQ(path(0), "a.wav");
    ASSERT_TRUE(engine->loadPrevWavetable(0));
    EXPECT_EQ(path(0), "d.wav");  // before the first, the last

    // A path that is not listed starts at the first entry.
    path(1) = "Gone/old.wav";
    ASSERT_TRUE(engine->loadNextWavetable(1));
    EXPECT_EQ(path(1), "a.wav");
}

TEST_F(WavetableLibraryTest, SteppingAnEmptyOrUnloadableListEnds) {
    EXPECT_FALSE(engine->loadNextWavetable(0));
    libtest::writeBytes(folder() / "x.txt", "not audio");
    libtest::writeBytes(folder() / "y.txt", "not audio");
    EXPECT_FALSE(engine->loadPrevWavetable(0));
    EXPECT_EQ(path(0), "");
    EXPECT_FALSE(engine->setRandomWavetable());
}

// The generator answers from a script, then 0.
std::function<int()> scripted(std::vector<int> values) {
    auto next = std::make_shared<size_t>(0);
    return [values, next] { return *next < values.size() ? values[(*next)++] : 0; };
}

TEST_F(WavetableLibraryTest, RandomChoicesPreferTablesOutsideTheCollection) {
    // Sorted: Core/a.wav, Core/b.wav, core/c.wav, Pads/p.wav, Pads/q.wav
    for (const char* file : {"Core/a.wav", "Core/b.wav", "core/c.wav", "Pads/p.wav", "Pads/q.wav"})
        add(file, 4096);
    // Slot 0: three collection picks, then Pads/q.wav. Slot 1: six collection picks; the sixth
    // is taken.
    engine->wavetables().setRandomSource(scripted({0, 1, 2, 4, 0, 1, 2, 0, 1, 7}));
    ASSERT_TRUE(engine->setRandomWavetable());
    EXPECT_EQ(path(0), "Pads/q.wav");
    EXPECT_EQ(path(1), "core/c.wav");  // 7 mod 5
}

TEST_F(WavetableLibraryTest, RandomChoicesWithOnlyTheCollectionStillLoadBothSlots) {
    for (const char* file : {"Core/a.wav", "Core/Sub/b.wav"}) add(file, 4096);
    std::srand(11);
    for (int round = 0; round < 8; ++round) {
        path(0).clear();
        path(1).clear();
        ASSERT_TRUE(engine->setRandomWavetable());
        // Only files are picked: the folder Core/Sub never is.
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_TRUE(path(slot) == "Core/a.wav" || path(slot) == "Core/Sub/b.wav") << path(slot);
    }
}

// An import takes only a file the loader takes in the folder it goes to: one shorter than a
// wave of that folder's cycle length would be copied in and then never load.
TEST_F(WavetableLibraryTest, ImportTakesOnlyFilesThatLoadInTheirFolder) {
    struct Case {
        std::string name;
        int frames;
        const char* folder;
        bool taken;
    };
    const Case cases[] = {
        {"one frame", 1, "", false},
        {"short of a 2048-sample wave", 2047, "", false},
        {"one 2048-sample wave", 2048, "", true},
        {"one 64-sample wave", 64, "table64/", true},
        {"short of a 128-sample wave", 100, "table128/", false},
        // A name the folder takes, too long for the copy's temporary name beside it.
        {std::string(248, 'w'), 2048, "", true},
    };
    for (const Case& c : cases) {
        const fs::path source = dir.path() / "picked" / (c.name + ".wav");
        writeWav(source, c.frames);
        fs::create_directories(folder() / c.folder);
        const CWavetableLibrary::ImportResult result = engine->wavetables().importAudioFile(source, c.folder);
        EXPECT_EQ(result.ok(), c.taken) << c.name << ": " << result.error;
        EXPECT_EQ(fs::exists(folder() / c.folder / source.filename()), c.taken) << c.name;
        if (c.taken) {
            EXPECT_TRUE(engine->wavetables().loadWavetable(0, c.folder + source.filename().string())) << c.name;
        }
    }
}

TEST_F(WavetableLibraryTest, WavetableFoldersAreCreatedOneLevelInside) {
    EXPECT_TRUE(engine->createWavetableFolder("Mine", ""));
    EXPECT_TRUE(fs::is_directory(folder() / "Mine"));
    EXPECT_TRUE(engine->createWavetableFolder("Deeper", "Mine/"));
    EXPECT_TRUE(fs::is_directory(folder() / "Mine" / "Deeper"));
    EXPECT_FALSE(engine->createWavetableFolder("x", "Nowhere/"));
    EXPECT_FALSE(engine->createWavetableFolder("..", ""));
    EXPECT_FALSE(engine->createWavetableFolder("x", "../"));
    EXPECT_FALSE(fs::exists(dir.container() / "x"));
}

// ---------------------------------------------------------------- sounds carry their tables

class SoundWavetablesTest : public WavetableLibraryTest {
  protected:
    std::vector<unsigned char> blobWith(const std::string& wavetable) {
        add("Pads/table1024/pad.wav", 3 * 1024);
        EXPECT_TRUE(engine->loadWavetable(1, "Pads/table1024/pad.wav"));
        path(1) = wavetable;  // what the sound will store
        return engine->savePresetToNSData();
    }
    std::unique_ptr<CEngine> other = std::make_unique<CEngine>();
    CWavetable& otherTable(int slot) { return other->m_MORV.wavetable[slot][other->m_MORV.rrprog]; }
};

TEST_F(SoundWavetablesTest, ASoundLoadsTheWavetableItNames) {
    const auto blob = blobWith("Pads/table1024/pad.wav");
    ASSERT_FALSE(blob.empty());
    ASSERT_TRUE(other->loadPresetFromNSData(blob.data(), blob.size(), "Pad"));
    EXPECT_EQ(other->wavetablePath[1][0], "Pads/table1024/pad.wav");
    ASSERT_NE(otherTable(1).table(), nullptr);
    EXPECT_EQ(otherTable(1).cycleSize(), 1024u);
    EXPECT_EQ(otherTable(1).numWT(), 3u);
}

TEST_F(SoundWavetablesTest, AMissingWavetableDoesNotFailTheSound) {
    const auto blob = blobWith("Pads/missing.wav");
    ASSERT_TRUE(other->loadPresetFromNSData(blob.data(), blob.size(), "Pad"));
    EXPECT_EQ(otherTable(1).table(), nullptr);
    // The sound keeps naming its table, so saving it again does not lose it.
    EXPECT_EQ(other->wavetablePath[1][0], "Pads/missing.wav");
}

TEST_F(SoundWavetablesTest, AStoredPathThatLeavesTheFolderIsNeitherLoadedNorKept) {
    writeWav(dir.container() / "secret" / "x.wav", 4096);
    const std::string escaping = "../secret/x.wav";
    auto blob = blobWith(escaping);
    ASSERT_TRUE(other->loadPresetFromNSData(blob.data(), blob.size(), "Pad"));
    EXPECT_EQ(otherTable(1).table(), nullptr);
    EXPECT_EQ(other->wavetablePath[1][0], "");
}

}  // namespace
