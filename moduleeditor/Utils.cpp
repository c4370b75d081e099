/*
 * Stateless helpers: conversions that neither clamp nor check their input, and a probe that opens
 * an audio file and closes it at once.
 */
#include "moduleeditor/Utils.h"

#include <sndfile.h>

#include <cmath>

float Utils::convertToNormF0(float f) { return f / 2000; }

float Utils::convertToNormGain(float dB) { return (dB + 12.5f) / 25; }

// Q = 1 gives a = 1, b = 3 and log2(1.5 + sqrt(1.25)), about 1.39 octaves. Q must not be 0, since
// a divides.
float Utils::convertToBandwidth(float Q) {
    const double a = double(Q) * double(Q);
    const double b = 2 * a + 1;
    return float(std::log2(b / (2 * a) + std::sqrt((b / a) * (b / a) / 4 - 1)));
}

float Utils::convertToLogFrequency(float x) { return float(20 * std::pow(10.0, 3.0 * x)); }

float Utils::intepolateValueFrom(float a, float b, float t) { return a + (b - a) * t; }

bool Utils::coreAudioCanOpenURL(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle) return false;
    sf_close(handle);
    return true;
}
