#pragma once
// The conversions shared by many synth parameters: a raw value x (as a rule 0..1) becomes the
// quantity the part record holds. Pitch values are log-frequency values in which 1.0 spans 16
// octaves: a semitone is 1/192 (the float 0.00520833), a cent 1/19200. Several conversions
// add 1e-12 to stay off exact zero; it is part of the stored value.
//
// Values arrive from files, hosts and automation, so every float-to-int step saturates
// instead of overflowing (callers have refused NaN before).
#include <algorithm>
#include <cmath>

namespace morv::conv {

inline constexpr float kSemitone = 0.00520833f;
inline constexpr float kCent = 5.20833e-05f;
inline constexpr float kPitchOf440Hz = 0.6470571f;
inline constexpr float kEpsilon = 1e-12f;

// Truncation toward zero that saturates at +-1e9, far beyond any selection, so that offsets
// added afterwards cannot overflow. NaN gives 0.
inline int toInt(double x) {
    if (!(x == x)) return 0;
    return static_cast<int>(std::clamp(std::trunc(x), -1.0e9, 1.0e9));
}
// "x truncated, unsigned": negative values count as 0.
inline int toUnsigned(double x) { return std::max(0, toInt(x)); }
// An integer selection limited to the entries its reader has.
inline int toSelection(double x, int first, int last) { return std::clamp(toInt(x), first, last); }

inline bool switchOn(float x) { return x > 0.5f; }        // "switch"
inline bool switchAtLeast(float x) { return x >= 0.5f; }  // "switch>="
inline bool flag(float x) { return x > 0.0f; }            // "flag"

// (x - 0.5) * 1.98 + 1e-12, in double.
inline float phase(float x) { return static_cast<float>((static_cast<double>(x) - 0.5) * 1.98 + 1e-12); }

// +-48 semitones, continuous (not snapped to whole semitones).
inline float coarseSmooth(float x) { return (96.0f * x - 48.0f) * kSemitone + kEpsilon; }

// +-48 whole semitones.
inline float coarseStep(float x) { return static_cast<float>(toInt(96.0 * x) - 48) * kSemitone + kEpsilon; }

// Cents on a square law up to +-700: t = 100x, d = (t - 50)^2 / 50 * 14.
inline double fineCents(float x) {
    const double t = 100.0 * x;
    const double d = (t - 50.0) * (t - 50.0) / 50.0 * 14.0;
    return t < 50.0 ? -d : d;
}
inline float fine(float x) { return static_cast<float>(fineCents(x) * kCent + kEpsilon); }

// The harmonic ratio n = int(16x) + 1 of the ratio pitch mode, limited to the 17 ratios the
// mode offers so that the logarithms below never see 0 or a negative number.
inline int ratioNumber(float x) { return std::clamp(toInt(16.0 * x) + 1, 1, 17); }
// ln(n) / ln(65536): adds log2(n) / 16 to a pitch, multiplying the frequency by n.
inline float ratioCoarse(float x) { return static_cast<float>(std::log(ratioNumber(x)) / 11.090354889); }
// x * ln((n + 1) / n) / ln(65536) + 1e-12: a ratio of ((n + 1) / n)^x on top of n.
inline float ratioFine(float x, float coarseRaw) {
    const int n = ratioNumber(coarseRaw);
    return static_cast<float>(x * std::log((n + 1.0) / n) / 11.090355 + 1e-12);
}

// 10^((a x + b) / 20), in double.
inline float dB(double a, double b, float x) {
    return static_cast<float>(std::pow(10.0, (a * x + b) / 20.0));
}

// Seconds of a time value: 10^(5x) / 1000 (10 ms .. 100 s).
inline double timeSeconds(float x) { return std::pow(10.0, 5.0 * x) / 1000.0; }

// "time(ticks)": a whole number of control ticks of modTimeIncr milliseconds each.
inline float timeTicks(float x, float modTimeIncr) {
    const double seconds = x == 0.0f ? 1e-9 : timeSeconds(x);
    return static_cast<float>(toInt(seconds * 1000.0 / modTimeIncr));
}

// The per-tick glide factor: 80 % of the distance after 10^(5x) ms; 1.0 (no glide) below 0.01.
inline float glideFactor(float x, float modTimeIncr) {
    const double ms = x < 0.01f ? 1e-9 : std::pow(10.0, 5.0 * x) / 1000.0 * 1000.0;
    const double ticks = ms / modTimeIncr;
    return static_cast<float>(1.0 - std::exp(-1.6094379124341003 / ticks));
}

}  // namespace morv::conv
