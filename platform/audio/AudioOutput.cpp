#include "platform/audio/AudioOutput.h"

#include <RtAudio.h>
#include <jack/jack.h>
#include <pthread.h>

#include "platform/audio/JackServerWatch.h"
#include "platform/core/Log.h"

namespace morv {

namespace {

// RtAudio's error callback carries no user data: the stream it reports about is the one that
// is open (the program has one).
std::atomic<AudioOutput*> g_openOutput{nullptr};

RtAudio::Api rtApi(AudioOutput::Api api) {
    switch (api) {
        case AudioOutput::Api::Jack: return RtAudio::UNIX_JACK;
        case AudioOutput::Api::Pulse: return RtAudio::LINUX_PULSE;
        case AudioOutput::Api::Alsa: return RtAudio::LINUX_ALSA;
        case AudioOutput::Api::Default: break;
    }
    return RtAudio::UNSPECIFIED;
}

// When a JACK server goes away, libjack ends the audio thread of each client with an
// asynchronous cancel as the client is closed (libjack closes them at the next client open), so
// the thread could be stopped at any instruction of a render, leaving the engine's state half
// written for the next stream. The cancel waits until the block is rendered.
int renderCallback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus status, void* user) {
    int cancelState = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    auto* token = static_cast<AudioOutput::StreamToken*>(user);
    const int result =
        token->output->serve(static_cast<float*>(output), frames, (status & RTAUDIO_OUTPUT_UNDERFLOW) != 0);
    pthread_setcancelstate(cancelState, nullptr);
    // A cancel that came during the block ends the thread here, where it holds no lock, rather
    // than at libjack's next cancellation point, which may hold one.
    pthread_testcancel();
    return result;
}

// RtAudio keeps the JACK client of its stream to itself: it is the first member of the stream's
// handle (RtAudio's JackHandle), reached through the members RtAudio's own subclasses use.
struct RtAudioAccess : RtAudio {
    static RtApi* api(const RtAudio& audio) { return audio.*(&RtAudioAccess::rtapi_); }
};
struct RtApiAccess : RtApi {
    static void* streamHandle(const RtApi& api) { return (api.*(&RtApiAccess::stream_)).apiHandle; }
};

jack_client_t* jackClientOf(const RtAudio& audio) {
    void* handle = RtApiAccess::streamHandle(*RtAudioAccess::api(audio));
    return handle ? *static_cast<jack_client_t**>(handle) : nullptr;
}

}  // namespace

AudioOutput::AudioOutput(Callback& callback) : m_callback(callback) {}

AudioOutput::~AudioOutput() { close(); }

std::vector<std::string> AudioOutput::compiledApis() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::vector<std::string> names;
    for (RtAudio::Api api : apis) names.push_back(RtAudio::getApiName(api));
    return names;
}

void AudioOutput::errorCallback(int type, const std::string& text) {
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
    if (AudioOutput* output = g_openOutput.load()) output->noteFailure(text);
}

void AudioOutput::noteFailure(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_lastError = text;
    }
    m_failed = true;
}

bool AudioOutput::open(const Config& config) {
    close();
    m_config = config;
    m_failed = false;
    try {
        m_audio = std::make_unique<RtAudio>(rtApi(config.api));
        m_audio->showWarnings(false);
        if (m_audio->getDeviceCount() == 0) {
            noteFailure("no audio output device (" + apiName() + ")");
            m_audio.reset();
            return false;
        }
        RtAudio::StreamParameters parameters;
        parameters.deviceId = m_audio->getDefaultOutputDevice();
        parameters.nChannels = 2;
        const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(parameters.deviceId);
        unsigned rate = config.sampleRate != 0 ? config.sampleRate : info.preferredSampleRate;
        if (rate == 0) rate = 48000;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
        if (!config.connectToSystemOutput) options.flags |= RTAUDIO_JACK_DONT_CONNECT;
        options.streamName = config.streamName;
        unsigned frames = config.periodFrames;
        g_openOutput = this;
        m_token = std::make_unique<StreamToken>();
        m_token->output = this;
        m_audio->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, rate, &frames, &renderCallback, m_token.get(),
                            &options,
                            [](RtAudioError::Type type, const std::string& text) { errorCallback(type, text); });
        m_onJack = m_audio->getCurrentApi() == RtAudio::UNIX_JACK;
        if (m_onJack) {
            jack::watchServer();
            m_jackShutdowns = jack::serverShutdowns();
            m_jackPeriodChanges = jack::periodChanges();
            // Our shutdown callback in place of RtAudio's, which closes the stream on a thread of
            // its own at once, while libjack's notification thread of the client may still be at
            // work on the server's last messages. The close cancels that thread wherever it is:
            // cancelled while it held libjack's lock, it left every other client and the next
            // client open waiting for good. The stream is left to its owner, who keeps it
            // unclosed (see JackServerWatch.h). Set while the client is not active yet, as
            // libjack asks.
            if (jack_client_t* client = jackClientOf(*m_audio)) jack_on_shutdown(client, &jack::noteServerGone, nullptr);
        }
        // The device may have given another rate than asked for: that rate is the truth.
        m_sampleRate = m_audio->getStreamSampleRate();
        m_periodFrames = frames;
        return true;
    } catch (const RtAudioError& error) {
        noteFailure(error.getMessage());
        m_audio.reset();
        m_token.reset();
        g_openOutput = nullptr;
        return false;
    }
}

