#pragma once
// ViewSelection: a field that shows the engine's text of a discrete parameter and, when
// touched, opens the parameter's menu in a popover (the pick is written by the menu); a
// parameter without a menu steps to its next value instead. Its size is that of its sizing
// picture ("selection" unless another is named); the text is laid out by the field's
// height, the text size and the justification.
//
// ViewSelectionCmd: a field of the same kind that shows a parameter's text and, when
// touched, sends a command to its superview.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

#include "moduleeditor/ParameterControl.h"

// A parameter id of the edited part (module 0) moved to the module of `channel`; an id that
// already names a module, or none (negative), stays as it is.
int parameterOnChannel(int parameter, int channel);

class ViewSelection : public ParameterControl {
  public:
    enum Justify { kLeft = 0, kCentred = 1, kRight = 3 };
    static constexpr int kStartTextSize = 10;
    // Drawing switches layout at these frame heights.
    static constexpr double kRowHeight = 24;
    static constexpr double kTallHeight = 80;

    // At `origin`, sized by the named picture ("selection" for an empty name).
    ViewSelection(int parameter, const QString& imageName, QPointF origin);

    void setChannel(int channel) { setParameter(parameterOnChannel(parameter(), channel)); }
    // Binds another parameter, centres the field at `centre` and shows it.
    void setWithParameter(int parameter, QPointF centre);
    void setJustify(int justify) { text_justify = justify; }
    void setTextSize(int size) { m_iSize = size; }
    int justify() const { return text_justify; }
    int textSize() const { return m_iSize; }
    const QString& text() const { return m_text; }

    // Where the text of a given width starts at the field's width and layout; nothing when
    // the layout draws no text (a 24-point row with an unknown justification).
    std::optional<QPointF> textOrigin(double textWidth) const;

    // Geometry of a vertical drag over slidesize points (no gesture of the field uses it).
    double getValueFrom(QPointF location) const { return 1.0 - (location.y() - startpos) / slidesize; }
    QPointF getPosFrom(double value) const { return {0, (1.0 - value) * slidesize}; }
    static double distanceBetween(QPointF a, QPointF b);

    // Opens the parameter's menu in a popover next to the field; false when none opened.
    bool openMenu();
    void popoverDismissed();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    QString m_text;
    int m_iSize = kStartTextSize;
    double slidesize = 160.0;
    double startpos = 0.0;
    int text_justify = kCentred;
};

class ViewSelectionCmd : public ParameterControl {
  public:
    ViewSelectionCmd(int parameter, int command, const QString& imageName, QPointF origin);

    void setChannel(int channel) { setParameter(parameterOnChannel(parameter(), channel)); }
    int command() const { return m_Command; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    int m_Command;
};
