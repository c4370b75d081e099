#pragma once
// Small fixtures shared by the effect tests: a sample-rate scope, a stereo block, memory
// streams and signal checks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace fxtest {

// Sets the process-wide rate for one test and puts the old one back.
class RateScope {
  public:
    explicit RateScope(float rate) : m_old(SAMPLERATE) { setGlobalSampleRate(rate); }
    ~RateScope() { setGlobalSampleRate(m_old); }

  private:
    float m_old;
};

struct Block {
    Block() = default;
    // Copies keep pointing at their own samples.
    Block(const Block& other) { *this = other; }
    Block& operator=(const Block& other) {
        std::copy(std::begin(other.l), std::end(other.l), l);
        std::copy(std::begin(other.r), std::end(other.r), r);
        return *this;
    }

    float l[kBlockFrames] = {};
    float r[kBlockFrames] = {};
    float* ch[2] = {l, r};
    void fill(float left, float right) {
        std::fill(std::begin(l), std::end(l), left);
        std::fill(std::begin(r), std::end(r), right);
    }
    bool finite() const {
        for (unsigned i = 0; i < kBlockFrames; ++i)
            if (!std::isfinite(l[i]) || !std::isfinite(r[i])) return false;
        return true;
    }
    float peak() const {
        float p = 0.0f;
        for (unsigned i = 0; i < kBlockFrames; ++i) p = std::max({p, std::fabs(l[i]), std::fabs(r[i])});
        return p;
    }
};

// A deterministic noise source in -1..1 (no shared generator state between tests).
class Noise {
  public:
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 8388608.0f - 1.0f;
    }
    void fill(Block& b) {
        for (unsigned i = 0; i < kBlockFrames; ++i) {
            b.l[i] = 0.5f * next();
            b.r[i] = 0.5f * next();
        }
    }

  private:
    unsigned m_state = 12345u;
};

// The peak of `blocks` blocks through `fx` (infinity once one is not finite), each block's input
// written by `fill`.
template <typename Effect, typename Fill>
float peakThrough(Effect& fx, int blocks, Fill&& fill) {
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        Block block;
        fill(block);
        fx.processBlock(block.ch, kBlockFrames);
        peak = std::max(peak, block.finite() ? block.peak() : INFINITY);
    }
    return peak;
}

// Peaks around a change of a setting: settled before it, in the 30 blocks right after it, and
// settled after it. `peakOf(blocks)` runs blocks and gives their peak.
struct PeaksAroundChange {
    float before, during, after;
};
template <typename PeakOf, typename Change>
PeaksAroundChange peaksAround(PeakOf&& peakOf, int settle, int measure, Change&& change) {
    PeaksAroundChange p;
    peakOf(settle);
    p.before = peakOf(measure);
    change();
    p.during = peakOf(30);
    peakOf(settle);
    p.after = peakOf(measure);
    return p;
}

// Writes with `save` into memory and returns the bytes written.
template <typename Saver>
std::vector<unsigned char> saveToBytes(Saver&& save) {
    std::vector<unsigned char> buffer(1 << 16);
    CUFile file;
    file.setMemory(buffer.data(), static_cast<unsigned>(buffer.size()));
    save(&file);
    buffer.resize(file.position());
    return buffer;
}

inline float floatAt(const std::vector<unsigned char>& bytes, size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

inline void putBytes(std::vector<unsigned char>& bytes, const void* data, size_t n) {
    const size_t at = bytes.size();
    bytes.resize(at + n);
    std::memcpy(bytes.data() + at, data, n);
}

inline void putFloat(std::vector<unsigned char>& bytes, float v) {
    putBytes(bytes, &v, 4);
}

inline void putTag(std::vector<unsigned char>& bytes, const char* tag) {
    putBytes(bytes, tag, 4);
}

}  // namespace fxtest
