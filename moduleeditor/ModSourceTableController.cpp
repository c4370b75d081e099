/*
 * Builds modulation-source pickers and routes their picks. The top menu's number comes from the
 * engine, a submenu's from the picked row, and both keep the same parameter, so a pick at any
 * depth is written to it through the engine's view controller.
 */
#include "moduleeditor/ModSourceTableController.h"

#include "engine/iEngine.h"

// The base gets a null calling view because itemPicked reports to viewController() instead.
ModSourceTableController::ModSourceTableController(int parameter, int menuID, CEngine* engine, bool grouped)
    : MenuTableController(nullptr, menuID, parameter, engine, grouped) {
    setPreferredContentSize(kSize);
}

std::unique_ptr<ModSourceTableController> ModSourceTableController::initForParameter(int parameter,
                                                                                    CEngine* engine) {
    // Without an engine there is no menu to ask for.
    if (!engine) return nullptr;
    const int menu = engine->getMenu(parameter);
    if (menu == 0) return nullptr;
    return std::unique_ptr<ModSourceTableController>(new ModSourceTableController(parameter, menu, engine, true));
}

std::unique_ptr<ModSourceTableController> ModSourceTableController::initForParameter(int parameter, int menuID,
                                                                                    CEngine* engine) {
    if (menuID == 0) return nullptr;
    std::unique_ptr<ModSourceTableController> c(new ModSourceTableController(parameter, menuID, engine, false));
    c->addDoneButton();
    return c;
}

QString ModSourceTableController::getTitle() const {
    return m_engine ? QString::fromUtf8(m_engine->m_MORV.getMenuTitle(m_Param)) : QString();
}

void ModSourceTableController::pageWillAppear() {
    setPreferredContentSize(kSize);
    m_list->reload();
}

void ModSourceTableController::itemPicked(const sMenuItem& row) {
    // The value goes out first, since cancel() closes the popover that shows this page.
    if (EngineViewDelegate* vc = viewController()) vc->menuItemSelected(row.value, m_Param);
    cancel();
}

void ModSourceTableController::submenuPicked(const sMenuItem& row) {
    // This class's own overload runs here, so a submenu keeps the picker's title, size and pick
    // handling.
    pushSubmenu(initForParameter(m_Param, row.submenuID, m_engine), row);
}
