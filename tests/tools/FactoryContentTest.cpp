// The factory content as the build ships it: every sound loads and plays (audible, finite,
// below clipping) and sounds unlike the initial sound and unlike every other factory sound;
// every arpeggio and wavetable loads as its recipe says; a first start copies it all into a
// new container and loads the first sound; program changes find the numbered sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/CWavetable.h"
#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "library/SharedContainer.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"
#include "tools/content/ArpeggioRecipe.h"
#include "tools/content/ContentBuilder.h"
#include "tools/content/ParameterNames.h"
#include "tools/content/RecipeText.h"
#include "tools/content/SoundCheck.h"
#include "tools/content/ValueResolver.h"
#include "tools/content/WavetableRecipe.h"

namespace fs = std::filesystem;
using namespace morv::content;

namespace {

// A fingerprint distance below this is two renders of nearly the same sound: a cutoff moved
// by 2 % or a few cents of detune measure about 1 to 2 dB.
constexpr float kAudiblyDifferent = 3.0f;
constexpr float kSilentDb = -60.0f;
constexpr unsigned kSeed = 1214;

const fs::path kRecipes = MORV_CONTENT_RECIPES;

fs::path content() {
    return morv::bundleContentFolder();
}

std::vector<std::string> factorySounds() {
    std::vector<std::string> names;
    const fs::path root = content() / "instruments";
    for (const fs::path& file : recipeFiles(root, ".morv")) {
        fs::path relative = fs::relative(file, root);
        relative.replace_extension();
        names.push_back(relative.generic_string());
    }
    return names;
}

// Short notes keep the suite quick, under the sanitizers too.
NotePlan shortChord() {
    NotePlan plan;
    plan.holdSeconds = 0.5f;
    plan.releaseSeconds = 0.25f;
    return plan;
}

// A first start in a new, empty shared container.
struct FirstStart {
    FirstStart() { fs::create_directories(temp.container()); }
    TempDir temp;
};

struct EngineWithLibrary {
    EngineWithLibrary() { host.setInstrumentLibrary(&library); }
    ~EngineWithLibrary() { morv::MainQueue::shared().clear(); }
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    CEngineLibraryHost host{*engine};
    CArpeggioLibrary arpeggios{host};
    CInstrumentLibrary library{host, &arpeggios};
};

}  // namespace

TEST(FactorySounds, TheLibraryIsLargeEnoughAndNamedForItsRules) {
    const auto names = factorySounds();
    EXPECT_GE(names.size(), 32u);
    EXPECT_GE(names.size(), CInstrumentLibrary::kRandomMinimum);
    int direct = 0, numbered = 0;
    std::map<std::string, int> categories;
    for (const std::string& name : names) {
        ASSERT_EQ(name.rfind("Factory/", 0), 0u) << name;
        const std::string below = name.substr(8);
        const auto slash = below.find('/');
        if (slash == std::string::npos) {
            ++direct;
        } else {
            ++categories[below.substr(0, slash)];
        }
        if (name.find(" #") != std::string::npos) ++numbered;
    }
    EXPECT_GE(direct, 1) << "random sounds draw from the files directly in Factory/";
    EXPECT_GE(numbered, 5);
    for (const char* category :
         {"Bass", "Lead", "Pad", "Keys", "Pluck", "Bell", "Strings", "Brass", "Arp", "FX"})
        EXPECT_GE(categories[category], 2) << category;
}

