/*
 * Runs a waveform menu page: a picked row goes to the engine's view controller, and a family row
 * pushes another picker for the same parameter. Both factories return null when there is no menu,
 * so their callers must test the result. The maker of the custom-wave page is one function shared
 * by all instances, and that page can be pushed only after a maker has been set.
 */
#include "moduleeditor/OscWaveTableController.h"

#include "engine/iEngine.h"

namespace {
OscWaveTableController::CustomWavePage& customWavePage() {
    // A function-local static is created at first use, so the maker can be set at any point of
    // start-up. It begins empty.
    static OscWaveTableController::CustomWavePage maker;
    return maker;
}
}  // namespace

OscWaveTableController::OscWaveTableController(int parameter, int menuID, CEngine* engine, bool grouped)
    : MenuTableController(nullptr, menuID, parameter, engine, grouped) {
    addDoneButton();
    setPreferredContentSize(kSize);
}

std::unique_ptr<OscWaveTableController> OscWaveTableController::initForParameter(int parameter, CEngine* engine) {
    // Without an engine there is no menu to ask for.
    if (!engine) return nullptr;
    const int menu = engine->getMenu(parameter);
    if (menu == 0) return nullptr;
    // The constructor is protected, which std::make_unique could not reach, hence the plain new.
    return std::unique_ptr<OscWaveTableController>(new OscWaveTableController(parameter, menu, engine, true));
}

std::unique_ptr<OscWaveTableController> OscWaveTableController::initForParameter(int parameter, int menuID,
                                                                                  CEngine* engine) {
    if (menuID == 0) return nullptr;
    return std::unique_ptr<OscWaveTableController>(new OscWaveTableController(parameter, menuID, engine, false));
}

void OscWaveTableController::setCustomWavePage(CustomWavePage maker) { customWavePage() = std::move(maker); }

QString OscWaveTableController::getTitle() const {
    if (m_MenuID == 0) return {};
    return QString::fromStdString(m_MenuObjects.getTitleForMenu(m_MenuID));
}

void OscWaveTableController::pageWillAppear() {
    setPreferredContentSize(kSize);
    m_list->reload();
}

void OscWaveTableController::itemPicked(const sMenuItem& row) {
    // Without a view controller the pick is dropped.
    if (EngineViewDelegate* vc = viewController()) vc->menuItemSelected(row.value, m_Param);
}

void OscWaveTableController::submenuPicked(const sMenuItem& row) {
    pushSubmenu(initForParameter(m_Param, row.submenuID, m_engine), row);
}

bool OscWaveTableController::pushOscWaveDialogForItem(const sMenuItem& row) {
    morv::ui::NavigationStack* stack = navigationStack();
    // The kind is tested with the value, since kCustomWave only has its meaning on an item row.
    // Calling an empty std::function would throw, so the maker is tested here too.
    if (row.kind != kMenuItem || row.value != kCustomWave || !stack || !customWavePage()) return false;
    std::unique_ptr<morv::ui::NavigationPage> page = customWavePage()(m_Param, m_engine);
    if (!page) return false;
    page->setTitle(QString::fromUtf8(row.title));
    page->setPreferredContentSize(kDialogSize);
    stack->push(std::move(page));
    return true;
}
