// Pictures of the menu bar in each timbral mode, the settings popover of each program and
// the record question, written under the build tree and compared with the references.
// MORV_UPDATE_REFERENCES=1 writes new references.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <cstdlib>
#include <map>

#include "editor/SettingsTableController.h"
#include "editor/ViewMenu.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ViewPainting.h"
#include "platform/ui/WidgetPresenter.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// A program's view controller as far as pictures need it: the settings' current values and
// a real presenter over the window's canvas.
class ShotController : public EngineViewDelegate, public Presenter {
  public:
    explicit ShotController(Canvas& canvas) : presenter(canvas) {}
    std::string getSelectedItemStringFromMenu(int menu) override {
        static const std::map<int, std::string> values = {
            {8010, "C"},  {8011, "Harmonic minor"}, {8012, "440 Hz"},   {9010, "OMNI"},
            {9013, "48"}, {9012, "#voices 32"},     {9007, "44.1 kHz"},
        };
        auto it = values.find(menu);
        // An item without an entry shows an empty value.
        return it == values.end() ? std::string() : it->second;
    }
    // The popover's content is moved on, so the presenter owns it from here. Forwarding to a real
    // presenter gives the tests an actual panel to photograph.
    void presentPopover(std::unique_ptr<NavigationStack> c, PopoverAnchor a) override {
        presenter.presentPopover(std::move(c), std::move(a));
    }
    void presentFormSheet(std::unique_ptr<NavigationStack> c, std::function<void()> d) override {
        presenter.presentFormSheet(std::move(c), std::move(d));
    }
    void presentAlert(Alert alert) override { presenter.presentAlert(std::move(alert)); }
    void dismiss() override { presenter.dismiss(); }
    bool isPresenting() const override { return presenter.isPresenting(); }
    WidgetPresenter presenter;
};

// A window of the editor's width with the menu bar on a dark page.
struct Window {
    // The order matters. The bar joins the root before the engine is handed down, so that it
    // receives the engine too. The root then moves into the canvas, which leaves the bar pointer
    // valid because the view itself stays where it is. The controller comes last, since its
    // presenter needs the finished canvas.
    explicit Window(CEngine& engine) {
        auto root = std::make_unique<RootView>(QRectF(0, 0, 1024, 700));
        root->setBackgroundColor(QColor::fromRgbF(0.05, 0.05, 0.12));
        bar = root->addSubview(std::make_unique<ViewMenu>());
        root->setEngineAllSubviews(&engine);
        canvas = std::make_unique<Canvas>(editor.context, std::move(root));
        canvas->resize(1024, 700);
        canvas->show();
        controller = std::make_unique<ShotController>(*canvas);
        engine.setViewController(controller.get());
    }
    test::ManualClock clock;
    // Members are destroyed in reverse order: the controller goes before the canvas it refers to,
    // and the canvas before the editor whose context it was built with.
    test::EditorWindow editor;
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<ShotController> controller;
    // Owned by the view tree inside the canvas.
    ViewMenu* bar = nullptr;
};

// Fixed names for both timbres keep the pictures independent of what an engine starts with.
std::unique_ptr<CEngine> namedEngine() {
    auto engine = std::make_unique<CEngine>();
    engine->presetPrintName = "Glass Orbit";
    engine->presetPrintNameB = "Warm Strings";
    return engine;
}
}  // namespace

TEST(MenuBarScreenshot, TheBarInEachTimbralMode) {
    auto engine = namedEngine();
    Window w(*engine);
    const int modes[] = {0, 1, 3};  // single, stacked, morphed
    const int h = int(w.bar->frame().height());
    // One strip per mode, stacked in a single picture: mode i is drawn from y = i * h.
    QImage shot(1024, h * 3, QImage::Format_ARGB32_Premultiplied);
    // The bar is rendered without its page here, so the page's colour is filled in behind it.
    shot.fill(QColor::fromRgbF(0.05, 0.05, 0.12));
    QPainter painter(&shot);
    for (int i = 0; i < 3; ++i) {
        engine->m_MORV.timbralMode = modes[i];
        engine->m_MORV.currentTimbre = 0;
        renderViewToImage(*w.bar);  // the first pass settles which name views show
        painter.drawImage(0, i * h, renderViewToImage(*w.bar));
    }
    // Painting has to be finished before the image is read for the comparison.
    painter.end();
    morv::ui::test::expectMatchesReference(shot, "menu-bar-modes.png");
    // The engine outlives the window, so it must let go of the controller that is about to be
    // destroyed with it.
    engine->setViewController(nullptr);
}

TEST(MenuBarScreenshot, TheSettingsPopoverOfEachProgram) {
    for (SettingsProgram program : {SettingsProgram::Plugin, SettingsProgram::App}) {
        // The program is shared state that decides what the settings show, so it is set before the
        // popover is built.
        setSettingsProgram(program);
        // The rows bound to shared settings show these.
        morv::SettingsSuite::shared().setNumber("star-background-alpha", 0.6);
        morv::SettingsSuite::shared().setBoolean("keyboard-show", false);
        auto engine = namedEngine();
        Window w(*engine);
        // The command takes the real route: from the bar to the engine's view controller, and from
        // there to the presenter that makes the panel.
        w.bar->setStateFor(ViewMenu::kSettings, true);
        QWidget* panel = w.controller->presenter.topPanel();
        ASSERT_NE(panel, nullptr);
        // Lets Qt handle pending layout and paint events, so that the grab shows the finished
        // panel.
        QApplication::processEvents();
        morv::ui::test::expectMatchesReference(panel->grab().toImage(), program == SettingsProgram::App
                                                                            ? "settings-app.png"
                                                                            : "settings-plugin.png");
        engine->setViewController(nullptr);
    }
    // Leaves the plugin as the chosen program for tests that run later in the same process.
    setSettingsProgram(SettingsProgram::Plugin);
}

TEST(MenuBarScreenshot, TheRecordQuestion) {
    auto engine = namedEngine();
    Window w(*engine);
    w.bar->setStateFor(ViewMenu::kRecord, true);
    // An alert is reached through the same accessor as a popover.
    QWidget* box = w.controller->presenter.topPanel();
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    morv::ui::test::expectMatchesReference(box->grab().toImage(), "alert-record.png");
    engine->setViewController(nullptr);
}
