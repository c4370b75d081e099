#pragma once
// ViewPowerButton: an effect's on/off switch, drawn as the power sign, lit when on. A tap
// toggles it on release; in MIDI-learn mode a touch starts learning instead.
#include "moduleeditor/ParameterControl.h"

class ViewPowerButton : public ParameterControl {
  public:
    ViewPowerButton(int parameter, const QRectF& rect);

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

    // The power sign (a ring open at the top with a bar through the gap), `size` points
    // high, centred on the point. Drawn by hand: few installed fonts carry the sign.
    static void drawPowerSign(QPainter& painter, QPointF centre, double size, const QColor& colour);
};
