// The output FIFO: whatever the sequence of device period sizes, the frames that leave are
// exactly the frames of 32-frame rendering, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/AudioFifo.h"
#include "engine/iEngine.h"
#include "support/TempDir.h"

namespace {

// Plays the same chord through two fresh engines, once straight in blocks of 32 frames and once
// through the FIFO in the periods a test asks for, and compares the two outputs. Both paths go
// through an `EngineRenderer`, which seeds the random generator before it builds its engine, so a
// difference can only come from how the FIFO cuts and joins the frames. The total is a multiple of
// 32, so the direct render ends on a whole block.
constexpr uint32_t kTotal = 32 * 600;

// An engine playing a chord, rendered through the FIFO; counts the requests it gets.
struct EngineRenderer : AudioFifo::Renderer {
    EngineRenderer() {
        std::srand(7);  // the synth's random sources start alike in every run
        engine = std::make_unique<CEngine>();
        for (int note : {48, 55, 64}) engine->noteOn(0, note, 100);
    }
    void render(float* left, float* right, uint32_t count) override {
        EXPECT_EQ(count % 32, 0u);
        EXPECT_LE(count, AudioFifo::kMaxSlice);
        largest = std::max(largest, count);
        engine->renderHostBuffer(left, right, count);
    }
    std::unique_ptr<CEngine> engine;
    uint32_t largest = 0;
};

struct Output {
    std::vector<float> left, right;
};

Output reference() {
    EngineRenderer renderer;
    Output out{std::vector<float>(kTotal), std::vector<float>(kTotal)};
    for (uint32_t at = 0; at < kTotal; at += 32) renderer.render(&out.left[at], &out.right[at], 32);
    return out;
}

Output throughFifo(const std::vector<uint32_t>& periods, uint32_t* largestRequest = nullptr) {
    EngineRenderer renderer;
    auto fifo = std::make_unique<AudioFifo>();
    Output out{std::vector<float>(kTotal), std::vector<float>(kTotal)};
    uint32_t at = 0;
    for (size_t i = 0; at < kTotal; ++i) {
        // The last period is cut to what is left, so no pull writes past the output. With periods
        // 9000 and 12345 the second pull takes 19200 - 9000 = 10200 frames.
        const uint32_t n = std::min(periods[i % periods.size()], kTotal - at);
        fifo->pull(&out.left[at], &out.right[at], n, renderer);
        // Less than one block may stay behind. A first period of 100 needs four blocks, 128
        // frames, and leaves 28 for the next pull.
        EXPECT_LT(fifo->buffered(), 32u);
        at += n;
    }
    if (largestRequest) *largestRequest = renderer.largest;
    return out;
}

class AudioFifoPeriods : public ::testing::TestWithParam<std::vector<uint32_t>> {
protected:
    TempDir dir;
};

TEST_P(AudioFifoPeriods, OutputIsIdenticalTo32FrameRendering) {
    const Output ref = reference();
    // Two silent renders would compare equal and prove nothing, hence the check for sound first.
    ASSERT_GT(*std::max_element(ref.left.begin(), ref.left.end()), 0.01f);  // the chord sounds
    const Output out = throughFifo(GetParam());
    // Compared without a tolerance: a single lost, repeated or shifted frame fails.
    EXPECT_EQ(out.left, ref.left);
    EXPECT_EQ(out.right, ref.right);
}

std::vector<uint32_t> seededRandomPeriods() {
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(2026);
    std::uniform_int_distribution<uint32_t> size(1, 700);
    std::vector<uint32_t> periods(200);
    for (uint32_t& p : periods) p = size(random);
    return periods;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, AudioFifoPeriods,
    ::testing::Values(std::vector<uint32_t>{16}, std::vector<uint32_t>{48}, std::vector<uint32_t>{100},
                      std::vector<uint32_t>{256}, std::vector<uint32_t>{4096},
                      std::vector<uint32_t>{16, 7, 1, 31, 33, 64, 5},  // sizes below one step mixed in
                      seededRandomPeriods()));

TEST(AudioFifo, PeriodsLongerThanTheRowsAreServedInSlices) {
    TempDir dir;
    const Output ref = reference();
    uint32_t largest = 0;
    const Output out = throughFifo({9000, 12345}, &largest);
    EXPECT_EQ(out.left, ref.left);
    EXPECT_EQ(out.right, ref.right);
    EXPECT_LE(largest, AudioFifo::kMaxSlice);
}

}  // namespace
