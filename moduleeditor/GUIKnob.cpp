/*
 * Sets a panel knob's size and drag length, and can re-centre it later.
 */
#include "moduleeditor/GUIKnob.h"

GUIKnob::GUIKnob(int parameter, const QRectF& f, bool bipolarMode)
    : ParameterKnob(KnobKind::GUI, parameter, bipolarMode) {
    radius = 0.35 * f.width();
    slidesize = 600;
    knob_frame = f;
    setFrame(f);
    mid_point = QPointF(f.width() / 2, f.height() / 2);
}

void GUIKnob::reFrame2MidPoint(QPointF mid, double r) {
    radius = r;
    setFrame(QRectF(mid.x() - r, mid.y() - r, 2 * r, 2 * r));
    // The centre is in the view's own coordinates, so it depends on r alone.
    mid_point = QPointF(r, r);
    setNeedsDisplay();
}
