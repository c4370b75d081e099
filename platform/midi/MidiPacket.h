#pragma once
// One delivery of MIDI bytes with the host time (platform/core host clock ticks) at which they
// arrived. A packet holds whole messages as the MIDI layer received them; a list of packets is
// handed over in arrival order.
#include <cstddef>
#include <cstdint>

namespace morv {

struct MidiPacket {
    uint64_t timeStamp = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
};

}  // namespace morv
