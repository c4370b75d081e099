// The app's MIDI input: the packet walker with running status, the decoder's effects on the
// engine, and the MIDI clock's tempo.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/AppMidiInput.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/MainQueue.h"
#include "engine/VoiceModulatorFields.h"
#include "support/HeldVoice.h"
#include "support/TempDir.h"

namespace {

using Message = std::tuple<int, int, int>;

// Records the messages the walker cuts instead of decoding them.
class RecordingInput : public AppMidiInput {
public:
    using AppMidiInput::AppMidiInput;
    void midiDecodeStatus(uint8_t status, uint8_t data1, uint8_t data2) override {
        messages.emplace_back(status, data1, data2);
    }
    std::vector<Message> messages;
};

class AppMidi : public ::testing::Test {
protected:
    void SetUp() override {
        morv::MainQueue::shared().clear();
        engine = std::make_unique<CEngine>();
    }
    // One packet per call, stamped `micros` microseconds after start.
    template <typename Input>
    static void send(Input& input, std::vector<uint8_t> bytes, uint64_t micros = 0) {
        const morv::MidiPacket packet{micros * 1000, bytes.data(), bytes.size()};
        input.midiReceived({&packet, 1});
    }
    TempDir dir;
    std::unique_ptr<CEngine> engine;
};

TEST_F(AppMidi, WalkerCutsMessagesWithRunningStatus) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<Message> messages;
    };
    const Case cases[] = {
        // Running status of a three-byte type; velocity 0 stays a note-on for the decoder.
        {{0x90, 0x3C, 0x64, 0x40, 0x00}, {{0x90, 0x3C, 0x64}, {0x90, 0x40, 0x00}}},
        {{0xC5, 0x07, 0x90, 0x3C, 0x40}, {{0xC5, 0x07, 0}, {0x90, 0x3C, 0x40}}},
        // Running status of a two-byte type.
        {{0xD0, 0x40, 0x41}, {{0xD0, 0x40, 0}, {0xD0, 0x41, 0}}},
        // A system common message ends the running status: the lone data byte is skipped.
        {{0xF2, 0x00, 0x00, 0x05}, {{0xF2, 0x00, 0x00}}},
        // Realtime bytes leave the running status alone.
        {{0x90, 0x3C, 0x64, 0xF8, 0x40, 0x00}, {{0x90, 0x3C, 0x64}, {0xF8, 0, 0}, {0x90, 0x40, 0x00}}},
        // A message the packet cuts short is dropped, not filled with zeros.
        {{0xB0, 0x07}, {}},
        // A realtime byte inside a message comes on its own; the message goes on.
        {{0x90, 0x3C, 0xF8, 0x64}, {{0xF8, 0, 0}, {0x90, 0x3C, 0x64}}},
        // System exclusive takes the rest of its packet with it.
        {{0xF0, 0x7E, 0x90, 0x3C, 0x64, 0xF7}, {}},
    };
    for (const Case& c : cases) {
        RecordingInput input(*engine);
        send(input, c.bytes);
        EXPECT_EQ(input.messages, c.messages) << ::testing::PrintToString(c.bytes);
    }
}

// A status byte where a data byte belongs ends the message it cuts short: that message is
// dropped and the walk goes on from the status byte. Nothing of the broken message plays.
TEST_F(AppMidi, AMessageCutShortIsDroppedNotPlayed) {
    struct Case {
        std::vector<uint8_t> bytes;
        float modWheel, expression, bend;
        int category;
        bool key62;  // the key held before the packet
    };
    const Case cases[] = {
        {{0xB0, 0x01, 0xFF}, 0.0f, 0.0f, 0.5f, 5, true},
        {{0xB0, 0x0B, 0x90}, 0.0f, 0.0f, 0.5f, 5, true},
        {{0xB0, 0x01, 0xE0, 0x00, 0x40}, 0.0f, 0.0f, 0.0f, 5, true},  // the centred bend arrives
        {{0x90, 0x3C, 0x64, 0x3E}, 0.0f, 0.0f, 0.5f, 5, true},
        {{0xB0, 0x01, 0x40, 0x0B}, 0x40 / 127.0f, 0.0f, 0.5f, 5, true},  // a whole message plays
    };
    CEngineMORV& synth = engine->m_MORV;
    for (const Case& c : cases) {
        AppMidiInput input(*engine);
        send(input, {0x90, 0x3E, 0x64});
        synth.m_pMODWHEEL[0].set(0, 0, true);
        synth.m_pEXPRESSION.set(0, 0, true);
        synth.m_pPITCHBEND[0].set(0.5f, 0.5f, true);
        engine->presetCategory = 5;
        send(input, c.bytes);
        const std::string what = ::testing::PrintToString(c.bytes);
        EXPECT_FLOAT_EQ(synth.m_pMODWHEEL[0].m_fValue, c.modWheel) << what;
        EXPECT_FLOAT_EQ(synth.m_pEXPRESSION.m_fValue, c.expression) << what;
        EXPECT_FLOAT_EQ(synth.m_pPITCHBEND[0].m_fSetting, c.bend) << what;
        EXPECT_EQ(engine->presetCategory, c.category) << what;
        EXPECT_EQ(engine->isNoteOn(0, 62), c.key62) << what;
        send(input, {0x80, 0x3E, 0x00, 0x80, 0x3C, 0x00});
    }
}

