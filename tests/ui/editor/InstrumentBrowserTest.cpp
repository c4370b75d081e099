// The instrument browsers, the folder picker and the name dialogs on a temporary library:
// the stack rebuilt down to the current sound, picks, search, deletes that remove exactly
// the item shown (and folders only after a question), the picker's tree, and saves that
// land where the dialog says and never lose the old file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "editor/InstrumentDialogs.h"
#include "editor/InstrumentsFolderController.h"
#include "editor/InstrumentsTableController.h"
#include "editor/SaveDialogs.h"
#include "editor/SettingsMenus.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/LibraryTestSupport.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/WidgetPresenter.h"
#include "platform/ui/WidgetStyle.h"
#include "support/TempDir.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using morv::ui::test::FakeViewController;
namespace fs = std::filesystem;

namespace {

// Notes each call in the order it came, so a test can compare whole lists: a missing, doubled or
// misplaced call all show. Timbre A and B have separate lists to prove that a pick reaches the
// right one.
class RecordingDelegate : public InstrumentAccessDelegate {
  public:
    void loadInstrument(const fs::path& url) override { loads.push_back(url); }
    void loadInstrumentB(const fs::path& url) override { loadsB.push_back(url); }
    void saveInstrumentIntoFolder(const std::string& folder) override { saves.push_back(folder); }
    void shareInstruments() override { ++shares; }
    int shares = 0;
    std::vector<fs::path> loads, loadsB;
    std::vector<std::string> saves;
};

// A temporary library with an engine, a fake view controller and a recording delegate. The
// controller catches the alerts, sheets and popovers that the code under test asks for, so tests
// read them from vc instead of from the screen.
struct Library {
    Library() {
        morv::setLogQuiet(true);
        // The top level lists as Factory, Top, User: folders and sounds share one order by name.
        // Many row numbers below rest on this, such as row 2 for User, so a file added here can
        // shift them.
        for (const char* file :
             {"Factory/Bass/Deep.morv", "Factory/Bass/Other.morv", "Factory/Keys/E Piano.morv",
              "User/bassline.morv", "User/Lead.morv", "Top.morv"})
            libtest::writeBytes(root() / file, "not read by the browsers");
        engine->setViewController(&vc);
    }
    // The controller is taken from the engine first, because vc is declared after the engine and
    // so is destroyed before it. The main queue is shared by the whole process; clearing it keeps
    // tasks left by one test from running in the next, when their objects are gone.
    ~Library() {
        engine->setViewController(nullptr);
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }
    fs::path root() const { return dir.container() / "instruments"; }
    // The cast is unchecked and fits timbre A's browser only; the tests of timbre B cast to
    // InstrumentBrowserLevel instead. The reference is to the level on top at the time of the
    // call, so it must be fetched again after a push.
    InstrumentsTableController& top(NavigationStack& stack) {
        return *static_cast<InstrumentsTableController*>(stack.top());
    }
    // Reads the rows as the list would show them: the folder's content, or the hits while a search
    // is active.
    std::vector<QString> texts(InstrumentBrowserLevel& level) {
        std::vector<QString> out;
        for (int row = 0; row < level.rowCount(0); ++row) out.push_back(level.cell(0, row).text);
        return out;
    }

