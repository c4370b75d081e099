/*
 * Shows one menu of the module tables as a list, and sends the picked row either to the view that
 * opened it or, for a parameter, to the engine's view controller. The factories fix which of the
 * two it is: a page made from a view keeps that view, the others keep a parameter. The list asks
 * back for sections, rows and cells, which are read from the tables by menu id. A submenu row
 * pushes another page of the same sort onto the navigation stack, so a pick there reaches the same
 * receiver.
 */
#include "moduleeditor/MenuTableController.h"

#include <QVBoxLayout>

#include "editor/RootView.h"
#include "engine/iEngine.h"

using morv::ui::ListCell;
using morv::ui::NavigationPage;
using morv::ui::NavigationStack;

// The view is not owned and may go before the page does, so its serial is noted now for the later
// check in view().
MenuTableController::MenuTableController(RootView* view, int menuID, int parameter, CEngine* engine, bool grouped)
    : m_View(view),
      m_viewSerial(view ? morv::ui::viewSerial(view) : 0),
      m_MenuID(menuID),
      m_Param(parameter),
      m_engine(engine),
      m_grouped(grouped) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list);
    takeMenuSize();
    m_list->reload();
}

MenuTableController::~MenuTableController() = default;

std::unique_ptr<MenuTableController> MenuTableController::initFromView(RootView* view, int menuID, CEngine* engine) {
    std::unique_ptr<MenuTableController> c(new MenuTableController(view, menuID, 0, engine, true));
    // A pick leaves a page made from a view open, so it needs a button to close it.
    c->addDoneButton();
    return c;
}

std::unique_ptr<MenuTableController> MenuTableController::initForParameter(int parameter, CEngine* engine) {
    if (!engine) return nullptr;
    const int menu = engine->getMenu(parameter);
    if (menu == 0) return nullptr;
    return std::unique_ptr<MenuTableController>(new MenuTableController(nullptr, menu, parameter, engine, true));
}

// Takes the menu id as given instead of asking the engine for the parameter's own, which is how a
// submenu keeps reporting to its parent's parameter.
std::unique_ptr<MenuTableController> MenuTableController::initForParameter(int parameter, int menuID,
                                                                          CEngine* engine) {
    if (menuID == 0) return nullptr;
    return std::unique_ptr<MenuTableController>(new MenuTableController(nullptr, menuID, parameter, engine, false));
}

std::unique_ptr<NavigationStack> MenuTableController::inNavigationStack(std::unique_ptr<NavigationPage> page) {
    if (!page) return nullptr;
    auto stack = std::make_unique<NavigationStack>(std::move(page));
    stack->setToolbarHidden(true);
    return stack;
}

void MenuTableController::addDoneButton() {
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { cancel(); }});
}

void MenuTableController::takeMenuSize() {
    setPreferredContentSize(QSize(kWidth, int(m_MenuObjects.getHeightForMenu(m_MenuID))));
}

RootView* MenuTableController::view() const {
    // The serial is checked along with the pointer, because a new view could stand at the address
    // of one that has gone.
    return m_View && morv::ui::viewIsAlive(m_View, m_viewSerial) ? m_View : nullptr;
}

EngineViewDelegate* MenuTableController::viewController() const {
    return m_engine ? m_engine->viewController : nullptr;
}

QString MenuTableController::getTitle() const {
    if (m_MenuID == 0) return {};
    // The module input menu takes its title from the engine by parameter, not from the tables.
    if (m_MenuID == module_menu::kModuleInput && m_engine)
        return QString::fromUtf8(m_engine->m_MORV.getMenuTitle(m_Param));
    return QString::fromStdString(m_MenuObjects.getTitleForMenu(m_MenuID));
}

void MenuTableController::cancel() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

void MenuTableController::updateData() {
    m_list->reload();
    m_list->update();
}

// Size and rows are taken again at each appearance, so returning from a submenu restores this
// menu's own height.
void MenuTableController::pageWillAppear() {
    takeMenuSize();
    m_list->reload();
}

int MenuTableController::sectionCount() {
    return m_MenuObjects.getNumSectionsForMenu(m_MenuID);
}

int MenuTableController::rowCount(int section) {
    return m_MenuObjects.getNumRowsForMenu(m_MenuID, section);
}

ListCell MenuTableController::cell(int section, int row) {
    ListCell c;
    const sMenuItem* item = m_MenuObjects.getRow(row, section, m_MenuID);
    // A row the tables do not hold becomes an empty cell that cannot be picked.
    if (!item) {
        c.selectable = false;
        return c;
    }
    c.text = QString::fromUtf8(item->longTitle);
    c.fontName = QStringLiteral("Helvetica");
    c.fontSize = kCellFontSize;
    c.tag = item->value;
    if (item->submenuID != 0) c.accessory = ListCell::Accessory::Disclosure;
    return c;
}

void MenuTableController::rowSelected(int section, int row) {
    const sMenuItem* item = m_MenuObjects.getRow(row, section, m_MenuID);
    if (!item) return;
    if (item->kind == kMenuItem)
        itemPicked(*item);
    else if (item->kind == kMenuSubmenu)
        submenuPicked(*item);
}

void MenuTableController::itemPicked(const sMenuItem& row) {
    // Tests the stored pointer, not view(): a page whose view has gone must stop here and not fall
    // through to the engine with parameter 0.
    if (m_View) {
        // A menu whose view has gone picks nothing.
        if (ViewProtocol* v = asViewProtocol(view())) v->menuItemSelected(row, m_MenuID);
        return;
    }
    if (EngineViewDelegate* vc = viewController()) {
        // The pick is reported before the popover is asked to close.
        vc->menuItemSelected(row.value, m_Param);
        cancel();
    }
}

void MenuTableController::submenuPicked(const sMenuItem& row) {
    if (m_View) {
        // With the view gone no submenu opens, as initFromView would otherwise make a page that
        // has no receiver.
        if (RootView* v = view()) pushSubmenu(initFromView(v, row.submenuID, m_engine), row);
    } else {
        pushSubmenu(initForParameter(m_Param, row.submenuID, m_engine), row);
    }
}

void MenuTableController::pushSubmenu(std::unique_ptr<MenuTableController> next, const sMenuItem& row) {
    NavigationStack* stack = navigationStack();
    // Outside a navigation stack the new page is simply dropped.
    if (!stack || !next) return;
    // The pushed page carries the row's title, while the row itself shows longTitle.
    next->setTitle(QString::fromUtf8(row.title));
    stack->push(std::move(next));
}
