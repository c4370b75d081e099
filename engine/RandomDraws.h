#pragma once
// A random number generator owned by whoever draws from it: each voice, and each part's
// shared LFOs, draw from their own, so that the render thread never takes the lock the C
// library holds around rand(). Draws run 0 .. 2^31 - 1 like rand() on this platform, so the
// scalings of every draw stay as they were.
#include <cstdint>

namespace morv {

class RandomDraws {
  public:
    void seed(uint32_t state) { m_state = state; }

    // A 32-bit linear congruential step (full period); the draw is the top 31 bits, since the
    // low bits of such a generator repeat after short periods.
    uint32_t next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 1;
    }

  private:
    uint32_t m_state = 0;
};

}  // namespace morv
