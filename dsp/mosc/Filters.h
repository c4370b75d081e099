#pragma once
// The filters of the macro-oscillator engines: frequency warping, a one-pole low/high-pass
// and a state-variable filter. Frequencies are normalised (cycles per sample).
#include <cmath>

namespace mosc {

// tan(pi f), approximated: good to a few per mille below f = 0.25, cheap.
inline float FastTangent(float f) { return f * (3.1415927f + 11.583945f * f * f); }

// tan(pi f) with a third term: close enough for resonators tuned up to about f = 0.3, whose
// pitch has to be right.
inline float ThreeTermTangent(float f) {
    const float x = f * f;
    return f * (3.1415927f + x * (10.108047f + 55.787388f * x));
}

// tan(pi f) to within a fraction of a per mille up to f = 0.5 (the noise engine's filters
// sweep that high).
inline float AccurateTangent(float f) {
    const float x = f * f;
    return f * (3.1415927f +
                x * (10.335366f + x * (40.820698f + x * (161.2053f + x * (86.462036f + x * 2799.8835f)))));
}

class OnePole {
public:
    void Init() {
        set_f(0.01f);
        Reset();
    }
    void Reset() { state_ = 0.0f; }
    void set_f(float f) { set_g(FastTangent(f)); }
    void set_g(float g) {
        g_ = g;
        gi_ = 1.0f / (1.0f + g);
    }
    float LowPass(float x) {
        const float y = (g_ * x + state_) * gi_;
        state_ = g_ * (x - y) + y;
        return y;
    }
    float HighPass(float x) { return x - LowPass(x); }

    float g() const { return g_; }
    float gi() const { return gi_; }

private:
    float g_ = 0.0f;
    float gi_ = 1.0f;
    float state_ = 0.0f;
};

struct SvfOutputs {
    float lp, bp, hp;
};

class Svf {
public:
    // Frequency 0.01, resonance 100: the resting state every engine starts its filters in.
    void Init() {
        set_g_r(FastTangent(0.01f), 0.01f);
        Reset();
    }
    void Reset() { state_1_ = state_2_ = 0.0f; }

    // g is the warped frequency (a tangent), r = 1 / resonance.
    void set_g_r(float g, float r) {
        g_ = g;
        r_ = r;
        h_ = 1.0f / (1.0f + r_ * g_ + g_ * g_);
    }
    void set_f_q(float f, float resonance) { set_g_r(FastTangent(f), 1.0f / resonance); }

    SvfOutputs Process(float x) {
        const float hp = (x - (r_ + g_) * state_1_ - state_2_) * h_;
        const float bp = g_ * hp + state_1_;
        state_1_ = g_ * hp + bp;
        const float lp = g_ * bp + state_2_;
        state_2_ = g_ * bp + lp;
        return {lp, bp, hp};
    }
    float LowPass(float x) { return Process(x).lp; }
    float BandPass(float x) { return Process(x).bp; }
    float HighPass(float x) { return Process(x).hp; }

    float g() const { return g_; }
    float r() const { return r_; }
    float h() const { return h_; }

private:
    float g_ = 0.0f;
    float r_ = 1.0f;
    float h_ = 1.0f;
    float state_1_ = 0.0f;
    float state_2_ = 0.0f;
};

}  // namespace mosc
