#pragma once
// Monotonic host clock in nanoseconds. The engine stamps render calls with it and
// measures its DSP load against it; the time base is 1/1 (ticks are nanoseconds).
#include <cstdint>

namespace morv {

uint64_t hostClockNow();

// Numerator and denominator that turn host ticks into nanoseconds.
struct HostTimeBase {
    uint32_t numer = 1;
    uint32_t denom = 1;
};
HostTimeBase hostTimeBase();

inline double hostTicksToSeconds(uint64_t ticks) {
    const HostTimeBase base = hostTimeBase();
    return static_cast<double>(ticks) * base.numer / base.denom * 1e-9;
}

}  // namespace morv