TEST(FactorySounds, EachPlaysAndSoundsUnlikeTheInitialSoundAndEveryOther) {
    TempDir temp;
    auto initialEngine = std::make_unique<CEngine>();
    initialEngine->m_MORV.newInstrument();
    const fs::path initialFile = temp.path() / "initial.morv";
    ASSERT_TRUE(saveSoundFile(*initialEngine, initialFile));
    const auto initial = renderInstrumentFile(initialFile, shortChord());
    ASSERT_TRUE(initial.has_value());

    std::vector<std::pair<std::string, SoundCheck>> checks;
    for (const std::string& name : factorySounds()) {
        const auto check = renderInstrument(content(), name, shortChord());
        ASSERT_TRUE(check.has_value()) << name << " does not load";
        EXPECT_TRUE(check->finite) << name;
        EXPECT_GT(check->rmsDb, kSilentDb) << name << " is silent";
        EXPECT_LT(check->peak, 1.0f) << name << " clips";
        EXPECT_GT(fingerprintDistance(*check, *initial), kAudiblyDifferent)
            << name << " sounds like the initial sound";
        checks.emplace_back(name, *check);
    }
    // Envelopes as designed survive the store: slow swells stay slow, plucks stay short.
    struct Shape {
        const char* name;
        float minAttackMs, maxAttackMs, maxTail;
    };
    const Shape shapes[] = {{"Factory/Pad/Warm Analog Pad #020", 300.0f, 1000.0f, 10.0f},
                            {"Factory/Strings/Chamber Strings #050", 250.0f, 1000.0f, 10.0f},
                            {"Factory/Pluck/Crystal Pluck", 0.0f, 30.0f, 0.05f},
                            {"Factory/Keys/Clav Snap", 0.0f, 30.0f, 0.05f}};
    for (const Shape& shape : shapes) {
        const auto it =
            std::find_if(checks.begin(), checks.end(), [&](const auto& c) { return c.first == shape.name; });
        ASSERT_NE(it, checks.end()) << shape.name;
        EXPECT_GE(it->second.attackMs, shape.minAttackMs) << shape.name;
        EXPECT_LE(it->second.attackMs, shape.maxAttackMs) << shape.name;
        EXPECT_LE(it->second.tailRatio, shape.maxTail) << shape.name;
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        for (size_t j = i + 1; j < checks.size(); ++j) {
            EXPECT_GT(fingerprintDistance(checks[i].second, checks[j].second), kAudiblyDifferent)
                << checks[i].first << " and " << checks[j].first << " sound alike";
        }
    }
}

// A player holds a chord, struck hard, until slow pads and strings have swelled to their full
// level (the short chord above ends before their attack does), then lets go: the sound stays
// below full scale, and its echoes and reverb end (below -60 dBFS ten seconds later). Effects
// left at settings nobody chose for the sound (a free delay of three seconds, a reverb time of
// forty) rang on for half a minute.
class HeldAndReleased : public testing::TestWithParam<std::string> {};

// One case a sound, so that the sounds run side by side (the sanitizer build takes minutes for
// all of them in a row).
TEST_P(HeldAndReleased, StaysBelowClippingAndFallsSilent) {
    constexpr unsigned kBlock = 480;
    const int blocksPerSecond = static_cast<int>(SAMPLERATE / kBlock);
    constexpr float kSilent = 0.001f;  // -60 dBFS
    const int chord[] = {60, 64, 67};
    std::vector<float> left(kBlock), right(kBlock);
    const std::string& name = GetParam();
    EngineWithLibrary e;
    ASSERT_TRUE(e.library.loadInstrumentFromURL(content() / "instruments" / (name + ".morv"), false));
    morv::MainQueue::shared().clear();
    CEngine& engine = *e.engine;
    engine.masterEnvelope = 1.0f;
    engine.masterDecay = 1.0f;
    // Detune, noise and effects draw random values: seeded, a sound renders the same every run.
    std::srand(kSeed);
    engine.m_MORV.seedRandomDraws(kSeed);
    // The peak of a stretch of blocks.
    const auto play = [&](int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            engine.renderHostBuffer(left.data(), right.data(), kBlock);
            for (unsigned i = 0; i < kBlock; ++i)
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        return peak;
    };
    for (int note : chord) engine.noteOn(0, note, 127);
    float loudest = play(blocksPerSecond * 5 / 2);
    for (int note : chord) engine.noteOff(0, note, 0);
    loudest = std::max(loudest, play(9 * blocksPerSecond));
    EXPECT_LT(loudest, 1.0f) << "clips";
    EXPECT_LT(play(blocksPerSecond), kSilent) << "still sounds ten seconds after its release";
}

// A test name for a sound: its letters and digits, the rest as underscores.
std::string soundTestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(FactorySounds, HeldAndReleased, testing::ValuesIn(factorySounds()), soundTestName);