    TempDir dir;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

using Texts = std::vector<QString>;

// Each case gives the expected title of every level, so the depth is checked through the number of
// titles. A missing folder ends the stack at the last one that exists: Factory/Gone/ opens Presets
// and Factory, with nothing selected.
TEST(InstrumentBrowser, OpensDownToTheCurrentSoundsFolderWithItSelected) {
    struct Case {
        const char* what;
        bool timbreB;
        const char* folder;
        const char* name;
        std::vector<QString> titles;
        // Counted in the sorted rows: Lead is 1 because bassline comes before it, whatever the
        // case of the letters. -1 means no row is selected.
        int selected;  // in the last level
    };
    const Case cases[] = {
        {"a sound two folders down", false, "Factory/Bass/", "Other", {"Presets", "Factory", "Bass"}, 1},
        {"timbre B's sound", true, "User/", "Lead", {"Presets", "User"}, 1},
        {"a sound at the top", false, "", "Top", {"Presets"}, 1},
        {"a folder that has gone", false, "Factory/Gone/", "Deep", {"Presets", "Factory"}, -1},
        {"a sound that has gone", false, "User/", "Missing", {"Presets", "User"}, -1},
    };
    for (const Case& c : cases) {
        // A new library and engine for each case, so the sound set for one timbre in one case
        // can't leak into the next.
        Library lib;
        (c.timbreB ? lib.engine->presetFolderB : lib.engine->presetFolder) = c.folder;
        (c.timbreB ? lib.engine->presetNameB : lib.engine->presetName) = c.name;
        auto stack = c.timbreB ? InstrumentBTableController::browserFor(lib.engine.get(), lib.delegate)
                               : InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
        // Must stop the test on failure, as the loop below uses the depth to index the titles.
        ASSERT_EQ(stack->depth(), int(c.titles.size())) << c.what;
        for (int i = 0; i < stack->depth(); ++i)
            EXPECT_EQ(stack->page(i)->title(), c.titles[size_t(i)]) << c.what;
        EXPECT_EQ(stack->barTitle(), c.titles.back()) << c.what;
        auto& last = *static_cast<InstrumentBrowserLevel*>(stack->top());
        EXPECT_EQ(last.selectedRow(), c.selected) << c.what;
        // Only the last level may mark a row; the folders passed on the way down stay unmarked.
        for (int i = 0; i + 1 < stack->depth(); ++i)
            EXPECT_EQ(static_cast<InstrumentBrowserLevel*>(stack->page(i))->selectedRow(), -1) << c.what;
    }
}

TEST(InstrumentBrowser, FoldersPushLevelsAndSoundsGoToTheDelegate) {
    Library lib;
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    auto& top = lib.top(*stack);
    EXPECT_EQ(lib.texts(top), (Texts{"Factory", "Top", "User"}));
    const ListCell folder = top.cell(0, 0), file = top.cell(0, 1);
    EXPECT_EQ(folder.textColour, InstrumentBrowserLevel::folderColour());
    EXPECT_EQ(folder.accessory, ListCell::Accessory::Disclosure);
    EXPECT_EQ(file.textColour, QColor(Qt::black));
    EXPECT_EQ(file.accessory, ListCell::Accessory::None);

    // Row 2 is User, a folder, so the tap pushes a level and loads nothing.
    top.rowSelected(0, 2);
    ASSERT_EQ(stack->depth(), 2);
    auto& user = lib.top(*stack);
    EXPECT_EQ(user.subFolder(), "User/");
    EXPECT_FALSE(user.recreatesStack());
    EXPECT_EQ(lib.texts(user), (Texts{"bassline", "Lead"}));
    // Picked in the reverse of the row order, so the recorded list proves that each path comes
    // from its own row.
    user.rowSelected(0, 1);
    user.rowSelected(0, 0);
    EXPECT_EQ(lib.delegate->loads,
              (std::vector<fs::path>{lib.root() / "User/Lead.morv", lib.root() / "User/bassline.morv"}));
    EXPECT_EQ(lib.vc.dismissals, 0) << "the browser stays open for the next try";

    auto stackB = InstrumentBTableController::browserFor(lib.engine.get(), lib.delegate);
    // No sound is set for timbre B here, so its browser opens at the top level, where row 1 is the
    // sound Top.
    static_cast<InstrumentBrowserLevel*>(stackB->top())->rowSelected(0, 1);
    EXPECT_EQ(lib.delegate->loadsB, std::vector<fs::path>{lib.root() / "Top.morv"});
    // Row 2 is the folder User: timbre B's browser doesn't offer to delete it.
    EXPECT_FALSE(static_cast<InstrumentBrowserLevel*>(stackB->top())->cell(0, 2).deletable);
}

TEST(InstrumentBrowser, SearchMatchesWholePathsInAnyCase) {
    Library lib;
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    auto& top = lib.top(*stack);
    // The hits are paths without the extension. The first two match through their folder Bass, the
    // third through its own name; E Piano has the text in neither.
    top.searchField().setText(QStringLiteral("bass"));
    EXPECT_TRUE(top.isSearchActive());
    EXPECT_EQ(lib.texts(top), (Texts{"Factory/Bass/Deep", "Factory/Bass/Other", "User/bassline"}));
    // While a search is active the row counts in the hits, so row 2 is User/bassline and not the
    // folder User.
    top.rowSelected(0, 2);
    EXPECT_EQ(lib.delegate->loads, std::vector<fs::path>{lib.root() / "User/bassline.morv"});
    top.searchField().clear();
    EXPECT_EQ(lib.texts(top), (Texts{"Factory", "Top", "User"}));
    // The kept hits are no sign of a running search: the rows already come from the folder again.
    EXPECT_EQ(top.searchResults().size(), 3u) << "an empty text keeps the last hits";
}

// A tap in a folder of thousands of sounds (or among as many hits) took seconds while every
// row was built anew; the highlight moves on the rows already shown instead.
TEST(InstrumentBrowser, ATapMovesTheHighlightWithoutRebuildingTheRows) {
    struct Case {
        const char* what;
        const char* search;
    };
    // The empty text leaves the level showing its folder, Deep and Other. The letter e turns the
    // rows into hits, so the same two taps are tried in both modes.
    for (const Case& c : {Case{"a folder", ""}, Case{"search hits", "e"}}) {
        Library lib;
        lib.engine->presetFolder = "Factory/Bass/";
        lib.engine->presetName = "Deep";
        auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
        auto& level = lib.top(*stack);
        level.searchField().setText(QString::fromUtf8(c.search));
        // The first tap comes before the counter and the row pointers are noted, so only the
        // second tap, which moves an existing highlight, is measured.
        level.rowSelected(0, 0);
        GroupedList& list = level.list();
        const int reloads = list.reloads();
        QWidget* first = list.rowWidget(0, 0);
        QWidget* second = list.rowWidget(0, 1);
        level.rowSelected(0, 1);
        EXPECT_EQ(list.reloads(), reloads) << c.what;
        // The same pointer as before the tap means that the widget was kept, not just replaced by
        // an equal one.
        EXPECT_EQ(list.rowWidget(0, 0), first) << c.what;
        EXPECT_EQ(list.rowWidget(0, 1), second) << c.what;
        EXPECT_EQ(level.selectedRow(), 1) << c.what;
        // Samples one pixel near the row's corner to read its background: the old row must have
        // lost the highlight and the new one gained it.
        const auto shade = [&](int row) { return list.rowWidget(0, row)->grab().toImage().pixelColor(4, 4); };
        EXPECT_EQ(shade(0), widget_style::rowBackground()) << c.what;
        EXPECT_EQ(shade(1), widget_style::rowPressed()) << c.what;
        EXPECT_EQ(lib.delegate->loads.size(), 2u) << c.what;
    }
}

// Every letter typed into the search read every folder of the library again: with 30,000
// sounds each letter waited a quarter of a second on that alone. The library is read when a
// search begins; further letters filter what was read.
TEST(InstrumentBrowser, LettersTypedIntoASearchDoNotReadTheLibraryAgain) {
    Library lib;
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    auto& top = lib.top(*stack);
    // Made after the browser has opened, so the reads for building the levels stay out of the
    // count.
    libtest::FolderReads reads(lib.root());
    top.searchField().setText(QStringLiteral("b"));
    const int begun = reads.count();
    // Shows that the counter sees reads at all; with a count stuck at 0 the comparison below would
    // hold for nothing.
    ASSERT_GT(begun, 0);
    // The text also gets shorter once, from bass to bas: hits dropped by a longer text must come
    // back from what was read, without another read.
    for (const char* text : {"ba", "bas", "bass", "bas", "bass"}) top.searchField().setText(QString::fromUtf8(text));
    EXPECT_EQ(reads.count(), begun);
    EXPECT_EQ(lib.texts(top), (Texts{"Factory/Bass/Deep", "Factory/Bass/Other", "User/bassline"}));

    // A new search reads the library again and finds what came meanwhile.
    top.searchField().clear();
    // Written between two searches, after the clear ended the first one. Only a fresh read can
    // find it.
    libtest::writeBytes(lib.root() / "User/Bass 2.morv", "x");
    top.searchField().setText(QStringLiteral("bass"));
    EXPECT_GT(reads.count(), begun);
    EXPECT_EQ(lib.texts(top), (Texts{"Factory/Bass/Deep", "Factory/Bass/Other", "User/Bass 2", "User/bassline"}));
}

TEST(InstrumentBrowser, DeleteDuringASearchRemovesTheShownItemOnly) {
    Library lib;
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    auto& top = lib.top(*stack);
    // Here the row numbers of folder and hits disagree, so a delete that used the folder's row
    // would remove all of Factory.
    top.searchField().setText(QStringLiteral("E"));
    // Row 0 of the folder is "Factory"; row 0 of the hits is a sound.
    ASSERT_EQ(lib.texts(top).front(), "Factory/Bass/Deep");
    top.deleteRow(0, 0);
    // A row past the end is ignored: it removes nothing and doesn't crash.
    top.deleteRow(0, 99);
    EXPECT_FALSE(fs::exists(lib.root() / "Factory/Bass/Deep.morv"));
    for (const char* kept :
         {"Factory/Bass/Other.morv", "Factory/Keys/E Piano.morv", "User/Lead.morv", "Top.morv"})
        EXPECT_TRUE(fs::exists(lib.root() / kept)) << kept;
    EXPECT_EQ(lib.texts(top).front(), "Factory/Bass/Other");
    // A single sound is deleted without a question; only a folder with content asks.
    EXPECT_TRUE(lib.vc.alerts.empty());
}

TEST(InstrumentBrowser, AFolderWithSoundsGoesOnlyAfterTheQuestion) {
    Library lib;
    fs::create_directories(lib.root() / "Empty");
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    auto& top = lib.top(*stack);
    ASSERT_EQ(lib.texts(top), (Texts{"Empty", "Factory", "Top", "User"}));
    // Empty sorts before Factory, so it is row 0 now, and once it is gone Factory moves up into
    // its place for the next delete.
    top.deleteRow(0, 0);
    EXPECT_FALSE(fs::exists(lib.root() / "Empty")) << "an empty folder needs no question";
    EXPECT_TRUE(lib.vc.alerts.empty());

    top.deleteRow(0, 0);  // Factory
    ASSERT_EQ(lib.vc.alerts.size(), 1u);
    const Alert& alert = lib.vc.alerts.back();
    // The counts take in the whole tree below the folder: Deep, Other and E Piano are the 3 files,
    // Bass and Keys the 2 folders.
    EXPECT_EQ(alert.message, "“Factory” holds 3 files and 2 folders. Delete it with everything in it?");
    EXPECT_TRUE(fs::exists(lib.root() / "Factory/Bass/Deep.morv"));
    // Both answers are tried on the same alert: Cancel must leave everything in place, and Delete
    // then does the work that was held back.
    lib.vc.press(alert, "Cancel");
    EXPECT_TRUE(fs::exists(lib.root() / "Factory/Bass/Deep.morv"));
    lib.vc.press(alert, "Delete");
    EXPECT_FALSE(fs::exists(lib.root() / "Factory"));
    EXPECT_EQ(lib.texts(top), (Texts{"Top", "User"}));
    // With Empty and Factory gone, row 0 is the sound Top. The rows must have been reread after
    // the answer, or this would hit the wrong item.
    top.deleteRow(0, 0);
    EXPECT_FALSE(fs::exists(lib.root() / "Top.morv"));
    EXPECT_TRUE(fs::exists(lib.root() / "User/Lead.morv"));
}

TEST(InstrumentBrowser, NewFolderIsCreatedAndOpened) {
    Library lib;
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    lib.top(*stack).rowSelected(0, 2);  // User/
    // The level is fetched again because the tap before pushed User/ on top; the folder must be
    // made there and not in the library's root.
    lib.top(*stack).addFolder();
    ASSERT_EQ(lib.vc.sheets.size(), 1u);
    int closed = 0;
    lib.vc.sheets[0]->setDismissHandler([&] { ++closed; });
    auto& dialog = *static_cast<NewFolderController*>(lib.vc.sheets[0]->top());
    EXPECT_EQ(dialog.objectName().text(), "New folder");
    // The blanks around the name are cut off, so the folder on disk is User/Pads.
    dialog.objectName().setText(QStringLiteral("  Pads "));
    dialog.performAction();
    EXPECT_TRUE(fs::is_directory(lib.root() / "User/Pads"));
    // Presets, User and the new Pads: the browser goes straight into the folder just made.
    EXPECT_EQ(stack->depth(), 3);
    EXPECT_EQ(lib.top(*stack).subFolder(), "User/Pads/");
    EXPECT_EQ(closed, 1);
}

TEST(InstrumentBrowser, SaveClosesTheBrowserAndOpensTheDialogForItsFolder) {
    Library lib;
    auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
    lib.top(*stack).rowSelected(0, 2);
    lib.top(*stack).saveInstrument();
    // The delegate gets the level's own folder relative to the library, with its closing slash,
    // and not the folder of the engine's current sound, which isn't set here.
    EXPECT_EQ(lib.delegate->saves, std::vector<std::string>{"User/"});
}

TEST(InstrumentBrowser, OnlyTheAppsToolbarShares) {
    for (SettingsProgram program : {SettingsProgram::Plugin, SettingsProgram::App}) {
        // Set before the browser is built, so that its toolbar is made for this program.
        setSettingsProgram(program);
        Library lib;
        auto stack = InstrumentsTableController::browserFor(lib.engine.get(), lib.delegate);
        int dismissed = 0;
        stack->setDismissHandler([&] { ++dismissed; });
        std::vector<QString> shown;
        QPushButton* share = nullptr;
        for (QPushButton* b : stack->toolbar()->findChildren<QPushButton*>()) {
            if (b->isHidden()) continue;  // a cleared strip's buttons wait for deletion
            shown.push_back(b->text());
            if (b->text() == "Share") share = b;
        }
        // The plugin has no Share button, so the click and its checks are for the app only.
        if (program == SettingsProgram::Plugin) {
            EXPECT_EQ(shown, (Texts{"New Folder", "Save", "Edit"}));
            continue;
        }
        EXPECT_EQ(shown, (Texts{"New Folder", "Save", "Share", "Edit"}));
        ASSERT_NE(share, nullptr);
        share->click();
        // One click does both: it dismisses the browser and asks the delegate to share.
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(lib.delegate->shares, 1);
    }
    // The loop ends with the app's setting, which is global, so the plugin's is put back for later
    // tests.
    setSettingsProgram(SettingsProgram::Plugin);
}

TEST(FolderPicker, ListsTheTreeIndentedAndNoFiles) {
    Library lib;
    // Drops the fixture's files to get a tree with one folder per depth. The picker reads the
    // library when it is made, so the new files must be there first.
    fs::remove_all(lib.root());
    libtest::writeBytes(lib.root() / "A/B/inside.morv", "x");
    libtest::writeBytes(lib.root() / "loose.morv", "x");
    InstrumentsFolderController picker(QRectF(0, 0, 450, 500));
    // The library's root is a row of its own, followed by A and B; inside.morv and loose.morv add
    // none.
    ASSERT_EQ(picker.numEntries(), 3);
    // Each depth moves the icon by its own width of 32: 20 for the root, 52 for A and 84 for B.
    const int xs[] = {20, 52, 84};
    const char* names[] = {"instruments", "A", "B"};
    for (int row = 0; row < 3; ++row) {
        QWidget* w = picker.rowWidget(row);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("icon"))->geometry(), QRect(xs[row], 2, 32, 32));
        bool named = false;
        // Looks through all labels of the row, since the icon is a label as well and only one of
        // them carries the name.
        for (QLabel* label : w->findChildren<QLabel*>()) named |= label->text() == names[row];
        EXPECT_TRUE(named) << names[row];
    }
}

