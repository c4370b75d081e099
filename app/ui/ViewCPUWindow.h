#pragma once
// ViewCPUWindow: a small read-out of the engine's load text, redrawn every 0.1 s.
#include "editor/RootView.h"

class ViewCPUWindow : public RootView {
  public:
    static constexpr double kLoopInterval = 0.1;
    explicit ViewCPUWindow(const QRectF& frame);
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    void loopdisplay();
};
