/*
 * Feeds the output stream from the synth engine, in step with the tempo session. A period enters
 * at renderAudio(), whose FIFO runs tempoSyncStep() before each slice and calls render() when the
 * slice lacks frames; m_sliceTempo and m_sliceBeat carry the result from one to the other.
 * Main-thread setters leave play, tempo and quantum requests in m_shared under m_linkLock, where
 * tempoSyncStep() collects them. The delegate must learn a new sample rate while no period runs,
 * so the rate is passed on between opening and starting the stream.
 */
#include "app/AudioEngine.h"

#include <cmath>
#include <cstring>

#include "app/PlayTimeText.h"
#include "platform/core/Log.h"

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() { teardown(); }

// Belongs before the first setup(): m_shared is replaced without the lock, and a latency already
// measured would go back to 0.
void AudioEngine::initWithTempo(double bpm) {
    m_link = std::make_unique<morv::LinkSession>(bpm);
    m_shared = EngineData{};
    m_local = m_shared;
    setQuantum(kDefaultQuantum);
}

// ---------------------------------------------------------------- device

bool AudioEngine::setup(const morv::AudioOutput::Config& config) {
    // Kept even when opening fails, so start() and checkDevice() can try again with the same
    // request.
    m_config = config;
    if (!m_output.open(config)) {
        // Once a device is away it is tried every few seconds: said once, not at every try.
        if (!m_reportedFailure) morv::logLine("Couldn't open the audio output: %s\n", m_output.lastError().c_str());
        return false;
    }
    m_fifo->reset();
    updateOutputLatency();
    if (m_delegate) m_delegate->setSamplerate(m_output.sampleRate());
    m_transport.connect();
    m_reportedFailure = false;
    return true;
}

bool AudioEngine::start() {
    morv::logLine("Starting audio engine\n");
    if (!m_output.isOpen() && !setup(m_config)) return false;
    return m_output.start();
}

void AudioEngine::stop() {
    morv::logLine("Stopping audio engine\n");
    m_output.stop();
}

bool AudioEngine::running() const { return m_output.isRunning(); }

void AudioEngine::teardown() {
    m_output.close();
    m_transport.disconnect();
}

// Closes the stream and opens it at `rate`; m_config takes the rate only on success, so a later
// recovery does not ask for a refused one. With 48000 Hz open and 96000 refused, the stream is
// opened at 48000 again. The result is 0 when neither opening works.
unsigned AudioEngine::requestDeviceSampleRate(unsigned rate) {
    const unsigned previous = m_output.sampleRate();
    const bool wasRunning = m_output.isRunning();
    m_output.close();
    morv::AudioOutput::Config config = m_config;
    config.sampleRate = rate;
    if (m_output.open(config)) {
        m_config = config;
    } else {
        morv::logLine("The audio device refused %u Hz: %s\n", rate, m_output.lastError().c_str());
        config.sampleRate = previous;
        m_output.open(config);
    }
    m_fifo->reset();
    updateOutputLatency();
    // Whatever the device settled on is the engine's rate, set before the first period at it.
    if (m_delegate && m_output.isOpen()) m_delegate->setSamplerate(m_output.sampleRate());
    if (wasRunning) m_output.start();
    return m_output.isOpen() ? m_output.sampleRate() : 0;
}

bool AudioEngine::checkDevice() {
    if (!m_output.failed()) return true;
    const std::string problem = m_output.lastError();
    if (!m_reportedFailure) morv::logLine("Audio output failed: %s\n", problem.c_str());
    // Like the end of an interruption: start again, and when that fails build the stream anew.
    m_output.close();
    bool recovered = setup(m_config) && m_output.start();
    if (!recovered && m_config.sampleRate != 0) {
        // The device may be back at another rate than the one chosen (a JACK server started
        // again at a new rate, say): then it plays at its own rate, which the engine takes.
        morv::AudioOutput::Config config = m_config;
        config.sampleRate = 0;
        recovered = setup(config) && m_output.start();
    }
    // A recovery is passed on too: setup() has cleared m_reportedFailure by the time the stream is
    // open again, even after earlier failed polls.
    if (m_delegate && (!recovered || !m_reportedFailure)) m_delegate->audioDeviceProblem(problem, recovered);
    m_reportedFailure = !recovered;
    return recovered;
}

void AudioEngine::applicationDidEnterBackground() {
    if (m_hub.connected()) return;
    if (!(m_delegate && m_delegate->backgroundAudio())) stop();
}

void AudioEngine::applicationWillEnterForeground() {
    // With background audio the output was not stopped on leaving, so one found stopped here was
    // stopped some other way and stays so.
    if (!running() && !(m_delegate && m_delegate->backgroundAudio())) start();
    if (m_hub.connected() && m_delegate) m_delegate->interAppGetsDisconnected();
}

void AudioEngine::handleRouteChange() {
    updateOutputLatency();
    if (m_delegate && m_output.isOpen() && !m_output.isRunning()) m_delegate->setSamplerate(m_output.sampleRate());
}

void AudioEngine::updateOutputLatency() {
    const int64_t micros = static_cast<int64_t>(std::llround(m_output.latencySeconds() * 1e6));
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_shared.outputLatencyMicros = micros;
}

// ---------------------------------------------------------------- tempo sync (main thread)

void AudioEngine::setIsPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(m_linkLock);
    if (playing) m_shared.requestStart = true;
    else m_shared.requestStop = true;
}

