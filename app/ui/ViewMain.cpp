/*
 * Switches the app between numbered pages and passes menu commands, redraws and help requests to
 * the page on show. Commands arrive in setStateFor, most page changes run through change2View, and
 * isStateOnFor reports the resulting state back. m_viewPages maps numbers to views; entry 0 is the
 * container itself, so code that acts on the current page has to leave that entry out. A repeating
 * timer redraws after MIDI controller input, and copy2clipboard hands a finished recording to the
 * pasteboard.
 */
#include "app/ui/ViewMain.h"

#include <QFile>

#include "app/ui/RecordingPasteboard.h"
#include "app/ui/ViewLive.h"
#include "editor/ViewAbout.h"
#include "editor/ViewEditWindow.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "library/Recordings.h"

namespace {
// Commands of the menu bar this container answers.
enum Command {
    kPage1 = 20,
    kLiveView1 = 21,
    kPage14 = 37,
    kPage11 = 38,
    kHelp = 64,
    kAbout = 66,
    kPage17 = 68,
    kPage18 = 69,
    kPage7 = 70,
    kBack = 72,
    kLast = 73,
    kLiveView0 = 75,
    kLowRate = 101,
    kEditorPage0 = 112,
    kEditorPage4 = 116,
};
// A rate of 32000 counts as low; 44100 does not.
constexpr float kLowRateLimit = 40000.0f;
constexpr double kHelpFade = 0.5;
constexpr int kTicks = 20;
}  // namespace

ViewMain::ViewMain(morv::SettingsSuite* settings, RecordingPasteboard* pasteboard)
    : RootView(QRectF(0, 0, uiwidth(), uiheight())), m_pasteboard(pasteboard) {
    setMultipleTouchEnabled(true);
    setBackgroundColor(Qt::black);
    m_viewLive = addSubview(std::make_unique<ViewLive>(settings));
    m_viewMainMenu = addSubview(std::make_unique<ViewMenu>());
    // The container stands in its own table, so callers compare with `this` before hiding a page
    // or forwarding a call to it.
    m_viewPages[0] = this;
    m_viewPages[kLivePage] = m_viewLive;
    const double h = isPhone() ? 40 : 50;
    m_EditWindow = addSubview(std::make_unique<ViewEditWindow>(QRectF(0, uiscale() * h, uiwidth(), uiscale() * 30)));
    m_EditWindow->setHidden(true);
    m_viewHelp = addSubview(std::make_unique<ViewHelp>());
    m_viewHelp->setHidden(true);
    performAfter(kFirstLoop, [this] { loopdisplay(); });
}

ViewMain::~ViewMain() = default;

morv::ui::View* ViewMain::pageView(int page) const {
    // Null means either a number out of range or a page without a view.
    return page >= 0 && page < kPageCount ? m_viewPages[size_t(page)] : nullptr;
}

// Hides the old page, records where it came from, shows the new one and restores the stacking
// order. Asking for the current page or a number outside the table changes nothing.
void ViewMain::change2View(int page) {
    if (page == m_currentPage || page < 0 || page >= kPageCount) return;
    const int left = m_currentPage;
    if (morv::ui::View* old = pageView(left); old && old != this) {
        old->setHidden(true);
        if (ViewProtocol* p = asViewProtocol(old)) p->viewDidHide();
    }
    // Only page 9 and the live page become the back target, while m_lastPage takes whichever page
    // was left. Going 2, 11, 14 leaves back at 2 and last at 11.
    if (left == 9 || left == kLivePage) m_backPage = left;
    m_lastPage = left;
    m_currentPage = page;
    // The about panel is built anew each time it is shown. It joins after the engine was handed to
    // the other views, so it needs the engine given to it here.
    if (page == kAboutPage) {
        m_viewAbout = addSubview(std::make_unique<ViewAbout>());
        m_viewAbout->setEngineAllSubviews(engine());
        m_viewPages[kAboutPage] = m_viewAbout;
    }
    if (morv::ui::View* shown = pageView(page)) {
        shown->setHidden(false);
        if (ViewProtocol* p = asViewProtocol(shown)) p->viewDidShow();
        shown->setNeedsDisplay();
    }
    if (left == kAboutPage && m_viewAbout) {
        // The table entry and the member are cleared before the panel goes, so pageView can't
        // return a view that is about to disappear.
        m_viewPages[kAboutPage] = nullptr;
        ViewAbout* about = m_viewAbout;
        m_viewAbout = nullptr;
        // The panel may be the view whose touch led here: it goes once that touch is over.
        std::shared_ptr<morv::ui::View> gone(about->removeFromSuperview());
        performAfter(0, [gone] {});
    }
    // The menu bar stays over every page.
    bringSubviewToFront(m_viewMainMenu);
    bringSubviewToFront(m_EditWindow);
    // Raised last, because an open help overlay has to cover the menu bar and the read-out too.
    if (m_inHelp) bringSubviewToFront(m_viewHelp);
    setNeedsDisplay();
}

