/*
 * Offers each touch to the registered priority views before the window handles it. A touch's start
 * goes to the first visible view, in the order added, whose frame holds the point and which does
 * not let it pass; that view is remembered, and later phases go to it without another hit test.
 * Every event first drops entries whose view is gone, so the pointers used after that are live. A
 * false result leaves the event to the caller.
 */
#include "app/ui/CTTouchInterceptingWindow.h"

#include <algorithm>

#include "platform/ui/View.h"

using morv::ui::View;

namespace {
// Null when the view does not also implement TouchPriorityView, which is a separate base.
TouchPriorityView* priorityOf(View* view) { return dynamic_cast<TouchPriorityView*>(view); }
}  // namespace

void CTTouchInterceptingWindow::addViewForTouchPriority(View* view) {
    if (!priorityOf(view)) return;
    m_views.push_back({view, morv::ui::viewSerial(view)});
}

void CTTouchInterceptingWindow::removeViewForTouchPriority(View* view) {
    std::erase_if(m_views, [view](const Entry& e) { return e.view == view; });
    if (m_touchView.view == view) m_touchView = {nullptr, 0};
}

View* CTTouchInterceptingWindow::touchView() const {
    // The serial is checked besides the address, since a new view may be allocated where a gone
    // one was.
    return m_touchView.view && morv::ui::viewIsAlive(m_touchView.view, m_touchView.serial) ? m_touchView.view
                                                                                            : nullptr;
}

void CTTouchInterceptingWindow::forgetGoneViews() {
    std::erase_if(m_views, [](const Entry& e) { return !morv::ui::viewIsAlive(e.view, e.serial); });
    if (!touchView()) m_touchView = {nullptr, 0};
}

bool CTTouchInterceptingWindow::sendEvent(const morv::ui::Touch& touch) {
    forgetGoneViews();
    if (m_views.empty() && !m_touchView.view) return false;
    using morv::ui::TouchPhase;
    View* taken = m_touchView.view;
    const morv::ui::Touches touches{&touch};
    switch (touch.phase) {
        case TouchPhase::Began:
            for (const Entry& entry : m_views) {
                View* view = entry.view;
                if (view->isHidden()) continue;
                // The frame is in the superview's coordinates, while the priority calls take the
                // view's own, so the point is converted twice.
                const QPointF inParent = view->superview() ? view->superview()->convertFromWindow(touch.windowLocation)
                                                           : touch.windowLocation;
                const QPointF inView = view->convertFromWindow(touch.windowLocation);
                TouchPriorityView* priority = priorityOf(view);
                if (view->frame().contains(inParent) && !priority->propagateEventAtPoint(inView)) {
                    m_touchView = entry;
                    priority->touchBegan(inView);
                    return true;
                }
            }
            return false;
        case TouchPhase::Moved:
            if (!taken) return false;
            priorityOf(taken)->priorityTouchesMoved(touches);
            return true;
        case TouchPhase::Ended:
            if (!taken) return false;
            // Cleared first, so touchView() is already null while the view handles the end.
            m_touchView = {nullptr, 0};
            priorityOf(taken)->touchEnded(taken->convertFromWindow(touch.windowLocation));
            return true;
        case TouchPhase::Cancelled:
            if (!taken) return false;
            m_touchView = {nullptr, 0};
            priorityOf(taken)->priorityTouchesCancelled(touches);
            return true;
    }
    return false;
}