TEST_F(AppMidi, RunningStatusCarriesAcrossPacketsUntilSystemCommonOrExclusive) {
    RecordingInput input(*engine);
    send(input, {0x91, 0x3C, 0x64});
    send(input, {0x3E, 0x50});
    EXPECT_EQ(input.messages.back(), Message(0x91, 0x3E, 0x50));
    send(input, {0xF0, 0x01, 0xF7});
    send(input, {0x3E, 0x50});
    EXPECT_EQ(input.messages.size(), 2u);
    EXPECT_EQ(input.runningStatus, 0);
}

TEST_F(AppMidi, NotesReachTheEngineAndVelocityZeroEndsThem) {
    AppMidiInput input(*engine);
    send(input, {0x90, 0x3C, 0x64, 0x40, 0x64});
    EXPECT_TRUE(engine->isNoteOn(0, 60));
    EXPECT_TRUE(engine->isNoteOn(0, 64));
    EXPECT_TRUE(engine->m_bMIDINoteReceived);
    send(input, {0x90, 0x3C, 0x00, 0x80, 0x40, 0x00});
    EXPECT_FALSE(engine->isNoteOn(0, 60));
    EXPECT_FALSE(engine->isNoteOn(0, 64));
}

TEST_F(AppMidi, ChannelSettingFiltersUnlessMPE) {
    AppMidiInput input(*engine);
    input.midi_input_channel = 3;
    send(input, {0x90, 0x3C, 0x64, 0x91, 0x3D, 0x64, 0x92, 0x3E, 0x64});
    EXPECT_FALSE(engine->isNoteOn(-1, 60));
    EXPECT_FALSE(engine->isNoteOn(-1, 61));
    EXPECT_TRUE(engine->isNoteOn(-1, 62));
    input.midi_input_channel = AppMidiInput::kMPEMasterHigh;
    send(input, {0x95, 0x40, 0x64});
    EXPECT_TRUE(engine->isNoteOn(-1, 64));
}

TEST_F(AppMidi, BendOutsideMPEUsesTheSoundsRangeOnEveryChannel) {
    constexpr float kSemitone = 0.00520833f;  // the synth's pitch unit
    AppMidiInput input(*engine);
    CEngineMORV& synth = engine->m_MORV;
    for (int t = 0; t < 2; ++t) synth.p[synth.rrprog + t].cPBEND_AMOUNT = 12 * kSemitone;
    send(input, {0xE4, 0x7F, 0x7F});  // full bend up on channel 5
    const float bend = 16383.0f / 8192.0f - 1.0f;
    for (int channel : {0, 4, 15}) {
        EXPECT_NEAR(synth.m_pPITCHBEND[channel].m_fSetting, bend * 12 * kSemitone, 1e-6f) << channel;
    }
    // In MPE a member channel bends on its own, by the MPE range.
    input.midi_input_channel = AppMidiInput::kMPEMasterLow;
    send(input, {0xE6, 0x00, 0x60});
    const float mpeBend = (0x60 * 128) / 8192.0f - 1.0f;
    EXPECT_NEAR(synth.m_pPITCHBEND[6].m_fSetting, mpeBend * 48 * kSemitone, 1e-6f);
    EXPECT_NEAR(synth.m_pPITCHBEND[4].m_fSetting, bend * 12 * kSemitone, 1e-6f);
}

