#pragma once
// Float-to-int conversion for the render path. A plain cast is undefined behaviour when the
// value does not fit (or is NaN), and a stray control value must not become a wild index.
// These truncate toward zero like the cast for every value that fits, saturate at the int
// limits outside that range and give 0 for NaN.
#include <climits>

namespace morv {

inline int truncToInt(float x) {
    if (x != x) return 0;
    if (x <= -2147483648.0f) return INT_MIN;
    if (x >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(x);
}

inline int truncToInt(double x) {
    if (x != x) return 0;
    if (x <= -2147483648.0) return INT_MIN;
    if (x >= 2147483647.0) return INT_MAX;
    return static_cast<int>(x);
}

// Truncates and then holds the result to lo..hi (lo <= hi, table bounds well inside +-2^24):
// the usual "index of a table" conversion, run several times per voice sample. Compared in
// float first, which gives what truncating and then holding gives: a value below lo truncates
// to lo at most, a value at or above hi to hi at least. NaN becomes 0 held to the range.
inline int truncToIndex(float x, int lo, int hi) {
    if (x != x) return 0 < lo ? lo : (0 > hi ? hi : 0);
    if (x < static_cast<float>(lo)) return lo;
    if (x >= static_cast<float>(hi)) return hi;
    return static_cast<int>(x);
}

}  // namespace morv
