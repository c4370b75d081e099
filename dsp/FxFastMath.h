#pragma once
// Polynomial sine and cosine for the effects' sweeps and the reverb's line modulation.
// A private stand-in for the engine's CFastMath (same fold, same polynomials) while that is
// built elsewhere; the effects call it only through these two functions.
namespace morv::fx {

inline float fastSin(float x) {
    if (x > 1.57079632679f) x = 3.14159265359f - x;
    if (x < -1.57079632679f) x = -3.14159265359f - x;
    const float y = x * x;
    return x * (1.0f + y * (-0.16666667f +
                            y * (0.008333332f + y * (-1.98409e-4f + y * (2.7526e-6f - 2.39e-8f * y)))));
}

// Folds above pi/2 only; phases from -pi to -pi/2 are evaluated on the even polynomial directly.
inline float fastCos(float x) {
    if (x > 4.71238898038469f) x -= 6.28318530717959f;
    float sign = 1.0f;
    if (x > 1.57079632679f) {
        x = 3.14159265359f - x;
        sign = -1.0f;
    }
    const float y = x * x;
    return sign * (1.0f + y * (-0.5f +
                               y * (0.04166664f + y * (-0.0013888397f + y * (2.47609e-5f - 2.605e-7f * y)))));
}

}  // namespace morv::fx
