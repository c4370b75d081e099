// Ticking the oversampling filter four samples at a time must give exactly what four single
// ticks give, output and histories alike: the oversampled voice stages and effects rely on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "engine/CIIRFilter.h"

namespace {

TEST(CIIRFilterBlock, FourAtATimeEqualsFourSingleTicksForEverySet) {
    for (int set = 0; set < CIIRFilter::kSets; ++set) {
        CIIRFilter single, block;
        single.init(set);
        block.init(set);
        std::mt19937 rng(static_cast<unsigned>(set) + 3u);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int n = 0; n < 2000; ++n) {
            // Zero-stuffed like the oversampling loops, and now and then four live samples.
            float in[4] = {value(rng), 0.0f, 0.0f, 0.0f};
            if (n % 7 == 0) in[1] = in[2] = in[3] = value(rng);
            float expected[4];
            for (int k = 0; k < 4; ++k) expected[k] = single.tick(in[k]);
            block.tickBlock(in, in);
            for (int k = 0; k < 4; ++k) ASSERT_EQ(in[k], expected[k]) << "set " << set << ", block " << n;
        }
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(block.xv[k], single.xv[k]);
            EXPECT_EQ(block.yv[k], single.yv[k]);
        }
    }
}

// The same bits, signs of zeros included: a bitwise compare.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CIIRFilterBlock, ZeroStuffedAndDecimatingFormsEqualTheFullTicksBitForBit) {
    for (int set = 0; set < CIIRFilter::kSets; ++set) {
        CIIRFilter full, stuffed, fullOut, decimating;
        for (CIIRFilter* f : {&full, &stuffed, &fullOut, &decimating}) f->init(set);
        std::mt19937 rng(static_cast<unsigned>(set) + 11u);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int n = 0; n < 3000; ++n) {
            // Silence of both zero signs first and now and then: a sum of zeros must come out
            // with the sign the full form gives it.
            float x = value(rng);
            if (n < 40 || n % 97 < 5) x = (n % 2) ? -0.0f : 0.0f;
            float expected[4] = {x, 0.0f, 0.0f, 0.0f};
            full.tickBlock(expected, expected);
            float got[4];
            stuffed.interpolate(x, got);
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(sameBits(got[k], expected[k])) << "set " << set << ", block " << n << ", tick " << k;

            float decimated[4];
            fullOut.tickBlock(expected, decimated);
            ASSERT_TRUE(sameBits(decimating.decimate(expected), decimated[3])) << "set " << set << ", block " << n;
        }
        for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(sameBits(stuffed.xv[k], full.xv[k])) << k;
            EXPECT_TRUE(sameBits(stuffed.yv[k], full.yv[k])) << k;
            EXPECT_TRUE(sameBits(decimating.yv[k], fullOut.yv[k])) << k;
        }
    }
}

TEST(CIIRFilterBlock, TwoFiltersInterpolatedTogetherEachGetWhatTheyGetAlone) {
    for (int set = 0; set < CIIRFilter::kSets; ++set) {
        // Different designs in the two lanes: each lane must use its own filter's coefficients.
        CIIRFilter f, g, aloneF, aloneG;
        f.init(set);
        aloneF.init(set);
        g.init((set + 1) % CIIRFilter::kSets);
        aloneG.init((set + 1) % CIIRFilter::kSets);
        std::mt19937 rng(static_cast<unsigned>(set) + 23u);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int n = 0; n < 3000; ++n) {
            float xf = value(rng), xg = value(rng);
            if (n < 40 || n % 89 < 6) xf = (n % 2) ? -0.0f : 0.0f;
            if (n % 61 < 4) xg = (n % 3) ? 0.0f : -0.0f;
            float outF[4], outG[4], expectedF[4], expectedG[4];
            CIIRFilter::interpolatePair(f, g, xf, xg, outF, outG);
            aloneF.interpolate(xf, expectedF);
            aloneG.interpolate(xg, expectedG);
            for (int k = 0; k < 4; ++k) {
                ASSERT_TRUE(sameBits(outF[k], expectedF[k])) << "set " << set << ", block " << n << ", tick " << k;
                ASSERT_TRUE(sameBits(outG[k], expectedG[k])) << "set " << set << ", block " << n << ", tick " << k;
            }
        }
        for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(sameBits(f.xv[k], aloneF.xv[k]) && sameBits(f.yv[k], aloneF.yv[k])) << k;
            EXPECT_TRUE(sameBits(g.xv[k], aloneG.xv[k]) && sameBits(g.yv[k], aloneG.yv[k])) << k;
        }
    }
}

