// The equalizer editor: its curves come from the engine's equalizer, its handles map to and
// from the normalised values, and pan and pinch write the edited timbre's equalizer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/iEngine.h"
#include "moduleeditor/EQView.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using morv::ui::GestureState;
using namespace morv::ui::test;

namespace {

class ViewTracker : public EngineViewDelegate {
  public:
    int updates = 0;
    void updateView() override { ++updates; }
};

class EQViewTest : public ::testing::Test {
  protected:
    static constexpr double W = 500, H = 250;
    void SetUp() override {
        engine->setViewController(&tracker);
        view.setEngine(engine.get());
        RootView::setFXPage(2);
    }
    void TearDown() override { RootView::setFXPage(0); }
    float value(int id) { return engine->getValue(id); }

    ManualClock clock;
    EditorWindow window;
    ViewTracker tracker;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    EQView view{QRectF(0, 0, W, H)};
};

TEST_F(EQViewTest, AllGainsAtTheMiddleGiveAFlatCurveOnTheZeroLine) {
    for (int id : {EQView::kLoGain, EQView::kMidGain, EQView::kHiGain}) engine->setValue(id, 0.5f, false);
    view.update();
    const auto& points = view.pointsOverall();
    ASSERT_EQ(points.size(), size_t(EQView::kLocations));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x(), W * double(i) / 101.0);
        EXPECT_NEAR(points[i].y(), H / 2, 1e-3) << i;
    }
    EXPECT_DOUBLE_EQ(view.frequencyLocations().front(), 20.0);
    EXPECT_NEAR(view.frequencyLocations().back(), 20000.0, 1e-9);
}