class PickRecorder : public InstrumentsFolderDelegate {
  public:
    // Keeps the folder and the copy flag as a pair, because the same folder means something else
    // when copied than when moved.
    void setInstrumentFolder(const std::string& folder, bool copy) override {
        picks.emplace_back(folder, copy);
    }
    std::vector<std::pair<std::string, bool>> picks;
};

TEST(FolderPicker, TheButtonSaysWhatThePickDoes) {
    Library lib;
    // Gives both kinds of target: setlist itself, where a pick copies, and a folder inside it,
    // where a pick moves like anywhere else.
    fs::create_directories(lib.root() / "setlist/Gig");
    PickRecorder recorder;
    auto made = std::make_unique<InstrumentsFolderController>(QRectF(0, 0, 450, 500));
    auto* picker = made.get();
    picker->setDelegate(&recorder);
    auto stack = InstrumentsFolderController::inNavigationStack(std::move(made));
    int dismissed = 0;
    // The handler only counts and closes nothing, so the same picker can go on being used after
    // each dismissal.
    stack->setDismissHandler([&] { ++dismissed; });
    picker->move();  // no pick: the library itself
    // Finds the row by its path, so the test doesn't depend on the order of the tree. It gives -1
    // for a folder that isn't listed.
    auto rowOf = [&](const char* folder) {
        for (size_t i = 0; i < picker->content().size(); ++i)
            if (picker->content()[i] == lib.root() / folder) return int(i);
        return -1;
    };
    picker->selectRow(rowOf("setlist"));
    EXPECT_EQ(stack->rightButton()->text(), "Copy");
    picker->move();
    picker->selectRow(rowOf("setlist/Gig"));
    EXPECT_EQ(stack->rightButton()->text(), "Move");
    picker->move();
    picker->cancel();
    // Folders arrive relative to the library with a closing slash, and the library itself as an
    // empty string. Cancel adds no pick.
    EXPECT_EQ(recorder.picks, (std::vector<std::pair<std::string, bool>>{
                                  {"", false}, {"setlist/", true}, {"setlist/Gig/", false}}));
    // Three moves and one cancel: each of them closes the picker once.
    EXPECT_EQ(dismissed, 4);
}

