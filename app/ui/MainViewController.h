#pragma once
// MainViewController: the app's root controller. It is the engine's view controller (the
// engine and the editor report to it), presents the editor's popovers, sheets and alerts
// through the window's presenter, builds the page container and the transport panel, passes
// the settings menus and the tempo-sync messages to the app's host, and saves the engine's
// state when the app goes away.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/EngineViewDelegate.h"
#include "platform/ui/Presenter.h"

class AppHost;
class AudioEngineTransport;
class CEngine;
class IAATransport;
class RecordingPasteboard;
class ViewMain;
namespace morv {
class SettingsSuite;
}
namespace morv::ui {
class View;
}

class MainViewController : public EngineViewDelegate, public morv::ui::Presenter {
  public:
    // Where the transport panel sits (top-left corner, window points) on a pad and a phone.
    static constexpr double kPanelPadX = 324, kPanelPadY = 52;
    static constexpr double kPanelPhoneX = 96, kPanelPhoneY = 31;

    // `host` has been launched; `settings` and `pasteboard` default to the shared ones.
    explicit MainViewController(AppHost& host, morv::SettingsSuite* settings = nullptr,
                                RecordingPasteboard* pasteboard = nullptr);
    ~MainViewController() override;
    MainViewController(const MainViewController&) = delete;
    MainViewController& operator=(const MainViewController&) = delete;

    // Builds the page container and the hidden transport panel into the window's root view
    // (of the interface's size) and becomes the engine's view controller.
    void loadView(morv::ui::View& root);
    void setPresenter(morv::ui::Presenter* presenter) { m_presenter = presenter; }

    CEngine* getEngine() const;
    AppHost& host() const { return m_host; }
    ViewMain* appView() const { return m_appView; }
    IAATransport* viewIAATransport() const { return m_viewIAATransport; }

    // The transport panel follows the JACK transport: shown while one is there.
    void interAppGetsConnected();
    void interAppGetsDisconnected();
    // Called now and then from the window's loop.
    void poll();

    // --- life cycle ---
    void terminate();
    void hibernate();
    void wakeup();

    // --- EngineViewDelegate ---
    void updateView() override;
    void updateCurrentView() override;
    void newPresetView() override;
    void notifyView(int) override { updateView(); }
    void updateViewFromEngine(int what) override;
    void saveRecord() override;
    void updateXYParam(int id, float x, float y, uint64_t hostTime, int eventType) override;
    bool isMenuItemSelected(int row, int menu) override;
    void menuItemSelected(int value, int menu) override;
    std::string getSelectedItemStringFromMenu(int menu) override;
    void proposeLinkTempo(double bpm) override;
    std::string GetCPULoad() override { return "-.-"; }
    bool activeMPE() override;

    // --- Presenter: the window's, or nothing without one ---
    void presentPopover(std::unique_ptr<morv::ui::NavigationStack> content, morv::ui::PopoverAnchor anchor) override;
    void presentFormSheet(std::unique_ptr<morv::ui::NavigationStack> content, std::function<void()> dismissed) override;
    void presentAlert(morv::ui::Alert alert) override;
    void dismiss() override;
    bool isPresenting() const override;

  private:
    // The recording the engine stopped is being named: once a dialog closes with it saved
    // under its name in the recordings folder, it is copied to the pasteboard.
    void copyNamedRecording();
    // The dialog that names a stopped recording.
    void presentSaveRecordDialog();

    AppHost& m_host;
    morv::SettingsSuite* m_settings;
    RecordingPasteboard* m_pasteboard;
    morv::ui::Presenter* m_presenter = nullptr;
    ViewMain* m_appView = nullptr;
    IAATransport* m_viewIAATransport = nullptr;
    std::unique_ptr<AudioEngineTransport> m_transport;
    bool m_awaitingRecordingName = false;
    bool m_namingDialogOpen = false;  // the dialog naming a stopped take shows
    std::filesystem::file_time_type m_recordingStopped{};
};
