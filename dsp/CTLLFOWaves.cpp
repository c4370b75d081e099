/*
 * Samples five one-cycle formulas at 257 points each and joins the points into 256 line segments
 * over a 24-bit phase; a wave's pointer stays null until its table is filled.
 */
#include "dsp/CTLLFOWaves.h"

#include <cmath>

CTLLFOWaves TLLFOWaves;

float CTLLFOWaves::LFOSine(float, int i) {
    return static_cast<float>(std::sin(i * 6.28318531 / 256.0));
}

float CTLLFOWaves::LFOTriangle(float, int i) {
    // 0 -> 1 at i = 64 -> -1 at i = 192 -> 0 at i = 256.
    const float t = i / 64.0f;
    if (t <= 1.0f) return t;
    if (2.0f - t >= -1.0f) return 2.0f - t;
    // At i = 224, t is 3.5 and the result is -2 - (-1.5) = -0.5.
    return -2.0f - (2.0f - t);
}

float CTLLFOWaves::LFOSquare(float, int i) {
    return i < 128 ? -1.0f : 1.0f;
}
float CTLLFOWaves::LFORmpUp(float, int i) {
    return i / 128.0f - 1.0f;
}
float CTLLFOWaves::LFORmpDn(float, int i) {
    return 1.0f - i / 128.0f;
}

void CTLLFOWaves::InitLFOWTables() {
    std::call_once(m_built, [this] {
        float (*const functions[kTables])(float, int) = {LFOSine, LFOTriangle, LFOSquare, LFORmpUp, LFORmpDn};
        for (int n = 0; n < kTables; ++n) {
            MakeIPTable2(functions[n], m_tables[n], kPairs, 0.0f, 65536.0f, true);
            m_base[n] = m_tables[n];
        }
    });
}
