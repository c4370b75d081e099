// The module editor's knobs: the dial's arcs, the speed-scaled drag, the first-move and side
// rules, double taps and what reaches the host, MIDI learn, and cancelled touches.
#include <cmath>

#include "moduleeditor/GUIKnob.h"
#include "moduleeditor/ViewKnob.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
constexpr double kPi = M_PI;

// Puts the two knob kinds at places that do not overlap, so a touch reaches just one of them even
// when both are on the page. Most tests bind them to kPitch, whose default is 0.5, and read the
// result back from the engine.
class Knobs : public ControlTest {
  protected:
    // A view knob of radius 40 round (200, 200) and a panel knob in (400, 100, 100, 120).
    ViewKnob* viewKnob(int id = kPitch) { return add(std::make_unique<ViewKnob>(id, QPointF(200, 200), 40, false)); }
    GUIKnob* guiKnob(int id = kPitch) { return add(std::make_unique<GUIKnob>(id, QRectF(400, 100, 100, 120), false)); }

    // Lands at `from`, waits `seconds` and moves by `by`.
    void drag(QPointF from, QPointF by, double seconds) {
        // The touch stays down afterwards, so the caller must end it. The clock step sets the
        // speed the knob sees: 30 points in 0.375 seconds is 80 points per second.
        touches.begin(1, from);
        clock.advance(seconds);
        touches.move(1, from + by);
    }
    float pitch() { return engine->getValue(kPitch); }
};
}  // namespace

