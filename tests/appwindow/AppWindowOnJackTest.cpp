// The app as a player meets it: the window on an X display, sound through JACK, a note from
// a MIDI keyboard, a factory sound picked in the browser, and the state saved on quitting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/ui/MainAppDelegate.h"
#include "app/ui/MainViewController.h"
#include "app/ui/ViewMain.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/WidgetPresenter.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/TempDir.h"
#include "ui/ScreenshotCompare.h"

namespace fs = std::filesystem;

extern JackServer* g_jackServer;

namespace {

// Turns the app's event loop until the condition holds or the time is up.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// The window plays on a live JACK server: its CPU read-out and the glow of a star that a note lit
// follow the machine's load, so these shots allow one such corner of change (about 1 %).
constexpr double kLiveWindowShare = 0.01;

QImage shot(MainAppDelegate& app) {
    within(std::chrono::milliseconds(300), [] { return false; });
    return app.canvas().grab().toImage();
}

// The app as a player starts it, its audio and MIDI on the test's JACK server, and playing.
class AppWindowOnJack : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!g_jackServer->running()) GTEST_SKIP() << "no JACK server for this test: " << g_jackServer->problem();
        morv::MainQueue::shared().clear();
        app = std::make_unique<MainAppDelegate>();
        MainAppDelegate::Options options;
        options.host.audio.api = morv::AudioOutput::Api::Jack;
        options.host.audio.connectToSystemOutput = false;
        options.host.midiApi = morv::MidiDevices::Api::Jack;
        options.host.settings = &settings;
        app->applicationDidFinishLaunching(options);
        ASSERT_TRUE(app->audioAvailable()) << app->host().audioEngine().output().lastError();
        ASSERT_TRUE(within(std::chrono::seconds(3), [&] { return app->host().audioEngine().running(); }));
    }

    TempDir dir;
    morv::SettingsSuite settings{dir.path() / "settings.json"};
    std::unique_ptr<MainAppDelegate> app;
};

TEST_F(AppWindowOnJack, PlaysLoadsFromTheBrowserAndSavesOnQuit) {
    CEngine& engine = app->host().getEngine();
    engine.m_MORV.universeIdx = 7;
    app->viewController().newPresetView();

    // A note from a MIDI keyboard sounds.
    Probe probe;
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(within(std::chrono::seconds(3), [&] { return probe.connectTo("Morvaline"); }));
    within(std::chrono::milliseconds(200), [] { return false; });
    probe.takePeak();
    probe.sendNoteOn(60, 110);
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return probe.takePeak() > 0.01f; }))
        << "the note reached JACK's output";
    probe.sendNoteOn(60, 0);
    engine.panic();
    within(std::chrono::seconds(2), [&] { return probe.takePeak() < 0.001f; });
    morv::ui::test::expectMatchesReference(shot(*app), "app-window-live.png", kLiveWindowShare);

    // A factory sound picked in the browser of timbre A.
    ViewMenu* bar = app->viewController().appView()->menu();
    const std::string before = engine.presetName;
    bar->setStateFor(ViewMenu::kPresetsA, true);
    ASSERT_TRUE(app->presenter().isPresenting());
    morv::ui::test::expectMatchesReference(shot(*app), "app-window-browser.png", kLiveWindowShare);
    auto* stack = app->presenter().topPanel()->findChild<morv::ui::NavigationStack*>();
    ASSERT_NE(stack, nullptr);
    for (int level = 0; level < 6 && engine.presetName == before; ++level) {
        auto* list = stack->top()->findChild<morv::ui::GroupedList*>();
        ASSERT_NE(list, nullptr);
        auto* source = dynamic_cast<morv::ui::GroupedListSource*>(stack->top());
        ASSERT_NE(source, nullptr);
        const int rows = source->rowCount(0);
        ASSERT_GT(rows, 0);
        list->tapRow(0, rows > 1 ? 1 : 0);
        within(std::chrono::milliseconds(100), [] { return false; });
    }
    EXPECT_NE(engine.presetName, before) << "a sound of the browser loaded";
    const std::string loaded = engine.presetName;
    app->presenter().dismiss();

    // The about page.
    {
        // As a tap on the logo does: the page is built in the window's context, at its size.
        morv::ui::UiContext::Scope scope(app->context());
        app->viewController().appView()->setStateFor(66, true);
    }
    morv::ui::test::expectMatchesReference(shot(*app), "app-window-about.png", kLiveWindowShare);
    app->viewController().appView()->setStateFor(66, false);

    // Quitting saves the last state, which a new start reads back.
    const fs::path state = CEngine::lastStatePath(CEngine::kAppProgram);
    fs::remove(state);
    app->applicationWillTerminate();
    EXPECT_TRUE(fs::exists(state));
    app.reset();
    auto fresh = std::make_unique<CEngine>();  // far too big for the stack
    ASSERT_TRUE(fresh->loadState(state));
    EXPECT_EQ(fresh->presetName, loaded);
}

// The JACK server stops under the playing app (its user restarts it at another rate, say): the
// window says so once, in words a player reads, and the sound comes back with the server, which
// closes the alert.
TEST_F(AppWindowOnJack, SaysWhenItsServerStopsAndPlaysAgainWhenItIsBack) {
    ASSERT_FALSE(app->presenter().isPresenting());

    g_jackServer->stop();
    ASSERT_TRUE(within(std::chrono::seconds(3), [&] { return app->presenter().isPresenting(); }));
    QWidget* box = app->presenter().topPanel();
    ASSERT_NE(box, nullptr);
    within(std::chrono::milliseconds(100), [] { return false; });
    morv::ui::test::expectMatchesReference(box->grab().toImage(), "app-audio-stopped-alert.png");
    // The retries while no server runs (one every two seconds) tell the player nothing more.
    within(std::chrono::milliseconds(2500), [] { return false; });
    EXPECT_EQ(app->presenter().topPanel(), box);

    // With the sound back, the alert has nothing left to say and closes.
    ASSERT_TRUE(g_jackServer->start()) << g_jackServer->problem();
    EXPECT_TRUE(within(std::chrono::seconds(6), [&] { return app->host().audioEngine().running(); }));
    EXPECT_TRUE(within(std::chrono::seconds(1), [&] { return !app->presenter().isPresenting(); }));
}

}  // namespace
