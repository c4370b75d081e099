#pragma once
// CBiQuad: one second-order section with the audio-EQ cookbook designs (low-pass, high-pass,
// band-pass, notch, peaking, low and high shelf), run in direct form I. The synth's mixer
// tilt, the equalizer effect and other users own these by value.
//
// A new section has every coefficient at 2.0: it must be designed (SetFilter or
// CopyParamFrom) before it is run.
class CBiQuad {
  public:
    enum Type { kLowPass = 0, kHighPass, kBandPass, kNotch, kPeak, kLowShelf, kHighShelf };

    CBiQuad();
    virtual ~CBiQuad() = default;

    // Designs the section; bandwidth is in octaves (the shelves have slope 1 and ignore it).
    // A type outside 0..6 keeps the coefficients but still stores the gain factor.
    void SetFilter(int type, float gainDB, float frequency, float sampleRate, float bandwidth);

    float tick(float x) {
        const float y = m_a0 * x + m_a1 * m_x1 + m_a2 * m_x2 - m_a3 * m_y1 - m_a4 * m_y2;
        shift(x, y);
        return y;
    }
    // As tick, with a tiny offset that keeps a decaying output from turning denormal.
    float Compute(float x) {
        const float y = m_a0 * x + m_a1 * m_x1 + m_a2 * m_x2 - m_a3 * m_y1 - m_a4 * m_y2 + 1e-11f;
        shift(x, y);
        return y;
    }
    void init() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0f; }
    // Takes another section's design (coefficients and gain); the histories stay.
    void CopyParamFrom(const CBiQuad* other);

    // A second coefficient set and three factors that the filter operations do not use.
    float m_a0_i, m_a1_i, m_a2_i, m_a3_i, m_a4_i;
    float m_x1 = 0.0f, m_x2 = 0.0f, m_y1 = 0.0f, m_y2 = 0.0f;
    // b0/a0, b1/a0, b2/a0, a1/a0, a2/a0.
    float m_a0, m_a1, m_a2, m_a3, m_a4;
    float m_factor = 1.0f, m_ip_i = 0.005f, m_ip = 1.0f;
    // Linear shelf/peak factor A of the last design.
    float gain = 1.0f;
    float coeffTransfer[5];

  private:
    void shift(float x, float y) {
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
    }
};
