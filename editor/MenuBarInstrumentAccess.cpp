/*
 * Connects the instrument browsers with the menu bar. installInstrumentBrowsers() registers one
 * maker per popover; a maker builds the content and, for the two browsers and the arpeggio list,
 * hands it a new MenuBarInstrumentAccess. Requests made there come back through that object, which
 * passes them to the bar or presents a form sheet for the bar's engine.
 */
#include "editor/MenuBarInstrumentAccess.h"

#include "editor/EnginePresenter.h"
#include "editor/InstrumentDialogs.h"
#include "editor/InstrumentsFolderController.h"
#include "editor/InstrumentsTableController.h"
#include "editor/ObjectTableController.h"
#include "editor/SharingsTableController.h"
#include "editor/ViewMenu.h"

void MenuBarInstrumentAccess::loadInstrument(const std::filesystem::path& url) {
    m_bar.loadInstrument(url);
}

void MenuBarInstrumentAccess::loadInstrumentB(const std::filesystem::path& url) {
    m_bar.loadInstrumentB(url);
}

void MenuBarInstrumentAccess::addInstrument(const std::string& folder) {
    // Without a presenter for the engine the request is dropped silently;
    // saveInstrumentIntoFolder() does the same.
    if (morv::ui::Presenter* presenter = enginePresenter(m_bar.engine()))
        presenter->presentFormSheet(NewInstrumentController::createWithEngine(m_bar.engine(), folder));
}

void MenuBarInstrumentAccess::saveInstrumentIntoFolder(const std::string& folder) {
    if (morv::ui::Presenter* presenter = enginePresenter(m_bar.engine()))
        presenter->presentFormSheet(SaveInstrumentController::createWithEngine(m_bar.engine(), folder));
}

void MenuBarInstrumentAccess::shareInstruments() {
    m_bar.shareInstruments();
}

void MenuBarInstrumentAccess::saveObject() {
    m_bar.saveObject();
}

// The makers belong to the class, not to one bar, so they capture nothing and take the bar as an
// argument. A captured bar would receive the picks made in another bar's popover.
void installInstrumentBrowsers() {
    ViewMenu::setContentMaker(ViewMenu::Popover::PresetsA, [](ViewMenu& bar, CEngine* engine) {
        return InstrumentsTableController::browserFor(engine, std::make_shared<MenuBarInstrumentAccess>(bar));
    });
    ViewMenu::setContentMaker(ViewMenu::Popover::PresetsB, [](ViewMenu& bar, CEngine* engine) {
        return InstrumentBTableController::browserFor(engine, std::make_shared<MenuBarInstrumentAccess>(bar));
    });
    // Opened from the bar, the picker has no one to hand its pick to.
    ViewMenu::setContentMaker(ViewMenu::Popover::Folder, [](ViewMenu&, CEngine*) {
        return InstrumentsFolderController::inNavigationStack(
            std::make_unique<InstrumentsFolderController>(QRectF(0, 0, 450, 500)));
    });
    ViewMenu::setContentMaker(ViewMenu::Popover::Arpeggios, [](ViewMenu& bar, CEngine* engine) {
        return ObjectTableController::listFor(engine, 0, &bar, std::make_shared<MenuBarInstrumentAccess>(bar));
    });
    ViewMenu::setContentMaker(ViewMenu::Popover::Sharing,
                              [](ViewMenu&, CEngine* engine) { return SharingsTableController::listFor(engine); });
}
