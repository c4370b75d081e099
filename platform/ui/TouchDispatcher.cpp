/*
 * Keeps one record for each finger that is down and routes its events through the view tree.
 * touch() makes, updates or drops the record, and deliver() tells the recognisers along the chain
 * first, then the hit view unless a recogniser has claimed the finger. Handlers may destroy views
 * at any step, so each link pairs a view's address with its serial and is checked before use.
 */
#include "platform/ui/TouchDispatcher.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/View.h"

namespace morv::ui {

void TouchDispatcher::touch(int finger, TouchPhase phase, QPointF point) {
    const double now = RunLoop::main().now();
    if (phase == TouchPhase::Began) {
        if (m_fingers.count(finger)) cancel(finger);  // a lost lift: the old touch ends first
        Finger f;
        f.touch.finger = finger;
        f.touch.phase = phase;
        f.touch.windowLocation = f.touch.previousWindowLocation = f.touch.startWindowLocation =
            m_root.convertToWindow(point);
        f.touch.timestamp = now;
        View* hit = m_root.hitTest(m_root.bounds().topLeft() + point);
        f.touch.view = hit;
        // The chain is fixed at landing, so later changes to the tree do not reroute the finger.
        for (View* v = hit; v; v = v->superview()) f.chain.push_back({v, viewSerial(v)});
        // A view that takes one finger at a time ignores the others while it is held.
        if (hit && !hit->isMultipleTouchEnabled()) {
            // Only the view is spared the second finger; the recognisers still hear it. A finger
            // that a recogniser has taken no longer holds the view.
            for (auto& [n, other] : m_fingers)
                if (other.touch.view == hit && other.toView) f.toView = false;
        }
        auto& stored = m_fingers[finger] = std::move(f);
        deliver(stored);
        return;
    }
    auto it = m_fingers.find(finger);
    // Moves and lifts of a finger that never landed, or was already cancelled, are dropped.
    if (it == m_fingers.end()) return;
    Finger& f = it->second;
    f.touch.phase = phase;
    f.touch.timestamp = now;
    // cancel() passes an empty point, so a cancelled touch keeps its last real position.
    if (phase != TouchPhase::Cancelled) {
        f.touch.previousWindowLocation = f.touch.windowLocation;
        f.touch.windowLocation = m_root.convertToWindow(point);
    }
    deliver(f);
    // Dropped only after delivery, so during the last callbacks the finger still counts in
    // activeFingers().
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_fingers.erase(finger);
}

void TouchDispatcher::deliver(Finger& f) {
    const Touch& t = f.touch;
    for (const Link& link : f.chain) {
        if (!viewIsAlive(link.view, link.serial)) continue;
        for (const auto& r : link.view->gestureRecognizers()) {
            switch (t.phase) {
                case TouchPhase::Began:
                    r->touchBegan(t);
                    break;
                case TouchPhase::Moved:
                    r->touchMoved(t);
                    break;
                case TouchPhase::Ended:
                    r->touchEnded(t);
                    break;
                case TouchPhase::Cancelled:
                    r->touchCancelled(t);
                    break;
            }
            // A recogniser may close the window: stop once our chain is gone.
            if (!viewIsAlive(link.view, link.serial)) break;
        }
    }
    if (f.chain.empty() || !f.toView) return;
    View* view = f.chain.front().view;
    if (!viewIsAlive(view, f.chain.front().serial)) return;
    const Touches touches{&t};
    // Checked after every recogniser in the chain has heard the event, so one on an ancestor, such
    // as a scroll view's pan, can take the finger from a control deep inside.
    bool taken = false;
    for (const Link& link : f.chain) {
        if (!viewIsAlive(link.view, link.serial)) continue;
        for (const auto& r : link.view->gestureRecognizers())
            if (r->isEnabled() && r->cancelsTouchesInView() && r->hasRecognized()) taken = true;
    }
    if (taken) {
        // This is final for the finger: the view gets one cancel and then nothing more. If the
        // recogniser succeeds on the lift itself, the view hears a cancel instead of an end. On
        // Began the view has not been told of the touch yet, so there is nothing to cancel.
        f.toView = false;
        if (t.phase != TouchPhase::Began) view->touchesCancelled(touches);
        return;
    }
    switch (t.phase) {
        case TouchPhase::Began:
            view->touchesBegan(touches);
            break;
        case TouchPhase::Moved:
            view->touchesMoved(touches);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(touches);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(touches);
            break;
    }
}

void TouchDispatcher::cancelAll() {
    // The numbers are copied first because each cancel erases its entry from the map being walked.
    std::vector<int> fingers;
    for (auto& [n, f] : m_fingers) fingers.push_back(n);
    for (int n : fingers) cancel(n);
}

void TouchDispatcher::tap(QPointF point) {
    begin(1, point);
    end(1, point);
}

View* TouchDispatcher::viewOf(int finger) const {
    auto it = m_fingers.find(finger);
    if (it == m_fingers.end() || it->second.chain.empty()) return nullptr;
    const Link& l = it->second.chain.front();
    return viewIsAlive(l.view, l.serial) ? l.view : nullptr;
}

}  // namespace morv::ui
