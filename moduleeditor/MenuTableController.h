#pragma once
// MenuTableController: one menu of the module editor as a list in a popover's navigation
// stack. Rows show their long titles; a row that opens a submenu shows a disclosure arrow
// and pushes the submenu's controller, titled with the row's short title.
//
// Where a pick goes depends on how the controller was made:
//  - initFromView: to the calling view as ViewProtocol::menuItemSelected(row, menu); the
//    menu stays open, so a page can run several commands (copy, paste, randomize) in turn.
//    A "Done" button closes it.
//  - initForParameter: to the engine's view controller as menuItemSelected(value, parameter),
//    which writes the value (values of kFirstCommandValue and more are commands and are
//    ignored there); the menu then closes.
// Section breaks and rows of other kinds do nothing when picked.
//
// The special pickers (modulation sources, oscillator waveforms) are controllers of this
// kind with their own pick, title and size.
#include <QString>
#include <cstdint>
#include <memory>

#include "moduleeditor/MenuObjects.h"
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class CEngine;
class EngineViewDelegate;
class RootView;

class MenuTableController : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr int kWidth = 320;
    static constexpr double kCellFontSize = 14;

    // A menu whose picks go to `view` (may be null: then nothing receives them). Grouped,
    // with a "Done" button.
    static std::unique_ptr<MenuTableController> initFromView(RootView* view, int menuID, CEngine* engine);
    // The menu of a parameter, as CEngine::getMenu names it. Nothing without an engine or
    // when the parameter has no menu (0). A parameter of another module (-1) gets a menu
    // without rows. Grouped, no "Done" button.
    static std::unique_ptr<MenuTableController> initForParameter(int parameter, CEngine* engine);
    // A submenu of a parameter's menu; nothing for menu 0. Plain, no "Done" button.
    static std::unique_ptr<MenuTableController> initForParameter(int parameter, int menuID, CEngine* engine);

    // The page as the root of a navigation stack with its toolbar hidden, as the menus'
    // popovers show it (presenters title the page first).
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(
        std::unique_ptr<morv::ui::NavigationPage> page);

    ~MenuTableController() override;

    // What presenters put on the navigation bar: nothing for menu 0; for the module inputs
    // (220) the engine's title of the parameter ("Filter 1 Input"); else the title table's.
    virtual QString getTitle() const;
    // Closes the popover the menu shows in.
    void cancel();
    void updateData();
    void* loadData() { return nullptr; }
    void duplicateSequence() {}
    void insertSequence() {}

    int menuID() const { return m_MenuID; }
    int parameter() const { return m_Param; }
    // The calling view, or nullptr once it has gone (a closed dialog takes its views along
    // while the menu may still be open).
    RootView* view() const;
    CEngine* engine() const { return m_engine; }
    bool isGrouped() const { return m_grouped; }
    morv::ui::GroupedList& list() { return *m_list; }
    const MenuObjects& menuObjects() const { return m_MenuObjects; }

    // --- the list's source ---
    int sectionCount() override;
    int rowCount(int section) override;
    morv::ui::ListCell cell(int section, int row) override;
    void rowSelected(int section, int row) override;
    void pageWillAppear() override;

  protected:
    MenuTableController(RootView* view, int menuID, int parameter, CEngine* engine, bool grouped);

    void addDoneButton();
    // The menu's size: kWidth wide, the title table's height high.
    void takeMenuSize();
    EngineViewDelegate* viewController() const;
    // Pushes the next page onto the stack, titled with the submenu row's short title.
    void pushSubmenu(std::unique_ptr<MenuTableController> next, const sMenuItem& row);
    // What a picked item or submenu row does.
    virtual void itemPicked(const sMenuItem& row);
    virtual void submenuPicked(const sMenuItem& row);

    MenuObjects m_MenuObjects;
    double font_size = 15;  // kept with the menu; the cells use kCellFontSize
    RootView* m_View;
    uint64_t m_viewSerial = 0;
    int m_MenuID;
    int m_Param;
    CEngine* m_engine;
    bool m_grouped;
    morv::ui::GroupedList* m_list;
};