TEST(NameDialogs, ReturnOnAnEmptyNameDoesNothingAndBadNamesAreExplained) {
    Library lib;
    struct Recorder : NewFolderDelegate {
        void setNewFolder(const std::string& name, const std::string& parent) override {
            // Parent and name are joined as they come, so the result also shows that the parent
            // has its slash and the name is trimmed.
            made.push_back(parent + name);
        }
        std::vector<std::string> made;
    } recorder;
    auto stack = NewFolderController::createWithEngine(lib.engine.get(), "User/", &recorder);
    int dismissed = 0;
    stack->setDismissHandler([&] { ++dismissed; });
    auto& dialog = *static_cast<NewFolderController*>(stack->top());
    dialog.objectName().clear();
    // Return on an empty field is passed over in silence, unlike the button: performAction with
    // the same empty name, in the loop below, must give a reason.
    Q_EMIT dialog.objectName().returnPressed();
    EXPECT_TRUE(dialog.refusal().isEmpty());
    for (const char* bad : {"", "   ", "a/b", ".hidden", "a\tb"}) {
        dialog.objectName().setText(QString::fromUtf8(bad));
        dialog.performAction();
        EXPECT_FALSE(dialog.refusal().isEmpty()) << bad;
    }
    EXPECT_TRUE(recorder.made.empty());
    EXPECT_EQ(dismissed, 0);
    // A good name after five refused ones: the dialog still works, and Return now does the same as
    // the button.
    dialog.objectName().setText(QStringLiteral(" Pads"));
    Q_EMIT dialog.objectName().returnPressed();
    EXPECT_EQ(recorder.made, std::vector<std::string>{"User/Pads"});
    EXPECT_EQ(dismissed, 1);
}

