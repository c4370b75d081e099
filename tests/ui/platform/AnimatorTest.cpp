/*
 * Checks view animations by stepping a manual clock instead of waiting. Each test starts
 * animations on a View, advances the clock and compares the completion calls gathered in a vector.
 */
#include <gtest/gtest.h>

#include "platform/ui/View.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

TEST(Animations, FrameAndAlphaReachTheirTargetsThenComplete) {
    test::ManualClock clock;
    View view(QRectF(0, 0, 10, 10));
    std::vector<bool> done;
    view.animate(
        1.0, {QRectF(100, 0, 10, 10), 0.0f}, [&](bool finished) { done.push_back(finished); }, Curve::Linear);
    // Half of a one-second linear run gives half of each change: x goes from 0 to 50 and alpha
    // from 1 to 0.5.
    clock.advance(0.5, 0.5);
    EXPECT_NEAR(view.frame().x(), 50.0, 1e-6);
    EXPECT_NEAR(view.alpha(), 0.5f, 1e-6);
    EXPECT_TRUE(done.empty());
    clock.advance(0.6, 0.6);
    EXPECT_EQ(view.frame(), QRectF(100, 0, 10, 10));
    EXPECT_EQ(view.alpha(), 0.0f);
    EXPECT_EQ(done, std::vector<bool>{true});
}

TEST(Animations, ANewAnimationTakesOverAndAGoneViewCompletesNothing) {
    test::ManualClock clock;
    auto view = std::make_unique<View>(QRectF(0, 0, 10, 10));
    std::vector<std::string> done;
    view->animate(1.0, {std::nullopt, 0.0f},
                  [&](bool f) { done.push_back(f ? "first" : "first interrupted"); });
    // Starting this one ends the first with false at once, before the clock moves.
    view->animate(1.0, {std::nullopt, 1.0f},
                  [&](bool f) { done.push_back(f ? "second" : "second interrupted"); });
    EXPECT_EQ(done, std::vector<std::string>{"first interrupted"});
    view.reset();
    clock.advance(2.0);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_FALSE(RunLoop::main().animator().active());
}
