// The arpeggio list and the arpeggio and recording save dialogs on a temporary library: the
// row the list highlights, picks that load at once, deletes that the list and its
// selection follow, and saves that ask before replacing and never lose a recording.
#include <gtest/gtest.h>

#include "editor/ObjectTableController.h"
#include "editor/SaveDialogs.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "library/LibraryTestSupport.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TextFields.h"
#include "support/TempDir.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using morv::ui::test::FakeViewController;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<QString>;
// Row 0 of the list shows this text. The engine keeps its names as plain strings, so checks on the
// engine use kEmbeddedName directly.
const QString kEmbedded = QString::fromUtf8(CArpeggioLibrary::kEmbeddedName);

// Counts the save requests that the list hands on, and ignores loads.
class RecordingDelegate : public InstrumentAccessDelegate {
  public:
    void loadInstrument(const fs::path&) override {}
    void saveObject() override { ++saves; }
    int saves = 0;
};

// A library with one file per name, the sound's own arpeggio selected, and a fake view controller
// that records what the engine reports. Each test case builds its own, so files, selection and
// counts start afresh.
struct Arpeggios {
    explicit Arpeggios(std::vector<const char*> names = {"Bounce", "Climb", "Walk"}) {
        morv::setLogQuiet(true);
        fs::create_directories(folder());
        engine->setViewController(&vc);
        for (const char* name : names) EXPECT_TRUE(engine->arpeggios().saveArpeggio(name));
        // A save leaves its own name as the engine's current arpeggio; this goes back to the
        // sound's own, from which the tests start.
        engine->arpeggios().selectObject(0);
    }
    // The view controller is declared after the engine and so is destroyed before it: the engine
    // has to let go of it here. The main queue is shared by the whole process, and clearing it
    // keeps this test's leftover jobs from running in a later one.
    ~Arpeggios() {
        engine->setViewController(nullptr);
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }
    fs::path folder() const { return dir.container() / "arpeggios"; }
    fs::path fileOf(const std::string& name) const { return folder() / (name + ".arp"); }
    // The cast is unchecked, so pass only a stack that open() returned.
    ObjectTableController& list(NavigationStack& stack) { return *static_cast<ObjectTableController*>(stack.top()); }
    std::unique_ptr<NavigationStack> open() { return ObjectTableController::listFor(engine.get(), 0, nullptr, delegate); }
    Texts texts(ObjectTableController& list) {
        Texts out;
        for (int row = 0; row < list.rowCount(0); ++row) out.push_back(list.cell(0, row).text);
        return out;
    }
    // A finished recording waiting in the recorder for its name.
    void finishRecording() {
        // No audio runs here, so the recording flag is set by hand between open and stop. A failed
        // ASSERT leaves only this function; the calling test goes on and fails at its own checks.
        ASSERT_TRUE(engine->m_AudioRecorder.open(""));
        engine->m_AudioRecorder.m_bRecording = true;
        ASSERT_TRUE(engine->m_AudioRecorder.stop());
    }
    fs::path recording(const std::string& name) const { return dir.container() / "recordings" / (name + ".wav"); }

