// Ticking the oversampling filter four samples at a time must give exactly what four single
// ticks give, output and histories alike: the oversampled voice stages and effects rely on it.
#include <gtest/gtest.h>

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

}  // namespace
