// The transport panel's play-time text.
#include <gtest/gtest.h>

#include <cmath>

#include "app/PlayTimeText.h"

namespace {

// Checks the play-time text made from a frame position and a sample rate, with and without
// milliseconds, then the inputs that give no usable time.
struct Case {
    double seconds;
    const char* withMillis;
    const char* withoutMillis;
};

TEST(PlayTimeText, FormatsMinutesSecondsMillisecondsAndHours) {
    constexpr double kRate = 48000.0;
    const Case cases[] = {
        {0.0, "00:00.000", "00:00"},
        {59.004, "00:59.004", "00:59"},
        {61.5, "01:01.500", "01:01"},
        {3725.5, " 1:02:05.500", " 1:02:05"},
        {36000.25, "10:00:00.250", "10:00:00"},
        // Rounding the milliseconds carries into the next second: never ".1000".
        {59.99996, "01:00.000", "00:59"},
        {3599.9999, " 1:00:00.000", "59:59"},
    };
    for (const Case& c : cases) {
        // Rounding to a hundredth of a frame removes the multiplication's floating-point error but
        // keeps part frames: 59.99996 s becomes 2879998.08 frames, which reads 01:00.000 with
        // milliseconds, rounded, and 00:59 without, cut off.
        const double frames = std::round(c.seconds * kRate * 100.0) / 100.0;
        EXPECT_EQ(playTimeString(frames, kRate), c.withMillis) << c.seconds;
        EXPECT_EQ(playTimeString(frames, kRate, false), c.withoutMillis) << c.seconds;
    }
}

TEST(PlayTimeText, NoRateOrNoPositionReadsZero) {
    EXPECT_EQ(playTimeString(48000.0, 0.0), "00:00.000");
    EXPECT_EQ(playTimeString(-5.0, 48000.0), "00:00.000");
    EXPECT_EQ(playTimeString(NAN, 48000.0), "00:00.000");
    EXPECT_EQ(playTimeString(48000.0, NAN), "00:00.000");
}

}  // namespace
