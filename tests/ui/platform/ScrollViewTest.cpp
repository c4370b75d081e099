/*
 * Checks that dragging inside a ScrollView moves its content offset, stops at the end of the
 * content, and cancels the touch of the control under the finger.
 */
#include <gtest/gtest.h>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchDispatcher.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
class Control : public View {
  public:
    using View::View;
    int began = 0, cancelled = 0;
    void touchesBegan(const Touches&) override { ++began; }
    void touchesCancelled(const Touches&) override { ++cancelled; }
};
}  // namespace

TEST(ScrollView, ADragScrollsTheContentWithinItsRangeAndTakesTheFingerFromAControl) {
    test::ManualClock clock;
    View root(QRectF(0, 0, 100, 100));
    auto* scroll = root.addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 100, 100)));
    scroll->setContentSize({100, 400});
    auto* control = scroll->addSubview(std::make_unique<Control>(QRectF(0, 150, 100, 50)));
    TouchDispatcher touches(root);

    scroll->setContentOffset({0, 120});
    // With the offset at 120, y 40 is content point 160, inside the control's 150 to 200.
    EXPECT_EQ(root.hitTest({10, 40}), control) << "content points move with the offset";

    touches.begin(1, {10, 40});
    touches.move(1, {10, 30});
    touches.move(1, {10, -60});
    touches.end(1, {10, -60});
    EXPECT_EQ(control->began, 1);
    EXPECT_EQ(control->cancelled, 1);
    // The finger went up 100 points, from 40 to -60, so 120 becomes 220.
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 220));

    touches.begin(1, {10, 10});
    touches.move(1, {10, -500});
    touches.end(1, {10, -500});
    // The limit is the content height 400 less the view height 100.
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 300)) << "never past the end of the content";
}
