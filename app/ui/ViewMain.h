#pragma once
// ViewMain: the app's top editor view. It holds the live page, the menu bar, the value
// read-out, the help overlay and, while shown, the about panel; switches between numbered
// pages as the menu bar's commands ask; and runs the app's display loop.
//
// Only pages 0 (the container), 2 (the live page) and 15 (the about panel) have a view; a
// command that names another page leaves only the menu bar showing, and commands 72 and 73
// lead back.
#include <array>

#include "editor/RootView.h"
#include "editor/ViewHelp.h"

class RecordingPasteboard;
class ViewAbout;
class ViewEditWindow;
class ViewLive;
class ViewMenu;
namespace morv {
class SettingsSuite;
}

class ViewMain : public RootView, public HelpHost {
  public:
    static constexpr int kPageCount = 32;
    static constexpr int kLivePage = 2;
    static constexpr int kAboutPage = 15;
    static constexpr double kFirstLoop = 0.2;
    static constexpr double kLoopInterval = 0.05;

    // `settings`: the suite the live page reads (null: the shared one); `pasteboard`: where
    // recordings are copied (null: the desktop's clipboard).
    explicit ViewMain(morv::SettingsSuite* settings = nullptr, RecordingPasteboard* pasteboard = nullptr);
    ~ViewMain() override;

    void change2View(int page);
    void change2ViewFromMenu(int page) { change2View(page); }
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateCurrentView() override;
    void updateViewFromEngine() { m_forceDisplay = true; }
    void newPresetView();
    void wakeup() override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    bool isMenuOpen() const;
    void openArpeggioList();
    void showHelpFor(int id);
    void hideHelp() override;
    // Copies the recording just named (the engine's recordFileName in the recordings folder)
    // to the pasteboard; false, and the pasteboard untouched, when it cannot be read.
    bool copy2clipboard();
    void loopdisplay();

    int currentPage() const { return m_currentPage; }
    int backPage() const { return m_backPage; }
    int lastPage() const { return m_lastPage; }
    bool inHelp() const { return m_inHelp; }
    bool forceDisplay() const { return m_forceDisplay; }
    morv::ui::View* pageView(int page) const;
    ViewLive* live() const { return m_viewLive; }
    ViewMenu* menu() const { return m_viewMainMenu; }
    ViewEditWindow* editWindow() const { return m_EditWindow; }
    ViewHelp* help() const { return m_viewHelp; }
    ViewAbout* about() const { return m_viewAbout; }

  private:
    void redrawPageAndMenu();

    std::array<morv::ui::View*, kPageCount> m_viewPages{};
    int m_currentPage = kLivePage;
    int m_backPage = kLivePage;
    int m_lastPage = kLivePage;
    ViewEditWindow* m_EditWindow = nullptr;
    ViewMenu* m_viewMainMenu = nullptr;
    ViewLive* m_viewLive = nullptr;
    ViewHelp* m_viewHelp = nullptr;
    ViewAbout* m_viewAbout = nullptr;
    RecordingPasteboard* m_pasteboard;
    bool m_inHelp = false;
    bool m_forceDisplay = false;
    int m_tick = 0;
};
