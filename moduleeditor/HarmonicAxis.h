#pragma once
// The harmonic axis the spectrum and harmonics editors draw and edit on: harmonics 1..256
// on a logarithmic scale, gathered into 80 slots (slot g, 1..79, is harmonic group g; slot 0
// is not shown). Harmonics 1..32 have a slot each, then two, four and eight share one.
#include <algorithm>
#include <cmath>

namespace harmonic_axis {

inline constexpr int kSlots = 80;
inline constexpr int kLastSlot = 79;
inline constexpr int kHarmonics = 256;

// The slot of harmonic n; 0 for n outside 1..256, and never above 79 (harmonic 256 would
// make 80 by the group rule, one past the array).
inline int groupOf(int n) {
    int g = 0;
    if (n >= 1 && n <= 32)
        g = n;
    else if (n >= 33 && n <= 64)
        g = ((n - 31) >> 1) + 32;
    else if (n >= 65 && n <= 128)
        g = ((n - 63) >> 2) + 48;
    else if (n >= 129 && n <= 256)
        g = ((n - 127) >> 3) + 64;
    return std::min(g, kLastSlot);
}

// Where harmonic n lies between its slot and the next (0 .. < 1).
inline float fractionOf(int n) {
    if (n >= 33 && n <= 64) return (n & 1) ? 0.0f : 0.5f;
    if (n >= 65 && n <= 128) return float((n + 1) & 3) * 0.25f;
    if (n >= 129 && n <= 256) return float((n + 1) & 7) * 0.125f;
    return 0.0f;
}

// The level shown for harmonic n: its slot blended with the next.
inline float shownLevel(const float* slots, int n) {
    const int g = groupOf(n);
    const float f = fractionOf(n);
    return slots[g] * (1.0f - f) + slots[std::min(g + 1, kLastSlot)] * f;
}

// The harmonic under x on an axis that starts at x0 and is w wide: e^(x ln 256 / w), rounded,
// within 0..256.
inline int harmonicAt(double x, double x0, double w) {
    if (!(w > 0)) return 0;
    const double n = std::exp((x - x0) * std::log(double(kHarmonics)) / w) + 0.5;
    return int(std::clamp(n, 0.0, double(kHarmonics)));
}

// The x offset of harmonic n on such an axis.
inline int offsetOf(int n, double w) {
    return int(std::log(double(n)) * w / std::log(double(kHarmonics)));
}

// The grid both editors draw: vertical lines at these fractions of the width, horizontal
// lines at fifths of the height.
inline constexpr double kGridColumns[18] = {0.142, 0.22,  0.277, 0.319, 0.356, 0.384, 0.411, 0.434, 0.453,
                                            0.589, 0.668, 0.725, 0.767, 0.804, 0.832, 0.859, 0.882, 0.901};
inline constexpr double kGridRows[4] = {0.2, 0.4, 0.6, 0.8};

}  // namespace harmonic_axis
