#include "dsp/mosc/ShapingTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace mosc {
namespace {

// Solves the n x n system a x = b (n small, the matrix well conditioned) by elimination with
// partial pivoting. Used to put smooth curves exactly through the values a table must hold.
template <int N>
std::array<double, N> Solve(std::array<std::array<double, N>, N> a, std::array<double, N> b) {
    for (int col = 0; col < N; ++col) {
        int pivot = col;
        for (int r = col + 1; r < N; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (int r = col + 1; r < N; ++r) {
            const double k = a[r][col] / a[col][col];
            for (int c = col; c < N; ++c) a[r][c] -= k * a[col][c];
            b[r] -= k * b[col];
        }
    }
    std::array<double, N> x{};
    for (int r = N - 1; r >= 0; --r) {
        double s = b[r];
        for (int c = r + 1; c < N; ++c) s -= a[r][c] * x[c];
        x[r] = s / a[r][r];
    }
    return x;
}

int16_t ToI16(double v) { return static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0)); }

// A 257-entry table of f(x), x = -1..1.
template <class F>
void Fill(int16_t* table, F f) {
    for (int i = 0; i < kWsTableSize; ++i) table[i] = ToI16(f((i - 128) / 128.0));
}

// An odd 257-entry table from its positive half f(x), x = 0..1.
template <class F>
void FillOdd(int16_t* table, F f) {
    for (int i = 0; i < kWsTableSize; ++i) {
        const double x = (i - 128) / 128.0;
        table[i] = x == 0.0 ? 0 : ToI16(std::copysign(f(std::fabs(x)), x));
    }
}

// Inverse tangent: steep at the middle and at both ends, flat around half input, and point
// symmetric about (0.5, 0.5) on each half. Built as a line plus a tangent (steep ends) plus a
// pair of arc tangents (steep start), weighted to pass through the values at entries 129 and
// 136 (and so, by symmetry, 255 and 248).
void FillInverseTan(int16_t* table) {
    constexpr double kTanScale = 1.55, kAtanScale = 40.0;
    auto basis = [&](int j, double x) {
        if (j == 0) return x - 0.5;
        if (j == 1) return std::tan(kTanScale * (2.0 * x - 1.0));
        return std::atan(kAtanScale * x) - std::atan(kAtanScale * (1.0 - x));
    };
    const double xs[3] = {1.0, 1.0 / 128.0, 8.0 / 128.0};
    const double ys[3] = {0.5, 5895.0 / 32767.0 - 0.5, 12127.0 / 32767.0 - 0.5};
    std::array<std::array<double, 3>, 3> a{};
    std::array<double, 3> b{};
    for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 3; ++j) a[r][j] = basis(j, xs[r]);
        b[r] = ys[r];
    }
    const auto w = Solve<3>(a, b);
    FillOdd(table, [&](double x) { return 0.5 + w[0] * basis(0, x) + w[1] * basis(1, x) + w[2] * basis(2, x); });
}

// Bump: K x^p (1 - x)^q e^(s x) on each half: zero at the middle and the end, through the
// values at entries 136 and 192, with its peak of 29,056 at entry 216.
void FillBump(int16_t* table) {
    const double peak_x = 88.0 / 128.0;
    // ln f = ln K + p ln x + q ln(1 - x) + s x: every condition is linear in (ln K, p, q, s).
    std::array<std::array<double, 4>, 4> a = {{
        {1.0, std::log(1.0 / 16.0), std::log(15.0 / 16.0), 1.0 / 16.0},
        {1.0, std::log(0.5), std::log(0.5), 0.5},
        {1.0, std::log(peak_x), std::log(1.0 - peak_x), peak_x},
        {0.0, 1.0 / peak_x, -1.0 / (1.0 - peak_x), 1.0},  // the derivative of ln f is 0 at the peak
    }};
    std::array<double, 4> b = {std::log(627.0 / 32767.0), std::log(24861.0 / 32767.0),
                               std::log(29056.0 / 32767.0), 0.0};
    const auto c = Solve<4>(a, b);
    FillOdd(table, [&](double x) {
        if (x >= 1.0) return 0.0;
        return std::exp(c[0] + c[1] * std::log(x) + c[2] * std::log(1.0 - x) + c[3] * x);
    });
}

