// The parameter conversion tables: the figures of the conversions, the segment format, the
// lookups at and beyond the ends, and the rebuild for another sample rate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/CTLParameter.h"
#include "support/SampleRateGuard.h"

namespace {

using T = CTLParameter::Table;

TEST(CTLParameter, TableSizes) {
    EXPECT_EQ(CTLParameter::kTableCount, 35);
    EXPECT_EQ(CTLParameter::size(T::FrqLogtoIncr), 4096);
    EXPECT_EQ(CTLParameter::size(T::AmpLogtoLin), 1024);
    EXPECT_EQ(CTLParameter::size(T::CutoffToReson24cc), 1024);
    EXPECT_EQ(CTLParameter::size(T::WDResonToFactor), 128);
    int total = 0;
    for (int k = 0; k < CTLParameter::kTableCount; ++k) total += CTLParameter::size(static_cast<T>(k));
    EXPECT_EQ(total * 8, 992256);  // about 1 MB of (slope, intercept) pairs
}

TEST(CTLParameter, IncrementsAt44100) {
    SampleRateGuard rate(44100.0f);
    // Pitch 0 means no increment at all.
    EXPECT_EQ(TLParameter.lookupAt(T::FrqLogtoIncr, 0.0f), 0.0f);
    EXPECT_EQ(TLParameter.lookupAt(T::FrqLogtoIncrAFX, 0.5f), 0.0f);
    EXPECT_NEAR(TLParameter.lookupAt(T::FrqLogtoIncr, 1.0f), std::exp2(1.0 / 256) * 256.0, 1e-3);
    EXPECT_NEAR(TLParameter.lookupAt(T::FrqLogtoIncrAFX, 1.0f), std::exp2(1.0 / 256) * 128.0, 1e-3);
    // 440 Hz in a 25-bit phase.
    const float incr = TLParameter.lookup(T::FrqLogtoIncr, 0.6470571f);
    EXPECT_NEAR(incr, 440.0 * 33554432.0 / 44100.0, 40.0);
    EXPECT_NEAR(incr, 3.348e5, 100.0);
}

TEST(CTLParameter, LevelCurveEnds) {
    EXPECT_FLOAT_EQ(TLParameter.lookupAt(T::AmpLogtoLin, 512.0f), 1.0f);
    EXPECT_FLOAT_EQ(TLParameter.lookupAt(T::AmpLogtoLin, 0.0f), 0.001f);
    EXPECT_FLOAT_EQ(TLParameter.lookupAt(T::AmpLogtoLin, 1023.0f), 1000.0f);
    EXPECT_FLOAT_EQ(TLParameter.lookupAt(T::AmpLogtoLin, 5000.0f), 1000.0f);
    EXPECT_FLOAT_EQ(TLParameter.lookupAt(T::AmpLogtoLin, -3.0f), 0.001f);
}

TEST(CTLParameter, DelayNeverExceeds2047Samples) {
    const int n = CTLParameter::size(T::FrqLogtoDelay);
    const sSegment* t = TLParameter.table(T::FrqLogtoDelay);
    for (int k = 0; k < n; ++k) {
        for (float x : {static_cast<float>(k), k + 0.5f}) {
            ASSERT_LE(t[k].slope * x + t[k].intercept, 2047.0f + 1e-3f) << k;
        }
    }
}

TEST(CTLParameter, ResonanceCurves) {
    EXPECT_FLOAT_EQ(TLParameter.lookup(T::CutoffToReson24, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(TLParameter.lookup(T::CutoffToReson24, 0.2f), 2.0f);
    EXPECT_FLOAT_EQ(TLParameter.lookup(T::CutoffToReson24, 1.0f), 1.36f);
    EXPECT_NEAR(TLParameter.lookup(T::CutoffToReson12, 0.5f), 16.0f, 1e-4f);
    EXPECT_NEAR(TLParameter.lookup(T::CutoffToReson18cc, 0.76f), 20.0f, 0.05f);
}

TEST(CTLParameter, SegmentFormatHoldsTheEndSamples) {
    // Entry 0 is the constant first sample, entry N - 1 the constant last sample.
    const sSegment* t = TLParameter.table(T::AmpLogtoLin);
    EXPECT_EQ(t[0].slope, 0.0f);
    EXPECT_EQ(t[1023].slope, 0.0f);
    EXPECT_FLOAT_EQ(t[1023].intercept, 1000.0f);
    // Every other entry is the line through its two samples.
    EXPECT_FLOAT_EQ(t[100].slope * 100.0f + t[100].intercept, CTLParameter::AmpLogtoLin(100.0f, 100));
    EXPECT_FLOAT_EQ(t[100].slope * 101.0f + t[100].intercept, CTLParameter::AmpLogtoLin(101.0f, 101));
}

TEST(CTLParameter, NotANumberReadsAnEndEntry) {
    EXPECT_TRUE(std::isnan(TLParameter.lookup(T::AmpLogtoLin, NAN)));  // no out-of-range index
    EXPECT_FLOAT_EQ(TLParameter.lookup(T::AmpLogtoLin, 1e30f), 1000.0f);
}

TEST(CTLParameter, LinInterpolation) {
    const double xs[] = {0.0, 0.5, 1.0};
    const double ys[] = {2.0, 4.0, 0.0};
    struct Case {
        double x;
        int n;
        float expected;
    };
    const Case cases[] = {
        {0.25, 3, 3.0f}, {0.5, 3, 4.0f},
        {0.75, 3, 2.0f}, {-0.5, 3, 0.0f},  // below the first point: the first segment extrapolated
        {1.5, 3, 0.0f},                    // beyond the last point: the last value
        {0.3, 0, 0.0f},                    // no points
        {0.3, 1, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CTLParameter::LinInterpolation(c.x, xs, ys, c.n), c.expected) << c.x << " " << c.n;
    }
}

TEST(CTLParameter, FrqLogToLin) {
    SampleRateGuard rate(44100.0f);
    EXPECT_NEAR(CTLParameter::FrqLogToLin(0.6470571f), 440.0f, 0.02f);
    EXPECT_NEAR(CTLParameter::FrqLogToLin(0.0f), 0.336456f, 1e-5f);
}

TEST(CTLParameter, RebuildFollowsTheSampleRate) {
    std::vector<sSegment> incr44, delay44;
    {
        SampleRateGuard rate(44100.0f);
        incr44.assign(TLParameter.table(T::FrqLogtoIncr), TLParameter.table(T::FrqLogtoIncr) + 4096);
        delay44.assign(TLParameter.table(T::FrqLogtoDelay), TLParameter.table(T::FrqLogtoDelay) + 4096);
    }
    SampleRateGuard rate(48000.0f);
    EXPECT_EQ(TLParameter.builtForRate(), 48000.0f);
    const sSegment* incr48 = TLParameter.table(T::FrqLogtoIncr);
    for (int k : {1, 100, 2650, 4000}) {
        const double expected = (incr44[k].slope * k + incr44[k].intercept) * 44100.0 / 48000.0;
        EXPECT_NEAR(incr48[k].slope * k + incr48[k].intercept, expected, expected * 1e-6) << k;
    }
    // Delay lengths grow by 48000/44100 before the - 0.5 (at positions below the 2047 limit).
    const sSegment* delay48 = TLParameter.table(T::FrqLogtoDelay);
    for (int k : {2000, 3000, 4000}) {
        const double d44 = delay44[k].slope * k + delay44[k].intercept + 0.5;
        const double d48 = delay48[k].slope * k + delay48[k].intercept + 0.5;
        EXPECT_NEAR(d48, d44 * 48000.0 / 44100.0, 0.01) << k;
    }
}

TEST(CTLParameter, RebuildKeepsThePreviousSetReadable) {
    // A reader that picked up the tables just before a rebuild may finish its block with them.
    const sSegment* before = TLParameter.table(T::AmpLogtoLin);
    const float value = before[512].slope * 512.0f + before[512].intercept;
    TLParameter.InitTransTables();
    EXPECT_FLOAT_EQ(before[512].slope * 512.0f + before[512].intercept, value);
    EXPECT_NE(TLParameter.table(T::AmpLogtoLin), before);
}

}  // namespace
