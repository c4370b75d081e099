#pragma once
// Canvas: the one QWidget of a window that shows a view tree.
//
// It paints the root view, turns mouse and touch events into touches (the mouse is finger
// 1; a touch screen gives every finger its own number), and drives the run loop's delayed
// calls and animations and the main queue from the Qt event loop. Everything it does for
// its window runs inside the window's UI context.
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

namespace morv::ui {

class UiContext;

class Canvas : public QWidget {
  public:
    // The canvas shows `root` and keeps it; `context` belongs to the window and outlives it.
    Canvas(UiContext& context, std::unique_ptr<View> root, QWidget* parent = nullptr);
    ~Canvas() override;

    View& root() { return *m_root; }
    TouchDispatcher& touches() { return m_touches; }
    UiContext& context() { return m_context; }

    // One turn of the loop: the main queue, due calls, animations (the timer calls it).
    void tick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int fingerFor(int pointId, bool landing);
    UiContext& m_context;
    std::unique_ptr<View> m_root;
    TouchDispatcher m_touches;
    QTimer m_timer;
    bool m_mouseDown = false;
    std::map<int, int> m_fingerOfPoint;  // touch-screen point id -> finger number
};

}  // namespace morv::ui
