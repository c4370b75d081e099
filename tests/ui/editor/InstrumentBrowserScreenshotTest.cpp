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
#include "ui/UiTestSupport.h"

using namespace morv::ui;
namespace fs = std::filesystem;

namespace {

double differingShare(const QImage& a, const QImage& b, int threshold) {
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > threshold) ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

void compareWithReference(const QImage& shot, const QString& name) {
    QDir().mkpath(MORV_SCREENSHOT_DIR);
    const QString actual = QString(MORV_SCREENSHOT_DIR) + "/" + name;
    const QString reference = QString(MORV_REFERENCE_DIR) + "/" + name;
    ASSERT_TRUE(shot.save(actual)) << actual.toStdString();
    if (std::getenv("MORV_UPDATE_REFERENCES")) {
        ASSERT_TRUE(shot.save(reference));
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << "no reference " << reference.toStdString()
                                    << " (run with MORV_UPDATE_REFERENCES=1 to make it)";
    const QImage got = shot.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), expected.size()) << name.toStdString();
    EXPECT_LT(differingShare(got, expected, 48), 0.002)
        << name.toStdString() << ": see " << actual.toStdString();
}

// Shows the stack at its preferred size (a sheet's width for the dialogs) and takes its picture.
QImage shotOf(NavigationStack& stack, int width = 0) {
    QSize size = stack.preferredSize();
    if (width > 0) size.setWidth(width);
    stack.resize(size);
    stack.show();
    QApplication::processEvents();
    QImage image = stack.grab().toImage();
    stack.hide();
    return image;
}

class NoDelegate : public InstrumentAccessDelegate {
  public:
    void loadInstrument(const fs::path&) override {}
};

struct Shots {
    Shots() {
        morv::setLogQuiet(true);
        setSettingsProgram(SettingsProgram::App);
        for (const char* file :
             {"Factory/Bass/Deep Sub.morv", "Factory/Bass/Fat Saw.morv", "Factory/Bass/Rubber.morv",
              "Factory/Keys/E Piano.morv", "Factory/Pads/Glass Orbit.morv", "User/bassline.morv",
              "User/Lead.morv", "setlist/Opener.morv", "Init.morv"})
            libtest::writeBytes(dir.container() / "instruments" / file, "x");
        engine->presetFolder = "Factory/Bass/";
        engine->presetName = "Fat Saw";
        engine->presetFolderB = "User/";
        engine->presetNameB = "Lead";
    }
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
    auto a = InstrumentsTableController::browserFor(s.engine.get(), s.delegate);
    a->page(0)->setTitle(QStringLiteral("Presets"));
    compareWithReference(shotOf(*a), "browser-bass.png");
    a->pop();
    compareWithReference(shotOf(*a), "browser-factory.png");
    a->pop();
    compareWithReference(shotOf(*a), "browser-top.png");
    static_cast<InstrumentsTableController*>(a->top())->searchField().setText(QStringLiteral("bass"));
    compareWithReference(shotOf(*a), "browser-search.png");

    auto b = InstrumentBTableController::browserFor(s.engine.get(), s.delegate);
    compareWithReference(shotOf(*b), "browser-b.png");
}

TEST(InstrumentBrowserScreenshot, TheFolderPicker) {
    Shots s;
    auto picker = std::make_unique<InstrumentsFolderController>(QRectF(0, 0, 450, 500));
    auto* raw = picker.get();
    auto stack = InstrumentsFolderController::inNavigationStack(std::move(picker));
    raw->selectRow(3);
    compareWithReference(shotOf(*stack), "folder-picker.png");
}

TEST(InstrumentBrowserScreenshot, TheNameDialogs) {
    Shots s;
    auto folder = NewFolderController::createWithEngine(s.engine.get(), "User/", nullptr);
    compareWithReference(shotOf(*folder, NameDialog::kWidth), "dialog-new-folder.png");
    auto sound = NewInstrumentController::createWithEngine(s.engine.get(), "User/");
    compareWithReference(shotOf(*sound, NameDialog::kWidth), "dialog-new-instrument.png");
    auto save = SaveInstrumentController::createWithEngine(s.engine.get(), std::string("User/"));
    compareWithReference(shotOf(*save, NameDialog::kWidth), "dialog-save.png");
    auto& dialog = *static_cast<SaveInstrumentController*>(save->top());
    dialog.objectName().setText(QStringLiteral("Bass/Deep"));
    dialog.performAction();
    compareWithReference(shotOf(*save, NameDialog::kWidth), "dialog-save-refused.png");
}

}  // namespace
