// The arpeggio step editor: notes, ties, accents, octaves and key order set by touches, the
// pattern's length by its end marker, the lane menu and the play mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "moduleeditor/ArpView.h"
#include "platform/ui/TouchDispatcher.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

constexpr double W = 1024, H = 346;
constexpr int16_t kRest = CIPolyArpeggiator::kRest;

// A picked row of the lane menu; value says which action to run, and the lane comes from the label
// tapped before.
sMenuItem laneMenuRow(int value) {
    return {ArpView::kLaneMenu, 0, kMenuItem, 0, value, 0, {}, "", ""};
}

// Gives each test a 16-step pattern with no notes in it. Tests write the arpeggiator's arrays
// directly to set up a case, then act through touches, menu rows or the clock and read the same
// arrays back.
class ArpViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine->setViewController(&vc);
        view = host.addSubview(std::make_unique<ArpView>(QRectF(0, 0, W, H)));
        host.setEngineAllSubviews(engine.get());
        // Fetched only after the view has been given the engine.
        arp = view->arpeggiator();
        arp->reset();
        // Done after reset so that each transpose cell starts empty: a first tap or drag then
        // paints, where a filled cell would make it erase.
        std::fill(std::begin(arp->iaTranspose), std::end(arp->iaTranspose), kRest);
        arp->iLength = 16;
    }
    // The engine outlives the controller, which is declared after it, so the pointer is cleared
    // before the members are destroyed.
    void TearDown() override { engine->setViewController(nullptr); }

    // The full qualification is needed: inside the class this member hides the free function of
    // the same name.
    void tap(QPointF p) { morv::ui::test::tap(touches, p); }
    void drag(QPointF from, std::initializer_list<QPointF> path) { morv::ui::test::drag(touches, from, path); }
    // Here t is the transpose row, from -5 to 6; the other lanes are used with 0.
    QPointF cell(int lane, int step, int t = 0) const { return view->cellCentre(lane, step, t); }

    ManualClock clock;
    EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    RootView host{QRectF(0, 0, W, 500)};
    TouchDispatcher touches{host};
    ArpView* view = nullptr;
    CIPolyArpeggiator* arp = nullptr;
};

TEST_F(ArpViewTest, TappingATransposeCellSetsItsRowThenClearsIt) {
    tap(cell(ArpView::kTranspose, 4, 3));
    EXPECT_EQ(arp->iaTranspose[4], 3);
    tap(cell(ArpView::kTranspose, 4, 3));
    EXPECT_EQ(arp->iaTranspose[4], kRest);
    // The top and bottom rows are +6 and -5.
    tap(cell(ArpView::kTranspose, 0, 6));
    // With 6 at the top and -5 at the bottom the lane has twelve rows, one per semitone of an
    // octave.
    tap(cell(ArpView::kTranspose, 1, -5));
    EXPECT_EQ(arp->iaTranspose[0], 6);
    EXPECT_EQ(arp->iaTranspose[1], -5);
}

TEST_F(ArpViewTest, DraggingPaintsFromAnEmptyCellAndErasesFromAFilledOne) {
    // Sideways across steps 2..5, rising a row per step.
    drag(cell(ArpView::kTranspose, 2, 0),
         {cell(ArpView::kTranspose, 3, 1), cell(ArpView::kTranspose, 4, 2), cell(ArpView::kTranspose, 5, 3)});
    // The 0 at step 2 is a real note; an empty step holds kRest, so the two must not be confused.
    const int16_t painted[] = {0, 1, 2, 3};
    EXPECT_TRUE(std::equal(std::begin(painted), std::end(painted), arp->iaTranspose + 2));
    // Starting on the filled step 3 erases whatever the finger passes.
    drag(cell(ArpView::kTranspose, 3, 1),
         {cell(ArpView::kTranspose, 4, 5), cell(ArpView::kTranspose, 5, -2)});
    // Step 2 was not passed by the erasing drag and keeps its note.
    EXPECT_EQ(arp->iaTranspose[2], 0);
    // Steps 4 and 5 held rows 2 and 3 while the finger crossed them at 5 and -2, so erasing goes
    // by column and ignores the row.
    for (int k : {3, 4, 5}) EXPECT_EQ(arp->iaTranspose[k], kRest) << k;

    // Ties and accents take the value the first touched step got.
    struct Case {
        int lane;
        bool* flags;
    } lanes[] = {{ArpView::kTie, arp->baTie}, {ArpView::kAccent, arp->baAccent}};
    for (const Case& c : lanes) {
        // Step 7 is on beforehand to tell setting from toggling: the drag starts on the dark step
        // 6, turns it on and must leave 7 on, where a toggle would clear it. The drag back starts
        // on the lit step 8 and so switches 8 and 7 off.
        c.flags[7] = true;
        drag(cell(c.lane, 6, 0), {cell(c.lane, 7, 0), cell(c.lane, 8, 0)});
        EXPECT_TRUE(c.flags[6] && c.flags[7] && c.flags[8]) << c.lane;
        drag(cell(c.lane, 8, 0), {cell(c.lane, 7, 0)});
        EXPECT_FALSE(c.flags[8] || c.flags[7]) << c.lane;
        EXPECT_TRUE(c.flags[6]) << c.lane;
    }
}

