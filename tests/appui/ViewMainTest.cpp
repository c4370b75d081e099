// The page container: its commands, the about page and back, the display loop, and the copy
// of the recording just named to the pasteboard.
#include <gtest/gtest.h>

#include <fstream>

#include "appui/AppWindowFixture.h"
#include "editor/ObjectTableController.h"
#include "editor/SaveDialogs.h"
#include "editor/ViewAbout.h"
#include "editor/ViewMenu.h"
#include "library/Recordings.h"
#include "platform/core/Folders.h"
#include "platform/core/HostClock.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/WidgetPresenter.h"
#include "ui/ScreenshotCompare.h"

namespace fs = std::filesystem;
using morvtest::AppWindow;

namespace {

TEST(ViewMain, AboutCommandShowsThePanelSilencesAndReturnsToThePageBefore) {
    AppWindow app;
    ViewMain* main = app.main();
    ASSERT_EQ(main->currentPage(), ViewMain::kLivePage);
    app.engine()->noteOn(0, 60, 100);
    ASSERT_TRUE(app.engine()->isNoteOn(0, 60));

    main->setStateFor(66, true);
    EXPECT_EQ(main->currentPage(), ViewMain::kAboutPage);
    EXPECT_TRUE(main->isStateOnFor(66));
    ASSERT_NE(main->about(), nullptr);
    EXPECT_EQ(main->pageView(ViewMain::kAboutPage), main->about());
    EXPECT_TRUE(app.live()->isHidden());
    EXPECT_FALSE(app.engine()->isNoteOn(0, 60)) << "YES calls panic";
    morv::ui::test::expectMatchesReference(app.paint(), "app-about-page.png");

    app.engine()->noteOn(0, 62, 100);
    main->setStateFor(66, false);
    EXPECT_EQ(main->currentPage(), ViewMain::kLivePage);
    EXPECT_EQ(main->lastPage(), ViewMain::kAboutPage);
    EXPECT_EQ(main->backPage(), ViewMain::kLivePage);
    EXPECT_FALSE(app.live()->isHidden());
    EXPECT_EQ(main->pageView(ViewMain::kAboutPage), nullptr);
    EXPECT_FALSE(app.engine()->isNoteOn(0, 62)) << "NO calls panic too";
    app.clock.advance(0.1);  // the panel goes once its touch is over
    EXPECT_EQ(main->about(), nullptr);
}

TEST(ViewMain, TappingTheAboutPanelLeavesIt) {
    AppWindow app;
    app.main()->setStateFor(66, true);
    app.touches().tap(QPointF(500, 300));
    app.clock.advance(0.1);
    EXPECT_EQ(app.main()->currentPage(), ViewMain::kLivePage);
}

TEST(ViewMain, PageCommandsAndTheWayBack) {
    AppWindow app;
    ViewMain* main = app.main();
    struct Step {
        int command;
        int page;  // current page afterwards
        bool liveShown;
    };
    // A page without a view hides the live page and leaves the menu bar; 72 and 73 lead back.
    const Step steps[] = {{20, 1, false}, {72, 2, true}, {37, 14, false}, {73, 2, true},
                          {70, 7, false}, {38, 11, false}, {73, 7, false}, {72, 2, true}};
    for (const Step& s : steps) {
        main->setStateFor(s.command, true);
        EXPECT_EQ(main->currentPage(), s.page) << "command " << s.command;
        EXPECT_EQ(!app.live()->isHidden(), s.liveShown) << "command " << s.command;
        EXPECT_FALSE(main->menu()->isHidden());
    }
    main->setStateFor(21, true);
    EXPECT_EQ(app.live()->getView(), 1);
    EXPECT_TRUE(main->isStateOnFor(21));
    EXPECT_FALSE(main->isStateOnFor(75));
    main->setStateFor(114, true);
    EXPECT_EQ(RootView::page(), 2);
    EXPECT_TRUE(main->isStateOnFor(114));
    EXPECT_FALSE(main->isStateOnFor(999));
}

TEST(ViewMain, HelpFadesInAndOut) {
    AppWindow app;
    ViewMain* main = app.main();
    main->showHelpFor(0);
    EXPECT_TRUE(main->isStateOnFor(64));
    EXPECT_FALSE(main->help()->isHidden());
    app.clock.advance(0.6);
    EXPECT_FLOAT_EQ(main->help()->alpha(), 1.0f);
    main->hideHelp();
    app.clock.advance(0.6);
    EXPECT_FALSE(main->isStateOnFor(64));
    EXPECT_FLOAT_EQ(main->help()->alpha(), 0.0f);
}

TEST(ViewMain, ControllerMarkRedrawsThePageAndIsCleared) {
    AppWindow app;
    app.clock.advance(0.3);
    const int before = app.main()->menu()->displayRequests();
    app.engine()->m_bMIDIControllerReceived = true;
    app.clock.advance(0.06);
    EXPECT_FALSE(app.engine()->m_bMIDIControllerReceived.load());
    EXPECT_GT(app.main()->menu()->displayRequests(), before);
}

// Writes `bytes` bytes as the recording named `name` in the recordings folder.
fs::path writeRecording(const std::string& name, size_t bytes) {
    const fs::path folder = morv::recordingsFolder();
    fs::create_directories(folder);
    const fs::path file = folder / (name + ".wav");
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'r');
    for (size_t left = bytes; left > 0;) {
        const size_t n = std::min(left, block.size());
        out.write(block.data(), std::streamsize(n));
        left -= n;
    }
    return file;
}

