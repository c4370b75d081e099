#pragma once
// FO_HPF: the per-voice high-pass of filter type 8. The control tick designs it once per block
// (a first-order high-pass written into the second-order form: a2 = b2 = 0); the voice path
// runs it per sample on the driven, saturated filter input.
class FO_HPF {
  public:
    // y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2, histories shifted after every sample.
    float process(float x) {
        const float y = m_coeffs[0] * x + m_coeffs[1] * m_x1 + m_coeffs[2] * m_x2 - m_coeffs[3] * m_y1 -
                        m_coeffs[4] * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }
    void reset() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0f; }

    // a0, a1, a2, b1, b2. All zero until the first design: the filter is silent, not unstable.
    float m_coeffs[5] = {};
    float m_x1 = 0.0f, m_x2 = 0.0f, m_y1 = 0.0f, m_y2 = 0.0f;
};
