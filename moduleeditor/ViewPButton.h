#pragma once
// ViewPButton: an on/off parameter switch of the effect panels and the arpeggiator page.
//
// It draws itself as a labelled box (filled when on), as a bare label for the key hold and
// key quantize switches, as the parameter's value text, or as one of two pictures. A tap
// toggles it on release; in MIDI-learn mode a touch starts learning instead.
#include <QColor>
#include <QImage>

#include "moduleeditor/ParameterControl.h"

class ViewPButton : public ParameterControl {
  public:
    // The switches drawn as a bare label.
    static constexpr int kKeyHold = 0xC00008;
    static constexpr int kKeyQuantize = 0xC00004;

    // Self-drawn.
    ViewPButton(int parameter, const QRectF& rect);
    // Image mode: the frame takes the on picture's size at `at`.
    ViewPButton(int parameter, const QString& imageOn, const QString& imageOff, QPointF at);

    void setTextMode() { bTextMode = true; }
    void setHiColor(const QColor& colour) { m_HiColor = colour; }
    bool selfDrawn() const { return bSelfDraw; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    float currentValue() const;
    QString labelText() const;
    void drawSelf(QPainter& painter);

    QImage buttonImageOn;
    QImage buttonImageOff;
    QRectF selector_frame;
    bool bTextMode = false;
    bool bSelfDraw = true;
    QColor m_HiColor = QColor::fromRgbF(1, 1, 0.7, 1);
};
