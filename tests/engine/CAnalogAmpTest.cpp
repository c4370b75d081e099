// The soft-saturating output stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/CAnalogAmp.h"
#include "engine/CFastMath.h"

namespace {

// Feeds x and -x through a freshly built amp, so no earlier call can affect the result, and
// returns the left output. A NaN would fail the symmetry check, because it never equals itself.
float stage(float x) {
    CAnalogAmp amp;
    float l = x, r = -x;
    amp.tick(l, r);
    EXPECT_EQ(r, -l) << "left and right are shaped alike";
    return l;
}

TEST(CAnalogAmp, CurvePoints) {
    // The input is scaled by 0.25 before shaping: 1.5 * sqrt(3) * (0.25 - 0.25^3) = 2.598076 *
    // 0.234375 = 0.608924.
    EXPECT_NEAR(stage(1.0f), 0.608924f, 1e-6f);
    EXPECT_EQ(stage(0.0f), 0.0f);
    EXPECT_EQ(stage(4.0f), 1.0f);
    EXPECT_EQ(stage(-4.0f), -1.0f);
    EXPECT_EQ(stage(100.0f), 1.0f);
    // The cubic reaches 1 with zero slope at 1/sqrt(3), i.e. an input of 4/sqrt(3) = 2.3094.
    EXPECT_EQ(stage(2.3095f), 1.0f);
    EXPECT_EQ(stage(-2.3095f), -1.0f);
    // Just below the knee the slope is almost zero, so the curve may already round to 1; hence a
    // tolerance instead of a strict comparison.
    EXPECT_NEAR(stage(2.3093f), 1.0f, 1e-6f);
    EXPECT_LT(stage(2.2f), stage(2.3f));
}

TEST(CAnalogAmp, CurveIsOddAndRising) {
    // Starts below the curve's floor of -1, so the first comparison holds.
    float last = -2.0f;
    for (float x = -5.0f; x <= 5.0f; x += 0.01f) {
        const float y = stage(x);
        // Equality must be allowed, since the curve is flat at -1 and 1 beyond the knees.
        EXPECT_GE(y, last) << x;
        EXPECT_NEAR(y, -stage(-x), 1e-7f) << x;
        last = y;
    }
}

TEST(CAnalogAmp, BlocksAreMemoryless) {
    CAnalogAmp amp;
    float left[32], right[32], left2[32], right2[32];
    for (int i = 0; i < 32; ++i) {
        // Peaks near 3 pass the knee at 2.3094, so the left channel also covers the clipped part,
        // while the right stays on the cubic.
        left[i] = left2[i] = std::sin(0.3f * i) * 3.0f;
        right[i] = right2[i] = std::cos(0.2f * i);
    }
    float* first[2] = {left, right};
    float* second[2] = {left2, right2};
    amp.processBlock(first, 32);
    // The same amp runs both blocks; anything kept from the first would make the second differ.
    amp.processBlock(second, 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(left[i], left2[i]);
        EXPECT_EQ(right[i], right2[i]);
        EXPECT_EQ(left[i], CAnalogAmp::saturate(std::sin(0.3f * i) * 3.0f * 0.25f));
    }
}

TEST(CAnalogAmp, InitSetsTheUnusedShapeValues) {
    CAnalogAmp amp;
    EXPECT_FALSE(amp.oversample);
    EXPECT_FALSE(amp.state);
    EXPECT_EQ(amp.x_offset, 0.25f);
    EXPECT_EQ(amp.y_offset, CFastMath::fastSin(0.25f));
    EXPECT_NEAR(amp.factor, 1.0f / (std::sin(0.25f) + 1.0f), 1e-7f);
    EXPECT_EQ(amp.m_LP[1][1].b0, amp.m_LP[0][0].b0);  // all four on design 0
    EXPECT_NE(amp.m_LP[0][0].gain, 0.0);
}

TEST(CAnalogAmp, OversampledPathFollowsTheSameCurve) {
    CAnalogAmp amp;
    amp.oversample = true;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 400; ++i) {
        // tick overwrites its arguments, so the steady input has to be set again on each pass.
        l = 1.0f;
        r = -8.0f;
        amp.tick(l, r);
    }
    EXPECT_NEAR(l, 0.608924f, 0.01f);  // a steady input settles on the plain curve
    EXPECT_NEAR(r, -1.0f, 0.01f);
}

// The block runs four samples at a time with the knee tests in float; every sample must come
// out with the bits a single tick gives it: signed zeros, the knee's neighbours, NaN and the
// infinities, and a tail shorter than four.
TEST(CAnalogAmp, BlockGivesEachSampleTheBitsOfASingleTick) {
    // These two checks make kKneeBelow the largest float under the double kKnee, so a float
    // comparison against it splits the samples exactly as the double one does.
    EXPECT_LT(static_cast<double>(CAnalogAmp::kKneeBelow), CAnalogAmp::kKnee);
    EXPECT_GE(static_cast<double>(std::nextafter(CAnalogAmp::kKneeBelow, 1.0f)), CAnalogAmp::kKnee);
    // Multiplying by 4 is exact in float, so the stage's 0.25 scaling lands back on kKneeBelow
    // itself.
    const float knee = 4.0f * CAnalogAmp::kKneeBelow;
    std::vector<float> inputs = {0.0f,
                                 -0.0f,
                                 1e-40f,
                                 -1e-40f,
                                 knee,
                                 -knee,
                                 std::nextafter(knee, 10.0f),
                                 -std::nextafter(knee, 10.0f),
                                 std::nextafter(knee, 0.0f),
                                 -std::nextafter(knee, 0.0f),
                                 2.3094f,
                                 -2.3095f,
                                 1e30f,
                                 -1e30f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // The amplitude grows to nearly 4, so the later samples cross the knee.
    for (int i = 0; i < 200; ++i) inputs.push_back(std::sin(0.37f * i) * (0.02f * i));
    const unsigned count = static_cast<unsigned>(inputs.size());
    // 17 listed values plus 200 make 217, which leaves a tail of one sample.
    ASSERT_NE(count % 4, 0u);
    // The right channel runs backwards, so the two channels carry different values and a mix-up
    // would show.
    std::vector<float> left(inputs), right(inputs.rbegin(), inputs.rend());
    float* buffers[2] = {left.data(), right.data()};
    CAnalogAmp amp;
    amp.processBlock(buffers, count);
    for (unsigned i = 0; i < count; ++i) {
        float l = inputs[i], r = inputs[count - 1 - i];
        CAnalogAmp().tick(l, r);
        // Bytes are compared because == would accept -0 for 0 and reject a matching NaN.
        EXPECT_EQ(std::memcmp(&l, &left[i], sizeof l), 0) << inputs[i];
        EXPECT_EQ(std::memcmp(&r, &right[i], sizeof r), 0) << inputs[count - 1 - i];
    }
}

}  // namespace
