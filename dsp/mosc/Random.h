#pragma once
// dspkit::Random: the linear congruential generator the noisy engines draw from. Each voice
// owns one, so what a voice plays does not depend on which other voices rendered before it,
// and a seeded voice repeats itself exactly.
#include <cstdint>

namespace dspkit {

class Random {
public:
    void Seed(uint32_t seed) { rng_state_ = seed; }
    uint32_t state() const { return rng_state_; }

    uint32_t GetWord() {
        rng_state_ = rng_state_ * 1664525u + 1013904223u;
        return rng_state_;
    }
    // [0, 1)
    float GetFloat() { return static_cast<float>(GetWord()) * (1.0f / 4294967296.0f); }
    // [-1, 1)
    float GetSample() { return GetFloat() * 2.0f - 1.0f; }

private:
    uint32_t rng_state_ = 0;
};

}  // namespace dspkit
