#pragma once
// CFractalSubdivide: random but natural-looking curves for the editors' randomise buttons.
// It fills an array with a random ramp, then with midpoint-displacement noise whose roughness
// is itself random, and scales the result to 0..1. A short-lived object on the caller's stack.
#include <functional>

class CFractalSubdivide {
  public:
    static constexpr int kMaxValues = 65536;
    static constexpr int kDepths = 16;

    // The generator gives values 0 .. 2^31 - 1 like the C library's rand(). Unless a caller
    // (a test) brings its own, it is a generator of the object's own.
    explicit CFractalSubdivide(std::function<int()> generator = nullptr);
    virtual ~CFractalSubdivide() = default;

    // Fills data[0..n-1] from the bounds a and b. More than 65536 values, or a negative count,
    // leave the data untouched.
    void apply(float* data, float a, float b, int n);

  private:
    // -1..1 from one draw.
    float R();
    void _recurse(int depth, int lo, int hi);
    void _normalize(int n);

    float* m_pData = nullptr;
    float m_fA = 0.0f;
    float m_fB = 0.0f;
    float m_fAmplitude[kDepths] = {};
    std::function<int()> m_Generator;
};
