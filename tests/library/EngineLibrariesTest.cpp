// The libraries the engine holds: one set of names and folders, whoever changes them (the
// library's operations, the engine's state, the sound loader), and the library's random
// wavetables reaching the engine's wavetable slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "library/WavetableLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

namespace {

namespace fs = std::filesystem;
// Drives one engine per test inside a temporary folder and checks that its instrument library,
// arpeggio library and library host act on the engine's own state. Tests change a value through
// one side and read it through another, or save a sound, overwrite the live values and load it
// back. The filter cutoff of a timbre serves as the fingerprint of a sound: 0.625 and 0.125 are
// exact in binary, so they are compared without tolerance. Saved files enter the library's lists
// through loadAllPresets, which the program, step and dice tests call after saving.
constexpr int kCutoff = 16;  // filter 1 cutoff

// A one-cycle wavetable below the library's wavetable folder.
void writeWavetable(const std::string& relative) {
    // The relative name is also the string the tests expect back in wavetablePath. A failed
    // assertion in here returns from this helper only, so the calling test runs on, already marked
    // as failed.
    const fs::path file = CWavetableLibrary::wavetablesFolder() / relative;
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(libtest::writeWavFile(file, std::vector<float>(4096, 0.25f))) << file;
}

class EngineLibraries : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::setLogQuiet(true);
        engine->m_MORV.newInstrument();
    }
    void TearDown() override {
        // The engine goes before the queue is cleared, so whatever it posts up to and during its
        // destruction is dropped too and cannot run in a later test on the shared queue.
        engine.reset();
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }
    // Declared before the engine, so it is constructed first and destroyed last.
    TempDir dir;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST_F(EngineLibraries, TheEngineAndItsLibrariesShareOneSetOfNames) {
    // The reference is taken before the names are written, so the checks below hold only if the
    // library sees later changes to the engine's fields.
    CInstrumentLibrary& library = engine->library();
    engine->presetName = "Deep";
    engine->presetFolderB = "User/";
    engine->presetCategory = 3;
    EXPECT_EQ(library.presetName, "Deep");
    EXPECT_EQ(library.presetFolderB, "User/");
    EXPECT_EQ(library.presetCategory, 3);
    library.presetPrintNameB = "Shown B";
    EXPECT_EQ(engine->presetPrintNameB, "Shown B");
    EXPECT_EQ(engine->lastMIDIProgramChange, -1);

    engine->arpeggios().m_sArpeggioNameB = "Walk";
    EXPECT_EQ(engine->m_sArpeggioNameB, "Walk");
}

TEST_F(EngineLibraries, SoundsSavedAndLoadedThroughTheEngineLibrarySetTheEngineNames) {
    CInstrumentLibrary& library = engine->library();
    fs::create_directories(CInstrumentLibrary::instrumentsFolder() / "User");
    engine->m_MORV.setTimbreValue(1, kCutoff, 0.625f);
    engine->presetFolder = "User/";
    engine->presetNameB = "Other";
    // Only the bare name is passed; presetFolder supplies the folder, which is why the load below
    // asks for "User/Deep".
    ASSERT_TRUE(library.saveInstrument("Deep"));

    engine->m_MORV.setTimbreValue(1, kCutoff, 0.125f);
    // Both names and the cutoff are overwritten, so the values checked after the load can only
    // come from the file, the B name included.
    engine->presetName = engine->presetNameB = "changed";
    ASSERT_TRUE(library.loadInstrument("User/Deep"));
    EXPECT_EQ(engine->presetName, "Deep");
    EXPECT_EQ(engine->presetNameB, "Other");
    EXPECT_EQ(engine->m_MORV.getTimbreValue(1, kCutoff), 0.625f);

    // The state the engine saves carries those names.
    const fs::path state = dir.path() / "last.state";
    ASSERT_TRUE(engine->saveState(state));
    // A fresh engine beside the first, so its names can only come from the state file.
    auto other = std::make_unique<CEngine>();
    ASSERT_TRUE(other->loadState(state));
    EXPECT_EQ(other->library().presetName, "Deep");
    EXPECT_EQ(other->library().presetNameB, "Other");
}

