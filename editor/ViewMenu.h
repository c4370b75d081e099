#pragma once
// ViewMenu: the strip across the top of the editor in both programs.
//
// From left to right: the logo, the page title, timbre A's sound name between its previous
// and next arrows, the timbral-mode label, timbre B's name, the read-out and level meter,
// the dice and the settings gear. Taps open the sound browsers, the timbral-mode menu and
// the settings as popovers presented by the engine's view controller; the bar also answers
// the record, background-audio, random-sound and sharing commands, and passes every other
// command up to its superview.
#include <QRectF>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "editor/RootView.h"

class DiceView;
class InfoView;
class LevelMeter;
class ViewButton;
class ViewPresetNameA;
class ViewPresetNameB;

namespace morv::ui {
class NavigationStack;
}

class ViewMenu : public RootView {
  public:
    // Commands the bar answers itself.
    static constexpr int kRecord = 47;
    static constexpr int kSettings = 48;
    static constexpr int kBackgroundAudio = 50;
    static constexpr int kLogo = 66;
    static constexpr int kRandomSound = 124;
    static constexpr int kNothing = 156;
    static constexpr int kPresetsA = 159;
    static constexpr int kPresetsB = 160;
    static constexpr int kSharing = 162;
    static constexpr double kFirstLoop = 1.0;
    static constexpr double kLoopInterval = 0.02;

    // The popovers whose lists other parts of the editor build; each registers how its
    // content is made. Until one is registered, opening that popover shows nothing.
    enum class Popover { PresetsA, PresetsB, Sharing, Arpeggios, Folder, Recordings };
    using ContentMaker =
        std::function<std::unique_ptr<morv::ui::NavigationStack>(ViewMenu& bar, CEngine* engine)>;
    static void setContentMaker(Popover popover, ContentMaker maker);

    ViewMenu();
    ~ViewMenu() override;

    // --- commands ---
    void setStateFor(int command, bool state) override;
    bool isStateOnFor(int command) override;
    void updateCurrentView() override;
    int getMenuIDFor(int command) override;
    bool isMenuItemSelected(const sMenuItem& row, int menu) override;
    void menuItemSelected(const sMenuItem& row, int menu) override;

    // --- popovers ---
    void openSettingsMenu();
    void openTimbralMenu();
    void openPresets();
    void openPresetsB();
    void openSharingsList();
    void openArpeggioList();
    void openFolder();
    void openRecordingList();
    void openSettings() { openSettingsMenu(); }
    void closeSettings();

    // --- what the browsers hand back ---
    void loadInstrument(const std::filesystem::path& url);
    void loadInstrumentB(const std::filesystem::path& url);
    void shareInstruments() { openSharingsList(); }
    // The arpeggio and recording save dialogs, presented by the engine's view controller.
    void saveObject();
    void saveRecord();

    // --- drawing and touches ---
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    // The bar's reaction to a touch at a point of its own.
    void touchAt(QPointF p);
    void loopdisplay();

    // The label of a UI timbral mode (mode x 2 + edited timbre); empty where none shows.
    static QString timbralModeLabel(unsigned mode);

    QRectF pageRect() const { return m_pageRect; }
    QRectF presetListRectA() const { return m_presetListRectA; }
    QRectF presetListRectB() const { return m_presetListRectB; }
    QRectF prevInstrumentRect() const { return m_prevInstrumentRect; }
    QRectF nextInstrumentRect() const { return m_nextInstrumentRect; }
    QRectF timbralModeRect() const { return m_timbralModeRect; }
    ViewPresetNameB* presetNameB() const { return m_PresetNameB; }
    ViewButton* settingsButton() const { return m_Settings; }
    DiceView* dice() const { return m_Dice; }
    QString pageTitle() const { return m_pageTitle; }
    int menuPage() const { return m_iMenuPage; }

  private:
    void present(std::unique_ptr<morv::ui::NavigationStack> content, const QString& title, bool toolbar,
                 unsigned arrows, const QRectF& anchor);
    void presentMade(Popover popover, const QString& title, bool toolbar, unsigned arrows,
                     const QRectF& anchor);
    void record();
    void passUp(int command, bool state);

    ViewButton* m_AboutPage = nullptr;
    DiceView* m_Dice = nullptr;
    InfoView* m_Info = nullptr;
    LevelMeter* m_LevelMeter = nullptr;
    ViewPresetNameA* m_PresetNameA = nullptr;
    ViewPresetNameB* m_PresetNameB = nullptr;
    ViewButton* m_Settings = nullptr;
    QString m_pageTitle = QStringLiteral("MORVALINE");
    QRectF m_pageRect;
    QRectF m_presetListRectA;
    QRectF m_presetListRectB;
    QRectF m_prevInstrumentRect;
    QRectF m_nextInstrumentRect;
    QRectF m_timbralModeRect;
    QRectF m_recordingListRect;
    int m_iMenuPage = 0;
};
