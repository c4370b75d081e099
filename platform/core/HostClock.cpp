/*
 * Reads CLOCK_MONOTONIC as a single nanosecond count: 2 s and 5 ns become 2000000005.
 */
#include "platform/core/HostClock.h"

#include <ctime>

namespace morv {

uint64_t hostClockNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

HostTimeBase hostTimeBase() { return HostTimeBase{1, 1}; }

}  // namespace morv
