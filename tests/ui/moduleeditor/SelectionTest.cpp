/*
 * Checks the selection controls and the pickers they open against a real engine, with a view
 * controller that records popovers, picks and host reports. A test adds a control to the page,
 * touches it or calls openMenu(), then taps rows in the recorded navigation stack and reads what
 * reached the engine, the page or the view controller. A control has its engine only once add()
 * has handed it on. The main queue, the host report switch and the custom wave page are shared by
 * the whole process, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <optional>

#include "editor/ScaleNames.h"

#include "engine/iEngine.h"
#include "moduleeditor/GUISelection.h"
#include "moduleeditor/ModSourceTableController.h"
#include "moduleeditor/OscWaveTableController.h"
#include "moduleeditor/ScaleTableController.h"
#include "moduleeditor/ViewSelection.h"
#include "moduleeditor/ViewSelectionMenu.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using morv::ui::NavigationStack;

namespace {
constexpr int kMatrixSource = 2700;     // menu 152
constexpr int kOsc1Wave = 155;          // menu 200
constexpr int kFilter1Type = 229;       // menu 210
constexpr int kVocalFilterInput = 237;  // menu 220
constexpr int kNoMenu = 5;              // a stored slot without a menu
constexpr int kArpRunMode = 0xD001;     // menu 111
constexpr int kLFO1Wave = 213;         // menu 153

// The view controller: it presents, records the menus' picks and the host reports.
class ViewController : public morv::ui::test::FakeViewController {
  public:
    // Keeps the id, value and type of each report. The unnamed argument is dropped, so tests
    // compare the other three only.
    void updateParam(int id, float value, uint64_t, int type) override { reports.emplace_back(id, value, type); }
    std::vector<std::tuple<int, float, int>> reports;
};

// Plays the calling view: a menu opened on its behalf reports picks here, as value and menu
// number, and a command field reports its command and state.
struct Page : RootView {
    using RootView::RootView;
    void menuItemSelected(const sMenuItem& row, int menu) override { picks.emplace_back(row.value, menu); }
    void setStateFor(int command, bool state) override { commands.emplace_back(command, state); }
    std::vector<std::pair<int, int>> picks;
    std::vector<std::pair<int, bool>> commands;
};

class SelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queue is one object for the whole process, so work left by an earlier test would
        // otherwise run in this one.
        morv::MainQueue::shared().clear();
        engine->setViewController(&vc);
    }
    void TearDown() override {
        // Done here and not at the end of the test that turns it on, so that the switch goes off
        // even when a failed ASSERT leaves that test early.
        ParameterControl::setHostGestureReports(false);
        // Cuts the engine's plain pointer to vc before the members are destroyed.
        engine->setViewController(nullptr);
        morv::MainQueue::shared().clear();
    }
    template <typename T>
    T* add(std::unique_ptr<T> control) {
        // The page owns the control from here. The returned pointer must not be used after
        // removeFromSuperview().
        T* raw = page.addSubview(std::move(control));
        // Runs over the whole page on each call, which is how the newly added control gets the
        // engine.
        page.setEngineAllSubviews(engine.get());
        return raw;
    }
    // at() throws when no such popover was recorded. The cast is unchecked, so the top page must
    // be a menu.
    MenuTableController& shownMenu(size_t i = 0) {
        return *static_cast<MenuTableController*>(vc.popovers.at(i).content->top());
    }
    // Takes page coordinates. The finger goes down and up at one point with no step of the clock
    // between, which makes a tap and not a long press.
    void tapAt(QPointF p) {
        touches.begin(1, p);
        touches.end(1, p);
    }

    morv::ui::test::ManualClock clock;
    morv::ui::test::EditorWindow window;
    ViewController vc;
    // Declared before the page, so the page and its controls are destroyed while the engine still
    // exists.
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    // Wide enough for the long press test, which puts a control at x 4480.
    Page page{QRectF(0, 0, 5000, 600)};
    morv::ui::TouchDispatcher touches{page};
    cGUIModulBase panel{&page, 1};
};
}  // namespace

TEST_F(SelectionTest, TheButtonRectUsesSinglePrecisionFactors) {
    GUISelection s(kFilter1Type, &panel, QRectF(0, 0, 60, 36));
    const QRectF r = s.buttonRect();
    EXPECT_EQ(r.topLeft(), QPointF(5, 6));
    // 60 x 0.83333331 gives 49.9999988 and 36 x 0.66666663 gives 23.9999986. The tolerance of 1e-7
    // is smaller than the shortfall of about 1.3e-6, so factors in double precision, giving
    // exactly 50 and 24, would fail here.
    EXPECT_NEAR(r.width(), 49.9999988, 1e-7);
    EXPECT_NEAR(r.height(), 23.9999986, 1e-7);
    EXPECT_LT(r.width(), 50.0);
    EXPECT_LT(r.height(), 24.0);
}

TEST_F(SelectionTest, ChosenModulatorsNameTheirDetailDialogs) {
    struct Case {
        // A dialog of 0 means that the value has none.
        int menu, value, dialog;
    };
    // Several sources share a dialog: in menu 152 the values 5, 21 and 39 all give 5. The menu
    // counts as well as the value, since 34 gives 12 in menu 152 but 5 in menu 220. The rows
    // without a dialog include values just past a run, such as 42 after 41 in menu 220.
    const Case cases[] = {
        {152, 5, 5},   {152, 8, 8},   {152, 9, 1},   {152, 12, 4},  {152, 15, 4},  {152, 16, 1},
        {152, 18, 3},  {152, 21, 5},  {152, 24, 8},  {152, 25, 1},  {152, 26, 2},  {152, 27, 9},
        {152, 34, 12}, {152, 39, 5},  {152, 42, 8},  {152, 43, 9},  {152, 46, 12}, {220, 30, 9},
        {220, 33, 12}, {220, 34, 5},  {220, 37, 8},  {220, 38, 1},  {220, 41, 4},
        // Sources without a dialog, and other menus.
        {152, 1, 0},   {152, 13, 0},  {152, 19, 0},  {152, 35, 0},  {152, 47, 0},  {220, 29, 0},
        {220, 42, 0},  {210, 5, 0},   {153, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUISelection::detailDialogFor(c.menu, c.value), c.dialog) << c.menu << " " << c.value;
}

TEST_F(SelectionTest, ALongPressOpensTheModulatorsDialogAtAnyEdgeOfTheRowAndATapClosesIt) {
    // Far right on the page: the right edge (4540) does not fit in 12 bits.
    auto* s = add(std::make_unique<GUISelection>(kMatrixSource, &panel, QRectF(4480, 100, 60, 36)));
    engine->setValue(kMatrixSource, 10.0f, false);  // LFO 2
    s->longPress();
    EXPECT_TRUE(s->showdetail());
    EXPECT_TRUE(panel.dialogOpen);
    // Value 10 is the second of the LFO sources that start at 9, hence dialog 2.
    EXPECT_EQ(panel.dialogType, 2);
    // 4480 + 60 = 4540. Packed into 12 bits, which end at 4095, the edge would come back as 444.
    EXPECT_EQ(panel.dialogX, 4540);

    // Inside the control, which spans x 4480 to 4540 and y 100 to 136. With the dialog open the
    // tap is used up by closing it.
    tapAt({4500, 118});
    EXPECT_FALSE(s->showdetail());
    EXPECT_FALSE(panel.dialogOpen);
    EXPECT_EQ(vc.presented, 0) << "the tap closed the dialog instead of opening the menu";

    engine->setValue(kMatrixSource, 1.0f, false);  // Keytrack: no dialog
    EXPECT_FALSE(s->toggleDetailDialog());
    EXPECT_FALSE(panel.dialogOpen);
}

TEST_F(SelectionTest, ATapOpensTheParametersPickerNextToTheButton) {
    struct Case {
        int parameter;
        bool opens;
        QString title;
        int menu;
    };
    const Case cases[] = {
        {kMatrixSource, true, "", 152},  // the matrix slot's source title comes from the engine
        {kOsc1Wave, true, "Waveform", 200},
        {kVocalFilterInput, true, "Vocal Filter Input", 220},
        {kNoMenu, false, "", 0},
        {0x100005, false, "", -1},  // another module's parameter: no menu to open
    };
    for (const Case& c : cases) {
        // The cases share one view controller, so its records are emptied before each.
        vc.popovers.clear();
        vc.presented = 0;
        auto* s = add(std::make_unique<GUISelection>(c.parameter, &panel, QRectF(100, 200, 60, 36)));
        // The centre of the control: 100 + 30 and 200 + 18.
        tapAt({130, 218});
        // An ASSERT, because front() below needs a recorded popover.
        ASSERT_EQ(vc.presented, c.opens ? 1 : 0) << c.parameter;
        if (c.opens) {
            const auto& shown = vc.popovers.front();
            EXPECT_EQ(shown.anchor.sourceView, &page);
            // buttonRect() is in the control's own coordinates, while the anchor is in the page's,
            // so the control's origin is added.
            EXPECT_EQ(shown.anchor.sourceRect, s->buttonRect().translated(100, 200));
            EXPECT_EQ(shown.anchor.arrows, unsigned(morv::ui::kArrowLeft | morv::ui::kArrowRight));
            EXPECT_EQ(shownMenu().menuID(), c.menu);
            if (c.menu != 152) {
                EXPECT_EQ(shown.content->barTitle(), c.title);
            }
            EXPECT_TRUE(shown.content->isToolbarHidden());
        }
        // The next case puts its control in the same place, and a leftover one would share the
        // tap.
        s->removeFromSuperview();
    }
}

TEST_F(SelectionTest, ClosingTheMenuReportsTheValueToAPluginHostOnly) {
    auto* s = add(std::make_unique<GUISelection>(kFilter1Type, &panel, QRectF(100, 200, 60, 36)));
    engine->setValue(kFilter1Type, 3.0f, false);
    ASSERT_TRUE(s->openMenu());
    // The test calls the anchor's callback itself, as a presenter does when the popover closes.
    // The report to the host hangs on this call and not on a pick.
    vc.popovers.front().anchor.dismissed();
    EXPECT_TRUE(vc.reports.empty()) << "the app reports nothing";

    ParameterControl::setHostGestureReports(true);
    ASSERT_TRUE(s->openMenu());
    // The first popover is still in the list, so the second is the last one.
    vc.popovers.back().anchor.dismissed();
    ASSERT_EQ(vc.reports.size(), 1u);
    // The value is read from the engine, so the 3.0 stored above is reported although no row was
    // picked.
    EXPECT_EQ(vc.reports.front(), std::make_tuple(kFilter1Type, 3.0f, 0));
}

TEST_F(SelectionTest, TheSourceDotShowsTheProbeAndIgnoresValuesNamingNoSource) {
    auto* s = add(std::make_unique<GUISelection>(kMatrixSource, &panel, QRectF(0, 0, 120, 72)));
    const QRectF b = s->buttonRect();
    // A point on the dot: the middle of the button across, and 4 below its top edge.
    const QPoint centre(int(b.x() + b.width() / 2), int(b.y() + 4));
    // Draws the control afresh on each call, so that a changed value or probe shows, and reads
    // that single pixel.
    auto dotAt = [&] {
        const QImage shot = morv::ui::renderViewToImage(*s, 1.0, Qt::white);
        return QColor(shot.pixel(centre));
    };
    struct Case {
        float value;
        float probe;
        // Empty when no dot is expected.
        std::optional<QColor> dot;
    };
    const QColor red = QColor::fromRgbF(1.0, 0.5, 0.5), green = QColor::fromRgbF(0.5, 1.0, 0.5);
    const Case cases[] = {
        {9, -2.0f, red},            // LFO 1 below zero
        {9, 2.0f, green},           //   and above
        {9, 0.0f, std::nullopt},    // a probe of 0 draws nothing
        {60, 2.0f, std::nullopt},   // a value from a file past the probes
        {-3, 2.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        engine->setValue(kMatrixSource, c.value, false);
        // All probes get the same value, so a bad source number that was clamped or wrapped to a
        // real probe would draw a dot and fail the case.
        for (float& p : engine->m_MORV.modSourceProbe) p = c.probe;
        const QColor got = dotAt();
        // Without a dot the box (black) or the background (white) shows.
        const QColor want = c.dot.value_or(QColor::fromRgbF(got.redF(), got.redF(), got.redF()));
        EXPECT_NEAR(got.redF(), want.redF(), 0.05) << c.value << " " << c.probe;
        EXPECT_NEAR(got.greenF(), want.greenF(), 0.05) << c.value << " " << c.probe;
    }
    // The size follows the amount and not the sign, so -2.5 gives a positive 10. The sign only
    // chooses the colour.
    EXPECT_EQ(GUISelection::dotDiameter(-2.5f), 10.0);
    EXPECT_EQ(GUISelection::dotDiameter(0.0f), 0.0);
}

TEST_F(SelectionTest, SetChannelMovesOnlyIdsOfTheEditedPart) {
    struct Case {
        int id, channel, result;
    };
    // The channel goes above the low 20 bits: 0xA7 on channel 3 becomes 0x300000 + 0xA7. 0xFFFFF
    // is the largest id that still has those upper bits clear. A negative id or channel leaves the
    // id as it is.
    const Case cases[] = {
        {0xA7, 3, 0x3000A7},
        {0x3000A7, 2, 0x3000A7},  // already names a module
        {0xFFFFF, 1, 0x1FFFFF},
        {-1, 3, -1},              // no parameter
        {0xA7, -1, 0xA7},
    };
    for (const Case& c : cases) EXPECT_EQ(parameterOnChannel(c.id, c.channel), c.result) << c.id;

    ViewSelection s(0xA7, {}, {0, 0});
    s.setChannel(3);
    EXPECT_EQ(s.parameter(), 0x3000A7);
    // After the first call the id names a module, so a control stays on the channel it was first
    // given.
    s.setChannel(2);
    EXPECT_EQ(s.parameter(), 0x3000A7);
    ViewSelectionCmd cmd(0xA7, 12, {}, {0, 0});
    cmd.setChannel(3);
    EXPECT_EQ(cmd.parameter(), 0x3000A7);
}

TEST_F(SelectionTest, ViewSelectionLaysTextOutByHeightAndJustification) {
    ViewSelection s(kFilter1Type, {}, {10, 20});
    EXPECT_EQ(s.frame(), QRectF(10, 20, 100, 24)) << "sized by the selection picture";
    EXPECT_EQ(s.justify(), ViewSelection::kCentred);
    EXPECT_EQ(s.textSize(), 10);
    struct Case {
        double height;
        int justify;
        std::optional<QPointF> at;
    };
    // For a text 30.5 wide in a field of 100, centred gives (100 - 30.5) / 2 = 34.75, cut to 34,
    // and right gives 69.5, cut to 69. Justification 2 yields no position. At heights 40 and 80
    // the spot is (32, 17) for justifications 1 and 3 alike, and at 81 it jumps to (15, 60).
    const Case cases[] = {
        {24, 0, QPointF(5, 4)},   {24, 1, QPointF(34, 4)}, {24, 3, QPointF(69, 4)},
        {24, 2, std::nullopt},    {81, 1, QPointF(15, 60)}, {40, 1, QPointF(32, 17)},
        {80, 3, QPointF(32, 17)},
    };
    for (const Case& c : cases) {
        s.setFrame(QRectF(0, 0, 100, c.height));
        s.setJustify(c.justify);
        EXPECT_EQ(s.textOrigin(30.5), c.at) << c.height << " " << c.justify;
    }
    s.setFrame(QRectF(0, 0, 100, 24));
    // Centring would give (100 - 140) / 2 = -20, which is held at 0.
    EXPECT_EQ(s.textOrigin(140), QPointF(0, 4)) << "a text wider than the field starts at its left";
    // Here the point is the centre and not the corner: 200 - 50 = 150 and 100 - 12 = 88. The size
    // stays.
    s.setWithParameter(kOsc1Wave, {200, 100});
    EXPECT_EQ(s.frame(), QRectF(150, 88, 100, 24));
    EXPECT_EQ(s.parameter(), kOsc1Wave);
}

TEST_F(SelectionTest, ATouchOnViewSelectionOpensItsMenuAndATouchOnTheCommandFieldSendsItsCommand) {
    // The modulation sources' popover points above the field, more so in the upper half.
    struct Case {
        int parameter;
        QPointF origin;
        QRectF anchor;
    };
    // Both source anchors move 2 to the left. From y 400 the anchor goes up 15 to 385, from y 384
    // it goes up 35 to 349, so 384 itself still counts as the upper half. Other parameters use the
    // field's frame unchanged.
    const Case cases[] = {
        {kMatrixSource, {10, 400}, QRectF(8, 385, 100, 24)},
        {kMatrixSource, {10, 384}, QRectF(8, 349, 100, 24)},
        {kFilter1Type, {10, 100}, QRectF(10, 100, 100, 24)},
    };
    for (const Case& c : cases) {
        vc.popovers.clear();
        auto* s = add(std::make_unique<ViewSelection>(c.parameter, QString(), c.origin));
        touches.begin(1, c.origin + QPointF(5, 5));
        touches.end(1, c.origin + QPointF(5, 5));
        ASSERT_EQ(vc.popovers.size(), 1u) << c.parameter;
        EXPECT_EQ(vc.popovers.front().anchor.sourceRect, c.anchor);
        s->removeFromSuperview();
    }

    auto* cmd = add(std::make_unique<ViewSelectionCmd>(kFilter1Type, 77, QString(), QPointF(300, 300)));
    tapAt(cmd->frame().center());
    EXPECT_EQ(page.commands, (std::vector<std::pair<int, bool>>{{77, true}}));
}

TEST_F(SelectionTest, ViewSelectionMenuShowsTheShortTitleOfTheChoiceOrNotAvailable) {
    auto* field = add(std::make_unique<ViewSelectionMenu>(kLFO1Wave, nullptr, QRectF(0, 0, 120, 40)));
    // Stored before the first drawing, so that the field finds its choice when it takes the menu.
    engine->setSelectionValue(kLFO1Wave, 3);
    morv::ui::renderViewToImage(*field);  // the first drawing takes the menu from the engine
    EXPECT_EQ(field->menuID(), 153);
    EXPECT_EQ(field->text(), "RampUp") << "the short title, not the cell's \"RmpUp\"";

    auto* unknown = add(std::make_unique<ViewSelectionMenu>(kLFO1Wave, 109, nullptr, QRectF(0, 50, 120, 40)));
    EXPECT_EQ(unknown->text(), "n/a") << "3 is in no row of the voice mode menu";

    // Without a calling view the pick goes to the view controller and closes the menu.
    ASSERT_TRUE(field->openMenu());
    EXPECT_EQ(vc.popovers.back().content->barTitle(), "Waveform");
    // This field anchors at its whole frame, unlike GUISelection, which uses its button.
    EXPECT_EQ(vc.popovers.back().anchor.sourceRect, field->frame());
    EXPECT_EQ(vc.popovers.back().anchor.arrows, unsigned(morv::ui::kArrowAny));
    shownMenu(vc.popovers.size() - 1).list().tapRow(0, 5);  // "S&H"
    // Sent to the view controller, a pick carries the parameter as its second number. Sent to a
    // calling view it carries the menu number, as the arpeggiator test shows.
    EXPECT_EQ(vc.picks, (std::vector<std::pair<int, int>>{{5, kLFO1Wave}}));
    EXPECT_EQ(vc.dismissals, 1);
}

TEST_F(SelectionTest, AnArpeggiatorFieldReportsItsPicksToItsPage) {
    auto* field = add(std::make_unique<ViewSelectionMenu>(kArpRunMode, 111, &page, QRectF(0, 0, 120, 40)));
    ASSERT_TRUE(field->openMenu());
    EXPECT_EQ(vc.popovers.back().content->barTitle(), "Arp run mode");
    shownMenu().list().tapRow(0, 4);  // "Random"
    EXPECT_EQ(page.picks, (std::vector<std::pair<int, int>>{{4, 111}}));
    EXPECT_TRUE(vc.picks.empty());
    // With a calling view the menu is not dismissed by the pick; closing it is left to that view.
    EXPECT_EQ(vc.dismissals, 0);
}

TEST_F(SelectionTest, TheSourcePickerClosesOnAPickAndTheWavePickerStaysOpen) {
    auto* sources = add(std::make_unique<GUISelection>(kMatrixSource, &panel, QRectF(0, 0, 60, 36)));
    ASSERT_TRUE(sources->openMenu());
    auto& sourceStack = *vc.popovers.back().content;
    ASSERT_NE(dynamic_cast<ModSourceTableController*>(sourceStack.top()), nullptr);
    EXPECT_EQ(sourceStack.top()->preferredContentSize(), ModSourceTableController::kSize);
    EXPECT_FALSE(sourceStack.top()->rightBarButton().has_value());
    // The second argument counts rows from 0. This row holds a submenu, so it pushes a page and
    // picks nothing yet.
    static_cast<MenuTableController*>(sourceStack.top())->list().tapRow(0, 7);  // "LFO"
    ASSERT_EQ(sourceStack.depth(), 2);
    EXPECT_EQ(sourceStack.barTitle(), "LFO");
    EXPECT_TRUE(sourceStack.top()->rightBarButton().has_value()) << "a submenu has Done";
    static_cast<MenuTableController*>(sourceStack.top())->list().tapRow(0, 1);  // "LFO 2"
    // \"LFO 2\" has the value 10, the source number used in the other tests.
    EXPECT_EQ(vc.picks, (std::vector<std::pair<int, int>>{{10, kMatrixSource}}));
    EXPECT_EQ(vc.dismissals, 1);

    auto* waves = add(std::make_unique<GUISelection>(kOsc1Wave, &panel, QRectF(0, 50, 60, 36)));
    ASSERT_TRUE(waves->openMenu());
    auto& waveStack = *vc.popovers.back().content;
    ASSERT_NE(dynamic_cast<OscWaveTableController*>(waveStack.top()), nullptr);
    EXPECT_EQ(waveStack.barTitle(), "Waveform");
    EXPECT_EQ(waveStack.top()->preferredContentSize(), QSize(320, 340));
    static_cast<MenuTableController*>(waveStack.top())->list().tapRow(0, 2);  // "Square"
    EXPECT_EQ(vc.picks.back(), std::make_pair(2, kOsc1Wave));
    // Still the one dismissal from the source picker above.
    EXPECT_EQ(vc.dismissals, 1) << "the wave picker stays open";
    // \"Formant\" pushes a page of its own instead of picking. The first row there then sends the
    // value 5.
    static_cast<MenuTableController*>(waveStack.top())->list().tapRow(0, 5);  // "Formant"
    ASSERT_EQ(waveStack.depth(), 2);
    EXPECT_EQ(waveStack.top()->preferredContentSize(), QSize(320, 340));
    static_cast<MenuTableController*>(waveStack.top())->list().tapRow(0, 0);
    EXPECT_EQ(vc.picks.back(), std::make_pair(5, kOsc1Wave));
    EXPECT_EQ(vc.dismissals, 1);
}

TEST_F(SelectionTest, PickersNeedAnEngine) {
    EXPECT_EQ(ModSourceTableController::initForParameter(kMatrixSource, nullptr), nullptr);
    EXPECT_EQ(OscWaveTableController::initForParameter(kOsc1Wave, nullptr), nullptr);
    // A parameter without a menu gives no picker, whereas one of another module gives a picker
    // with a single empty section. Callers have to handle both a null result and an empty list.
    EXPECT_EQ(ModSourceTableController::initForParameter(kNoMenu, engine.get()), nullptr);
    auto other = ModSourceTableController::initForParameter(0x100005, engine.get());
    ASSERT_NE(other, nullptr) << "another module's parameter gets a picker";
    EXPECT_EQ(other->rowCount(0), 0);
    EXPECT_EQ(other->sectionCount(), 1);
}

TEST_F(SelectionTest, TheScalePickerOpensOnTheEnginesChoicesAndWritesTurns) {
    // Stored before the picker is built, since it places its wheels from the engine at that time.
    engine->setValue(ScaleTableController::kScaleId, 9.0f, false);
    engine->setValue(ScaleTableController::kBaseKeyId, 9.0f, false);
    ScaleTableController picker(&page, QRectF(0, 0, 100, 24), engine.get());
    EXPECT_EQ(picker.title(), "Scale");
    EXPECT_EQ(picker.preferredContentSize(), QSize(320, 216));
    EXPECT_EQ(picker.numberOfRows(ScaleTableController::kScaleWheel), 45);
    EXPECT_EQ(picker.numberOfRows(ScaleTableController::kKeyWheel), 12);
    EXPECT_EQ(picker.selectedRow(ScaleTableController::kKeyWheel), 9);
    // Keys count up from C as 0, so row 9 is A.
    EXPECT_EQ(picker.titleForRow(picker.selectedRow(ScaleTableController::kKeyWheel), ScaleTableController::kKeyWheel), "A");
    EXPECT_EQ(picker.titleForRow(picker.selectedRow(ScaleTableController::kScaleWheel), ScaleTableController::kScaleWheel),
              kScaleNames[9]);

    // Moving the list widget's current row, as a turn does, is enough to write the engine; no
    // confirming step follows.
    picker.wheel(ScaleTableController::kScaleWheel)->setCurrentRow(4);  // as a player's turn
    EXPECT_EQ(engine->getValue(ScaleTableController::kScaleId), 4.0f);
    picker.selectRow(11, ScaleTableController::kKeyWheel);
    EXPECT_EQ(engine->getValue(ScaleTableController::kBaseKeyId), 11.0f);
    // Valid key rows are 0 to 11, so 12 is ignored and the engine keeps 11.
    picker.selectRow(12, ScaleTableController::kKeyWheel);  // no such row
    EXPECT_EQ(engine->getValue(ScaleTableController::kBaseKeyId), 11.0f);
}

TEST_F(SelectionTest, TheCustomWaveRowPushesTheRegisteredEditorPage) {
    auto waves = OscWaveTableController::initForParameter(kOsc1Wave, engine.get());
    ASSERT_NE(waves, nullptr);
    // Kept because the stack takes ownership on the next line. The picker needs that stack to push
    // the editor page onto.
    OscWaveTableController* picker = waves.get();
    NavigationStack stack(std::move(waves));
    // Looks a row up by its value in menu 200: 64 is the custom wave and 2 is \"Square\".
    const sMenuItem* custom = picker->menuObjects().getRow4Value(64, 200);
    const sMenuItem* square = picker->menuObjects().getRow4Value(2, 200);
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(picker->pushOscWaveDialogForItem(*custom)) << "no editor page registered";

    int madeFor = 0;
    // The function captures madeFor by reference and is stored beyond this test, so it is cleared
    // below, before the first ASSERT that could return early.
    OscWaveTableController::setCustomWavePage([&](int parameter, CEngine*) {
        madeFor = parameter;
        return std::make_unique<morv::ui::NavigationPage>();
    });
    // Even with a page registered, a row for an ordinary wave pushes nothing.
    EXPECT_FALSE(picker->pushOscWaveDialogForItem(*square));
    EXPECT_TRUE(picker->pushOscWaveDialogForItem(*custom));
    OscWaveTableController::setCustomWavePage({});
    EXPECT_EQ(madeFor, kOsc1Wave);
    ASSERT_EQ(stack.depth(), 2);
    // The registered function returned a bare page, so the title and the size below come from the
    // picker.
    EXPECT_EQ(stack.barTitle(), "Custom wave");
    EXPECT_EQ(stack.top()->preferredContentSize(), OscWaveTableController::kDialogSize);
}
