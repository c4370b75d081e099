// The plugin's audio unit on its own, without LV2: settings, parameter tree, presets, full
// state and the render call's event handling.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "auhost/Morv_AUAudioUnit.h"
#include "library/LibraryTestSupport.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"
#include "engine/VoiceModulatorFields.h"
#include "support/HeldVoice.h"
#include "support/TempDir.h"

namespace {

struct UnitFixture {
    TempDir dir;
    morv::SettingsSuite settings{dir.path() / "settings.json"};
    std::unique_ptr<Morv_AUAudioUnit> make(const std::filesystem::path& content = MORV_CONTENT_DIR) {
        Morv_AUAudioUnit::Options options;
        options.contentFolder = content;
        options.settings = &settings;
        options.sampleRate = 48000.0f;
        auto unit = std::make_unique<Morv_AUAudioUnit>(options);
        unit->allocateRenderResources();
        return unit;
    }
};

AURenderEvent parameterEvent(int64_t time, uint64_t address, float value) {
    AURenderEvent e;
    e.eventSampleTime = time;
    e.eventType = AURenderEventType::Parameter;
    e.parameter = {address, value, 0};
    return e;
}

// Renders one call of `frames` at the unit's position with the events linked in order.
void renderCall(Morv_AUAudioUnit& unit, uint32_t frames, std::vector<AURenderEvent> events = {}) {
    for (size_t i = 0; i + 1 < events.size(); ++i) events[i].next = &events[i + 1];
    std::vector<float> left(frames), right(frames);
    AudioTimeStamp stamp;
    stamp.sampleTime = static_cast<double>(unit.samplePosition());
    unit.render(stamp, frames, left.data(), right.data(), events.empty() ? nullptr : &events[0]);
}

}  // namespace

TEST(AudioUnitSettings, ConcertPitchOutsideItsRangeBecomes440AndIsWrittenBack) {
    struct Case {
        int stored;
        int used;
    };
    for (const Case c : {Case{414, 440}, Case{415, 415}, Case{450, 450}, Case{451, 440}, Case{0, 440}}) {
        UnitFixture f;
        f.settings.setInteger("max_polyphony", 64);
        f.settings.setInteger("pitchstandard", c.stored);
        auto unit = f.make();
        EXPECT_EQ(unit->pitchStandard(), c.used) << c.stored;
        EXPECT_EQ(f.settings.integer("pitchstandard"), c.used) << c.stored;
        EXPECT_EQ(unit->maxPolyphony(), 64);
    }
}

TEST(AudioUnitSettings, StoredMPEBendRangeIsTheMemberChannelsRange) {
    UnitFixture f;
    f.settings.setInteger("max_polyphony", 64);
    f.settings.setInteger("midi_pitchbendrange", 24);
    auto unit = f.make();
    CEngineMORV& synth = unit->getEngine()->m_MORV;
    unit->setMIDIChannel(20);
    unit->handleMIDIEvent({3, 0, {0xE5, 0x7F, 0x7F}});
    EXPECT_NEAR(synth.m_pPITCHBEND[5].m_fSetting, (16383.0f / 8192.0f - 1.0f) * 24.0f / 192.0f, 1e-5f);
}

TEST(AudioUnitSettings, AFirstStartWritesItsValuesAndPlaysWith128Voices) {
    UnitFixture f;
    auto unit = f.make();
    EXPECT_EQ(unit->maxPolyphony(), 128);
    EXPECT_EQ(unit->getEngine()->m_MORV.m_iMaxNumVoices, 128);
    EXPECT_EQ(f.settings.integer("max_polyphony"), 128);
    EXPECT_EQ(f.settings.integer("midi_pitchbendrange"), 48);
    EXPECT_TRUE(f.settings.has("midi_channel"));
    EXPECT_TRUE(f.settings.has("backgroundaudio"));
    EXPECT_TRUE(f.settings.has("MIDIClockSync"));
    EXPECT_EQ(f.settings.number("star-background-alpha"), 1.0);
    EXPECT_TRUE(f.settings.boolean("keyboard-show"));
}

