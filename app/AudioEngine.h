#pragma once
// The app's audio engine: the device output, the FIFO that feeds the synth engine in 32-frame
// steps, network tempo sync, the transport of the JACK server, and the (absent) audio hub.
//
// It does not own the synth engine: each period it asks its delegate to render, with the tempo
// and beat position of the tempo-sync session. The one lock of the program guards the requests
// the main thread makes of the tempo-sync session (play, stop, tempo, quantum, latency); the
// render thread only ever tries it and takes the requests on a later period when it is busy.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/AudioFifo.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/JackTransport.h"
#include "platform/hub/HubPorts.h"
#include "platform/link/LinkSession.h"

class AudioEngineDelegate {
public:
    virtual ~AudioEngineDelegate() = default;
    // Render thread: `count` frames (a multiple of 32) at the given tempo and beat position.
    virtual void processBuffer(float* left, float* right, uint32_t count, double tempo, double ppq, bool muted) = 0;
    // Main thread, while no period is rendered: the stream's real rate.
    virtual void setSamplerate(double rate) = 0;
    virtual bool backgroundAudio() { return false; }
    virtual void interAppGetsConnected() {}
    virtual void interAppGetsDisconnected() {}
    virtual void interAppTransportChanged() {}
    // Main thread: the device failed (and could not be brought back, when `recovered` is false).
    virtual void audioDeviceProblem(const std::string& /*message*/, bool /*recovered*/) {}
};

class AudioEngine : public morv::AudioOutput::Callback, private AudioFifo::Renderer {
public:
    // Look-ahead of the beat position past the output time.
    static constexpr int64_t kBeatLookAheadMicros = 1250;
    static constexpr double kDefaultQuantum = 4.0;

    AudioEngine();
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Creates the tempo-sync session at `bpm` and the (empty) hub ports.
    void initWithTempo(double bpm);
    void setDelegate(AudioEngineDelegate* delegate) { m_delegate = delegate; }
    AudioEngineDelegate* delegate() const { return m_delegate; }

    // --- the device (main thread) ---
    // Opens the output (stopped) and passes the stream's rate to the delegate.
    bool setup(const morv::AudioOutput::Config& config = {});
    bool start();
    void stop();
    bool running() const;
    void teardown();
    // Asks the device for another rate: the stream is opened again at it, and the delegate gets
    // the rate the stream really has (the old one when the device refuses). Returns that rate.
    unsigned requestDeviceSampleRate(unsigned rate);
    unsigned deviceSampleRate() const { return m_output.sampleRate(); }
    // Polled on the main thread: a failed or vanished device is reported and opened once more
    // (the counterpart of an interruption's end). True while the output is healthy.
    bool checkDevice();
    // The output failed and the last attempt to open it again failed too.
    bool awaitingDevice() const { return m_reportedFailure; }
    const morv::AudioOutput& output() const { return m_output; }

    // --- life cycle (main thread) ---
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    // The output route changed: the latency and rate are read again.
    void handleRouteChange();

    // --- tempo sync ---
    morv::LinkSession& link() { return *m_link; }
    bool isLinkEnabled() const { return m_link && m_link->isEnabled(); }
    void setIsPlaying(bool playing);
    void setBpm(double bpm);
    void setQuantum(double quantum);
    double quantum();
    bool isPlaying() const;  // the session's app-side state
    double bpm() const;
    double beatTime() const;
    bool renderSawPlaying() const { return m_isPlaying.load(); }

    // --- the JACK transport (main thread) ---
    // Joins the JACK transport when a server runs (the output need not be on JACK).
    bool connectTransport() { return m_transport.connect(); }
    bool interAppConnected();
    bool isPlayingIAA();
    void toggleInterAppPlay();
    void rewind();
    double getCurrentSample();
    std::string getPlayTimeString();
    // The transport's tempo and beat reach the clock only once the host's callbacks are taken
    // over, which the app's start does not do: always false.
    bool getIAABeat(double& beat, double& tempo) const;

    // --- the audio hub ---
    morv::HubPorts& hub() { return m_hub; }
    void setLaunchedFromHub();
    bool muted() const { return m_muted.load(); }
    void setMuted(bool muted) { m_muted.store(muted); }

    // --- render thread ---
    void renderAudio(float* left, float* right, uint32_t frames) override;

private:
    struct EngineData {
        int64_t outputLatencyMicros = 0;
        double resetToBeatTime = kNotSet;
        bool requestStart = false;
        bool requestStop = false;
        double proposeBpm = kNotSet;
        double quantum = kDefaultQuantum;
    };
    static constexpr double kNotSet = 2.2250738585072014e-308;  // smallest positive normal double

    void render(float* left, float* right, uint32_t count) override;
    // The tempo-sync step of one slice: the session's tempo and the beat at the output time.
    void tempoSyncStep(double& tempo, double& beat);
    void updateOutputLatency();

    AudioEngineDelegate* m_delegate = nullptr;
    morv::AudioOutput m_output{*this};
    morv::AudioOutput::Config m_config;
    std::unique_ptr<AudioFifo> m_fifo = std::make_unique<AudioFifo>();
    std::unique_ptr<morv::LinkSession> m_link;
    morv::JackTransport m_transport;
    morv::HubPorts m_hub;

    mutable std::mutex m_linkLock;  // guards m_shared
    EngineData m_shared;
    EngineData m_local;  // render thread only
    std::atomic<bool> m_isPlaying{false};
    std::atomic<bool> m_muted{false};
    bool m_launchedFromHub = false;
    bool m_reportedFailure = false;

    // Per-slice values from the tempo-sync step, read by render().
    double m_sliceTempo = 0.0;
    double m_sliceBeat = 0.0;
};
