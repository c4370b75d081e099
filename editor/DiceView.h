#pragma once
// DiceView: the menu bar's dice. A tap spins it half a turn and sends its command to the
// superview at once; the die stays turned until the next tap snaps it back and spins again.
#include <QImage>
#include <QString>

#include "editor/RootView.h"

class DiceView : public RootView {
  public:
    static constexpr double kSpin = 3.14;  // radians, half a turn as it has always been
    static constexpr double kSpinSeconds = 0.5;

    DiceView(QPointF at, const QString& dice, int command);

    int command() const { return m_Command; }
    double rotation() const { return m_rotation; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    QString m_dice;
    int m_Command;
    QImage m_image;
    double m_rotation = 0;
    double m_spinStart = 0;
    bool m_spinning = false;
};
