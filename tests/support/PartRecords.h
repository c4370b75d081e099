#pragma once
// Comparing two part records by their settings: everything but the shaper table pointer (which
// points into each synth's own tables) and the padding around it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/sPart.h"

namespace testsupport {

inline bool sameSettings(const sPart& a, const sPart& b) {
    const size_t firstEnd = offsetof(sPart, cWS_LEVEL) + sizeof(float);
    const size_t secondStart = offsetof(sPart, cWS_MODE);
    const size_t secondEnd = offsetof(sPart, cMUTEMODUL) + sizeof(int32_t);
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(x, y, firstEnd) == 0 &&
           std::memcmp(x + secondStart, y + secondStart, secondEnd - secondStart) == 0;
}

}  // namespace testsupport
