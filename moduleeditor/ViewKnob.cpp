#include "moduleeditor/ViewKnob.h"

ViewKnob::ViewKnob(int parameter, QPointF mid, double r, bool bipolarMode)
    : ParameterKnob(KnobKind::View, parameter, bipolarMode) {
    radius = r;
    _EXTENT = 4.0;
    slidesize = 300;
    const double e = _EXTENT + r;
    knob_frame = QRectF(mid.x() - e, mid.y() - r, 2 * e, frameHeight(e));
    setFrame(knob_frame);
    mid_point = mid - knob_frame.topLeft();
}

double ViewKnob::frameHeight(double e) const { return isPhone() ? 2 * e : 2 * (2 * _EXTENT + radius); }

void ViewKnob::reFrame2MidPoint(QPointF mid, double newRadius) {
    // The initialiser puts the dial's top at the frame's top; a re-frame leaves _EXTENT above it.
    radius = newRadius;
    const double e = _EXTENT + newRadius;
    setFrame(QRectF(mid.x() - e, mid.y() - e, 2 * e, frameHeight(e)));
    mid_point = QPointF(e, e);
    setNeedsDisplay();
}
