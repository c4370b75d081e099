#pragma once
// WaveDisplayButton: what the wave and shape displays of the module panels share. The
// display shows what the oscillator or the shaper uses and serves as a button: a tap opens
// the menu of waves or shapes; a long press on the custom wave or shape opens the panel's
// detail dialog with the harmonics editor, and the next tap closes it again. It redraws when
// the harmonics editor tells it that a wave or curve was rebuilt.
#include <QRectF>
#include <string>
#include <vector>

#include "editor/RootView.h"

class cGUIModulBase;

class WaveDisplayButton : public RootView {
  public:
    ~WaveDisplayButton() override;

    int parameter() const { return m_parameter; }
    cGUIModulBase* modul() const { return m_modul; }
    QRectF waveRect() const { return m_waveRect; }
    bool showDetail() const { return showdetail; }

    // The gestures (the recognisers call these).
    void tap();
    void longPress();
    void openMenu();
    // Redraws; the notification of the harmonics editor lands here.
    void displayUpdated() { setNeedsDisplay(); }

  protected:
    WaveDisplayButton(int parameter, cGUIModulBase* modul, const QRectF& frame, const std::string& notification);

    // The value that means "the custom one", the detail dialog's type (0: none) and the menu
    // a tap opens.
    virtual int customValue() const = 0;
    virtual int dialogType() const = 0;
    virtual int menuId() const = 0;
    virtual std::vector<morv::ui::View*> menuPassthroughViews() { return {}; }
    // The engine's current value of the parameter, as a whole number.
    int currentValue() const;
    // The grey rounded box both displays draw behind their content.
    static void drawBackground(QPainter& painter, const QRectF& rect);

    QRectF m_waveRect;
    bool showdetail = false;

  private:
    // Opens or closes the panel's detail dialog; true when it is now open.
    bool toggleDialog();

    int m_parameter;
    cGUIModulBase* m_modul;
};