// In MPE a member channel bends and presses its own notes only, by the MPE range; the master
// channel bends every note by the sound's range. Both zones: master on channel 1 or on 16.
TEST_F(AppMidi, MPEMemberChannelsMoveTheirOwnNotesAndTheMasterMovesAll) {
    constexpr float kSemitone = 0.00520833f;
    struct Case {
        int setting;
        uint8_t master, memberA, memberB;
    };
    const Case cases[] = {
        {AppMidiInput::kMPEMasterLow, 0, 1, 2},
        {AppMidiInput::kMPEMasterHigh, 15, 0, 1},
    };
    const float up = 16383.0f / 8192.0f - 1.0f;
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        CEngineMORV& synth = engine->m_MORV;
        for (int t = 0; t < 2; ++t) synth.p[synth.rrprog + t].cPBEND_AMOUNT = 2 * kSemitone;
        AppMidiInput input(*engine);
        input.midi_input_channel = c.setting;
        send(input, {uint8_t(0x90 | c.memberA), 60, 100, uint8_t(0x90 | c.memberB), 62, 100});
        const int a = testsupport::heldVoiceOf(synth, 60);
        const int b = testsupport::heldVoiceOf(synth, 62);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // The bend in semitones that a voice's pitch follows.
        auto bend = [&](int v) {
            return synth.m_pPITCHBEND[static_cast<int>(synth.vi[v].cKB_CHANNEL_I)].m_fSetting / kSemitone;
        };
        send(input, {uint8_t(0xE0 | c.memberA), 0x7F, 0x7F});
        EXPECT_NEAR(bend(a), up * 48, 1e-3f) << c.setting;
        EXPECT_NEAR(bend(b), 0.0f, 1e-3f) << c.setting;
        send(input, {uint8_t(0xE0 | c.memberA), 0x00, 0x40, uint8_t(0xE0 | c.master), 0x7F, 0x7F});
        EXPECT_NEAR(bend(a), up * 2, 1e-3f) << c.setting;
        EXPECT_NEAR(bend(b), up * 2, 1e-3f) << c.setting;
        send(input, {uint8_t(0xD0 | c.memberA), 0x7F});
        EXPECT_FLOAT_EQ(synth.m_pAFTERTOUCH[a].m_fSetting, 1.0f) << c.setting;
        EXPECT_FLOAT_EQ(synth.m_pAFTERTOUCH[b].m_fSetting, 0.0f) << c.setting;
        send(input, {uint8_t(0x80 | c.memberA), 60, 0, uint8_t(0x80 | c.memberB), 62, 0});
        EXPECT_FALSE(engine->isNoteOn(-1, 60)) << c.setting;
        EXPECT_FALSE(engine->isNoteOn(-1, 62)) << c.setting;
    }
}

// Outside MPE the arpeggio plays its notes on the engine's channel 0, whatever channel the
// keyboard sends on: the keyboard's pressure and timbre controllers reach them from any
// channel, as its bend does.
TEST_F(AppMidi, PressureAndTimbreOutsideMPEReachTheArpeggioFromAnyChannel) {
    struct Case {
        std::vector<uint8_t> message;  // sent on MIDI channel 2, the keyboard's
        const char* what;
    };
    const Case cases[] = {
        {{0xD1, 0x7F}, "channel pressure"},
        {{0xB1, 74, 0x7F}, "CC 74"},
        {{0xB1, 1, 0x7F}, "the mod wheel's timbre"},
    };
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        CEngineMORV& synth = engine->m_MORV;
        AppMidiInput input(*engine);
        engine->setValue(0xD000, 1.0f, false);  // the arpeggiator on, with hold
        send(input, {0x91, 60, 100});
        float left[kBlockFrames], right[kBlockFrames];
        int voice = -1;
        for (int block = 0; block < 2000 && voice < 0; ++block) {
            engine->renderHostBuffer(left, right, kBlockFrames);
            voice = testsupport::heldVoiceOf(synth, 60);
        }
        ASSERT_GE(voice, 0) << c.what;
        send(input, c.message);
        const CParam& moved = c.message[0] == 0xD1 ? synth.m_pAFTERTOUCH[voice] : synth.m_pCC74[voice];
        EXPECT_FLOAT_EQ(moved.m_fSetting, 1.0f) << c.what;
    }
}

