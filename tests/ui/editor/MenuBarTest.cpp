/*
 * Drives the menu bar by touches and commands and checks where each one ends up: in the engine, in
 * the sound library, with the view controller or on the page above. A fixture wires a real engine
 * and bar to a page that records commands and a fake view controller that records popovers, alerts
 * and refreshes. Refreshes wait in the shared main queue until a test pumps it, so the fixture
 * empties that queue at both ends. The last tests draw the bar or its name view into an image and
 * examine the pixels.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>

#include "editor/DiceView.h"
#include "editor/SettingsTableController.h"
#include "editor/ViewButton.h"
#include "editor/ViewMenu.h"
#include "editor/ViewPresetName.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using morv::ui::test::FakeViewController;

namespace {
// The page the bar sits on: it records the commands the bar passes up.
class Page : public RootView {
  public:
    using RootView::RootView;
    // Filled by commands the bar does not handle itself, in the order they arrive.
    std::vector<int> commands;
    void setStateFor(int command, bool) override { commands.push_back(command); }
};

struct Fixture {
    // The members below are already built when this body runs. The bar is added before the engine
    // is handed down, so that it receives the engine as well.
    explicit Fixture(float width = 1024, Idiom idiom = Idiom::Pad) : window(width, idiom) {
        morv::MainQueue::shared().clear();
        bar = page.addSubview(std::make_unique<ViewMenu>());
        page.setEngineAllSubviews(engine.get());
        engine->setViewController(&vc);
    }
    // The fake controller is declared after the engine and so is destroyed first; the engine has
    // to drop its pointer before that. Clearing the queue keeps work left by one test from running
    // in the next.
    ~Fixture() {
        engine->setViewController(nullptr);
        morv::MainQueue::shared().clear();
    }
    void setMode(int timbralMode, int edited) {
        engine->m_MORV.timbralMode = timbralMode;
        engine->m_MORV.currentTimbre = edited;
    }

    test::ManualClock clock;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    // Keeps this size for a phone too; the fixture's width goes to the window alone.
    Page page{QRectF(0, 0, 1024, 768)};
    ViewMenu* bar;
};

// Looks through section 0 and stops at the first check mark.
bool anyRowChecked(SettingsTableController& menu) {
    for (int row = 0; row < menu.rowCount(0); ++row)
        if (menu.cell(0, row).accessory == ListCell::Accessory::Checkmark) return true;
    return false;
}
}  // namespace

TEST(MenuBar, TheLogoCornerSendsCommand66ByIdiom) {
    struct Case {
        Idiom idiom;
        QPointF at;
        bool sends;
    };
    // On a phone, the second and third points are too low and too far right for the corner. On a
    // pad, y = 45 still counts but x = 25 does not.
    const Case cases[] = {
        {Idiom::Phone, {40, 20}, true}, {Idiom::Phone, {40, 35}, false}, {Idiom::Phone, {55, 5}, false},
        {Idiom::Pad, {19, 45}, true},   {Idiom::Pad, {25, 5}, false},
    };
    for (const Case& c : cases) {
        // A new fixture for each point starts with an empty command list, so the comparison below
        // also catches a command sent twice.
        Fixture f(c.idiom == Idiom::Phone ? 568 : 1024, c.idiom);
        EXPECT_EQ(f.bar->frame().height(), (c.idiom == Idiom::Phone ? 40 : 50) * RootView::uiscale());
        f.bar->touchAt(c.at);
        EXPECT_EQ(f.page.commands, c.sends ? std::vector<int>{66} : std::vector<int>{})
            << c.at.x() << "," << c.at.y();
    }
}

TEST(MenuBar, TheArrowsBesideTimbreAsNameStepThroughTheLibrary) {
    Fixture f;
    CInstrumentLibrary& library = f.engine->library();
    const std::string folder = "menubar-steps/";
    // Files left by an interrupted run would add neighbours to the three sounds and change what a
    // step reaches.
    std::filesystem::remove_all(CInstrumentLibrary::instrumentsFolder() / folder);
    std::filesystem::create_directories(CInstrumentLibrary::instrumentsFolder() / folder);
    library.presetFolder = folder;
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(library.saveInstrument(name));
    // The sounds are read back after saving, so that the library knows all three before any step
    // is taken.
    library.loadAllPresets();
    ASSERT_TRUE(library.loadInstrument(folder + "b"));

    struct Case {
        double x;
        const char* name;
    };
    // [200, 250) steps back, [420, 470) forward; in between is the browser's area.
    for (const Case& c :
         {Case{200, "a"}, Case{249.9, "a"}, Case{420, "c"}, Case{469.9, "c"}, Case{250, "b"}}) {
        // Each step moves away from "b", so it is loaded again to have a neighbour on either side.
        ASSERT_TRUE(library.loadInstrument(folder + "b"));
        f.bar->touchAt({c.x, 25});
        EXPECT_EQ(library.presetName, c.name) << c.x;
    }
    std::filesystem::remove_all(CInstrumentLibrary::instrumentsFolder() / folder);
}

TEST(MenuBar, PickingLayerModeFromSingleEndsEveryNoteThenRedraws) {
    Fixture f;
    f.setMode(0, 0);
    f.engine->noteOn(0, 60, 100);
    ASSERT_TRUE(f.engine->isNoteOn(-1, 60));

    f.bar->touchAt(f.bar->timbralModeRect().center());
    ASSERT_EQ(f.vc.popovers.size(), 1u);
    auto& popover = f.vc.popovers.back();
    EXPECT_EQ(popover.anchor.sourceView, f.bar);
    EXPECT_EQ(popover.anchor.sourceRect, f.bar->timbralModeRect());
    EXPECT_EQ(popover.anchor.arrows, unsigned(kArrowUp));
    // The cast relies on the mode popover having a settings table as its top page; the menu number
    // is checked right after.
    auto& menu = *static_cast<SettingsTableController*>(popover.content->top());
    EXPECT_EQ(menu.menuID(), 8001);
    EXPECT_TRUE(popover.content->isToolbarHidden());

    menu.list().tapRow(0, 2);  // "Stack Sound"
    // Two stages are checked. The note ends during the tap itself, while the refresh is still
    // waiting in the main queue and the count stays 0 until the pump.
    EXPECT_FALSE(f.engine->isNoteOn(-1, 60)) << "notes end before the view refreshes";
    EXPECT_EQ(f.vc.updateViews, 0);
    morv::MainQueue::shared().pump();
    EXPECT_EQ(f.vc.updateViews, 1);
    EXPECT_EQ(f.vc.dismissals, 1);

    // The mode already set ends no notes.
    f.engine->noteOn(0, 62, 100);
    // The same item as the tap above, row 2 of section 0, though here the row comes first. It goes
    // straight to the bar, as the popover has been dismissed.
    sMenuItem stack = *SettingsObjects().getRow(2, 0, 8001);
    f.bar->menuItemSelected(stack, 8001);
    EXPECT_TRUE(f.engine->isNoteOn(-1, 62));
}

TEST(MenuBar, NoTimbralRowIsCheckedWhileTimbreBIsEdited) {
    Fixture f;
    // Packs two values into one number: timbral mode * 2 + edited timbre. So 7 is mode 3 with
    // timbre B edited, and even numbers mean timbre A. 4 and 5 would be timbral mode 2, which is
    // left out and has no label.
    for (unsigned mode = 0; mode < 8; ++mode) {
        if (mode == 4 || mode == 5) continue;
        f.setMode(int(mode / 2), int(mode % 2));
        SettingsTableController menu(f.bar, 8001, f.engine.get());
        EXPECT_EQ(anyRowChecked(menu), mode % 2 == 0) << "mode " << mode;
    }
    EXPECT_EQ(ViewMenu::timbralModeLabel(0), "SINGLE");
    EXPECT_EQ(ViewMenu::timbralModeLabel(3), "A + B");
    EXPECT_EQ(ViewMenu::timbralModeLabel(7), "A ⥊ B");
    EXPECT_EQ(ViewMenu::timbralModeLabel(5), "");
}

TEST(MenuBar, CommandsOpenTheirPopoversAndPassTheRestUp) {
    Fixture f;
    int made = 0;
    // The maker is set on the class, not on this bar, and the lambda refers to the local counter.
    // It must be taken out again before the test returns.
    ViewMenu::setContentMaker(ViewMenu::Popover::PresetsB, [&](ViewMenu&, CEngine*) {
        ++made;
        return std::make_unique<NavigationStack>(std::make_unique<NavigationPage>());
    });
    f.setMode(0, 0);
    f.bar->touchAt(f.bar->presetListRectB().center());
    // The maker not being called shows that the tap was dropped before any content was built.
    EXPECT_EQ(made, 0) << "timbre B has no browser in single mode";
    f.setMode(1, 0);
    f.bar->touchAt(f.bar->presetListRectB().center());
    ASSERT_EQ(f.vc.popovers.size(), 1u);
    EXPECT_EQ(f.vc.popovers[0].content->barTitle(), "Presets");
    EXPECT_FALSE(f.vc.popovers[0].content->isToolbarHidden());
    EXPECT_EQ(f.vc.popovers[0].anchor.sourceRect, f.bar->presetListRectB());
    // An empty maker removes the one set above, which would otherwise be left holding a reference
    // to a dead local.
    ViewMenu::setContentMaker(ViewMenu::Popover::PresetsB, {});

    f.bar->setStateFor(ViewMenu::kSettings, true);
    ASSERT_EQ(f.vc.popovers.size(), 2u);
    EXPECT_EQ(f.vc.popovers[1].content->barTitle(), "Settings");
    EXPECT_EQ(f.vc.popovers[1].anchor.sourceRect, f.bar->settingsButton()->frame());
    // The timbral menu is built with the bar as its view; this table has none.
    EXPECT_EQ(static_cast<SettingsTableController*>(f.vc.popovers[1].content->top())->view(), nullptr)
        << "the settings answer through the view controller";

    f.bar->setStateFor(77, true);
    // The exact list also shows that the settings command before it stayed in the bar and did not
    // reach the page.
    EXPECT_EQ(f.page.commands, std::vector<int>{77});
    const bool audio = f.engine->m_BackgroundAudio;
    f.bar->setStateFor(ViewMenu::kBackgroundAudio, true);
    // The command flips the current state and does not set it to the value passed, so the
    // expectation is the opposite of what was read before.
    EXPECT_EQ(f.bar->isStateOnFor(ViewMenu::kBackgroundAudio), !audio);
    EXPECT_EQ(f.bar->getMenuIDFor(ViewMenu::kRecord), 8004);
}

TEST(MenuBar, RecordingAsksFirstAndCancelLeavesTheRecorderAlone) {
    Fixture f;
    f.bar->setStateFor(ViewMenu::kRecord, true);
    ASSERT_EQ(f.vc.alerts.size(), 1u);
    const Alert& alert = f.vc.alerts[0];
    EXPECT_EQ(alert.title, "Audio Recorder");
    EXPECT_EQ(alert.message, "Start audio recording now ?");
    ASSERT_EQ(alert.actions.size(), 2u);
    EXPECT_EQ(alert.actions[0].title, "YES");
    // Opening the question must not start anything by itself, so both the engine and the button's
    // state are checked after the refusal.
    f.vc.press(alert, "Cancel");
    EXPECT_FALSE(f.engine->inAutoRecord());
    EXPECT_FALSE(f.bar->isStateOnFor(ViewMenu::kRecord));
}

TEST(MenuBar, TheDiceSpinsAndAsksForARandomSound) {
    Fixture f;
    ASSERT_NE(f.bar->dice(), nullptr);
    // The tap enters at the page, so the dice has to be found by its place in the view tree.
    TouchDispatcher touches(f.page);
    touches.tap(f.bar->dice()->frame().center());
    // The engine's library is too small to change the sound; the dice spins all the same.
    renderViewToImage(*f.bar);
    // The spin follows the manual clock and is brought up to date by drawing: one pass before the
    // time moves and one after it. The dice then rests at half a turn.
    f.clock.advance(0.6);
    renderViewToImage(*f.bar);
    EXPECT_DOUBLE_EQ(f.bar->dice()->rotation(), 3.14);
}

TEST(MenuBar, TheModeLabelSitsInTheMiddleOfTheBarWhateverPartIsRedrawn) {
    Fixture f;
    f.setMode(0, 0);
    const QRectF bar = f.bar->frame();
    QImage image(bar.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The label has to be centred on the bar's frame, not on the rectangle passed in. Centred on
    // this strip it would sit around y = 2, far from the middle of the bar.
    f.bar->drawRect(painter, QRectF(0, 0, bar.width(), 4));  // a thin strip at the top
    painter.end();
    const QRectF label = f.bar->timbralModeRect();
    // These start out reversed, so the first bright pixel sets both. A bottom still at -1 means
    // nothing was drawn.
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(label.left()); x < int(label.right()); ++x)
            if (qBlue(image.pixel(x, y)) > 120) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "the label is drawn";
    // The middle of the lit rows stands for the label's centre. The tolerance allows for glyphs
    // that do not fill their line evenly.
    EXPECT_NEAR((top + bottom) / 2.0, bar.height() / 2, 4);
}

TEST(MenuBar, TimbreBsNameStaysInsideItsPlaceWhateverItsLength) {
    // A name of ordinary length, a long one with spaces where a line can break, and a long one
    // with none.
    const std::string names[] = {
        "Warm Strings",
        "Warm Strings over a very long layer name that somebody typed into the dialog 1234567",
        std::string(100, 'W'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Fixture f;
        f.setMode(3, 0);
        f.engine->presetPrintNameB = name;
        View& view = *f.bar->presetNameB();
        const QSizeF size = view.frame().size();
        // Room around the view, so that whatever is drawn beyond its place shows.
        QImage image((size * 3).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Moves the view's origin to the middle cell of a three by three grid. A view of 100 by 20
        // would get a 300 by 60 image and be drawn from (100, 20).
        painter.translate(size.width(), size.height());
        view.drawRect(painter, QRectF(QPointF(0, 0), size));
        painter.end();
        const QRect inside(QPoint(int(size.width()), int(size.height())), size.toSize());
        int drawn = 0, outside = 0, top = image.height(), bottom = -1, right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGreen(image.pixel(x, y)) > 60) {
                    // Counts the pixel as inside or outside, while the extremes below take in both
                    // kinds.
                    ++(inside.contains(x, y) ? drawn : outside);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
        // Without this check a blank picture would pass all the others, since the extremes would
        // keep their starting values.
        EXPECT_GT(drawn, 0) << "the name shows";
        EXPECT_EQ(outside, 0) << "nothing is drawn beyond the name's place";
        // No line is cut by the view's edges: text ends short of them.
        EXPECT_GT(top, inside.top());
        // QRect's bottom and right are the last pixels inside, so a strict comparison keeps that
        // row and column free of text.
        EXPECT_LT(bottom, inside.bottom());
        EXPECT_LT(right, inside.right());
    }
}
