// The main view controller: the settings menus it answers, the engine's reports, and the
// files handed to the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/ui/IAATransport.h"
#include "appui/AppWindowFixture.h"
#include "editor/ViewEditWindow.h"
#include "library/Recordings.h"
#include "platform/core/Folders.h"
#include "platform/core/HostClock.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/WidgetPresenter.h"
#include "support/ZipWriter.h"
#include "ui/ScreenshotCompare.h"

namespace fs = std::filesystem;
using morvtest::AppWindow;

namespace {

TEST(MainViewController, SampleRateMenuRowsAndText) {
    AppWindow app;
    MainViewController& vc = app.delegate->viewController();
    struct Case {
        int row;
        float rate;
        const char* text;
    };
    const Case cases[] = {{0, 96000, "96.0 kHz"},
                          {1, 88200, "88.2 kHz"},
                          {2, 48000, "48.0 kHz"},
                          {3, 44100, "44.1 kHz"},
                          {7, 44100, "44.1 kHz"}};
    for (const Case& c : cases) {
        vc.menuItemSelected(c.row, 9007);
        EXPECT_FLOAT_EQ(app.engine()->sampleRate(), c.rate) << "row " << c.row;
        EXPECT_EQ(vc.getSelectedItemStringFromMenu(9007), c.text);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(vc.isMenuItemSelected(row, 9007), row < 4 && row == std::min(c.row, 3)) << row;
    }
    EXPECT_FALSE(app.main()->isStateOnFor(101));
}

TEST(MainViewController, IsTheEnginesControllerAndPresenter) {
    AppWindow app;
    EXPECT_EQ(app.engine()->viewController, &app.delegate->viewController());
    EXPECT_EQ(app.delegate->viewController().GetCPULoad(), "-.-");
    // A star drag's report reaches the read-out as a change.
    app.delegate->viewController().updateXYParam(0x200014, 0.5f, 0.5f, 0, 0);
    EXPECT_FALSE(app.main()->editWindow()->isHidden());
    EXPECT_EQ(app.main()->editWindow()->parameter(), 0x200014);
}

// The transport panel (shown while JACK's transport is there) keeps its size; a window
// shrunk to fit a small screen under a scale factor keeps the whole panel, its play, record
// and host buttons included (they lay past the window's right edge, out of reach).
TEST(MainViewController, TheTransportPanelStaysInsideAShrunkWindow) {
    for (const QSize size : {QSize(1024, 768), QSize(818, 614), QSize(682, 512), QSize(512, 384)}) {
        AppWindow app(size.width(), size.height());
        const QRectF panel = app.delegate->viewController().viewIAATransport()->frame();
        EXPECT_TRUE(app.delegate->canvas().root().bounds().contains(panel))
            << size.width() << ": panel from " << panel.left() << " to " << panel.right();
        if (size.width() == 1024)
            EXPECT_EQ(panel.topLeft(),
                      QPointF(MainViewController::kPanelPadX, MainViewController::kPanelPadY));
    }
}

TEST(MainViewController, TerminateSavesTheLastState) {
    AppWindow app;
    const fs::path state = CEngine::lastStatePath(CEngine::kAppProgram);
    fs::remove(state);
    app.delegate->applicationWillTerminate();
    EXPECT_TRUE(fs::exists(state));
}

// A take still running when the program quits, or stopped with its naming dialog still open,
// is kept in the recordings folder, whole up to the quit, instead of going with the recorder's
// temporary folder; a take whose dialog was cancelled is not.
TEST(MainViewController, QuitKeepsATakeThatWasNotCancelled) {
    enum class AtQuit { Recording, NamingDialogOpen, DialogCancelled };
    const struct {
        AtQuit state;
        bool kept;
    } cases[] = {{AtQuit::Recording, true}, {AtQuit::NamingDialogOpen, true}, {AtQuit::DialogCancelled, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        AppWindow app;
        const fs::path folder = morv::recordingsFolder();
        CEngine* e = app.engine();
        const auto pumpEngine = [] { morv::MainQueue::shared().pump(morv::hostClockNow() + 1'000'000'000ull); };
        e->m_RecordOptions = 0;
        e->autoRecord();
        ASSERT_TRUE(e->m_AudioRecorder.m_bRecording);
        float left[32], right[32];
        for (int b = 0; b < 100; ++b) {
            e->modtick();
            e->sampletick(left, right, 32);
        }
        if (c.state != AtQuit::Recording) {
            e->recordStop();
            pumpEngine();  // the engine drains its recorder and asks the app for a name
            ASSERT_TRUE(app.delegate->presenter().isPresenting()) << "the stopped take asks for its name";
            if (c.state == AtQuit::DialogCancelled) app.delegate->presenter().dismiss();
        }
        app.delegate->applicationWillTerminate();
        app.delegate.reset();

        const auto take = morv::recordingPath(folder, "record");
        ASSERT_TRUE(take);
        ASSERT_EQ(fs::exists(*take), c.kept);
        if (!c.kept) continue;
        SF_INFO info{};
        SNDFILE* file = sf_open(take->c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        EXPECT_EQ(info.frames, 100 * 32);
        fs::remove(*take);
    }
}

TEST(OpenedFiles, InstrumentLoadsAsAnImportedSound) {
    AppWindow app;
    fs::path factory;
    for (const auto& entry : fs::recursive_directory_iterator(morv::sharedContainer() / "instruments"))
        if (entry.path().extension() == ".morv") {
            factory = entry.path();
            break;
        }
    ASSERT_FALSE(factory.empty()) << "the factory content was copied into the container";
    const fs::path file = app.dir.path() / "Handed.morv";
    fs::copy_file(factory, file);
    const std::string message = app.delegate->openFile(file);
    EXPECT_EQ(app.engine()->presetPrintName, "Imported: Handed") << message;
}

TEST(OpenedFiles, ZipBundleUnpacksByTheSafeRulesAndSaysSo) {
    AppWindow app;
    const fs::path archive = app.dir.path() / "Mine.morv.zip";
    {
        ZipWriter zip(archive.string());
        ASSERT_TRUE(zip.add("instruments/Mine/Pad.morv", "pad"));
        ASSERT_TRUE(zip.add("../escape.morv", "out"));
        ASSERT_TRUE(zip.add("settings.json", "{}"));
    }
    ASSERT_FALSE(app.delegate->presenter().isPresenting());
    app.delegate->openFile(archive);
    EXPECT_TRUE(fs::exists(morv::sharedContainer() / "instruments/Mine/Pad.morv"));
    EXPECT_FALSE(fs::exists(morv::sharedContainer().parent_path() / "escape.morv"));
    EXPECT_TRUE(app.delegate->presenter().isPresenting()) << "the import's alert shows";
}

// A file that cannot be opened changes nothing and says so; before, the window showed nothing
// at all and the player could not tell a broken file from a click that missed.
TEST(OpenedFiles, AFileThatCannotBeOpenedChangesNothingAndSaysSo) {
    const struct {
        const char* name;
        const char* contents;  // null: no such file
        const char* message;
    } cases[] = {{"notes.txt", "text", "Not a file Morvaline opens: notes.txt"},
                 {"missing.morv", nullptr, "Could not load missing.morv"},
                 {"Broken.morv", "not a sound", "Could not load Broken.morv"},
                 {"Broken.vsb", "not a bank", "Could not import the bank Broken.vsb"}};
    for (const auto& c : cases) {
        AppWindow app;
        const std::string before = app.engine()->presetPrintName;
        const fs::path file = app.dir.path() / c.name;
        if (c.contents) std::ofstream(file) << c.contents;
        ASSERT_FALSE(app.delegate->presenter().isPresenting());
        EXPECT_EQ(app.delegate->openFile(file), c.message);
        EXPECT_EQ(app.engine()->presetPrintName, before) << c.name;
        QWidget* box = app.delegate->presenter().topPanel();
        ASSERT_TRUE(app.delegate->presenter().isPresenting() && box) << c.name << ": no alert";
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](const QLabel* l) { return l->text() == QString::fromUtf8(c.message); }))
            << c.name << ": the alert does not say " << c.message;
        if (std::string(c.name) == "Broken.morv") {
            QApplication::processEvents();
            morv::ui::test::expectMatchesReference(box->grab().toImage(), "app-open-file-alert.png");
        }
    }
}

// A named pipe waits for a writer when it is opened: handed over under a sound's, bank's or
// bundle's name it must be refused at once, or the window freezes until someone writes.
TEST(OpenedFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    AppWindow app;
    const std::string before = app.engine()->presetPrintName;
    for (const char* name : {"pipe.morv", "pipe.fxp", "pipe.vsb", "pipe.zip", "pipe.morv.zip"}) {
        const fs::path pipe = app.dir.path() / name;
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << name;
        // Should an open wait after all, after a while writers come and go and let each on.
        std::atomic<bool> done{false};
        std::thread rescue([&] {
            for (int i = 0; !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (i < 150) continue;
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const OpenedFileOutcome outcome = openFile(*app.engine(), pipe, morv::sharedContainer());
        const auto waited = std::chrono::steady_clock::now() - start;
        done = true;
        rescue.join();
        EXPECT_LT(waited, std::chrono::seconds(1)) << name << " waited for a writer";
        EXPECT_FALSE(outcome.handled) << name;
        EXPECT_FALSE(outcome.message.empty()) << name;
    }
    EXPECT_EQ(app.engine()->presetPrintName, before);
}

// A window that asked for audio and found no device says so, once; one launched silent on
// purpose says nothing (the other tests' windows).
TEST(NoAudioOutput, TheWindowThatAskedForAudioSaysSo) {
    AppWindow app(1024, 768, /*askForAudio*/ true);
    ASSERT_TRUE(app.delegate->presenter().isPresenting());
    QWidget* box = app.delegate->presenter().topPanel();
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    morv::ui::test::expectMatchesReference(box->grab().toImage(), "app-no-audio-alert.png");

    // The window's polls look for the device again and still find none: the player has been
    // told, and an output that never played was not lost.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    app.delegate->presenter().dismiss();
    EXPECT_FALSE(app.delegate->presenter().isPresenting()) << "a second alert over the first";
}

}  // namespace
