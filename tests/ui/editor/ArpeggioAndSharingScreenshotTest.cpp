// Pictures of the arpeggio list, the sharing list and the arpeggio and recording save
// dialogs on a small fixed library, written under the build tree and compared with the
// references. MORV_UPDATE_REFERENCES=1 writes new references.
#include <gtest/gtest.h>

#include <QApplication>

#include "editor/ObjectTableController.h"
#include "editor/SaveDialogs.h"
#include "editor/SettingsMenus.h"
#include "editor/SharingsTableController.h"
#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "library/LibraryTestSupport.h"
#include "platform/core/Log.h"
#include "platform/ui/TextFields.h"
#include "support/TempDir.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
namespace fs = std::filesystem;

namespace {

// The height comes from the preferred size, measured before any change of width; a `width` above 0
// replaces the width only, and 0 keeps the preferred one. The stack is measured afresh on each
// call, so a dialog that has changed since the last shot is drawn at its new size.
QImage shotOf(NavigationStack& stack, int width = 0) {
    QSize size = stack.preferredSize();
    if (width > 0) size.setWidth(width);
    stack.resize(size);
    stack.show();
    // Handles the events that resizing and showing have posted, so that the grab sees the settled
    // layout.
    QApplication::processEvents();
    QImage image = stack.grab().toImage();
    stack.hide();
    return image;
}

// Members are built before the constructor's body runs, so the saves there already have their
// folder and engine. They are destroyed in reverse, the engine first and the temporary folder
// last.
struct Shots {
    Shots() {
        morv::setLogQuiet(true);
        setSettingsProgram(SettingsProgram::App);
        fs::create_directories(dir.container() / "arpeggios");
        for (const char* name : {"Bounce", "Climb", "Offbeat Stabs", "Walk"})
            EXPECT_TRUE(engine->arpeggios().saveArpeggio(name));
        engine->arpeggios().getArpList();
        // Number 0 is the sound's own arpeggio and the files follow by name, so 2 is "Climb".
        engine->arpeggios().selectObject(2);
        // This folder and name go with two of the export files below:
        // Factory-Bass-library.morv.zip and Fat Saw.morv.
        engine->presetFolder = "Factory/Bass/";
        engine->presetName = "Fat Saw";
        const fs::path exports = dir.container() / "Documents" / "morvaline" / "export";
        // Fixed lengths keep whatever is drawn from a file's size the same in every run.
        libtest::writeBytes(exports / "Factory-Bass-library.morv.zip", std::string(1000001, 'z'));
        libtest::writeBytes(exports / "Fat Saw.morv", std::string(23400, 'f'));
        libtest::writeBytes(exports / "library.morv.zip", std::string(4700000, 'l'));
    }
    // The settings program and the quiet log belong to the process, not to this object, and would
    // carry over into the next test.
    ~Shots() {
        setSettingsProgram(SettingsProgram::Plugin);
        morv::setLogQuiet(false);
    }
    TempDir dir;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST(ArpeggioAndSharingScreenshot, TheArpeggioList) {
    Shots s;
    auto list = ObjectTableController::listFor(s.engine.get(), 0, nullptr, nullptr);
    morv::ui::test::expectMatchesReference(shotOf(*list), "arpeggio-list.png");
    // The same list is shot twice, so the two pictures differ by the editing mode alone.
    static_cast<ObjectTableController*>(list->top())->toggleEditing();
    morv::ui::test::expectMatchesReference(shotOf(*list), "arpeggio-list-editing.png");
}

TEST(ArpeggioAndSharingScreenshot, TheSharingList) {
    Shots s;
    auto list = SharingsTableController::listFor(s.engine.get());
    auto& sharing = *static_cast<SharingsTableController*>(list->top());
    sharing.rowSelected(1, 1);
    morv::ui::test::expectMatchesReference(shotOf(*list), "sharing-list.png");
    s.engine->presetFolder = "";
    s.engine->presetName = "Init";
    // A second list is built after the names have changed; the first was opened for Fat Saw.
    auto top = SharingsTableController::listFor(s.engine.get());
    static_cast<SharingsTableController*>(top->top())->toggleEditing();
    morv::ui::test::expectMatchesReference(shotOf(*top), "sharing-list-top-editing.png");
}

TEST(ArpeggioAndSharingScreenshot, TheSaveDialogs) {
    Shots s;
    auto arpeggio = SaveArpeggioController::createWithEngine(s.engine.get());
    morv::ui::test::expectMatchesReference(shotOf(*arpeggio, NameDialog::kWidth), "dialog-save-arpeggio.png");
    auto record = SaveRecordController::createWithEngine(s.engine.get());
    morv::ui::test::expectMatchesReference(shotOf(*record, NameDialog::kWidth), "dialog-save-recording.png");
    auto& dialog = *static_cast<SaveRecordController*>(record->top());
    // A name with a slash is refused, which leaves the dialog up for a third shot with its
    // refusal.
    dialog.objectName().setText(QStringLiteral("Take/One"));
    dialog.performAction();
    morv::ui::test::expectMatchesReference(shotOf(*record, NameDialog::kWidth),
                                           "dialog-save-recording-refused.png");
}

}  // namespace
