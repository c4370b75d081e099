/*
 * Runs work either at the start of a render call or on the asker's thread with rendering shut out.
 * An asker publishes a function and its context, marks the state asked and polls; enter() claims
 * the work by compare-exchange, runs it and marks it done. If no live render thread claims it, the
 * asker withdraws it and closes the gate instead. Each enter() that returns true must be paired
 * with leave().
 */
#include "engine/RenderGate.h"

#include <algorithm>
#include <chrono>

namespace morv {

namespace {

// This thread is inside a render call, or runs work of the gate: work it asks for runs at once.
thread_local bool t_mayRunAtOnce = false;

}  // namespace

int64_t RenderGate::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool RenderGate::insideRenderCall() const {
    return m_rendering.load() && m_renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool RenderGate::enter() {
    m_rendering.store(true);
    if (m_closed.load()) {
        m_rendering.store(false);
        return false;
    }
    t_mayRunAtOnce = true;
    m_renderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const int64_t t = now();
    const int64_t last = m_enteredAt.exchange(t, std::memory_order_relaxed);
    // The first call has no predecessor, so the period stays 0 and only the slack counts.
    if (last != 0)
        m_period.store(std::clamp<int64_t>(t - last, 0, kLongestPeriodNanoseconds),
                       std::memory_order_relaxed);
    int asked = kAsked;
    if (m_state.load(std::memory_order_acquire) == kAsked &&
        m_state.compare_exchange_strong(asked, kTaken, std::memory_order_acq_rel)) {
        m_work(m_context);
        m_state.store(kDone, std::memory_order_release);
    }
    return true;
}

void RenderGate::leave() {
    t_mayRunAtOnce = false;
    m_rendering.store(false);
}

// With calls 10 ms apart the patience is 2 * 10 + 20 = 40 ms; the clamped period caps it at 520
// ms.
bool RenderGate::renderThreadLive() const {
    const int64_t patience = 2 * m_period.load(std::memory_order_relaxed) + kSlackNanoseconds;
    return now() - m_enteredAt.load(std::memory_order_relaxed) <= patience;
}

// The last render thread must not hand work to itself: it would sleep here waiting for its own
// next call.
bool RenderGate::renderedElsewhereLately() const {
    return m_renderThread.load(std::memory_order_relaxed) != std::this_thread::get_id() && renderThreadLive();
}

void RenderGate::run(Work work, void* context) {
    runOutsideRender(work, context, true);
}

void RenderGate::runClosed(Work work, void* context) {
    runOutsideRender(work, context, false);
}

void RenderGate::runOutsideRender(Work work, void* context, bool mayHandOver) {
    // Nested work has to return before the lock, since m_askers is not recursive and the closed
    // path would wait for this thread's own render call.
    if (t_mayRunAtOnce) {
        work(context);
        return;
    }
    std::lock_guard<std::mutex> lock(m_askers);
    if (mayHandOver && renderedElsewhereLately() && handOver(work, context)) return;
    runWithGateClosed(work, context);
}

bool RenderGate::handOver(Work work, void* context) {
    m_work = work;
    m_context = context;
    m_state.store(kAsked, std::memory_order_release);
    while (m_state.load(std::memory_order_acquire) != kDone) {
        if (!renderThreadLive()) {
            int asked = kAsked;
            // Losing this exchange means the context is in use, so the asker must keep waiting
            // even past the patience.
            if (m_state.compare_exchange_strong(asked, kIdle, std::memory_order_acq_rel)) return false;
            // Taken just now: it is running on the render thread.
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    m_state.store(kIdle, std::memory_order_relaxed);
    return true;
}

void RenderGate::runWithGateClosed(Work work, void* context) {
    m_closed.store(true);
    // A render call that entered before the gate closed finishes its buffer first.
    while (m_rendering.load()) std::this_thread::yield();
    // The destructor reopens the gate even when the work throws.
    struct Reopen {
        RenderGate& gate;
        ~Reopen() {
            t_mayRunAtOnce = false;
            gate.m_closed.store(false);
        }
    } reopen{*this};
    t_mayRunAtOnce = true;
    work(context);
}

}  // namespace morv
