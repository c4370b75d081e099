/*
 * Builds the preset menu for an envelope view and moves it into a navigation stack, passing a null
 * menu on.
 */
#include "moduleeditor/EnvelopePresetMenu.h"

#include "moduleeditor/EnvelopeView.h"
#include "moduleeditor/MenuTableController.h"

std::unique_ptr<morv::ui::NavigationStack> makeEnvelopePresetMenu(EnvelopeView& view, CEngine* engine) {
    auto menu = MenuTableController::initFromView(&view, kEnvelopePresetMenu, engine);
    return menu ? MenuTableController::inNavigationStack(std::move(menu)) : nullptr;
}
