#pragma once
// SettingsTableController: one settings menu as a grouped list in a navigation stack.
//
// Switch and slider rows are bound to shared settings and engine values (by their tag); rows
// that open submenus push another controller onto the same stack and show the current
// choice in red at the right; choosable rows show a check mark. Most choices are not applied
// here: the answering object (the view that opened the menu, else the engine's view
// controller) says which row is selected, what a submenu row shows and what a pick does. A
// pick reported to a view closes the popover; one reported to the view controller leaves
// the menu open, so a player can see the check mark move.
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/SettingsObjects.h"
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class RootView;
class EngineViewDelegate;
class ViewProtocol;

namespace morv {
class SettingsSuite;
}

// Declares nothing: while a controller has one, rows do nothing when picked.
class SettingsTableDelegate {
  public:
    virtual ~SettingsTableDelegate() = default;
};

class SettingsTableController : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr double kFontSize = 15;
    static constexpr int kWidth = 320;

    // `view` (may be null) answers the menu instead of the engine's view controller;
    // `settings` defaults to the shared suite.
    SettingsTableController(RootView* view, int menuID, CEngine* engine,
                            SettingsProgram program = settingsProgram(),
                            morv::SettingsSuite* settings = nullptr);
    ~SettingsTableController() override;

    // The controller as the root of a navigation stack, as popovers show it.
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(
        std::unique_ptr<SettingsTableController> controller);

    // The app's tempo-sync settings pane (action 190) and whether the session is on. Set once
    // by the app; the plugin has neither, and its row says "disabled".
    static void setTempoSyncPane(std::function<std::unique_ptr<morv::ui::NavigationPage>()> pane,
                                 std::function<bool()> enabled);

    QString getTitle() const;
    void updateData();
    void dismiss();
    void duplicateSequence() {}
    void insertSequence() {}
    void* loadData() { return nullptr; }

    int menuID() const { return m_MenuID; }
    RootView* view() const { return m_View; }
    SettingsTableDelegate* delegate() const { return m_delegate; }
    void setDelegate(SettingsTableDelegate* delegate) { m_delegate = delegate; }
    CEngine* engine() const { return m_engine; }
    void setEngine(CEngine* engine) { m_engine = engine; }
    morv::ui::GroupedList& list() { return *m_list; }
    const SettingsObjects& menuObjects() const { return m_MenuObjects; }

    // What a switch of that tag shows now.
    bool shownState(int tag) const;

    // --- the list's source ---
    int sectionCount() override;
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void switchChanged(int tag, bool on) override;
    void sliderReleased(int tag, double value) override;
    void pageWillAppear() override;

  private:
    ViewProtocol* answeringView() const;
    EngineViewDelegate* viewController() const;
    std::string selectedItemString(int menu) const;
    bool isSelected(const sMenuItem& row) const;
    void writeEngine(int id, bool on);
    void engineUpdateView();

    SettingsObjects m_MenuObjects;
    double font_size = kFontSize;
    RootView* m_View;
    // A page rebuilt under the open menu takes its views along: the menu then answers nothing.
    uint64_t m_viewSerial;
    int m_MenuID;
    SettingsTableDelegate* m_delegate = nullptr;
    CEngine* m_engine;
    SettingsProgram m_program;
    morv::SettingsSuite* m_settings;
    morv::ui::GroupedList* m_list;
};
