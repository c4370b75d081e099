#pragma once
// The standalone app without its window: what the app delegate and the main view controller do
// that needs no view. It owns the synth engine, the audio engine, the MIDI input and the device
// MIDI; it starts them in the app's order, renders each period (tempo and beat into the master
// clock, then the engine), reads the shared settings, answers the settings menus, opens the
// files handed to the program and saves the engine's state when the program goes away.
//
// The window adds only views on top of it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/AppMidiInput.h"
#include "app/AudioEngine.h"
#include "app/OpenedFiles.h"
#include "app/RecordingPlayer.h"
#include "engine/EngineViewDelegate.h"
#include "platform/core/MainQueue.h"
#include "platform/midi/MidiDevices.h"

class CEngine;
namespace morv {
class SettingsSuite;
}

class AppHost : public AudioEngineDelegate, public EngineViewDelegate {
public:
    // A constant the app adds to its output, so a silent engine never writes exact zeros.
    static constexpr float kOutputOffset = 0.00002f;

    struct Options {
        morv::AudioOutput::Config audio;
        morv::MidiDevices::Api midiApi = morv::MidiDevices::Api::Default;
        bool startMidi = true;
        // False: no audio device is opened (the app runs silent; window tests use it).
        bool openAudio = true;
        std::string program = "morvaline";  // the Documents folder's name
        morv::SettingsSuite* settings = nullptr;  // the shared suite unless given
    };

    AppHost();
    ~AppHost() override;
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // The app's start, in order: the audio engine and its device (whose rate the engine takes
    // before it renders), the engine's state, the shared settings, tempo sync, device MIDI; the
    // output starts on the next turn of the main queue. False when there is no audio output
    // (the app then runs silent; audioEngine().output().lastError() says why).
    bool launch(const Options& options);

    CEngine& getEngine() { return *m_engine; }
    AudioEngine& audioEngine() { return m_audioEngine; }
    AppMidiInput& midiInput() { return *m_midiInput; }
    morv::MidiDevices* midi() { return m_midi.get(); }
    // Recordings played back through the app's own output.
    RecordingPlayer& recordingPlayer() { return m_player; }

    // --- AudioEngineDelegate ---
    void processBuffer(float* left, float* right, uint32_t count, double tempo, double ppq, bool muted) override;
    void setSamplerate(double rate) override;
    bool backgroundAudio() override;
    void interAppGetsConnected() override { inIAA = true; }
    void interAppGetsDisconnected() override { inIAA = false; }
    void audioDeviceProblem(const std::string& message, bool recovered) override;

    // Called now and then from the main loop: a failed audio device is reported and reopened,
    // and (every few seconds) new MIDI sources are connected and a JACK transport that came
    // up is joined.
    void poll(uint64_t nowNanos);

    // --- life cycle (main thread) ---
    void applicationWillTerminate();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    // Save the engine's state and MIDI map.
    bool terminate();
    bool hibernate();

    // --- settings ---
    void readSettings(morv::SettingsSuite& settings);
    // The sample-rate menu: rows 0, 1, 2 give 96000, 88200, 48000 Hz, any other 44100 Hz.
    static unsigned sampleRateForMenuRow(int row);
    // Asks the device for the rate; the engine takes the rate the device really gives.
    unsigned selectSampleRate(unsigned rate);
    void setLinkEnabled(bool enabled);
    void setLinkStartStopSyncEnabled(bool enabled);

    // --- EngineViewDelegate (settings menus and tempo sync) ---
    void menuItemSelected(int value, int menu) override;
    bool isMenuItemSelected(int row, int menu) override;
    std::string getSelectedItemStringFromMenu(int menu) override;
    void proposeLinkTempo(double bpm) override;
    bool activeMPE() override;
    void updateSessionTempo(double bpm);
    void updateLinkEnabled(bool enabled);

    // --- files handed to the program (main thread) ---
    OpenedFileOutcome openFile(const std::filesystem::path& file);
    const std::string& lastMessage() const { return m_lastMessage; }
    // What the player is told when the audio output stopped and could not be started again at
    // once: one notice a stop (the retries that follow add none), empty when there is nothing
    // new. Taken by the window that shows it.
    std::string takeAudioStopNotice() { return std::exchange(m_audioStopNotice, {}); }

    // Mirrors of the settings.
    int max_polyphony = 128;
    int midi_pitchbendrange = 48;
    int pitchstandard = 440;
    float currentBPM = 120.0f;
    // A transport host is in charge (read by the render step).
    std::atomic<bool> inIAA{false};

private:
    void applyConcertPitch(int hz);

    std::unique_ptr<CEngine> m_engine;
    RecordingPlayer m_player;
    AudioEngine m_audioEngine;
    std::unique_ptr<AppMidiInput> m_midiInput;
    std::unique_ptr<morv::MidiDevices> m_midi;
    Options m_options;
    std::string m_lastMessage;
    std::string m_audioStopNotice;
    bool m_audioStopped = false;  // since the last stop the player was told of
    morv::SettingsSuite* m_settings = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    morv::MainQueue::Token m_startToken = 0;
    uint64_t m_lastRescanNanos = 0;
};
