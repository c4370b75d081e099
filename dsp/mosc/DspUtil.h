#pragma once
// Small building blocks shared by the macro-oscillator engines: per-block control ramps,
// band-limited corrections of jumps and kinks, table interpolation, clamping.
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace mosc {

// The longest block an engine renders in one call; the voice renders in blocks of this size.
inline constexpr size_t kMaxBlockSize = 32;

inline float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// A control that changes once per block slides linearly from where the last block left it to
// its new value over this block, then stays there for the next block to start from.
class BlockRamp {
public:
    BlockRamp(float* state, float target, size_t size)
        : state_(state), value_(*state),
          step_(size ? (target - *state) / static_cast<float>(size) : 0.0f) {
        if (!size) value_ = target;
    }
    ~BlockRamp() { *state_ = value_; }
    BlockRamp(const BlockRamp&) = delete;
    BlockRamp& operator=(const BlockRamp&) = delete;

    float Next() {
        value_ += step_;
        return value_;
    }
    float value() const { return value_; }

private:
    float* state_;
    float value_;
    float step_;
};

// The same ramp over a value that is not kept between blocks.
class LinearRamp {
public:
    LinearRamp(float from, float to, size_t size)
        : value_(from), step_(size ? (to - from) / static_cast<float>(size) : 0.0f) {}
    float Next() {
        value_ += step_;
        return value_;
    }

private:
    float value_;
    float step_;
};

// Band-limited corrections. An oscillator holds one sample back (`this_sample` is output
// now, `next_sample` the one after) so that a discontinuity between them can be smeared over
// both. t is how long ago, in samples (0 <= t < 1), the discontinuity happened.
//
// A jump of height J: this += J * BlepThis(t), next += J * BlepNext(t).
inline float BlepThis(float t) { return 0.5f * t * t; }
inline float BlepNext(float t) {
    const float u = 1.0f - t;
    return -0.5f * u * u;
}
// A change of slope of S per sample: this += S * BlampThis(t), next += S * BlampNext(t).
inline float BlampNext(float t) {
    const float h = 0.5f * t;
    const float h2 = h * h;
    return 0.1875f - h + 1.5f * h2 - h2 * h2;
}
inline float BlampThis(float t) { return BlampNext(1.0f - t); }

// Four-point Hermite interpolation between x1 and x2 at fraction t.
inline float Hermite4(float x0, float x1, float x2, float x3, float t) {
    const float c = (x2 - x0) * 0.5f;
    const float v = x1 - x2;
    const float w = c + v;
    const float a = w + v + (x3 - x1) * 0.5f;
    const float b = w + a;
    return ((a * t - b) * t + c) * t + x1;
}

// Hermite read of a float table at position `index` (reads entries int(index) .. +3).
inline float InterpolateHermite(const float* table, float index) {
    const int i = static_cast<int>(index);
    const float t = index - static_cast<float>(i);
    return Hermite4(table[i], table[i + 1], table[i + 2], table[i + 3], t);
}

// Linear read of a float table at position `index` (reads entries int(index) and +1).
inline float InterpolateLinear(const float* table, float index) {
    const int i = static_cast<int>(index);
    const float t = index - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * t;
}

// Smoothstep r^2 (3 - 2r) of r in 0..1.
inline float SmoothStep(float r) { return r * r * (3.0f - 2.0f * r); }

}  // namespace mosc