// The stereo pair must give each lane what a filter of its own gives that channel: the
// zero-stuffed interpolation against the full ticks, the decimation of shaped input (four
// live values) against decimate(), over runs of signed-zero silence and a loud signal.
TEST(CIIRFilterBlock, StereoPairGivesEachLaneWhatASingleFilterGivesIt) {
    for (int set = 0; set < CIIRFilter::kSets; ++set) {
        CIIRFilterPair up, down;
        up.init(set);
        down.init(set);
        CIIRFilter upL, upR, downL, downR;
        for (CIIRFilter* f : {&upL, &upR, &downL, &downR}) f->init(set);
        std::mt19937 rng(static_cast<unsigned>(set) + 37u);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int n = 0; n < 3000; ++n) {
            float l = value(rng), r = 8.0f * value(rng);
            if (n < 40 || n % 89 < 6) l = (n % 2) ? -0.0f : 0.0f;
            if (n % 61 < 4) r = (n % 3) ? 0.0f : -0.0f;
            float outL[4], outR[4];
            up.interpolate(l, r, outL, outR);
            float expectedL[4] = {l, 0.0f, 0.0f, 0.0f}, expectedR[4] = {r, 0.0f, 0.0f, 0.0f};
            upL.tickBlock(expectedL, expectedL);
            upR.tickBlock(expectedR, expectedR);
            for (int k = 0; k < 4; ++k) {
                ASSERT_TRUE(sameBits(outL[k], expectedL[k])) << "set " << set << ", block " << n << ", tick " << k;
                ASSERT_TRUE(sameBits(outR[k], expectedR[k])) << "set " << set << ", block " << n << ", tick " << k;
            }
            // Shaped input: live in every tick, silent of either sign now and then.
            if (n % 53 < 5) outL[1] = outL[3] = -0.0f;
            float yl = 0.0f, yr = 0.0f;
            down.decimate(outL, outR, yl, yr);
            ASSERT_TRUE(sameBits(yl, downL.decimate(outL))) << "set " << set << ", block " << n;
            ASSERT_TRUE(sameBits(yr, downR.decimate(outR))) << "set " << set << ", block " << n;
        }
        for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(sameBits(up.xv[k][0], upL.xv[k]) && sameBits(up.xv[k][1], upR.xv[k])) << k;
            EXPECT_TRUE(sameBits(up.yv[k][0], upL.yv[k]) && sameBits(up.yv[k][1], upR.yv[k])) << k;
            EXPECT_TRUE(sameBits(down.xv[k][0], downL.xv[k]) && sameBits(down.xv[k][1], downR.xv[k])) << k;
            EXPECT_TRUE(sameBits(down.yv[k][0], downL.yv[k]) && sameBits(down.yv[k][1], downR.yv[k])) << k;
        }
    }
}

// Equal bits, or NaN where the full form gives NaN: which NaN a sum passes on is the
// compiler's choice of operand order, and optimised and debug builds choose differently.
bool sameBitsOrNaN(double got, double expected) {
    return std::isnan(expected) ? std::isnan(got) : sameBits(got, expected);
}

