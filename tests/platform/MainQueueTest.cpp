// The main queue: immediate and delayed tasks, cancelling, and the render thread's
// lock-free, coalescing posts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/HostClock.h"
#include "platform/core/MainQueue.h"

namespace {

using morv::MainQueue;
using morv::RealtimeTask;

constexpr uint64_t kSecond = 1000000000ull;

TEST(MainQueue, RunsDueTasksInDeadlineThenPostingOrder) {
    MainQueue q;
    std::vector<int> order;
    q.postAfter(0.2, [&] { order.push_back(3); });
    q.post([&] { order.push_back(1); });
    q.postAfter(0.1, [&] { order.push_back(2); });
    q.post([&] { order.push_back(11); });

    const uint64_t now = morv::hostClockNow();
    EXPECT_EQ(q.pump(now), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 11}));
    EXPECT_GT(q.nanosUntilNextDue(now), 0);
    EXPECT_EQ(q.pump(now + kSecond), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 3}));
    EXPECT_EQ(q.nanosUntilNextDue(now), -1);
}

TEST(MainQueue, CancelledTaskNeverRuns) {
    MainQueue q;
    bool ran = false;
    const auto token = q.postAfter(0.1, [&] { ran = true; });
    EXPECT_TRUE(q.cancel(token));
    EXPECT_FALSE(q.cancel(token));
    q.pump(morv::hostClockNow() + kSecond);
    EXPECT_FALSE(ran);
}

TEST(MainQueue, TasksPostedWhilePumpingWaitForTheNextPump) {
    MainQueue q;
    int runs = 0;
    q.post([&] {
        ++runs;
        q.post([&] { ++runs; });
    });
    q.pump(UINT64_MAX);
    EXPECT_EQ(runs, 1);
    q.pump(UINT64_MAX);
    EXPECT_EQ(runs, 2);
}

TEST(MainQueue, WakeHookHearsEveryPost) {
    MainQueue q;
    int wakes = 0;
    q.setWakeHook([&] { ++wakes; });
    q.post([] {});
    q.postAfter(1.0, [] {});
    EXPECT_EQ(wakes, 2);
}

struct Counter {
    int runs = 0;
    RealtimeTask task;
    Counter() {
        task.run = [](void* self) { ++static_cast<Counter*>(self)->runs; };
        task.context = this;
    }
};

TEST(MainQueueRealtime, PostsCoalesceUntilTheyRun) {
    MainQueue q;
    Counter a, b;
    q.postRealtime(&a.task);
    q.postRealtime(&a.task);
    q.postRealtime(&b.task);
    EXPECT_EQ(q.pending(), 2u);
    EXPECT_EQ(q.pump(0), 2);
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 1);
    q.postRealtime(&a.task);  // once run, it can be posted again
    q.pump(0);
    EXPECT_EQ(a.runs, 2);
}

TEST(MainQueueRealtime, CancelRemovesOnlyThatTask) {
    MainQueue q;
    Counter a, b, c;
    q.postRealtime(&a.task);
    q.postRealtime(&b.task);
    q.postRealtime(&c.task);
    q.cancelRealtime(&b.task);
    q.pump(0);
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 0);
    EXPECT_EQ(c.runs, 1);
}

TEST(MainQueueRealtime, ManyThreadsPostingLoseNothing) {
    MainQueue q;
    constexpr int kThreads = 4;
    std::vector<Counter> counters(kThreads * 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 16; ++i) q.postRealtime(&counters[t * 16 + i].task);
        });
    }
    int ran = 0;
    for (auto& th : threads) th.join();
    ran += q.pump(0);
    EXPECT_EQ(ran, kThreads * 16);
    for (const Counter& c : counters) EXPECT_EQ(c.runs, 1);
}

// Plugin instances pump the shared queue on their hosts' worker threads while another instance
// goes away on the host's main thread and frees its tasks as soon as cancelRealtime returns:
// by then the task must neither be running nor be about to run in a pump already under way.
TEST(MainQueueRealtime, CancelWaitsForAPumpOnAnotherThread) {
    struct Watched {
        RealtimeTask task;
        std::atomic<int> runs{0};
        std::atomic<bool> running{false};
        std::atomic<bool>* release = nullptr;  // the first task holds its pump until this is set
    };
    const auto run = [](void* context) {
        auto& w = *static_cast<Watched*>(context);
        w.running = true;
        ++w.runs;
        // Long enough for a cancel that does not wait to return meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (w.release && !*w.release && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        w.running = false;
    };
    for (const int cancelled : {0, 1}) {  // the task that runs, the task waiting behind it
        MainQueue q;
        std::atomic<bool> release{false};
        Watched tasks[2];
        tasks[0].release = &release;
        for (Watched& w : tasks) {
            w.task.run = run;
            w.task.context = &w;
            q.postRealtime(&w.task);
        }
        std::thread pump([&] { q.pump(0); });
        while (!tasks[0].running) std::this_thread::yield();
        q.cancelRealtime(&tasks[cancelled].task);
        const bool stillRunning = tasks[cancelled].running;
        const int runsAtCancel = tasks[cancelled].runs;
        release = true;
        pump.join();
        EXPECT_FALSE(stillRunning) << cancelled;
        EXPECT_EQ(tasks[cancelled].runs, runsAtCancel) << cancelled;
    }
}

}  // namespace