TEST(AudioUnitSettings, KeyQuantizeComesBackAsTheSettingsSwitchLeftIt) {
    struct Case {
        int stored;  // -1: never switched
        bool on;
    };
    for (const Case c : {Case{-1, true}, Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.stored);
        UnitFixture f;
        if (c.stored >= 0) f.settings.setInteger("keyquantize", c.stored);
        auto unit = f.make();
        EXPECT_EQ(unit->getEngine()->m_bKeyQuantize, c.on);
        EXPECT_EQ(unit->getEngine()->getValue(0xC00004) > 0, c.on);
    }
}

TEST(AudioUnitParameters, TreeAnswersOnlyItsElevenAddresses) {
    UnitFixture f;
    auto unit = f.make();
    AUParameterTree& tree = unit->parameterTree();
    ASSERT_EQ(tree.allParameters().size(), 11u);
    EXPECT_EQ(tree.allParameters()[10].displayName, "Master pitch");
    tree.setValue(0, 0.3f);
    EXPECT_FLOAT_EQ(unit->getEngine()->getValue(0x200010), 0.3f);
    EXPECT_FLOAT_EQ(tree.value(0), 0.3f);
    tree.setValue(11, 0.5f);  // nothing there
    EXPECT_EQ(tree.value(11), 0.0f);
    char text[16];
    tree.stringFromValue(11, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "?");
}

TEST(AudioUnitParameters, TextShowsTheEngineValueInTheCallersBuffer) {
    UnitFixture f;
    auto unit = f.make();
    AUParameterTree& tree = unit->parameterTree();
    CEngine& engine = *unit->getEngine();
    engine.setValue(0x94, 0.75f, false);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s", engine.getValueText(0x94));
    ASSERT_NE(expected[0], 0);
    const float asked = 0.1f;  // not what the text shows
    char text[64];
    std::memset(text, 'x', sizeof text);
    tree.stringFromValue(10, &asked, text, sizeof text);
    EXPECT_STREQ(text, expected);
    char shortText[3];
    tree.stringFromValue(10, &asked, shortText, sizeof shortText);
    EXPECT_EQ(std::strlen(shortText), 2u);
}

TEST(AudioUnitState, NameKeepsEveryUtf8ByteAndAStateWithoutBinaryChangesNothing) {
    UnitFixture f;
    auto unit = f.make();
    AUFullState state = unit->fullState();
    ASSERT_FALSE(state["Binary"].empty());
    const std::string name = "Klang \xC3\xBC\xE2\x82\xAC";  // ü and €
    state["Name"].assign(name.begin(), name.end());

    auto other = f.make();
    EXPECT_TRUE(other->setFullState(state));
    EXPECT_EQ(other->fullState()["Name"], state["Name"]);
    EXPECT_EQ(other->fullState()["Binary"], state["Binary"]);

    EXPECT_FALSE(other->setFullState({{"Name", {'x'}}}));
    EXPECT_EQ(other->getEngine()->presetName, name);

    AUFullState nameless = state;
    nameless.erase("Name");
    other->setFullState(nameless);
    EXPECT_EQ(other->getEngine()->presetName, "");
    AUFullState broken = state;
    broken["Name"] = {'a', 0xC3};  // cut inside a character: no name
    other->setFullState(broken);
    EXPECT_EQ(other->getEngine()->presetName, "");
}

TEST(AudioUnitPresets, FactoryPresetsAreTheLibrarysSoundsInOrder) {
    UnitFixture f;
    auto unit = f.make();
    const auto& presets = unit->factoryPresets();
    const auto& names = unit->getEngine()->library().presetsContentAll;
    ASSERT_EQ(presets.size(), names.size());
    ASSERT_GT(presets.size(), 2u);
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].number, static_cast<int64_t>(i));
        EXPECT_EQ(presets[i].name, names[i]);
    }
    unit->setCurrentPreset(presets[2]);
    EXPECT_EQ(unit->currentPreset()->number, 2);
    EXPECT_EQ(unit->getEngine()->presetName, names[2].substr(names[2].find_last_of('/') + 1));
}

// A new instance read every folder of the library three times: with 30,000 sounds each
// reading was over half a second before the host got its instance.
TEST(AudioUnitPresets, ANewInstanceReadsTheLibraryOnce) {
    UnitFixture f;
    ASSERT_TRUE(f.make()->getEngine()->saveLastState());  // a later start, with a state to load
    libtest::FolderReads reads(CInstrumentLibrary::instrumentsFolder());
    auto unit = f.make();
    EXPECT_EQ(reads.count(), 1);
    const auto& names = unit->getEngine()->library().presetsContentAll;
    ASSERT_GT(names.size(), 2u);
    ASSERT_EQ(unit->factoryPresets().size(), names.size());
    EXPECT_EQ(unit->factoryPresets().back().name, names.back());
}

