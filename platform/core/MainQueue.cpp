/*
 * Keeps two sources of work: timed entries in a vector under m_mutex, and realtime tasks linked
 * through their own next pointers into a lock-free stack. A pump first takes and runs the realtime
 * tasks, then moves the due entries out and runs them by deadline. Tasks run without m_mutex held,
 * so they may post or cancel. The queued flag of a realtime task guards its link: while it is set,
 * posting the task again leaves the link alone.
 */
#include "platform/core/MainQueue.h"

#include <algorithm>

#include "platform/core/HostClock.h"

namespace morv {

MainQueue& MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

MainQueue::Token MainQueue::enqueue(uint64_t dueNanos, Task task) {
    std::function<void()> wake;
    Token token;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        token = m_nextToken++;
        m_entries.push_back(Entry{token, dueNanos, std::move(task)});
        // Copied under the lock and called after it is released: a hook that comes back into the
        // queue would otherwise deadlock on m_mutex.
        wake = m_wake;
    }
    if (wake) wake();
    return token;
}

MainQueue::Token MainQueue::post(Task task) { return enqueue(hostClockNow(), std::move(task)); }

MainQueue::Token MainQueue::postAfter(double delaySeconds, Task task) {
    // With 0.0 as the first argument NaN becomes 0, as a negative delay does; 0.25 s adds
    // 250000000 ns.
    const double clamped = std::max(0.0, delaySeconds);
    return enqueue(hostClockNow() + static_cast<uint64_t>(clamped * 1e9), std::move(task));
}

bool MainQueue::cancel(Token token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [token](const Entry& e) { return e.token == token; });
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
}

void MainQueue::postRealtime(RealtimeTask* task) {
    // The exchange lets one poster through; others return while the task waits. The wake hook is
    // not called on this path, so the event loop is not told of the task.
    if (!task || task->queued.exchange(true, std::memory_order_acq_rel)) return;
    RealtimeTask* head = m_realtimeHead.load(std::memory_order_relaxed);
    do {
        task->next = head;
    } while (!m_realtimeHead.compare_exchange_weak(head, task, std::memory_order_release,
                                                   std::memory_order_relaxed));
}

int MainQueue::runRealtimeTasks() {
    const std::lock_guard<std::recursive_mutex> running(m_realtimeRun);
    // Takes the whole stack in one step, while posters go on with an empty one. Posted A, B, C, it
    // arrives as C, B, A, and pushing each onto m_realtimeTaken turns it round.
    RealtimeTask* list = m_realtimeHead.exchange(nullptr, std::memory_order_acquire);
    // The stack holds the newest first; run them in posting order.
    while (list) {
        RealtimeTask* next = list->next;
        list->next = m_realtimeTaken;
        m_realtimeTaken = list;
        list = next;
    }
    int count = 0;
    while (m_realtimeTaken) {
        RealtimeTask* task = m_realtimeTaken;
        m_realtimeTaken = task->next;
        task->next = nullptr;
        // Cleared before the call, so the task can post itself again; it is not touched after
        // run() returns.
        task->queued.store(false, std::memory_order_release);
        if (task->run) task->run(task->context);
        ++count;
    }
    return count;
}

void MainQueue::cancelRealtime(RealtimeTask* task) {
    if (!task) return;
    // Blocks while another thread's pump is inside its realtime tasks; on the pumping thread
    // itself the recursive lock lets the call through.
    const std::lock_guard<std::recursive_mutex> running(m_realtimeRun);
    // Taken by a pump of this thread that is running another task: it must not come to this one.
    for (RealtimeTask** link = &m_realtimeTaken; *link; link = &(*link)->next) {
        if (*link != task) continue;
        *link = task->next;
        task->next = nullptr;
        task->queued.store(false, std::memory_order_release);
        return;
    }
    if (!task->queued.load(std::memory_order_acquire)) return;
    // Take the whole list, drop the task, and push the others back in their order.
    RealtimeTask* list = m_realtimeHead.exchange(nullptr, std::memory_order_acquire);
    RealtimeTask* keep = nullptr;
    while (list) {
        RealtimeTask* next = list->next;
        if (list == task) {
            task->next = nullptr;
            task->queued.store(false, std::memory_order_release);
        } else {
            list->next = keep;
            keep = list;
        }
        list = next;
    }
    // Reversed once more: back to newest first. The kept tasks stay marked as queued all the
    // while, so no other thread posts one of them again (and rewrites its link) meanwhile.
    while (keep) {
        RealtimeTask* next = keep->next;
        RealtimeTask* head = m_realtimeHead.load(std::memory_order_relaxed);
        do {
            keep->next = head;
        } while (!m_realtimeHead.compare_exchange_weak(head, keep, std::memory_order_release,
                                                       std::memory_order_relaxed));
        keep = next;
    }
}

int MainQueue::pump(uint64_t nowNanos) {
    int count = runRealtimeTasks();
    std::vector<Entry> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Entries still waiting move to the front: at 100, deadlines 150, 90, 100 split into 150
        // and 90, 100, and the second part is taken out.
        auto split = std::stable_partition(m_entries.begin(), m_entries.end(),
                                           [nowNanos](const Entry& e) { return e.dueNanos > nowNanos; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(m_entries.end()));
        m_entries.erase(split, m_entries.end());
    }
    // Earlier deadlines first; posting order among equal deadlines.
    std::stable_sort(due.begin(), due.end(),
                     [](const Entry& a, const Entry& b) { return a.dueNanos < b.dueNanos; });
    for (Entry& e : due) e.task();
    return count + static_cast<int>(due.size());
}

int MainQueue::pump() { return pump(hostClockNow()); }

int64_t MainQueue::nanosUntilNextDue(uint64_t nowNanos) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty()) return -1;
    uint64_t earliest = m_entries.front().dueNanos;
    for (const Entry& e : m_entries) earliest = std::min(earliest, e.dueNanos);
    // Compared first because the unsigned difference would wrap for an overdue entry; at 100, a
    // deadline of 350 gives 250. Realtime tasks do not count here.
    return earliest <= nowNanos ? 0 : static_cast<int64_t>(earliest - nowNanos);
}

size_t MainQueue::pending() const {
    size_t realtime = 0;
    for (RealtimeTask* t = m_realtimeHead.load(std::memory_order_acquire); t; t = t->next) ++realtime;
    std::lock_guard<std::mutex> lock(m_mutex);
    return realtime + m_entries.size();
}

void MainQueue::setWakeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(hook);
}

void MainQueue::clear() {
    RealtimeTask* list = m_realtimeHead.exchange(nullptr, std::memory_order_acquire);
    while (list) {
        RealtimeTask* next = list->next;
        list->next = nullptr;
        // Without this reset a dropped task would still look queued and postRealtime() would
        // ignore it.
        list->queued.store(false, std::memory_order_release);
        list = next;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

}  // namespace morv
