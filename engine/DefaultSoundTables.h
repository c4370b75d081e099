#pragma once
// The parts of the default sound that have no parameter ids: the spectrum presets of the
// spectral multi-oscillator and the points of the four multi-segment envelopes. Regular runs
// (the repeated ramps of envelopes 2 and 4, the tail of spectrum 2) are generated from their
// rule; the rest is listed point by point.
#include <array>
#include <initializer_list>

namespace morv::defaults {

inline constexpr int kHarmonics = 128;
inline constexpr int kPoints = 64;

using Spectrum = std::array<float, kHarmonics>;

// Spectrum preset 1 (timbre A's spectrum), harmonic levels 0..127 of harmonics 1..128.
inline constexpr Spectrum kSpectrumPreset1 = {
    127, 127, 127, 127, 127, 127, 127, 127, 127, 126, 126, 126, 125, 125, 124, 124, 123, 123, 122,
    121, 120, 118, 114, 108, 106, 102, 94,  89,  81,  67,  31,  33,  34,  40,  46,  50,  73,  33,
    79,  83,  34,  92,  94,  75,  57,  51,  44,  46,  42,  44,  57,  44,  90,  92,  97,  65,  93,
    92,  64,  55,  54,  52,  56,  42,  40,  38,  60,  39,  55,  53,  91,  98,  91,  96,  94,  68,
    75,  59,  75,  70,  74,  55,  55,  73,  51,  52,  35,  71,  53,  46,  54,  62,  55,  75,  77,
    54,  77,  75,  70,  48,  63,  62,  57,  37,  42,  39,  34,  32,  42,  26,  25,  29,  21,  50,
    51,  51,  51,  51,  44,  44,  28,  26,  25,  25,  21,  18,  17,  16,
};

// Spectrum preset 2 (timbre B's spectrum): a rising start, full harmonics 11-29, a band of
// notches up to harmonic 96, then every second harmonic from 97 on.
constexpr Spectrum spectrumPreset2() {
    constexpr float kStart[] = {0, 33, 61, 75, 89, 101, 107, 113, 120, 125};
    constexpr float kNotches[] = {125, 122, 120, 117, 111, 103, 92,  0,   92,  110, 115, 119, 122, 124,
                                  125, 127, 127, 127, 127, 127, 127, 122, 118, 108, 92,  0,   108, 117,
                                  123, 125, 127, 127, 122, 110, 0,   111, 121, 126, 127, 126, 123, 119,
                                  109, 0,   118, 125, 127, 125, 114, 0,   0,   118, 127, 118, 0,   123,
                                  127, 123, 0,   123, 127, 123, 0,   125, 127, 125, 0};
    static_assert(sizeof kStart / sizeof kStart[0] == 10 && sizeof kNotches / sizeof kNotches[0] == 67);
    Spectrum s{};
    int h = 0;  // index of harmonic h + 1
    for (float v : kStart) s[h++] = v;
    while (h < 29) s[h++] = 127;
    for (float v : kNotches) s[h++] = v;
    for (bool on = true; h < kHarmonics; on = !on) s[h++] = on ? 127.0f : 0.0f;
    return s;
}
inline constexpr Spectrum kSpectrumPreset2 = spectrumPreset2();

// The fields and points of one multi-segment envelope.
struct Envelope {
    int fix = 0;
    int segments = 0;
    int sync = 0;
    float loop = 0.0f;
    float end = 0.0f;
    float levelSlope = 0.0f;
    std::array<float, kPoints> time{};
    std::array<float, kPoints> level{};
    std::array<float, kPoints> slope{};
};

struct Point {
    int index;
    float value;
};
constexpr void put(std::array<float, kPoints>& a, std::initializer_list<Point> points) {
    for (Point p : points) a[p.index] = p.value;
}

constexpr Envelope envelope1() {
    Envelope e{0, 5, 0, 3.0f, 3.0f, 0.0f};
    put(e.time, {{1, 0.02240896f}, {2, 0.91422957f}, {3, 12.07922f}, {4, 15.20526f}});
    put(e.level, {{1, 1.0f}, {2, 0.1232877f}, {61, -0.34246579f}, {62, -0.5636363f}, {63, -0.58823508f}});
    put(e.slope, {{1, -0.34246579f}, {2, -0.5636363f}, {3, -0.58823508f}, {4, -0.72972971f}});
    return e;
}

// Sixteen steps of an eighth each, every step a rise and a hold.
constexpr Envelope envelope2() {
    Envelope e{0, 35, 1, 1.0f, 33.0f, -0.4246575f};
    for (int k = 1; k <= 16; ++k) e.time[2 * k] = e.time[2 * k + 1] = 0.125f * static_cast<float>(k);
    e.time[34] = 2.125f;
    for (int i = 1; i <= 33; i += 2) e.level[i] = 1.0f;
    put(e.level, {{61, -0.64383572f}, {62, -0.50684929f}});
    e.slope[1] = -0.64383572f;
    for (int i = 2; i <= 34; i += 2) e.slope[i] = -0.50684929f;
    e.slope[18] = -0.50945199f;
    return e;
}

constexpr Envelope envelope3() {
    Envelope e{0, 9, 0, 1.0f, 7.0f, -0.5890411f};
    put(e.time, {{1, 0.016525861f},
                 {2, 0.085383601f},
                 {3, 0.1074181f},
                 {4, 0.1569957f},
                 {5, 0.195556f},
                 {6, 0.2396249f},
                 {7, 0.2714161f},
                 {8, 0.84552598f}});
    for (int i = 1; i <= 7; i += 2) e.level[i] = 1.0f;
    put(e.level, {{61, -0.42465761f}, {62, -0.4794521f}, {63, -0.56164378f}});
    put(e.slope, {{1, -0.42465761f},
                  {2, -0.4794521f},
                  {3, -0.56164378f},
                  {4, -0.369863f},
                  {5, 0.34246579f},
                  {6, -0.39726019f},
                  {7, -0.61764699f},
                  {8, -0.72972971f}});
    return e;
}

// Thirteen steps of an eighth after a short start, each with its own decay.
constexpr Envelope envelope4() {
    Envelope e{0, 34, 1, 1.0f, 32.0f, 0.0f};
    for (int k = 1; k <= 13; ++k) e.time[2 * k + 4] = e.time[2 * k + 5] = 0.125f * static_cast<float>(k);
    e.time[32] = e.time[33] = 2.0f;
    for (int i = 1; i <= 31; i += 2) e.level[i] = 1.0f;
    e.level[19] = 0.97260273f;
    e.level[62] = -0.34246579f;
    put(e.slope, {{2, -0.34246579f},
                  {4, -0.39726019f},
                  {6, -0.50684929f},
                  {8, -0.2676056f},
                  {10, -0.39726019f},
                  {12, -0.28767121f},
                  {14, -0.31506851f},
                  {16, -0.61643839f},
                  {18, -0.1232877f},
                  {20, -0.52112669f},
                  {22, -0.58904111f},
                  {24, -0.39726019f},
                  {26, -0.50684929f},
                  {28, -0.34246579f},
                  {30, -0.369863f},
                  {32, 0.31506851f},
                  {33, -0.78947371f}});
    return e;
}

inline constexpr Envelope kEnvelopes[4] = {envelope1(), envelope2(), envelope3(), envelope4()};

}  // namespace morv::defaults
