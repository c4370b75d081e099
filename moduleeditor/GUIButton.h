#pragma once
// GUIButton: a button of the module panels. A parameter button toggles its parameter
// between 0 and 1; a command button asks its superview for the command's state and sets
// the opposite. Both act on release and show a lit box when on.
#include <memory>

#include "moduleeditor/ParameterControl.h"

// The inner rectangle of the panel buttons in a frame of the size: (w/12, h/6, 5/6 w, 2/3 h).
QRectF panelButtonRect(QSizeF size);

class GUIButton : public ParameterControl {
  public:
    static std::unique_ptr<GUIButton> commandButton(int command, const QRectF& frame, const QString& label);
    GUIButton(int parameter, const QRectF& frame, const QString& label);

    bool isCommand() const { return parameter() == -1; }
    int command() const { return m_command; }
    bool isOn();
    QRectF buttonRect() const { return m_buttonRect; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    QString m_label;
    QRectF m_buttonRect;
    int m_command = 0;
};

// Draws a panel box: a rounded rectangle (corner 2), filled when `fill` is set, stroked
// black, with the label centred in Helvetica of height / 2.5.
void drawPanelBox(QPainter& painter, const QRectF& box, const QString& label, const QColor* fill);
