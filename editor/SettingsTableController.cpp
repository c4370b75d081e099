/*
 * Shows one settings menu as a grouped list and carries out what the user does in it. The list
 * takes its sections, rows and cells from here, and taps, switches and slider releases come back
 * as rowSelected, switchChanged and sliderReleased. Choices go to the view the page was opened for
 * or, when there is none, to the engine's view controller. Switches and the slider write to the
 * engine, the window state or the settings store, and shownState reads the switches back. A
 * submenu row pushes another controller with the same view, engine, program and settings.
 */
#include "editor/SettingsTableController.h"

#include <QVBoxLayout>

#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/View.h"

using morv::ui::ListCell;
using morv::ui::NavigationPage;
using morv::ui::NavigationStack;
using namespace settings_tag;

namespace {
// Read in shownState and written in switchChanged; both must use the same number, or a switch
// would show another value than the one it sets.
constexpr int kKeyQuantizeId = 0xC00004;
constexpr int kKeyHoldId = 0xC00008;
constexpr double kSliderMinimum = 1, kSliderMaximum = 99, kSliderStart = 30;

struct TempoSyncPane {
    std::function<std::unique_ptr<NavigationPage>()> pane;
    std::function<bool()> enabled;
};
// Shared by every controller. A static inside a function is built on first use, so the pane can be
// registered at any time, even before main() runs.
TempoSyncPane& tempoSyncPane() {
    static TempoSyncPane pane;
    return pane;
}
}  // namespace

// The view and the engine are only pointed to. The view's serial is taken now, while the view
// exists, so answeringView can later tell whether it is still there. A null settings pointer
// selects the shared store.
SettingsTableController::SettingsTableController(RootView* view, int menuID, CEngine* engine,
                                                 SettingsProgram program, morv::SettingsSuite* settings)
    : m_MenuObjects(program),
      m_View(view),
      m_viewSerial(morv::ui::viewSerial(view)),
      m_MenuID(menuID),
      m_engine(engine),
      m_program(program),
      m_settings(settings ? settings : &morv::SettingsSuite::shared()) {
    m_MenuObjects.initWith(menuID);
    setTitle(getTitle());
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { dismiss(); }});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list);
    setPreferredContentSize(QSize(kWidth, int(m_MenuObjects.getHeightForMenu(menuID))));
    // Comes last, when the menu's rows and the members that cell() reads are ready.
    m_list->reload();
}

SettingsTableController::~SettingsTableController() = default;

std::unique_ptr<NavigationStack> SettingsTableController::inNavigationStack(
    std::unique_ptr<SettingsTableController> controller) {
    return std::make_unique<NavigationStack>(std::move(controller));
}

void SettingsTableController::setTempoSyncPane(std::function<std::unique_ptr<NavigationPage>()> pane,
                                               std::function<bool()> enabled) {
    tempoSyncPane() = {std::move(pane), std::move(enabled)};
}

QString SettingsTableController::getTitle() const {
    if (m_MenuID == 0) return {};
    return QString::fromStdString(m_MenuObjects.getTitleForMenu(m_MenuID));
}

void SettingsTableController::updateData() {
    m_list->reload();
}

