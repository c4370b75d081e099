#pragma once
// Seeds for the generators that objects own (effect hosts, arpeggiators, fractal curves): a
// different one for every object made in this process, taken without a lock and without a
// draw of the C library, whose sequence stays that of the callers that seed it (the sound
// checks and tests seed rand() and expect the voices' seeds it gives).
#include <atomic>
#include <cstdint>

namespace morv {

inline uint32_t nextOwnRandomSeed() {
    static std::atomic<uint32_t> made{0};
    // The object's number, spread over the 32 bits (a multiplicative hash and a fold).
    uint32_t x = (made.fetch_add(1, std::memory_order_relaxed) + 1u) * 0x9E3779B9u;
    x ^= x >> 16;
    return x * 0x85EBCA6Bu;
}

}  // namespace morv
