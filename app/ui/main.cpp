// morvaline: the standalone synthesizer. Files given as arguments (instruments, legacy
// presets and banks, zip bundles) are opened at start, or handed to the app that already
// runs for the same library.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/ui/MainAppDelegate.h"
#include "app/ui/SingleInstance.h"
#include "platform/ui/Canvas.h"

namespace {
std::atomic<bool> g_quit{false};

void requestQuit(int) { g_quit = true; }

bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (!haveDisplay()) {
        std::fprintf(stderr, "morvaline: there is no display to open the window on (DISPLAY is not set)\n");
        return 3;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvaline"));
    QApplication::setDesktopFileName(QStringLiteral("morvaline"));
    QStringList files = QApplication::arguments().mid(1);
    files.removeIf([](const QString& a) { return a.startsWith(QLatin1Char('-')); });

    const auto handOver = [&files] {
        if (!SingleInstance::handOver(files)) return false;
        std::printf("morvaline: handed %lld file(s) to the running Morvaline\n", static_cast<long long>(files.size()));
        return true;
    };
    if (handOver()) return 0;

    // Listening before the launch, which takes a while: a start meanwhile hands its files
    // here instead of launching a second app. They are opened in the event loop, so after it.
    MainAppDelegate delegate;
    SingleInstance instance;
    const bool listening = instance.listen([&delegate](const QStringList& handed) {
        delegate.openFiles(handed);
        delegate.canvas().raise();
        delegate.canvas().activateWindow();
    });
    // Another start got there first since the hand-over above.
    if (!listening && handOver()) return 0;
    delegate.applicationDidFinishLaunching({});
    delegate.openFiles(files);

    // A terminating signal quits through the event loop, so the state is saved. SIGHUP comes
    // when the terminal the program was started from is closed.
    std::signal(SIGTERM, requestQuit);
    std::signal(SIGINT, requestQuit);
    std::signal(SIGHUP, requestQuit);
    QTimer quitPoll;
    QObject::connect(&quitPoll, &QTimer::timeout, [] {
        if (g_quit) QApplication::quit();
    });
    quitPoll.start(100);
    QObject::connect(&app, &QApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [&delegate](Qt::ApplicationState state) {
        // A hidden (minimised) window is the desktop's counterpart of a program sent to the
        // background: the state is saved, and the window wakes its page when it comes back.
        if (state == Qt::ApplicationHidden) {
            delegate.applicationDidEnterBackground();
        } else if (state == Qt::ApplicationActive) {
            delegate.applicationWillEnterForeground();
            delegate.applicationDidBecomeActive();
        }
    });
    const int result = QApplication::exec();
    delegate.applicationWillTerminate();
    return result;
}
