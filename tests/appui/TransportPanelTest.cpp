// The transport panel and the window that gives it the first look at touches, and the
// app's two other small views.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/ui/CTTouchInterceptingWindow.h"
#include "app/ui/IAATransport.h"
#include "app/ui/SequMark.h"
#include "app/ui/ViewCPUWindow.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

namespace {

// Drives the transport panel, the touch-intercepting window and two small views directly, without
// launching the app. FakeTransport plays the host: the panel reads its state and sends play and
// rewind back to it, so a test sets the public fields and checks them after a touch. touchAt
// builds the events the window is given, and paint renders a view tree for pixel or picture
// checks. Each transport is declared before the views that use it, so it outlives them.
class FakeTransport : public TransportSource {
  public:
    bool interAppConnected() override { return connected; }
    bool isPlayingIAA() override { return playing; }
    void toggleInterAppPlay() override { playing = !playing; }
    void rewind() override { ++rewinds; }
    std::string getPlayTimeString() override { return time; }
    bool connected = true;
    bool playing = false;
    int rewinds = 0;
    std::string time = "00:00.000";
};

// A new QImage holds undefined pixels, so it is filled first; that black is also the background
// the pixel checks below compare with.
QImage paint(morv::ui::View& view, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    morv::ui::paintViewTree(painter, view);
    return image;
}

// All three locations are the same window point, so the touch carries no movement.
morv::ui::Touch touchAt(QPointF p, morv::ui::TouchPhase phase) {
    morv::ui::Touch t;
    t.phase = phase;
    t.windowLocation = t.previousWindowLocation = t.startWindowLocation = p;
    return t;
}

TEST(IAATransport, LightsFollowTheTransportAndRewindStaysLitUntilTheTouchEnds) {
    morv::ui::test::ManualClock clock;
    morv::ui::test::EditorWindow window;
    FakeTransport transport;
    morv::ui::View root(QRectF(0, 0, 400, 80));
    IAATransport* panel = root.addSubview(std::make_unique<IAATransport>(QPointF(10, 10), transport));
    EXPECT_EQ(panel->frame().size(), QSizeF(380, 55));
    // This flag does not stop the panel from working: touchBegan is called on it directly here,
    // and the intercepting window below still hands it touches.
    EXPECT_FALSE(panel->isUserInteractionEnabled());

    (void)paint(root, QSize(400, 80));
    EXPECT_EQ(panel->position(), "00:00.000");
    panel->touchBegan(IAATransport::rectRewind().center());
    EXPECT_EQ(transport.rewinds, 1);
    EXPECT_TRUE(panel->inRewind());
    // The rewind touch has not ended yet, so the picture below is taken with rewind still lit and
    // play running.
    panel->touchBegan(IAATransport::rectPlay().center());
    EXPECT_TRUE(transport.playing);
    transport.time = "01:02.500";
    morv::ui::test::expectMatchesReference(paint(root, QSize(400, 80)), "app-transport-panel.png");
    EXPECT_EQ(panel->position(), "01:02.500");
    panel->touchEnded(QPointF(0, 0));
    EXPECT_FALSE(panel->inRewind());

    // Below the bar the panel slides up; a scrolled panel keeps the rewind light on.
    panel->touchBegan(QPointF(50, 60));
    EXPECT_EQ(panel->contentOffset().y(), IAATransport::kBarHeight);
    // The panel is slid up by kBarHeight at this moment, so the touch brings the offset back to 0
    // and the count stays at the 1 from the first rewind.
    panel->touchBegan(IAATransport::rectRewind().center());  // only slides back
    EXPECT_EQ(transport.rewinds, 1);
    EXPECT_EQ(panel->contentOffset().y(), 0);
}

// The same point is asked about twice, so the connection alone decides: disconnected, the panel
// lets the touch through; connected, it keeps it.
TEST(IAATransport, PropagatesEverythingWithoutAHost) {
    morv::ui::test::EditorWindow window;
    FakeTransport transport;
    IAATransport panel(QPointF(0, 0), transport);
    transport.connected = false;
    EXPECT_TRUE(panel.propagateEventAtPoint(IAATransport::rectPlay().center()));
    transport.connected = true;
    EXPECT_FALSE(panel.propagateEventAtPoint(IAATransport::rectPlay().center()));
}

TEST(CTTouchInterceptingWindow, PriorityViewTakesTouchesOnItAndOthersGoOn) {
    morv::ui::test::EditorWindow window;
    FakeTransport transport;
    morv::ui::View root(QRectF(0, 0, 800, 600));
    CTTouchInterceptingWindow intercept;
    using morv::ui::TouchPhase;
    EXPECT_FALSE(intercept.sendEvent(touchAt(QPointF(10, 10), TouchPhase::Began))) << "no priority views";

    // Placed away from the origin so that window and panel coordinates differ. At 380 by 55 it
    // covers x 324 to 704 and y 52 to 107, which leaves (10, 300) outside.
    IAATransport* panel = root.addSubview(std::make_unique<IAATransport>(QPointF(324, 52), transport));
    intercept.addViewForTouchPriority(panel);
    morv::ui::View other;
    intercept.removeViewForTouchPriority(&other);  // never registered: nothing changes
    EXPECT_EQ(intercept.priorityViews(), 1u);

    // rectPlay is in the panel's own coordinates, so the panel's origin is added to get a window
    // point.
    const QPointF play = QPointF(324, 52) + IAATransport::rectPlay().center();
    EXPECT_TRUE(intercept.sendEvent(touchAt(play, TouchPhase::Began)));
    EXPECT_TRUE(transport.playing);
    // The view that took the Began is remembered until the Ended clears it.
    EXPECT_EQ(intercept.touchView(), panel);
    EXPECT_TRUE(intercept.sendEvent(touchAt(play, TouchPhase::Ended)));
    EXPECT_EQ(intercept.touchView(), nullptr);
    EXPECT_FALSE(intercept.sendEvent(touchAt(QPointF(10, 300), TouchPhase::Began))) << "off the panel";
    // The play point was accepted above, so hiding the panel is what makes the window refuse it
    // now.
    panel->setHidden(true);
    EXPECT_FALSE(intercept.sendEvent(touchAt(play, TouchPhase::Began))) << "a hidden panel takes nothing";
}

// The panel goes without removeViewForTouchPriority being called, so the window itself must drop
// it both as the view being touched and from the priority list. The pointer is not used after the
// removal.
TEST(CTTouchInterceptingWindow, ViewThatGoesMidTouchIsForgotten) {
    morv::ui::test::EditorWindow window;
    FakeTransport transport;
    morv::ui::View root(QRectF(0, 0, 800, 600));
    CTTouchInterceptingWindow intercept;
    IAATransport* panel = root.addSubview(std::make_unique<IAATransport>(QPointF(0, 0), transport));
    intercept.addViewForTouchPriority(panel);
    using morv::ui::TouchPhase;
    ASSERT_TRUE(intercept.sendEvent(touchAt(IAATransport::rectPlay().center(), TouchPhase::Began)));
    panel->removeFromSuperview();  // the panel is destroyed while its touch lasts
    EXPECT_EQ(intercept.touchView(), nullptr);
    EXPECT_FALSE(intercept.sendEvent(touchAt(QPointF(1, 1), TouchPhase::Moved)));
    EXPECT_FALSE(intercept.sendEvent(touchAt(QPointF(1, 1), TouchPhase::Ended)));
    EXPECT_EQ(intercept.priorityViews(), 0u);
}

TEST(AuxiliaryViews, SequenceMarkAndLoadReadOut) {
    morv::ui::test::EditorWindow window;
    morv::ui::View root(QRectF(0, 0, 120, 100));
    root.addSubview(std::make_unique<SequMark>(QRectF(10, 0, 40, 100)));
    const QImage shot = paint(root, QSize(120, 100));
    // pixel() returns alpha as well, so both colours are opaque, and the match is exact: the
    // sampled points must stay clear of antialiased edges.
    const QRgb orange = QColor::fromRgbF(1, 0.65, 0.1, 1).rgb();
    const QRgb black = QColor(Qt::black).rgb();
    // The mark's frame runs from x 10 to 50, so x 30 is its centre and x 22 lies 8 to the left,
    // where only the widening foot reaches.
    EXPECT_EQ(shot.pixel(30, 50), orange) << "the bar";
    EXPECT_EQ(shot.pixel(30, 10), black) << "nothing above 20";
    EXPECT_EQ(shot.pixel(22, 99), orange) << "the foot is wide at the bottom";
    EXPECT_EQ(shot.pixel(22, 82), black) << "and narrow at its top";

    ViewCPUWindow cpu(QRectF(0, 0, 60, 20));
    EXPECT_FALSE(cpu.isUserInteractionEnabled());
    QImage empty(60, 20, QImage::Format_ARGB32);
    empty.fill(Qt::black);
    QPainter painter(&empty);
    cpu.drawRect(painter, cpu.bounds());  // no engine: nothing is drawn
    // Ends the drawing before the image is read.
    painter.end();
    EXPECT_EQ(empty.pixelColor(5, 12), QColor(Qt::black));
}

}  // namespace
