/*
 * Chooses the table page for a parameter by its menu id and hands a finished page to the engine's
 * presenter as a popover.
 */
#include "moduleeditor/MenuPopover.h"

#include "editor/EnginePresenter.h"
#include "moduleeditor/ModSourceTableController.h"
#include "moduleeditor/OscWaveTableController.h"

std::unique_ptr<MenuTableController> pickerForParameter(int parameter, CEngine* engine) {
    if (!engine) return nullptr;
    switch (engine->getMenu(parameter)) {
        case module_menu::kModulationSource:
            return ModSourceTableController::initForParameter(parameter, engine);
        case module_menu::kOscWaveform:
            return OscWaveTableController::initForParameter(parameter, engine);
        // A parameter without a menu (id 0) also lands here, and initForParameter answers it with
        // null, which presentMenuPopover accepts.
        default:
            return MenuTableController::initForParameter(parameter, engine);
    }
}

bool presentMenuPopover(CEngine* engine, std::unique_ptr<MenuTableController> page, const QString& title,
                        morv::ui::PopoverAnchor anchor) {
    morv::ui::Presenter* presenter = enginePresenter(engine);
    if (!presenter || !page) return false;
    // The title has to be set first: the next line moves the page into its stack.
    page->setTitle(title);
    presenter->presentPopover(MenuTableController::inNavigationStack(std::move(page)), std::move(anchor));
    return true;
}