// A name dialog opened over the active window takes the keys in its name field: what the
// player types lands there (it went nowhere until the field was clicked).
TEST(NameDialogs, TypingGoesIntoTheNameFieldOfADialogJustOpened) {
    Library lib;
    UiContext context;
    Canvas canvas(context, std::make_unique<View>(QRectF(0, 0, 800, 600)));
    canvas.resize(800, 600);
    canvas.show();
    canvas.activateWindow();
    QApplication::processEvents();
    // The keyboard focus belongs to the active window. Without this check a window system that
    // didn't activate the canvas would look like a fault of the dialogs.
    ASSERT_EQ(QApplication::activeWindow(), &canvas);
    WidgetPresenter presenter(canvas);
    CEngine* e = lib.engine.get();
    // The dialogs share no common accessor for the name field here, so each case brings its own
    // way to open the dialog and to cast its page.
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<NavigationStack>()> open;
        std::function<TextField&(NavigationPage*)> field;
    };
    const Case cases[] = {
        {"new folder", [e] { return NewFolderController::createWithEngine(e, "User/", nullptr); },
         [](NavigationPage* p) -> TextField& { return static_cast<NewFolderController*>(p)->objectName(); }},
        {"new preset", [e] { return NewInstrumentController::createWithEngine(e, "User/"); },
         [](NavigationPage* p) -> TextField& {
             return static_cast<NewInstrumentController*>(p)->objectName();
         }},
        {"save arpeggio", [e] { return SaveArpeggioController::createWithEngine(e); },
         [](NavigationPage* p) -> TextField& {
             return static_cast<SaveArpeggioController*>(p)->objectName();
         }},
        {"save recording", [e] { return SaveRecordController::createWithEngine(e); },
         [](NavigationPage* p) -> TextField& { return static_cast<SaveRecordController*>(p)->objectName(); }},
    };
    for (const Case& c : cases) {
        auto stack = c.open();
        // Taken before the stack is handed to the presenter. Moving the pointer leaves the page
        // where it is, so the reference holds until the dialog is dismissed.
        TextField& field = c.field(stack->top());
        // Some dialogs open with a suggested name; an empty field makes the final text exactly
        // what was typed.
        field.clear();
        presenter.presentFormSheet(std::move(stack));
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, &field) << c.dialog;
        // The key goes to whichever widget has the focus and not to the field itself, so the text
        // check proves where typing lands. With no focus at all the test fails without a crash.
        if (focus) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("P"));
            QApplication::sendEvent(focus, &key);
        }
        EXPECT_EQ(field.text(), QStringLiteral("P")) << c.dialog;
        presenter.dismiss();
        // Lets the closing finish, so the old sheet can't hold the focus when the next dialog
        // opens.
        QApplication::processEvents();
    }
}