    TempDir dir;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// The list takes its highlighted row from the engine's number as it opens. A number without a row
// falls back to row 0: with one file the rows are 0 and 1, so both 7 and -3 highlight the sound's
// own arpeggio.
TEST(ArpeggioList, ShowsTheEnginesListWithItsCurrentRow) {
    struct Case {
        const char* what;
        std::vector<const char*> files;
        int current;  // the engine's number when the list opens
        Texts rows;
        int highlighted;
    };
    const Case cases[] = {
        {"an empty folder", {}, 0, {kEmbedded}, 0},
        {"a file row", {"Bounce", "Walk"}, 2, {kEmbedded, "Bounce", "Walk"}, 2},
        {"a number past the list", {"Bounce"}, 7, {kEmbedded, "Bounce"}, 0},
        {"a number below the list", {"Bounce"}, -3, {kEmbedded, "Bounce"}, 0},
    };
    for (const Case& c : cases) {
        Arpeggios a(c.files);
        // Written straight into the member, because the numbers outside the list have to be in
        // place when it opens.
        a.engine->arpeggios().m_iArpeggioNo = c.current;
        auto stack = a.open();
        auto& list = a.list(*stack);
        EXPECT_EQ(stack->barTitle(), "Arpeggios") << c.what;
        EXPECT_EQ(a.texts(list), c.rows) << c.what;
        EXPECT_EQ(list.numEntries(), (long long)c.rows.size()) << c.what;
        EXPECT_EQ(list.selectedRow(), c.highlighted) << c.what;
        // Checks every row, so that a second highlighted one would be noticed too.
        for (int row = 0; row < list.rowCount(0); ++row)
            EXPECT_EQ(list.cell(0, row).highlighted, row == c.highlighted) << c.what << " row " << row;
        EXPECT_FALSE(list.cell(0, 0).deletable) << "the sound's own arpeggio is no file";
    }
}

TEST(ArpeggioList, APickLoadsAtOnceAndRefreshesTheEditor) {
    Arpeggios a;
    auto stack = a.open();
    auto& list = a.list(*stack);
    // Row 0 is the sound's own arpeggio and row 1 "Bounce", so row 2 is "Climb".
    list.rowSelected(0, 2);
    EXPECT_EQ(a.engine->arpeggios().getObjectNo(), 2);
    EXPECT_EQ(a.engine->m_sArpeggioName, "Climb");
    EXPECT_EQ(list.selectedRow(), 2);
    // Exactly one update also shows that neither the fixture's selection nor opening the list
    // refreshed the editor.
    EXPECT_EQ(a.vc.currentViewUpdates, 1);
    list.rowSelected(0, 0);
    EXPECT_EQ(a.engine->m_sArpeggioName, CArpeggioLibrary::kEmbeddedName);
    EXPECT_EQ(a.vc.dismissals, 0) << "the list stays open for the next try";
}

// The selection follows the arpeggio, not the row number. With "Walk" selected in row 3, deleting
// "Bounce" in row 1 moves "Walk" up, and both the list and the engine must then say 2. Deleting
// the selected row itself leaves -1 in both, and deleting row 0 changes nothing.
TEST(ArpeggioList, TheListAndItsSelectionFollowEveryDelete) {
    struct Case {
        const char* what;
        int selected;
        int deleted;
        Texts rows;
        int highlighted;
        int engineRow;
        std::vector<const char*> filesLeft;
    };
    const Case cases[] = {
        {"the sound's own arpeggio", 2, 0, {kEmbedded, "Bounce", "Climb", "Walk"}, 2, 2, {"Bounce", "Climb", "Walk"}},
        {"a row above the selection", 3, 1, {kEmbedded, "Climb", "Walk"}, 2, 2, {"Climb", "Walk"}},
        {"a row below the selection", 1, 3, {kEmbedded, "Bounce", "Climb"}, 1, 1, {"Bounce", "Climb"}},
        {"the selected row", 2, 2, {kEmbedded, "Bounce", "Walk"}, -1, -1, {"Bounce", "Walk"}},
    };
    for (const Case& c : cases) {
        Arpeggios a;
        auto stack = a.open();
        auto& list = a.list(*stack);
        list.rowSelected(0, c.selected);
        list.deleteRow(0, c.deleted);
        EXPECT_EQ(a.texts(list), c.rows) << c.what;
        EXPECT_EQ(list.selectedRow(), c.highlighted) << c.what;
        EXPECT_EQ(a.engine->arpeggios().getObjectNo(), c.engineRow) << c.what;
        std::vector<const char*> left;
        // Asks the disk rather than the list, so a row that vanished while its file stayed would
        // fail. The fixed order of names lets the result be compared with filesLeft directly.
        for (const char* name : {"Bounce", "Climb", "Walk"})
            if (fs::exists(a.fileOf(name))) left.push_back(name);
        // Compared as strings, since vectors of `const char*` would compare the pointers.
        EXPECT_EQ(std::vector<std::string>(left.begin(), left.end()),
                  std::vector<std::string>(c.filesLeft.begin(), c.filesLeft.end()))
            << c.what;
        // Row 0 still restores the sound's own arpeggio, and the list opened again agrees.
        list.rowSelected(0, 0);
        EXPECT_EQ(a.engine->m_sArpeggioName, CArpeggioLibrary::kEmbeddedName) << c.what;
        // A new list reads the rows again, which shows that the deletes did not merely change the
        // first list's own copy.
        auto again = a.open();
        EXPECT_EQ(a.texts(a.list(*again)), c.rows) << c.what;
    }
}

// Saving from the list takes two steps: the list closes itself, and its delegate is asked to save.
// The delegate here only counts, so the dialog is opened separately through the menu bar, which
// reaches the fake presenter by way of the engine's view controller.
TEST(ArpeggioList, SaveClosesTheListAndTheMenuBarOpensTheDialog) {
    Arpeggios a;
    auto stack = a.open();
    int closed = 0;
    stack->setDismissHandler([&] { ++closed; });
    a.list(*stack).saveArpeggio();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(a.delegate->saves, 1);

    ViewMenu bar;
    bar.setEngine(a.engine.get());
    bar.saveObject();
    // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
    ASSERT_EQ(a.vc.sheets.size(), 1u);
    // The dynamic cast is the check itself: it gives null if the sheet holds another kind of
    // dialog.
    EXPECT_NE(dynamic_cast<SaveArpeggioController*>(a.vc.sheets.back()->top()), nullptr);
    bar.saveRecord();
    ASSERT_EQ(a.vc.sheets.size(), 2u);
    EXPECT_NE(dynamic_cast<SaveRecordController*>(a.vc.sheets.back()->top()), nullptr);
}

// ---------------------------------------------------------------- the save dialogs

TEST(SaveDialogs, ProposeTheEditedTimbresArpeggioAndTheSoundsName) {
    Arpeggios a;
    a.engine->presetName = "Fat Saw";
    a.engine->m_sArpeggioNameB = "Walk";
    auto arpeggio = SaveArpeggioController::createWithEngine(a.engine.get());
    EXPECT_EQ(static_cast<SaveArpeggioController*>(arpeggio->top())->objectName().text(), kEmbedded);
    a.engine->m_MORV.currentTimbre = 1;
    auto arpeggioB = SaveArpeggioController::createWithEngine(a.engine.get());
    EXPECT_EQ(static_cast<SaveArpeggioController*>(arpeggioB->top())->objectName().text(), "Walk");
    auto record = SaveRecordController::createWithEngine(a.engine.get());
    EXPECT_EQ(static_cast<SaveRecordController*>(record->top())->objectName().text(), "Fat Saw");
}

// Spaces around a name are trimmed, so "  Slow Walk " is saved as "Slow Walk.arp". A path, an
// empty name or a leading dot is refused: the dialog stays open and says why.
TEST(SaveDialogs, AnArpeggioIsSavedUnderACheckedName) {
    struct Case {
        const char* typed;
        const char* file;  // nullptr: refused, nothing written
    };
    const Case cases[] = {{"  Slow Walk ", "Slow Walk"}, {"../escape", nullptr}, {"", nullptr}, {".hidden", nullptr}};
    for (const Case& c : cases) {
        // Starts without files, so that an empty folder afterwards proves that a refused name
        // wrote nothing, under whatever name.
        Arpeggios a(std::vector<const char*>{});
        auto stack = SaveArpeggioController::createWithEngine(a.engine.get());
        int closed = 0;
        stack->setDismissHandler([&] { ++closed; });
        auto& dialog = *static_cast<SaveArpeggioController*>(stack->top());
        dialog.objectName().setText(QString::fromUtf8(c.typed));
        dialog.performAction();
        if (c.file) {
            EXPECT_TRUE(fs::exists(a.fileOf(c.file))) << c.typed;
            EXPECT_EQ(a.engine->m_sArpeggioName, c.file);
            EXPECT_EQ(closed, 1) << c.typed;
        } else {
            EXPECT_TRUE(fs::is_empty(a.folder())) << c.typed;
            EXPECT_FALSE(dialog.refusal().isEmpty()) << c.typed;
            EXPECT_EQ(closed, 0) << c.typed;
        }
    }
}

TEST(SaveDialogs, ARecordingUnderANewNameIsSavedAndCloses) {
    Arpeggios a;
    // The recording has to be finished before the dialog acts, since saving gives the waiting
    // temporary file its name.
    a.finishRecording();
    auto stack = SaveRecordController::createWithEngine(a.engine.get());
    int closed = 0;
    stack->setDismissHandler([&] { ++closed; });
    auto& dialog = *static_cast<SaveRecordController*>(stack->top());
    dialog.objectName().setText("Take");
    dialog.performAction();
    EXPECT_TRUE(a.vc.alerts.empty());
    EXPECT_TRUE(fs::exists(a.recording("Take")));
    EXPECT_EQ(closed, 1);
}

// A taken name costs a question before anything is touched. After "No" three things must still be
// there: the dialog, the old file and the new take in its temporary file, without which the second
// name would have nothing to save.
TEST(SaveDialogs, ATakenNameAsksAndNoKeepsTheDialogAndTheFile) {
    Arpeggios a;
    a.finishRecording();
    // These bytes are no audio, so the question depends on the name being taken and not on what
    // the file holds.
    libtest::writeBytes(a.recording("Take"), "the old take");
    auto stack = SaveRecordController::createWithEngine(a.engine.get());
    int closed = 0;
    stack->setDismissHandler([&] { ++closed; });
    auto& dialog = *static_cast<SaveRecordController*>(stack->top());
    dialog.objectName().setText("Take");
    dialog.performAction();
    // The reference taken next points into the presenter's vector and holds only until another
    // alert is added.
    ASSERT_EQ(a.vc.alerts.size(), 1u);
    const Alert& alert = a.vc.alerts.back();
    EXPECT_TRUE(alert.title.isEmpty());
    EXPECT_EQ(alert.message, "A recording with the same name already exists. Overwrite it ?");
    ASSERT_EQ(alert.actions.size(), 2u);
    EXPECT_EQ(alert.actions[0].title, "No");
    EXPECT_EQ(alert.actions[1].title, "Yes");

    a.vc.press(alert, "No");
    // press() dismisses on the fake presenter, which counts it separately; `closed` counts only
    // the dialog's own stack.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(libtest::readBytes(a.recording("Take")), "the old take");
    EXPECT_TRUE(fs::exists(a.engine->m_AudioRecorder.temporaryFile()));

    // Another name after "No" is saved at once.
    dialog.objectName().setText("Take two");
    dialog.performAction();
    // Still one alert in total: the free name raised no second question.
    EXPECT_EQ(a.vc.alerts.size(), 1u);
    EXPECT_TRUE(fs::exists(a.recording("Take two")));
    EXPECT_EQ(closed, 1);
}

// Both runs answer "Yes"; only what occupies the name differs. An ordinary file is replaced, while
// a folder makes the move fail, and then the new take has to survive.
TEST(SaveDialogs, YesReplacesTheRecordingOrKeepsBothWhenItCannot) {
    for (const bool blocked : {false, true}) {
        Arpeggios a;
        a.finishRecording();
        const fs::path waiting = a.engine->m_AudioRecorder.temporaryFile();
        // Read before the dialog acts, because a successful save moves the file away and its bytes
        // could no longer be compared.
        const std::string newTake = libtest::readBytes(waiting);
        if (blocked) {
            // A folder of that name cannot be renamed over: the move fails.
            fs::create_directories(a.recording("Take") / "inside");
        } else {
            libtest::writeBytes(a.recording("Take"), "the old take");
        }
        auto stack = SaveRecordController::createWithEngine(a.engine.get());
        int closed = 0;
        stack->setDismissHandler([&] { ++closed; });
        auto& dialog = *static_cast<SaveRecordController*>(stack->top());
        dialog.objectName().setText("Take");
        dialog.performAction();
        ASSERT_EQ(a.vc.alerts.size(), 1u);
        a.vc.press(a.vc.alerts.back(), "Yes");
        if (blocked) {
            EXPECT_EQ(closed, 0);
            // The failure is shown in the dialog itself, which stays open so that another name can
            // be tried.
            EXPECT_FALSE(dialog.refusal().isEmpty());
            EXPECT_TRUE(fs::exists(a.recording("Take") / "inside"));
            EXPECT_EQ(libtest::readBytes(waiting), newTake) << "the new take waits for another try";
        } else {
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(libtest::readBytes(a.recording("Take")), newTake);
            // The temporary file is gone, so the take was moved and not copied.
            EXPECT_FALSE(fs::exists(waiting));
        }
    }
}

}  // namespace