void SettingsTableController::dismiss() {
    // A page outside a navigation stack has nothing to dismiss and stays.
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

// Reloads because a submenu on top of this page may have changed a value that is shown here beside
// its row.
void SettingsTableController::pageWillAppear() {
    setPreferredContentSize(QSize(kWidth, int(m_MenuObjects.getHeightForMenu(m_MenuID))));
    m_list->reload();
}

// The view may be destroyed while the page is open, so its pointer is used only after the check
// against the serial. The result is nullptr for no view, a view that is gone, or one without the
// protocol.
ViewProtocol* SettingsTableController::answeringView() const {
    return m_View && morv::ui::viewIsAlive(m_View, m_viewSerial) ? asViewProtocol(m_View) : nullptr;
}

EngineViewDelegate* SettingsTableController::viewController() const {
    return m_engine ? m_engine->viewController : nullptr;
}

std::string SettingsTableController::selectedItemString(int menu) const {
    // Views answer no submenu texts; only the view controller knows the settings' values.
    if (m_View) return {};
    EngineViewDelegate* vc = viewController();
    return vc ? vc->getSelectedItemStringFromMenu(menu) : std::string();
}

bool SettingsTableController::isSelected(const sMenuItem& row) const {
    // Tests the stored pointer, not whether the view still lives: a page opened for a view that
    // has gone shows no check mark and doesn't turn to the view controller.
    if (m_View) {
        ViewProtocol* view = answeringView();
        return view && view->isMenuItemSelected(row, m_MenuID);
    }
    EngineViewDelegate* vc = viewController();
    return vc && vc->isMenuItemSelected(row.value, m_MenuID);
}

int SettingsTableController::sectionCount() {
    return m_MenuObjects.getNumSectionsForMenu(m_MenuID);
}

int SettingsTableController::rowCount(int section) {
    return m_MenuObjects.getNumRowsForMenu(m_MenuID, section);
}

// Without an engine the switches that mirror engine values show off; those kept in the settings
// store or the window state don't depend on it.
bool SettingsTableController::shownState(int tag) const {
    CEngine* e = m_engine;
    switch (tag) {
        case kBackgroundAudio:
            return e && e->m_BackgroundAudio;
        case kMidiEdit:
            return RootView::midiEdit();
        case kFullAutomation:
            return m_settings->integer("AUFullAutomation") != 0;
        case kAutoOpenIn:
            return m_settings->integer("auto_openin") != 0;
        case kLocalData:
            // Shown the other way round from what is stored: a stored false puts the switch on.
            return !m_settings->boolean("localData");
        case kKeyboardVelocity:
            return false;
        case kKeyQuantize:
            return e && e->getValue(kKeyQuantizeId) > 0;
        case kKeyHold:
            return e && e->getValue(kKeyHoldId) > 0;
        case kShowKeyboard:
            return m_settings->boolean("keyboard-show");
        case kMidiClockSync:
            return e && e->m_MIDIClockSync;
        case kClockSyncToHost:
            return e && e->m_ClockSync2Host;
        default:
            return false;
    }
}

ListCell SettingsTableController::cell(int section, int row) {
    ListCell c;
    const sMenuItem* item = m_MenuObjects.getRow(row, section, m_MenuID);
    // Only the MIDI menus could ask for a row they do not hold; it stays blank.
    if (!item) {
        c.selectable = false;
        return c;
    }
    c.text = QString::fromUtf8(item->longTitle);
    c.fontName = QStringLiteral("Helvetica");
    c.fontSize = 14;
    c.tag = item->value;
    // A row that opens a submenu shows that menu's current choice at its side, so the text is
    // asked for by the submenu's number, not by this menu's.
    if (item->kind != kMenuAction && item->submenuID != 0)
        c.detail = QString::fromStdString(selectedItemString(item->submenuID));
    // Switch and slider rows are sorted out before isSelected is asked. They have the same kind as
    // plain choices in the tables, and their tags would otherwise be looked up as values of this
    // menu.
    if (isSwitchRow(*item)) {
        c.accessory = ListCell::Accessory::Switch;
        c.switchOn = shownState(item->value);
        c.selectable = false;
    } else if (isSliderRow(*item)) {
        c.accessory = ListCell::Accessory::Slider;
        c.selectable = false;
        // The universe slider runs from 0 to 1 and starts at the stored value; another slider tag
        // gets the fixed range of 1 to 99 and starts at 30.
        if (item->value == kUniverse) {
            c.sliderMinimum = 0;
            c.sliderMaximum = 1;
            c.sliderValue = m_settings->number("star-background-alpha");
        } else {
            c.sliderMinimum = kSliderMinimum;
            c.sliderMaximum = kSliderMaximum;
            c.sliderValue = kSliderStart;
        }
    } else if (item->kind != kMenuAction && isSelected(*item)) {
        c.accessory = ListCell::Accessory::Checkmark;
    }
    // "enabled" takes all three: the app, a registered function, and a true answer from it. The
    // function is asked each time the cell is built, so a reload brings the text up to date.
    if (item->kind == kMenuAction && item->value == kLinkAction) {
        const bool enabled =
            m_program == SettingsProgram::App && tempoSyncPane().enabled && tempoSyncPane().enabled();
        c.detail = enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
        c.detailColour = enabled ? QColor::fromRgbF(0, 0.7f, 0) : QColor(Qt::red);
    }
    return c;
}

void SettingsTableController::rowSelected(int section, int row) {
    // With a delegate set, taps have no effect here, submenu rows included.
    if (m_delegate) return;
    const sMenuItem* item = m_MenuObjects.getRow(row, section, m_MenuID);
    if (!item) return;
    // A switch or slider row is changed by its control; a tap beside it would otherwise
    // report the tag as a choice of this menu.
    if (isSwitchRow(*item) || isSliderRow(*item)) return;
    switch (item->kind) {
        case kMenuItem:
        // The run-time rows of the MIDI menus are copies of a placeholder and keep its kind, so
        // they count as choices.
        case kMenuPlaceholder:
            // A choice made for a view closes the settings, even if the view has gone and nobody
            // receives it. A choice for the view controller leaves the page open and reloads it,
            // which moves the check mark.
            if (m_View) {
                if (ViewProtocol* view = answeringView()) view->menuItemSelected(*item, m_MenuID);
                updateData();
                dismiss();
            } else if (EngineViewDelegate* vc = viewController()) {
                vc->menuItemSelected(item->value, m_MenuID);
                updateData();
            }
            break;
        case kMenuSubmenu: {
            NavigationStack* stack = navigationStack();
            if (!stack) break;
            auto next = std::make_unique<SettingsTableController>(m_View, item->submenuID, m_engine,
                                                                  m_program, m_settings);
            // Replaces the title the constructor looked up, which is empty for menus missing from
            // the title list, such as the pitch standard.
            next->setTitle(QString::fromUtf8(item->title));
            stack->push(std::move(next));
            break;
        }
        case kMenuAction:
            // The function makes a new page for each tap, and the stack takes it over. Without a
            // registered pane the tap does nothing.
            if (item->value == kLinkAction && m_program == SettingsProgram::App && tempoSyncPane().pane)
                if (NavigationStack* stack = navigationStack()) stack->push(tempoSyncPane().pane());
            break;
        default:
            break;
    }
}

// Writes 1 or 0, which shownState reads back as on when the value is above 0.
void SettingsTableController::writeEngine(int id, bool on) {
    if (m_engine) m_engine->setValue(id, on ? 1.0f : 0.0f, false);
}

void SettingsTableController::engineUpdateView() {
    if (m_engine) m_engine->updateView();
}

// For most tags the live value changes first, if there is an engine, and the settings store then
// keeps the choice. Without an engine the choice is still stored.
void SettingsTableController::switchChanged(int tag, bool on) {
    morv::SettingsSuite& s = *m_settings;
    switch (tag) {
        case kBackgroundAudio:
            if (m_engine) m_engine->m_BackgroundAudio = on;
            s.setInteger("backgroundaudio", on);
            break;
        case kMidiEdit:
            // Belongs to the current window and is not written to the settings store; the view
            // controller is told so that the views can follow.
            RootView::setMidiEdit(on);
            if (EngineViewDelegate* vc = viewController()) vc->updateView();
            break;
        case kFullAutomation:
            s.setInteger("AUFullAutomation", on);
            break;
        case kAutoOpenIn:
            s.setInteger("auto_openin", on);
            break;
        case kLocalData:
            // Flips the stored value instead of storing the switch position, because the switch
            // shows the opposite. A stored true shows off; turning the switch on stores false, and
            // the reload then shows on.
            s.setBoolean("localData", !s.boolean("localData"));
            updateData();
            break;
        case kKeyboardVelocity:
            s.setInteger("keyboard.velocity", on);
            break;
        case kKeyQuantize:
            writeEngine(kKeyQuantizeId, on);
            s.setInteger("keyquantize", on);
            break;
        case kKeyHold:
            // Goes to the engine only, unlike key quantize above, which is also stored.
            writeEngine(kKeyHoldId, on);
            break;
        case kShowKeyboard:
            // Stored before the update, so that views which read the setting while updating find
            // the new value.
            s.setBoolean("keyboard-show", on);
            engineUpdateView();
            break;
        case kMidiClockSync:
            if (m_engine) m_engine->m_MIDIClockSync = on;
            s.setInteger("MIDIClockSync", on);
            break;
        case kClockSyncToHost:
            if (m_engine) m_engine->m_ClockSync2Host = on;
            s.setInteger("ClockSync2Host", on);
            break;
        default:
            break;
    }
}

// Acts on the universe slider alone and writes the same key that cell() reads its position from.
// The update comes after the value is stored, as for the keyboard switch.
void SettingsTableController::sliderReleased(int tag, double value) {
    if (tag != kUniverse) return;
    m_settings->setNumber("star-background-alpha", float(value));
    engineUpdateView();
}