// Saves with a real engine: the dialog opened on one folder while the sound lives in another.
class SaveDialog : public ::testing::Test {
  protected:
    // Saves once through the engine, so Deep.morv holds a real sound instead of the fixture's
    // text, and keeps its bytes for the tests to compare with. If this save fails, the assertion
    // keeps the test body from running.
    void SetUp() override {
        lib.engine->presetFolder = "Factory/Bass/";
        lib.engine->presetName = "Deep";
        ASSERT_TRUE(lib.engine->library().saveInstrument("Deep"));
        old = libtest::readBytes(oldFile());
    }
    fs::path oldFile() const { return lib.root() / "Factory/Bass/Deep.morv"; }
    // No folder means that of the current sound. A second call replaces the stack and destroys the
    // first dialog, so references to it end there; the dismissed count goes on across both.
    SaveInstrumentController& open(std::optional<std::string> folder) {
        stack = SaveInstrumentController::createWithEngine(lib.engine.get(), std::move(folder));
        stack->setDismissHandler([this] { ++dismissed; });
        return *static_cast<SaveInstrumentController*>(stack->top());
    }
    // Declared before the stack, so the dialog is destroyed while its engine still exists.
    Library lib;
    std::string old;
    std::unique_ptr<NavigationStack> stack;
    int dismissed = 0;
};

