// Publishing rebuilt tables without touching what a reader may hold.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "dsp/CPublishedTable.h"
#include "platform/core/HostClock.h"

namespace {

TEST(CPublishedTable, StartsZeroedAndSwapsOnRebuild) {
    CPublishedTable t(16);
    const float* first = t.get();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(first[i], 0.0f);
    const float* published = t.rebuild([](float* table) { table[3] = 7.0f; });
    EXPECT_EQ(t.get(), published);
    EXPECT_NE(published, first);
    EXPECT_EQ(t.get()[3], 7.0f);
    EXPECT_EQ(first[3], 0.0f);  // the table a reader held is untouched
}

TEST(CPublishedTable, RebuildsCycleThroughAFixedRingOfZeroedBuffers) {
    CPublishedTable t(8, 0);
    std::set<const float*> seen{t.get()};
    for (int i = 1; i <= 3 * CPublishedTable::kBuffers; ++i) {
        const float* p = t.rebuild([i](float* table) {
            for (int k = 0; k < 8; ++k) EXPECT_EQ(table[k], 0.0f);  // no leftovers
            table[0] = static_cast<float>(i);
        });
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(CPublishedTable::kBuffers));
}

TEST(CPublishedTable, ABufferIsRefilledOnlyAfterItHasAged) {
    const uint64_t reuse = 30'000'000;  // 30 ms
    CPublishedTable t(4, reuse);
    const float* held = t.get();
    const uint64_t start = morv::hostClockNow();
    // The first kBuffers - 1 rebuilds use buffers nobody has read; the next one comes back to
    // the table that was current at the start and must wait until that was replaced long ago.
    for (int i = 0; i < CPublishedTable::kBuffers; ++i) t.rebuild([](float*) {});
    EXPECT_EQ(t.get(), held);
    EXPECT_GE(morv::hostClockNow() - start, reuse);
    EXPECT_EQ(t.waits(), 1u);
}

// The promise holds for a reader that is done with a table within the reuse time, as a render
// block is: a scan that the scheduler stretched past it (a loaded machine running the tests
// side by side) may see the buffer refilled, and is not counted.
TEST(CPublishedTable, ReadersAlwaysSeeACompleteTable) {
    constexpr int kSize = 4096;
    constexpr uint64_t kReuse = 50'000'000;
    CPublishedTable t(kSize, kReuse);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const uint64_t took = morv::hostClockNow();
            const float* table = t.get();
            const float first = table[0];
            for (int i = 1; i < kSize; ++i)
                if (table[i] != first) {
                    if (morv::hostClockNow() - took < kReuse) torn.fetch_add(1);
                    break;
                }
        }
    });
    for (int gen = 1; gen <= 24; ++gen)
        t.rebuild([gen](float* table) {
            for (int i = 0; i < kSize; ++i) table[i] = static_cast<float>(gen);
        });
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(t.get()[kSize - 1], 24.0f);
}

}  // namespace