// The dial sweeps 3π/2 from the lower left, so the angle is 3π/4 + v · 3π/2. With y pointing down,
// v = 0.5 lands on 3π/2, the top of the dial, which is where bipolar arcs start.
TEST(KnobGeometry, ValueAngleStubsArcsAndWidthsPerKind) {
    EXPECT_DOUBLE_EQ(knobValueAngle(0), 3 * kPi / 4);
    EXPECT_DOUBLE_EQ(knobValueAngle(0.5), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(knobValueAngle(1), 9 * kPi / 4);

    struct Case {
        KnobKind kind;
        bool bipolar;
        double v;
        KnobArc background, value;
        double ringWidth, valueWidth;
    };
    const double r = 40;
    // A bipolar value below the middle gives an arc that runs from the value up to the top, so
    // `from` stays the smaller angle: v = 0.25 is 3π/4 + 3π/8 = 9π/8. The panel kind draws its
    // value arc narrower than its ring, 7.2 against 12 at radius 40; the view kind uses 6.4 for
    // both.
    const Case cases[] = {
        // unipolar at 0: a 0.02 rad stub at the lower left
        {KnobKind::View, false, 0, {3 * kPi / 4 - 0.02, 9 * kPi / 4 + 0.02}, {3 * kPi / 4, 3 * kPi / 4 + 0.02}, 6.4, 6.4},
        {KnobKind::View, false, 1, {3 * kPi / 4 - 0.02, 9 * kPi / 4 + 0.02}, {3 * kPi / 4, 9 * kPi / 4}, 6.4, 6.4},
        // bipolar at 0.5: a 0.06 rad stub at the top; elsewhere from the top to the value
        {KnobKind::View, true, 0.5, {3 * kPi / 4, 9 * kPi / 4}, {3 * kPi / 2 - 0.03, 3 * kPi / 2 + 0.03}, 6.4, 6.4},
        {KnobKind::View, true, 0.25, {3 * kPi / 4, 9 * kPi / 4}, {9 * kPi / 8, 3 * kPi / 2}, 6.4, 6.4},
        {KnobKind::GUI, true, 1, {3 * kPi / 4 - 0.05, 9 * kPi / 4 + 0.05}, {3 * kPi / 2, 9 * kPi / 4}, 12, 7.2},
        {KnobKind::GUI, false, 0.5, {3 * kPi / 4 - 0.05, 9 * kPi / 4 + 0.05}, {3 * kPi / 4, 3 * kPi / 2}, 12, 7.2},
    };
    for (const Case& c : cases) {
        // The ring radius is 36 for a knob radius of 40, whichever kind is drawn.
        const KnobDrawing d = knobDrawing(c.kind, c.bipolar, r, c.v);
        SCOPED_TRACE(testing::Message() << int(c.kind) << " bipolar " << c.bipolar << " v " << c.v);
        EXPECT_DOUBLE_EQ(d.ringRadius, 36);
        EXPECT_NEAR(d.background.from, c.background.from, 1e-12);
        EXPECT_NEAR(d.background.to, c.background.to, 1e-12);
        EXPECT_NEAR(d.value.from, c.value.from, 1e-12);
        EXPECT_NEAR(d.value.to, c.value.to, 1e-12);
        EXPECT_NEAR(d.ringWidth, c.ringWidth, 1e-12);
        EXPECT_NEAR(d.valueWidth, c.valueWidth, 1e-12);
    }
}

TEST_F(Knobs, PlacementOfEachKind) {
    // The width is 2 x (40 + 4) = 88. The frame starts at y 160 and the middle lies 40 below its
    // top, so the dial's centre is at (200, 200) in the window.
    ViewKnob* v = viewKnob();
    EXPECT_EQ(v->frame(), QRectF(156, 160, 88, 96));  // pad: 2 x (2 x 4 + 40) high
    EXPECT_EQ(v->midPoint(), QPointF(44, 40));
    EXPECT_EQ(v->dragLength(), 300);
    // Reframing moves the top to 156 and the middle to 44, so the centre stays at (200, 200)
    // although the frame itself shifts by 4 points.
    v->reFrame2MidPoint(QPointF(200, 200), 40);
    EXPECT_EQ(v->frame(), QRectF(156, 156, 88, 96));
    EXPECT_EQ(v->midPoint(), QPointF(44, 44));

    GUIKnob* g = guiKnob();
    EXPECT_DOUBLE_EQ(g->knobRadius(), 35);
    EXPECT_EQ(g->midPoint(), QPointF(50, 60));
    EXPECT_EQ(g->dragLength(), 600);
    // Turning fine resolution on and off again is not neutral: the drag length goes from 600 to
    // 3000 and stays there.
    g->setHiRes(true);
    g->setHiRes(false);
    EXPECT_EQ(g->dragLength(), 3000) << "leaving fine resolution keeps the fine drag";
}

TEST_F(Knobs, SpeedFactorScalesTheDragAndTheValueStopsAtTheEnds) {
    struct Case {
        float start;
        double dy, seconds;
        float expected, factor;
    };
    // The change is points x factor / drag length, with 300 for the view knob. The slow drag gives
    // 30 x 0.5625 / 300 = 0.05625, the fast one 30 x 2 / 300 = 0.2. From 0.95 or 0.05 the fast
    // drag would pass the end, so the value is held at 1 or 0.
    const Case cases[] = {
        {0.5f, -30, 0.375, 0.55625f, 0.5625f},  // 80 points per second
        {0.5f, -30, 0.075, 0.7f, 2.0f},         // 400 points per second: the factor tops out at 2
        {0.5f, 30, 0.075, 0.3f, 2.0f},          // downward lowers it alike
        {0.95f, -30, 0.075, 1.0f, 2.0f},
        {0.05f, 30, 0.075, 0.0f, 2.0f},
    };
    ViewKnob* knob = viewKnob();
    for (const Case& c : cases) {
        engine->setValue(kPitch, c.start, false);
        drag({200, 200}, {0, c.dy}, c.seconds);
        EXPECT_NEAR(pitch(), c.expected, 1e-5) << c.start << " by " << c.dy;
        EXPECT_FLOAT_EQ(knob->speedFactor(), c.factor);
        touches.end(1, {200, 200 + c.dy});
        clock.advance(1.0);  // no double tap between cases
    }
}

TEST_F(Knobs, FirstMoveRulePerKind) {
    struct Case {
        QPointF move;
        bool viewTakes, guiTakes;
    };
    // The first case separates the kinds: 10 points up is exactly half of the 20 sideways, which
    // the panel knob accepts and the view knob refuses. At 5 points up both refuse.
    const Case cases[] = {{{20, -10}, false, true}, {{20, -5}, false, false}, {{5, -20}, true, true}};
    for (const Case& c : cases) {
        // Both knobs exist during the first pass of this inner loop. Each is taken off the page at
        // the end of its own pass, so the next case starts with a fresh pair.
        for (ParameterKnob* knob : {static_cast<ParameterKnob*>(viewKnob()), static_cast<ParameterKnob*>(guiKnob())}) {
            const bool takes = knob->kind() == KnobKind::View ? c.viewTakes : c.guiTakes;
            // Starting from a known value lets any difference from 0.5 count as a move that was
            // taken.
            engine->setValue(kPitch, 0.5f, false);
            const QPointF centre = knob->convertToWindow(knob->midPoint());
            drag(centre, c.move, 0.1);
            SCOPED_TRACE(testing::Message() << "kind " << int(knob->kind()) << " move " << c.move.x() << "," << c.move.y());
            EXPECT_EQ(pitch() != 0.5f, takes);
            // A touch at the centre claims the drag as soon as it lands, so false here means the
            // refused first move gave it back.
            EXPECT_EQ(knob->inDragging(), takes);
            EXPECT_EQ(knob->isFirstMove(), !takes) << "an ignored first move leaves the test pending";
            touches.end(1, centre);
            clock.advance(1.0);
            knob->removeFromSuperview();
        }
    }
}

TEST_F(Knobs, PanelKnobTouchedNearItsSidesTurnsWithoutClaimingTheDrag) {
    GUIKnob* knob = guiKnob();
    engine->setValue(kPitch, 0.5f, false);
    // The value still rises, so inDragging() tells whether the knob has claimed the drag, not
    // whether it is turning.
    drag({410, 160}, {0, -30}, 0.1);  // 10 points from the left edge of a 100-point frame
    EXPECT_FALSE(knob->inDragging());
    EXPECT_GT(pitch(), 0.5f);
    touches.end(1, {410, 130});
    clock.advance(1.0);
    // At the middle of the frame the claim is made on touch down, before any move.
    touches.begin(1, {450, 160});
    EXPECT_TRUE(knob->inDragging());
}

TEST_F(Knobs, DoubleTapResetsAndTheDragGoesOnFromTheResetValue) {
    ParameterControl::setHostGestureReports(true);
    struct Case {
        bool view;
        float reportedAtSecondTouch;
    };
    // The kinds differ in what the host hears when the second touch begins: the view knob reports
    // the old value, 0.9, and the panel knob the one already reset, 0.5. The engine holds 0.5 in
    // both cases by then.
    for (const Case c : {Case{true, 0.9f}, Case{false, 0.5f}}) {
        host.reports.clear();
        ParameterKnob* knob = c.view ? static_cast<ParameterKnob*>(viewKnob()) : guiKnob();
        const QPointF centre = knob->convertToWindow(knob->midPoint());
        engine->setValue(kPitch, 0.9f, false);
        tapAt(centre);
        // Close enough to the first tap to count as a double tap; the one-second waits elsewhere
        // are there to prevent that. The reset happens when the second touch lands, not when it
        // lifts.
        clock.advance(0.2);
        touches.begin(1, centre);
        EXPECT_FLOAT_EQ(pitch(), 0.5f) << "the default";
        ASSERT_FALSE(host.reports.empty());
        EXPECT_EQ(host.reports.back(), std::make_tuple(kPitch, c.reportedAtSecondTouch, int(kGestureBegin)));
        clock.advance(0.375);
        touches.move(1, centre + QPointF(0, -30));
        // Again 80 points per second, so the factor is 0.5625. The step is 0.05625 for the view
        // knob (300 points) and 0.028125 for the panel knob (600 points), which makes the sums
        // 0.55625 and 0.528125. A drag that kept its old start would end near 0.9 instead.
        const float step = 30 * 0.5625f / knob->dragLength();
        EXPECT_NEAR(pitch(), 0.5f + step, 1e-5) << "not from the value before the reset";
        touches.end(1, centre);
        // The view knob closes its gesture; the panel knob reports no end.
        EXPECT_EQ(std::get<2>(host.reports.back()), c.view ? int(kGestureEnd) : int(kGestureChange));
        knob->removeFromSuperview();
        clock.advance(1.0);
    }
}

TEST_F(Knobs, TheAppReportsNoGestures) {
    viewKnob();
    // Gesture reports to the host are not switched on in this test, unlike the ones around it, so
    // the page is the only listener.
    drag({200, 200}, {0, -30}, 0.1);
    touches.end(1, {200, 170});
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(page.gestures.size(), 3u) << "the page still hears begin, move and end";
}

TEST_F(Knobs, CancelledTouchGivesTheDragBackAndEndsTheGesture) {
    ParameterControl::setHostGestureReports(true);
    ViewKnob* knob = viewKnob();
    touches.begin(1, {200, 200});
    ASSERT_TRUE(knob->inDragging());
    touches.cancel(1);
    EXPECT_FALSE(knob->inDragging());
    // Begin and end only: no move came between them, and a cancel closes the gesture just as a
    // lift does.
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(std::get<2>(host.reports.back()), int(kGestureEnd));

    // Only the drag claim is checked for the panel knob, as it reports no gesture end to the host.
    GUIKnob* panelKnob = guiKnob();
    touches.begin(1, {450, 160});
    ASSERT_TRUE(panelKnob->inDragging());
    touches.cancel(1);
    EXPECT_FALSE(panelKnob->inDragging());
}

TEST_F(Knobs, LearnedControllerMovesTheWholeRangeAndFollowsTheParameter) {
    GUIKnob* knob = guiKnob(kStored);
    knob->setValueRange(2.0);
    RootView::setMidiEdit(true);
    touches.begin(1, {450, 160});  // in MIDI-edit mode a touch learns and changes nothing
    touches.end(1, {450, 160});
    EXPECT_EQ(map().getLearningObject(), knob->midiLearnControl());
    // The first message after the touch makes the assignment. Channels count from 0 here and from
    // 1 in the overlay, so channel 2 reads "ch3".
    map().setValue(0.3f, 7, 2);  // controller 7 on the third channel is learned
    EXPECT_EQ(knob->midiOverlayText(), "ch3::cc07");
    // Draining the queue here also keeps the count below exact: the next pump must find the redraw
    // and nothing else.
    morv::MainQueue::shared().pump();  // the map's save of what it learned

    // The range of 2.0 scales the controller: 0.5 x 2.0 = 1.0.
    map().setValue(0.5f, 7, 2);
    EXPECT_FLOAT_EQ(engine->getValue(kStored), 1.0f) << "half the controller's travel is half the knob's turn";
    const int before = knob->displayRequests();
    EXPECT_EQ(morv::MainQueue::shared().pump(), 1) << "the redraw runs on the main thread";
    EXPECT_GT(knob->displayRequests(), before);

    // Bound to another id, the knob leaves the old id's controller behind.
    knob->setParameter(kPitch);
    // Set to 0 first, so that a full-travel message still reaching the old id would show.
    engine->setValue(kStored, 0.0f, false);
    map().setValue(1.0f, 7, 2);
    EXPECT_FLOAT_EQ(engine->getValue(kStored), 0.0f);
    EXPECT_EQ(map().parameterAt(2, 7), kStored) << "the assignment itself stays";
}

TEST_F(Knobs, RebindingOrGoingAwayUnbindsOnlyItsOwnSlots) {
    // Two knobs of one id; the later one holds the id's learned controller.
    map().learnControllerForObject(nullptr, kStored);
    // Assigns controller 20 on the first channel to kStored while no control is bound, so the
    // registrations below decide who holds it.
    map().setValue(0.1f, 20, 0);
    GUIKnob* first = guiKnob(kStored);
    ViewKnob* second = viewKnob(kStored);
    first->registerMIDILearn();
    second->registerMIDILearn();
    ASSERT_EQ(map().objectAt(0, 20), second->midiLearnControl());
    // Both ways of letting go are tried on the knob that no longer holds the slot. Clearing by id
    // instead of by owner would unbind the second knob here.
    first->setParameter(kPitch);
    first->removeFromSuperview();
    EXPECT_EQ(map().objectAt(0, 20), second->midiLearnControl()) << "the other knob of the id keeps its controller";
}
