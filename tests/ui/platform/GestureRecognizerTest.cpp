/*
 * Feeds finger events and clock steps to gesture recognizers and checks which of them fire, and in
 * what states. The Fixture puts a tap, a long press, a pan and a pinch recognizer on one Counter
 * view, and each handler appends the recognizer's state to its own vector. The view's counters
 * show whether it kept the touch or had it cancelled.
 */
#include <gtest/gtest.h>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
class Counter : public View {
  public:
    using View::View;
    int began = 0, ended = 0, cancelled = 0;
    void touchesBegan(const Touches&) override { ++began; }
    void touchesEnded(const Touches&) override { ++ended; }
    void touchesCancelled(const Touches&) override { ++cancelled; }
};

struct Fixture {
    test::ManualClock clock;
    // Must stay above view and touches: members are built in the order declared, and both of those
    // start from root.
    View root{QRectF(0, 0, 300, 300)};
    Counter* view = root.addSubview(std::make_unique<Counter>(QRectF(0, 0, 200, 200)));
    TouchDispatcher touches{root};
    std::vector<GestureState> taps, presses, pans, pinches;
    PanGestureRecognizer* pan = nullptr;
    PinchGestureRecognizer* pinch = nullptr;

    Fixture() {
        // The handlers keep references to the fixture's vectors, so a Fixture has to stay where it
        // was built.
        auto record = [](std::vector<GestureState>& into) {
            return [&into](GestureRecognizer& r) { into.push_back(r.state()); };
        };
        view->addGestureRecognizer(std::make_unique<TapGestureRecognizer>(record(taps)));
        view->addGestureRecognizer(std::make_unique<LongPressGestureRecognizer>(record(presses)));
        pan = static_cast<PanGestureRecognizer*>(
            view->addGestureRecognizer(std::make_unique<PanGestureRecognizer>(record(pans))));
        pinch = static_cast<PinchGestureRecognizer*>(
            view->addGestureRecognizer(std::make_unique<PinchGestureRecognizer>(record(pinches))));
    }
};
using S = GestureState;
}  // namespace

TEST(GestureRecognizers, AQuickStillTouchIsATapOnly) {
    Fixture f;
    f.touches.begin(1, {50, 50});
    f.clock.advance(0.1);
    f.touches.end(1, {52, 51});
    EXPECT_EQ(f.taps, std::vector<S>{S::Recognized});
    EXPECT_TRUE(f.presses.empty());
    EXPECT_TRUE(f.pans.empty());
    EXPECT_EQ(f.view->began, 1);
    EXPECT_EQ(f.view->cancelled, 1) << "a recognised tap takes the touch from the view";
}

TEST(GestureRecognizers, AHeldTouchIsALongPressAndNoTap) {
    Fixture f;
    f.touches.begin(1, {50, 50});
    // The two steps reach 0.49 and 0.51 seconds, so the hold time that makes a long press lies
    // between them.
    f.clock.advance(0.49);
    EXPECT_TRUE(f.presses.empty());
    f.clock.advance(0.02);
    EXPECT_EQ(f.presses, std::vector<S>{S::Began});
    EXPECT_EQ(f.view->cancelled, 0) << "the view hears of it at the next event";
    f.touches.move(1, {53, 50});
    f.touches.end(1, {53, 50});
    EXPECT_EQ(f.presses, (std::vector<S>{S::Began, S::Changed, S::Ended}));
    EXPECT_TRUE(f.taps.empty());
    EXPECT_EQ(f.view->cancelled, 1);
    EXPECT_EQ(f.view->ended, 0);
}

TEST(GestureRecognizers, ADragIsAPanWithItsTranslation) {
    Fixture f;
    f.touches.begin(1, {50, 50});
    f.touches.move(1, {55, 50});
    EXPECT_TRUE(f.pans.empty()) << "within the slop nothing is recognised yet";
    f.touches.move(1, {80, 60});
    f.touches.move(1, {90, 70});
    f.clock.advance(1.0);  // a held drag is no long press
    f.touches.end(1, {100, 70});
    EXPECT_EQ(f.pans, (std::vector<S>{S::Began, S::Changed, S::Ended}));
    // Measured from where the finger landed, slop included: (100, 70) less (50, 50) is (50, 20).
    EXPECT_EQ(f.pan->translation(), QPointF(50, 20));
    EXPECT_TRUE(f.presses.empty());
    EXPECT_TRUE(f.taps.empty());
}

TEST(GestureRecognizers, TwoFingersSpreadingArePinchedToTheirScale) {
    Fixture f;
    f.view->setMultipleTouchEnabled(true);
    f.touches.begin(1, {50, 100});
    f.touches.begin(2, {150, 100});
    f.touches.move(2, {250, 100});
    EXPECT_EQ(f.pinches, std::vector<S>{S::Began});
    // The fingers start 100 points apart and end 200 apart, hence a scale of 2.
    EXPECT_DOUBLE_EQ(f.pinch->scale(), 2.0);
    f.touches.end(2, {250, 100});
    f.touches.end(1, {50, 100});
    // Only the last state is compared, so the number of changes reported in between is left open.
    EXPECT_EQ(f.pinches.back(), S::Ended);
}

TEST(GestureRecognizers, APressWhoseViewGoesNeverFires) {
    test::ManualClock clock;
    View root(QRectF(0, 0, 100, 100));
    int fired = 0;
    auto* v = root.addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
    v->addGestureRecognizer(
        std::make_unique<LongPressGestureRecognizer>([&](GestureRecognizer&) { ++fired; }));
    TouchDispatcher touches(root);
    touches.begin(1, {10, 10});
    // The returned owner is dropped here, which destroys the view and its recognizer while the
    // press is still pending.
    v->removeFromSuperview();
    clock.advance(1.0);
    EXPECT_EQ(fired, 0);
}