TEST(ViewMain, RecordingIsCopiedInFiveMebibytePieces) {
    constexpr size_t MiB = 1024 * 1024;
    struct Case {
        size_t bytes;
        std::vector<qsizetype> pieces;
    };
    const Case cases[] = {
        {12 * MiB, {5 * MiB, 5 * MiB, 2 * MiB}},
        {5 * MiB, {5 * MiB, 0}},
        {1000, {1000}},
    };
    AppWindow app;
    for (const Case& c : cases) {
        app.engine()->recordFileName = "take " + std::to_string(c.bytes);
        const fs::path file = writeRecording(app.engine()->recordFileName, c.bytes);
        ASSERT_TRUE(app.main()->copy2clipboard());
        ASSERT_EQ(app.pasteboard.items.size(), c.pieces.size()) << c.bytes;
        for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(app.pasteboard.items[i].size(), c.pieces[i]);
        EXPECT_EQ(app.pasteboard.file.toStdString(), file.string());
    }
}

TEST(ViewMain, CopyReadsTheNamedRecordingFromTheRecordingsFolderOnly) {
    AppWindow app;
    app.engine()->recordFileName = "bass line";
    // A file of the same name in the container's top folder is not the recording.
    std::ofstream(morv::sharedContainer() / "bass line.wav") << "stale";
    EXPECT_FALSE(app.main()->copy2clipboard());
    EXPECT_EQ(app.pasteboard.copies, 0);
    app.engine()->recordFileName = "../bass line";
    EXPECT_FALSE(app.main()->copy2clipboard()) << "a name that is no plain file name reads nothing";
    app.engine()->recordFileName = "bass line";
    writeRecording("bass line", 64);
    EXPECT_TRUE(app.main()->copy2clipboard());
    EXPECT_EQ(app.pasteboard.items.front(), QByteArray(64, 'r'));
}

}  // namespace

