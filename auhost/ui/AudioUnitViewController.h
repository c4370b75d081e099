#pragma once
// AudioUnitViewController: what connects the plugin window to the audio unit it edits.
//
// It hands the engine to the window's page, is the engine's view controller while the
// window is open (the engine's and the editor's reports reach it), presents the editor's
// popovers through the window's presenter, answers the settings menus, and passes parameter
// moves of the editor to the host so the host records them as automation.
//
// Threads: the engine reports updateView and newPresetView from whatever thread drains its
// queue (in a plugin host that is not the window's thread), so those two only leave a mark
// that the window's thread picks up in takePendingWork(). Everything else runs on the
// window's thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/EngineViewDelegate.h"
#include "platform/ui/Presenter.h"

class CEngine;
class Morv_AUAudioUnit;
class ViewAU;

namespace morv {
class SettingsSuite;
}

class AudioUnitViewController : public EngineViewDelegate, public morv::ui::Presenter {
  public:
    // Tells the host a new value of an exposed parameter (by address) as a value change.
    using ParameterWriter = std::function<void(uint32_t address, float value)>;

    // Menu ids of the settings the controller answers itself.
    static constexpr int kMenuBaseNote = 8010;
    static constexpr int kMenuScale = 8011;
    static constexpr int kMenuConcertPitch = 8012;
    static constexpr int kMenuMidiChannel = 9010;
    static constexpr int kMenuVoices = 9012;
    static constexpr int kMenuBendRange = 9013;

    // `settings`: the suite the menus read and write (null: the shared one).
    explicit AudioUnitViewController(ParameterWriter writer, morv::SettingsSuite* settings = nullptr);
    ~AudioUnitViewController() override;
    AudioUnitViewController(const AudioUnitViewController&) = delete;
    AudioUnitViewController& operator=(const AudioUnitViewController&) = delete;

    // The two halves arrive in either order; the second one makes the connection.
    void setAudioUnit(Morv_AUAudioUnit* unit);
    void viewDidLoad(ViewAU* page);
    bool isConnected() const { return m_connected; }
    Morv_AUAudioUnit* audioUnit() const { return m_audioUnit; }
    CEngine* getEngine() const;
    ViewAU* mainPage() const { return m_MainPage; }

    // Lets go of the page, the presenter and the audio unit: the engine stops reporting here.
    void detach();

    void viewWillAppear();
    void viewDidDisappear();
    // Runs what the engine asked for from other threads; the window's idle turn calls it.
    void takePendingWork();
    // The host changed a control port: the page follows it.
    void portEvent(uint32_t port, float value);
    // Where popovers and dialogs show; null until the window has one.
    void setPresenter(morv::ui::Presenter* presenter) { m_presenter = presenter; }

    // --- EngineViewDelegate ---
    void updateView() override;
    void notifyView(int) override { updateView(); }
    void updateCurrentView() override;
    void newPresetView() override;
    void updateParam(int id, float value, uint64_t hostTime, int eventType) override;
    void updateXYParam(int id, float x, float y, uint64_t hostTime, int eventType) override;
    bool isMenuItemSelected(int row, int menu) override;
    void menuItemSelected(int value, int parameterId) override;
    std::string getSelectedItemStringFromMenu(int menu) override;
    // A recording stopped in the plugin is kept as it is: the plugin shows no save dialog.
    void saveRecord() override {}
    bool activeMPE() override;

    // --- Presenter: the window's presenter, or nothing without one ---
    void presentPopover(std::unique_ptr<morv::ui::NavigationStack> content, morv::ui::PopoverAnchor anchor) override;
    void presentFormSheet(std::unique_ptr<morv::ui::NavigationStack> content, std::function<void()> dismissed) override;
    void presentAlert(morv::ui::Alert alert) override;
    void dismiss() override;
    bool isPresenting() const override;

  private:
    void connectViewWithAU();
    morv::SettingsSuite& settings() const;

    Morv_AUAudioUnit* m_audioUnit = nullptr;
    ViewAU* m_MainPage = nullptr;
    ParameterWriter m_writer;
    morv::SettingsSuite* m_settings;
    morv::ui::Presenter* m_presenter = nullptr;
    bool m_connected = false;
    std::atomic<bool> m_updatePending{false};
    std::atomic<bool> m_newPresetPending{false};
};
