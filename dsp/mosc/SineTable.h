#pragma once
// The sine of the macro-oscillator engines: 1,024 points per cycle plus a quarter cycle more,
// so that a cosine is a read a quarter further on and linear interpolation never wraps.
#include <cstdint>

namespace mosc {

inline constexpr int kSineTableSize = 1024;
inline constexpr int kSineTableEntries = kSineTableSize + kSineTableSize / 4 + 1;  // 1,281

// Entry i = sin(2 pi i / 1024).
const float* lut_sine();

// Sine of a phase in cycles (any real value; only its fraction matters).
inline float Sine(float phase) {
    float frac = phase - static_cast<float>(static_cast<int64_t>(phase));
    if (frac < 0.0f) frac += 1.0f;
    if (!(frac < 1.0f)) frac = 0.0f;  // rounding up to 1.0, or NaN
    const float x = frac * static_cast<float>(kSineTableSize);
    const int i = static_cast<int>(x);
    const float t = x - static_cast<float>(i);
    const float* s = lut_sine();
    return s[i] + (s[i + 1] - s[i]) * t;
}

inline float Cosine(float phase) { return Sine(phase + 0.25f); }

// Sine of a 32-bit phase (one cycle = 2^32): the top ten bits pick the entry, the next bits
// interpolate.
inline float SineRaw(uint32_t phase) {
    const uint32_t i = phase >> 22;
    const float t = static_cast<float>(phase & 0x3FFFFF) * (1.0f / 4194304.0f);
    const float* s = lut_sine();
    return s[i] + (s[i + 1] - s[i]) * t;
}

}  // namespace mosc
