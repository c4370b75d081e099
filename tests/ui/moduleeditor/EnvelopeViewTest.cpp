// The envelope editor with touches on a real engine: points, handles, insert and delete, the
// shared time grid, the time axis, the rulers, the read-out tracks, presets and clipboard.
#include <cmath>
#include <limits>

#include "editor/sMenuItem.h"
#include "moduleeditor/MenuTableController.h"
#include "ui/moduleeditor/EnvelopeFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

// A row of the envelope menu, 108, in which only the value matters to the view: it picks the
// preset, or copy and paste.
sMenuItem menuRow(int value) {
    return {108, 0, kMenuItem, 0, value, 0, {}, "", ""};
}

// Points at times 0, 1, 2 ... with levels alternating low and high.
void fillEven(EnvelopeRecord r, int count) {
    // The record is taken by value, yet its setters write to the part it refers to, so the
    // caller's envelope changes. Loop goes to point 1 and end to the last point but one; five
    // points give 1 and 3.
    for (int k = 0; k < count; ++k) {
        r.setTime(k, float(k));
        r.setLevel(k, k % 2 ? 0.8f : 0.2f);
        r.setSlope(k, 0.0f);
    }
    r.setSegments(count);
    r.setLoop(1);
    r.setEnd(count - 2);
}

}  // namespace

// The handle runs along the diagonal from corner (x0, y1) at slope -1 to corner (x1, y0) at slope
// 1. For 0.3 the share is (1 + 0.3) / 2 = 0.65, so x = 10 + 21 * 0.65 = 23.65 and y = 20 + 80 *
// 0.65 = 72.
TEST(EnvelopeRules, SegmentHandleBendsBetweenTheCornersAndTruncates) {
    const struct {
        QPointF p, q;
        float slope;
        QPoint handle;
    } cases[] = {
        {{10, 100}, {31, 20}, 0.0f, {20, 60}},     // the midpoint, 20.5 truncated
        {{10, 100}, {31, 20}, 1.0f, {31, 100}},    // the corner (x1, y0)
        {{10, 100}, {31, 20}, -1.0f, {10, 20}},    // the corner (x0, y1)
        {{10, 100}, {31, 20}, 0.3f, {23, 72}},     // 23.65 truncated
        {{-10, 5}, {-3, 9}, 0.0f, {-6, 7}},        // -6.5 truncates toward zero
        {{10, 100}, {31, 20}, 7.0f, {31, 100}},    // a stored slope beyond 1 bends no further
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnvelopeView::segmentHandle(c.p, c.q, c.slope), c.handle) << c.slope;
}

