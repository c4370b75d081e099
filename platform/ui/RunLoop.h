#pragma once
// RunLoop: the views' delayed calls, display loops and animations, on the main thread.
//
// A delayed call belongs to an owner (normally a view); when the owner goes it cancels its
// calls, so a closed window is never called back. Calls run inside the UI context they were
// made for. The canvas drives the loop from the Qt event loop; tests drive it by hand with a
// clock of their own.
#include <cstdint>
#include <functional>
#include <vector>

namespace morv::ui {

class Animator;
class UiContext;

class RunLoop {
  public:
    using Token = uint64_t;
    using Clock = std::function<double()>;

    // The loop of the main thread.
    static RunLoop& main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Seconds on the loop's clock: the host clock unless a test installed another.
    double now() const;
    void setClock(Clock clock);

    // Runs `call` at the first run at least `delaySeconds` from now. `owner` keys the call
    // for cancelOwnedBy; `context` is made current while it runs (nullptr: leave as is).
    Token performAfter(double delaySeconds, const void* owner, UiContext* context,
                       std::function<void()> call);
    bool cancel(Token token);
    void cancelOwnedBy(const void* owner);
    void forgetContext(const UiContext* context);

    // Runs every call that is due (calls made while running wait for the next run), then
    // steps the animations. Returns the number of calls run.
    int runDue();
    // Seconds until the next call is due; -1 when none waits.
    double secondsUntilNextDue() const;
    size_t pendingCalls() const { return m_calls.size(); }

    Animator& animator();

  private:
    struct Call {
        Token token;
        double due;
        const void* owner;
        UiContext* context;
        std::function<void()> run;
    };
    Clock m_clock;
    std::vector<Call> m_calls;
    Token m_nextToken = 1;
    Animator* m_animator;
};

}  // namespace morv::ui
