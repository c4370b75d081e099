#pragma once
// Notice of a JACK server going away, for the JACK clients that libraries open for the program
// (RtAudio's stream, RtMidi's ports), which say nothing of it themselves.
//
// Why it matters: once a server has gone away, the next client open that fails anywhere in the
// process (a device probe, a reconnect) makes libjack free every client still open on the old
// server, and closing one of those afterwards reads freed memory. So an owner whose server went
// away keeps its objects unclosed instead of closing them: it takes serverShutdowns() when it
// opens them and compares it before it closes them.
//
// Main thread, but for the count, which libjack's thread raises.
#include <cstdint>
#include <functional>

namespace morv::jack {

// Watches the server that runs now (one small client without ports), unless a watched server
// is still there. False when no server runs.
bool watchServer();

// How many watched servers have gone away in this process.
uint32_t serverShutdowns();

// How many times a watched server changed its period (its buffer size, as jack_bufsize or a
// patchbay's latency setting does while it runs). RtAudio's stream stops processing at such a
// change without a word, so its owner opens it again at the new period.
uint32_t periodChanges();

// Keeps an object of a server that went away, unclosed, for the rest of the process (a few
// kilobytes a shutdown). It stays reachable, so that leak checkers do not count it.
void keepUnclosed(const void* object);

// Whether the process may open a JACK client now: not while a library closes a client of a
// server that went away on a thread of its own (RtAudio closes a running stream so), as
// libjack's client open and close then wait on each other for good (the app hung in its device
// retry). Callers try again later. Main thread.
bool mayOpenClients();
// Registers a check that answers whether such a close runs, until removeCloseCheck(id); the
// check may read only what outlives its registration (an object kept unclosed is never freed;
// the check of one may stay registered, answering false once its close is done).
int addCloseCheck(std::function<bool()> closing);
void removeCloseCheck(int id);

}  // namespace morv::jack
