#pragma once
// ScrollView: a view whose content is larger than itself and moves under a dragging finger.
//
// The content offset is the point of the content shown at the view's top-left corner; it
// stays between zero and contentSize - size. A drag that starts on a control inside takes
// the finger over once it moves past the slop (the control's touch is cancelled), unless
// touchesShouldCancelInContentView says the control keeps it.
#include "platform/ui/View.h"

namespace morv::ui {

class PanGestureRecognizer;

class ScrollView : public View {
  public:
    explicit ScrollView(const QRectF& frame = {});

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    QPointF contentOffset() const { return bounds().topLeft(); }
    // Clamped to the scrollable range.
    void setContentOffset(QPointF offset);
    QPointF maxContentOffset() const;
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isDragging() const { return m_dragging; }
    // Whether a drag that started on `view` inside may scroll (and cancel the view's touch);
    // asked again on every move until it says yes. Yes by default.
    virtual bool touchesShouldCancelInContentView(View* /*view*/) { return true; }

  private:
    void pan(PanGestureRecognizer& pan);
    QSizeF m_contentSize;
    QPointF m_dragStart;
    bool m_dragging = false;
    bool m_scrollEnabled = true;
    PanGestureRecognizer* m_pan = nullptr;
};

}  // namespace morv::ui
