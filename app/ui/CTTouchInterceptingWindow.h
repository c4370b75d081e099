#pragma once
// CTTouchInterceptingWindow: gives priority views the first look at touches, before the
// window's views get them. A priority view takes a touch that lands in its frame unless it
// lets the touch go on (propagateEventAtPoint); it then gets the rest of that touch.
//
// Views are kept by address and serial: a view that goes is forgotten, and a touch it had
// taken goes on to the window as if nobody had taken it.
#include <QPointF>
#include <cstdint>
#include <vector>

#include "platform/ui/Touch.h"

namespace morv::ui {
class View;
}

// What a priority view answers (the transport panel).
class TouchPriorityView {
  public:
    virtual ~TouchPriorityView() = default;
    // True lets a touch at the point (in the view's own points) go on to the window.
    virtual bool propagateEventAtPoint(QPointF point) = 0;
    virtual void touchBegan(QPointF point) = 0;
    virtual void touchEnded(QPointF point) = 0;
    virtual void priorityTouchesMoved(const morv::ui::Touches&) {}
    virtual void priorityTouchesCancelled(const morv::ui::Touches&) {}
};

class CTTouchInterceptingWindow {
  public:
    // `view` must also be a TouchPriorityView; others are ignored.
    void addViewForTouchPriority(morv::ui::View* view);
    void removeViewForTouchPriority(morv::ui::View* view);
    // True when a priority view took the touch (the window's own handling is then skipped).
    bool sendEvent(const morv::ui::Touch& touch);

    size_t priorityViews() const { return m_views.size(); }
    // The view that took the current touch, when it is still there.
    morv::ui::View* touchView() const;

  private:
    struct Entry {
        morv::ui::View* view;
        uint64_t serial;
    };
    void forgetGoneViews();

    std::vector<Entry> m_views;
    Entry m_touchView{nullptr, 0};
};
