// The LFO wave tables at their phases.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/CTLLFOWaves.h"

namespace {

// The mask wraps the pair index only, while the line is still evaluated at the full phase. The
// phase must therefore stay within one cycle, 0 up to 256 * 65536.
float at(const float* table, double phase) {
    const int k = static_cast<int>(phase / 65536.0) & 255;
    return table[2 * k] * static_cast<float>(phase) + table[2 * k + 1];
}

class CTLLFOWavesTest : public ::testing::Test {
  protected:
    // The tables belong to one global object, so this runs again on the same object before each
    // test.
    void SetUp() override { TLLFOWaves.InitLFOWTables(); }
    const float* wave(int n) { return TLLFOWaves.wave(n); }
};

TEST_F(CTLLFOWavesTest, ValuesAtTheirPhases) {
    struct Case {
        int wave;
        double point;  // phase in pairs
        float value;
    } cases[] = {
        {CTLLFOWaves::kSine, 0, 0.0f},         {CTLLFOWaves::kSine, 64, 1.0f},
        {CTLLFOWaves::kSine, 192, -1.0f},      {CTLLFOWaves::kTriangle, 0, 0.0f},
        {CTLLFOWaves::kTriangle, 64, 1.0f},    {CTLLFOWaves::kTriangle, 192, -1.0f},
        {CTLLFOWaves::kTriangle, 32, 0.5f},    {CTLLFOWaves::kTriangle, 255.5, -0.0078125f},
        {CTLLFOWaves::kSquare, 0, -1.0f},      {CTLLFOWaves::kSquare, 127.5, 0.0f},
        {CTLLFOWaves::kSquare, 128, 1.0f},     {CTLLFOWaves::kSquare, 255.9, 1.0f},
        {CTLLFOWaves::kRampUp, 0, -1.0f},      {CTLLFOWaves::kRampUp, 128, 0.0f},
        {CTLLFOWaves::kRampUp, 255.999, 1.0f}, {CTLLFOWaves::kRampDown, 0, 1.0f},
        {CTLLFOWaves::kRampDown, 64, 0.5f},    {CTLLFOWaves::kRampDown, 255.999, -1.0f},
    };
    // Points between table entries show how a pair is drawn. The square at 127.5 is halfway up its
    // rise from -1 to 1, so it reads 0, but at 255.9 it still reads 1 because the fall happens at
    // the wrap. The triangle at 255.5 is half a pair below zero: -0.5 / 64 = -0.0078125.
    for (const Case& c : cases)
        EXPECT_NEAR(at(wave(c.wave), c.point * 65536.0), c.value, 2e-4f) << c.wave << " at " << c.point;
}

TEST_F(CTLLFOWavesTest, SineFollowsItsFunctionBetweenPoints) {
    // The step of 0.37 lands at varying places inside the pairs. A chord across 1/256 of a sine
    // cycle misses by at most (2 pi / 256)^2 / 8, about 7.5e-5, which fits the 1e-4 tolerance.
    for (double p = 0.0; p < 256.0; p += 0.37)
        ASSERT_NEAR(at(wave(CTLLFOWaves::kSine), p * 65536.0), std::sin(p * 6.28318531 / 256.0), 1e-4) << p;
}

TEST_F(CTLLFOWavesTest, TablesExistForTheFiveWavesOnly) {
    for (int n = 0; n < 5; ++n) EXPECT_NE(wave(n), nullptr);
    // Wave numbers without a table give null, so a caller has to check before reading.
    EXPECT_EQ(wave(5), nullptr);
    EXPECT_EQ(wave(6), nullptr);
    EXPECT_EQ(wave(32), nullptr);
    EXPECT_EQ(wave(-1), nullptr);
    // Setting up again (another engine) keeps the tables where they are.
    const float* sine = wave(0);
    TLLFOWaves.InitLFOWTables();
    // The address must not change, so a pointer taken before the second set-up is still the
    // current table.
    EXPECT_EQ(wave(0), sine);
}

}  // namespace