// Extreme samples (subnormal, huge, infinite, NaN) among ordinary ones, the histories cleared
// now and then so that the filters leave NaN again: the two-ticks-per-pair feedback must
// round, overflow and propagate exactly as the full ticks do.
TEST(CIIRFilterBlock, FourTickFormsEqualTheFullTicksOnExtremeSamples) {
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[] = {1e-40f, -1e-40f, 1e30f, -3e38f, 3e38f, inf, -inf,
                              std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f};
    for (int set = 0; set < CIIRFilter::kSets; ++set) {
        CIIRFilter full, stuffed, fullOut, decimating, pairF, pairG;
        std::mt19937 rng(static_cast<unsigned>(set) + 41u);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int n = 0; n < 4000; ++n) {
            if (n % 500 == 0) {
                for (CIIRFilter* f : {&full, &stuffed, &fullOut, &decimating, &pairF, &pairG}) f->init(set);
            }
            const bool extreme = n % 500 > 200 && n % 37 == 0;
            float x = extreme ? extremes[(n / 37) % std::size(extremes)] : value(rng);
            float expected[4] = {x, 0.0f, 0.0f, 0.0f};
            full.tickBlock(expected, expected);
            float got[4], gotF[4], gotG[4];
            stuffed.interpolate(x, got);
            CIIRFilter::interpolatePair(pairF, pairG, x, x, gotF, gotG);
            for (int k = 0; k < 4; ++k) {
                ASSERT_TRUE(sameBitsOrNaN(got[k], expected[k])) << "set " << set << ", block " << n << ", tick " << k;
                ASSERT_TRUE(sameBitsOrNaN(gotF[k], expected[k]) && sameBitsOrNaN(gotG[k], expected[k]))
                    << "set " << set << ", block " << n << ", tick " << k;
            }

            float in[4] = {value(rng), value(rng), value(rng), value(rng)};
            if (extreme) in[n % 4] = x;
            float decimated[4];
            fullOut.tickBlock(in, decimated);
            ASSERT_TRUE(sameBitsOrNaN(decimating.decimate(in), decimated[3])) << "set " << set << ", block " << n;
            for (int k = 0; k < 7; ++k) {
                ASSERT_TRUE(sameBitsOrNaN(stuffed.yv[k], full.yv[k]) && sameBitsOrNaN(pairF.yv[k], full.yv[k]))
                    << "set " << set << ", block " << n << ", cell " << k;
                ASSERT_TRUE(sameBitsOrNaN(decimating.yv[k], fullOut.yv[k])) << "set " << set << ", block " << n;
                ASSERT_TRUE(sameBitsOrNaN(decimating.xv[k], fullOut.xv[k])) << "set " << set << ", block " << n;
            }
        }
    }
}

// Four voices in the lanes of one filter quad, each lane with another design: every lane must
// get what its own filter's interpolate() and decimate() give it, through signed zeros, runs of
// silence and extreme samples, histories included.
TEST(CIIRFilterBlock, QuadGivesEachLaneWhatItsOwnFilterGivesIt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[] = {1e-40f, -1e-40f, 1e30f, -3e38f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    CIIRFilter up[4], down[4], aloneUp[4], aloneDown[4];
    CIIRFilterQuad upQuad, downQuad;
    std::mt19937 rng(59u);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int n = 0; n < 4000; ++n) {
        if (n % 1000 == 0) {
            for (int g = 0; g < 4; ++g) {
                const int set = (g + n / 1000) % CIIRFilter::kSets;
                for (CIIRFilter* f : {&up[g], &down[g], &aloneUp[g], &aloneDown[g]}) f->init(set);
            }
            upQuad.load({&up[0], &up[1], &up[2], &up[3]});
            downQuad.load({&down[0], &down[1], &down[2], &down[3]});
        }
        CIIRFilterQuad::Floats x;
        for (int g = 0; g < 4; ++g) {
            x[g] = value(rng);
            if (n % 89 < 6 + g) x[g] = (n + g) % 2 ? -0.0f : 0.0f;
            if (n % 1000 > 600 && (n + 13 * g) % 41 == 0) x[g] = extremes[(n / 41 + g) % std::size(extremes)];
        }
        CIIRFilterQuad::Floats outQuad[4];
        upQuad.interpolate(x, outQuad);
        CIIRFilterQuad::Floats decimatedQuad = downQuad.decimate(outQuad);
        for (int g = 0; g < 4; ++g) {
            float expected[4];
            aloneUp[g].interpolate(x[g], expected);
            for (int t = 0; t < 4; ++t)
                ASSERT_TRUE(sameBitsOrNaN(outQuad[t][g], expected[t])) << "voice " << g << ", block " << n << ", tick " << t;
            ASSERT_TRUE(sameBitsOrNaN(decimatedQuad[g], aloneDown[g].decimate(expected)))
                << "voice " << g << ", block " << n;
        }
    }
    CIIRFilter* const ups[4] = {&up[0], &up[1], &up[2], &up[3]};
    CIIRFilter* const downs[4] = {&down[0], &down[1], &down[2], &down[3]};
    upQuad.keep(ups, 4);
    downQuad.keep(downs, 3);
    for (int g = 0; g < 4; ++g) {
        for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(sameBitsOrNaN(up[g].xv[k], aloneUp[g].xv[k]) && sameBitsOrNaN(up[g].yv[k], aloneUp[g].yv[k]));
            if (g < 3) {
                EXPECT_TRUE(sameBitsOrNaN(down[g].xv[k], aloneDown[g].xv[k]) &&
                            sameBitsOrNaN(down[g].yv[k], aloneDown[g].yv[k]));
            }
        }
    }
    // keep() leaves the filters past its count as they were.
    EXPECT_TRUE(sameBits(down[3].yv[6], 0.0));
}

}  // namespace
