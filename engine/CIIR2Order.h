#pragma once
// CIIR2Order: a second-order section (transposed direct form II) whose coefficients glide
// to new targets over 32 ticks, so that a section retuned once per block never jumps. The
// terrain filter is built from eight of them.
class CIIR2Order {
  public:
    static constexpr int kGlideSteps = 32;

    CIIR2Order() = default;
    virtual ~CIIR2Order() = default;

    // Resonator: poles at radius r and angle pi - angle, zeros at 1 and -r; the input gain
    // (1 - 0.98 r^2) * gain keeps the peak level tame.
    void setPole(float gain, float angle, float radius);
    // Notch at `angle`; a radius of 0.999 or more makes the section transparent. The input
    // gain is left as it is.
    void setNotch(float unused, float angle, float radius);

    // The coefficients a setting glides to; the terrain filter's lane form computes its
    // targets with the same functions so that both forms agree bit for bit.
    struct Coefficients {
        double a1, a2, b0, b1, b2;
    };
    static Coefficients poleCoefficients(float angle, float radius);
    static double poleGain(float gain, float radius);
    static Coefficients notchCoefficients(float angle, float radius);

    float tick(float x) {
        if (m_coeffSteps > 0) stepCoefficients();
        if (m_gainSteps > 0) stepGain();
        const float h = static_cast<float>(x * gain);
        const float y = static_cast<float>(b0 * h + s1);
        s1 = s2 + b1 * h - a1 * y;
        s2 = b2 * h - a2 * y;
        return y;
    }

    double s1 = 0.0, s2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double gain = 1.0;
    double d_a1 = 0.0, d_a2 = 0.0, d_b0 = 0.0, d_b1 = 0.0, d_b2 = 0.0, d_gain = 0.0;
    double glide = 0.03125;

  private:
    void setTargets(const Coefficients& t);
    // Inline: the terrain filter retunes its sections every block, so these run on every tick
    // of every section, and a call per tick cost as much as the step itself.
    void stepCoefficients() {
        if (--m_coeffSteps == 0) {
            a1 = m_ta1;
            a2 = m_ta2;
            b0 = m_tb0;
            b1 = m_tb1;
            b2 = m_tb2;
            return;
        }
        a1 += d_a1;
        a2 += d_a2;
        b0 += d_b0;
        b1 += d_b1;
        b2 += d_b2;
    }
    void stepGain() {
        if (--m_gainSteps == 0) {
            gain = m_tgain;
            return;
        }
        gain += d_gain;
    }

    // A glide ends on its target after 32 ticks and then stops: without a new setting the
    // increments would otherwise keep being added and walk the poles out of the unit circle.
    double m_ta1 = 0.0, m_ta2 = 0.0, m_tb0 = 1.0, m_tb1 = 0.0, m_tb2 = 0.0, m_tgain = 1.0;
    int m_coeffSteps = 0;
    int m_gainSteps = 0;
};
