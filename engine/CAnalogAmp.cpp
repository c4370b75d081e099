#include "engine/CAnalogAmp.h"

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

void CAnalogAmp::processBlock(float** buffers, unsigned count) {
    float* left = buffers[0];
    float* right = buffers[1];
    for (unsigned i = 0; i < count; ++i) tick(left[i], right[i]);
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
