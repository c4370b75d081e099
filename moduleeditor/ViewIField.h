#pragma once
// ViewIField: a whole number from 1 to 99 with a minus half and a plus half; a tap on a
// half steps the number by one on release. It writes the number itself, not a 0..1 value.
#include <QImage>

#include "moduleeditor/ParameterControl.h"

class ViewIField : public ParameterControl {
  public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 99;

    ViewIField(int parameter, const QString& imgPlusOn, const QString& imgMinusOn, const QString& imgOff, QPointF at);

    void setView(morv::ui::View* view) { m_View = view; }
    bool plusPressed() const { return bPlusSet; }
    bool minusPressed() const { return bMinusSet; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;

  private:
    int currentNumber() const;

    QImage fieldPlusOn;
    QImage fieldMinusOn;
    QImage fieldOff;
    bool bPlusSet = false;
    bool bMinusSet = false;
    morv::ui::View* m_View = nullptr;
};
