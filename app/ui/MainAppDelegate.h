#pragma once
// MainAppDelegate: the app's window and everything it owns. It launches the app's host
// (audio, MIDI, engine, settings) and builds the main view controller into a window of the
// screen's size, opens the files handed to the program, follows the application's life
// cycle, and saves the engine's state when the program quits.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/AppHost.h"
#include "editor/EditorContext.h"

class MainViewController;
class RecordingPasteboard;
class QTimer;
namespace morv::ui {
class Canvas;
class WidgetPresenter;
}  // namespace morv::ui

class MainAppDelegate {
  public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;
    static constexpr int kPollMillis = 250;

    struct Options {
        AppHost::Options host;
        int width = kDefaultWidth;
        int height = kDefaultHeight;
        bool show = true;
        // Where recordings are copied (null: the desktop's clipboard).
        RecordingPasteboard* pasteboard = nullptr;
    };

    MainAppDelegate();
    ~MainAppDelegate();
    MainAppDelegate(const MainAppDelegate&) = delete;
    MainAppDelegate& operator=(const MainAppDelegate&) = delete;

    // Launch, in the app's order; the window shows a note when there is no audio output.
    void applicationDidFinishLaunching(const Options& options);
    // A file handed over (argument, desktop, second start); what happened, in a line.
    std::string openFile(const std::filesystem::path& file);
    void openFiles(const QStringList& files);
    void applicationWillTerminate();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();

    AppHost& host() { return m_host; }
    MainViewController& viewController() { return *m_viewController; }
    EditorContext& context() { return m_context; }
    morv::ui::Canvas& canvas();
    morv::ui::WidgetPresenter& presenter() { return *m_presenter; }
    bool audioAvailable() const { return m_audio; }

  private:
    class Window;
    void poll();
    void tellOfAudioStops();

    EditorContext m_context;
    AppHost m_host;
    std::unique_ptr<MainViewController> m_viewController;
    std::unique_ptr<Window> m_canvas;
    std::unique_ptr<morv::ui::WidgetPresenter> m_presenter;
    std::unique_ptr<QTimer> m_timer;
    // The alert of an audio stop while it shows; it closes by itself when the sound is back.
    QPointer<QWidget> m_stopAlert;
    bool m_audio = false;
    bool m_terminated = false;
};
