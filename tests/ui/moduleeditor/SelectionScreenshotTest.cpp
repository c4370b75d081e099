// Pictures of the selection controls on a panel and of the menus and pickers they open, in
// the window's real popovers, written under the build tree and compared with the references.
// MORV_UPDATE_REFERENCES=1 writes new references.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "engine/iEngine.h"
#include "moduleeditor/GUISelection.h"
#include "moduleeditor/MenuTableController.h"
#include "moduleeditor/ScaleTableController.h"
#include "moduleeditor/ViewSelection.h"
#include "moduleeditor/ViewSelectionMenu.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ViewPainting.h"
#include "platform/ui/WidgetPresenter.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
constexpr int kMatrixSource = 2700;
constexpr int kOsc1Wave = 155;
constexpr int kFilter1Type = 229;
constexpr int kVocalFilterInput = 237;
constexpr int kLFO1Wave = 213;

// A program's view controller as far as pictures need it: a real presenter over the canvas.
class ShotController : public EngineViewDelegate, public Presenter {
  public:
    // The presenter works on this canvas, so the canvas has to exist first and outlive the
    // controller. Window builds them in that order and destroys them in reverse.
    explicit ShotController(Canvas& canvas) : presenter(canvas) {}
    void presentPopover(std::unique_ptr<NavigationStack> c, PopoverAnchor a) override {
        presenter.presentPopover(std::move(c), std::move(a));
    }
    void presentFormSheet(std::unique_ptr<NavigationStack> c, std::function<void()> d) override {
        presenter.presentFormSheet(std::move(c), std::move(d));
    }
    void presentAlert(Alert alert) override { presenter.presentAlert(std::move(alert)); }
    void dismiss() override { presenter.dismiss(); }
    bool isPresenting() const override { return presenter.isPresenting(); }
    // Public so that Window can reach topPanel() and grab what is on show.
    WidgetPresenter presenter;
};

// A window with a light module panel on the left and a dark page strip on the right, each
// holding selection controls.
struct Window {
    // The order of steps matters: the views are built and the engine's values set, then the tree
    // gets its engine, and only then does the canvas take the root. After that move the views are
    // reached through the raw pointers kept below.
    Window() {
        auto root = std::make_unique<RootView>(QRectF(0, 0, 1024, 768));
        root->setBackgroundColor(QColor::fromRgbF(0.05, 0.05, 0.12));
        auto sheet = std::make_unique<RootView>(QRectF(0, 0, 420, 200));
        sheet->setBackgroundColor(QColor::fromRgbF(0.82, 0.82, 0.78));
        // addSubview() takes ownership and returns the plain pointer, so sheet is empty from here
        // on.
        panelView = root->addSubview(std::move(sheet));
        input = panelView->addSubview(std::make_unique<GUISelection>(kVocalFilterInput, &panel, QRectF(10, 10, 120, 40)));
        source = panelView->addSubview(std::make_unique<GUISelection>(kMatrixSource, &panel, QRectF(140, 10, 120, 40)));
        panelView->addSubview(std::make_unique<GUISelection>(kMatrixSource + 1, &panel, QRectF(270, 10, 120, 40)));
        wave = panelView->addSubview(std::make_unique<GUISelection>(kOsc1Wave, &panel, QRectF(10, 60, 120, 40)));
        panelView->addSubview(std::make_unique<GUISelection>(kFilter1Type, &panel, QRectF(140, 60, 120, 40)));
        panelView->addSubview(std::make_unique<GUISelection>(kVocalFilterInput + 1, &panel, QRectF(270, 60, 120, 40)));
        auto* field = panelView->addSubview(std::make_unique<ViewSelection>(kLFO1Wave, QString(), QPointF(10, 120)));
        field->setJustify(ViewSelection::kLeft);
        field->setTextSize(14);
        panelView->addSubview(std::make_unique<ViewSelectionCmd>(kFilter1Type, 1, QString(), QPointF(140, 120)));
        auto strip = std::make_unique<RootView>(QRectF(0, 200, 420, 84));
        // The strip begins at y 200, where the panel ends, and is 84 high. Together they fill the
        // 420 x 284 picture of the controls.
        stripView = root->addSubview(std::move(strip));
        stripView->addSubview(std::make_unique<ViewSelectionMenu>(kLFO1Wave, nullptr, QRectF(10, 10, 120, 64)));
        // Names menu 109 explicitly in place of the parameter's own menu.
        stripView->addSubview(std::make_unique<ViewSelectionMenu>(kFilter1Type, 109, nullptr, QRectF(140, 10, 120, 64)));

        engine->setValue(kVocalFilterInput, 9.0f, false);
        engine->setValue(kVocalFilterInput + 1, 0.0f, false);
        engine->setValue(kMatrixSource, 10.0f, false);      // LFO 2, above zero
        engine->setValue(kMatrixSource + 1, 27.0f, false);  // MEG 1, below zero
        // The probe indices match the source values stored above, 10 and 27. One is positive and
        // one negative, so both dot colours appear in the picture.
        engine->m_MORV.modSourceProbe[10] = 2.5f;
        engine->m_MORV.modSourceProbe[27] = -1.5f;
        engine->setValue(kOsc1Wave, 2.0f, false);
        engine->setValue(kFilter1Type, 6.0f, false);
        engine->setSelectionValue(kLFO1Wave, 3);

        // Has to come before the move into the canvas, as root is null afterwards.
        root->setEngineAllSubviews(engine.get());
        canvas = std::make_unique<Canvas>(editor.context, std::move(root));
        canvas->resize(1024, 768);
        canvas->show();
        controller = std::make_unique<ShotController>(*canvas);
        engine->setViewController(controller.get());
    }
    // The engine keeps a plain pointer to the controller. The controller is the last member and so
    // the first destroyed, while the engine lives on a little longer, so the link is cut before
    // either goes.
    ~Window() { engine->setViewController(nullptr); }

