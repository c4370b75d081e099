// The module editor's sliders: the panel slider's track and speed law, a drag that starts at
// the value it finds, the side rule, the absolute slider's bevel and lines, its channel
// binding, MIDI learn and cancelled touches.
#include "moduleeditor/GUISlider.h"
#include "moduleeditor/ViewSlider.h"
#include "ui/moduleeditor/ControlFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {
// Adds a ready-made panel slider and a short way to read the engine's value to the shared control
// fixture. Its default rectangle puts the centre line at x 136, where most touches below land.
class Sliders : public ControlTest {
  protected:
    // A 72 x 180 panel slider at (100, 100).
    GUISlider* guiSlider(int id = kPitch) { return add(std::make_unique<GUISlider>(id, QRectF(100, 100, 72, 180))); }
    float pitch() { return engine->getValue(kPitch); }
};
}  // namespace

TEST_F(Sliders, PanelSliderTrackAndDragLength) {
    GUISlider* s = guiSlider();
    // The numbers hang together: the bevel is 4 % of the width, 72 x 0.04 = 2.88, and the track
    // from 18 to 180 less one bevel leaves 162 - 2.88 = 159.12 to drag over. Positions start half
    // a bevel into the track, at 18 + 1.44 = 19.44.
    EXPECT_FLOAT_EQ(s->bevel().width(), 2.88);
    EXPECT_FLOAT_EQ(s->dragLength(), 159.12f);
    EXPECT_EQ(s->trackRect(), QRectF(31.5, 18, 9, 162));
    EXPECT_DOUBLE_EQ(s->activeRect().y(), 19.44);
    EXPECT_DOUBLE_EQ(s->getPosFrom(0.5f).y(), 19.44 + 0.5 * 159.12f);
}

TEST_F(Sliders, PanelSliderSpeedLawAndNoJumpOnTouch) {
    struct Case {
        double seconds;
        float factor;
    };
    GUISlider* s = guiSlider();
    // The same 50 points are 10, 1000 and 5000 points a second. At 0.03 the value rises by 50 x
    // 0.03 / 159.12, about 0.009; at 1.02 it reaches about 0.82; at 2.0 it would pass 1 and is
    // held there.
    for (const Case c : {Case{5.0, 0.03f}, Case{0.05, 1.02f}, Case{0.01, 2.0f}}) {
        engine->setValue(kPitch, 0.5f, false);
        touches.begin(1, {136, 150});
        EXPECT_EQ(pitch(), 0.5f) << "touching changes nothing";
        EXPECT_EQ(s->startValue(), 0.5f) << "the drag starts exactly at the value";
        clock.advance(c.seconds);
        touches.move(1, {136, 100});  // 50 points up
        EXPECT_FLOAT_EQ(s->speedFactor(), c.factor);
        EXPECT_NEAR(pitch(), std::min(1.0f, 0.5f + 50 * c.factor / s->dragLength()), 1e-5);
        touches.end(1, {136, 100});
        clock.advance(1.0);
    }
}

TEST_F(Sliders, PanelSliderSideRuleAndCancel) {
    GUISlider* s = guiSlider();
    engine->setValue(kPitch, 0.5f, false);
    touches.begin(1, {104, 150});  // 4 points from the left edge of 72
    // inDragging() is what separates a side touch from one on the track. The value follows the
    // finger in both cases.
    EXPECT_FALSE(s->inDragging());
    clock.advance(0.05);
    touches.move(1, {104, 140});
    EXPECT_GT(pitch(), 0.5f) << "a side touch still moves the value";
    touches.end(1, {104, 140});
    clock.advance(1.0);
    touches.begin(1, {136, 150});
    EXPECT_TRUE(s->inDragging());
    touches.cancel(1);
    EXPECT_FALSE(s->inDragging());
}