TEST_F(SaveDialog, SavesIntoTheFolderItShows) {
    auto& dialog = open(std::string("User/"));
    EXPECT_EQ(dialog.folderLine(), "Preset folder:    User/");
    EXPECT_EQ(dialog.objectName().text(), "Deep");
    dialog.performAction();
    // The engine's sound hasn't changed since SetUp, so a save elsewhere must give the same bytes.
    EXPECT_EQ(libtest::readBytes(lib.root() / "User/Deep.morv"), old);
    EXPECT_TRUE(fs::exists(oldFile())) << "without a move the old file stays";
    EXPECT_EQ(lib.engine->presetFolder, "User/");
    EXPECT_EQ(dismissed, 1);
}

TEST_F(SaveDialog, AMovePickedWithThePickerRemovesTheOldFileACopyKeepsIt) {
    auto& dialog = open(std::nullopt);
    EXPECT_EQ(dialog.folderLine(), "Preset folder:    Factory/Bass/");
    dialog.move();
    ASSERT_EQ(lib.vc.sheets.size(), 1u);
    EXPECT_EQ(lib.vc.sheets[0]->top()->title(), "Preset folder");
    // Stands in for the pick: the picker opened above isn't used, and the dialog gets the call
    // that the picker would make, here with copy set.
    dialog.setInstrumentFolder("setlist/", true);
    dialog.performAction();
    EXPECT_TRUE(fs::exists(lib.root() / "setlist/Deep.morv"));
    EXPECT_TRUE(fs::exists(oldFile()));

    // The copy plays on as the copy: the original is opened again to be moved.
    ASSERT_TRUE(lib.engine->library().loadInstrumentFromURL(oldFile(), false));
    // From here on the first dialog is gone. The new one starts from the original's folder again,
    // because the original was just loaded.
    auto& again = open(std::nullopt);
    again.setInstrumentFolder("User/", false);
    EXPECT_EQ(again.folderLine(), "Preset folder:    User/");
    again.performAction();
    EXPECT_EQ(libtest::readBytes(lib.root() / "User/Deep.morv"), old);
    // The old file goes only with a move, and the line before shows that its content has reached
    // the new place.
    EXPECT_FALSE(fs::exists(oldFile()));
}

