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
#include "support/JackServer.h"
#include "support/TempDir.h"

namespace {

// A JACK client that listens to the app's output and can play a note into a MIDI port.
class Probe {
public:
    Probe() {
        jack_status_t status{};
        m_client = jack_client_open("morv-probe", JackNoStartServer, &status);
        if (!m_client) return;
        m_inL = jack_port_register(m_client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_inR = jack_port_register(m_client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_midiOut = jack_port_register(m_client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &Probe::process, this);
        jack_activate(m_client);
    }
    ~Probe() {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    bool ok() const { return m_client != nullptr; }

    // Connects the first two audio outputs and the MIDI input of the clients named `prefix`.
    bool connectTo(const std::string& prefix) {
        const char** audio = jack_get_ports(m_client, ("^" + prefix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        const char** midi = jack_get_ports(m_client, ("^" + prefix + ".*:" + prefix + "$").c_str(),
                                           JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        bool ok = audio && audio[0] && audio[1] && midi && midi[0];
        if (ok) {
            ok = jack_connect(m_client, audio[0], jack_port_name(m_inL)) == 0 &&
                 jack_connect(m_client, audio[1], jack_port_name(m_inR)) == 0 &&
                 jack_connect(m_client, jack_port_name(m_midiOut), midi[0]) == 0;
        }
        jack_free(audio);
        jack_free(midi);
        return ok;
    }
    void sendNoteOn(uint8_t note, uint8_t velocity) {
        m_note = note;
        m_velocity = velocity;
        m_sendNote = true;
    }
    float takePeak() { return m_peak.exchange(0.0f); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* probe = static_cast<Probe*>(self);
        float peak = probe->m_peak.load();
        for (jack_port_t* port : {probe->m_inL, probe->m_inR}) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i) {
                peak = std::max(peak, std::fabs(in[i]));
            }
        }
        probe->m_peak = peak;
        void* midi = jack_port_get_buffer(probe->m_midiOut, frames);
        jack_midi_clear_buffer(midi);
        if (probe->m_sendNote.exchange(false)) {
            const jack_midi_data_t bytes[3] = {0x90, probe->m_note, probe->m_velocity};
            jack_midi_event_write(midi, 0, bytes, 3);
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_inL = nullptr;
    jack_port_t* m_inR = nullptr;
    jack_port_t* m_midiOut = nullptr;
    std::atomic<bool> m_sendNote{false};
    std::atomic<uint8_t> m_note{0}, m_velocity{0};
    std::atomic<float> m_peak{0.0f};
};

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

}  // namespace
