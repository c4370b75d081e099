/*
 * Drives a Canvas with Qt paint, mouse and touch events and checks what reaches the views inside
 * it. A Pad subview records the finger number and local point of touches that begin, and the
 * context page that is current while it paints. The tests compare those records with the canvas's
 * own count of active fingers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTouchEvent>

#include "editor/EditorContext.h"
#include "platform/ui/Canvas.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
class Pad : public View {
  public:
    using View::View;
    std::vector<std::pair<int, QPointF>> began;
    // Starts at -1 so that a paint that never happened cannot pass for one made in a context whose
    // page is 0.
    int pagesSeen = -1;
    void drawRect(QPainter& p, const QRectF& r) override {
        p.fillRect(r, Qt::green);
        pagesSeen = EditorContext::current().rootView.page;
    }
    // Notes only the first touch of a call, so a test that counts fingers needs each one to begin
    // in a call of its own.
    void touchesBegan(const Touches& t) override { began.emplace_back(t[0]->finger, t[0]->locationIn(this)); }
};
}  // namespace

TEST(Canvas, PaintsItsTreeInItsWindowContextAndTurnsTheMouseIntoFingerOne) {
    EditorContext window;
    window.rootView.page = 7;
    auto root = std::make_unique<View>(QRectF(0, 0, 120, 80));
    auto* pad = root->addSubview(std::make_unique<Pad>(QRectF(20, 10, 40, 40)));
    Canvas canvas(window, std::move(root));
    canvas.resize(120, 80);

    // The pad covers x 20 to 60 and y 10 to 50, so (30, 20) is green and (100, 70) lies outside
    // it.
    const QImage shot = canvas.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(30, 20)), QColor(Qt::green));
    EXPECT_EQ(QColor(shot.pixel(100, 70)), QColor(Qt::black));
    EXPECT_EQ(pad->pagesSeen, 7);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(25, 15), QPointF(25, 15), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(25, 15), QPointF(25, 15), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &release);
    ASSERT_EQ(pad->began.size(), 1u);
    EXPECT_EQ(pad->began[0].first, 1);
    // The press at (25, 15) less the pad's origin (20, 10) gives (5, 5).
    EXPECT_EQ(pad->began[0].second, QPointF(5, 5));
    EXPECT_EQ(canvas.touches().activeFingers(), 0u);
}

TEST(Canvas, EachFingerOfATouchScreenKeepsItsOwnNumber) {
    EditorContext window;
    auto root = std::make_unique<View>(QRectF(0, 0, 200, 100));
    auto* pad = root->addSubview(std::make_unique<Pad>(QRectF(0, 0, 200, 100)));
    pad->setMultipleTouchEnabled(true);
    Canvas canvas(window, std::move(root));
    canvas.resize(200, 100);
    QPointingDevice screen("test screen", 42, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Area, 10, 0);
    auto send = [&](QEvent::Type type, QList<QEventPoint> points) {
        QTouchEvent event(type, &screen, Qt::NoModifier, points);
        QApplication::sendEvent(&canvas, &event);
    };
    send(QEvent::TouchBegin, {QEventPoint(101, QEventPoint::Pressed, {10, 10}, {10, 10})});
    send(QEvent::TouchUpdate, {QEventPoint(101, QEventPoint::Stationary, {10, 10}, {10, 10}),
                               QEventPoint(205, QEventPoint::Pressed, {50, 20}, {50, 20})});
    // Finger 101 lifts while 205 rests, so number 1 becomes free and 205 keeps number 2.
    send(QEvent::TouchUpdate, {QEventPoint(101, QEventPoint::Released, {10, 10}, {10, 10}),
                               QEventPoint(205, QEventPoint::Stationary, {50, 20}, {50, 20})});
    EXPECT_EQ(canvas.touches().activeFingers(), 1u);
    send(QEvent::TouchUpdate, {QEventPoint(205, QEventPoint::Stationary, {50, 20}, {50, 20}),
                               QEventPoint(307, QEventPoint::Pressed, {90, 30}, {90, 30})});
    // Both remaining fingers lift in one event, and the count must still come down to 0.
    send(QEvent::TouchEnd, {QEventPoint(205, QEventPoint::Released, {50, 20}, {50, 20}),
                            QEventPoint(307, QEventPoint::Released, {90, 30}, {90, 30})});
    ASSERT_EQ(pad->began.size(), 3u);
    EXPECT_EQ(pad->began[0].first, 1);
    EXPECT_EQ(pad->began[1].first, 2);
    EXPECT_EQ(pad->began[2].first, 1) << "a new finger takes the lowest free number";
    EXPECT_EQ(pad->began[2].second, QPointF(90, 30));
    EXPECT_EQ(canvas.touches().activeFingers(), 0u);
}