bool AudioOutput::start() {
    if (!isOpen()) return false;
    try {
        if (!m_audio->isStreamRunning()) m_audio->startStream();
        m_shouldRun = true;
        return true;
    } catch (const RtAudioError& error) {
        noteFailure(error.getMessage());
        return false;
    }
}

void AudioOutput::stop() {
    m_shouldRun = false;
    if (!isOpen() || jackServerGone()) return;
    try {
        // A stop lets the stream's callback finish its period before the device lets go of the
        // stream. A JACK stream gets no more callbacks once its server changed its period, and
        // the stop would wait for one for good: that one is aborted.
        if (m_audio->isStreamRunning()) {
            if (jackPeriodChanged()) {
                m_audio->abortStream();
            } else {
                m_audio->stopStream();
            }
        }
    } catch (const RtAudioError& error) {
        noteFailure(error.getMessage());
    }
}

void AudioOutput::close() {
    // The stream of a JACK server that went away is kept unclosed (see JackServerWatch.h).
    if (jackServerGone() && m_audio->isStreamOpen()) {
        jack::keepUnclosed(m_audio.release());
        jack::keepUnclosed(m_token.release());
    }
    stop();
    if (m_audio) {
        try {
            if (m_audio->isStreamOpen()) m_audio->closeStream();
        } catch (const RtAudioError& error) {
            noteFailure(error.getMessage());
        }
        m_audio.reset();
    }
    m_token.reset();  // its stream's audio thread is gone
    AudioOutput* self = this;
    g_openOutput.compare_exchange_strong(self, nullptr);
}

bool AudioOutput::reopen() {
    const Config config = m_config;
    const bool wasRunning = m_shouldRun;
    if (!open(config)) return false;
    return !wasRunning || start();
}

bool AudioOutput::isOpen() const { return m_audio && m_audio->isStreamOpen(); }

// RtAudio still counts a stream of a server that went away as running: it is left unclosed.
bool AudioOutput::isRunning() const { return isOpen() && m_audio->isStreamRunning() && !jackServerGone(); }

bool AudioOutput::jackServerGone() const {
    return m_audio && m_onJack && jack::serverShutdowns() != m_jackShutdowns;
}

bool AudioOutput::jackPeriodChanged() const {
    return m_audio && m_onJack && jack::periodChanges() != m_jackPeriodChanges;
}

bool AudioOutput::failed() const {
    // A stream that was started and is no longer running has stopped by itself.
    return m_failed || (m_shouldRun && !isRunning()) || jackPeriodChanged();
}

std::string AudioOutput::lastError() const {
    // RtAudio's own words for a server that went away are meant for its developers.
    if (jackServerGone()) return "the JACK server stopped";
    std::lock_guard<std::mutex> lock(m_errorMutex);
    if (m_lastError.empty() && jackPeriodChanged()) return "the JACK server changed its period";
    if (m_lastError.empty() && m_shouldRun && !isRunning()) return "the audio stream stopped";
    return m_lastError;
}

double AudioOutput::latencySeconds() const {
    if (!isOpen() || m_sampleRate == 0) return 0.0;
    try {
        return static_cast<double>(m_audio->getStreamLatency()) / m_sampleRate;
    } catch (const RtAudioError&) {
        return 0.0;
    }
}

std::string AudioOutput::apiName() const {
    return m_audio ? RtAudio::getApiName(m_audio->getCurrentApi()) : std::string();
}

int AudioOutput::serve(float* output, unsigned frames, bool underflow) {
    if (underflow) m_underflows.fetch_add(1, std::memory_order_relaxed);
    m_callback.renderAudio(output, output + frames, frames);  // non-interleaved: left, then right
    return 0;
}

}  // namespace morv
