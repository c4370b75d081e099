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
    float outL = 0.0f, outR = 0.0f;
    for (int k = 0; k < 4; ++k) {
        float l = m_LP[0][0].tick(k == 0 ? left : 0.0f);
        float r = m_LP[0][1].tick(k == 0 ? right : 0.0f);
        subtick(l, r);
        outL = m_LP[1][0].tick(l);
        outR = m_LP[1][1].tick(r);
    }
    left = outL;
    right = outR;
}
