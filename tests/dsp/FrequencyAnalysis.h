#pragma once
// Small spectral helpers for the table tests: a radix-2 FFT and harmonic magnitudes of one
// sampled cycle.
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace spectrum {

inline void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * 3.14159265358979323846 / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Amplitudes of harmonics 0..n/2 of one cycle of n samples (n a power of two).
inline std::vector<double> harmonics(const std::vector<double>& cycle) {
    std::vector<std::complex<double>> a(cycle.begin(), cycle.end());
    fft(a);
    const size_t n = cycle.size();
    std::vector<double> out(n / 2 + 1);
    for (size_t h = 0; h <= n / 2; ++h) out[h] = std::abs(a[h]) * (h == 0 || h == n / 2 ? 1.0 : 2.0) / n;
    return out;
}

// The n sample values of a cyclic segment table of n pairs read at the segment starts
// (input k * step).
inline std::vector<double> cycleOf(const float* table, int n, double step = 65536.0) {
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) v[k] = table[2 * k] * static_cast<float>(k * step) + table[2 * k + 1];
    return v;
}

}  // namespace spectrum