TEST_F(Sliders, PanelSliderReportsEachStepWithTheEnginesValue) {
    ParameterControl::setHostGestureReports(true);
    guiSlider();
    engine->setValue(kPitch, 0.5f, false);
    touches.begin(1, {136, 150});
    clock.advance(0.05);
    touches.move(1, {136, 100});
    touches.end(1, {136, 100});
    // One report for the touch, one for the single move and one for the release. The middle one
    // carries the value the engine holds after the step.
    ASSERT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(std::get<2>(host.reports[0]), int(kGestureBegin));
    EXPECT_EQ(host.reports[1], std::make_tuple(kPitch, pitch(), int(kGestureChange)));
    EXPECT_EQ(std::get<2>(host.reports[2]), int(kGestureEnd));
}

TEST_F(Sliders, AbsoluteSliderFollowsTheFingerAndDrawsAmountLines) {
    ViewSlider* s = add(std::make_unique<ViewSlider>(kPitch, QString(), QRectF(100, 100, 30, 200)));
    // The slider makes itself 10 taller than the 200 it was given.
    EXPECT_EQ(s->frame().height(), 210);
    EXPECT_FLOAT_EQ(s->dragLength(), 191);
    const QSizeF bevel = s->bevelSize();
    touches.begin(1, {115, 150});
    // The value runs from the bottom up, so a quarter of the way down is 1 - 0.25 = 0.75. Half the
    // bevel is added because its centre follows the finger.
    touches.move(1, {115, 100 + bevel.height() / 2 + 191 * 0.25});  // the bevel's centre a quarter down
    EXPECT_NEAR(pitch(), 0.75f, 1e-5);
    EXPECT_DOUBLE_EQ(s->getPosFrom(0.75f).y(), 191 * 0.25 + 3);

    // At 0.5 a single line two points below the centre; above, lines from the centre up.
    const std::vector<float> atHalf = s->amountLines(0.5f);
    ASSERT_EQ(atHalf.size(), 1u);
    // A line is a share of the drag length counted from the bottom; (1 - line) x 191 + 1 turns it
    // into a y position.
    EXPECT_NEAR((1 - atHalf[0]) * 191 + 1, 0.5 * 191 + 1 + 2, 1e-3);
    // Six points above the centre make three steps of two points, which with the starting line
    // gives four. The extra 1e-4 keeps rounding from losing the last line.
    EXPECT_EQ(s->amountLines(0.5f + 3 * 2 / 191.0f + 1e-4f).size(), 4u);
}

TEST_F(Sliders, ChannelBindsOnlySynthParameters) {
    ViewSlider* s = add(std::make_unique<ViewSlider>(0x10, QString(), QRectF(0, 0, 30, 100)));
    s->setChannel(3);
    EXPECT_EQ(s->parameter(), 0x300010);
    // 0x200010 already names a module in its upper bits, so the channel does not replace it.
    ViewSlider* other = add(std::make_unique<ViewSlider>(0x200010, QString(), QRectF(0, 0, 30, 100)));
    other->setChannel(3);
    EXPECT_EQ(other->parameter(), 0x200010);
}

TEST_F(Sliders, LearnedControllerTextOfSliders) {
    GUISlider* s = guiSlider(kStored);
    RootView::setMidiEdit(true);
    touches.begin(1, {136, 150});
    touches.end(1, {136, 150});
    // The touch makes the slider the one that learns; the next controller message then binds to
    // it.
    EXPECT_EQ(map().getLearningObject(), s->midiLearnControl());
    EXPECT_FALSE(s->inDragging()) << "a touch that only learns leaves the page free to scroll";
    map().setValue(0.0f, 74, 1);
    // The channel is shown counting from 1, so channel 1 reads 02, and the controller number is
    // padded to three digits.
    EXPECT_EQ(s->midiOverlayText(), "02.074");
    // Now bound, the same controller sets the parameter in the engine.
    map().setValue(0.25f, 74, 1);
    EXPECT_FLOAT_EQ(engine->getValue(kStored), 0.25f);
}