namespace {

// The page classes carry no meta-object of their own, so findChild cannot tell them apart.
template <class T>
T* findPage(QWidget* panel) {
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (auto* page = dynamic_cast<T*>(w)) return page;
    return nullptr;
}

// A recording stopped in the app is named in a dialog; once it closes with the recording
// saved in the recordings folder, that recording (and no other) is on the pasteboard.
TEST(ViewMain, NamedRecordingGoesToThePasteboardWhenItsDialogCloses) {
    AppWindow app;
    CEngine* e = app.engine();
    auto pumpEngine = [] { morv::MainQueue::shared().pump(morv::hostClockNow() + 1'000'000'000ull); };
    e->m_RecordOptions = 0;
    e->autoRecord();
    ASSERT_TRUE(e->inAutoRecord());
    float left[32], right[32];
    for (int b = 0; b < 200; ++b) {
        e->modtick();
        e->sampletick(left, right, 32);
        if (b % 50 == 49) pumpEngine();
    }
    e->recordStop();
    pumpEngine();  // the engine drains its recorder and asks the app for a name

    // The app asks for the recording's name; the player names it and the dialog closes.
    ASSERT_TRUE(app.delegate->presenter().isPresenting());
    QWidget* sheet = app.delegate->presenter().topPanel();
    ASSERT_NE(sheet, nullptr);
    auto* dialog = findPage<SaveRecordController>(sheet);
    ASSERT_NE(dialog, nullptr) << "the stopped recording asks for its name";
    EXPECT_EQ(app.pasteboard.copies, 0);
    dialog->objectName().setText("Evening");
    dialog->performAction();
    ASSERT_EQ(app.pasteboard.copies, 1);
    EXPECT_EQ(app.pasteboard.file.toStdString(), (morv::recordingsFolder() / "Evening.wav").string());
    EXPECT_EQ(app.pasteboard.items.front().left(4), QByteArray("RIFF"));

    // Another sheet later copies nothing.
    app.delegate->viewController().presentFormSheet(
        std::make_unique<morv::ui::NavigationStack>(std::make_unique<morv::ui::NavigationPage>()), {});
    app.delegate->presenter().dismiss();
    EXPECT_EQ(app.pasteboard.copies, 1);
}

// The arpeggio list from the app's container: picks only (no strip), whatever popup object
// the engine showed before.
TEST(ViewMain, ArpeggioListOpensForPicksOnly) {
    AppWindow app;
    app.engine()->m_PopupObjectID = 3;
    app.main()->openArpeggioList();
    EXPECT_EQ(app.engine()->m_PopupObjectID, 0u);
    ASSERT_TRUE(app.delegate->presenter().isPresenting());
    QWidget* panel = app.delegate->presenter().topPanel();
    ASSERT_NE(panel, nullptr);
    auto* list = findPage<ObjectTableController>(panel);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), "Arpeggios");
    EXPECT_GE(list->numEntries(), 1) << "the sound's own arpeggio is always the first row";
    auto* stack = findPage<morv::ui::NavigationStack>(panel);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isToolbarHidden());
}

}  // namespace

// A window nobody touches paints once and then rests: nothing its views draw may ask for the
// next paint, or an idle window repaints without end and keeps a core busy.
TEST(ViewMain, APaintedWindowAsksForNoFurtherPaintOnEveryPage) {
    struct Case {
        const char* what;
        int liveView;  // -1: another page, by `command`
        int command;
    };
    const Case cases[] = {{"live page, view 0", 0, 0}, {"live page, view 1", 1, 0}, {"live page, view 2", 2, 0},
                          {"page 1", -1, 20},          {"page 7", -1, 70},          {"page 11", -1, 38},
                          {"page 14", -1, 37},         {"about page", -1, 66}};
    for (const Case& c : cases) {
        AppWindow app;
        if (c.liveView >= 0)
            app.live()->setView(c.liveView);
        else
            app.main()->setStateFor(c.command, true);
        int requests = 0;
        app.delegate->canvas().root().setDisplayHandler([&requests] { ++requests; });
        app.paint();  // a first paint may settle what the page shows
        requests = 0;
        app.paint();
        EXPECT_EQ(requests, 0) << c.what;
    }
}

// A window left alone on a page without stars, with no sound, rests: over two seconds it asks
// for no more paints than its read-out of voices and load needs (twice a second). Hidden
// views, the transport panel without a transport host among them, ask for none.
TEST(ViewMain, AnIdleWindowOnAPageWithoutStarsPaintsTwiceASecondAtMost) {
    for (const int command : {20, 70, 38, 37, 66}) {
        AppWindow app;
        app.main()->setStateFor(command, true);
        bool asked = false;
        app.delegate->canvas().root().setDisplayHandler([&asked] { asked = true; });
        app.paint();
        app.clock.advance(1.0, 1.0 / 60);  // what the page change set going settles
        int paints = 0;
        for (int frame = 0; frame < 120; ++frame) {
            asked = false;
            app.clock.advance(1.0 / 60, 1.0 / 60);
            if (asked) {
                ++paints;
                app.paint();
            }
        }
        EXPECT_LE(paints, 4) << "command " << command;
    }
}
