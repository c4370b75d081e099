/*
 * Checks how a TouchDispatcher routes numbered fingers to the views of a tree. Recorder views turn
 * each touch they hear into a line of text, so comparing one log covers the order, the target and
 * the conversion of points. The tests cover a finger that slides off its view, views with and
 * without multiple touch, and a view destroyed while held.
 */
#include <gtest/gtest.h>

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// Records what touches it heard, as "phase:finger@x,y" in its own points.
class Recorder : public View {
  public:
    using View::View;
    std::vector<std::string> log;
    void touchesBegan(const Touches& t) override { note("began", t); }
    void touchesMoved(const Touches& t) override { note("moved", t); }
    void touchesEnded(const Touches& t) override { note("ended", t); }
    void touchesCancelled(const Touches& t) override { note("cancelled", t); }

  private:
    void note(const char* phase, const Touches& touches) {
        for (const Touch* t : touches) {
            const QPointF p = t->locationIn(this);
            // The int casts drop any fraction, so the expected strings hold only for whole points.
            log.push_back(std::string(phase) + ":" + std::to_string(t->finger) + "@" +
                          std::to_string(int(p.x())) + "," + std::to_string(int(p.y())));
        }
    }
};
}  // namespace

TEST(Touches, AFingerStaysWithTheViewItLandedOnThroughEveryPhase) {
    test::ManualClock clock;
    View root(QRectF(0, 0, 200, 200));
    auto* a = root.addSubview(std::make_unique<Recorder>(QRectF(10, 10, 50, 50)));
    auto* b = root.addSubview(std::make_unique<Recorder>(QRectF(100, 10, 50, 50)));
    TouchDispatcher touches(root);

    touches.begin(1, {20, 20});
    touches.move(1, {120, 20});  // slides over b: still a's
    touches.end(1, {120, 20});
    // Points stay in a's coordinates even outside its 50-point width: x 120 less a's origin 10 is
    // 110.
    EXPECT_EQ(a->log, (std::vector<std::string>{"began:1@10,10", "moved:1@110,10", "ended:1@110,10"}));
    EXPECT_TRUE(b->log.empty());

    touches.begin(2, {110, 20});
    touches.cancel(2);
    EXPECT_EQ(b->log, (std::vector<std::string>{"began:2@10,10", "cancelled:2@10,10"}));
    EXPECT_EQ(touches.activeFingers(), 0u);
}

TEST(Touches, FingersKeepTheirNumbersAndSingleTouchViewsHearOnlyTheFirst) {
    test::ManualClock clock;
    View root(QRectF(0, 0, 200, 200));
    auto* multi = root.addSubview(std::make_unique<Recorder>(QRectF(0, 0, 100, 100)));
    auto* single = root.addSubview(std::make_unique<Recorder>(QRectF(100, 0, 100, 100)));
    // Set on this view alone; the other keeps the default, under which a second finger is not
    // heard.
    multi->setMultipleTouchEnabled(true);
    TouchDispatcher touches(root);

    touches.begin(1, {10, 10});
    touches.begin(2, {20, 20});
    touches.end(1, {10, 10});
    touches.end(2, {20, 20});
    EXPECT_EQ(multi->log,
              (std::vector<std::string>{"began:1@10,10", "began:2@20,20", "ended:1@10,10", "ended:2@20,20"}));

    touches.begin(3, {110, 10});
    touches.begin(4, {120, 10});
    touches.end(4, {120, 10});
    touches.end(3, {110, 10});
    // Finger 4 landed while 3 was down, so neither its begin nor its end appears.
    EXPECT_EQ(single->log, (std::vector<std::string>{"began:3@10,10", "ended:3@10,10"}));
}

TEST(Touches, AViewThatGoesWhileHeldIsNoLongerTold) {
    test::ManualClock clock;
    View root(QRectF(0, 0, 100, 100));
    root.addSubview(std::make_unique<Recorder>(QRectF(0, 0, 100, 100)));
    TouchDispatcher touches(root);
    touches.begin(1, {10, 10});
    // Removal hands ownership to the caller, so the reset below destroys the view while finger 1
    // is still down.
    std::unique_ptr<View> gone = root.subviews().front()->removeFromSuperview();
    gone.reset();
    EXPECT_EQ(touches.viewOf(1), nullptr);
    touches.move(1, {20, 20});  // would touch freed memory if it were told
    touches.end(1, {20, 20});
    EXPECT_EQ(touches.activeFingers(), 0u);
}
