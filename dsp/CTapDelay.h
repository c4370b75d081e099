#pragma once
// CTapDelay: one tap of the delay effect. A ring of 524,288 samples (11.9 s at 44.1 kHz)
// read at a smoothed distance with four-point interpolation, so that a changing distance
// glides and bends the pitch of the repeats.
//
// Clearing two megabytes is not something the render thread may do in one block, and the
// setter threads may not do it under the render thread. So a clear is logical: the ring
// counts the samples written since the last clear, and any read of an older position gives
// silence. It costs nothing, happens on the render thread, and no stale or half-cleared
// sample is ever read.
#include "engine/CParam.h"

class CTapDelay {
  public:
    static constexpr unsigned kRingSize = 524288;
    static constexpr unsigned kRingMask = kRingSize - 1;
    // The four interpolation points lie 0..3 samples behind the distance, so the distance must
    // be at least 3 for all of them to lie on written samples: shorter distances would reach
    // round the ring to its oldest sample. The longest keeps the points inside the ring.
    static constexpr float kMinDistance = 3.0f;
    static constexpr float kMaxDistance = 524286.0f;

    CTapDelay();
    virtual ~CTapDelay() = default;
    CTapDelay(const CTapDelay&) = delete;
    CTapDelay& operator=(const CTapDelay&) = delete;

    // A new distance in samples (clamped); the distance glides there.
    void setDistance(float distance);
    // Makes the distance jump to its target.
    void jumpToTarget() { m_LoopDelay.m_fCurrentValue = m_LoopDelay.m_fValue; }
    void setTempo(float bpm);

    // Render thread: steps the distance and reads the ring there.
    float readLoop();
    // Render thread: writes the next sample.
    void write(float w) {
        m_iWritePtr = (m_iWritePtr + 1) & kRingMask;
        const float written = m_p1 * w + m_p2 * m_oy;
        m_aDelay[m_iWritePtr] = written;
        m_oy = written;
        if (m_uFresh < kRingSize) ++m_uFresh;
    }
    // Render thread: forgets everything written so far (see above) and the write stage.
    void clear() {
        m_uFresh = 0;
        m_oy = 0.0f;
    }

    // Samples written since the last clear (saturates at the ring size).
    unsigned freshSamples() const { return m_uFresh; }

    float m_aDelay[kRingSize] = {};
    unsigned m_iWritePtr = 0;  // position of the last written sample
    CParam m_LoopDelay;        // distance in samples, stepped once per sample
    bool m_bSync = false;
    float m_fRawDelayTime = 0.0f;
    CParam m_Tempo;
    // A first-order stage on the write path that passes the sample unchanged (p1 = 1, p2 = 0).
    float m_p1 = 1.0f, m_p2 = 0.0f, m_oy = 0.0f;

  private:
    float at(unsigned position) const;

    // A new ring is all zeros: everything in it counts as written.
    unsigned m_uFresh = kRingSize;
};