// After the sound was changed any other way, the program received last loads its sound again.
TEST_F(EngineLibraries, TheLastProgramLoadsAgainAfterASoundLoadedAnotherWay) {
    CInstrumentLibrary& library = engine->library();
    fs::create_directories(CInstrumentLibrary::instrumentsFolder() / "User");
    engine->presetFolder = "User/";
    engine->m_MORV.setTimbreValue(1, kCutoff, 0.625f);
    // Program numbers count from 0 and the names from 1: selectMIDIProgram(1) finds "Program
    // #002".
    ASSERT_TRUE(library.saveInstrument("Program #002"));
    engine->m_MORV.setTimbreValue(1, kCutoff, 0.125f);
    ASSERT_TRUE(library.saveInstrument("Other"));
    // Blob and state file are both taken while the cutoff is 0.125, so all ways of loading below
    // end at the same value.
    const std::vector<unsigned char> otherBlob = engine->savePresetToNSData();
    const fs::path otherState = dir.path() / "other.state";
    ASSERT_TRUE(engine->saveState(otherState));
    library.loadAllPresets();

    struct Case {
        const char* what;
        std::function<bool()> load;
    };
    // The lambdas capture by reference and run later in the loop, so the library, blob and path
    // must stay alive until it ends. For "step", only two sounds were saved, so moving on from
    // "Program #002" lands on "Other".
    const Case cases[] = {
        {"library", [&] { return library.loadInstrument("User/Other"); }},
        {"host state", [&] { return engine->loadPresetFromNSData(otherBlob.data(), otherBlob.size(), "Other"); }},
        {"state file", [&] { return engine->loadState(otherState); }},
        {"step", [&] { return library.loadNextInstrument(); }},
    };
    for (const Case& c : cases) {
        // From the second case on, program 1 was just loaded at the end of the previous pass, and
        // selecting it again may report false; having it as the last program is enough here.
        ASSERT_TRUE(library.selectMIDIProgram(1) || library.lastMIDIProgramChange == 1) << c.what;
        ASSERT_EQ(engine->m_MORV.getTimbreValue(1, kCutoff), 0.625f) << c.what;
        ASSERT_TRUE(c.load()) << c.what;
        ASSERT_EQ(engine->m_MORV.getTimbreValue(1, kCutoff), 0.125f) << c.what;
        // Here the call itself must succeed: had the other load left program 1 recorded as
        // current, the request would be taken for a repeat and 0.125 would stay.
        EXPECT_TRUE(library.selectMIDIProgram(1)) << c.what;
        EXPECT_EQ(engine->m_MORV.getTimbreValue(1, kCutoff), 0.625f) << c.what;
    }
}

TEST_F(EngineLibraries, RandomWavetablesOfTheLibraryReachTheEditedTimbre) {
    // With a single file in the wavetable folder the random choice has one possible result.
    writeWavetable("Pads/one.wav");

    engine->m_MORV.currentTimbre = 1;
    engine->libraryHost().setRandomWavetable();
    EXPECT_EQ(engine->wavetablePath[0][1], "Pads/one.wav");
    EXPECT_EQ(engine->wavetablePath[1][1], "Pads/one.wav");
    // A path alone would not show that the file was read, so the table is checked too. Paths are
    // indexed by timbre, tables by rrprog plus the timbre.
    EXPECT_NE(engine->m_MORV.wavetable[1][engine->m_MORV.rrprog + 1].table(), nullptr);
}

// In stack and morph mode the dice gives a sound with wavetables new ones: the sound the bar
// names keeps playing, not the one loaded before it.
TEST_F(EngineLibraries, TheDiceKeepsAWavetableSoundOfTheStackAndMorphModes) {
    CInstrumentLibrary& library = engine->library();
    fs::create_directories(CInstrumentLibrary::instrumentsFolder() / "User");
    writeWavetable("Pads/one.wav");
    engine->presetFolder = "User/";
    CEngineMORV& synth = engine->m_MORV;
    // Enough sounds for the dice; "Earlier" and "Current" are told apart by their cutoff.
    for (int i = 0; i < int(CInstrumentLibrary::kRandomMinimum); ++i)
        ASSERT_TRUE(library.saveInstrument("Filler " + std::to_string(i)));
    for (const auto& [name, cutoff] : {std::pair{"Earlier", 0.125f}, std::pair{"Current", 0.625f}}) {
        // Both timbres get the value, because the checks after the dice read timbre 0 and timbre
        // 1.
        for (int t = 0; t < 2; ++t) synth.setTimbreValue(t, kCutoff, cutoff);
        ASSERT_TRUE(library.saveInstrument(name));
    }
    library.loadAllPresets();

    for (const int mode : {1, 3}) {
        // The order matters: "Earlier" must be the sound loaded just before "Current", so that
        // falling back to it would show as 0.125. Both are loaded again for each mode, which keeps
        // the passes independent.
        ASSERT_TRUE(library.loadInstrument("User/Earlier"));
        ASSERT_TRUE(library.loadInstrument("User/Current"));
        // Both sounds play their wavetable oscillators (bits 16 and 17 of the mute mask clear).
        for (sPart& part : synth.p) part.cMUTEMODUL &= ~((1 << 16) | (1 << 17));
        synth.timbralMode = mode;
        // Confirms the precondition: unless the edited part counts as using wavetables, the dice
        // would not be tested on the case meant here.
        ASSERT_TRUE(engine->libraryHost().editedPartUsesWavetables());

        ASSERT_TRUE(library.randomizePreset()) << mode;
        EXPECT_EQ(library.presetName, "Current") << mode;
        EXPECT_EQ(synth.getTimbreValue(0, kCutoff), 0.625f) << mode;
        EXPECT_EQ(synth.getTimbreValue(1, kCutoff), 0.625f) << mode;
        EXPECT_EQ(engine->wavetablePath[0][0], "Pads/one.wav") << mode;
    }
}

}  // namespace
