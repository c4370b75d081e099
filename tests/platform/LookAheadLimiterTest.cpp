// The look-ahead limiter: quiet signals pass delayed and unchanged, loud ones never leave
// above the threshold, and nothing it is fed turns into NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/limiter/LookAheadLimiter.h"

namespace {

std::unique_ptr<CLookAheadLimiter> makeLimiter(float threshDb, float attackMs, float releaseMs) {
    auto limiter = std::make_unique<CLookAheadLimiter>();
    limiter->setThresh(threshDb);
    limiter->setAttack(attackMs);
    limiter->setRelease(releaseMs);
    return limiter;
}

TEST(LookAheadLimiter, QuietSignalPassesDelayedByTheAttackTime) {
    auto limiter = makeLimiter(-0.5f, 1.0f, 100.0f);
    EXPECT_EQ(limiter->latency(), 44);  // 1 ms at the default 44.1 kHz
    std::vector<float> out;
    for (int i = 0; i < 200; ++i) out.push_back(limiter->process(0.5f * std::sin(i * 0.05f)));
    for (int i = 44; i < 200; ++i) EXPECT_FLOAT_EQ(out[i], 0.5f * std::sin((i - 44) * 0.05f)) << i;
}

TEST(LookAheadLimiter, LoudPeaksNeverLeaveAboveTheThreshold) {
    auto limiter = makeLimiter(-6.0f, 0.5f, 25.0f);
    const float threshold = std::pow(10.0f, -6.0f / 20.0f);
    float largest = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        // A burst of clicks and a loud sine: the worst case for a limiter without look-ahead.
        const float in = (i % 500 == 0) ? 4.0f : 1.5f * std::sin(i * 0.01f);
        largest = std::max(largest, std::fabs(limiter->process(in)));
    }
    EXPECT_LE(largest, threshold * 1.0001f);
    EXPECT_GT(largest, threshold * 0.9f);  // and it does not squash far below it
}

TEST(LookAheadLimiter, StereoFramesShareOneGainAndNaNBecomesSilence) {
    auto limiter = makeLimiter(0.0f, 0.5f, 10.0f);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 100; ++i) {
        l = 2.0f;
        r = 0.5f;
        limiter->process(l, r);
    }
    EXPECT_NEAR(l / r, 4.0f, 1e-4f);
    EXPECT_LE(l, 1.0001f);
    for (int i = 0; i < 100; ++i) {
        float x = NAN, y = INFINITY;
        limiter->process(x, y);
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
    }
}

}  // namespace
