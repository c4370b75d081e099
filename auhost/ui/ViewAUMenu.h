#pragma once
// ViewAUMenu: a menu bar of the plugin's own, in fixed points: logo, page title, the sound
// names of timbre A and B with previous/next areas, the timbral-mode field, the read-out and
// level meter, the dice and the settings gear. The plugin's page uses the shared ViewMenu;
// this bar is kept for a page that wants the plugin's own layout.
#include <QRectF>
#include <QString>

#include "editor/RootView.h"

class DiceView;
class InfoView;
class LevelMeter;
class ViewButton;
class ViewPresetNameA;
class ViewPresetNameB;

class ViewAUMenu : public RootView {
  public:
    static constexpr int kRecord = 47;
    static constexpr int kSettings = 48;
    static constexpr int kBackgroundAudio = 50;
    static constexpr int kLogo = 66;
    static constexpr int kPageTitle = 113;
    static constexpr int kRandomSound = 124;
    static constexpr int kPresetsA = 159;
    static constexpr int kPresetsB = 160;
    static constexpr int kSharing = 162;
    static constexpr int kTimbralMenu = 8001;

    explicit ViewAUMenu(const QRectF& frame);

    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    int getMenuIDFor(int) override { return 0; }
    bool isMenuItemSelected(const sMenuItem& row, int menu) override;
    void menuItemSelected(const sMenuItem& row, int menu) override;
    void updateCurrentView() override;
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchAt(QPointF p);
    void loopdisplay() {}

    void openSettingsMenu();
    void openTimbralMenu();
    void openSettings() { openSettingsMenu(); }
    void closeSettings();

    QRectF pageRect() const { return m_pageRect; }
    QRectF presetListRectA() const { return m_presetListRectA; }
    QRectF presetListRectB() const { return m_presetListRectB; }
    QRectF prevInstrumentRect() const { return m_prevInstrumentRect; }
    QRectF nextInstrumentRect() const { return m_nextInstrumentRect; }
    QRectF timbralModeRect() const { return m_timbralModeRect; }
    ViewPresetNameB* presetNameB() const { return m_PresetNameB; }
    ViewButton* settingsButton() const { return m_Settings; }
    QString pageTitle() const { return m_pageTitle; }

  private:
    void passUp(int command, bool state);
    void present(int menu, RootView* owner, const QRectF& anchor);

    ViewButton* m_AboutPage = nullptr;
    ViewButton* m_Share = nullptr;  // never made: every use checks it
    DiceView* m_Dice = nullptr;
    InfoView* m_Info = nullptr;
    LevelMeter* m_LevelMeter = nullptr;
    ViewPresetNameA* m_PresetNameA = nullptr;
    ViewPresetNameB* m_PresetNameB = nullptr;
    ViewButton* m_Settings = nullptr;
    ViewButton* m_Help = nullptr;  // never made: every use checks it
    QRectF m_pageRect;
    QString m_pageTitle = QStringLiteral("MORVALINE");
    QRectF m_presetListRectA;
    QRectF m_presetListRectB;
    QRectF m_prevInstrumentRect;
    QRectF m_nextInstrumentRect;
    QRectF m_timbralModeRect;
    int m_iMenuPage = 0;
};
