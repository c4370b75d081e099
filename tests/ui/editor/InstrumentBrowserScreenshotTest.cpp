// Pictures of the instrument browsers (each level, the search, timbre B), the folder picker
// and the name dialogs on a small fixed library, written under the build tree and compared
// with the references. MORV_UPDATE_REFERENCES=1 writes new references.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>

#include "editor/InstrumentDialogs.h"
#include "editor/InstrumentsFolderController.h"
#include "editor/InstrumentsTableController.h"
#include "editor/SettingsMenus.h"
#include "engine/iEngine.h"
#include "library/LibraryTestSupport.h"
#include "platform/core/Log.h"
#include "platform/ui/TextFields.h"
#include "support/TempDir.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
namespace fs = std::filesystem;

namespace {

// Shows the stack at its preferred size (a sheet's width for the dialogs) and takes its picture.
QImage shotOf(NavigationStack& stack, int width = 0) {
    // Only the width is ever overridden; the height stays the stack's preferred one. The default
    // of 0 keeps both, which the browsers and the picker use, while the dialogs pass
    // NameDialog::kWidth.
    QSize size = stack.preferredSize();
    if (width > 0) size.setWidth(width);
    stack.resize(size);
    stack.show();
    // Lets the posted show and layout events run before the grab, so the picture has the laid-out
    // widgets in it.
    QApplication::processEvents();
    QImage image = stack.grab().toImage();
    stack.hide();
    return image;
}

// Needed only because the browsers take a delegate; a pick would lead nowhere, as these tests just
// take pictures.
class NoDelegate : public InstrumentAccessDelegate {
  public:
    void loadInstrument(const fs::path&) override {}
};

// The fixed library and engine behind every picture. A changed file name, folder or current sound
// changes what the lists show, so the reference pictures must then be written anew.
struct Shots {
    Shots() {
        morv::setLogQuiet(true);
        setSettingsProgram(SettingsProgram::App);
        // The browsers list names and folders, so one byte is enough for each file.
        for (const char* file :
             {"Factory/Bass/Deep Sub.morv", "Factory/Bass/Fat Saw.morv", "Factory/Bass/Rubber.morv",
              "Factory/Keys/E Piano.morv", "Factory/Pads/Glass Orbit.morv", "User/bassline.morv",
              "User/Lead.morv", "setlist/Opener.morv", "Init.morv"})
            libtest::writeBytes(dir.container() / "instruments" / file, "x");
        // The two timbres get sounds in different folders: browser A opens three levels deep in
        // Factory/Bass/ with Fat Saw, browser B in User/ with Lead.
        engine->presetFolder = "Factory/Bass/";
        engine->presetName = "Fat Saw";
        engine->presetFolderB = "User/";
        engine->presetNameB = "Lead";
    }
    // The program and the quiet log are global settings that outlive this object, so they are put
    // back for the tests that run after it.
    ~Shots() {
        setSettingsProgram(SettingsProgram::Plugin);
        morv::setLogQuiet(false);
    }
    TempDir dir;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    std::shared_ptr<NoDelegate> delegate = std::make_shared<NoDelegate>();
};

TEST(InstrumentBrowserScreenshot, EachLevelTheSearchAndTimbreB) {
    Shots s;
    // The stack starts at its deepest level, so the pictures go upwards: Bass, then Factory after
    // one pop, then the top level after the second.
    auto a = InstrumentsTableController::browserFor(s.engine.get(), s.delegate);
    a->page(0)->setTitle(QStringLiteral("Presets"));
    morv::ui::test::expectMatchesReference(shotOf(*a), "browser-bass.png");
    a->pop();
    morv::ui::test::expectMatchesReference(shotOf(*a), "browser-factory.png");
    a->pop();
    morv::ui::test::expectMatchesReference(shotOf(*a), "browser-top.png");
    // Typed at the top level, after both pops, so the cast is to the page that now shows the whole
    // library.
    static_cast<InstrumentsTableController*>(a->top())->searchField().setText(QStringLiteral("bass"));
    morv::ui::test::expectMatchesReference(shotOf(*a), "browser-search.png");

    auto b = InstrumentBTableController::browserFor(s.engine.get(), s.delegate);
    morv::ui::test::expectMatchesReference(shotOf(*b), "browser-b.png");
}

TEST(InstrumentBrowserScreenshot, TheFolderPicker) {
    Shots s;
    auto picker = std::make_unique<InstrumentsFolderController>(QRectF(0, 0, 450, 500));
    // The stack takes ownership in the next statement; this pointer keeps the picker reachable and
    // is good for as long as the stack lives.
    auto* raw = picker.get();
    auto stack = InstrumentsFolderController::inNavigationStack(std::move(picker));
    raw->selectRow(3);
    morv::ui::test::expectMatchesReference(shotOf(*stack), "folder-picker.png");
}

TEST(InstrumentBrowserScreenshot, TheNameDialogs) {
    Shots s;
    // A null delegate will do, as the dialog is only drawn and its action is never run.
    auto folder = NewFolderController::createWithEngine(s.engine.get(), "User/", nullptr);
    morv::ui::test::expectMatchesReference(shotOf(*folder, NameDialog::kWidth), "dialog-new-folder.png");
    auto sound = NewInstrumentController::createWithEngine(s.engine.get(), "User/");
    morv::ui::test::expectMatchesReference(shotOf(*sound, NameDialog::kWidth), "dialog-new-instrument.png");
    auto save = SaveInstrumentController::createWithEngine(s.engine.get(), std::string("User/"));
    morv::ui::test::expectMatchesReference(shotOf(*save, NameDialog::kWidth), "dialog-save.png");
    auto& dialog = *static_cast<SaveInstrumentController*>(save->top());
    // The slash makes the name one the dialog refuses, so performAction saves nothing and the last
    // picture shows the refusal.
    dialog.objectName().setText(QStringLiteral("Bass/Deep"));
    dialog.performAction();
    morv::ui::test::expectMatchesReference(shotOf(*save, NameDialog::kWidth), "dialog-save-refused.png");
}

}  // namespace
