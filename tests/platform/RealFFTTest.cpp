// The real FFT layer: where a harmonic lands, its scale, the round trip's gain of n, and the
// sizes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "platform/fft/RealFFT.h"

namespace {

TEST(RealFFT, BinsAndUnnormalisedRoundTrip) {
    constexpr unsigned n = 64;
    morv::RealFFT fft(6);
    ASSERT_TRUE(fft.valid());
    ASSERT_EQ(fft.size(), n);
    ASSERT_EQ(fft.bins(), n / 2 + 1);

    std::vector<float> in(n);
    for (unsigned i = 0; i < n; ++i)
        in[i] = 0.5f + std::cos(2.0f * 3.14159265f * 5.0f * i / n) + (i % 2 ? -0.25f : 0.25f);
    std::vector<std::complex<float>> bins(fft.bins());
    fft.forward(in.data(), bins.data());
    EXPECT_NEAR(bins[0].real(), 0.5f * n, 1e-4f);       // DC
    EXPECT_NEAR(std::abs(bins[5]), 0.5f * n, 1e-4f);    // a cosine of amplitude 1 splits in two halves
    EXPECT_NEAR(bins[n / 2].real(), 0.25f * n, 1e-4f);  // Nyquist
    EXPECT_NEAR(std::abs(bins[6]), 0.0f, 1e-4f);

    std::vector<float> out(n);
    fft.inverse(bins.data(), out.data());
    for (unsigned i = 0; i < n; ++i) EXPECT_NEAR(out[i], in[i] * n, 1e-3f) << i;
}

TEST(RealFFT, RefusesSizesOutsideItsRange) {
    EXPECT_FALSE(morv::RealFFT(0).valid());
    EXPECT_FALSE(morv::RealFFT(morv::RealFFT::kMaxLog2Size + 1).valid());
    EXPECT_TRUE(morv::RealFFT(1).valid());
}

}  // namespace