TEST_F(AppMidi, ProgramChangeIsLoadedOnTheMainQueue) {
    CInstrumentLibrary& library = engine->library();
    std::filesystem::create_directories(CInstrumentLibrary::instrumentsFolder() / "User");
    engine->presetFolder = "User/";
    for (const char* name : {"Six #006", "Eight #008"}) ASSERT_TRUE(library.saveInstrument(name));
    library.loadAllPresets();
    AppMidiInput input(*engine);
    const int before = engine->lastMIDIProgramChange;
    send(input, {0xC0, 0x05, 0xC0, 0x07});
    EXPECT_EQ(engine->lastMIDIProgramChange, before);  // nothing loaded on the MIDI thread
    morv::MainQueue::shared().pump();
    EXPECT_EQ(engine->lastMIDIProgramChange, 7);  // the newest program wins
    EXPECT_EQ(library.presetName, "Eight #008");
}

TEST_F(AppMidi, ControllersDriveTheSynthAndThePedal) {
    AppMidiInput input(*engine);
    send(input, {0x90, 0x3C, 0x64, 0xB0, 0x40, 0x41, 0x80, 0x3C, 0x00});
    EXPECT_FALSE(engine->isNoteOn(0, 60));
    send(input, {0xB0, 0x40, 0x40});  // 64 releases the pedal again
    send(input, {0xB0, 0x00, 0x0B});  // bank select: category = bank mod 8
    EXPECT_EQ(engine->presetCategory, 3);
}

// A keyboard's or sequencer's panic button sends All Sound Off or All Notes Off, and a mode
// message (omni off/on, mono, poly) implies All Notes Off: held and sustained notes all end.
TEST_F(AppMidi, AllSoundOffAndAllNotesOffEndEveryNote) {
    for (const uint8_t controller : {120, 123, 124, 125, 126, 127}) {
        AppMidiInput input(*engine);
        send(input, {0x90, 0x3C, 0x64, 0xB0, 0x40, 0x7F, 0x91, 0x40, 0x64, 0x80, 0x3C, 0x00});
        ASSERT_TRUE(engine->isNoteOn(-1, 64));
        send(input, {0xB5, controller, 0x00});
        EXPECT_FALSE(engine->isNoteOn(-1, 60)) << int(controller);
        EXPECT_FALSE(engine->isNoteOn(-1, 64)) << int(controller);
        EXPECT_FALSE(engine->m_MORV.sustainPedal) << int(controller);
    }
}

// A sequencer's Reset All Controllers (at its stop, say) leaves no bend, wheel, pressure or
// held pedal behind: a note sustained by the pedal ends.
TEST_F(AppMidi, ResetAllControllersPutsThePlayersControllersAtRest) {
    AppMidiInput input(*engine);
    CEngineMORV& synth = engine->m_MORV;
    float left[kBlockFrames], right[kBlockFrames];
    send(input, {0x91, 0x3C, 0x64, 0xB1, 0x40, 0x7F, 0xB1, 0x01, 0x7F, 0xE1, 0x00, 0x70, 0xD1, 0x50});
    engine->renderHostBuffer(left, right, kBlockFrames);
    const int voice = testsupport::heldVoiceOf(synth, 60);
    ASSERT_GE(voice, 0);
    send(input, {0x81, 0x3C, 0x00});
    engine->renderHostBuffer(left, right, kBlockFrames);
    ASSERT_NE(synth.vi[voice].cADSR1_PHASE_I, morv::mod::kStageRelease) << "the pedal holds the note";
    send(input, {0xB1, 121, 0x00});
    EXPECT_FALSE(synth.sustainPedal);
    EXPECT_EQ(synth.vi[voice].cADSR1_PHASE_I, morv::mod::kStageRelease) << "the pedal let go of it";
    EXPECT_EQ(synth.m_pMODWHEEL[0].m_fSetting, 0.0f);
    EXPECT_EQ(synth.m_pPITCHBEND[0].m_fSetting, 0.0f);
    EXPECT_EQ(synth.m_pAFTERTOUCH[voice].m_fSetting, 0.0f);
}

class AppMidiClock : public AppMidi {
protected:
    void pulses(AppMidiInput& input, int count, uint64_t intervalMicros) {
        for (int i = 0; i < count; ++i) {
            now += intervalMicros;
            send(input, {0xF8}, now);
        }
    }
    uint64_t now = 1000000;
};

