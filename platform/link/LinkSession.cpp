/*
 * Wraps one Ableton Link instance and carries its changes to the main queue. The switches set by
 * setEnabled and setActive meet in applyEnabled, which turns Link on only when both are true and
 * posts the new state. Tempo changes arrive on Link's thread and are posted in the same way. The
 * app calls capture a fresh state each time and, in the setters, commit it at once, while the
 * audio calls share one stored state that peers cannot change until the next captureAudio.
 */
#include "platform/link/LinkSession.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include <ableton/Link.hpp>

#include "platform/core/MainQueue.h"

namespace morv {

using std::chrono::microseconds;

struct LinkSession::Impl {
    explicit Impl(double bpm) : link(bpm), audioState(link.captureAudioSessionState()) {}

    void applyEnabled() {
        // With userEnabled true and active false this gives false. The user's choice is kept, so
        // Link rejoins as soon as active is true again, without another setEnabled.
        const bool on = userEnabled && active;
        if (on == link.isEnabled()) return;
        link.enable(on);
        enabled.store(on);
        std::function<void(bool)> callback;
        {
            // Copied under the lock and posted after it, so the mutex is held only for the copy. A
            // task already posted keeps its own copy, and a later setEnabledCallback does not
            // alter it.
            std::lock_guard<std::mutex> lock(callbackMutex);
            callback = enabledCallback;
        }
        if (callback) MainQueue::shared().post([callback, on] { callback(on); });
    }

    // Declared before audioState, whose first value is captured from link: members are built in
    // declaration order.
    ableton::Link link;
    // The render thread's capture: plain data, written and read only by that thread.
    ableton::Link::SessionState audioState;
    // Mirror of link's state, written by applyEnabled, so that isEnabled needs no call into Link.
    std::atomic<bool> enabled{false};
    bool userEnabled = false;
    bool active = true;
    std::mutex callbackMutex;
    std::function<void(double)> tempoCallback;
    std::function<void(bool)> enabledCallback;
};

LinkSession::LinkSession(double bpm) : m_impl(std::make_unique<Impl>(bpm)) {
    m_impl->link.enableStartStopSync(true);
    Impl* impl = m_impl.get();
    // Link calls this on its own thread; the program hears of it on the main queue.
    m_impl->link.setTempoCallback([impl](double bpm) {
        std::function<void(double)> callback;
        {
            std::lock_guard<std::mutex> lock(impl->callbackMutex);
            callback = impl->tempoCallback;
        }
        if (callback) MainQueue::shared().post([callback, bpm] { callback(bpm); });
    });
}

LinkSession::~LinkSession() {
    // The installed lambda holds a raw Impl pointer, so one that captures nothing replaces it
    // before m_impl is freed.
    m_impl->link.setTempoCallback([](double) {});
    m_impl->link.enable(false);
}

void LinkSession::setEnabled(bool enabled) {
    m_impl->userEnabled = enabled;
    m_impl->applyEnabled();
}

void LinkSession::setActive(bool active) {
    m_impl->active = active;
    m_impl->applyEnabled();
}

bool LinkSession::isEnabled() const { return m_impl->enabled.load(); }
bool LinkSession::isStartStopSyncEnabled() const { return m_impl->link.isStartStopSyncEnabled(); }
void LinkSession::enableStartStopSync(bool enabled) { m_impl->link.enableStartStopSync(enabled); }
size_t LinkSession::numPeers() const { return m_impl->link.numPeers(); }

void LinkSession::setTempoCallback(std::function<void(double)> callback) {
    std::lock_guard<std::mutex> lock(m_impl->callbackMutex);
    m_impl->tempoCallback = std::move(callback);
}

void LinkSession::setEnabledCallback(std::function<void(bool)> callback) {
    std::lock_guard<std::mutex> lock(m_impl->callbackMutex);
    m_impl->enabledCallback = std::move(callback);
}

int64_t LinkSession::clockMicros() const { return m_impl->link.clock().micros().count(); }

double LinkSession::appTempo() const { return m_impl->link.captureAppSessionState().tempo(); }
bool LinkSession::appIsPlaying() const { return m_impl->link.captureAppSessionState().isPlaying(); }
double LinkSession::appBeatAtTime(int64_t micros, double quantum) const {
    return m_impl->link.captureAppSessionState().beatAtTime(microseconds(micros), quantum);
}
void LinkSession::appSetTempo(double bpm) {
    // The captured state is a local copy: without the commit below, the new tempo would reach
    // neither Link nor its peers.
    auto state = m_impl->link.captureAppSessionState();
    state.setTempo(bpm, m_impl->link.clock().micros());
    m_impl->link.commitAppSessionState(state);
}
void LinkSession::appSetIsPlaying(bool playing) {
    auto state = m_impl->link.captureAppSessionState();
    state.setIsPlaying(playing, m_impl->link.clock().micros());
    m_impl->link.commitAppSessionState(state);
}

void LinkSession::captureAudio() { m_impl->audioState = m_impl->link.captureAudioSessionState(); }
void LinkSession::commitAudio() { m_impl->link.commitAudioSessionState(m_impl->audioState); }
double LinkSession::audioTempo() const { return m_impl->audioState.tempo(); }
void LinkSession::audioSetTempo(double bpm, int64_t atMicros) { m_impl->audioState.setTempo(bpm, microseconds(atMicros)); }
bool LinkSession::audioIsPlaying() const { return m_impl->audioState.isPlaying(); }
void LinkSession::audioSetIsPlaying(bool playing, int64_t atMicros) {
    m_impl->audioState.setIsPlaying(playing, microseconds(atMicros));
}
int64_t LinkSession::audioTimeForIsPlaying() const { return m_impl->audioState.timeForIsPlaying().count(); }
// Link ignores this request while the captured state is not playing, so a start goes through
// audioSetIsPlaying first.
void LinkSession::audioRequestBeatAtStartPlayingTime(double beat, double quantum) {
    m_impl->audioState.requestBeatAtStartPlayingTime(beat, quantum);
}
double LinkSession::audioBeatAtTime(int64_t micros, double quantum) const {
    return m_impl->audioState.beatAtTime(microseconds(micros), quantum);
}

}  // namespace morv
