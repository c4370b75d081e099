// The app without a window and without an audio device: its start with the shared settings,
// the render step, the settings menus and saving the state on the way out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "app/AppHost.h"
#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

namespace {

class AppHostStart : public ::testing::Test {
protected:
    void SetUp() override {
        // No device answers: the app starts silent, everything else as usual.
        setenv("JACK_DEFAULT_SERVER", "morv-no-such-server", 1);
        morv::MainQueue::shared().clear();
    }
    void launch() {
        AppHost::Options options;
        options.audio.api = morv::AudioOutput::Api::Jack;
        options.startMidi = false;
        options.settings = &settings;
        host = std::make_unique<AppHost>();
        EXPECT_FALSE(host->launch(options));
    }
    TempDir dir;
    morv::SettingsSuite settings{dir.path() / "settings.json"};
    std::unique_ptr<AppHost> host;
};

TEST_F(AppHostStart, FirstStartPlaysWith128VoicesAndStoresTheFirstStartSet) {
    launch();
    EXPECT_EQ(host->getEngine().m_MORV.m_iMaxNumVoices, 128);
    EXPECT_EQ(host->max_polyphony, 128);
    EXPECT_EQ(host->midi_pitchbendrange, 48);
    EXPECT_EQ(host->pitchstandard, 440);
    EXPECT_EQ(settings.integer("max_polyphony"), 128);
    EXPECT_TRUE(settings.boolean("keyboard-show"));
    EXPECT_FALSE(host->getEngine().m_MIDIClockSync);
}

TEST_F(AppHostStart, StoredSettingsAreReadAndRepaired) {
    settings.setInteger("max_polyphony", 32);
    settings.setInteger("MIDIClockSync", 1);
    settings.setInteger("backgroundaudio", 1);
    settings.setInteger("midi_input_channel", 3);
    settings.setInteger("pitchstandard", 451);
    launch();
    CEngine& engine = host->getEngine();
    EXPECT_EQ(engine.m_MORV.m_iMaxNumVoices, 32);
    EXPECT_TRUE(engine.m_MIDIClockSync);
    EXPECT_TRUE(engine.m_BackgroundAudio);
    EXPECT_EQ(host->midiInput().midi_input_channel, 3);
    EXPECT_EQ(host->pitchstandard, 440);
    EXPECT_EQ(settings.integer("pitchstandard"), 440);
}

TEST_F(AppHostStart, KeyQuantizeComesBackAsTheSettingsSwitchLeftIt) {
    struct Case {
        int stored;  // -1: never switched
        bool on;
    };
    for (const Case c : {Case{-1, true}, Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.stored);
        TempDir folder;
        morv::SettingsSuite stored{folder.path() / "settings.json"};
        if (c.stored >= 0) stored.setInteger("keyquantize", c.stored);
        AppHost::Options options;
        options.audio.api = morv::AudioOutput::Api::Jack;
        options.startMidi = false;
        options.settings = &stored;
        AppHost app;
        EXPECT_FALSE(app.launch(options));
        EXPECT_EQ(app.getEngine().m_bKeyQuantize, c.on);
        EXPECT_EQ(app.getEngine().getValue(0xC00004) > 0, c.on);
    }
}

TEST_F(AppHostStart, RenderStepFollowsTempoSyncOnlyWhileItIsOnAndAddsTheQuietConstant) {
    launch();
    CEngine& engine = host->getEngine();
    std::vector<float> left(64), right(64);
    engine.m_Clock.setTempo(100.0f);
    host->processBuffer(left.data(), right.data(), 64, 133.0, 8.0, false);
    EXPECT_FLOAT_EQ(engine.m_Clock.m_fTempo, 100.0f);  // tempo sync off: the clock keeps its own
    for (float v : left) EXPECT_FLOAT_EQ(v, AppHost::kOutputOffset);  // nothing plays

    host->setLinkEnabled(true);
    host->processBuffer(left.data(), right.data(), 64, 133.0, 8.0, false);
    EXPECT_FLOAT_EQ(engine.m_Clock.m_fTempo, 133.0f);
    EXPECT_TRUE(engine.m_Clock.m_bLinkEnabled);
    host->processBuffer(left.data(), right.data(), 64, 0.0, 8.0, false);  // no session tempo
    EXPECT_FALSE(engine.m_Clock.m_bLinkEnabled);
    host->setLinkEnabled(false);
}

TEST_F(AppHostStart, SettingsMenus) {
    launch();
    struct Case {
        int menu, value;
        const char* text;
    };
    const Case cases[] = {
        {9010, 0, "OMNI"}, {9010, 16, "MIDI channel 16"}, {9010, 20, "MPE Master 1"}, {9010, 21, "MPE Master 16"},
        {9012, 64, "#voices 64"}, {9013, 12, "12"}, {8012, 432, "432 Hz"}, {8010, 1, "C#"},
        // Named as the scale menu names the rows: 43 plays the harmonic minor, 44 the major.
        {8011, 43, "Harmonic minor"}, {8011, 44, "Harmonic Major"}, {8011, 1, "Diatonic Major"},
    };
    for (const Case& c : cases) {
        host->menuItemSelected(c.value, c.menu);
        EXPECT_EQ(host->getSelectedItemStringFromMenu(c.menu), c.text) << c.menu << " " << c.value;
        EXPECT_TRUE(host->isMenuItemSelected(c.value, c.menu)) << c.menu;
    }
    EXPECT_EQ(settings.integer("midi_input_channel"), 21);
    EXPECT_EQ(settings.integer("max_polyphony"), 64);
    const std::pair<int, unsigned> rates[] = {{0, 96000}, {1, 88200}, {2, 48000}, {3, 44100}, {4, 44100}, {-1, 44100}};
    for (const auto& [row, rate] : rates) EXPECT_EQ(AppHost::sampleRateForMenuRow(row), rate) << row;
}

// A recording plays on at its own speed when the output's rate changes under it: each output
// frame moves on by the file's rate over the new output rate.
TEST_F(AppHostStart, ARecordingPlaysOnAtItsSpeedAfterTheRateChanges) {
    launch();
    CEngine& engine = host->getEngine();
    // A 48 kHz ramp: a sample's value tells the file position it came from.
    std::vector<float> ramp(2 * 4096);
    for (size_t i = 0; i < 4096; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<float>(i) / 4096.0f;
    const auto file = dir.path() / "ramp.wav";
    ASSERT_TRUE(libtest::writeWavFile(file, ramp, 2, 48000));

    struct Case {
        unsigned from, to;
    };
    for (const Case c : {Case{48000, 96000}, Case{96000, 44100}}) {
        host->selectSampleRate(c.from);
        ASSERT_TRUE(host->recordingPlayer().play(file, engine.sampleRate()));
        std::vector<float> left(64), right(64);
        host->processBuffer(left.data(), right.data(), 64, 0.0, 0.0, true);
        host->selectSampleRate(c.to);
        host->processBuffer(left.data(), right.data(), 64, 0.0, 0.0, true);
        const double step = (left[63] - left[0]) * 4096.0 / 63.0;
        EXPECT_NEAR(step, 48000.0 / c.to, 1e-3) << c.from << " to " << c.to;
        host->recordingPlayer().stop();
    }
}

// A key held when the MIDI channel menu changes is released: its note-off may no longer pass
// the new channel.
TEST_F(AppHostStart, ChangingTheMidiChannelReleasesHeldKeys) {
    launch();
    CEngine& engine = host->getEngine();
    auto send = [&](std::vector<uint8_t> bytes) {
        const morv::MidiPacket packet{0, bytes.data(), bytes.size()};
        host->midiInput().midiReceived(std::span<const morv::MidiPacket>(&packet, 1));
    };
    struct Case {
        int from, to;
        uint8_t channel;  // the keyboard's channel index, taken by `from`
    };
    const Case cases[] = {{0, 2, 0}, {2, 0, 1}, {1, 20, 0}};
    for (const Case& c : cases) {
        host->menuItemSelected(c.from, 9010);
        send({static_cast<uint8_t>(0x90 | c.channel), 60, 100});
        ASSERT_TRUE(engine.isNoteOn(-1, 60)) << c.from;
        host->menuItemSelected(c.to, 9010);
        send({static_cast<uint8_t>(0x80 | c.channel), 60, 0});
        EXPECT_FALSE(engine.isNoteOn(-1, 60)) << c.from << " to " << c.to;
        int gated = 0;
        for (bool on : engine.m_bNoteIsOn) gated += on ? 1 : 0;
        EXPECT_EQ(gated, 0) << c.from << " to " << c.to;
    }
}

// The MPE bend range (stored, then chosen in its menu) is the range of a member channel's bend.
TEST_F(AppHostStart, MPEBendRangeSettingBendsTheMemberChannels) {
    settings.setInteger("midi_pitchbendrange", 24);
    settings.setInteger("midi_input_channel", 20);
    launch();
    CEngineMORV& synth = host->getEngine().m_MORV;
    const float up = 16383.0f / 8192.0f - 1.0f;
    auto bendUp = [&] {
        std::vector<uint8_t> bytes{0xE3, 0x7F, 0x7F};  // member channel 4
        const morv::MidiPacket packet{0, bytes.data(), bytes.size()};
        host->midiInput().midiReceived(std::span<const morv::MidiPacket>(&packet, 1));
        return synth.m_pPITCHBEND[3].m_fSetting * 192.0f;  // in semitones
    };
    EXPECT_NEAR(bendUp(), up * 24, 1e-3f);
    host->menuItemSelected(12, 9013);
    EXPECT_NEAR(bendUp(), up * 12, 1e-3f);
}

// The arpeggiator menus of the app's own strip: a row sets the entry of its value, as the
// arpeggiator page's menus do.
TEST_F(AppHostStart, ArpeggiatorMenusSetTheRowsEntry) {
    launch();
    CEngine& engine = host->getEngine();
    struct Case {
        int menu, row, id;
        float stored;
    };
    const Case cases[] = {
        {111, 3, 0xD001, 0.75f}, {112, 1, 0xD002, 0.5f}, {113, 22, 0xD003, 5.5f}, {113, 13, 0xD003, 3.25f}};
    for (const Case& c : cases) {
        host->menuItemSelected(c.row, c.menu);
        EXPECT_EQ(engine.getSelectionValue(c.id), c.row) << c.menu;
        EXPECT_EQ(engine.getValue(c.id), c.stored) << c.menu;
    }
}

TEST_F(AppHostStart, TerminateSavesTheStateAndTheMidiMap) {
    launch();
    EXPECT_TRUE(host->terminate());
    EXPECT_TRUE(std::filesystem::exists(CEngine::lastStatePath("morvaline")));
}

}  // namespace