// A player with the polyphony set to 4 holds notes of a sustained sound that plays two voices a
// note: from the third note on each start takes voices that sound at full level. The output
// carries on from where those voices left it (their sound fades within milliseconds) instead
// of stepping by their level. Measured on Brass Section: steps of 0.098 and 0.104 where the
// taken voices stopped dead, 0.012 at most with the fade; the sound's own steps reach 0.016.
TEST(FactorySounds, VoicesTakenWhileTheySoundDoNotStepTheOutput) {
    constexpr unsigned kBlock = kBlockFrames;
    const int quarter = static_cast<int>(SAMPLERATE / 4 / kBlock);
    EngineWithLibrary e;
    ASSERT_TRUE(e.library.loadInstrumentFromURL(content() / "instruments" / "Factory/Brass/Brass Section #060.morv",
                                                false));
    morv::MainQueue::shared().clear();
    CEngine& engine = *e.engine;
    engine.masterEnvelope = 1.0f;
    engine.masterDecay = 1.0f;
    engine.setMaxVoices(4);
    std::srand(kSeed);
    engine.m_MORV.seedRandomDraws(kSeed);
    std::vector<float> out;
    const auto play = [&](int blocks) {
        float left[kBlock], right[kBlock];
        for (int b = 0; b < blocks; ++b) {
            engine.renderHostBuffer(left, right, kBlock);
            for (unsigned i = 0; i < kBlock; ++i) out.push_back(0.5f * (left[i] + right[i]));
        }
    };
    const auto largestStep = [&](size_t from, size_t to) {
        float step = 0.0f;
        for (size_t i = from; i < to; ++i) step = std::max(step, std::fabs(out[i] - out[i - 1]));
        return step;
    };
    const int notes[] = {48, 51, 54, 57, 60};
    for (int n = 0; n < 5; ++n) {
        const size_t start = out.size();
        const bool full = n >= 2;
        if (full) {
            for (int v = 0; v < 4; ++v) ASSERT_EQ(engine.m_MORV.iVSVoiceMuteCounter[v], 0) << "voice " << v;
        }
        engine.noteOn(0, notes[n], 100);
        play(quarter);
        if (full) EXPECT_LT(largestStep(start - kBlock, start + 4 * kBlock), 0.03f) << "note " << n + 1;
    }
}

