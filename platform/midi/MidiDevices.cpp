#include "platform/midi/MidiDevices.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/audio/JackServerWatch.h"
#include "platform/core/HostClock.h"

namespace morv {

namespace {

RtMidi::Api rtApi(MidiDevices::Api api) {
    switch (api) {
        case MidiDevices::Api::Alsa: return RtMidi::LINUX_ALSA;
        case MidiDevices::Api::Jack: return RtMidi::UNIX_JACK;
        case MidiDevices::Api::Default: break;
    }
    return RtMidi::UNSPECIFIED;
}

// Stamps beyond this distance from the clock are re-anchored to it (a source that was quiet,
// or a driver whose deltas drift).
constexpr int64_t kMaxStampDriftNanos = 20'000'000;

}  // namespace

// One RtMidi input: a source, or the virtual destination.
struct MidiDevices::Connection {
    MidiEndpoint endpoint;
    std::unique_ptr<RtMidiIn> input;
    const Receiver* receiver = nullptr;
    uint64_t lastStamp = 0;

    static void received(double delta, std::vector<unsigned char>* message, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (!message || message->empty() || !connection->receiver || !*connection->receiver) return;
        // RtMidi gives the time since the previous message; stamps follow those deltas as long
        // as they stay close to the host clock.
        const uint64_t now = hostClockNow();
        uint64_t stamp = connection->lastStamp + static_cast<uint64_t>(std::max(0.0, delta) * 1e9);
        const int64_t drift = static_cast<int64_t>(stamp) - static_cast<int64_t>(now);
        if (connection->lastStamp == 0 || drift > kMaxStampDriftNanos || drift < -kMaxStampDriftNanos) stamp = now;
        connection->lastStamp = stamp;
        const MidiPacket packet{stamp, message->data(), message->size()};
        (*connection->receiver)(std::span<const MidiPacket>(&packet, 1));
    }
};

MidiDevices::MidiDevices(Api api, std::string name) : m_api(api), m_name(std::move(name)) {}

MidiDevices::~MidiDevices() { stop(); }

std::string MidiDevices::stableName(const std::string& name) {
    // "Keystation 49:Keystation 49 MIDI 1 24:0" -> "Keystation 49:Keystation 49 MIDI 1"
    size_t end = name.size();
    size_t i = end;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    if (i < end && i > 0 && name[i - 1] == ':') {
        size_t j = i - 1;
        while (j > 0 && std::isdigit(static_cast<unsigned char>(name[j - 1]))) --j;
        if (j < i - 1 && j > 0 && name[j - 1] == ' ') return name.substr(0, j - 1);
    }
    return name;
}

uint32_t MidiDevices::stableId(const std::string& name, int occurrence) {
    // FNV-1a of the stable name and the occurrence.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (unsigned char ch : stableName(name)) mix(ch);
    mix(0);
    mix(static_cast<unsigned char>(occurrence));
    return hash == 0 ? 1 : hash;  // 0 means "none" in the settings
}

namespace {

void ignoreError(RtMidiError::Type, const std::string&, void*) {}

// Keeps the first error text in the string `out` points at.
void keepFirstError(RtMidiError::Type, const std::string& text, void* out) {
    auto* kept = static_cast<std::string*>(out);
    if (kept->empty()) *kept = text;
}

}  // namespace

std::unique_ptr<RtMidiIn> MidiDevices::makeInput() {
    auto input = std::make_unique<RtMidiIn>(rtApi(m_api), m_name, 1024);
    input->setErrorCallback(&ignoreError, nullptr);
    return input;
}

bool MidiDevices::isOwnPort(const std::string& name) const {
    // Our own clients (the virtual destination and the per-source inputs) are not sources.
    // (JACK renames a second client of the same name "Morvaline-01".)
    if (name.rfind(m_name, 0) != 0) return false;
    return name.size() == m_name.size() || name[m_name.size()] == ':' || name[m_name.size()] == ' ' ||
           name[m_name.size()] == '-';
}

std::vector<MidiEndpoint> MidiDevices::listInputs() const {
    std::vector<MidiEndpoint> list;
    if (!m_lister) return list;
    std::map<std::string, int> seen;
    const unsigned count = m_lister->getPortCount();
    for (unsigned port = 0; port < count; ++port) {
        const std::string name = m_lister->getPortName(port);
        if (name.empty()) continue;
        const int occurrence = seen[stableName(name)]++;
        list.push_back({stableId(name, occurrence), name});
    }
    return list;
}

bool MidiDevices::start(Receiver receiver) {
    stop();
    m_receiver = std::move(receiver);
    const bool opened = open();
    // Without a MIDI system now, a JACK server that starts later carries the MIDI (unless ALSA's
    // sequencer was asked for by name).
    if (!opened && m_api != Api::Alsa) m_awaitingJack = true;
    return opened;
}

bool MidiDevices::open() {
    bool opened = openVirtualDestination();
    if (!opened && m_api == Api::Default) {
        // The default system is ALSA's sequencer. Where it is missing (no sequencer device, as
        // in containers and on some PipeWire setups) a running JACK server carries the MIDI.
        const std::string alsaError = m_lastError;
        m_api = Api::Jack;
        opened = openVirtualDestination();
        if (!opened) {
            m_api = Api::Default;
            m_lastError = alsaError + " (JACK MIDI: " + m_lastError + ")";
        }
    }
    if (opened) {
        m_awaitingJack = false;
        rescan();
    }
    return opened;
}

bool MidiDevices::openVirtualDestination() {
    try {
        m_lister = makeInput();
        m_virtual = std::make_unique<Connection>();
        m_virtual->endpoint = {stableId(m_name), m_name};
        m_virtual->receiver = &m_receiver;
        m_virtual->input = makeInput();
        m_virtual->input->ignoreTypes(/*sysex*/ false, /*timing*/ false, /*active sensing*/ true);
        m_virtual->input->setCallback(&Connection::received, m_virtual.get());
        // With an error callback RtMidi reports a port it could not make (no JACK server, say)
        // instead of throwing.
        std::string portError;
        m_virtual->input->setErrorCallback(&keepFirstError, &portError);
        m_virtual->input->openVirtualPort(m_name);
        m_virtual->input->setErrorCallback(&ignoreError, nullptr);
        if (!portError.empty()) throw RtMidiError(portError, RtMidiError::DRIVER_ERROR);
        if (m_api == Api::Jack) {
            jack::watchServer();
            m_jackShutdowns = jack::serverShutdowns();
        }
    } catch (const RtMidiError& error) {
        m_lastError = error.getMessage();
        m_virtual.reset();
        m_lister.reset();
        return false;
    }
    return true;
}

void MidiDevices::stop() {
    if (jackServerWentAway()) keepUnclosed();
    m_awaitingJack = false;
    m_connections.clear();
    m_virtual.reset();
    m_lister.reset();
}

bool MidiDevices::jackServerWentAway() const {
    return m_api == Api::Jack && m_lister && jack::serverShutdowns() != m_jackShutdowns;
}

// The inputs of a JACK server that went away are kept unclosed (see JackServerWatch.h); their
// connections go, as no JACK thread of theirs runs any more.
void MidiDevices::keepUnclosed() {
    for (const std::unique_ptr<Connection>& c : m_connections) jack::keepUnclosed(c->input.release());
    m_connections.clear();
    if (m_virtual) jack::keepUnclosed(m_virtual->input.release());
    m_virtual.reset();
    jack::keepUnclosed(m_lister.release());
    m_awaitingJack = true;
}

bool MidiDevices::rescan() {
    if (jackServerWentAway()) keepUnclosed();
    // MIDI waiting for a JACK server opens on the next one (asked quietly first: RtMidi writes a
    // warning for every client it cannot open).
    if (!m_lister) {
        if (!m_awaitingJack || !jack::watchServer()) return false;
        m_api = Api::Jack;
        return open();
    }
    const std::vector<MidiEndpoint> now = listInputs();
    bool changed = false;
    // Let go of sources that are gone.
    const size_t before = m_connections.size();
    std::erase_if(m_connections, [&](const std::unique_ptr<Connection>& c) {
        return std::none_of(now.begin(), now.end(), [&](const MidiEndpoint& e) { return e.id == c->endpoint.id; });
    });
    changed = m_connections.size() != before;
    // Connect the new ones.
    for (const MidiEndpoint& endpoint : now) {
        if (isOwnPort(endpoint.name)) continue;
        const bool known = std::any_of(m_connections.begin(), m_connections.end(),
                                       [&](const auto& c) { return c->endpoint.id == endpoint.id; });
        if (known) continue;
        try {
            auto connection = std::make_unique<Connection>();
            connection->endpoint = endpoint;
            connection->receiver = &m_receiver;
            connection->input = makeInput();
            // The port's number may have moved since the listing: find it again by name.
            const unsigned count = connection->input->getPortCount();
            unsigned port = count;
            for (unsigned p = 0; p < count; ++p) {
                if (connection->input->getPortName(p) == endpoint.name) port = p;
            }
            if (port == count) continue;
            connection->input->ignoreTypes(false, false, true);
            connection->input->setCallback(&Connection::received, connection.get());
            connection->input->openPort(port, m_name + " in");
            if (!connection->input->isPortOpen()) continue;
            m_connections.push_back(std::move(connection));
            changed = true;
        } catch (const RtMidiError& error) {
            m_lastError = error.getMessage();
        }
    }
    return changed;
}

std::vector<MidiEndpoint> MidiDevices::sources() const {
    std::vector<MidiEndpoint> list = listInputs();
    std::erase_if(list, [&](const MidiEndpoint& e) { return isOwnPort(e.name); });
    return list;
}

std::vector<MidiEndpoint> MidiDevices::destinations() const {
    std::vector<MidiEndpoint> list;
    try {
        RtMidiOut output(rtApi(m_api), m_name + " list");
        std::map<std::string, int> seen;
        const unsigned count = output.getPortCount();
        for (unsigned port = 0; port < count; ++port) {
            const std::string name = output.getPortName(port);
            if (name.empty() || isOwnPort(name)) continue;
            const int occurrence = seen[stableName(name)]++;
            list.push_back({stableId(name, occurrence), name});
        }
    } catch (const RtMidiError&) {
    }
    return list;
}

std::vector<MidiEndpoint> MidiDevices::connectedSources() const {
    std::vector<MidiEndpoint> list;
    for (const auto& c : m_connections) list.push_back(c->endpoint);
    return list;
}

}  // namespace morv