TEST_F(AppMidiClock, PulsesEvery20833MicrosecondsGive120BPM) {
    AppMidiInput input(*engine);
    engine->m_MIDIClockSync = true;
    pulses(input, 40, 20833);
    EXPECT_NEAR(engine->m_Clock.m_fTempo, 120.002f, 5e-4f);
}

TEST_F(AppMidiClock, TempoChangesOnlyWithin30To300BPM) {
    AppMidiInput input(*engine);
    engine->m_MIDIClockSync = true;
    pulses(input, 40, 41667);  // 60 BPM
    EXPECT_NEAR(engine->m_Clock.m_fTempo, 60.0f, 0.01f);
    pulses(input, 40, 100000);  // 25 BPM: ignored
    EXPECT_NEAR(engine->m_Clock.m_fTempo, 60.0f, 0.01f);
    pulses(input, 40, 7000);  // about 357 BPM: ignored
    EXPECT_NEAR(engine->m_Clock.m_fTempo, 60.0f, 0.01f);
    pulses(input, 40, 8681);  // about 288 BPM
    EXPECT_NEAR(engine->m_Clock.m_fTempo, 288.0f, 0.1f);
}

TEST_F(AppMidiClock, JitterWithinTenPercentAveragesAndDoubledPulsesAreLeftOut) {
    AppMidiInput input(*engine);
    engine->m_MIDIClockSync = true;
    for (int i = 0; i < 40; ++i) {
        now += i % 2 ? 20500 : 21500;  // within 10 % of the median (mean 21000 µs: 119.05 BPM)
        send(input, {0xF8}, now);
        if (i % 8 == 0) send(input, {0xF8}, now);  // a doubled pulse: an interval of 0
    }
    EXPECT_NEAR(engine->m_Clock.m_fTempo, 1e6f / 21000.0f / 24.0f * 60.0f, 0.3f);
}

// A sequencer's Start begins the arpeggio again from its first step at once, in time with
// the sequencer, though the keys stayed down.
TEST_F(AppMidiClock, StartPlaysTheArpeggioFromItsFirstStep) {
    AppMidiInput input(*engine);
    engine->setValue(0xD000, 0.5f, false);  // the arpeggiator on
    send(input, {0x90, 60, 100, 64, 100, 67, 100});
    bool wasOn[CEngine::kMaxVoices] = {};
    int wasNote[CEngine::kMaxVoices] = {};
    // The notes that start in the next block.
    auto block = [&] {
        float left[kBlockFrames], right[kBlockFrames];
        engine->renderHostBuffer(left, right, kBlockFrames);
        std::vector<int> started;
        for (int s = 0; s < CEngine::kMaxVoices; ++s) {
            const bool on = engine->m_bNoteIsOn[s];
            const int note = engine->m_LastNoteOn[s];
            if (on && (!wasOn[s] || wasNote[s] != note)) started.push_back(note);
            wasOn[s] = on;
            wasNote[s] = note;
        }
        return started;
    };
    // Up to half way through the second step: 60 played, then 64.
    std::vector<int> played;
    int blocksToSecond = 0;
    for (int b = 0; b < 10000 && played.size() < 2; ++b) {
        for (int note : block()) played.push_back(note);
        if (played.size() == 1) ++blocksToSecond;
    }
    ASSERT_EQ(played, (std::vector<int>{60, 64}));
    for (int b = 0; b < blocksToSecond / 2; ++b) ASSERT_TRUE(block().empty());
    send(input, {0xFA});
    EXPECT_EQ(block(), std::vector<int>{60});
}

TEST_F(AppMidiClock, NetworkSyncIgnoresClockStartAndStopButStillTimesPulses) {
    AppMidiInput input(*engine);
    engine->m_MIDIClockSync = true;
    input.abletonLinkEnabled = true;
    const float tempo = engine->m_Clock.m_fTempo;
    pulses(input, 40, 41667);
    send(input, {0xFA});
    EXPECT_EQ(engine->m_Clock.m_fTempo, tempo);
    EXPECT_EQ(input.clockBuffer.numentries, 40);
}

TEST_F(AppMidiClock, ClockSyncOffKeepsTheTempo) {
    AppMidiInput input(*engine);
    const float tempo = engine->m_Clock.m_fTempo;
    pulses(input, 40, 41667);
    EXPECT_EQ(engine->m_Clock.m_fTempo, tempo);
}

}  // namespace