// Struck and plucked sounds follow the player's touch: a soft chord is clearly quieter than a
// hard one. Organs, pads, leads and the arpeggiated sounds may keep one level.
TEST(FactorySounds, StruckAndPluckedSoundsPlaySofterWhenStruckSofter) {
    const auto struck = [](const std::string& name) {
        for (const char* kind : {"Factory/Keys/", "Factory/Pluck/", "Factory/Bell/"})
            if (name.rfind(kind, 0) == 0) return name.find("Organ") == std::string::npos;
        return name.find("Pizzicato") != std::string::npos;
    };
    int checked = 0;
    for (const std::string& name : factorySounds()) {
        if (!struck(name)) continue;
        NotePlan soft = shortChord(), hard = shortChord();
        soft.velocity = 40;
        hard.velocity = 120;
        const auto quiet = renderInstrument(content(), name, soft);
        const auto loud = renderInstrument(content(), name, hard);
        ASSERT_TRUE(quiet.has_value() && loud.has_value()) << name;
        EXPECT_GT(loud->rmsDb - quiet->rmsDb, 6.0f) << name << " ignores how hard it is struck";
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

TEST(FactorySounds, TimbralModesAndBothTimbresAreUsed) {
    std::map<int, int> modes;
    EngineWithLibrary e;
    for (const std::string& name : factorySounds()) {
        ASSERT_TRUE(e.library.loadInstrumentFromURL(content() / "instruments" / (name + ".morv"), false))
            << name;
        const CEngineMORV& synth = e.engine->m_MORV;
        ++modes[synth.timbralMode];
        // A sound that plays both timbres gives them different settings.
        if (synth.timbralMode != 0) {
            const float* a = synth.iparam[synth.rrprog];
            const float* b = synth.iparam[synth.rrprog + 1];
            EXPECT_FALSE(std::equal(a, a + CIModule::kParamCount, b)) << name << " plays one timbre twice";
        }
    }
    EXPECT_GE(modes[0], 1) << "single";
    EXPECT_GE(modes[1], 2) << "layer";
    EXPECT_GE(modes[3], 2) << "morph";
}

// The content report renders each sound from the content folder into a container of its own:
// a sound built on a factory wavetable must measure as it plays after a first start, not as
// the fallback table it gets when the container lacks the wavetables.
TEST(FactorySounds, ARenderFromTheContentFolderPlaysTheSoundsWavetables) {
    for (const char* name : {"Factory/Organ Drawbars #100", "Factory/Morvaline Stack #001"}) {
        SCOPED_TRACE(name);
        std::optional<SoundCheck> fromContent;
        {
            FirstStart empty;
            fromContent = renderInstrument(content(), name, shortChord());
        }
        ASSERT_TRUE(fromContent.has_value());
        FirstStart start;
        EngineWithLibrary e;
        ASSERT_TRUE(e.library.initAfterFirstStart(content()));
        ASSERT_TRUE(e.library.loadInstrument(name));
        morv::MainQueue::shared().clear();
        const SoundCheck played = renderSound(*e.engine, shortChord());
        // The played engine has been through a first start, which leaves it a hair apart: the
        // fallback table measured dBs away.
        EXPECT_NEAR(fromContent->rmsDb, played.rmsDb, 0.05f);
        EXPECT_LT(fingerprintDistance(*fromContent, played), 0.1f);
    }
}

TEST(FactoryArpeggios, EveryPatternLoadsAsItsRecipeSays) {
    FirstStart start;
    EngineWithLibrary e;
    e.library.initAfterFirstStart(content());
    auto scratch = std::make_unique<CEngine>();
    const ParameterNames names(*scratch);
    ValueResolver values;

    const auto recipes = recipeFiles(kRecipes / "arpeggios", ".arpeggio");
    EXPECT_GE(recipes.size(), 8u);
    std::vector<std::string> listed = e.arpeggios.getArpList();
    EXPECT_EQ(listed.size(), recipes.size() + 1);
    for (const fs::path& file : recipes) {
        const std::string name = file.stem().string();
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
        const ArpeggioPattern pattern =
            readArpeggioRecipe(name, readRecipeFile(file), names, values, *scratch);
        ASSERT_TRUE(e.arpeggios.loadArpeggio(1, name)) << name;
        CEngineMORV& synth = e.engine->m_MORV;
        const CIPolyArpeggiator& arp = *synth.arpeggiatorOf(synth.rrprog + synth.currentTimbre);
        EXPECT_EQ(arp.iLength, pattern.steps) << name;
        // A lane the recipe leaves out stays cleared.
        const auto at = [&](const std::vector<float>& lane, int i) { return lane.empty() ? 0.0f : lane[i]; };
        for (int i = 0; i < pattern.steps; ++i) {
            EXPECT_EQ(arp.iaTranspose[i], at(pattern.transpose, i)) << name << " " << i;
            EXPECT_EQ(arp.baAccent[i], at(pattern.accents, i) > 0.5f) << name << " " << i;
            EXPECT_EQ(arp.iaOctave[i], at(pattern.octave, i)) << name << " " << i;
            EXPECT_EQ(arp.iaOrder[i], at(pattern.order, i)) << name << " " << i;
            EXPECT_EQ(arp.baTie[i], at(pattern.ties, i) > 0.5f) << name << " " << i;
        }
    }
}

TEST(FactoryWavetables, EveryTableLoadsWithItsWaves) {
    const auto recipes = recipeFiles(kRecipes / "wavetables", ".wavetable");
    ASSERT_FALSE(recipes.empty());
    bool multiWave = false, otherCycle = false;
    for (const fs::path& file : recipes) {
        fs::path relative = fs::relative(file, kRecipes / "wavetables");
        relative.replace_extension(".wav");
        const WavetableRecipe recipe = readWavetableRecipe(readRecipeFile(file), relative);
        auto table = std::make_unique<CWavetable>();
        ASSERT_TRUE(table->load((content() / "wavetables" / relative).string(),
                                CWavetable::cycleLengthFromPath(relative)))
            << relative;
        EXPECT_EQ(table->numWT(), recipe.waves) << relative;
        EXPECT_EQ(table->cycleSize(), recipe.cycle) << relative;
        multiWave = multiWave || recipe.waves > 1;
        otherCycle = otherCycle || recipe.cycle != 2048;
    }
    EXPECT_TRUE(multiWave);
    EXPECT_TRUE(otherCycle);

    // The table the synth falls back to for sounds older than user wavetables.
    auto fallback = std::make_unique<CWavetable>();
    ASSERT_TRUE(fallback->load((content() / "wavetables" / "Analog/ARP 2600 saw.wav").string(), 0));
    EXPECT_EQ(fallback->numWT(), 1u);
}

// A new machine: not even the folders above the shared container exist yet.
struct FreshMachine {
    FreshMachine() { setenv("MORVALINE_HOME", container.c_str(), 1); }
    TempDir temp;  // restores MORVALINE_HOME when it goes
    fs::path container = temp.path() / "no-such-folder" / "share" / "morvaline";
};

TEST(FactoryLibrary, FirstStartCopiesItAllAndLoadsTheFirstSoundSecondCopiesNothing) {
    FreshMachine machine;
    const fs::path& container = machine.container;
    EngineWithLibrary e;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(e.library.initAfterFirstStart(content()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto count = [](const fs::path& folder) {
        return recipeFiles(folder, ".morv").size() + recipeFiles(folder, ".arp").size() +
               recipeFiles(folder, ".wav").size();
    };
    for (const char* folder : morv::kLibraryFolders)
        EXPECT_TRUE(fs::is_directory(container / folder)) << folder;
    for (const char* folder : {"instruments", "arpeggios", "wavetables"}) {
        EXPECT_GT(count(content() / folder), 0u) << folder;
        EXPECT_EQ(count(container / folder), count(content() / folder)) << folder;
    }

    ASSERT_FALSE(e.library.presetsContentAll.empty());
    EXPECT_EQ(e.library.presetFolder + e.library.presetName, e.library.presetsContentAll.front());
    EXPECT_GE(e.library.presetsAllURLs.size(), CInstrumentLibrary::kRandomMinimum);
    EXPECT_FALSE(e.library.presetsFactoryURLs.empty());

    // A second start finds everything in place and copies nothing.
    for (const char* folder : morv::kLibraryFolders)
        EXPECT_EQ(morv::copyFactoryFolder(content(), container, folder), 0) << folder;
    EngineWithLibrary again;
    again.library.copyFactoryContent(content());
    EXPECT_EQ(again.library.presetsContentAll, e.library.presetsContentAll);
}

TEST(FactoryLibrary, AContainerThatCannotBeMadeIsReportedOnceAndTheDefaultSoundPlays) {
    FreshMachine machine;
    fs::create_directories(machine.container.parent_path());
    std::ofstream(machine.container) << "a file where the folder should be";
    EngineWithLibrary e;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(e.library.initAfterFirstStart(content()));
    EXPECT_FALSE(e.library.initAfterFirstStart(content()));  // a second try says nothing new
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(machine.container.string()), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(e.library.presetsContentAll.empty());

    e.engine->noteOn(0, 60, 100);
    std::vector<float> left(4096), right(4096);
    e.engine->renderHostBuffer(left.data(), right.data(), 4096);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.01f);
}

TEST(FactoryLibrary, ProgramChangesFindTheNumberedSounds) {
    FirstStart start;
    EngineWithLibrary e;
    e.library.initAfterFirstStart(content());
    // Program 1 answers "#002", program 39 nothing.
    EXPECT_TRUE(e.library.selectMIDIProgram(1));
    EXPECT_EQ(e.library.presetName, "Sub Growl #002");
    EXPECT_EQ(e.library.presetFolder, "Factory/Bass/");
    const std::string before = e.library.presetName;
    e.library.selectMIDIProgram(38);
    EXPECT_EQ(e.library.presetName, before);
    EXPECT_TRUE(e.library.selectMIDIProgram(99));
    EXPECT_EQ(e.library.presetName, "Organ Drawbars #100");
    EXPECT_EQ(e.library.presetFolder, "Factory/");
}
