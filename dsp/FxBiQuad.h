#pragma once
// The equalizer's second-order section: a private stand-in for the engine's CBiQuad while that
// is built elsewhere, with the same names. It designs the three audio-EQ cookbook types the
// equalizer uses (peaking, low shelf, high shelf) and runs in direct form I.
namespace morv::fx {

class BiQuad {
  public:
    enum Type { kPeak = 4, kLowShelf = 5, kHighShelf = 6 };

    // Bandwidth in octaves (the shelves have slope 1 and ignore it). Other types keep the
    // previous coefficients. Corners at or above Nyquist are pulled just below it: there the
    // design divides by sin(w0) and would give NaN.
    void SetFilter(int type, float gainDB, float frequency, float sampleRate, float bandwidth);

    // One sample; the tiny offset keeps a decaying output from turning denormal.
    float Compute(float x) {
        const float y = m_a0 * x + m_a1 * m_x1 + m_a2 * m_x2 - m_a3 * m_y1 - m_a4 * m_y2 + 1e-11f;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }
    void init() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0f; }
    // Takes another section's design; the histories stay.
    void CopyParamFrom(const BiQuad* other) {
        m_a0 = other->m_a0;
        m_a1 = other->m_a1;
        m_a2 = other->m_a2;
        m_a3 = other->m_a3;
        m_a4 = other->m_a4;
        gain = other->gain;
    }

    float m_x1 = 0.0f, m_x2 = 0.0f, m_y1 = 0.0f, m_y2 = 0.0f;
    // b0/a0, b1/a0, b2/a0, a1/a0, a2/a0; a pass-through until designed.
    float m_a0 = 1.0f, m_a1 = 0.0f, m_a2 = 0.0f, m_a3 = 0.0f, m_a4 = 0.0f;
    float gain = 1.0f;
};

}  // namespace morv::fx