TEST(AudioUnitPresets, UnknownOrUnloadableFactoryPresetsChangeNothing) {
    morv::setLogQuiet(true);
    UnitFixture f;
    auto unit = f.make();
    const auto presets = unit->factoryPresets();
    unit->setCurrentPreset(presets[1]);
    unit->setCurrentPreset(AUAudioUnitPreset{static_cast<int64_t>(presets.size()) + 5, "none"});
    EXPECT_EQ(unit->currentPreset()->number, 1);
    // A listed sound whose file has gone since does not become the current preset.
    std::filesystem::remove(CInstrumentLibrary::instrumentsFolder() / (presets[3].name + ".morv"));
    unit->setCurrentPreset(presets[3]);
    EXPECT_EQ(unit->currentPreset()->number, 1);
    unit->setCurrentPreset(std::nullopt);
    EXPECT_EQ(unit->currentPreset()->number, 1);
    morv::setLogQuiet(false);
}

TEST(AudioUnitPresets, AnEmptyLibraryHasNoCurrentPreset) {
    morv::setLogQuiet(true);
    UnitFixture f;
    auto unit = f.make(f.dir.path() / "no-content");
    EXPECT_TRUE(unit->factoryPresets().empty());
    EXPECT_FALSE(unit->currentPreset().has_value());
    morv::setLogQuiet(false);
}

// Two writes of one parameter in a call that renders nothing: both wait and are applied in
// order before the next block, so the later one wins.
TEST(AudioUnitRender, EventsOfACarryOnlyCallAreAppliedInOrderBeforeTheNextBlock) {
    UnitFixture f;
    auto unit = f.make();
    CEngine& engine = *unit->getEngine();
    const float before = engine.getValue(0x200010);
    renderCall(*unit, 16);
    renderCall(*unit, 16, {parameterEvent(16, 0, 0.2f), parameterEvent(20, 0, 0.7f)});
    EXPECT_EQ(engine.getValue(0x200010), before);
    renderCall(*unit, 16);
    EXPECT_FLOAT_EQ(engine.getValue(0x200010), 0.7f);
}

TEST(AudioUnitRender, AFullRingOfHeldEventsStillLosesNone) {
    UnitFixture f;
    auto unit = f.make();
    renderCall(*unit, 16);
    std::vector<AURenderEvent> events;
    for (size_t i = 0; i < Morv_AUAudioUnit::kHeldEventCapacity + 100; ++i)
        events.push_back(parameterEvent(16, 2, static_cast<float>(i % 100) / 100.0f));
    events.push_back(parameterEvent(17, 2, 0.42f));
    renderCall(*unit, 16, events);
    renderCall(*unit, 32);
    EXPECT_FLOAT_EQ(unit->getEngine()->getValue(0x200011), 0.42f);
}

