/*
 * Connects a Qt widget to a view tree: mouse and touch events go to the touch dispatcher, resizes
 * set the root's frame, and painting draws the tree over black. A view that needs redrawing
 * reaches the widget through the display handler, which asks Qt for a later paint. A timer calls
 * tick, which pumps the main queue and then runs the due run-loop calls. The event handlers enter
 * a UiContext::Scope before they touch a view.
 */
#include "platform/ui/Canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include "platform/core/MainQueue.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UiContext.h"
#include "platform/ui/ViewPainting.h"

namespace morv::ui {

Canvas::Canvas(UiContext& context, std::unique_ptr<View> root, QWidget* parent)
    : QWidget(parent), m_context(context), m_root(std::move(root)), m_touches(*m_root) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt then leaves the background alone, so paintEvent has to cover the whole widget itself,
    // which its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    m_root->setContext(&m_context);
    // The views about to be built make their pictures at the ratio of this window's screen.
    m_context.setDevicePixelRatio(devicePixelRatioF());
    m_root->setDisplayHandler([this] { update(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    // Integer division gives 16 ms, a little over 60 turns a second at best.
    m_timer.start(1000 / 60);
}

Canvas::~Canvas() {
    UiContext::Scope scope(m_context);
    // Touches end while their views still exist, and the handler, which captures this widget, goes
    // before the tree so that teardown cannot ask for a repaint.
    m_touches.cancelAll();
    m_root->setDisplayHandler({});
    m_root.reset();
}

void Canvas::tick() {
    // The shared queue is pumped before the scope opens, so its jobs do not run inside the context
    // this canvas enters.
    MainQueue::shared().pump();
    UiContext::Scope scope(m_context);
    RunLoop::main().runDue();
}

void Canvas::paintEvent(QPaintEvent*) {
    UiContext::Scope scope(m_context);
    // The window may have moved to a screen of another ratio: pictures made while painting follow it.
    m_context.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintViewTree(painter, *m_root);
}

void Canvas::resizeEvent(QResizeEvent*) {
    UiContext::Scope scope(m_context);
    m_root->setFrame(QRectF(0, 0, width(), height()));
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    UiContext::Scope scope(m_context);
    m_mouseDown = true;
    m_touches.begin(1, event->position());
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mouseDown) return;
    UiContext::Scope scope(m_context);
    m_touches.move(1, event->position());
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_mouseDown) return;
    UiContext::Scope scope(m_context);
    m_mouseDown = false;
    m_touches.end(1, event->position());
}

// Returns a known point's number, 0 for an unknown point that is not landing, and otherwise hands
// out a new one. With the mouse down and no touches, point 7 fails on 1 and gets 2.
int Canvas::fingerFor(int pointId, bool landing) {
    auto it = m_fingerOfPoint.find(pointId);
    if (it != m_fingerOfPoint.end()) return it->second;
    if (!landing) return 0;
    // The lowest number no finger holds; the mouse keeps 1 while it is down.
    int finger = 1;
    for (bool taken = true; taken;) {
        taken = (finger == 1 && m_mouseDown);
        for (auto& [id, f] : m_fingerOfPoint) taken = taken || f == finger;
        if (taken) ++finger;
    }
    m_fingerOfPoint[pointId] = finger;
    return finger;
}

bool Canvas::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            UiContext::Scope scope(m_context);
            auto* touch = static_cast<QTouchEvent*>(event);
            if (event->type() == QEvent::TouchCancel) {
                // Only touch-screen fingers are in the map, so a mouse press is not cancelled
                // here.
                for (auto& [id, finger] : m_fingerOfPoint) m_touches.cancel(finger);
                m_fingerOfPoint.clear();
                return true;
            }
            // Screen positions hold whoever delivered the event, an embedding host included.
            for (const QEventPoint& p : touch->points()) {
                switch (p.state()) {
                    case QEventPoint::Pressed:
                        m_touches.begin(fingerFor(p.id(), true), mapFromGlobal(p.globalPosition()));
                        break;
                    case QEventPoint::Updated:
                        if (int f = fingerFor(p.id(), false))
                            m_touches.move(f, mapFromGlobal(p.globalPosition()));
                        break;
                    case QEventPoint::Released:
                        if (int f = fingerFor(p.id(), false))
                            m_touches.end(f, mapFromGlobal(p.globalPosition()));
                        // Freed after end has used the number, so the next landing point can take
                        // it.
                        m_fingerOfPoint.erase(p.id());
                        break;
                    default:
                        break;
                }
            }
            return true;
        }
        default:
            return QWidget::event(event);
    }
}

}  // namespace morv::ui