TEST_F(ArpViewTest, VerticalDragsSetOctaveAndKeyWithinTheirLimitsAndSidewaysDragsCopy) {
    const struct {
        int lane;
        int16_t* values;
        // Points the finger moves up. The expected values fit one unit per 20 points: 40 gives 2,
        // 25 gives 1 and 60 gives 3. Beyond that the lane's limits hold, -2 to 2 for octaves and 0
        // to 8 for order, so 100 still gives 2 and 400 gives 8.
        double up;
        int expected;
    } cases[] = {
        {ArpView::kOctave, arp->iaOctave, 40, 2},  {ArpView::kOctave, arp->iaOctave, 25, 1},
        {ArpView::kOctave, arp->iaOctave, 100, 2}, {ArpView::kOctave, arp->iaOctave, -41, -2},
        {ArpView::kOrder, arp->iaOrder, 60, 3},    {ArpView::kOrder, arp->iaOrder, 400, 8},
        {ArpView::kOrder, arp->iaOrder, -60, 0},
    };
    for (const auto& c : cases) {
        c.values[5] = 0;
        const int neighbours = c.values[4] + c.values[6];
        const QPointF start = cell(c.lane, 5);
        // Window y grows downwards, so moving up subtracts. The drift of 1 and 2 points sideways
        // stays inside the column, which keeps this a vertical drag.
        drag(start, {start + QPointF(1, -c.up / 2), start + QPointF(2, -c.up)});
        EXPECT_EQ(c.values[5], c.expected) << c.lane << " up " << c.up;
        EXPECT_EQ(c.values[4] + c.values[6], neighbours) << "only the touched step changes";
    }
    arp->iaOctave[9] = -1;
    drag(cell(ArpView::kOctave, 9), {cell(ArpView::kOctave, 10), cell(ArpView::kOctave, 11)});
    EXPECT_EQ(arp->iaOctave[10], -1);
    EXPECT_EQ(arp->iaOctave[11], -1);
}

TEST_F(ArpViewTest, TheEndMarkerSetsLengthsWithinOneToThirtyTwo) {
    const double p = view->columnPitch();
    const QPointF end(70 + 16 * p + p / 2, 20);  // just right of step 16, the pattern's end
    // The last point of the window lies past the 32nd column, so the length stops at 32.
    drag(end, {QPointF(W - 1, 20)});
    EXPECT_EQ(arp->iLength, 32);
    // Back to the left: a position meaning a length below 1 keeps the last valid one.
    const QPointF end32(70 + 32 * p + 5, 20);  // right of the 32 steps
    // The three moves stand for lengths of about 12, 1 and -8. The last is refused, leaving the 1
    // set by the move before it; without that middle point 12 would remain.
    drag(end32, {end32 - QPointF(20 * p, 0), end32 - QPointF(31 * p, 0), end32 - QPointF(40 * p, 0)});
    EXPECT_EQ(arp->iLength, 1);
    // A touch on the pattern side of the length area near step 1 takes the start marker,
    // which never changes the pattern.
    arp->iLength = 16;
    drag(QPointF(30, 20), {QPointF(300, 20)});
    EXPECT_EQ(arp->iLength, 16);
}

