#pragma once
// RenderGate: keeps work that rewrites what a render call reads out of every render call.
//
// The voice resets of a sound load or a panic clear whole voice records, table pointers
// included; a voice cleared while the render thread steps it reads half old and half cleared
// state (a null table behind a mask that still names it). Such work goes through `run`:
//
// - Asked on another thread while a render thread is live (its last call entered no longer
//   ago than two of its periods and a little more), it runs on the render thread at the start
//   of its next call, before anything renders. Nothing is held off and no buffer goes silent;
//   the asker waits about one buffer. A render thread that stops calling meanwhile (a host
//   that pauses its plugin to restore a state) is given as long again, then the asker takes
//   the work back.
// - Otherwise it runs on the asker's thread with the gate closed: a render call that comes
//   meanwhile renders silence instead of waiting (there was no live rendering to interrupt).
// - Asked inside a render call, or inside other work, it runs at once.
//
// A sample-rate change rebuilds tables that the render thread must not rebuild itself; it
// always runs with the gate closed (`runClosed`).
//
// Both flags the two sides hold are sequentially consistent: each side stores its own flag
// before it reads the other's, so a closed gate and a render call can never both go ahead.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>

namespace morv {

class RenderGate {
  public:
    using Work = void (*)(void* context);

    // Render thread. True when the call may render; it has then run the work waiting for it.
    bool enter();
    void leave();

    // Any thread: returns once `work` has run, outside every render call.
    void run(Work work, void* context);
    void runClosed(Work work, void* context);
    // Whether this thread is inside a render call of this gate now. Read from the gate, not
    // from this library's thread state: the plugin window's library carries a copy of this
    // code, and its MIDI-learned controls call in from the plugin's render call.
    bool insideRenderCall() const;

    template <typename F>
    void run(F&& f) {
        run(&call<F>, &f);
    }
    template <typename F>
    void runClosed(F&& f) {
        runClosed(&call<F>, &f);
    }

    // A render thread counts as live while its last call entered no longer ago than two of
    // its periods (the time between its last two calls, at most the longest) and the slack.
    static constexpr int64_t kLongestPeriodNanoseconds = 250'000'000;
    static constexpr int64_t kSlackNanoseconds = 20'000'000;

  private:
    enum : int { kIdle, kAsked, kTaken, kDone };

    template <typename F>
    static void call(void* f) {
        (*static_cast<std::remove_reference_t<F>*>(f))();
    }
    static int64_t now();
    bool renderThreadLive() const;
    bool renderedElsewhereLately() const;
    void runOutsideRender(Work work, void* context, bool mayHandOver);
    // Hands the work to the render thread; false when no render call took it in time.
    bool handOver(Work work, void* context);
    void runWithGateClosed(Work work, void* context);

    std::atomic<bool> m_rendering{false};
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_state{kIdle};
    Work m_work = nullptr;  // written before m_state becomes kAsked, read after it is taken
    void* m_context = nullptr;
    std::atomic<std::thread::id> m_renderThread{};
    std::atomic<int64_t> m_enteredAt{0};
    std::atomic<int64_t> m_period{0};
    std::mutex m_askers;  // one asker at a time; never taken on the render thread
};

}  // namespace morv
