#include "dsp/CTapDelay.h"

#include <algorithm>

CTapDelay::CTapDelay() {
    m_LoopDelay.setTime(10.0f);
    m_Tempo.set(120.0f, 120.0f, true);
}

void CTapDelay::setDistance(float distance) {
    m_bSync = false;
    m_fRawDelayTime = distance;
    const float d = std::clamp(distance, kMinDistance, kMaxDistance);
    m_LoopDelay.set(d, d, false);
}

void CTapDelay::setTempo(float bpm) {
    m_Tempo.set(bpm, bpm, false);
    // Distances follow the tempo through the effect, never through the tap (m_bSync stays off).
}

float CTapDelay::at(unsigned position) const {
    const unsigned age = (m_iWritePtr - position) & kRingMask;
    return age < m_uFresh ? m_aDelay[position] : 0.0f;
}

float CTapDelay::readLoop() {
    m_LoopDelay.modtick();
    // The glide runs between clamped targets; the clamp here also covers a smoother that has
    // not reached its first target yet.
    const float l = std::clamp(m_LoopDelay.m_fCurrentValue, kMinDistance, kMaxDistance);
    const unsigned n = static_cast<unsigned>(l);
    const unsigned d = (m_iWritePtr - n) & kRingMask;
    const float x = l - static_cast<float>(n) + 1.0f;  // 1 <= x < 2
    const unsigned d1 = (d + 1) & kRingMask, d2 = (d + 2) & kRingMask, d3 = (d + 3) & kRingMask;
    float r0, r1, r2, r3;
    if (n < m_uFresh) {
        r0 = m_aDelay[d];
        r1 = m_aDelay[d1];
        r2 = m_aDelay[d2];
        r3 = m_aDelay[d3];
    } else {
        r0 = at(d);
        r1 = at(d1);
        r2 = at(d2);
        r3 = at(d3);
    }
    // Four-point Lagrange interpolation; ring[d] is the oldest of the four points.
    const float xm1 = x - 1.0f, xm2 = x - 2.0f, xm3 = x - 3.0f;
    return r0 * x * xm1 * xm2 / 6.0f - r1 * x * xm1 * xm3 / 2.0f + r2 * x * xm2 * xm3 / 2.0f -
           r3 * xm1 * xm2 * xm3 / 6.0f;
}