// A folding curve A sin(phi(k)) over k = entry - 257, odd, with phi = a k + b k^3 + c k^5
// through three given phases: the slope at the centre and the last two entries.
void FillFold(float* table, double amplitude, double phase_at_1, double phase_at_257, double phase_at_258) {
    std::array<std::array<double, 3>, 3> a{};
    const double ks[3] = {1.0, 257.0, 258.0};
    for (int r = 0; r < 3; ++r) a[r] = {ks[r], std::pow(ks[r], 3.0), std::pow(ks[r], 5.0)};
    const auto c = Solve<3>(a, {phase_at_1, phase_at_257, phase_at_258});
    for (int e = 0; e < kFoldTableSize; ++e) {
        const double k = e - 257;
        const double phi = c[0] * k + c[1] * k * k * k + c[2] * std::pow(k, 5.0);
        table[e] = static_cast<float>(amplitude * std::sin(phi));
    }
}

struct Tables {
    std::array<std::array<int16_t, kWsTableSize>, 5> ws{};
    std::array<const int16_t*, kWsTableCount> ws_pointers{};
    std::array<float, kFoldTableSize> fold{};
    std::array<float, kFoldTableSize> fold_2{};
    std::array<float, kFmQuantizerSize> fm{};

    Tables() {
        FillInverseTan(ws[kWsInverseTan].data());
        Fill(ws[kWsInverseSin].data(), [](double x) { return std::copysign(std::acos(1.0 - 2.0 * std::fabs(x)) / M_PI, x); });
        Fill(ws[kWsLinear].data(), [](double x) { return x; });
        FillBump(ws[kWsBump].data());
        Fill(ws[kWsDoubleBump].data(), [](double x) { return std::sin(1.5 * M_PI * x); });
        for (int i = 0; i < 5; ++i) ws_pointers[i] = ws[i].data();
        ws_pointers[5] = ws[kWsDoubleBump].data();

        // Main folder: a little over three folds each way, from -0.998 at the first entry to
        // a crest of exactly 1 at the last; 0.0783388 one entry above the centre.
        const double crest = 6.5 * M_PI;
        FillFold(fold.data(), 1.0, std::asin(0.0783388), crest - std::acos(0.998), crest);
        // Auxiliary folder: 1 at the first entry, a trough of -1.0014 at the last.
        const double amplitude = 1.0014;
        const double trough = 7.5 * M_PI;
        FillFold(fold_2.data(), amplitude, std::asin(0.0963614 / amplitude), trough - std::acos(1.0 / amplitude),
                 trough);

        FillFmQuantizer();
    }

    // Plateaus of three entries on the ratios, joined by linear ramps. The six anchors (octaves
    // and the fifth) sit at fixed entries; the plateaus between them are spread evenly.
    void FillFmQuantizer() {
        static constexpr float kPlateaus[] = {-12.0f,    -11.84f,   -6.0f,     -4.182046f, 0.0f,      0.16f,
                                              6.0f,      7.817954f, 9.688259f, 12.0f,      12.16f,    14.0391f,
                                              17.51318f, 18.0f,     19.01955f, 19.81795f,  21.50978f, 24.0f,
                                              25.01955f, 26.8375f,  27.86314f, 30.0f,      36.0f};
        struct Anchor {
            int plateau, entry;
        };
        static constexpr Anchor kAnchors[] = {{0, 0}, {2, 13}, {4, 29}, {9, 60}, {17, 95}, {22, 125}};
        constexpr int kPlateaus_n = static_cast<int>(sizeof kPlateaus / sizeof kPlateaus[0]);
        int start[kPlateaus_n] = {};
        for (size_t a = 0; a + 1 < sizeof kAnchors / sizeof kAnchors[0]; ++a) {
            const Anchor from = kAnchors[a], to = kAnchors[a + 1];
            const double spacing = double(to.entry - from.entry) / (to.plateau - from.plateau);
            for (int p = from.plateau; p < to.plateau; ++p)
                start[p] = from.entry + static_cast<int>(std::lround((p - from.plateau) * spacing));
        }
        start[kPlateaus_n - 1] = kAnchors[5].entry;
        for (int p = 0; p < kPlateaus_n; ++p) {
            const int end = p + 1 < kPlateaus_n ? start[p + 1] : kFmQuantizerSize;
            const bool last = p + 1 == kPlateaus_n;
            const int flat_end = last ? end : std::min(start[p] + 3, end);
            for (int e = start[p]; e < flat_end; ++e) fm[e] = kPlateaus[p];
            for (int e = flat_end; e < end; ++e) {
                const float t = float(e - flat_end + 1) / float(end - flat_end + 1);
                fm[e] = kPlateaus[p] + (kPlateaus[p + 1] - kPlateaus[p]) * t;
            }
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

const int16_t* const* lookup_table_i16_table() { return tables().ws_pointers.data(); }
const float* lut_fold() { return tables().fold.data(); }
const float* lut_fold_2() { return tables().fold_2.data(); }
const float* lut_fm_frequency_quantizer() { return tables().fm.data(); }

}  // namespace mosc
