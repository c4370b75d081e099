#include "platform/audio/JackServerWatch.h"

#include <jack/jack.h>

#include <atomic>
#include <vector>

namespace morv::jack {

namespace {

jack_client_t* g_watch = nullptr;
std::atomic<bool> g_watchedServerGone{false};
std::atomic<uint32_t> g_shutdowns{0};
// Never destroyed, so that what it keeps stays reachable to the end (a leak checker looks after
// the static destructors have run).
std::vector<const void*>* const g_unclosed = new std::vector<const void*>;

void watchedServerGone(void*) {
    g_watchedServerGone = true;
    g_shutdowns.fetch_add(1);
}

}  // namespace

bool watchServer() {
    if (g_watch && !g_watchedServerGone) return true;
    if (g_watch) keepUnclosed(g_watch);
    g_watch = nullptr;
    // Asking whether a server runs is routine here: libjack's "cannot connect" is not an error.
    jack_set_error_function([](const char*) {});
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Morvaline watch", JackNoStartServer, &status);
    if (!client) return false;
    g_watchedServerGone = false;
    jack_on_shutdown(client, &watchedServerGone, nullptr);
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return false;
    }
    g_watch = client;
    return true;
}

uint32_t serverShutdowns() { return g_shutdowns.load(); }

void keepUnclosed(const void* object) {
    if (object) g_unclosed->push_back(object);
}

}  // namespace morv::jack
