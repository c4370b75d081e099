#include "app/ui/MainAppDelegate.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "app/ui/CTTouchInterceptingWindow.h"
#include "app/ui/IAATransport.h"
#include "app/ui/MainViewController.h"
#include "app/ui/RecordingsTableController.h"
#include "app/ui/TempoSyncPane.h"
#include "editor/RootView.h"
#include "editor/SettingsMenus.h"
#include "editor/SettingsTableController.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "library/CIWaveRecorder.h"
#include "library/Recordings.h"
#include "platform/core/HostClock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetPresenter.h"

// The app's window: a canvas whose mouse touches pass the transport panel first, so the panel
// takes the touches that land on it while the views below get every other.
class MainAppDelegate::Window : public morv::ui::Canvas {
  public:
    Window(EditorContext& context, std::unique_ptr<morv::ui::View> root) : Canvas(context, std::move(root)) {}
    CTTouchInterceptingWindow& interceptor() { return m_interceptor; }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && intercept(morv::ui::TouchPhase::Began, event)) {
            m_intercepted = true;
            return;
        }
        Canvas::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_intercepted) {
            intercept(morv::ui::TouchPhase::Moved, event);
            return;
        }
        Canvas::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_intercepted && event->button() == Qt::LeftButton) {
            m_intercepted = false;
            intercept(morv::ui::TouchPhase::Ended, event);
            return;
        }
        Canvas::mouseReleaseEvent(event);
    }

  private:
    bool intercept(morv::ui::TouchPhase phase, QMouseEvent* event) {
        morv::ui::UiContext::Scope scope(context());
        morv::ui::Touch touch;
        touch.phase = phase;
        touch.windowLocation = touch.previousWindowLocation = touch.startWindowLocation = event->position();
        return m_interceptor.sendEvent(touch);
    }
    CTTouchInterceptingWindow m_interceptor;
    bool m_intercepted = false;
};

MainAppDelegate::MainAppDelegate() = default;

morv::ui::Canvas& MainAppDelegate::canvas() {
    return *m_canvas;
}

MainAppDelegate::~MainAppDelegate() {
    applicationWillTerminate();
    // The editor's class-wide makers must not reach this host once it is gone.
    SettingsTableController::setTempoSyncPane({}, {});
    ViewMenu::setContentMaker(ViewMenu::Popover::Recordings, {});
    m_timer.reset();
    m_presenter.reset();
    m_canvas.reset();
    m_viewController.reset();
}

void MainAppDelegate::applicationDidFinishLaunching(const Options& options) {
    morv::ui::UiContext::Scope scope(m_context);
    // 1. The window at the screen's size (a desktop screen counts as a pad).
    m_context.setIdiom(morv::ui::Idiom::Pad);
    int width = options.width, height = options.height;
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && options.show) {
        const QSize room = screen->availableSize();
        if (room.width() < width || room.height() < height) {
            const double fit = std::min(double(room.width()) / width, double(room.height()) / height);
            width = int(width * fit);
            height = int(height * fit);
        }
    }
    m_context.setScreenSize(QSizeF(width, height));
    RootView::setUiwidth(float(width));
    RootView::setUiheight(float(height));
    setSettingsProgram(SettingsProgram::App);

    // 2. The host: audio engine, engine (at the device's rate), state, settings, MIDI.
    m_audio = m_host.launch(options.host);
    // Takes a killed or crashed run left unsaved go into the recordings folder.
    CIWaveRecorder::recoverAbandonedTakes(CIWaveRecorder::temporaryParent(), morv::recordingsFolder());

    // 3. The main view controller builds the pages into the window's root view.
    m_viewController =
        std::make_unique<MainViewController>(m_host, options.host.settings, options.pasteboard);
    auto root = std::make_unique<morv::ui::View>(QRectF(0, 0, width, height));
    root->setBackgroundColor(Qt::black);
    morv::ui::View* rootView = root.get();
    m_canvas = std::make_unique<Window>(m_context, std::move(root));
    m_presenter = std::make_unique<morv::ui::WidgetPresenter>(*m_canvas);
    m_viewController->setPresenter(m_presenter.get());
    m_viewController->loadView(*rootView);
    m_canvas->interceptor().addViewForTouchPriority(m_viewController->viewIAATransport());
    m_canvas->setWindowTitle(QStringLiteral("Morvaline"));
    m_canvas->setFixedSize(width, height);

    // The recordings list, for the menu bar's command that opens it.
    RecordingPlayer* player = &m_host.recordingPlayer();
    ViewMenu::setContentMaker(ViewMenu::Popover::Recordings, [player](ViewMenu&, CEngine* engine) {
        return RecordingsTableController::inNavigationStack(
            std::make_unique<RecordingsTableController>(QRectF(859, 0, 90, 42), engine, player));
    });

    AppHost* host = &m_host;
    SettingsTableController::setTempoSyncPane([host] { return std::make_unique<TempoSyncPane>(*host); },
                                              [host] { return host->audioEngine().isLinkEnabled(); });

    if (options.show) m_canvas->show();
    // A window launched silent on purpose (tests, the factory tour) has nothing to say.
    if (!m_audio && options.host.openAudio) {
        morv::ui::Alert alert;
        alert.title = QStringLiteral("No Audio Output");
        alert.message = QStringLiteral(
                            "Morvaline found no audio device to play on: %1. It runs silent until one "
                            "is there.")
                            .arg(QString::fromStdString(m_host.audioEngine().output().lastError()));
        alert.actions.push_back({QStringLiteral("OK"), morv::ui::AlertActionStyle::Default, {}});
        m_presenter->presentAlert(std::move(alert));
    }

    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
    m_timer->start(kPollMillis);
}

