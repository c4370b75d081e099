#pragma once
// CFastMath: polynomial sine and cosine for code that needs them per sample or per tick
// (the LFO module, the reverb's modulated delays, the analog stage). One fold and one
// polynomial each, no library call.
class CFastMath {
  public:
    virtual ~CFastMath() = default;

    // Good on -3pi/2..3pi/2 after a fold at +-pi/2.
    static float fastSin(float x) {
        if (x > 1.57079632679f) x = 3.14159265359f - x;
        if (x < -1.57079632679f) x = -3.14159265359f - x;
        const float y = x * x;
        return x * (1.0f + y * (-0.16666667f +
                                y * (0.008333332f + y * (-1.98409e-4f + y * (2.7526e-6f - 2.39e-8f * y)))));
    }

    // Folds above pi/2 only; inputs below -pi/2 are evaluated directly on the even polynomial,
    // which the LFO's phases down to -pi rely on.
    static float fastCos(float x) {
        if (x > 4.71238898038469f) x -= 6.28318530717959f;
        float sign = 1.0f;
        if (x > 1.57079632679f) {
            x = 3.14159265359f - x;
            sign = -1.0f;
        }
        const float y = x * x;
        return sign * (1.0f + y * (-0.5f + y * (0.04166664f +
                                                y * (-0.0013888397f + y * (2.47609e-5f - 2.605e-7f * y)))));
    }
};
