#include "app/ui/MainViewController.h"

#include <algorithm>
#include <chrono>

#include "app/AppHost.h"
#include "app/ui/IAATransport.h"
#include "app/ui/ViewMain.h"
#include "editor/RootView.h"
#include "editor/SaveDialogs.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "library/Recordings.h"
#include "platform/ui/NavigationStack.h"

namespace {
// The name a take running at the quit is saved under (the first free one of "record",
// "record 2", ...).
constexpr const char* kQuitRecordingName = "record";

// Gesture reports of the editor's controls (event types 0 change, 1 start, 2 end) become the
// read-out's gesture states (1, 0 and 2).
int gestureState(int eventType) {
    switch (eventType) {
        case 0: return 1;
        case 1: return 0;
        default: return eventType;
    }
}
}  // namespace

MainViewController::MainViewController(AppHost& host, morv::SettingsSuite* settings, RecordingPasteboard* pasteboard)
    : m_host(host), m_settings(settings), m_pasteboard(pasteboard) {}

MainViewController::~MainViewController() {
    if (CEngine* e = getEngine(); e && e->viewController == this) e->setViewController(&m_host);
}

CEngine* MainViewController::getEngine() const { return &m_host.getEngine(); }

void MainViewController::loadView(morv::ui::View& root) {
    CEngine* e = getEngine();
    e->setViewController(this);
    auto main = std::make_unique<ViewMain>(m_settings, m_pasteboard);
    main->setEngineAllSubviews(e);
    m_appView = root.addSubview(std::move(main));

    m_transport = std::make_unique<AudioEngineTransport>(m_host.audioEngine());
    const QPointF at = RootView::isPhone() ? QPointF(kPanelPhoneX, kPanelPhoneY) : QPointF(kPanelPadX, kPanelPadY);
    auto panel = std::make_unique<IAATransport>(at, *m_transport);
    // The panel keeps its size: a window shrunk to fit a small screen moves it left, so that
    // its buttons stay inside the window.
    const QRectF frame = panel->frame();
    const double room = root.bounds().width() - frame.width();
    if (frame.left() > room) panel->setFrame(QRectF(QPointF(std::max(0.0, room), frame.top()), frame.size()));
    m_viewIAATransport = root.addSubview(std::move(panel));
    m_viewIAATransport->setHidden(true);
}

void MainViewController::interAppGetsConnected() {
    if (m_viewIAATransport) m_viewIAATransport->setHidden(false);
}

void MainViewController::interAppGetsDisconnected() {
    if (m_viewIAATransport) m_viewIAATransport->setHidden(true);
}

void MainViewController::poll() {
    if (!m_viewIAATransport) return;
    const bool available = m_host.audioEngine().interAppConnected();
    if (available == m_viewIAATransport->isHidden()) {
        if (available)
            interAppGetsConnected();
        else
            interAppGetsDisconnected();
    }
}

// ---------------------------------------------------------------- life cycle

void MainViewController::terminate() {
    // Read before the views go: closing them may close the naming dialog too.
    const bool naming = m_namingDialogOpen;
    if (m_appView) m_appView->terminate();
    // A take still running ends here, and one stopped whose name is still being asked for
    // stays unnamed: both go into the recordings folder, since the recorder's temporary folder
    // goes with the program. A take whose dialog was cancelled is not kept.
    CIWaveRecorder& recorder = getEngine()->m_AudioRecorder;
    const bool running = recorder.m_bRecording.load() && recorder.stop();
    if (running || naming) recorder.autoRename(kQuitRecordingName);
    m_host.terminate();
}

void MainViewController::hibernate() { m_host.hibernate(); }

void MainViewController::wakeup() {
    if (m_appView) m_appView->wakeup();
}

// ---------------------------------------------------------------- engine reports

void MainViewController::updateView() { updateCurrentView(); }

void MainViewController::updateCurrentView() {
    if (m_appView) m_appView->updateCurrentView();
}

void MainViewController::newPresetView() {
    if (m_appView) m_appView->newPresetView();
}

void MainViewController::updateViewFromEngine(int) {
    if (m_appView) m_appView->updateViewFromEngine();
}

void MainViewController::saveRecord() {
    m_awaitingRecordingName = true;
    m_namingDialogOpen = true;
    m_recordingStopped = std::filesystem::file_time_type::clock::now();
    presentSaveRecordDialog();
}

void MainViewController::copyNamedRecording() {
    if (!m_awaitingRecordingName || !m_appView) return;
    CEngine* e = getEngine();
    const auto file = morv::recordingPath(morv::recordingsFolder(), e->recordFileName);
    std::error_code ec;
    if (!file || !std::filesystem::exists(*file, ec)) return;  // not saved (yet)
    // A recording saved before this one stopped is not the one just made.
    if (std::filesystem::last_write_time(*file, ec) + std::chrono::seconds(2) < m_recordingStopped || ec) return;
    m_awaitingRecordingName = false;
    m_appView->copy2clipboard();
}

void MainViewController::updateXYParam(int id, float, float, uint64_t, int eventType) {
    if (m_appView) m_appView->updateParameter(id, gestureState(eventType), QPointF());
}

bool MainViewController::isMenuItemSelected(int row, int menu) { return m_host.isMenuItemSelected(row, menu); }

void MainViewController::menuItemSelected(int value, int menu) { m_host.menuItemSelected(value, menu); }

std::string MainViewController::getSelectedItemStringFromMenu(int menu) {
    return m_host.getSelectedItemStringFromMenu(menu);
}

void MainViewController::proposeLinkTempo(double bpm) { m_host.proposeLinkTempo(bpm); }

bool MainViewController::activeMPE() { return m_host.activeMPE(); }

// ---------------------------------------------------------------- presenter

void MainViewController::presentPopover(std::unique_ptr<morv::ui::NavigationStack> content,
                                        morv::ui::PopoverAnchor anchor) {
    if (m_presenter) m_presenter->presentPopover(std::move(content), std::move(anchor));
}

void MainViewController::presentFormSheet(std::unique_ptr<morv::ui::NavigationStack> content,
                                          std::function<void()> dismissed) {
    if (!m_presenter) return;
    if (m_awaitingRecordingName) {
        // The dialog naming the recording: when it closes, the recording is where it belongs.
        dismissed = [this, then = std::move(dismissed)] {
            m_namingDialogOpen = false;
            if (then) then();
            copyNamedRecording();
        };
    }
    m_presenter->presentFormSheet(std::move(content), std::move(dismissed));
}

void MainViewController::presentAlert(morv::ui::Alert alert) {
    if (m_presenter) m_presenter->presentAlert(std::move(alert));
}

void MainViewController::dismiss() {
    if (m_presenter) m_presenter->dismiss();
}

bool MainViewController::isPresenting() const { return m_presenter && m_presenter->isPresenting(); }

void MainViewController::presentSaveRecordDialog() {
    presentFormSheet(SaveRecordController::createWithEngine(getEngine()), {});
}
