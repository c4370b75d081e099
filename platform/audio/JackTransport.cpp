#include "platform/audio/JackTransport.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include "platform/audio/JackServerWatch.h"

namespace morv {

JackTransport::~JackTransport() { disconnect(); }

bool JackTransport::connect(const std::string& clientName) {
    if (available()) return true;
    disconnect();
    // Asking whether a server runs is routine here: libjack's "cannot connect" is not an error.
    jack_set_error_function([](const char*) {});
    jack_status_t status{};
    m_client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!m_client) return false;
    m_shutdowns = jack::serverShutdowns();
    jack_on_shutdown(m_client, &jack::noteServerGone, nullptr);
    if (jack_activate(m_client) != 0) {
        disconnect();
        return false;
    }
    return true;
}

// Told by its own client, or by another client of ours first: libjack frees every client of a
// server that went away at the next client open, also one that was not told yet.
bool JackTransport::lostServer() const { return jack::serverShutdowns() != m_shutdowns; }

void JackTransport::disconnect() {
    if (!m_client) return;
    if (lostServer()) {
        // Not closed: see JackServerWatch.h.
        jack::keepUnclosed(m_client);
        m_client = nullptr;
        return;
    }
    jack_deactivate(m_client);
    jack_client_close(m_client);
    m_client = nullptr;
}

bool JackTransport::available() const { return m_client && !lostServer(); }

bool JackTransport::isPlaying() const {
    if (!available()) return false;
    const jack_transport_state_t state = jack_transport_query(m_client, nullptr);
    return state == JackTransportRolling || state == JackTransportStarting;
}

void JackTransport::play() {
    if (available()) jack_transport_start(m_client);
}

void JackTransport::stop() {
    if (available()) jack_transport_stop(m_client);
}

void JackTransport::togglePlay() {
    if (isPlaying()) stop();
    else play();
}

void JackTransport::rewind() {
    if (available()) jack_transport_locate(m_client, 0);
}

uint64_t JackTransport::positionFrames() const {
    if (!available()) return 0;
    jack_position_t position{};
    jack_transport_query(m_client, &position);
    return position.frame;
}

unsigned JackTransport::frameRate() const { return available() ? jack_get_sample_rate(m_client) : 0; }

}  // namespace morv