TEST_F(SaveDialog, AFailingDiskKeepsTheOldFileAndTheDialogOpen) {
    auto& dialog = open(std::nullopt);
    dialog.setInstrumentFolder("User/", false);
    {
        // Writes beyond 8 bytes fail inside this block, as on a full disk. The limit must end
        // before the checks, and it has to be active or the save would simply succeed.
        libtest::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        dialog.performAction();
    }
    EXPECT_EQ(libtest::readBytes(oldFile()), old);
    // Neither half a sound under the final name nor a temporary file may stay behind, and the
    // dialog stays open with a reason so that the player can try again.
    EXPECT_FALSE(fs::exists(lib.root() / "User/Deep.morv"));
    EXPECT_FALSE(dialog.refusal().isEmpty());
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(libtest::temporariesIn(lib.root()), 0);

    // Root may write into a folder without write permission, so the second failure can't be
    // provoked when the tests run as root.
    if (::geteuid() != 0) {
        fs::permissions(lib.root() / "User", fs::perms::owner_write, fs::perm_options::remove);
        dialog.performAction();
        // Given back at once, so the temporary library can be cleaned up after the test.
        fs::permissions(lib.root() / "User", fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(libtest::readBytes(oldFile()), old);
        EXPECT_EQ(dismissed, 0);
    }
}

TEST_F(SaveDialog, RefusedNamesSaveNothing) {
    auto& dialog = open(std::nullopt);
    // An empty name, one that climbs out of the library, and one that is nothing but the extension
    // and would make a hidden file.
    for (const char* bad : {"", "../../escape", ".morv"}) {
        dialog.objectName().setText(QString::fromUtf8(bad));
        dialog.performAction();
        EXPECT_FALSE(dialog.refusal().isEmpty()) << bad;
    }
    EXPECT_FALSE(fs::exists(lib.root() / "Factory/Bass/.morv"));
    EXPECT_EQ(dismissed, 0);
}

TEST(MenuBarBrowsers, TheBarOpensTheBrowserDownToTheCurrentSound) {
    test::ManualClock clock;
    Library lib;
    lib.engine->presetFolder = "Factory/Bass/";
    // Makes Other a file that the engine can load, since the pick at the end really loads it; the
    // fixture's text would not do.
    ASSERT_TRUE(lib.engine->library().saveInstrument("Other"));
    // The current sound must differ from the one picked later, or the last check would hold
    // without any load.
    lib.engine->presetName = "Deep";
    RootView page(QRectF(0, 0, 1024, 768));
    ViewMenu* bar = page.addSubview(std::make_unique<ViewMenu>());
    // Called after the bar is added, because it reaches only the views that are already in the
    // page.
    page.setEngineAllSubviews(lib.engine.get());
    bar->openPresets();
    ASSERT_EQ(lib.vc.popovers.size(), 1u);
    NavigationStack& stack = *lib.vc.popovers[0].content;
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(stack.barTitle(), "Bass");
    EXPECT_EQ(stack.page(0)->title(), "Presets");
    // Row 1 of Bass is Other, after Deep. No recording delegate is involved here: the bar itself
    // takes the pick and has the library load it.
    static_cast<InstrumentBrowserLevel*>(stack.top())->rowSelected(0, 1);
    EXPECT_EQ(lib.engine->presetName, "Other") << "the pick reached the library through the bar";
}

}  // namespace
