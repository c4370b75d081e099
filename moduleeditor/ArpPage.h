#pragma once
// ArpPage: the arpeggiator of the timbre under edit. The step editor fills the top; below it
// a strip holds the on switch, the mode, trigger and clock menus, the master tempo and swing,
// the arpeggio's name (from which arpeggios are chosen and saved), the "Lock" switch, the
// dice, the gate, accent and velocity knobs and the "Key Velo" switch.
#include <QRectF>
#include <array>
#include <vector>

#include "editor/EditorProgram.h"
#include "editor/RootView.h"

class ArpView;
class CIPolyArpeggiator;
class DiceView;
class ViewArpeggioName;
class ViewButton;
class ViewKnob;
class ViewPButton;
class ViewSelectionMenu;

class ArpPage : public RootView {
  public:
    static constexpr int kModeMenu = 111, kTriggerMenu = 112, kClockMenu = 113;
    static constexpr int kDiceCommand = 144, kLockCommand = 150, kKeyVeloCommand = 153;
    static constexpr int kHelpID = 2;
    // The app's window keeps a bar of this height under the page.
    static constexpr double kAppBarHeight = 52;

    ArpPage(const QRectF& frame, EditorProgram program = EditorProgram::Plugin);
    ~ArpPage() override;

    ArpView* stepEditor() const { return m_ArpView; }
    ViewArpeggioName* nameView() const { return m_PresetName; }
    const std::vector<ViewKnob*>& knobs() const { return m_KnobP; }
    ViewSelectionMenu* menu(int menuID) const;
    ViewPButton* arpSwitch() const { return m_ButtonArp; }
    ViewButton* keyVeloButton() const { return m_ButtonKeyVelo; }
    ViewButton* lockButton() const { return m_ButtonFix; }
    DiceView* dice() const { return m_DiceArp; }
    QRectF backgroundRect() const { return rectBackground; }
    QRectF pillRect() const { return rectBlock1; }

    void menuItemSelected(const sMenuItem& row, int menu) override;
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    int getHelpID() override { return kHelpID; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    void createControls(double s);
    CIPolyArpeggiator* arpeggiator() const;

    ArpView* m_ArpView = nullptr;
    ViewArpeggioName* m_PresetName = nullptr;
    std::vector<ViewKnob*> m_KnobP;
    ViewSelectionMenu* m_ArpMode = nullptr;
    ViewSelectionMenu* m_ArpTrigger = nullptr;
    ViewSelectionMenu* m_ArpClock = nullptr;
    ViewPButton* m_ButtonArp = nullptr;
    ViewButton* m_ButtonKeyVelo = nullptr;
    ViewButton* m_ButtonFix = nullptr;
    DiceView* m_DiceArp = nullptr;
    QRectF rectBlock1, rectBackground, baseFrame;
};
