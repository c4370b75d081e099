#pragma once
// The main queue: work handed to the main thread, now or after a delay.
//
// Any thread may post. Whoever owns the main thread drains the queue: the programs from
// their event loop (they install a wake-up hook so the loop knows there is work), the
// tests by calling pump() by hand with a clock of their choosing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace morv {

// A task the render thread can hand to the main queue without allocating or locking. Its
// owner keeps it alive as long as it may be posted (and cancels it before going away).
// Posting a task that is already waiting does nothing: requests coalesce.
struct RealtimeTask {
    void (*run)(void* context) = nullptr;
    void* context = nullptr;
    std::atomic<bool> queued{false};
    RealtimeTask* next = nullptr;
};

class MainQueue {
public:
    using Task = std::function<void()>;
    using Token = uint64_t;

    // The process-wide queue.
    static MainQueue& shared();

    // Runs `task` at the next pump.
    Token post(Task task);
    // Runs `task` at the first pump at least `delaySeconds` after now.
    Token postAfter(double delaySeconds, Task task);
    // Lock-free and allocation-free: safe on the render thread. Runs at the next pump.
    void postRealtime(RealtimeTask* task);
    // Makes sure `task` will not run: removes it when it waits, and waits for a pump on
    // another thread that has it running or about to run. Never on the render thread.
    void cancelRealtime(RealtimeTask* task);

    // Drops a task that has not run yet; returns false when it already ran or never existed.
    bool cancel(Token token);

    // Runs every task that is due at `nowNanos` (tasks posted while pumping wait for the
    // next pump). Returns the number of tasks run.
    int pump(uint64_t nowNanos);
    int pump();

    // Nanoseconds until the earliest delayed task is due, or -1 when none waits.
    int64_t nanosUntilNextDue(uint64_t nowNanos) const;
    size_t pending() const;

    // Called (from the posting thread) whenever a task is posted; the event loop uses it.
    void setWakeHook(std::function<void()> hook);

    // Forgets every pending task (tests start from a clean queue).
    void clear();

private:
    struct Entry {
        Token token;
        uint64_t dueNanos;
        Task task;
    };
    Token enqueue(uint64_t dueNanos, Task task);

    int runRealtimeTasks();

    std::atomic<RealtimeTask*> m_realtimeHead{nullptr};
    // Held while a pump runs the realtime tasks it took, which wait in m_realtimeTaken: a
    // plugin instance pumps on its host's worker thread while another one goes away on the
    // host's main thread. Recursive: a task may cancel another one.
    std::recursive_mutex m_realtimeRun;
    RealtimeTask* m_realtimeTaken = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_nextToken = 1;
    std::function<void()> m_wake;
};

}  // namespace morv
