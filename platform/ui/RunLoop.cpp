/*
 * Holds delayed calls in an unsorted list and runs the due ones when runDue() is called, then
 * steps the animator with the same time. Calls can be dropped by token, by owner or by context.
 */
#include "platform/ui/RunLoop.h"

#include <algorithm>
#include <utility>

#include "platform/core/HostClock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/UiContext.h"

namespace morv::ui {

RunLoop& RunLoop::main() {
    // Never destroyed: contexts and views that outlive main() still cancel their calls here.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

RunLoop::RunLoop() : m_animator(new Animator(*this)) {}

RunLoop::~RunLoop() {
    delete m_animator;
}

double RunLoop::now() const {
    if (m_clock) return m_clock();
    return hostTicksToSeconds(hostClockNow());
}

void RunLoop::setClock(Clock clock) {
    m_clock = std::move(clock);
}

RunLoop::Token RunLoop::performAfter(double delaySeconds, const void* owner, UiContext* context,
                                     std::function<void()> call) {
    const Token token = m_nextToken++;
    m_calls.push_back({token, now() + std::max(0.0, delaySeconds), owner, context, std::move(call)});
    return token;
}

// Also false for a call that is already running, as it has left the list by then.
bool RunLoop::cancel(Token token) {
    auto it = std::find_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.token == token; });
    if (it == m_calls.end()) return false;
    m_calls.erase(it);
    return true;
}

void RunLoop::cancelOwnedBy(const void* owner) {
    std::erase_if(m_calls, [&](const Call& c) { return c.owner == owner; });
    m_animator->forgetOwner(owner);
}

void RunLoop::forgetContext(const UiContext* context) {
    std::erase_if(m_calls, [&](const Call& c) { return c.context == context; });
}

int RunLoop::runDue() {
    const double t = now();
    // Calls added during this pass get tokens from here up and wait for the next pass. If the next
    // token is 8, a zero-delay call that schedules itself again as 8 cannot keep this loop going.
    const Token firstLater = m_nextToken;
    int count = 0;
    // One call at a time: a call may cancel others (a view it closes takes its calls along).
    for (;;) {
        // Runnable calls come first, then the earliest due, then the lowest token. At t = 10,
        // calls due at 9 (token 3), 9 (token 2) and 12 run as token 2, then 3, and the last one
        // waits.
        auto it = std::min_element(m_calls.begin(), m_calls.end(), [&](const Call& a, const Call& b) {
            const bool aDue = a.due <= t && a.token < firstLater;
            const bool bDue = b.due <= t && b.token < firstLater;
            if (aDue != bDue) return aDue;
            return a.due < b.due || (a.due == b.due && a.token < b.token);
        });
        if (it == m_calls.end() || it->due > t || it->token >= firstLater) break;
        // Taken out before it runs, since the call may change the list and invalidate the
        // iterator.
        Call call = std::move(*it);
        m_calls.erase(it);
        if (call.context) {
            UiContext::Scope scope(*call.context);
            call.run();
        } else {
            call.run();
        }
        ++count;
    }
    m_animator->step(t);
    return count;
}

// Gives -1 when nothing is waiting, and 0 when a call is overdue or an animation is active.
double RunLoop::secondsUntilNextDue() const {
    if (m_calls.empty()) return m_animator->active() ? 0.0 : -1.0;
    double due = m_calls.front().due;
    for (const Call& c : m_calls) due = std::min(due, c.due);
    const double wait = std::max(0.0, due - now());
    return m_animator->active() ? 0.0 : wait;
}

Animator& RunLoop::animator() {
    return *m_animator;
}

}  // namespace morv::ui
