#pragma once
// Notice of a JACK server going away, for the JACK clients that libraries open for the program
// (RtAudio's stream, RtMidi's ports).
//
// Why it matters: once a server has gone away, the next client open that fails anywhere in the
// process (a device probe, a reconnect) makes libjack free every client still open on the old
// server, and closing one of those afterwards reads freed memory. So an owner whose server went
// away keeps its objects unclosed instead of closing them: it takes serverShutdowns() when it
// opens them and compares it before it closes them.
//
// Main thread, but for the count, which libjack's thread raises.
#include <cstdint>

namespace morv::jack {

// Watches the server that runs now (one small client without ports), unless a watched server
// is still there. False when no server runs.
bool watchServer();

// How many times a server has gone away in this process, as the watch or another client of ours
// was told (one server may count more than once; owners only compare it).
uint32_t serverShutdowns();
// The shutdown callback of every JACK client of ours (jack_on_shutdown): counts the server going
// away and does nothing else, since libjack may cancel the thread that calls it at any moment.
void noteServerGone(void*);

// How many times a watched server changed its period (its buffer size, as jack_bufsize or a
// patchbay's latency setting does while it runs). RtAudio's stream stops processing at such a
// change without a word, so its owner opens it again at the new period.
uint32_t periodChanges();

// Keeps an object of a server that went away, unclosed, for the rest of the process (a few
// kilobytes a shutdown). It stays reachable, so that leak checkers do not count it.
void keepUnclosed(const void* object);

}  // namespace morv::jack