TEST_F(EQViewTest, MagnitudeResponseReadsTheCoefficientsInTransferOrder) {
    // Two-tap average: 1 at DC, 1/sqrt 2 at a quarter of the rate, 0 at Nyquist.
    const EQView::Coeffs average{0.5f, 0.5f, 0, 0, 0};
    EXPECT_NEAR(EQView::performMagnitudeResponse(average, 48000, 0), 1.0, 1e-9);
    EXPECT_NEAR(EQView::performMagnitudeResponse(average, 48000, 12000), std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(EQView::performMagnitudeResponse(average, 48000, 24000), 0.0, 1e-7);
    // One pole at 0.5: 1/(1 - 0.5) at DC.
    EXPECT_NEAR(EQView::performMagnitudeResponse({1, 0, 0, -0.5f, 0}, 48000, 0), 2.0, 1e-7);

    // The engine's mid band at +7.5 dB answers 7.5 dB at its centre frequency.
    engine->setValue(EQView::kMidGain, 0.6875f, false);
    engine->setValue(EQView::kMidFreq, 0.5f, false);
    view.update();
    const double centre = std::pow(10.0, 1.90309 * 0.5 + 2.0);
    const CBiQuad& mid = engine->m_MORV.effectHost(0)->m_EQ.m_MidFilter[0];
    const double m = EQView::performMagnitudeResponse({mid.m_a0, mid.m_a1, mid.m_a2, mid.m_a3, mid.m_a4},
                                                      SAMPLERATE, centre);
    EXPECT_NEAR(20 * std::log10(m), 7.5, 0.01);
    // ... and the mid curve peaks at that height: 7.5 dB is 0.3 of the view above the middle.
    double top = H;
    for (QPointF p : view.pointsMID()) top = std::min(top, p.y());
    EXPECT_NEAR(top, H * (1 - 20.0 / 25), 0.02 * H);
}

TEST_F(EQViewTest, HandleInversesClampToTheirTravel) {
    const struct {
        double x;
        float lo, mid, hi;
    } cases[] = {
        {0, 0, 0, 0},
        {W, 1, 1, EQView::kHiFreqTop},  // the high handle never reaches 1
        {W * (0.005 + 0.99 * 0.3), 0.5f, float((0.3 - 0.23) / 0.63), 0},
        {W * (0.005 + 0.99 * 0.7), 1, float((0.7 - 0.23) / 0.63), 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(view.getXValueLOFrom({c.x, 0}), c.lo, 1e-6) << c.x;
        EXPECT_NEAR(view.getXValueMIDFrom({c.x, 0}), c.mid, 1e-6) << c.x;
        EXPECT_NEAR(view.getXValueHIFrom({c.x, 0}), c.hi, 1e-6) << c.x;
    }
    EXPECT_EQ(view.getXValueHIFrom({W, 0}), 0.99999994f);
    EXPECT_EQ(view.getYValueFrom({0, -10}), 1.0f);
    EXPECT_EQ(view.getYValueFrom({0, H + 10}), 0.0f);
    EXPECT_NEAR(view.getYValueFrom({0, H / 2}), 0.5, 1e-6);

    // Handles: r = W/H keeps a margin of 0.005 W at top and bottom.
    engine->setValue(EQView::kLoFreq, 0.0f, false);
    engine->setValue(EQView::kLoGain, 1.0f, false);
    engine->setValue(EQView::kHiFreq, 1.0f, false);
    engine->setValue(EQView::kHiGain, 0.0f, false);
    EXPECT_NEAR(view.getLoShelfPoint().x(), 0.1 * W, 1e-9);
    EXPECT_NEAR(view.getLoShelfPoint().y(), 0.005 * W, 1e-9);
    EXPECT_NEAR(view.getHiShelfPoint().x(), 0.9 * W, 1e-9);
    EXPECT_NEAR(view.getHiShelfPoint().y(), H - 0.005 * W, 1e-9);
}

TEST_F(EQViewTest, PanFollowsTheNearestHandleAndTheMidBandOnATie) {
    // Both handles at the left end of their travel lie on whole points, so the tie is exact.
    engine->setValue(EQView::kLoFreq, 0.0f, false);
    engine->setValue(EQView::kMidFreq, 0.0f, false);
    const QPointF lo = view.getLoShelfPoint(), mid = view.getMidPoint();
    view.panning(GestureState::Began, (lo + mid) / 2);
    EXPECT_TRUE(view.followsMid());
    EXPECT_FALSE(view.followsLo());
    EXPECT_TRUE(view.inEdit());

    // Each call moves the followed band's frequency and gain.
    view.panning(GestureState::Changed, {W, 0});
    EXPECT_EQ(value(EQView::kMidFreq), 1.0f);
    EXPECT_EQ(value(EQView::kMidGain), 1.0f);
    EXPECT_EQ(value(EQView::kLoFreq), 0.0f);

    // The end sets nothing, clears the gesture and tells the view controller.
    view.panning(GestureState::Ended, {0, H});
    EXPECT_EQ(value(EQView::kMidFreq), 1.0f);
    EXPECT_FALSE(view.inEdit());
    EXPECT_FALSE(view.followsMid());
    EXPECT_EQ(tracker.updates, 1);

    view.panning(GestureState::Began, view.getHiShelfPoint() + QPointF(3, 0));
    EXPECT_TRUE(view.followsHi());
    view.panning(GestureState::Changed, {W + 40, H / 2});
    EXPECT_EQ(value(EQView::kHiFreq), 0.99999994f);
}

TEST_F(EQViewTest, DraggingAHandleWithAFingerMovesItsBand) {
    morv::ui::TouchDispatcher touches(view);
    const QPointF lo = view.getLoShelfPoint();
    touches.begin(1, lo);
    touches.move(1, lo + QPointF(0, -20));
    touches.move(1, lo + QPointF(-30, -40));
    EXPECT_TRUE(view.followsLo());
    EXPECT_NEAR(value(EQView::kLoFreq), view.getXValueLOFrom(lo + QPointF(-30, -40)), 1e-6);
    EXPECT_GT(value(EQView::kLoGain), 0.6f);
    touches.end(1, lo + QPointF(-30, -40));
    EXPECT_FALSE(view.inEdit());
}

TEST_F(EQViewTest, PinchScalesTheMidQWithinItsRange) {
    engine->setValue(EQView::kMidQ, 0.4f, false);
    view.pinching(GestureState::Began, 0.5);
    EXPECT_FLOAT_EQ(value(EQView::kMidQ), 0.6f);
    EXPECT_TRUE(view.followsMid());
    EXPECT_TRUE(view.inEdit());
    for (int i = 0; i < 10; ++i) view.pinching(GestureState::Changed, 0.5);
    EXPECT_EQ(value(EQView::kMidQ), EQView::kPinchQTop);

    // A wide spread in one step would make the value negative: it stops at the floor, from
    // where pinching in still raises it.
    view.pinching(GestureState::Changed, 3.0);
    EXPECT_EQ(value(EQView::kMidQ), EQView::kPinchQFloor);
    view.pinching(GestureState::Changed, 0.5);
    EXPECT_FLOAT_EQ(value(EQView::kMidQ), 1.5f * EQView::kPinchQFloor);
    view.pinching(GestureState::Ended, 1.0);
    EXPECT_FALSE(view.inEdit());
    EXPECT_EQ(tracker.updates, 1);

    // A value of 0 from elsewhere is no trap either.
    engine->setValue(EQView::kMidQ, 0.0f, false);
    view.pinching(GestureState::Began, 0.9);
    EXPECT_GT(value(EQView::kMidQ), 0.0f);
}

TEST_F(EQViewTest, HidesItselfWhenTheEffectPageShowsAnotherEffect) {
    renderViewToImage(view);
    EXPECT_FALSE(view.isHidden());
    RootView::setFXPage(5);
    renderViewToImage(view);
    EXPECT_TRUE(view.isHidden());
}

}  // namespace
