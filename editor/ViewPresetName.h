#pragma once
// The menu bar's sound names: timbre A's between its previous and next arrows, timbre B's
// alone. Neither takes touches: taps on them reach the menu bar.
#include "editor/RootView.h"

class ViewPresetNameA : public RootView {
  public:
    explicit ViewPresetNameA(const QRectF& rect);
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};

class ViewPresetNameB : public RootView {
  public:
    explicit ViewPresetNameB(const QRectF& rect);
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};
