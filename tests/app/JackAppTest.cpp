// The app on a JACK server (dummy driver, started by the test): its audio reaches JACK, a note
// sent over JACK MIDI to the virtual destination "Morvaline" arrives and sounds, the engine
// runs at the server's rate, and the JACK transport answers the transport panel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "app/AppHost.h"
#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

namespace {

bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        morv::MainQueue::shared().pump();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class JackApp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.running()) GTEST_SKIP() << "no JACK server for this test: " << server.problem();
        morv::MainQueue::shared().clear();
        AppHost::Options options;
        options.audio.api = morv::AudioOutput::Api::Jack;
        options.audio.connectToSystemOutput = false;
        options.midiApi = morv::MidiDevices::Api::Jack;
        options.settings = &settings;
        host = std::make_unique<AppHost>();
        ASSERT_TRUE(host->launch(options)) << host->audioEngine().output().lastError();
        ASSERT_TRUE(within(std::chrono::seconds(2), [&] { return host->audioEngine().running(); }));
    }
    void TearDown() override { host.reset(); }

    TempDir dir;
    morv::SettingsSuite settings{dir.path() / "settings.json"};
    JackServer server{48000, 256};
    std::unique_ptr<AppHost> host;
};

TEST_F(JackApp, AudioReachesJackAndAMidiNoteArrivesAndSounds) {
    EXPECT_EQ(host->audioEngine().deviceSampleRate(), 48000u);
    Probe probe;
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(probe.connectTo("Morvaline"));
    ASSERT_TRUE(within(std::chrono::seconds(2), [&] { return host->getEngine().sampleRate() == 48000.0f; }));

    // Before the note: the app's quiet constant reaches the server. (Not "never a zero": on a
    // loaded machine the server may skip a late period of ours and send silence for it.)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    probe.takePeak();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const float quiet = probe.takePeak();
    EXPECT_LT(quiet, 0.001f);
    EXPECT_GT(quiet, 0.0f);

    probe.sendNoteOn(60, 110);
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return host->getEngine().isNoteOn(-1, 60); }));
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return probe.takePeak() > 0.02f; }));
}

TEST_F(JackApp, TransportPlaysRewindsAndShowsItsTime) {
    AudioEngine& audio = host->audioEngine();
    ASSERT_TRUE(audio.interAppConnected());
    EXPECT_FALSE(audio.isPlayingIAA());
    audio.toggleInterAppPlay();
    EXPECT_TRUE(within(std::chrono::seconds(2), [&] { return audio.isPlayingIAA() && audio.getCurrentSample() > 4800; }));
    EXPECT_NE(audio.getPlayTimeString(), "00:00.000");
    audio.toggleInterAppPlay();
    EXPECT_TRUE(within(std::chrono::seconds(2), [&] { return !audio.isPlayingIAA(); }));
    audio.rewind();
    EXPECT_TRUE(within(std::chrono::seconds(2), [&] { return audio.getPlayTimeString() == "00:00.000"; }));
}

TEST_F(JackApp, RateTheServerCannotGiveLeavesDeviceAndEngineAtTheServersRate) {
    EXPECT_EQ(host->selectSampleRate(96000), 48000u);
    EXPECT_TRUE(within(std::chrono::seconds(2), [&] {
        return host->audioEngine().running() && host->getEngine().sampleRate() == 48000.0f;
    }));
    EXPECT_NE(host->lastMessage().find("96000"), std::string::npos);
}

// The server goes away (its user stops it to change its rate, say) and comes back. Once a
// server is gone, libjack frees its clients at the process's next client open that fails (the
// app's device and MIDI retries make such opens), so none of them may be closed afterwards. The
// app keeps running, its audio (at the new server's rate, though 48 kHz was chosen) and its
// MIDI destination come back on the new server, and it closes cleanly.
TEST_F(JackApp, AServerThatGoesAwayAndComesBackGetsTheAppBack) {
    uint64_t now = 0;
    const auto poll = [&] {
        now += 2'000'000'000;  // every poll a rescan
        host->poll(now);
    };
    ASSERT_EQ(host->selectSampleRate(48000), 48000u);
    server.stop();
    // Until the app's poll has seen the failure and tried once more, the player cannot have been
    // told yet: that is what is waited for.
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] {
        poll();
        return host->audioEngine().awaitingDevice();
    }));
    EXPECT_FALSE(host->audioEngine().running());
    // The player is told once, in words of the server, not of the audio library.
    const std::string notice = host->takeAudioStopNotice();
    EXPECT_NE(notice.find("the JACK server stopped"), std::string::npos) << notice;
    for (int i = 0; i < 3; ++i) poll();  // retries while no server runs
    EXPECT_EQ(host->takeAudioStopNotice(), "");

    ASSERT_TRUE(server.start(44100)) << server.problem();
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] {
        poll();
        return host->audioEngine().running();
    }));
    EXPECT_EQ(host->audioEngine().deviceSampleRate(), 44100u);
    EXPECT_EQ(host->takeAudioStopNotice(), "");
    EXPECT_TRUE(within(std::chrono::seconds(2), [&] { return host->getEngine().sampleRate() == 44100.0f; }));
    Probe probe;
    ASSERT_TRUE(probe.ok());
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] {
        poll();
        return probe.connectTo("Morvaline");
    }));
    probe.sendNoteOn(64, 110);
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return host->getEngine().isNoteOn(-1, 64); }));
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return probe.takePeak() > 0.02f; }));
}

// The audio library's own handler of a server that goes away closed the stream at once on a
// thread of its own, which cancelled libjack's threads of the client wherever they were: one that
// held libjack's lock then left the app's next device retry waiting for good. The stream is left
// to the app; the library's handler, which says so on stderr, does not run.
TEST_F(JackApp, AServerThatGoesAwayLeavesTheStreamToTheApp) {
    uint64_t now = 0;
    testing::internal::CaptureStderr();
    server.stop();
    const bool noticed = within(std::chrono::seconds(3), [&] {
        now += 2'000'000'000;
        host->poll(now);
        return host->audioEngine().awaitingDevice();
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(noticed);
    EXPECT_FALSE(host->audioEngine().running());
    EXPECT_EQ(said.find("shutting down this client"), std::string::npos) << said;
}

// The server changes its period while the app plays (a patchbay's latency setting, jack_bufsize):
// RtAudio's stream stops processing at such a change without a word, and a stop of it then
// waited for good. The app opens its stream again at the new period, plays on and closes.
TEST_F(JackApp, APeriodChangeOfTheServerLeavesTheAppPlaying) {
    uint64_t now = 0;
    const auto poll = [&] {
        now += 2'000'000'000;
        host->poll(now);
    };
    jack_client_t* patchbay = jack_client_open("morv-patchbay", JackNoStartServer, nullptr);
    ASSERT_NE(patchbay, nullptr);
    EXPECT_EQ(jack_set_buffer_size(patchbay, 1024), 0);
    jack_client_close(patchbay);
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] {
        poll();
        return host->audioEngine().running() && host->audioEngine().output().periodFrames() == 1024;
    }));
    EXPECT_EQ(host->takeAudioStopNotice(), "") << "the app came back at once: nothing to tell the player";
    Probe probe;
    ASSERT_TRUE(probe.ok());
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return probe.connectTo("Morvaline"); }));
    probe.sendNoteOn(60, 110);
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return probe.takePeak() > 0.02f; }));
}

}  // namespace
