#pragma once
// CPublishedTable: a table that the render thread reads while another thread rebuilds it.
//
// The table lives in a fixed ring of buffers allocated once with the object; nothing is
// allocated, resized or freed afterwards, so even a stale pointer stays valid memory. A
// rebuild fills the ring's oldest buffer aside and publishes it with one atomic pointer
// swap. The buffer it fills was replaced as the current table at least kBuffers - 1
// publishes earlier, and the rebuild waits until that was at least `reuseNanos` ago: a
// render block that picked the pointer up before the swap has long finished with it.
// The render thread only ever loads the pointer (get); it never allocates, locks or waits.
// Rebuilds of one table are serialised; the waiting happens on the rebuilding thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class CPublishedTable {
  public:
    static constexpr int kBuffers = 4;
    // Far longer than a render block holds a table (32 frames: under a millisecond at
    // 44.1 kHz, 32 ms at the lowest rate the engine accepts).
    static constexpr uint64_t kReuseNanos = 50'000'000ull;

    // Starts with a zeroed table of `floats` values.
    explicit CPublishedTable(size_t floats, uint64_t reuseNanos = kReuseNanos);
    CPublishedTable(const CPublishedTable&) = delete;
    CPublishedTable& operator=(const CPublishedTable&) = delete;

    // Render side: the current table.
    const float* get() const { return m_current.load(std::memory_order_acquire); }
    size_t size() const { return m_size; }

    // Writer side (never the render thread): `fill(float* table)` writes the new table into a
    // zeroed buffer that no reader uses, which then becomes current. Returns the new table.
    template <typename Fill>
    const float* rebuild(Fill&& fill) {
        std::lock_guard<std::mutex> lock(m_mutex);
        float* next = takeOldest();
        fill(next);
        return publish(next);
    }

    // How many rebuilds had to wait for a buffer to age (a measure, for tests).
    unsigned waits() const { return m_waits.load(std::memory_order_relaxed); }

  private:
    float* takeOldest();
    const float* publish(float* next);

    const size_t m_size;
    const uint64_t m_reuseNanos;
    std::unique_ptr<float[]> m_storage;
    int m_index = 0;                       // ring position of the current table
    uint64_t m_replacedAt[kBuffers] = {};  // when each buffer stopped being current
    std::atomic<float*> m_current;
    std::atomic<unsigned> m_waits{0};
    std::mutex m_mutex;  // writers only
};