TEST_F(ArpViewTest, TouchesOutsideTheColumnsChangeNothing) {
    // All 32 steps are in use and the last one carries a note and a tie, so a touch just past the
    // columns that was wrongly counted as step 31 would change something.
    arp->iLength = 32;
    arp->iaTranspose[31] = 2;
    arp->baTie[31] = true;
    const std::vector<int16_t> transposes(std::begin(arp->iaTranspose), std::end(arp->iaTranspose));
    const std::vector<bool> ties(std::begin(arp->baTie), std::end(arp->baTie));
    const std::vector<bool> accents(std::begin(arp->baAccent), std::end(arp->baAccent));
    tap(QPointF(70 + 32 * view->columnPitch() + 2, view->laneFrame(ArpView::kTranspose).center().y()));
    tap(QPointF(500, 33));  // between the tie and accent lanes
    EXPECT_TRUE(std::equal(transposes.begin(), transposes.end(), arp->iaTranspose));
    EXPECT_TRUE(std::equal(ties.begin(), ties.end(), arp->baTie));
    EXPECT_TRUE(std::equal(accents.begin(), accents.end(), arp->baAccent));
}

TEST_F(ArpViewTest, ALaneLabelTapOpensTheLaneMenuWhoseRowsActOnThatLane) {
    for (int k = 0; k < 16; ++k) arp->iaOctave[k] = arp->iaOrder[k] = int16_t(k % 3);
    arp->iaTranspose[0] = 4;
    // This tap also chooses the lane for the rows picked below, so it must come before
    // menuItemSelected.
    tap(view->labelFrame(ArpView::kOctave).center());
    ASSERT_EQ(vc.popovers.size(), 1u);
    EXPECT_EQ(view->menuID(), ArpView::kLaneMenu);
    EXPECT_EQ(view->menuBase(), view->labelFrame(ArpView::kOctave));
    EXPECT_EQ(vc.popovers[0].anchor.sourceRect, view->labelFrame(ArpView::kOctave));

    view->menuItemSelected(laneMenuRow(ArpView::kRotateLeft), ArpView::kLaneMenu);
    // The lane held k % 3, so rotating left brings step 1's value, 1, to step 0, and step 15 ends
    // with the 0 that step 0 held.
    EXPECT_EQ(arp->iaOctave[0], 1);
    EXPECT_EQ(arp->iaOctave[15], 0);
    EXPECT_EQ(arp->iaOrder[0], 0) << "the order lane stays";
    EXPECT_EQ(arp->iaTranspose[0], 4) << "the transpose lane stays";

    // A moved touch from a label opens nothing.
    drag(view->labelFrame(ArpView::kTie).center(),
         {view->labelFrame(ArpView::kTie).center() + QPointF(0, 3)});
    EXPECT_EQ(vc.popovers.size(), 1u);

    // The expected values come from a newly reset arpeggiator instead of literals, so the test
    // follows the defaults if they change.
    CIPolyArpeggiator fresh;
    fresh.reset();
    for (int value : {ArpView::kResetAll, ArpView::kResetAllTracks}) {
        // Step 3 is set again in all five lanes on each pass, as both actions must restore every
        // lane and not just the one whose label was tapped.
        arp->baTie[3] = arp->baAccent[3] = true;
        arp->iaTranspose[3] = 2;
        arp->iaOctave[3] = 1;
        arp->iaOrder[3] = 5;
        view->menuItemSelected(laneMenuRow(value), ArpView::kLaneMenu);
        EXPECT_EQ(arp->baTie[3], fresh.baTie[3]) << value;
        EXPECT_EQ(arp->baAccent[3], fresh.baAccent[3]) << value;
        EXPECT_EQ(arp->iaTranspose[3], fresh.iaTranspose[3]) << value;
        EXPECT_EQ(arp->iaOctave[3], fresh.iaOctave[3]) << value;
        EXPECT_EQ(arp->iaOrder[3], fresh.iaOrder[3]) << value;
    }
}

TEST_F(ArpViewTest, ThePlayMarkFollowsTheStepAndHidesWhileTheArpeggiatorIsOff) {
    clock.advance(0.25);
    EXPECT_TRUE(view->mark()->isHidden());
    arp->iARP_TYP = 1;
    arp->m_iCurrStep = 5;
    // The fields are written directly, with nothing telling the view, so the mark catches up only
    // as the clock advances. Each change needs its own advance before the check.
    clock.advance(0.03);
    ASSERT_FALSE(view->mark()->isHidden());
    // The sum is 229.5: the left margin of 70 plus five and a half columns of 29, which is the
    // middle of step 5.
    EXPECT_NEAR(view->mark()->frame().center().x(), 70 + 3 + 29 * 5.5 - 3, 1e-9);
    EXPECT_NEAR(view->mark()->frame().center().y(), 170, 1e-9);
    arp->iARP_TYP = 0;
    clock.advance(0.03);
    EXPECT_TRUE(view->mark()->isHidden());
}

}  // namespace
