// The wavetable browser on a temporary library: titles, names of entries (placeholders of
// files not yet downloaded included), the way down to the current wavetable, picks, deletes,
// new folders (whose typed names are checked before they become paths) and the import
// request handed to the display.
#include <QApplication>
#include <QPushButton>

#include "editor/InstrumentDialogs.h"
#include "library/LibraryTestSupport.h"
#include "moduleeditor/WavetableAccessDelegate.h"
#include "moduleeditor/WavetablesTableController.h"
#include "platform/ui/TextFields.h"
#include "ui/ScreenshotCompare.h"
#include "ui/moduleeditor/GraphicEditorFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;
namespace fs = std::filesystem;

namespace {

// Takes the display's place and writes down what the browser asks for, so a test can check the
// request without loading or importing anything.
class RecordingDisplay : public WavetableAccessDelegate {
  public:
    void loadWavetable(const fs::path& url) override { loads.push_back(url); }
    void addWavetables(const std::string& folder) override { imports.push_back(folder); }
    std::vector<fs::path> loads;
    std::vector<std::string> imports;
};

class WavetableBrowserTest : public GraphicEditorTest {
  protected:
    void SetUp() override {
        GraphicEditorTest::SetUp();
        // The files are in no sorted order and lie at three depths, so the tests can tell sorting,
        // sub-folders and the top level apart. The browser goes by names, so any content will do.
        for (const char* file : {"Analog/Saws/b.wav", "Analog/Saws/a.wav", "Analog/pulse.wav", "Top.wav",
                                 ".hidden.wav.icloud"})
            libtest::writeBytes(wavetables() / file, "not read by the browser");
    }
    // pageWillAppear() is called by hand because most tests do not show the stack, and a page
    // lists its entries when it appears. The stack refers to `display`, a fixture member, which
    // outlives the stack held by the test.
    std::unique_ptr<NavigationStack> open() {
        auto stack = WavetablesTableController::browserFor(engine.get(), &display, QRectF(859, 0, 90, 450));
        stack->top()->pageWillAppear();
        return stack;
    }
    // Looks up the top page anew on each call, so after a push it gives the new level. Keep a
    // reference instead to stay with the old one.
    static WavetablesTableController& top(NavigationStack& stack) {
        return *static_cast<WavetablesTableController*>(stack.top());
    }
    static std::vector<std::string> texts(WavetablesTableController& level) {
        std::vector<std::string> out;
        for (int row = 0; row < level.rowCount(0); ++row) out.push_back(level.cell(0, row).text.toStdString());
        return out;
    }
    // Returns the number of rows when the text is missing. That is no valid row, so compare it
    // with the size before relying on it.
    int rowOf(WavetablesTableController& level, const std::string& text) {
        const auto t = texts(level);
        return int(std::find(t.begin(), t.end(), text) - t.begin());
    }
    RecordingDisplay display;
};

TEST_F(WavetableBrowserTest, LevelsAreTitledByTheirFolderAndListNamesWithoutExtensions) {
    auto stack = open();
    EXPECT_EQ(stack->depth(), 1) << "no current wavetable: the top level stays";
    EXPECT_EQ(top(*stack).title().toStdString(), "Wavetables");
    // The placeholder of a file not downloaded yet lists under the file's own name.
    EXPECT_EQ(texts(top(*stack)), (std::vector<std::string>{"Analog", "hidden", "Top"}));
    EXPECT_EQ(top(*stack).cell(0, 0).accessory, ListCell::Accessory::Disclosure);
    EXPECT_EQ(top(*stack).cell(0, 0).textColour, WavetablesTableController::folderColour());
    // Both the leading dot and the two endings go, so a placeholder and its downloaded file share
    // one name.
    EXPECT_EQ(WavetablesTableController::shownName(".a.wav.icloud").toStdString(), "a");

    // Choosing a folder pushes its page. The next line asks for the top again and lets that page
    // appear, without which its rows could not be looked up.
    top(*stack).rowSelected(0, 0);
    top(*stack).pageWillAppear();
    top(*stack).rowSelected(0, rowOf(top(*stack), "Saws"));
    top(*stack).pageWillAppear();
    EXPECT_EQ(top(*stack).title().toStdString(), "Saws");
    EXPECT_EQ(top(*stack).subFolder(), "Analog/Saws/");
    EXPECT_EQ(texts(top(*stack)), (std::vector<std::string>{"a", "b"}));
    // Row 1 is "b" because the list is sorted, although b.wav was written first. The display gets
    // the full path with the extension that the list leaves out.
    top(*stack).rowSelected(0, 1);
    ASSERT_EQ(display.loads.size(), 1u);
    EXPECT_EQ(display.loads[0], wavetables() / "Analog/Saws/b.wav");
}

TEST_F(WavetableBrowserTest, Screenshot) {
    // The path is relative to the wavetable folder and must be set before open(), which starts the
    // way down to it.
    engine->wavetablePath[0][engine->m_MORV.currentTimbre] = "Analog/Saws/b.wav";
    auto stack = open();
    stack->resize(stack->preferredSize());
    stack->show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = stack->grab().toImage();
    stack->hide();
    EXPECT_EQ(stack->barTitle().toStdString(), "Saws");
    expectMatchesReference(shot, "wavetable-browser.png");
}

TEST_F(WavetableBrowserTest, OpensDownToTheCurrentWavetableWithItMarked) {
    engine->wavetablePath[0][engine->m_MORV.currentTimbre] = "Analog/Saws/b.wav";
    auto stack = open();
    // A page may push the next one when it appears, so each deeper page is made to appear in turn.
    // The loop ends when there is no page below, and the limit of 3 stops it if the pushing should
    // go on.
    for (int i = 0; i < 3 && stack->depth() > i + 1; ++i) stack->page(i + 1)->pageWillAppear();
    ASSERT_EQ(stack->depth(), 3);
    EXPECT_EQ(top(*stack).subFolder(), "Analog/Saws/");
    EXPECT_EQ(top(*stack).selectedRow(), 1);
}

TEST_F(WavetableBrowserTest, NewFolderIsListedAndPushedAndTypedNamesAreChecked) {
    auto stack = open();
    top(*stack).rowSelected(0, 0);
    top(*stack).pageWillAppear();
    // Keeps hold of the "Analog" page, since top() will give the new folder's page once it is
    // pushed.
    WavetablesTableController& analog = top(*stack);
    analog.addFolder();
    ASSERT_EQ(vc.sheets.size(), 1u);
    auto* dialog = static_cast<NewFolderController*>(vc.sheets[0]->top());
    EXPECT_EQ(dialog->subFolder(), "Analog/");
    // A name that would leave the folder is refused in the dialog and nothing is made.
    dialog->objectName().setText(QStringLiteral("../escape"));
    dialog->performAction();
    EXPECT_FALSE(dialog->refusal().isEmpty());
    // From "Analog/" the typed name would lead one level up, to "escape" beside it, so that is the
    // place to look.
    EXPECT_FALSE(fs::exists(wavetables() / "escape"));
    // The engine must refuse the name by itself too, as it can be called without the dialog.
    EXPECT_FALSE(engine->createWavetableFolder("../escape", "Analog/"));

    dialog->objectName().setText(QStringLiteral("New"));
    dialog->performAction();
    EXPECT_TRUE(fs::is_directory(wavetables() / "Analog/New"));
    // rowOf() gives the size of the list for a missing entry, so being unequal to it means that
    // the new folder is listed.
    EXPECT_NE(rowOf(analog, "New"), int(texts(analog).size()));
    EXPECT_EQ(top(*stack).subFolder(), "Analog/New/");
    top(*stack).pageWillAppear();
    EXPECT_EQ(top(*stack).rowCount(0), 0);
}

TEST_F(WavetableBrowserTest, DeletingAFolderRowRemovesItWithItsFiles) {
    auto stack = open();
    WavetablesTableController& level = top(*stack);
    level.deleteRow(0, rowOf(level, "Analog"));
    EXPECT_FALSE(fs::exists(wavetables() / "Analog"));
    EXPECT_EQ(texts(level), (std::vector<std::string>{"hidden", "Top"}));
    // Nothing outside the wavetables is ever deleted through it.
    libtest::writeBytes(dir.container() / "instruments/Keep.morv", "kept");
    EXPECT_FALSE(engine->wavetables().removeEntry(dir.container() / "instruments/Keep.morv"));
    // The wavetable folder itself is refused as well, or one call would remove the whole library.
    EXPECT_FALSE(engine->wavetables().removeEntry(wavetables()));
    EXPECT_TRUE(fs::exists(dir.container() / "instruments/Keep.morv"));
}

TEST_F(WavetableBrowserTest, AddWavetablesClosesTheBrowserAndAsksTheDisplayToImportHere) {
    auto stack = open();
    top(*stack).rowSelected(0, 0);
    top(*stack).pageWillAppear();
    const int dismissals = vc.dismissals;
    // The stack was not opened through the controller here, so its dismissal is passed on by hand
    // to be counted.
    stack->setDismissHandler([this] { vc.dismiss(); });
    top(*stack).addWavetables();
    EXPECT_EQ(vc.dismissals, dismissals + 1);
    // The folder goes along as a path below the library with a closing slash, the same form
    // subFolder() uses.
    EXPECT_EQ(display.imports, (std::vector<std::string>{"Analog/"}));
}

}  // namespace
