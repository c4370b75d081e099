#include "platform/audio/JackServerWatch.h"

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace morv::jack {

namespace {

jack_client_t* g_watch = nullptr;
std::atomic<uint32_t> g_shutdowns{0};
uint32_t g_watchShutdowns = 0;  // the count when the watch opened
std::atomic<uint32_t> g_periodChanges{0};
std::atomic<jack_nframes_t> g_period{0};  // the watched server's period
// Never destroyed, so that what it keeps stays reachable to the end (a leak checker looks after
// the static destructors have run).
std::vector<const void*>* const g_unclosed = new std::vector<const void*>;

// JACK calls this before the server's period changes (and may call it with the period it
// already runs at).
int periodSet(jack_nframes_t frames, void*) {
    if (g_period.exchange(frames) != frames) g_periodChanges.fetch_add(1);
    return 0;
}

// libjack cancels the threads of the clients whose server went away (at the next client open
// that fails), and such a thread may be writing its last error message at that moment. The
// first message in the process's language makes glibc load its message catalogue under a lock,
// in calls where a thread can be cancelled; a thread cancelled there never releases the lock,
// and every error message after it waits for good (the app hung in its next device retry). Once
// loaded, the catalogue is read without that lock: so it is loaded here, before any of our
// clients can lose its server, and again should the language have changed since.
void loadErrorMessages() { (void)std::strerror(ENOENT); }

}  // namespace

bool watchServer() {
    loadErrorMessages();
    // Another client of ours may have been told first: libjack then frees the watch at the next
    // client open, and its own notice never comes.
    if (g_watch && g_shutdowns.load() == g_watchShutdowns) return true;
    if (g_watch) keepUnclosed(g_watch);
    g_watch = nullptr;
    // Asking whether a server runs is routine here: libjack's "cannot connect" is not an error.
    jack_set_error_function([](const char*) {});
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Morvaline watch", JackNoStartServer, &status);
    if (!client) return false;
    g_watchShutdowns = g_shutdowns.load();
    g_period = jack_get_buffer_size(client);
    jack_on_shutdown(client, &noteServerGone, nullptr);
    jack_set_buffer_size_callback(client, &periodSet, nullptr);
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return false;
    }
    g_watch = client;
    return true;
}

uint32_t serverShutdowns() { return g_shutdowns.load(); }

void noteServerGone(void*) { g_shutdowns.fetch_add(1); }

uint32_t periodChanges() { return g_periodChanges.load(); }

void keepUnclosed(const void* object) {
    if (object) g_unclosed->push_back(object);
}

}  // namespace morv::jack