bool ViewMain::isStateOnFor(int command) {
    switch (command) {
        case kPage1: return m_currentPage == 1;
        case kLiveView1: return m_currentPage == kLivePage && m_viewLive->getView() == 1;
        case kPage14: return m_currentPage == 14;
        case kPage11: return m_currentPage == 11;
        case kHelp: return m_inHelp;
        case kAbout: return m_currentPage == kAboutPage;
        case kPage17: return m_currentPage == 17;
        case kPage18: return m_currentPage == 18;
        case kLiveView0: return m_currentPage == kLivePage && m_viewLive->getView() == 0;
        case kLowRate: return engine() && engine()->sampleRate() < kLowRateLimit;
        default:
            // These commands refer to the editor page, which is separate from m_currentPage:
            // command 114 is on when page() is 2.
            if (command >= kEditorPage0 && command <= kEditorPage4) return page() == command - kEditorPage0;
            return false;
    }
}

void ViewMain::setStateFor(int command, bool state) {
    switch (command) {
        case kPage1: change2View(1); break;
        case kLiveView1:
            change2View(kLivePage);
            m_viewLive->setView(1);
            break;
        case kPage14: change2View(14); break;
        case kPage11: change2View(11); break;
        case kAbout:
            // Switching off returns to the page the panel was opened from. The engine's panic call
            // follows in both directions.
            change2View(state ? kAboutPage : m_lastPage);
            if (CEngine* e = engine()) e->panic();
            break;
        case kPage17: change2View(17); break;
        case kPage7: change2View(7); break;
        case kBack: change2View(m_backPage); break;
        // Since change2View records the page being left, repeating this command alternates between
        // two pages.
        case kLast: change2View(m_lastPage); break;
        case kLiveView0:
            change2View(kLivePage);
            m_viewLive->setView(0);
            break;
        default:
            if (command >= kEditorPage0 && command <= kEditorPage4) {
                setPage(command - kEditorPage0);
                updateCurrentView();
            }
            break;
    }
}

void ViewMain::redrawPageAndMenu() {
    if (morv::ui::View* current = pageView(m_currentPage)) current->setNeedsDisplay();
    m_viewMainMenu->setNeedsDisplay();
}

void ViewMain::updateCurrentView() {
    // Without the test against `this`, page 0 would make this method call itself without end.
    if (morv::ui::View* current = pageView(m_currentPage); current && current != this)
        if (ViewProtocol* p = asViewProtocol(current)) p->updateCurrentView();
    redrawPageAndMenu();
}

void ViewMain::newPresetView() { m_viewLive->newPresetView(); }

void ViewMain::wakeup() {
    if (morv::ui::View* current = pageView(m_currentPage); current && current != this)
        if (ViewProtocol* p = asViewProtocol(current)) p->wakeup();
}

void ViewMain::updateParameter(int id, int gestureState, QPointF) { m_EditWindow->updateParameter(id, gestureState); }

bool ViewMain::isMenuOpen() const { return !m_viewMainMenu->isHidden(); }

void ViewMain::openArpeggioList() {
    CEngine* e = engine();
    if (!e) return;
    // The popup's object ID is reset before the list opens, so no earlier popup's ID is left in
    // the engine.
    e->m_PopupObjectID = 0;
    m_viewMainMenu->openArpeggioList();
}

void ViewMain::showHelpFor(int) {
    m_inHelp = true;
    ViewProtocol* current = asViewProtocol(pageView(m_currentPage));
    // The help shown follows the current page and not the argument; a page without a view, or the
    // container itself, gives 0.
    m_viewHelp->setHelpID(current && pageView(m_currentPage) != this ? current->getHelpID() : 0);
    bringSubviewToFront(m_viewHelp);
    m_viewHelp->setNeedsDisplay();
    m_viewMainMenu->setNeedsDisplay();
    // Alpha goes to 0 before the view is unhidden, so the overlay fades in without first flashing
    // at full strength.
    m_viewHelp->setAlpha(0);
    m_viewHelp->setHidden(false);
    m_viewHelp->animate(kHelpFade, {std::nullopt, 1.0f});
}

void ViewMain::hideHelp() {
    // Cleared at once, so a page change during the fade no longer brings the overlay to the front.
    m_inHelp = false;
    m_viewHelp->setAlpha(1);
    m_viewHelp->animate(kHelpFade, {std::nullopt, 0.0f});
    m_viewMainMenu->setNeedsDisplay();
}

// The engine drains its recorder by itself (one poller for both programs); the loop only
// redraws what MIDI controllers changed.
void ViewMain::loopdisplay() {
    m_tick = (m_tick + 1) % kTicks;
    // A request made through updateViewFromEngine lasts until the next tick at most.
    m_forceDisplay = false;
    // The flag is read and cleared in one step, so any number of controller messages between two
    // ticks costs one redraw.
    if (CEngine* e = engine(); e && e->m_bMIDIControllerReceived.exchange(false)) redrawPageAndMenu();
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

bool ViewMain::copy2clipboard() {
    CEngine* e = engine();
    if (!e) return false;
    const auto path = morv::recordingPath(morv::recordingsFolder(), e->recordFileName);
    if (!path) return false;
    QFile file(QString::fromStdString(path->string()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    // readAll can return partial data without failing, so the error is checked separately, before
    // the pasteboard is touched.
    if (file.error() != QFileDevice::NoError) return false;
    RecordingPasteboard& pasteboard = m_pasteboard ? *m_pasteboard : RecordingPasteboard::system();
    pasteboard.setAudioItems(pasteboardPieces(data), file.fileName());
    return true;
}
