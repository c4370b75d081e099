#include "engine/CAnalogAmp.h"

#include <cstring>

#include "engine/CFastMath.h"

CAnalogAmp::CAnalogAmp() {
    init();
}

void CAnalogAmp::init() {
    for (auto& pair : m_LP)
        for (CIIRFilter& f : pair) f.init(0);
    state = false;
    offset = 0.0f;
    x_offset = 0.25f;
    y_offset = CFastMath::fastSin(0.25f);
    factor = 1.0f / (std::sin(x_offset) + 1.0f);
}

namespace {

using Quad = float __attribute__((vector_size(16)));

// tick()'s plain path on four samples of one channel in place: the same float operations per
// lane (baseline x86-64 SSE2 rounds them as the scalar code does), the knee tests as lane
// masks instead of branches.
void shapeQuad(float* samples) {
    Quad x;
    std::memcpy(&x, samples, sizeof x);
    x *= 0.25f;
    const Quad cubic = (x - x * x * x) * 2.598076211f;
    const Quad magnitude = x < 0.0f ? -x : x;
    const Quad rail = x < -CAnalogAmp::kKneeBelow ? Quad{} - 1.0f : Quad{} + 1.0f;
    // A NaN fails both tests and lands on +1, as in saturate().
    const Quad y = magnitude <= CAnalogAmp::kKneeBelow ? cubic : rail;
    std::memcpy(samples, &y, sizeof y);
}

}  // namespace

void CAnalogAmp::processBlock(float** buffers, unsigned count) {
    float* left = buffers[0];
    float* right = buffers[1];
    if (oversample || left == right) {
        for (unsigned i = 0; i < count; ++i) tick(left[i], right[i]);
        return;
    }
    unsigned i = 0;
    for (; i + 4 <= count; i += 4) {
        shapeQuad(left + i);
        shapeQuad(right + i);
    }
    for (; i < count; ++i) tick(left[i], right[i]);
}

void CAnalogAmp::tickOversampled(float& left, float& right) {
    // Zero-stuffing to four times the rate: the sample enters once in four ticks, so its
    // gain of 4 cancels the input scaling of 0.25 that the plain path applies.
    // Each filter runs its four ticks in one go (the histories stay in registers); the stage
    // still sees the ticks in order.
    float l[4] = {left, 0.0f, 0.0f, 0.0f};
    float r[4] = {right, 0.0f, 0.0f, 0.0f};
    m_LP[0][0].tickBlock(l, l);
    m_LP[0][1].tickBlock(r, r);
    for (int k = 0; k < 4; ++k) subtick(l[k], r[k]);
    m_LP[1][0].tickBlock(l, l);
    m_LP[1][1].tickBlock(r, r);
    left = l[3];
    right = r[3];
}
