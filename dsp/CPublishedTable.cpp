/*
 * Carries out the writer's half of the table swap: takeOldest waits for and zeroes a buffer,
 * publish makes it current. Both need the mutex that rebuild holds, since the ring index and
 * timestamps are plain members.
 */
#include "dsp/CPublishedTable.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/HostClock.h"

CPublishedTable::CPublishedTable(size_t floats, uint64_t reuseNanos)
    : m_size(floats),
      m_reuseNanos(reuseNanos),
      m_storage(new float[floats * kBuffers]()),
      m_current(m_storage.get()) {}

float* CPublishedTable::takeOldest() {
    const int next = (m_index + 1) % kBuffers;
    // Zero marks a buffer that was never replaced, so the first three rebuilds need no wait.
    if (m_replacedAt[next] != 0) {
        const uint64_t now = morv::hostClockNow();
        const uint64_t age = now - m_replacedAt[next];
        if (age < m_reuseNanos) {
            m_waits.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::nanoseconds(m_reuseNanos - age));
        }
    }
    float* buffer = m_storage.get() + static_cast<size_t>(next) * m_size;
    std::fill(buffer, buffer + m_size, 0.0f);
    return buffer;
}

const float* CPublishedTable::publish(float* next) {
    m_current.store(next, std::memory_order_release);
    // Kept at 1 or more, because 0 means never replaced.
    m_replacedAt[m_index] = std::max<uint64_t>(morv::hostClockNow(), 1);
    m_index = (m_index + 1) % kBuffers;
    return next;
}