// In this table a span is cut into between 8 steps (4 by 0.5) and 12.5 steps (25 by 2), with the
// same pattern in each decade.
TEST(EnvelopeRules, FreeRulerStepsByOneTwoOrFive) {
    const struct {
        float span, step;
    } cases[] = {
        {4, 0.5f}, {10, 1}, {25, 2}, {100, 10}, {2500, 200}, {0.02f, 0.002f},
        // A span of no length (or not a number) steps as the shortest span does.
        {0, 0.002f}, {std::numeric_limits<float>::quiet_NaN(), 0.002f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(EnvelopeView::freeRulerStep(c.span), c.step) << c.span;
}

// A sixteenth of 0.125 makes a bar 2.0 long. The limit of 1024 128ths is 8 bars, or 16 in envelope
// time: a span of 16 still gets eighths, while 16.01 already gets quarters.
TEST(EnvelopeRules, SyncRulerCountsBarsAboveAThousandAndTwentyFour128ths) {
    const struct {
        float span;  // in envelope time, a sixteenth being 0.125 (1024 128ths = 16)
        float step;
        // The line's position in the grid's note value, which is not always the step. At a span of
        // 2500 a step of 64 covers 128 quarters, but the count is still in quarters: 1024 of them
        // are 256 bars. At a span of 4, twelve 32nds are 3/8 of a bar.
        long long count;
        const char* label;
    } cases[] = {
        {16.01f, 0.5f, 8, "2"},          // quarters, labelled in bars
        {2500, 64, 1024, "256"},         // 512 sixteenths a step
        {16, 0.25f, 12, "3/2"},          // eighths, labelled in half bars
        {4, 0.0625f, 12, "3/8"},         // the default span: 32nds, in eighths of a bar
        {0.1f, 0.015625f, 5, "5/128"},   // the finest grid, a label on every line
    };
    for (const auto& c : cases) {
        const EnvelopeView::SyncGrid grid = EnvelopeView::syncRulerGrid(c.span, 0.125f);
        EXPECT_FLOAT_EQ(grid.step, c.step) << c.span;
        EXPECT_EQ(EnvelopeView::syncLabel(grid, c.count), QString(c.label)) << c.span;
    }
}

TEST_F(EnvelopeViewTest, TheFirstDrawingFitsTheAxisAndNeverToANullSpan) {
    setEnvelope(0, {{0, 0, 0}, {0.5f, 1, 0}, {3, 0, 0}}, 2, 1);
    EXPECT_FLOAT_EQ(view->editScale(), 4.0f) << "a new view shows 0..4";
    show();
    EXPECT_FLOAT_EQ(view->editScale(), 3.0f);

    // Writing the record behind the view's back does not ask for a new fit, so the axis keeps its
    // 3.0 until a preset or paste does.
    setEnvelope(0, {{0, 0, 0}}, 0, 0);
    view->preset(-1);  // no such preset: nothing changes, the axis stays
    show();
    EXPECT_FLOAT_EQ(view->editScale(), 3.0f);
    view->paste_clipboard();  // nothing copied yet
    EXPECT_FALSE(view->firstDrawPending());
    // Copying and pasting the envelope onto itself leaves its points alone but asks for a new fit.
    // Its length is 0, which the axis must not take over as its span.
    view->copy_clipboard();
    view->paste_clipboard();
    show();
    EXPECT_FLOAT_EQ(view->editScale(), EnvelopeView::kMinEditScale) << "an envelope of no length";
}

TEST_F(EnvelopeViewTest, InsertingIntoThreePointsMakesLoopOneAndEndTwo) {
    // Three points with the loop behind the end, as a plain attack and decay is stored; the
    // insertion has to turn this into a usable loop.
    setEnvelope(0, {{0, 0, 0}, {1, 1, -0.3f}, {3, 0, -0.7f}}, 2, 1);
    show();
    tap({view->insertSwitchX() + 10, 10});
    ASSERT_TRUE(view->insertDeleteMode());
    tap(view->pointFor(2, 0.5f));

    const EnvelopeRecord r = env(0);
    ASSERT_EQ(r.segments(), 4);
    EXPECT_FLOAT_EQ(r.time(2), 2.0f);
    EXPECT_NEAR(r.level(2), 0.5f, 1e-5);
    // The new point comes in with a straight segment, while the old last point takes its own slope
    // along to index 3.
    EXPECT_EQ(r.slope(2), 0.0f);
    EXPECT_EQ(r.time(3), 3.0f);
    EXPECT_EQ(r.slope(3), -0.7f);
    // Going from three to four points sets loop and end anew. Merely shifting the old indices
    // would have left the end at 1 and put the loop at 3.
    EXPECT_EQ(r.loop(), 1);
    EXPECT_EQ(r.end(), 2);
    EXPECT_EQ(view->nearestPoint(), 2);

    tap(view->pointFor(5, 0.5f));
    EXPECT_EQ(env(0).segments(), 4) << "nothing is inserted right of the last point";
}

TEST_F(EnvelopeViewTest, NoInsertAtSixtyFourPoints) {
    for (int count : {64, 65, 1000000}) {
        fillEven(env(0), 64);
        // The count goes straight into the part, past the record, because 65 and a million can
        // only come from a stored sound. It must also stay as it was: a refused insert does not
        // tidy it.
        part().cENV_SEGMENTS = count;
        show();
        view->setInsertDeleteMode(true);
        // Time 10.5 lies between two points whose levels are 0.2 and 0.8. At level 0.5 the tap is
        // about 100 pixels away from both, well outside the 16 pixel radius, so it asks for an
        // insert and not for a delete.
        tap(view->pointFor(10.5f, 0.5f));
        EXPECT_EQ(part().cENV_SEGMENTS, count) << count;
        // The same call made directly, which shows that the limit is kept by the insert itself and
        // not just by the touch handling.
        EXPECT_FALSE(view->_Insert(10.5f, 0.5f, 10)) << count;
    }
}

TEST_F(EnvelopeViewTest, DeletesOnlyInnerPointsOfEnvelopesAboveThreePoints) {
    // Envelope 2 on its own grid is used because its point 0 can be picked, unlike that of
    // envelope 1; the case that taps point 0 needs this.
    setFree(1);
    view->setPage(1);
    view->setInsertDeleteMode(true);
    const struct {
        int points, index, left;
    } cases[] = {{3, 1, 3}, {5, 0, 5}, {5, 4, 5}, {5, 2, 4}};
    for (const auto& c : cases) {
        // Filled afresh for each case, so that no case depends on what the one before deleted.
        fillEven(env(1), c.points);
        show();
        tap(at(c.index));
        EXPECT_EQ(env(1).segments(), c.left) << c.points << " points, point " << c.index;
    }
    // The last case removed point 2 of 0..4 (loop 1, end 3): the end follows its point.
    const EnvelopeRecord r = env(1);
    EXPECT_EQ(r.time(2), 3.0f);
    EXPECT_EQ(r.loop(), 1);
    EXPECT_EQ(r.end(), 2);
}

TEST_F(EnvelopeViewTest, InsertModeNeverMakesANegativeTime) {
    setEnvelope(0, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 2, 1);
    show();
    view->setEditOffset(-1.0f);  // scrolled left of the start
    view->setInsertDeleteMode(true);
    // The fitted axis is 2 wide and scrolled to -1..1, so a tap at -0.6 is inside the view. The
    // insert is carried out, as the count of 4 shows, but the new point's time may not go below 0.
    tap(view->pointFor(-0.6f, 0.5f));
    const EnvelopeRecord r = env(0);
    ASSERT_EQ(r.segments(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_GE(r.time(k), 0.0f) << k;
}

TEST_F(EnvelopeViewTest, HitRadiusIsSixteenPointsInInsertModeAndWideOtherwise) {
    setFree(1);
    view->setPage(1);
    const struct {
        bool insert;
        double distance;
        bool hit;
    } cases[] = {{true, 15, true}, {true, 17, false}, {false, 126, true}, {false, 127, false}};
    for (const auto& c : cases) {
        // Written again for each case, because a miss in insert mode adds a point and would change
        // the envelope for the next one.
        setEnvelope(1, {{0, 0, 0}, {2, 0.5f, 0}, {4, 0, 0}}, 2, 1);
        show();
        view->setInsertDeleteMode(c.insert);
        // Straight up from the point, so the distance is the vertical offset alone. The pairs 15
        // and 17, and 126 and 127, enclose the radius of each mode.
        tap(at(1) - QPointF(0, c.distance));
        EXPECT_EQ(view->nearestPoint() == 1, c.hit) << c.insert << " at " << c.distance;
    }
}

TEST_F(EnvelopeViewTest, PointZeroIsSelectableOnlyOnEnvelopesTwoToFour) {
    setFree(1);
    for (int page : {0, 1}) {
        view->setPage(unsigned(page));
        // Point 1 is half the axis away, 336 pixels, which is beyond even the wide hit radius. A
        // tap on point 0 of envelope 1 therefore finds no neighbour to select instead and leaves
        // the -1 from SetUp.
        setEnvelope(page, {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}}, 2, 1);
        show();
        tap(at(0));
        EXPECT_EQ(view->nearestPoint(), page == 0 ? -1 : 0) << page;
    }
}

// Point 1 is dragged from time 1 to 2.5. With FIX it stops at its neighbour's time, 2, and the
// others stay; without it points 2 and 3 move by the same 1.5, to 3.5 and 4.5. The level follows
// the finger in both cases.
TEST_F(EnvelopeViewTest, FixStopsAtTheNextPointAndSlideMovesTheRest) {
    const struct {
        int fix;
        float t1, t2, t3;
    } cases[] = {{1, 2, 2, 3}, {0, 2.5f, 3.5f, 4.5f}};
    for (const auto& c : cases) {
        setEnvelope(0, {{0, 0, 0}, {1, 1, 0}, {2, 0.5f, 0}, {3, 0, 0}}, 1, 2, 0, c.fix);
        show();
        drag(at(1), {view->pointFor(2.5f, 0.6f)});
        const EnvelopeRecord r = env(0);
        EXPECT_NEAR(r.time(1), c.t1, 1e-4) << c.fix;
        EXPECT_NEAR(r.time(2), c.t2, 1e-4) << c.fix;
        EXPECT_NEAR(r.time(3), c.t3, 1e-4) << c.fix;
        EXPECT_NEAR(r.level(1), 0.6f, 1e-4) << c.fix;
    }
}

TEST_F(EnvelopeViewTest, AGestureThatStartsSidewaysIsNoEditYet) {
    setEnvelope(0, {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}, 2, 1, 0, 1);
    show();
    const QPointF p = at(1);
    // The first move goes 40 across and only 5 down and is not taken as an edit; the second, 40
    // across and 20 down, is.
    drag(p, {p + QPointF(40, 5), p + QPointF(40, 20)});
    // The whole distance from the touch's start counts once the edit begins, not just the part
    // since the refused move. With 672 pixels for a span of 3, 40 pixels are about 0.179.
    EXPECT_NEAR(env(0).time(1), 1.0f + 40 * 3.0f / 672, 1e-4) << "the second move, steep enough, is taken";
    // Levels 0 to 1 cover the view's height less 40 and a twelfth of it, about 348.7 pixels, so 20
    // pixels down lower the level by about 0.057.
    EXPECT_NEAR(env(0).level(1), 1.0f - 20 / (424 - 40 - 424 / 12.0), 1e-4);
    const float before = env(0).time(1);
    drag(at(1), {at(1) + QPointF(40, 5)});
    EXPECT_EQ(env(0).time(1), before);
}

TEST_F(EnvelopeViewTest, WithoutItsOwnGridEnvelopeTwoMovesEnvelopeOnesTimes) {
    setFree(0);
    setEnvelope(0, {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}, 2, 1);
    // A marker that no edit here would produce: if the view read or wrote envelope 2's own times,
    // the 9 would show in the drag or be gone afterwards.
    for (float& t : part().cENV2_TIME) t = 9.0f;
    // Set directly, since setEnvelope on page 0 fills envelope 1's levels only and each envelope
    // keeps its own.
    part().cENV2_LEVEL[0] = 0.0f;
    part().cENV2_LEVEL[1] = 0.5f;
    part().cENV2_LEVEL[2] = 0.0f;
    view->setPage(1);
    show();
    drag(at(1), {view->pointFor(2, 0.8f)});

    EXPECT_NEAR(part().cENV_TIME[1], 2.0f, 1e-4);
    EXPECT_NEAR(part().cENV_TIME[2], 4.0f, 1e-4) << "slide moves the later points of the shared grid";
    EXPECT_EQ(part().cENV2_TIME[1], 9.0f) << "its own grid is not used";
    EXPECT_NEAR(part().cENV2_LEVEL[1], 0.8f, 1e-4);
    EXPECT_EQ(part().cENV1_LEVEL[1], 1.0f) << "levels stay each envelope's own";
}

TEST_F(EnvelopeViewTest, InsertAndDeleteOnTheSharedGridMoveEveryFollowingEnvelope) {
    setFree(0);
    part().cENV4_FREE = 1;
    setEnvelope(0, {{0, 0, 0}, {1, 1, -0.5f}, {2, 0.5f, 0}, {3, 0, 0}}, 1, 2);
    // Rising levels make a shift visible: after the insert behind point 1, index 3 must hold 0.2,
    // which was at index 2, and the delete brings it back there.
    for (int k = 0; k < 4; ++k) part().cENV3_LEVEL[k] = 0.1f * float(k);
    part().cENV4_LEVEL[2] = 0.7f;
    view->setPage(1);
    show();
    // The last argument is the point to insert after, so the new one gets index 2.
    ASSERT_TRUE(view->_Insert(1.5f, 0.9f, 1));
    EXPECT_EQ(part().cENV_SEGMENTS, 5);
    EXPECT_EQ(part().cENV_TIME[2], 1.5f);
    EXPECT_EQ(part().cENV2_LEVEL[2], 0.9f);
    EXPECT_EQ(part().cENV1_LEVEL[3], 0.5f) << "envelope 1's points moved up";
    EXPECT_EQ(part().cENV3_LEVEL[3], 0.2f) << "and those of envelope 3, which follows it";
    EXPECT_EQ(part().cENV4_LEVEL[2], 0.7f) << "envelope 4 has its own grid";
    EXPECT_EQ(env(0).loop(), 1);
    // With four points to start from the indices simply follow their points: the end moves from 2
    // to 3, and the loop at 1 lies before the insertion and stays.
    EXPECT_EQ(env(0).end(), 3);
    ASSERT_TRUE(view->_Delete(2));
    EXPECT_EQ(part().cENV_SEGMENTS, 4);
    EXPECT_EQ(part().cENV3_LEVEL[2], 0.2f);
    EXPECT_EQ(env(0).end(), 2);
}

// Dragging a handle up by a tenth of the height changes the slope by 0.2, as slopes -1 to 1 span
// the full height. On a rising segment the upper corner is slope -1, on a falling one it is slope
// 1, so the sign turns round. A flat segment has no height to bend in and keeps 0.
TEST_F(EnvelopeViewTest, HandlesBendRisingAndFallingSegmentsButNotFlatOnes) {
    const struct {
        float from, into, slope;
    } cases[] = {{0, 1, -0.2f}, {1, 0, 0.2f}, {0.5f, 0.5f, 0}};
    for (const auto& c : cases) {
        setEnvelope(0, {{0, c.from, 0}, {2, c.into, 0}, {4, 0, 0}}, 2, 1);
        show();
        // The points are 336 pixels apart, so the handle is at least 168 from either one and
        // outside their hit radius of 126. The touch thus takes the handle and not a point.
        const QPointF handle = EnvelopeView::segmentHandle(at(0), at(1), 0);
        drag(handle, {handle - QPointF(0, 0.1 * view->activeRect().height())});
        EXPECT_NEAR(env(0).slope(1), c.slope, 1e-4) << c.from << " to " << c.into;
    }
}

TEST_F(EnvelopeViewTest, TheTimeBarZoomsWithinItsRangeAndScrollsUpToItsEnd) {
    setEnvelope(0, {{0, 0, 0}, {1, 1, 0}, {4, 0, 0}}, 2, 1);
    show();
    // Noted before the zoom, because zooming must move the offset along with the scale to keep
    // this time under the finger.
    const float before = view->timeAt(300);
    touches.begin(1, {300, 410});
    touches.move(1, {300, 420});
    // Moving down by 10 pixels multiplies the span by e to the 0.1, from 4 to about 4.42, so equal
    // distances zoom by equal factors.
    EXPECT_NEAR(view->editScale(), 4 * std::exp(0.1f), 1e-4);
    EXPECT_NEAR(view->timeAt(300), before, 1e-4) << "the time under the finger stays";
    touches.move(1, {300, 4000});
    EXPECT_EQ(view->editScale(), EnvelopeView::kMaxEditScale);
    touches.move(1, {300, -4000});
    EXPECT_EQ(view->editScale(), EnvelopeView::kMinEditScale);
    touches.end(1, {300, -4000});

    // The zoom above ended at the smallest span, so scale and offset are put back before scrolling
    // is measured.
    view->setEditScale(4);
    view->setEditOffset(0);
    drag({600, 410}, {{100, 410}});
    // 500 pixels to the left at 4 per 672 pixels scroll by about 2.98.
    EXPECT_NEAR(view->editOffset(), 500 * 4.0f / 672, 1e-4);
    drag({600, 410}, {{-1e7, 410}});
    // The offset is the left edge, so it stops one visible span short of the end of the time
    // range.
    EXPECT_EQ(view->editOffset(), EnvelopeView::kMaxEditScale - 4);
    drag({100, 410}, {{1e6, 410}});
    EXPECT_LT(view->editOffset(), 0.0f) << "scrolling left has no bound";
}

TEST_F(EnvelopeViewTest, TheReadOutsTrackTimeLevelAndSlopeAndTheSwitchesToggle) {
    setEnvelope(0, {{0, 0, 0}, {1, 0.5f, 0.1f}, {3, 0, 0}}, 2, 1, 0, 1);
    show();
    // Selected in the synth directly: the read-outs act on the selected point, and no touch on the
    // curve is needed to choose it.
    synth().m_iNearestPoint = 1;
    drag({view->infoColumn(6) + 5, 10}, {{view->infoColumn(6) + 5, -10}});
    // A pixel upwards adds 0.01 to the level, so 20 pixels take it from 0.5 to 0.7. The slope
    // moves at the same rate, 10 pixels for 0.1.
    EXPECT_NEAR(env(0).level(1), 0.7f, 1e-5);
    drag({view->infoColumn(8) + 5, 10}, {{view->infoColumn(8) + 5, 0}});
    EXPECT_NEAR(env(0).slope(1), 0.2f, 1e-5);
    drag({view->infoColumn(4) + 5, 10}, {{view->infoColumn(4) + 5, -90}});
    // Time moves by 0.003 of the visible span per pixel, so it gets finer when zoomed in: 100
    // pixels at a span of 3 add 0.9.
    EXPECT_NEAR(env(0).time(1), 1 + 100 * 0.003f * 3, 1e-5);
    drag({view->infoColumn(4) + 5, 10}, {{view->infoColumn(4) + 5, -900}});
    EXPECT_EQ(env(0).time(1), 3.0f) << "FIX keeps it before the next point";

    tap({5, 10});
    EXPECT_EQ(env(0).fix(), 0);
    tap({view->infoColumn(1) + 5, 10});
    EXPECT_EQ(env(0).sync(), 1);
    // The snap step is worked out while drawing, so the view has to be drawn after the switch to
    // sync before it can be read.
    show();
    EXPECT_FLOAT_EQ(view->quantTime(), 0.0625f) << "the sync ruler sets the snap step";
}

TEST_F(EnvelopeViewTest, PresetAD) {
    view->menuItemSelected(menuRow(0), 108);
    const EnvelopeRecord r = env(0);
    ASSERT_EQ(r.segments(), 3);
    // Compared exactly, since a preset's numbers are stored as they stand, without scaling or
    // snapping.
    EXPECT_EQ(r.time(0), 0.0f);
    EXPECT_EQ(r.time(1), 0.022409f);
    EXPECT_EQ(r.time(2), 2.06348f);
    EXPECT_EQ(r.level(1), 1.0f);
    EXPECT_EQ(r.slope(2), -0.72973f);
    EXPECT_EQ(r.loop(), 2);
    EXPECT_EQ(r.end(), 1);
    EXPECT_EQ(r.sync(), 0);
    // A preset only asks for a fit; the next drawing carries it out and ends the axis at the last
    // point's time.
    EXPECT_TRUE(view->firstDrawPending());
    show();
    EXPECT_FLOAT_EQ(view->editScale(), 2.06348f);
}

TEST_F(EnvelopeViewTest, EveryPresetHasItsShapeAndOrderedTimes) {
    const struct {
        int number, points, sync, loop, end;
        float loopSlope;
    } cases[] = {
        {1, 4, 0, 2, 2, 0},    {2, 4, 0, 1, 2, 0},    {3, 5, 0, 3, 3, 0},     {4, 35, 1, 1, 33, -0.424657f},
        {5, 9, 0, 1, 7, -0.589041f}, {51, 34, 1, 1, 32, 0}, {52, 34, 0, 1, 32, 0}, {53, 34, 1, 1, 32, 0},
        {54, 11, 0, 1, 9, 0},  {55, 20, 1, 1, 18, -0.305556f}, {56, 34, 1, 1, 32, 0}, {57, 34, 1, 1, 32, 0},
        {58, 11, 1, 1, 9, 0},  {59, 34, 1, 1, 32, 0}, {60, 34, 1, 1, 32, 0},
    };
    // The presets are put on the same envelope one after another with no reset between, so each
    // must overwrite what the last one left. After preset 5 with its loop slope of -0.589041, for
    // example, 51 has to bring it back to 0.
    for (const auto& c : cases) {
        view->menuItemSelected(menuRow(c.number), 108);
        const EnvelopeRecord r = env(0);
        EXPECT_EQ(r.segments(), c.points) << c.number;
        EXPECT_EQ(r.sync(), c.sync) << c.number;
        EXPECT_EQ(r.loop(), c.loop) << c.number;
        EXPECT_EQ(r.end(), c.end) << c.number;
        EXPECT_EQ(r.loopSlope(), c.loopSlope) << c.number;
        for (int k = 1; k < r.segments(); ++k) EXPECT_LE(r.time(k - 1), r.time(k)) << c.number << " point " << k;
        for (int k = 0; k < r.segments(); ++k) {
            EXPECT_GE(r.level(k), 0.0f) << c.number;
            EXPECT_LE(r.level(k), 1.0f) << c.number;
        }
    }
    // "16th": pairs on every sixteenth, 0 then 1, and its particular slopes.
    view->preset(4);
    const EnvelopeRecord r = env(0);
    // Points 2k and 2k + 1 share the time k * 0.125. For 32 and 33 k is 16, which gives 2.0, and
    // point 34 begins the next pair at 2.125.
    EXPECT_EQ(r.time(32), 2.0f);
    EXPECT_EQ(r.time(33), 2.0f);
    EXPECT_EQ(r.time(34), 2.125f);
    EXPECT_EQ(r.level(33), 1.0f);
    EXPECT_EQ(r.slope(1), -0.643836f);
    EXPECT_EQ(r.slope(18), -0.509452f);
    EXPECT_EQ(r.slope(20), -0.506849f);
    EXPECT_EQ(r.slope(21), 0.0f);

    const EnvelopeRecord::Content before = r.content();
    // 6 falls in the gap between the presets 1 to 5 and 51 to 60, and an unknown value must leave
    // the envelope as it is.
    view->menuItemSelected(menuRow(6), 108);  // no preset has this value
    EXPECT_EQ(env(0).segments(), before.segments);
}

TEST_F(EnvelopeViewTest, CopyOnOneEnvelopeViewPastesIntoAnother) {
    setFree(1);
    setEnvelope(2, {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}, 2, 1);
    // Both views lie on the same spot, which does no harm here because the menu picks are passed
    // to them directly and not by touch.
    auto* other = page.addSubview(std::make_unique<EnvelopeView>(kFrame, 2u));
    page.setEngineAllSubviews(engine.get());
    // 1002 pastes and 1001 copies. SetUp emptied the clipboard, which all envelope views share, so
    // this first paste has nothing to bring in.
    other->menuItemSelected(menuRow(1002), 108);
    EXPECT_EQ(env(2).segments(), 3) << "nothing was copied yet";

    view->preset(5);
    view->menuItemSelected(menuRow(1001), 108);
    other->menuItemSelected(menuRow(1002), 108);
    const EnvelopeRecord::Content a = env(0).content(), b = env(2).content();
    EXPECT_EQ(b.segments, 9);
    EXPECT_EQ(b.times, a.times);
    EXPECT_EQ(b.levels, a.levels);
    EXPECT_EQ(b.slopes, a.slopes);
    EXPECT_EQ(b.loop, a.loop);
    EXPECT_EQ(b.end, a.end);
    EXPECT_EQ(b.loopSlope, a.loopSlope);
    // The paste changed the length of envelope 3, so the receiving view has to fit its axis again;
    // the copying view is not concerned.
    EXPECT_TRUE(other->firstDrawPending());
}

TEST_F(EnvelopeViewTest, TheMenuSwitchOpensTheEnvelopeMenuAnchoredToIt) {
    tap({view->menuSwitchX() + 10, 10});
    ASSERT_EQ(host.popovers.size(), 1u);
    const auto& popover = host.popovers.front();
    EXPECT_EQ(popover.content->page(0)->title(), QString("Envelopes"));
    EXPECT_TRUE(popover.content->isToolbarHidden());
    // The popover hangs on the page rather than on the envelope view, so its rectangle is in page
    // coordinates. They match the switch's own numbers because the view sits at the page's origin.
    EXPECT_EQ(popover.anchor.sourceView, &page);
    EXPECT_EQ(popover.anchor.sourceRect,
              QRectF(view->menuSwitchX(), 0, view->switchWidth(), view->switchHeight()));
    EXPECT_FALSE(view->insertDeleteMode());

    // Its rows come back to the view, and the menu stays open for the next pick.
    auto* menu = dynamic_cast<MenuTableController*>(popover.content->page(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->menuID(), 108);
    EXPECT_EQ(menu->view(), view);
    // Picked through the controller as a tap on the second row would do; preset 1 has four points,
    // ending at 4.08134.
    menu->rowSelected(0, 1);  // "ADR"
    EXPECT_EQ(env(0).segments(), 4);
    EXPECT_EQ(env(0).time(3), 4.08134f);
    // A pick does not close the menu, so several presets can be tried in a row.
    EXPECT_EQ(host.dismissals, 0);
}

TEST_F(EnvelopeViewTest, TheMenuOutlivesItsViewAndThenPicksNothing) {
    // Touches on the page pass by the open menu; one that closes the envelope's dialog takes
    // the view along at the next layout, while the menu stays open.
    setEnvelope(0, {{0, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}}, 1, 1);
    tap({view->menuSwitchX() + 10, 10});
    ASSERT_EQ(host.popovers.size(), 1u);
    auto& popover = host.popovers.front();
    auto* menu = dynamic_cast<MenuTableController*>(popover.content->page(0));
    ASSERT_NE(menu, nullptr);
    view->removeFromSuperview();
    // The fixture's helpers go through this pointer, so it is cleared as soon as the view is gone;
    // from here on only the part is looked at.
    view = nullptr;

    // The menu does not keep the view alive and sees by itself that it has gone, which is why the
    // next pick can come to nothing instead of reaching a destroyed view.
    EXPECT_EQ(menu->view(), nullptr);
    menu->rowSelected(0, 1);  // "ADR"
    EXPECT_EQ(env(0).segments(), 3);
    EXPECT_EQ(env(0).time(1), 0.5f);
    // Asserted first, since calling an empty callback would end the test with an exception. The
    // call itself only has to return, although the view that opened the menu no longer exists.
    ASSERT_TRUE(popover.anchor.dismissed);
    popover.anchor.dismissed();
}

TEST_F(EnvelopeViewTest, RedrawsEveryFiftiethOfASecondWhileShownFromAFifthOfASecondOn) {
    // Setting up has already asked for redraws, so counts are taken as differences from here on.
    const int atStart = view->displayRequests();
    clock.advance(0.15);
    EXPECT_EQ(view->displayRequests(), atStart);
    clock.advance(0.1);  // 0.2 s: the loop starts, then runs every 0.05 s
    const int running = view->displayRequests();
    EXPECT_GE(running - atStart, 1);
    clock.advance(0.5);
    // One redraw per 0.05 s makes ten in half a second; the tolerance of one covers a tick falling
    // on the edge of the interval.
    EXPECT_NEAR(view->displayRequests() - running, 10, 1);
    // Hiding the view must stop the requests altogether, so the count is compared exactly and
    // without tolerance.
    view->setHidden(true);
    const int hidden = view->displayRequests();
    clock.advance(0.5);
    EXPECT_EQ(view->displayRequests(), hidden);
}

TEST_F(EnvelopeViewTest, SoundingVoicesShowWhereTheirEnvelopeIs) {
    setEnvelope(0, {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}, 2, 1);
    show();
    // Voice 0 halfway through segment 2 at level 0.5: time 2.
    CEngineMORV& s = synth();
    s.iVSVoiceMuteCounter[0] = 0;
    s.vi[0].cEG_CURSEG_I = 2;
    s.vi[0].cEG_MODTICKS_I = 0;
    // The voice's place is the tick's share of its segment: 500 of 1000 is half of the way from
    // time 1 to time 3, which gives 2.
    s.vi[0].cEG_MODTICKE_I = 1000;
    s.vi[0].cEG_MODTICK_I = 500;
    s.vi[0].cEG1_V_I = 0.5f;
    const QPointF dot = view->pointFor(2.0f, 0.5f);
    EXPECT_EQ(show().pixelColor(dot.toPoint()), QColor(0, 0, 255)) << "voice 0's colour";
    // A mute counter of 0 marks a voice as sounding, so this puts all of them on the drawing at
    // once.
    for (int& counter : s.iVSVoiceMuteCounter) counter = 0;
    show();  // all 128 voices: the walk ends after the last
}

// Stored sounds come from outside: no count, index or time of theirs may hang the editor or
// reach past the lists, whatever is done with it.
TEST_F(EnvelopeViewTest, AHostileEnvelopeIsShownAndEditedSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int segments;
        float loop, end, time, level;
    };
    const Case cases[] = {
        {"no points", 0, 0, 0, 1, 0.5f},
        {"65 points", 65, 1, 2, 1, 0.5f},
        {"a million points", 1000000, 1, 2, 1, 0.5f},
        {"a negative count", -5, 1, 2, 1, 0.5f},
        {"loop beyond end", 4, 50, 2, 1, 0.5f},
        {"indices not numbers", 4, nan, -inf, 1, 0.5f},
        {"times not numbers", 8, 1, 6, nan, 0.5f},
        {"endless times", 8, 1, 6, inf, nan},
        {"huge times", 8, 1, 6, 1e30f, 7},
    };
    // Page 0 runs on the shared grid and page 1, with setFree(1), on its own, so both sets of
    // lists get the bad values.
    for (int page : {0, 1}) {
        setFree(page);
        view->setPage(unsigned(page));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EnvelopeRecord r = env(page);
            // All 64 points are filled whatever the count claims. Points 1, 4, 7 and so on get the
            // bad time among ordinary ones, odd points the bad level, and points 2, 6, 10 and so
            // on a slope that is no number.
            for (int k = 0; k < EnvelopeRecord::kPoints; ++k) {
                r.setTime(k, k % 3 == 1 ? c.time : float(k));
                r.setLevel(k, k % 2 ? c.level : 0.0f);
                r.setSlope(k, k % 4 == 2 ? nan : 0.3f);
            }
            r.setLoopSlope(nan);
            // Count, loop and end are put into both envelopes directly, as the record's setters
            // are not the way a stored sound comes in.
            part().cENV_SEGMENTS = part().cENV2_SEGMENTS = c.segments;
            part().cENV_LOOP = part().cENV2_LOOP = c.loop;
            part().cENV_END = part().cENV2_END = c.end;
            // A selection beyond the 64 points, which drawing and the read-outs must cope with
            // before any touch has chosen a real one.
            synth().m_iNearestPoint = 100;
            view->preset(-1);
            show();
            // Offsets this large swallow the span when added to it in a float, so ruler lines that
            // advance by adding a step could stop advancing.
            for (float offset : {0.0f, -1e30f, 1e30f}) {
                view->setEditOffset(offset);
                show();
            }
            view->setEditOffset(0);
            for (QPointF p : {QPointF(100, 200), QPointF(400, 100), QPointF(600, 380)}) {
                drag(p, {p + QPointF(5, 40), p + QPointF(-30, -80)});
                drag({view->infoColumn(6) + 5, 10}, {{view->infoColumn(6) + 5, -40}});
                drag({view->infoColumn(4) + 5, 10}, {{view->infoColumn(4) + 5, -40}});
                view->setInsertDeleteMode(true);
                // Two taps on one spot in insert mode: the first may add or remove a point, and
                // the second then meets the result.
                tap(p);
                tap(p);
                view->setInsertDeleteMode(false);
            }
            drag({300, 410}, {{300, 380}, {300, 500}});
            // 3e9 is more than a 32-bit int can hold, so positions this far out also try any
            // conversion of coordinates to whole pixels.
            drag({300, 410}, {{3e9, 410}, {-3e9, -3e9}});
            view->copy_clipboard();
            view->paste_clipboard();
            show();
            // Getting here without a hang or a crash is the main result; the count, read through
            // the record, must in addition lie within the list.
            EXPECT_GE(env(page).segments(), 0);
            EXPECT_LE(env(page).segments(), EnvelopeRecord::kPoints);
        }
    }
}
