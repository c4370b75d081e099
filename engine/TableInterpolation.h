#pragma once
// Reading the synth's pair tables (slope, offset per segment) at a control value x in 0..1.
//
// A table of N pairs scaled by S covers x from 0 to N/S; the pair is trunc(S x), held to the
// table, and the value is one multiply-add against the scaled input (S x), so the stored
// lines need no subtraction of the segment start. Values beyond the ends continue the end
// segments' lines. The voice steps inline the same reading; these are the synth's helpers.
#include "engine/FloatToInt.h"

// The general form: `pairs` pairs, input scaled by `scale`.
inline float tableInterpolation(const float* table, float x, float scale, int pairs) {
    const float sx = scale * x;
    const int k = morv::truncToIndex(sx, 0, pairs - 1);
    return sx * table[2 * k] + table[2 * k + 1];
}

// 1024 pairs read at 512 x: the table spans x = 0..2.
inline float _TableInterpolation512(const float* table, float x) {
    return tableInterpolation(table, x, 512.0f, 1024);
}
inline float _TableInterpolation1024(const float* table, float x) {
    return tableInterpolation(table, x, 1024.0f, 1024);
}
inline float _TableInterpolation4096(const float* table, float x) {
    return tableInterpolation(table, x, 4096.0f, 4096);
}
