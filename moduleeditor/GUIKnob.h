#pragma once
// GUIKnob: the knob of the module panels, filling 70 % of the width of the frame it is given,
// with a 600-point drag, a black ring and a light yellow value arc. A touch near the sides
// of its frame turns it without claiming the drag, so the page can still scroll from there.
#include "moduleeditor/ParameterKnob.h"

class GUIKnob : public ParameterKnob {
  public:
    GUIKnob(int parameter, const QRectF& frame, bool bipolarMode);

    void reFrame2MidPoint(QPointF mid, double newRadius) override;
};
