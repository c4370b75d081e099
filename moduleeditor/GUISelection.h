#pragma once
// GUISelection: the menu field of a module panel. It shows the engine's text of a discrete
// parameter in a box and, when tapped, opens the parameter's menu in a popover; the pick is
// written by the menu. The module inputs (menu 220) and the modulation sources (152) show
// in a dark box, the sources with a dot whose size follows the source's current level
// (green at or above 0, red below). A long press on a chosen modulator (an LFO, an envelope
// or a multi-envelope) opens that modulator's detail dialog on the panel; the next tap
// closes it instead of opening the menu.
//
// It redraws itself at the display rate while shown, since the level dot moves with the
// sound.
#include <QRectF>
#include <QString>

#include "moduleeditor/ParameterControl.h"

class cGUIModulBase;

class GUISelection : public ParameterControl {
  public:
    // The probe array of the synth holds this many sources; other values show no dot.
    static constexpr int kProbeSources = 47;
    static constexpr double kFirstLoop = 1.0;
    static constexpr double kLoopInterval = 1.0 / 60.0;

    // `modul` is the panel whose detail dialog a long press opens (may be null).
    GUISelection(int parameter, cGUIModulBase* modul, const QRectF& frame);
    ~GUISelection() override;

    QRectF buttonRect() const { return m_buttonRect; }
    // The value text shown at the last drawing.
    const QString& text() const { return m_text; }
    bool showdetail() const { return m_showdetail; }
    cGUIModulBase* modul() const { return m_modul; }

    // The detail dialog type of a chosen modulator (1-4 LFO 1-4, 5-8 ADSR 1-4, 9-12
    // multi-envelope 1-4) in a source menu (152) or the module inputs (220); 0 for none.
    static int detailDialogFor(int menu, int value);
    // The level dot's colour and diameter for a probe value; a diameter of 0 draws nothing.
    static QColor dotColour(float probe);
    static double dotDiameter(float probe);

    // Opens the parameter's menu in a popover next to the button; false when none opened.
    bool openMenu();
    // What the tap and long-press recognisers do.
    void tap();
    void longPress();
    // Opens or closes the detail dialog of the chosen modulator through the panel: false
    // when the value names none, else true (showdetail then says whether it is open).
    bool toggleDetailDialog();
    // The popover closed: the plugin reports the value to its host; the panel redraws.
    void popoverDismissed();

    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    int menu() const;
    // The source index the level dot reads: the value when it names a probed source.
    int probeIndex() const;
    void loopDisplay();
    void drawDarkBox(QPainter& painter, const QColor& textColour);

    QRectF m_buttonRect;
    QString m_text;
    cGUIModulBase* m_modul;
    bool m_showdetail = false;
};
