// The limiter and shaper curves, and the editable curve in its three modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/CTLShapes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// How the filter, amplifier and distortion steps read a curve: the truncated input held to
// -2048..2047 picks the pair.
float readCurve(const float* curve, float sample) {
    const float u = sample * 2048.0f;
    int k = static_cast<int>(u);
    k = std::clamp(k, -2048, 2047);
    return u * curve[2 * (k + 2048)] + curve[2 * (k + 2048) + 1];
}

class CTLShapesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shapes = std::make_unique<CTLShapes>();
        shapes->InitWaveShapes();
    }
    std::unique_ptr<CTLShapes> shapes;
};

TEST_F(CTLShapesTest, OutputLimiter) {
    EXPECT_NEAR(readCurve(shapes->OutputLimiter, 0.25f), 1.3333333333333333 * 0.25, 1e-6);
    EXPECT_NEAR(readCurve(shapes->OutputLimiter, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(readCurve(shapes->OutputLimiter, -1.0f), -1.0f, 1e-6f);
    // Past the knee (0.5) the quadratic takes over: 1 - 4/3 (1 - u)^2.
    EXPECT_NEAR(readCurve(shapes->OutputLimiter, 0.75f), 1.0 - 1.3333333333333333 * 0.0625, 1e-5);
}

TEST_F(CTLShapesTest, FilterLimiter) {
    // Gain 2 and side scale 0.9: linear 2 * 0.9 * 1.1111 u up to the knee 0.8.
    EXPECT_NEAR(readCurve(shapes->FilterLimiter, 0.5f), 1.0, 1e-5);
    EXPECT_NEAR(readCurve(shapes->FilterLimiter, -0.5f), -1.0, 1e-5);
    EXPECT_NEAR(readCurve(shapes->FilterLimiter, 0.9f), 1.8 * (1.0 - 2.777777777777778 * 0.01), 1e-5);
    EXPECT_NEAR(readCurve(shapes->FilterLimiter, 1.0f), 1.8, 1e-5);
}

TEST_F(CTLShapesTest, DistortionLimiters) {
    // The first: knee 0.99 and the quadratic constant 50.33165828842932.
    EXPECT_NEAR(readCurve(shapes->DistortionLimiter1, 0.5f), 1.0050251256281406 * 0.5, 1e-6);
    EXPECT_NEAR(readCurve(shapes->DistortionLimiter1, 0.995f), 1.0 - 50.33165828842932 * 0.005 * 0.005, 2e-5);
    EXPECT_NEAR(readCurve(shapes->DistortionLimiter1, -0.995f), -(1.0 - 50.33165828842932 * 0.005 * 0.005),
                2e-5);
    // The second: (0.9 - 0.1 u) sin(pi u / 2).
    EXPECT_NEAR(readCurve(shapes->DistortionLimiter2, 0.5f), 0.85 * std::sin(kPi / 4), 1e-5);
    // The third and fourth: Chebyshev sums of their weights, scaled to peak 1.
    auto chebyshev = [](const std::vector<double>& w, double u) {
        double s = 0.0;
        for (size_t j = 0; j < w.size(); ++j) s += w[j] * std::cos(j * std::acos(u));
        return s;
    };
    const std::vector<double> w3 = {0.19, 1.0, 0.08, -0.1, -0.06, 0.06, 0.03, -0.05, -0.02};
    const std::vector<double> w4 = {0.34, 1.0, 0.1, 0, -0.08, 0, 0.06, 0, -0.05, 0, 0.05};
    for (auto [curve, w] :
         {std::pair{shapes->DistortionLimiter3, w3}, std::pair{shapes->DistortionLimiter4, w4}}) {
        double peak = 0.0;
        for (int k = 0; k <= 4096; ++k) peak = std::max(peak, std::fabs(chebyshev(w, (k - 2048) / 2048.0)));
        for (double u : {-0.9, -0.3, 0.1, 0.6})
            EXPECT_NEAR(readCurve(curve, u), chebyshev(w, u) / peak, 1e-4) << u;
        // The last pair holds the value at u = 1 (about 1.13 before scaling for the third).
        EXPECT_EQ(curve[2 * 4095], 0.0f);
        EXPECT_NEAR(curve[2 * 4095 + 1], chebyshev(w, 1.0) / peak, 1e-5);
    }
    EXPECT_NEAR(chebyshev(w3, 1.0), 1.13, 1e-9);
}

TEST_F(CTLShapesTest, ShaperCurves) {
    // Fixed functions of rows 7 .. 15.
    EXPECT_NEAR(shapes->getShapeValue(7, 0.2f), -1.0f, 1e-4f);  // cos(5 pi u)
    EXPECT_NEAR(shapes->getShapeValue(9, 0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(shapes->getShapeValue(12, 0.5f), std::cos(10.0 * kPi * std::exp(0.25)), 1e-3);
    EXPECT_NEAR(shapes->getShapeValue(13, 0.05f), 0.625f, 1e-4f);  // the fold is linear near 0
    EXPECT_NEAR(shapes->getShapeValue(15, 0.0f), -1.0f, 1e-4f);    // cos(pi e^0)
    // The Serge curve is the fold averaged over 128 input steps around each point.
    double avg = 0.0;
    for (int j = 0; j < 128; ++j) avg += CTLShapes::BuchlaFold(1000.0f - 64.0f + j);
    EXPECT_NEAR(shapes->getShapeValue(14, 1000.0f / 2048.0f), avg / 128.0, 1e-4);
    // Rows 1..6 are harmonic curves: scaled to peak 1.
    for (unsigned row = 1; row <= 6; ++row) {
        float peak = 0.0f;
        for (int k = -2048; k <= 2047; ++k)
            peak = std::max(peak, std::fabs(shapes->getShapeValue(row, k / 2048.0f)));
        EXPECT_NEAR(peak, 1.0f, 1e-3f) << row;
    }
    // getShapeValue(5, x) reads shaper curve 5.
    EXPECT_EQ(shapes->getShapeValue(5, 0.3f), readCurve(shapes->fWaveShapes + 5 * 8192, 0.3f));
    EXPECT_EQ(shapes->iSHBase[5], shapes->fWaveShapes + 5 * 8192);
}

TEST_F(CTLShapesTest, GetShapeValueEdges) {
    const float* c = shapes->iSHBase[3];
    // x = 1.0 uses pair 4094; below -1 pair 0 along its (constant) line.
    EXPECT_EQ(shapes->getShapeValue(3, 1.0f), c[2 * 4094] * 2048.0f + c[2 * 4094 + 1]);
    EXPECT_EQ(shapes->getShapeValue(3, -1.5f), c[0] * -3072.0f + c[1]);
    EXPECT_EQ(shapes->getShapeValue(3, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(shapes->getShapeValue(16, 0.5f), 0.0f);
    EXPECT_TRUE(std::isfinite(shapes->getShapeValue(3, 1e30f)));
}

TEST_F(CTLShapesTest, DefaultCustomCurveIsTheFirstHarmonicSeries) {
    // The same series as shaper curve 0 (which no row of the shaper selects).
    for (float x : {-0.7f, -0.1f, 0.4f, 0.95f})
        EXPECT_EQ(shapes->getShapeValue(0, x), readCurve(shapes->fWaveShapes, x));
}

TEST_F(CTLShapesTest, CustomHarmonicMode) {
    float values[80] = {};
    values[1] = 1.0f;  // T1: the identity
    shapes->RecalcShape(values, CTLShapes::kHarmonic);
    for (float x : {-0.8f, -0.2f, 0.3f, 0.9f}) EXPECT_NEAR(shapes->getShapeValue(0, x), x, 1e-5f);
    values[1] = 0.0f;
    values[2] = 1.0f;  // T2 = 2u^2 - 1, sign + for k = 2
    shapes->RecalcShape(values, CTLShapes::kHarmonic);
    EXPECT_NEAR(shapes->getShapeValue(0, 0.0f), -1.0f, 1e-5f);
    EXPECT_NEAR(shapes->getShapeValue(0, 0.5f), -0.5f, 1e-4f);
    values[2] = 0.0f;
    values[3] = 1.0f;  // sign - for k = 3
    shapes->RecalcShape(values, CTLShapes::kHarmonic);
    EXPECT_NEAR(shapes->getShapeValue(0, 0.5f), -std::cos(3.0 * std::acos(0.5)), 1e-4);
    // Values at or below 2/128 count as silent; all silent gives the zero curve.
    float quiet[80] = {};
    quiet[1] = 0.015f;
    shapes->RecalcShape(quiet, CTLShapes::kHarmonic);
    for (float x : {-1.0f, 0.0f, 0.5f}) EXPECT_EQ(shapes->getShapeValue(0, x), 0.0f);
}

TEST_F(CTLShapesTest, CustomFMMode) {
    float values[80] = {};
    values[1] = 1.0f;
    shapes->RecalcShape(values, CTLShapes::kFM);
    // w1 (-1)^1 cos(2 pi u), w1 = e^(128 / 18.385133067) / 1000, not scaled.
    const double w1 = std::exp(128.0 / 18.385133067) / 1000.0;
    for (float x : {0.0f, 0.25f, 0.6f})
        EXPECT_NEAR(shapes->getShapeValue(0, x), -w1 * std::cos(2.0 * kPi * x), 1e-4);
}

TEST_F(CTLShapesTest, CustomDirectMode) {
    float values[80];
    for (int k = 0; k < 80; ++k) values[k] = k / 79.0f;
    shapes->RecalcShape(values, CTLShapes::kDirect);
    // The points 2 v - 1 spread over the input: a straight line from -1 to about +1.
    EXPECT_NEAR(shapes->getShapeValue(0, -1.0f), 2.0f * (1.0f / 79) - 1.0f, 1e-4f);
    EXPECT_NEAR(shapes->getShapeValue(0, 0.0f), 2.0f * (40.5f / 79) - 1.0f, 1e-3f);
    // NaN and out-of-range values from a file count as 0 and 1.
    values[40] = std::numeric_limits<float>::quiet_NaN();
    values[41] = 7.0f;
    shapes->RecalcShape(values, CTLShapes::kDirect);
    for (int k = -2048; k < 2048; k += 16) ASSERT_TRUE(std::isfinite(shapes->getShapeValue(0, k / 2048.0f)));
    EXPECT_NEAR(CTLShapes::DirectShape(std::vector<float>(80, 0.5f).data(), 2048.0f), 0.5f, 1e-6f);
}

TEST_F(CTLShapesTest, OtherModesRepublishTheLastCurve) {
    float values[80] = {};
    // As the first rebuild: the zeroed working curve.
    shapes->RecalcShape(values, 3);
    EXPECT_EQ(shapes->getShapeValue(0, 0.5f), 0.0f);
    values[1] = 1.0f;
    shapes->RecalcShape(values, CTLShapes::kHarmonic);
    const float before = shapes->getShapeValue(0, 0.5f);
    values[1] = 0.0f;
    values[4] = 1.0f;
    shapes->RecalcShape(values, 7);
    EXPECT_EQ(shapes->getShapeValue(0, 0.5f), before);
}

TEST_F(CTLShapesTest, RebuildLeavesTheReadersCurveIntact) {
    const float* held = shapes->customShape();
    const std::vector<float> before(held, held + CTLShapes::kCurveFloats);
    float values[80] = {};
    values[2] = 1.0f;
    shapes->RecalcShape(values, CTLShapes::kHarmonic);
    EXPECT_NE(shapes->customShape(), held);
    EXPECT_EQ(std::vector<float>(held, held + CTLShapes::kCurveFloats), before);
    EXPECT_EQ(shapes->shape(0), shapes->customShape());
    EXPECT_EQ(shapes->shape(16), nullptr);
}

TEST(CTLShapes, CurvesAreSilentBeforeSetUp) {
    CTLShapes fresh;
    ASSERT_NE(fresh.FilterLimiter, nullptr);
    EXPECT_EQ(readCurve(fresh.FilterLimiter, 0.5f), 0.0f);
    EXPECT_EQ(fresh.getShapeValue(4, 0.5f), 0.0f);
    EXPECT_EQ(fresh.getShapeValue(0, 0.5f), 0.0f);
}

TEST(CTLShapes, SignPattern) {
    const float expected[] = {-1, -1, 1, 1, -1, -1, 1, 1};
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(CTLShapes::sigma(k), expected[k - 1]) << k;
}

TEST(CTLShapes, ProcessWideInstance) {
    TLShapes.InitWaveShapes();
    EXPECT_NEAR(readCurve(TLShapes.OutputLimiter, 0.25f), 0.3333f, 1e-4f);
}

}  // namespace
