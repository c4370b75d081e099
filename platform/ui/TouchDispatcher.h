#pragma once
// TouchDispatcher: turns finger events on a window into touches of the view tree.
//
// A finger is hit-tested once, when it lands; from then on its moves, lift and cancel go to
// the same view (a finger sliding off a control still belongs to it) and to the recognisers
// of that view and its ancestors. A view that goes away while a finger is on it is simply
// no longer told. The canvas feeds it from mouse and touch events; tests call it directly.
#include <QPointF>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/ui/Touch.h"

namespace morv::ui {

class View;

class TouchDispatcher {
  public:
    explicit TouchDispatcher(View& root) : m_root(root) {}

    // `point` is in the root view's points; the time comes from the run loop's clock.
    void touch(int finger, TouchPhase phase, QPointF point);
    void begin(int finger, QPointF p) { touch(finger, TouchPhase::Began, p); }
    void move(int finger, QPointF p) { touch(finger, TouchPhase::Moved, p); }
    void end(int finger, QPointF p) { touch(finger, TouchPhase::Ended, p); }
    void cancel(int finger) { touch(finger, TouchPhase::Cancelled, {}); }
    void cancelAll();
    // A whole tap of finger 1 at a point.
    void tap(QPointF point);

    size_t activeFingers() const { return m_fingers.size(); }
    // The view finger `finger` belongs to (nullptr when none or gone).
    View* viewOf(int finger) const;

  private:
    struct Link {
        View* view;
        uint64_t serial;
    };
    struct Finger {
        Touch touch;
        std::vector<Link> chain;  // the hit view first, then its ancestors
        bool toView = true;       // the view still hears this finger
    };
    void deliver(Finger& f);

    View& m_root;
    std::map<int, Finger> m_fingers;
};

}  // namespace morv::ui
