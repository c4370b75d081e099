#pragma once
// The device's audio output over RtAudio (JACK, PulseAudio/PipeWire, ALSA): a float stereo
// stream named "Morvaline" on the default output device.
//
// The stream's real rate and latency are reported after opening; the caller runs its engine at
// that rate and nothing else. A device that fails or disappears (a JACK server that quits or
// changes its period, a USB interface pulled out) is reported through `failed()` and the error
// text, never hidden; `reopen()` tries again with the same settings.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtAudio;

namespace morv {

class AudioOutput {
public:
    // Called on the device's audio thread for every period.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void renderAudio(float* left, float* right, uint32_t frames) = 0;
    };

    enum class Api { Default, Jack, Pulse, Alsa };
    struct Config {
        Api api = Api::Default;
        unsigned sampleRate = 0;      // 0: the device's preferred rate
        unsigned periodFrames = 256;  // a wish; the device decides
        std::string streamName = "Morvaline";
        bool connectToSystemOutput = true;  // JACK: connect to the playback ports
    };

    explicit AudioOutput(Callback& callback);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the stream (stopped). False with the reason in lastError().
    bool open(const Config& config);
    bool start();
    void stop();
    void close();
    // Closes and opens again with the last settings (after a failure, or for a new rate).
    bool reopen();

    bool isOpen() const;
    bool isRunning() const;
    // A device error since the stream was opened, or a stream that stopped by itself.
    bool failed() const;
    std::string lastError() const;

    const Config& config() const { return m_config; }
    unsigned sampleRate() const { return m_sampleRate; }
    unsigned periodFrames() const { return m_periodFrames; }
    double latencySeconds() const;
    std::string apiName() const;

    // The APIs this build of RtAudio offers, by name ("jack", "pulse", "alsa").
    static std::vector<std::string> compiledApis();

    // RtAudio's audio thread enters here.
    int serve(float* output, unsigned frames, bool underflow);

    // What the audio thread of one stream is handed: the output it serves (a stream whose JACK
    // server went away is kept with its token, see close()).
    struct StreamToken {
        AudioOutput* output = nullptr;
    };

private:
    void noteFailure(const std::string& text);
    bool jackPeriodChanged() const;
    bool jackServerGone() const;
    static void errorCallback(int type, const std::string& text);

    Callback& m_callback;
    Config m_config;
    std::unique_ptr<RtAudio> m_audio;
    std::unique_ptr<StreamToken> m_token;  // of m_audio's stream
    unsigned m_sampleRate = 0;
    unsigned m_periodFrames = 0;
    bool m_onJack = false;          // the open stream is a JACK client
    uint32_t m_jackShutdowns = 0;   // the JACK server shutdowns counted when it opened
    uint32_t m_jackPeriodChanges = 0;  // the JACK period changes counted when it opened
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_shouldRun{false};
    std::atomic<uint64_t> m_underflows{0};
    mutable std::mutex m_errorMutex;
    std::string m_lastError;
};

}  // namespace morv
