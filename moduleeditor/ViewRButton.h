#pragma once
// ViewRButton: one picture button of a radio group: a touch selects its value of a
// selection parameter, and every button of the group shows the new choice.
#include <QImage>

#include "moduleeditor/ParameterControl.h"

class ViewRButton : public ParameterControl {
  public:
    ViewRButton(int parameter, int value, const QString& imageOn, const QString& imageOff, QPointF at);

    int associatedValue() const { return m_iValue; }
    bool isSelected() const;

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    QString buttonImgOn;
    QString buttonImgOff;
    int m_iValue;
};