// A host that reactivates the plugin while a sound loads on another thread: the render call
// that silences the notes must not wait for the load, which itself waits for that render call.
TEST(AudioUnitRender, ARenderCallAfterAResetNeverWaitsForALoadInProgress) {
    UnitFixture f;
    auto unit = f.make();
    CEngine& engine = *unit->getEngine();
    // Long periods make the wait unmistakable next to a busy machine's scheduling delays.
    constexpr auto kPeriod = std::chrono::milliseconds(100);
    for (int i = 0; i < 8; ++i) {  // a live render thread, one call per period
        renderCall(*unit, 64);
        std::this_thread::sleep_for(kPeriod);
    }
    // A panic asked off the render thread (as a whole-sound load asks its voice resets) is
    // handed to the next render call and waits for it: two periods and 20 ms after the last.
    std::thread loader([&] { engine.m_MORV.panic(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    unit->reset();
    const auto start = std::chrono::steady_clock::now();
    renderCall(*unit, 64);
    const auto took = std::chrono::steady_clock::now() - start;
    loader.join();
    // Waiting for the load to give up would take about 110 ms.
    EXPECT_LT(took, kPeriod / 2) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// Outside MPE a bend on any channel spans the sound's own bend range.
TEST(AudioUnitMIDI, PitchBendOnChannelsTwoToSixteenUsesTheSoundsRange) {
    UnitFixture f;
    auto unit = f.make();
    CEngineMORV& synth = unit->getEngine()->m_MORV;
    const float range = synth.p[synth.rrprog].cPBEND_AMOUNT;
    ASSERT_GT(range, 0.0f);
    const float bend = 16383.0f / 8192.0f - 1.0f;
    unit->handleMIDIEvent({3, 0, {0xE5, 0x7F, 0x7F}});  // channel 6
    EXPECT_FLOAT_EQ(synth.m_pPITCHBEND[5].m_fSetting, bend * range);
    unit->handleMIDIEvent({3, 0, {0xE5, 0x00, 0x40}});
    EXPECT_EQ(synth.m_pPITCHBEND[5].m_fSetting, 0.0f);

    unit->setMIDIChannel(20);  // MPE: each channel bends by the MPE range
    unit->handleMIDIEvent({3, 0, {0xE5, 0x7F, 0x7F}});
    EXPECT_NEAR(synth.m_pPITCHBEND[5].m_fSetting, bend * 48.0f / 192.0f, 1e-5f);
}

// With the MPE master on channel 16, member channel 1 bends and presses its own note only and
// the master bends every note by the sound's range.
TEST(AudioUnitMIDI, MPEUpperZoneMemberChannelOneMovesItsOwnNote) {
    UnitFixture f;
    auto unit = f.make();
    CEngineMORV& synth = unit->getEngine()->m_MORV;
    const float range = synth.p[synth.rrprog].cPBEND_AMOUNT;
    unit->setMIDIChannel(21);
    unit->handleMIDIEvent({3, 0, {0x90, 60, 100}});
    unit->handleMIDIEvent({3, 0, {0x91, 62, 100}});
    const int a = testsupport::heldVoiceOf(synth, 60);
    const int b = testsupport::heldVoiceOf(synth, 62);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    auto bend = [&](int v) { return synth.m_pPITCHBEND[static_cast<int>(synth.vi[v].cKB_CHANNEL_I)].m_fSetting; };
    const float up = 16383.0f / 8192.0f - 1.0f;
    unit->handleMIDIEvent({3, 0, {0xE0, 0x7F, 0x7F}});
    EXPECT_NEAR(bend(a), up * 48.0f / 192.0f, 1e-5f);
    EXPECT_EQ(bend(b), 0.0f);
    unit->handleMIDIEvent({3, 0, {0xE0, 0x00, 0x40}});
    unit->handleMIDIEvent({3, 0, {0xEF, 0x7F, 0x7F}});
    EXPECT_NEAR(bend(a), up * range, 1e-5f);
    EXPECT_NEAR(bend(b), up * range, 1e-5f);
    unit->handleMIDIEvent({3, 0, {0xD0, 0x7F}});
    EXPECT_FLOAT_EQ(synth.m_pAFTERTOUCH[a].m_fSetting, 1.0f);
    EXPECT_FLOAT_EQ(synth.m_pAFTERTOUCH[b].m_fSetting, 0.0f);
}

// Outside MPE the arpeggio plays its notes on the engine's channel 0: the host's pressure
// and CC 74 reach them from any channel, as its bend does.
TEST(AudioUnitMIDI, PressureAndTimbreOutsideMPEReachTheArpeggioFromAnyChannel) {
    for (const uint8_t channel : {uint8_t{0}, uint8_t{1}, uint8_t{15}}) {
        UnitFixture f;
        auto unit = f.make();
        CEngine& engine = *unit->getEngine();
        CEngineMORV& synth = engine.m_MORV;
        engine.setValue(0xD000, 1.0f, false);  // the arpeggiator on, with hold
        unit->handleMIDIEvent({3, 0, {uint8_t(0x90 | channel), 60, 100}});
        int voice = -1;
        for (int call = 0; call < 2000 && voice < 0; ++call) {
            renderCall(*unit, 32);
            voice = testsupport::heldVoiceOf(synth, 60);
        }
        ASSERT_GE(voice, 0) << int(channel);
        unit->handleMIDIEvent({3, 0, {uint8_t(0xD0 | channel), 0x7F}});
        unit->handleMIDIEvent({3, 0, {uint8_t(0xB0 | channel), 74, 0x7F}});
        EXPECT_FLOAT_EQ(synth.m_pAFTERTOUCH[voice].m_fSetting, 1.0f) << int(channel);
        EXPECT_FLOAT_EQ(synth.m_pCC74[voice].m_fSetting, 1.0f) << int(channel);
    }
}

// A key held when the plugin window changes the MIDI channel is released by the next render
// call: its note-off may no longer pass the new channel.
TEST(AudioUnitMIDI, ChangingTheMidiChannelReleasesHeldKeys) {
    UnitFixture f;
    auto unit = f.make();
    CEngine& engine = *unit->getEngine();
    auto midi = [&](uint8_t status, uint8_t note, uint8_t velocity) {
        AURenderEvent e;
        e.eventSampleTime = static_cast<int64_t>(unit->samplePosition());
        e.eventType = AURenderEventType::MIDI;
        e.MIDI = {3, 0, {status, note, velocity}};
        renderCall(*unit, 64, {e});
    };
    struct Case {
        int64_t from, to;
        uint8_t channel;  // the keyboard's channel index, taken by `from`
    };
    const Case cases[] = {{0, 2, 0}, {2, 0, 1}, {1, 20, 0}};
    for (const Case& c : cases) {
        unit->setMIDIChannel(c.from);
        midi(static_cast<uint8_t>(0x90 | c.channel), 60, 100);
        ASSERT_TRUE(engine.isNoteOn(-1, 60)) << c.from;
        unit->setMIDIChannel(c.to);
        midi(static_cast<uint8_t>(0x80 | c.channel), 60, 0);
        EXPECT_FALSE(engine.isNoteOn(-1, 60)) << c.from << " to " << c.to;
        int gated = 0;
        for (bool on : engine.m_bNoteIsOn) gated += on ? 1 : 0;
        EXPECT_EQ(gated, 0) << c.from << " to " << c.to;
        EXPECT_EQ(unit->midiChannel(), c.to);
    }
}

TEST(AudioUnitMIDI, ChannelFilterAndControllers) {
    UnitFixture f;
    auto unit = f.make();
    CEngine& engine = *unit->getEngine();
    unit->setMIDIChannel(3);
    unit->handleMIDIEvent({3, 0, {0x91, 60, 100}});  // channel index 1: ignored
    EXPECT_FALSE(engine.isNoteOn(-1, 60));
    unit->handleMIDIEvent({3, 0, {0x92, 60, 100}});  // channel index 2: taken
    EXPECT_TRUE(engine.isNoteOn(-1, 60));
    unit->handleMIDIEvent({3, 0, {0x92, 60, 0}});  // velocity 0 ends it
    EXPECT_FALSE(engine.isNoteOn(-1, 60));
    unit->handleMIDIEvent({3, 0, {0xB2, 0, 11}});  // bank select
    EXPECT_EQ(engine.presetCategory, 3);
}

// A message shorter than its type, or with a status byte where a data byte belongs, is
// dropped as the app's MIDI input drops it: filled up with zeros it would play something
// else (a full bend down, the pedal up, program 1, a panic).
TEST(AudioUnitMIDI, AMessageCutShortIsDroppedNotPlayed) {
    struct Case {
        AUMIDIEvent event;
        const char* what;
    };
    const Case cases[] = {
        {{2, 0, {0xE0, 0x00, 0}}, "bend without its high byte"},
        {{1, 0, {0xE0, 0, 0}}, "bend status alone"},
        {{2, 0, {0xB0, 0x40, 0}}, "pedal without its value"},
        {{2, 0, {0xB0, 0x01, 0}}, "mod wheel without its value"},
        {{2, 0, {0xB0, 0x7B, 0}}, "all notes off without its value"},
        {{2, 0, {0x90, 0x3E, 0}}, "note-on without its velocity"},
        {{1, 0, {0xC0, 0, 0}}, "program change alone"},
        {{1, 0, {0xD0, 0, 0}}, "channel pressure alone"},
        {{0, 0, {0xE0, 0x00, 0x40}}, "nothing at all"},
        {{3, 0, {0xE0, 0x00, 0x80}}, "a status byte for the bend's high byte"},
        {{3, 0, {0xB0, 0x01, 0x90}}, "a status byte for the wheel's value"},
        {{2, 0, {0xC0, 0x90, 0}}, "a status byte for the program"},
    };
    UnitFixture f;
    auto unit = f.make();
    CEngine& engine = *unit->getEngine();
    CEngineMORV& synth = engine.m_MORV;
    morv::MainQueue::shared().clear();
    for (const Case& c : cases) {
        unit->handleMIDIEvent({3, 0, {0x90, 0x3E, 0x64}});
        unit->handleMIDIEvent({3, 0, {0xB0, 0x40, 0x7F}});
        unit->handleMIDIEvent({3, 0, {0xB0, 0x01, 0x40}});
        unit->handleMIDIEvent({3, 0, {0xE0, 0x00, 0x50}});
        unit->handleMIDIEvent({3, 0, {0xD0, 0x30}});
        const float bend = synth.m_pPITCHBEND[0].m_fSetting;
        const float wheel = synth.m_pMODWHEEL[0].m_fSetting;
        ASSERT_NE(bend, 0.0f);
        unit->handleMIDIEvent(c.event);
        EXPECT_TRUE(engine.isNoteOn(0, 62)) << c.what;
        EXPECT_TRUE(synth.sustainPedal) << c.what;
        EXPECT_EQ(synth.m_pPITCHBEND[0].m_fSetting, bend) << c.what;
        EXPECT_EQ(synth.m_pMODWHEEL[0].m_fSetting, wheel) << c.what;
        EXPECT_EQ(morv::MainQueue::shared().pending(), 0u) << c.what;  // no program load asked
        const int voice = testsupport::heldVoiceOf(synth, 62);
        if (voice >= 0) EXPECT_FLOAT_EQ(synth.m_pAFTERTOUCH[voice].m_fSetting, 0x30 / 127.0f) << c.what;
        unit->handleMIDIEvent({3, 0, {0xB0, 0x7B, 0x00}});
        morv::MainQueue::shared().clear();
    }
}

// A host's Reset All Controllers leaves no bend, wheel, pressure or held pedal behind, and a
// mode message (omni off/on, mono, poly) ends every note as All Notes Off does.
TEST(AudioUnitMIDI, ResetAllControllersAndModeMessages) {
    UnitFixture f;
    auto unit = f.make();
    CEngine& engine = *unit->getEngine();
    CEngineMORV& synth = engine.m_MORV;
    float left[kBlockFrames], right[kBlockFrames];
    unit->handleMIDIEvent({3, 0, {0x90, 60, 100}});
    unit->handleMIDIEvent({3, 0, {0xB0, 64, 127}});
    unit->handleMIDIEvent({3, 0, {0xB0, 1, 127}});
    unit->handleMIDIEvent({3, 0, {0xE0, 0, 0x70}});
    unit->handleMIDIEvent({2, 0, {0xD0, 0x50}});
    engine.renderHostBuffer(left, right, kBlockFrames);
    const int voice = testsupport::heldVoiceOf(synth, 60);
    ASSERT_GE(voice, 0);
    unit->handleMIDIEvent({3, 0, {0x80, 60, 0}});
    engine.renderHostBuffer(left, right, kBlockFrames);
    ASSERT_NE(synth.vi[voice].cADSR1_PHASE_I, morv::mod::kStageRelease) << "the pedal holds the note";
    unit->handleMIDIEvent({3, 0, {0xB0, 121, 0}});
    EXPECT_FALSE(synth.sustainPedal);
    EXPECT_EQ(synth.vi[voice].cADSR1_PHASE_I, morv::mod::kStageRelease) << "the pedal let go of it";
    EXPECT_EQ(synth.m_pMODWHEEL[0].m_fSetting, 0.0f);
    EXPECT_EQ(synth.m_pPITCHBEND[0].m_fSetting, 0.0f);
    EXPECT_EQ(synth.m_pAFTERTOUCH[voice].m_fSetting, 0.0f);

    for (const uint8_t mode : {124, 125, 126, 127}) {
        unit->handleMIDIEvent({3, 0, {0x90, 64, 100}});
        ASSERT_TRUE(engine.isNoteOn(-1, 64));
        unit->handleMIDIEvent({3, 0, {0xB0, mode, 0}});
        EXPECT_FALSE(engine.isNoteOn(-1, 64)) << int(mode);
    }
}
