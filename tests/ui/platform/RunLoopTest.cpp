/*
 * Checks the calls a View schedules with performAfter: when they run, in what order and in which
 * editor context. The callbacks write to local variables, which the tests read after moving the
 * manual clock or running the shared main loop by hand.
 */
#include <gtest/gtest.h>

#include "editor/EditorContext.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/View.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

TEST(RunLoop, DelayedCallsRunWhenDueAndDieWithTheirView) {
    test::ManualClock clock;
    auto view = std::make_unique<View>(QRectF(0, 0, 10, 10));
    std::vector<std::string> ran;
    view->performAfter(0.5, [&] { ran.push_back("half"); });
    view->performAfter(0.2, [&] { ran.push_back("fifth"); });
    const RunLoop::Token cancelled = view->performAfter(0.3, [&] { ran.push_back("cancelled"); });
    EXPECT_TRUE(view->cancelDelayedCall(cancelled));
    clock.advance(0.19);
    EXPECT_TRUE(ran.empty());
    // Brings the time to 0.59, past both calls; they run by due time, not in the order they were
    // scheduled.
    clock.advance(0.4);
    EXPECT_EQ(ran, (std::vector<std::string>{"fifth", "half"}));

    view->performAfter(0.1, [&] { ran.push_back("orphan"); });
    view.reset();
    clock.advance(1.0);
    EXPECT_EQ(ran.size(), 2u) << "a call whose view is gone never runs";
}

TEST(RunLoop, ADisplayLoopRepostsItselfOncePerRunAndStopsWithItsView) {
    test::ManualClock clock;
    int ticks = 0;
    auto view = std::make_unique<View>(QRectF(0, 0, 10, 10));
    // The lambda captures loop itself by reference to repost it, so the variable has to outlive
    // its calls.
    std::function<void()> loop = [&] {
        ++ticks;
        view->performAfter(0.0, loop);  // due at once, yet waits for the next run
    };
    view->performAfter(0.0, loop);
    RunLoop::main().runDue();
    RunLoop::main().runDue();
    EXPECT_EQ(ticks, 2);
    view.reset();
    RunLoop::main().runDue();
    EXPECT_EQ(ticks, 2);
}

TEST(RunLoop, CallsRunInTheContextOfTheirWindow) {
    test::ManualClock clock;
    EditorContext first, second;
    first.rootView.page = 1;
    second.rootView.page = 2;
    std::unique_ptr<View> a, b;
    {
        UiContext::Scope s(first);
        a = std::make_unique<View>();
    }
    {
        UiContext::Scope s(second);
        b = std::make_unique<View>();
    }
    // Both scopes have closed by now, so pages 1 and 2 can only come from the context each view
    // was built in.
    std::vector<int> pages;
    a->performAfter(0.1, [&] { pages.push_back(EditorContext::current().rootView.page); });
    b->performAfter(0.2, [&] { pages.push_back(EditorContext::current().rootView.page); });
    clock.advance(0.3);
    EXPECT_EQ(pages, (std::vector<int>{1, 2}));
}
