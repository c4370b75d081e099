/*
 * Lays out the bar's tap areas and subviews once, in the constructor, then turns touches and
 * commands into engine calls, menus and popovers. touchAt either acts on a touch itself or hands a
 * command to setStateFor, which sends a command it has no case for up to the superview. Popovers
 * end in present, which needs the engine's presenter; lists built elsewhere reach it through
 * presentMade and a table of makers shared by all bars. The engine is fetched again at each use
 * and may be null, in which case engine work is skipped. Drawing also decides whether timbre B's
 * name is hidden.
 */
#include "editor/ViewMenu.h"

#include <QPainter>
#include <array>
#include <cstdio>

#include "editor/DiceView.h"
#include "editor/EnginePresenter.h"
#include "editor/InfoView.h"
#include "editor/LevelMeter.h"
#include "editor/MenuBarInstrumentAccess.h"
#include "editor/SaveDialogs.h"
#include "editor/SettingsTableController.h"
#include "editor/ViewButton.h"
#include "editor/ViewPresetName.h"
#include "library/CArpeggioLibrary.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::NavigationStack;
using morv::ui::PopoverAnchor;

namespace {
const QString kLabelFont = QStringLiteral("HelveticaNeue-Light");

// One slot for each Popover enumerator, indexed by its value, so a new enumerator needs a larger
// array. Being local to the function, the array is constructed on the first call and can be filled
// even while other files' statics are still initializing.
std::array<ViewMenu::ContentMaker, 6>& contentMakers() {
    static std::array<ViewMenu::ContentMaker, 6> makers;
    return makers;
}

// Tap areas end where the next one starts: a point on the right or bottom edge is outside.
bool inside(const QRectF& r, QPointF p) {
    // QRectF::contains would count the far edges in. At scale 1 the previous arrow covers x from
    // 200 up to but not including 250, so a tap at exactly 250 opens the presets instead.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}
}  // namespace

// Registering again replaces the earlier maker for every bar; an empty function makes presentMade
// do nothing again.
void ViewMenu::setContentMaker(Popover popover, ContentMaker maker) {
    contentMakers()[size_t(popover)] = std::move(maker);
}

ViewMenu::ViewMenu() {
    installInstrumentBrowsers();
    const float s = uiscale();
    const float h = (isPhone() ? 40.0f : 50.0f) * s;
    setFrame(QRectF(0, 0, uiwidth(), h));
    setOpaque(false);
    // Takes x and width in unscaled units; h already includes the scale and must not be multiplied
    // again. At scale 2, rect(100, 65) starts at 200, is 130 wide and has the full height of the
    // bar.
    auto rect = [&](float x, float w) { return QRectF(x * s, 0, w * s, h); };

    m_AboutPage = addSubview(std::make_unique<ViewButton>(kLogo, "ombrix", "ombrix", QPointF(0, 0)));
    m_pageRect = rect(100, 65);
    // Both arrow areas lie inside timbre A's area, 200 to 470: the previous one covers its first
    // 50 units and the next one its last 50. touchAt relies on this nesting.
    m_prevInstrumentRect = rect(200, 50);
    m_presetListRectA = rect(200, 270);
    m_PresetNameA = addSubview(std::make_unique<ViewPresetNameA>(m_presetListRectA));
    m_nextInstrumentRect = rect(420, 50);
    m_timbralModeRect = rect(485, 50);
    m_presetListRectB = rect(570, 170);
    m_PresetNameB = addSubview(std::make_unique<ViewPresetNameB>(m_presetListRectB));
    m_Info = addSubview(std::make_unique<InfoView>(QPointF(730 * s, 0)));
    // The meter is 8 high at any scale, so starting 4 above the middle centres it.
    m_LevelMeter = addSubview(std::make_unique<LevelMeter>(QRectF(810 * s, h * 0.5f - 4, 50 * s, 8), 14, 15));
    m_Dice = addSubview(std::make_unique<DiceView>(QPointF(860 * s, 0), "dice", kRandomSound));
    m_Settings =
        addSubview(std::make_unique<ViewButton>(kSettings, "gear_off", "gear_off", QPointF(910 * s, 0)));
    m_Settings->setShowState(true);
    performAfter(kFirstLoop, [this] { loopdisplay(); });
}

ViewMenu::~ViewMenu() = default;

void ViewMenu::loopdisplay() {
    if (CEngine* e = engine(); e && (e->inAutoRecord() || e->m_bInputRecording)) setNeedsDisplay();
    // Rearmed even when nothing is recording, so that a recording started later is noticed within
    // one interval. The redraw itself is asked for only during a recording.
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

// --- commands ---

void ViewMenu::passUp(int command, bool state) {
    // asViewProtocol gives nullptr when there is no superview or it is not an editor view; the
    // command is then dropped.
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(command, state);
}

// The state argument matters only for commands passed up; those handled here start an action or
// toggle, whatever its value. The bar is redrawn after any command.
void ViewMenu::setStateFor(int command, bool state) {
    CEngine* e = engine();
    switch (command) {
        case kRecord:
            record();
            break;
        case kSettings:
            openSettingsMenu();
            break;
        case kBackgroundAudio:
            if (e) e->m_BackgroundAudio = !e->m_BackgroundAudio;
            break;
        case kRandomSound:
            if (e) e->library().randomizePreset();
            // Comes after the new sound is made, so that the superview refreshes with it.
            updateCurrentView();
            break;
        case kNothing:
            // Swallowed here, so that it does not reach the superview through the default case.
            break;
        case kPresetsA:
            openPresets();
            break;
        case kPresetsB:
            // Modes 0 and 1 are the single ones, where drawRect hides timbre B's name. Its area
            // still receives taps, so they are ignored here.
            if (e && e->m_MORV.getUITimbralMode() >= 2) openPresetsB();
            break;
        case kSharing:
            openSharingsList();
            break;
        default:
            passUp(command, state);
            break;
    }
    setNeedsDisplay();
}

bool ViewMenu::isStateOnFor(int command) {
    CEngine* e = engine();
    if (command == kRecord) return e && e->inAutoRecord();
    if (command == kBackgroundAudio) return e && e->m_BackgroundAudio;
    ViewProtocol* owner = asViewProtocol(superview());
    return owner && owner->isStateOnFor(command);
}

void ViewMenu::updateCurrentView() {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateCurrentView();
}

int ViewMenu::getMenuIDFor(int command) {
    // 0 is also ViewProtocol's default answer, so other commands look the same as on a view
    // without menus.
    return command == kRecord ? settings_menu::kRecordOptions : 0;
}

bool ViewMenu::isMenuItemSelected(const sMenuItem& row, int menu) {
    CEngine* e = engine();
    if (!e) return false;
    if (menu == settings_menu::kRecordOptions) return uint32_t(row.value) == e->m_RecordOptions;
    if (menu == settings_menu::kTimbralModes) return unsigned(row.value) == e->m_MORV.getUITimbralMode();
    return false;
}

void ViewMenu::menuItemSelected(const sMenuItem& row, int menu) {
    CEngine* e = engine();
    if (!e) return;
    if (menu == settings_menu::kRecordOptions) {
        e->m_RecordOptions = uint32_t(row.value);
        // The engine takes the choice at once; the stored setting keeps the same value under its
        // own key.
        morv::SettingsSuite::shared().setInteger("recordOptions", row.value);
    } else if (menu == settings_menu::kTimbralModes) {
        constexpr int kSplitPoint = 10;
        // The split-point row shares the menu with the modes but is not one: it only raises a flag
        // in the engine. For the other rows the sign test comes first, since a negative value cast
        // to unsigned would become a huge mode number. Notes are ended only when setUITimbralMode
        // returns true.
        if (row.value == kSplitPoint)
            e->m_bSetSplitpoint = true;
        else if (row.value >= 0 && e->m_MORV.setUITimbralMode(unsigned(row.value)))
            e->allNotesOff(-1);
        e->updateView();
    }
}

// Stopping takes effect at once, while starting first asks for confirmation and so needs a
// presenter.
void ViewMenu::record() {
    CEngine* e = engine();
    if (!e) return;
    if (e->inAutoRecord()) {
        e->recordStop();
        setNeedsDisplay();
        return;
    }
    morv::ui::Presenter* presenter = enginePresenter(e);
    if (!presenter) return;
    morv::ui::Alert alert;
    alert.title = QStringLiteral("Audio Recorder");
    alert.message = QStringLiteral("Start audio recording now ?");
    // Runs when the user answers, so it fetches the engine again instead of keeping the pointer
    // from when the alert was built.
    alert.actions.push_back({QStringLiteral("YES"), morv::ui::AlertActionStyle::Default, [this] {
                                 if (CEngine* engine = this->engine()) engine->autoRecord();
                                 setNeedsDisplay();
                             }});
    alert.actions.push_back({QStringLiteral("Cancel"), morv::ui::AlertActionStyle::Default, {}});
    presenter->presentAlert(std::move(alert));
}

// --- popovers ---

void ViewMenu::present(std::unique_ptr<NavigationStack> content, const QString& title, bool toolbar,
                       unsigned arrows, const QRectF& anchor) {
    morv::ui::Presenter* presenter = enginePresenter(engine());
    // Returning here destroys the content, which this method owns.
    if (!presenter || !content) return;
    // The first page: a browser may have pushed the levels down to the current sound.
    content->page(0)->setTitle(title);
    // Title and toolbar must be set before the content is moved into the presenter below.
    content->setToolbarHidden(!toolbar);
    PopoverAnchor where;
    where.sourceView = this;
    where.sourceRect = anchor;
    where.arrows = arrows;
    where.dismissed = [this] { setNeedsDisplay(); };
    presenter->presentPopover(std::move(content), std::move(where));
}

void ViewMenu::presentMade(Popover popover, const QString& title, bool toolbar, unsigned arrows,
                           const QRectF& anchor) {
    // The maker runs before present looks for a presenter, so its content may be built and then
    // dropped. It is handed engine() as it is and has to cope with null.
    const ContentMaker& make = contentMakers()[size_t(popover)];
    if (!make) return;
    present(make(*this, engine()), title, toolbar, arrows, anchor);
}

void ViewMenu::openSettingsMenu() {
    auto table = std::make_unique<SettingsTableController>(nullptr, settings_menu::kSettings, engine());
    const QString title = QString::fromStdString(SettingsObjects().getTitleForMenu(settings_menu::kSettings));
    present(SettingsTableController::inNavigationStack(std::move(table)), title, false, morv::ui::kArrowUp,
            m_Settings->frame());
}

void ViewMenu::openTimbralMenu() {
    // The table is given this bar, whose isMenuItemSelected and menuItemSelected answer the
    // timbral-mode rows; the settings table gets nullptr instead.
    auto table = std::make_unique<SettingsTableController>(this, settings_menu::kTimbralModes, engine());
    const QString title =
        QString::fromStdString(SettingsObjects().getTitleForMenu(settings_menu::kTimbralModes));
    present(SettingsTableController::inNavigationStack(std::move(table)), title, false, morv::ui::kArrowUp,
            m_timbralModeRect);
}

void ViewMenu::openPresets() {
    presentMade(Popover::PresetsA, QStringLiteral("Presets"), true, morv::ui::kArrowUp, m_presetListRectA);
}

void ViewMenu::openPresetsB() {
    presentMade(Popover::PresetsB, QStringLiteral("Presets"), true, morv::ui::kArrowUp, m_presetListRectB);
}

void ViewMenu::openSharingsList() {
    presentMade(Popover::Sharing, QStringLiteral("Preset sharing"), true, morv::ui::kArrowUp, bounds());
}

void ViewMenu::openArpeggioList() {
    const QString title = engine() ? QString::fromStdString(engine()->arpeggios().getObjectIDName()) : QString();
    presentMade(Popover::Arpeggios, title, true, morv::ui::kArrowAny, QRectF(368, 0, 240, 45));
}

void ViewMenu::saveObject() {
    if (morv::ui::Presenter* presenter = enginePresenter(engine()))
        presenter->presentFormSheet(SaveArpeggioController::createWithEngine(engine()));
}

void ViewMenu::saveRecord() {
    if (morv::ui::Presenter* presenter = enginePresenter(engine()))
        presenter->presentFormSheet(SaveRecordController::createWithEngine(engine()));
}

void ViewMenu::openFolder() {
    presentMade(Popover::Folder, QStringLiteral("Preset folder"), false, morv::ui::kArrowUp,
                m_presetListRectA);
}

void ViewMenu::openRecordingList() {
    presentMade(Popover::Recordings, QStringLiteral("Recordings"), true, morv::ui::kArrowUp,
                m_recordingListRect);
}

// Only a phone has the presenter dismiss what it shows; elsewhere this just redraws the bar and
// its superview.
void ViewMenu::closeSettings() {
    if (isPhone())
        if (morv::ui::Presenter* presenter = enginePresenter(engine())) presenter->dismiss();
    setNeedsDisplay();
    if (superview()) superview()->setNeedsDisplay();
}

void ViewMenu::loadInstrument(const std::filesystem::path& url) {
    if (CEngine* e = engine()) e->library().loadInstrumentFromURL(url, false);
    setNeedsDisplay();
}

void ViewMenu::loadInstrumentB(const std::filesystem::path& url) {
    if (CEngine* e = engine()) e->library().loadInstrumentFromURL4TimbreB(url);
    setNeedsDisplay();
}

// --- drawing and touches ---

QString ViewMenu::timbralModeLabel(unsigned mode) {
    // Each pair of modes differs only in the edited timbre and shares a label: mode 3 is 1 x 2 +
    // 1, so it reads "A + B". Modes 4 and 5 give an empty label, which drawRect takes as nothing
    // to draw.
    switch (mode) {
        case 0:
        case 1:
            return QStringLiteral("SINGLE");
        case 2:
        case 3:
            return QStringLiteral("A + B");
        case 6:
        case 7:
            return QStringLiteral("A ⥊ B");
        default:
            return {};
    }
}

void ViewMenu::drawRect(QPainter& painter, const QRectF&) {
    const float s = uiscale();
    const QRectF b = bounds();
    const QImage shadow = loadImage("menu_shadow");
    if (!shadow.isNull()) painter.drawImage(QPointF(0, 0), shadow);
    painter.fillRect(QRectF(0, 0, b.width(), b.height()), QColor::fromRgbF(0, 0, 0, 0.2f));

    const morv::ui::TextStyle title{
        kLabelFont, 18.0 * s,
        page() == 1 ? QColor::fromRgbF(1, 1, 0.8f, 1) : QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)};
    // Measured first so that the text can be centred: a title 45 wide in an area 65 wide starts 10
    // from its left edge.
    const QSizeF titleSize = morv::ui::measureText(m_pageTitle, title);
    morv::ui::drawText(painter, m_pageTitle,
                       {m_pageRect.x() + (m_pageRect.width() - titleSize.width()) / 2,
                        (b.height() - titleSize.height()) / 2},
                       title);

    if (CEngine* e = engine()) {
        const unsigned mode = e->m_MORV.getUITimbralMode();
        // Stays unset for the modes without a label, where it is never used.
        QColor colour;
        if (mode <= 1)
            colour = QColor::fromRgbF(0.4f, 0.7f, 1, 1);
        else if (mode <= 3)
            colour = QColor::fromRgbF(0.5f, 1, 0.5f, 1);
        else if (mode == 6 || mode == 7)
            colour = QColor::fromRgbF(1, 1, 0.5f, 1);
        const QString label = timbralModeLabel(mode);
        if (!label.isEmpty()) {
            const morv::ui::TextStyle style{kLabelFont, 14.0 * s, colour};
            const QSizeF size = morv::ui::measureText(label, style);
            // Placed in the bar's own height: the area being redrawn may be any part of it.
            morv::ui::drawText(painter, label,
                               {m_timbralModeRect.x() + (m_timbralModeRect.width() - size.width()) / 2,
                                (b.height() - size.height()) / 2},
                               style);
            // Uses the same limit as kPresetsB in setStateFor, so the name is visible exactly when
            // a tap on it can open the list. A mode without a label leaves the visibility as it
            // was.
            m_PresetNameB->setHidden(mode <= 1);
        }
    }
    // The bar's subviews are painted right after it in this same pass: asking for their
    // display from here would have the window repaint itself without end.
}

void ViewMenu::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    // Only the first touch counts, converted to the bar's own coordinates, in which the tap areas
    // are kept.
    touchAt(touches.front()->locationIn(this));
}

void ViewMenu::touchAt(QPointF p) {
    // Tested before the other areas. On a phone it is a corner 50 by 30, elsewhere a strip 20 wide
    // over the full height: a tap at (30, 10) is the logo only on a phone.
    const bool logo = isPhone() ? (p.x() < 50 && p.y() < 30) : p.x() < 20;
    if (logo) {
        // setStateFor has no case for kLogo, so the superview gets it.
        setStateFor(kLogo, true);
        return;
    }
    CEngine* e = engine();
    if (inside(m_presetListRectA, p)) {
        // The arrows are tested before the list because they lie within its area; only the stretch
        // between them opens the presets.
        if (inside(m_prevInstrumentRect, p)) {
            if (e) e->library().loadPrevInstrument();
        } else if (inside(m_nextInstrumentRect, p)) {
            if (e) e->library().loadNextInstrument();
        } else {
            setStateFor(kPresetsA, true);
        }
    } else if (inside(m_presetListRectB, p)) {
        setStateFor(kPresetsB, true);
    } else if (inside(m_timbralModeRect, p)) {
        openTimbralMenu();
    }
    setNeedsDisplay();
}