// A tempo that is not a positive finite number is ignored; of several set between two slices the
// last one counts.
void AudioEngine::setBpm(double bpm) {
    if (!std::isfinite(bpm) || bpm <= 0.0) return;
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_shared.proposeBpm = bpm;
}

void AudioEngine::setQuantum(double quantum) {
    if (!std::isfinite(quantum) || quantum <= 0.0) return;
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_shared.quantum = quantum;
}

double AudioEngine::quantum() {
    std::lock_guard<std::mutex> lock(m_linkLock);
    return m_shared.quantum;
}

bool AudioEngine::isPlaying() const { return m_link && m_link->appIsPlaying(); }
double AudioEngine::bpm() const { return m_link ? m_link->appTempo() : 0.0; }

double AudioEngine::beatTime() const {
    if (!m_link) return 0.0;
    double q;
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        q = m_shared.quantum;
    }
    return m_link->appBeatAtTime(m_link->clockMicros(), q);
}

// ---------------------------------------------------------------- render thread

void AudioEngine::tempoSyncStep(double& tempo, double& beat) {
    // Works on one captured state: the requests are applied to it, then published together by
    // commitAudio(). With the clock at 1000000 and a latency of 20000 microseconds, changes are
    // stamped 1020000 and the beat is read at 1021250.
    morv::LinkSession& link = *m_link;
    link.captureAudio();
    double proposedBpm = kNotSet;
    bool requestStart = false, requestStop = false;
    // The render thread must not wait. On a miss the requests stay in m_shared for the next slice,
    // and m_local keeps the last latency and quantum.
    if (m_linkLock.try_lock()) {
        m_local.outputLatencyMicros = m_shared.outputLatencyMicros;
        m_local.quantum = m_shared.quantum;
        proposedBpm = m_shared.proposeBpm;
        // Taken once: left in place, the same tempo would be set again on every slice and override
        // changes made elsewhere in the session.
        m_shared.proposeBpm = kNotSet;
        m_shared.resetToBeatTime = kNotSet;
        requestStart = m_shared.requestStart;
        requestStop = m_shared.requestStop;
        m_shared.requestStart = m_shared.requestStop = false;
        m_linkLock.unlock();
    }
    // The time our next frame leaves the speaker, on Link's clock.
    const int64_t outputTime = link.clockMicros() + m_local.outputLatencyMicros;
    if (requestStart && !link.audioIsPlaying()) link.audioSetIsPlaying(true, outputTime);
    if (requestStop && link.audioIsPlaying()) link.audioSetIsPlaying(false, outputTime);

    const bool playing = link.audioIsPlaying();
    if (m_isPlaying.load(std::memory_order_relaxed) && !playing) {
        m_isPlaying.store(false, std::memory_order_relaxed);
    } else if (!m_isPlaying.load(std::memory_order_relaxed) && playing) {
        // Only the slice that finds playback newly begun asks for beat 0 at the start time; asking
        // on every slice could keep moving the beat position.
        link.audioRequestBeatAtStartPlayingTime(0.0, m_local.quantum);
        m_isPlaying.store(true, std::memory_order_relaxed);
    }
    if (proposedBpm != kNotSet) link.audioSetTempo(proposedBpm, outputTime);
    link.commitAudio();

    // Only the state captured on this thread is read here.
    beat = link.audioBeatAtTime(outputTime + kBeatLookAheadMicros, m_local.quantum);
    tempo = link.audioTempo();
}

void AudioEngine::renderAudio(float* left, float* right, uint32_t frames) {
    // Returning before the FIFO keeps its buffered frames for later, and requests in m_shared wait
    // until the mute ends.
    if (m_muted.load(std::memory_order_relaxed)) {
        // Silent, and the engine does not advance.
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
        return;
    }
    // A period of 5000 frames runs as slices of 4096 and 904: with an empty FIFO the second
    // renders 29 steps, 928 frames, and leaves 24 for the next period.
    m_fifo->pull(left, right, frames, *this, [this](uint32_t) {
        if (m_link) tempoSyncStep(m_sliceTempo, m_sliceBeat);
    });
}

void AudioEngine::render(float* left, float* right, uint32_t count) {
    // The FIFO's rows still hold earlier frames, which would sound again if no delegate is set.
    std::memset(left, 0, count * sizeof(float));
    std::memset(right, 0, count * sizeof(float));
    if (m_delegate) m_delegate->processBuffer(left, right, count, m_sliceTempo, m_sliceBeat, m_hub.instrumentPortMuted());
}

// ---------------------------------------------------------------- JACK transport

bool AudioEngine::interAppConnected() { return m_transport.available(); }
bool AudioEngine::isPlayingIAA() { return m_transport.isPlaying(); }
void AudioEngine::toggleInterAppPlay() { m_transport.togglePlay(); }
void AudioEngine::rewind() { m_transport.rewind(); }
double AudioEngine::getCurrentSample() { return static_cast<double>(m_transport.positionFrames()); }

// Uses the transport's own frame rate, because the output need not be on JACK and may run at
// another rate.
std::string AudioEngine::getPlayTimeString() {
    return playTimeString(static_cast<double>(m_transport.positionFrames()), m_transport.frameRate());
}

bool AudioEngine::getIAABeat(double& beat, double& tempo) const {
    beat = tempo = 0.0;
    return false;
}

// ---------------------------------------------------------------- hub

void AudioEngine::setLaunchedFromHub() {
    // No hub on this system launches us; kept so the opening rules read the same.
    m_launchedFromHub = true;
}