    // Handles waiting events before grabbing the top panel. With nothing presented it returns a
    // null image.
    QImage popover() {
        QApplication::processEvents();
        QWidget* panel = controller->presenter.topPanel();
        return panel ? panel->grab().toImage() : QImage();
    }
    // Call it only while a popover is open whose top page is a menu: neither the panel nor the
    // cast is checked. After a row pushes a submenu, the same call gives the submenu.
    MenuTableController& shownMenu() {
        auto* stack = controller->presenter.topPanel()->findChild<NavigationStack*>();
        return *static_cast<MenuTableController*>(stack->top());
    }

    // Members are destroyed in reverse order, so the canvas with its views goes before the panel,
    // the engine and the editor context they use. Keep this order when adding members.
    test::ManualClock clock;
    test::EditorWindow editor;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    cGUIModulBase panel{nullptr, 1};
    // Plain pointers into the tree that the canvas owns, valid as long as the canvas is.
    RootView* panelView = nullptr;
    RootView* stripView = nullptr;
    GUISelection* input = nullptr;
    GUISelection* source = nullptr;
    GUISelection* wave = nullptr;
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<ShotController> controller;
};
}  // namespace

TEST(SelectionScreenshot, TheControlsOnAPanel) {
    Window w;
    QImage shot(420, 284, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    painter.drawImage(0, 0, renderViewToImage(*w.panelView));
    // The strip has no background colour of its own, so it is rendered over the root's dark colour
    // to look as it does in the window.
    painter.drawImage(0, 200, renderViewToImage(*w.stripView, 1.0, QColor::fromRgbF(0.05, 0.05, 0.12)));
    // The painter must let go of the image before the comparison reads it.
    painter.end();
    test::expectMatchesReference(shot, "selection-controls.png");
}

TEST(SelectionScreenshot, AMenuAndItsSubmenu) {
    Window w;
    ASSERT_TRUE(w.input->openMenu());
    test::expectMatchesReference(w.popover(), "menu-module-input.png");
    // The tap pushes the submenu inside the popover already open, so the next grab shows the same
    // panel with new content.
    w.shownMenu().list().tapRow(6, 0);  // "Modulators"
    test::expectMatchesReference(w.popover(), "menu-modulators.png");
}

TEST(SelectionScreenshot, TheSourceAndWavePickers) {
    Window w;
    ASSERT_TRUE(w.source->openMenu());
    test::expectMatchesReference(w.popover(), "picker-mod-sources.png");
    // The source picker is closed first, so that the top panel grabbed next is the wave picker's.
    w.controller->dismiss();
    ASSERT_TRUE(w.wave->openMenu());
    test::expectMatchesReference(w.popover(), "picker-osc-waves.png");
}

TEST(SelectionScreenshot, TheScaleWheels) {
    Window w;
    // Both values are stored before the page is built, because the wheels open on the engine's
    // choices. Key 9 is \"A\", counting from C as 0.
    w.engine->setValue(ScaleTableController::kScaleId, 9.0f, false);
    w.engine->setValue(ScaleTableController::kBaseKeyId, 9.0f, false);
    auto page = std::make_unique<ScaleTableController>(w.panelView, QRectF(10, 120, 100, 24), w.engine.get());
    PopoverAnchor anchor;
    // No control opens this page, so the test makes the anchor itself, in the panel's coordinates
    // and with the same rectangle the page is given.
    anchor.sourceView = w.panelView;
    anchor.sourceRect = QRectF(10, 120, 100, 24);
    w.controller->presentPopover(std::make_unique<NavigationStack>(std::move(page)), std::move(anchor));
    test::expectMatchesReference(w.popover(), "picker-scale.png");
}
