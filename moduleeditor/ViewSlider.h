#pragma once
// ViewSlider: a vertical slider whose bevel follows the finger (absolute drag). For matrix
// amounts (ids from 2500) a column of short lines runs from the centre to the value.
#include <QImage>

#include "moduleeditor/ParameterControl.h"

class ViewSlider : public ParameterControl {
  public:
    // `bevel` names the bevel's picture; empty takes "bevel_knob". The frame is made 10
    // points taller than `frame`.
    ViewSlider(int parameter, const QString& bevel, const QRectF& frame);

    // Binds a synth parameter (module 0) to the part of `channel`; other ids stay as they are.
    void setChannel(int channel);

    float dragLength() const { return slidesize; }
    bool update() const { return m_update; }
    void setUpdate(bool on) { m_update = on; }
    bool showLabel() const { return m_showLabel; }
    void setShowLabel(bool on) { m_showLabel = on; }
    QSizeF bevelSize() const { return bevelImage.deviceIndependentSize(); }

    float getValueFrom(QPointF p) const;
    // The bevel's centre for value v.
    QPointF getPosFrom(float v) const;
    // The values at which the matrix amount's lines are drawn for value v.
    std::vector<float> amountLines(float v) const;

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
    QImage bevelImage;
    bool m_bHorizontal;
    bool m_showLabel = true;
    bool m_update = false;
    float slidesize;
    float startpos = 0;  // the top of the track
};
