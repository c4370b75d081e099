/*
 * Turns a finger's drag into a new bounds origin, which shifts the content without changing any
 * subview's frame; drags, size changes and direct calls share one clamp in setContentOffset.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"

namespace morv::ui {

ScrollView::ScrollView(const QRectF& frame) : View(frame) {
    setClipsToBounds(true);
    m_pan = static_cast<PanGestureRecognizer*>(addGestureRecognizer(std::make_unique<PanGestureRecognizer>(
        [this](GestureRecognizer& r) { pan(static_cast<PanGestureRecognizer&>(r)); })));
    m_pan->setShouldBegin([this](const Touch& touch) {
        View* under = touch.view;
        // The serial lookup compares addresses only, so it has to come before isDescendantOf,
        // which reads the view.
        if (!under || viewSerial(under) == 0) return true;  // landed on nothing, or it has gone
        return under == this || !under->isDescendantOf(this) || touchesShouldCancelInContentView(under);
    });
}

void ScrollView::setContentSize(QSizeF size) {
    m_contentSize = size;
    setContentOffset(contentOffset());
}

QPointF ScrollView::maxContentOffset() const {
    // A 300-point-high view over 1000 points of content scrolls to 700 at most. Content smaller
    // than the view gives 0, not a negative limit, which std::clamp needs.
    return {std::max(0.0, m_contentSize.width() - frame().width()),
            std::max(0.0, m_contentSize.height() - frame().height())};
}

void ScrollView::setContentOffset(QPointF offset) {
    const QPointF max = maxContentOffset();
    setBoundsOrigin({std::clamp(offset.x(), 0.0, max.x()), std::clamp(offset.y(), 0.0, max.y())});
}

void ScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void ScrollView::pan(PanGestureRecognizer& pan) {
    switch (pan.state()) {
        case GestureState::Began:
            m_dragging = true;
            m_dragStart = contentOffset();
            [[fallthrough]];
        case GestureState::Changed:
            // Counted from the offset at the start of the drag: from 100, a translation of -30
            // gives 130.
            setContentOffset(m_dragStart - pan.translation());
            break;
        default:
            m_dragging = false;
            break;
    }
}

}  // namespace morv::ui
