// Work that must not run under a render call: handed to a live render thread, run with the
// gate closed when there is none, run at once inside a call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/RenderGate.h"

namespace {

using morv::RenderGate;

// A render thread with short periods, counting the calls the gate refused.
class RenderThread {
  public:
    explicit RenderThread(RenderGate& gate) : m_gate(gate), m_thread([this] { loop(); }) {
        while (m_calls.load() == 0) std::this_thread::yield();
    }
    ~RenderThread() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::thread::id id() const { return m_thread.get_id(); }
    int refused() const { return m_refused.load(); }

  private:
    void loop() {
        while (!m_stop.load()) {
            if (m_gate.enter()) {
                m_gate.leave();
            } else {
                ++m_refused;
            }
            ++m_calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    RenderGate& m_gate;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_calls{0};
    std::atomic<int> m_refused{0};
    std::thread m_thread;
};

TEST(RenderGate, WorkAskedWhileAnotherThreadRendersRunsThereAndSilencesNoCall) {
    RenderGate gate;
    RenderThread render(gate);
    int ranThere = 0;
    for (int k = 0; k < 50; ++k) {
        gate.run([&] { ranThere += std::this_thread::get_id() == render.id(); });
    }
    render.stop();
    EXPECT_EQ(ranThere, 50);
    EXPECT_EQ(render.refused(), 0);
}

TEST(RenderGate, WithoutALiveRenderThreadWorkRunsHereWhileCallsAreRefused) {
    RenderGate gate;
    ASSERT_TRUE(gate.enter());  // this thread rendered last: not another live render thread
    gate.leave();
    bool ran = false;
    bool callRefused = false;
    gate.run([&] {
        ran = true;
        std::thread call([&] { callRefused = !gate.enter(); });
        call.join();
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(callRefused);
    EXPECT_TRUE(gate.enter()) << "the gate opens again";
    gate.leave();
}

TEST(RenderGate, WorkAskedInsideARenderCallOrInsideWorkRunsAtOnce) {
    RenderGate gate;
    ASSERT_TRUE(gate.enter());
    int ran = 0;
    gate.run([&] { ++ran; });
    gate.runClosed([&] { ++ran; });
    gate.leave();
    gate.run([&] { gate.run([&] { ++ran; }); });
    EXPECT_EQ(ran, 3);
}

TEST(RenderGate, AnAskerTakesTheWorkBackFromARenderThreadThatStopped) {
    RenderGate gate;
    RenderThread render(gate);
    render.stop();  // it entered just now, so it still counts as live for a moment
    const auto start = std::chrono::steady_clock::now();
    bool ranHere = false;
    gate.run([&] { ranHere = std::this_thread::get_id() != render.id(); });
    EXPECT_TRUE(ranHere);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace
