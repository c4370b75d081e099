/*
 * Paints a menu bar and routes its touches and commands. The geometry is picked once, in the
 * constructor, from a pad or a phone table; the rectangles kept from it serve both as touch areas
 * and as places for drawn text. Sound stepping, the random sound, the settings popover and the
 * timbral-mode popover are dealt with here, while other commands travel up to the superview if it
 * is a ViewProtocol. A timbral-mode choice comes back through menuItemSelected, and painting reads
 * the mode from the engine again on each pass. The engine may be null: painting and the engine
 * calls are then skipped.
 */
#include "auhost/ui/ViewAUMenu.h"

#include <QPainter>

#include "editor/DiceView.h"
#include "editor/EnginePresenter.h"
#include "editor/InfoView.h"
#include "editor/LevelMeter.h"
#include "editor/SettingsMenus.h"
#include "editor/SettingsObjects.h"
#include "editor/SettingsTableController.h"
#include "editor/ViewButton.h"
#include "editor/ViewMenu.h"
#include "editor/ViewPresetName.h"
#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextDrawing.h"

namespace {
const QString kFont = QStringLiteral("Helvetica-Light");

// Both tables fill this by position, so reordering or inserting a field shifts the values after it
// without a compile error.
struct Layout {
    QPointF logo;
    QRectF page, presetA, presetB, prev, next, timbral;
    QPointF info;
    QRectF level;
    QPointF dice, gear;
};

// Points, not scaled: one table per idiom. A phone has no previous/next or mode fields.
const Layout kPad = {{-10, 1},          {100, 0, 65, 45},   {200, 10, 280, 32}, {560, 10, 200, 32},
                     {196, 0, 50, 50},  {430, 0, 50, 50},   {500, 0, 50, 50},   {730, 0},
                     {810, 22, 60, 8},  {865, 0},           {920, 0}};
// The three empty rectangles are prev, next and timbral. An empty QRectF contains no point, so on
// a phone a touch on A's name goes to the preset list and no touch opens the timbral menu.
const Layout kPhone = {{-10, 1}, {55, 0, 55, 45}, {160, 4, 100, 22}, {270, 4, 90, 22}, {}, {}, {},
                       {295, 0}, {350, 12, 30, 8}, {380, 0}, {495, -1}};

// The margin must stay small enough to keep neighbours apart: on a phone A grows to end at x = 264
// and B to start at 266, leaving two points between them.
bool insideGrown(const QRectF& r, QPointF p) { return r.adjusted(-4, -4, 4, 4).contains(p); }
}  // namespace

// addSubview takes ownership of each view, so the member pointers are only borrowed.
ViewAUMenu::ViewAUMenu(const QRectF& frame) : RootView(frame) {
    setOpaque(false);
    const Layout& l = isPhone() ? kPhone : kPad;
    m_AboutPage = addSubview(std::make_unique<ViewButton>(kLogo, "ombrix", "ombrix", l.logo));
    m_pageRect = l.page;
    m_presetListRectA = l.presetA;
    m_PresetNameA = addSubview(std::make_unique<ViewPresetNameA>(l.presetA));
    m_presetListRectB = l.presetB;
    m_PresetNameB = addSubview(std::make_unique<ViewPresetNameB>(l.presetB));
    m_prevInstrumentRect = l.prev;
    m_nextInstrumentRect = l.next;
    m_timbralModeRect = l.timbral;
    m_Info = addSubview(std::make_unique<InfoView>(l.info));
    m_LevelMeter = addSubview(std::make_unique<LevelMeter>(l.level, 14, 15));
    m_Dice = addSubview(std::make_unique<DiceView>(l.dice, "dice", kRandomSound));
    m_Settings = addSubview(std::make_unique<ViewButton>(kSettings, "gear_off", "gear_off", l.gear));
    m_Settings->setShowState(true);
    performAfter(1.0, [this] { loopdisplay(); });
}

// Does nothing while the bar has no superview or the superview is not a ViewProtocol.
void ViewAUMenu::passUp(int command, bool state) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(command, state);
}

bool ViewAUMenu::isStateOnFor(int command) {
    CEngine* e = engine();
    if (command == kRecord) return e && e->inAutoRecord();
    if (command == kBackgroundAudio) return e && e->m_BackgroundAudio;
    ViewProtocol* owner = asViewProtocol(superview());
    return owner && owner->isStateOnFor(command);
}

// Only the settings and random-sound commands end here; both act whatever `state` is. The refresh
// after a random sound goes to the owner, which redraws more than this bar.
void ViewAUMenu::setStateFor(int command, bool state) {
    CEngine* e = engine();
    switch (command) {
        case kSettings: openSettingsMenu(); break;
        case kRandomSound:
            if (e) e->library().randomizePreset();
            updateCurrentView();
            break;
        default: passUp(command, state); break;
    }
    setNeedsDisplay();
}

bool ViewAUMenu::isMenuItemSelected(const sMenuItem& row, int menu) {
    CEngine* e = engine();
    return e && menu == kTimbralMenu && unsigned(row.value) == e->m_MORV.getUITimbralMode();
}

void ViewAUMenu::menuItemSelected(const sMenuItem& row, int menu) {
    CEngine* e = engine();
    // Negative row values are turned away before the cast to unsigned, which would make them huge
    // mode numbers.
    if (!e || menu != kTimbralMenu || row.value < 0) return;
    // Notes are released only when the setter returns true; the view update follows in either
    // case.
    if (e->m_MORV.setUITimbralMode(unsigned(row.value))) e->allNotesOff(-1);
    e->updateView();
}

void ViewAUMenu::updateCurrentView() {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateCurrentView();
}

// `owner` is handed to the table controller: null for the settings menu, this bar for the timbral
// menu, whose row callbacks are implemented above. `anchor` is in this bar's coordinates.
void ViewAUMenu::present(int menu, RootView* owner, const QRectF& anchor) {
    morv::ui::Presenter* presenter = enginePresenter(engine());
    if (!presenter) return;
    auto table = std::make_unique<SettingsTableController>(owner, menu, engine());
    auto stack = SettingsTableController::inNavigationStack(std::move(table));
    // The title has to be set through the stack, since the table has already been moved into it,
    // and before the stack itself is moved to the presenter.
    stack->top()->setTitle(QString::fromStdString(SettingsObjects().getTitleForMenu(menu)));
    stack->setToolbarHidden(true);
    morv::ui::PopoverAnchor where;
    where.sourceView = this;
    where.sourceRect = anchor;
    where.arrows = morv::ui::kArrowUp;
    presenter->presentPopover(std::move(stack), std::move(where));
}

// settings_menu::kSettings is a menu id; the unqualified kSettings would be this class's command
// number 48.
void ViewAUMenu::openSettingsMenu() { present(settings_menu::kSettings, nullptr, m_Settings->frame()); }

void ViewAUMenu::openTimbralMenu() { present(kTimbralMenu, this, m_timbralModeRect); }

void ViewAUMenu::closeSettings() {
    if (isPhone())
        if (morv::ui::Presenter* presenter = enginePresenter(engine())) presenter->dismiss();
    setNeedsDisplay();
    if (superview()) superview()->setNeedsDisplay();
}

void ViewAUMenu::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    const QRectF b = bounds();
    const QImage shadow = loadImage("menu_shadow");
    if (!shadow.isNull()) painter.drawImage(QPointF(0, 0), shadow);
    // A translucent wash over the shadow, which is why the view is declared non-opaque.
    painter.fillRect(b, QColor::fromRgbF(0, 0, 0, 0.2f));

    const QColor titleColour = page() != 0 ? QColor::fromRgbF(0.5f, 0.5f, 0.5f) : QColor::fromRgbF(1, 1, 0.7f);
    // The band takes its width from the touch area but its height from the whole bar, so the title
    // is centred vertically on the bar.
    const QRectF titleBand(m_pageRect.x(), 0, m_pageRect.width(), b.height());
    morv::ui::drawTextCentred(painter, m_pageTitle, titleBand, {kFont, isPhone() ? 12.0 : 18.0, titleColour});

    const unsigned mode = e->m_MORV.getUITimbralMode();
    const QString label = ViewMenu::timbralModeLabel(mode);
    QColor colour;
    // Modes 0 and 1 are blue, 2 and 3 green, higher ones yellow. Mode 2 is also the first that
    // shows B's name.
    if (mode <= 1) colour = QColor::fromRgbF(0.4f, 0.7f, 1);
    else if (mode <= 3) colour = QColor::fromRgbF(0.5f, 1, 0.5f);
    else colour = QColor::fromRgbF(1, 1, 0.5f);
    if (!label.isEmpty()) {
        const QRectF band(m_timbralModeRect.x(), 0, m_timbralModeRect.width(), b.height());
        morv::ui::drawTextCentred(painter, label, band, {kFont, 14.0, colour});
        // Timbre B's name shows only where the mode plays B.
        if (m_PresetNameB) m_PresetNameB->setHidden(mode <= 1);
    }
    // The bar's subviews are painted right after it in this same pass: asking for their
    // display from here would have the window repaint itself without end.
}

void ViewAUMenu::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    touchAt(touches.front()->locationIn(this));
}

// The areas are tried in order and the first hit wins.
void ViewAUMenu::touchAt(QPointF p) {
    CEngine* e = engine();
    if (m_pageRect.contains(p)) {
        passUp(kPageTitle, true);
    } else if (insideGrown(m_presetListRectA, p)) {
        // The stepping areas overlap A's name, so they are tested before the list is opened. On a
        // pad (210, 20) loads the previous sound, (450, 20) the next, and (300, 20) opens the
        // list.
        if (m_prevInstrumentRect.contains(p)) {
            if (e) e->library().loadPrevInstrument();
        } else if (m_nextInstrumentRect.contains(p)) {
            if (e) e->library().loadNextInstrument();
        } else {
            passUp(kPresetsA, true);
        }
    } else if (insideGrown(m_presetListRectB, p)) {
        passUp(kPresetsB, true);
    } else if (m_timbralModeRect.contains(p)) {
        openTimbralMenu();
    }
    setNeedsDisplay();
}
