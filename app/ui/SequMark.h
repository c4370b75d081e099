#pragma once
// SequMark: a sequencer position marker, an orange bar standing on a widening foot.
#include "editor/RootView.h"

class SequMark : public RootView {
  public:
    explicit SequMark(const QRectF& frame);
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};