void MainAppDelegate::poll() {
    morv::ui::UiContext::Scope scope(m_context);
    m_host.poll(morv::hostClockNow());
    tellOfAudioStops();
    m_viewController->poll();
}

void MainAppDelegate::tellOfAudioStops() {
    if (!m_presenter) return;
    const std::string stopped = m_host.takeAudioStopNotice();
    if (!stopped.empty()) {
        morv::ui::Alert alert;
        alert.title = QStringLiteral("Audio Output Stopped");
        alert.message = QString::fromStdString(stopped);
        alert.actions.push_back({QStringLiteral("OK"), morv::ui::AlertActionStyle::Default, {}});
        m_presenter->presentAlert(std::move(alert));
        m_stopAlert = m_presenter->topPanel();
    } else if (m_stopAlert && m_host.audioEngine().running()) {
        // Only while it is on top: whatever the player opened over it stays.
        if (m_presenter->topPanel() == m_stopAlert) m_presenter->dismiss();
        m_stopAlert = nullptr;
    }
}

std::string MainAppDelegate::openFile(const std::filesystem::path& file) {
    morv::ui::UiContext::Scope scope(m_context);
    const OpenedFileOutcome outcome = m_host.openFile(file);
    // A sound that loads shows itself; everything else is said: a zip's or a bank's import
    // (where its sounds went), and a file that could not be opened, which otherwise changed
    // nothing the player could see.
    const bool zip = outcome.kind == OpenedFileKind::ZipBundle;
    const bool say = zip || outcome.kind == OpenedFileKind::LegacyBank || !outcome.handled;
    if (say && m_presenter) {
        morv::ui::Alert alert;
        alert.title = zip ? QStringLiteral("Import Presets/Folder") : QStringLiteral("Open File");
        alert.message = QString::fromStdString(outcome.message);
        alert.actions.push_back({QStringLiteral("OK"), morv::ui::AlertActionStyle::Default, {}});
        m_presenter->presentAlert(std::move(alert));
    }
    m_viewController->newPresetView();
    m_viewController->updateCurrentView();
    return outcome.message;
}

void MainAppDelegate::openFiles(const QStringList& files) {
    for (const QString& f : files) openFile(std::filesystem::path(f.toStdString()));
}

void MainAppDelegate::applicationWillTerminate() {
    if (m_terminated || !m_viewController) return;
    m_terminated = true;
    morv::ui::UiContext::Scope scope(m_context);
    m_viewController->terminate();
}

void MainAppDelegate::applicationDidEnterBackground() {
    m_host.applicationDidEnterBackground();
}

void MainAppDelegate::applicationWillEnterForeground() {
    morv::ui::UiContext::Scope scope(m_context);
    m_viewController->wakeup();
}

void MainAppDelegate::applicationDidBecomeActive() {
    m_host.applicationDidBecomeActive();
}
