#pragma once
// GUISlider: the vertical slider of the module panels (the modulation matrix's amounts).
//
// A black track with five scale marks; for matrix amounts (ids from 2500) a bar from the
// track's centre to the value. The drag is relative and speed-scaled: slow moves are fine,
// fast ones coarse. A touch near the sides turns it without claiming the drag.
#include "moduleeditor/ParameterControl.h"

class GUISlider : public ParameterControl {
  public:
    // Ids from here on are matrix amounts, drawn as a bar from the centre.
    static constexpr int kFirstMatrixAmount = 2500;

    GUISlider(int parameter, const QRectF& frame);

    float dragLength() const { return slidesize; }
    float speedFactor() const { return velocity; }
    float startValue() const { return startvalue; }
    QRectF trackRect() const { return sliderBack; }
    QRectF activeRect() const { return sliderActive; }
    QSizeF bevel() const { return bevelSize; }
    bool update() const { return m_update; }
    void setUpdate(bool on) { m_update = on; }
    bool showLabel() const { return m_showLabel; }
    void setShowLabel(bool on) { m_showLabel = on; }

    float getValueFrom(QPointF p) const;
    QPointF getPosFrom(float v) const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;

  protected:
    // Sliders write a learned controller as "<channel>.<controller>".
    QString midiControllerText(int code) const override {
        return QString::asprintf("%02d.%03d", code / 128 + 1, code % 128);
    }

  private:
    void drawMarks(QPainter& painter) const;

    bool m_bHorizontal;
    bool m_showLabel = true;
    bool m_update = false;
    QSizeF bevelSize;
    QRectF sliderBack;
    QRectF sliderActive;
    QRectF sliderFrame;
    float velocity = 0;
    float slidesize = 0;
    float startvalue = 0;
    float startpos = 0;
    float valuerange = 1;
    QPointF lastLocation;
    double lastTouchtime = 0;
    QPointF translatedPoint;
    QPointF velocityPoint;
};
