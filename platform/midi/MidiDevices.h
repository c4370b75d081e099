#pragma once
// Device MIDI over RtMidi (ALSA sequencer or JACK MIDI): every source is connected, a virtual
// destination named "Morvaline" lets other programs play us, and whole messages are delivered
// with the host time they arrived at.
//
// Sources and destinations are listed with names and ids for the settings menus. The ids stay
// the same while a device stays plugged in and across rescans (RtMidi has no ids of its own,
// and ALSA's client:port numbers change when a device is plugged in again, so the id comes from
// the name without them). RtMidi has no hot-plug signal: rescan() picks up new sources and
// lets go of the vanished ones; the program calls it now and then.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/midi/MidiPacket.h"

class RtMidiIn;

namespace morv {

struct MidiEndpoint {
    uint32_t id = 0;
    std::string name;
};

class MidiDevices {
public:
    enum class Api { Default, Alsa, Jack };
    // Called on a MIDI thread (for JACK MIDI: JACK's real-time thread) with one packet.
    using Receiver = std::function<void(std::span<const MidiPacket>)>;

    explicit MidiDevices(Api api = Api::Default, std::string name = "Morvaline");
    ~MidiDevices();
    MidiDevices(const MidiDevices&) = delete;
    MidiDevices& operator=(const MidiDevices&) = delete;

    // Opens the virtual destination and connects every source. False (with lastError) when the
    // MIDI system is not there (no sequencer device, no JACK server). The default system is
    // ALSA's sequencer, and JACK's MIDI where the sequencer cannot be opened.
    bool start(Receiver receiver);
    void stop();
    // Connects new sources and drops vanished ones; true when the list changed. When start()
    // found no MIDI system, or the JACK server that carried the MIDI went away, a JACK server is
    // looked for here, and MIDI opens on it.
    bool rescan();

    std::vector<MidiEndpoint> sources() const;
    std::vector<MidiEndpoint> destinations() const;
    std::vector<MidiEndpoint> connectedSources() const;
    bool virtualDestinationOpen() const { return m_virtual != nullptr; }
    std::string lastError() const { return m_lastError; }

    // The id a port of this name gets (the n-th port of equal names: occurrence n).
    static uint32_t stableId(const std::string& name, int occurrence = 0);
    // The name without ALSA's trailing client:port numbers.
    static std::string stableName(const std::string& name);

private:
    struct Connection;
    std::unique_ptr<RtMidiIn> makeInput();
    bool open();
    bool openVirtualDestination();
    bool jackServerWentAway() const;
    void keepUnclosed();
    std::vector<MidiEndpoint> listInputs() const;
    bool isOwnPort(const std::string& name) const;

    Api m_api;
    std::string m_name;
    Receiver m_receiver;
    std::unique_ptr<RtMidiIn> m_lister;
    std::unique_ptr<Connection> m_virtual;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::string m_lastError;
    bool m_awaitingJack = false;  // MIDI opens with the next JACK server (see rescan)
    uint32_t m_jackShutdowns = 0;  // the JACK server shutdowns counted when the inputs opened
};

}  // namespace morv
