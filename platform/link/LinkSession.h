#pragma once
// Network tempo sync over Ableton Link: one session object per program with the operations the
// app calls. Times are microseconds of Link's own clock (clockMicros), never of our host clock.
//
// Two views of the session state: the app's, for the main thread, and the audio thread's, which
// the render thread captures at the start of a buffer, reads and changes, and commits at its
// end. The render thread uses only the audio view: those calls are real-time safe (no lock
// held, no allocation); every app-view call may block.
//
// Link's own headers stay inside LinkSession.cpp.
#include <cstdint>
#include <functional>
#include <memory>

namespace morv {

class LinkSession {
public:
    explicit LinkSession(double bpm);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // --- main thread ---
    // The user's switch: join the network session or play on our own.
    void setEnabled(bool enabled);
    // The program's activity: while inactive the session is left even when enabled.
    void setActive(bool active);
    bool isEnabled() const;  // enabled and active; atomic, any thread may ask
    bool isStartStopSyncEnabled() const;
    void enableStartStopSync(bool enabled);
    size_t numPeers() const;

    // Called on the main queue: the session's tempo changed (a peer or we set it) / the
    // enabled state changed.
    void setTempoCallback(std::function<void(double bpm)> callback);
    void setEnabledCallback(std::function<void(bool enabled)> callback);

    int64_t clockMicros() const;

    // The app's view of the session state.
    double appTempo() const;
    bool appIsPlaying() const;
    double appBeatAtTime(int64_t micros, double quantum) const;
    void appSetTempo(double bpm);
    void appSetIsPlaying(bool playing);

    // --- render thread: the audio view, between captureAudio and commitAudio ---
    void captureAudio();
    void commitAudio();
    double audioTempo() const;
    void audioSetTempo(double bpm, int64_t atMicros);
    bool audioIsPlaying() const;
    void audioSetIsPlaying(bool playing, int64_t atMicros);
    int64_t audioTimeForIsPlaying() const;
    void audioRequestBeatAtStartPlayingTime(double beat, double quantum);
    double audioBeatAtTime(int64_t micros, double quantum) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace morv
