// The spectrum bars: band edges by the sample rate, the transform's scale, the bar levels and
// their fall, the display loop, and a teardown that leaves the synth with nothing of the view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/iEngine.h"
#include "moduleeditor/ViewBand.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui::test;

namespace {

class ViewBandTest : public ::testing::Test {
  protected:
    ManualClock clock;
    EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

constexpr float kSilentLevel = (-7.0f - 0.1f) * 0.4f;  // log10 of the 1e-7 floor

std::vector<float> sine(int bin, float amplitude) {
    std::vector<float> s(ViewBand::kFrame);
    for (int n = 0; n < ViewBand::kFrame; ++n)
        s[size_t(n)] = amplitude * float(std::sin(2 * M_PI * bin * n / double(ViewBand::kFrame)));
    return s;
}

TEST(ViewBandEdges, BandsEndAtTheirBinAndNeverPassTheLast) {
    const struct {
        double rate;
        int band;
        int end;
    } cases[] = {
        {44100, 0, 2},                       // 100 Hz over 43.07 Hz bins
        {44100, 39, 324},                    // about 14 kHz
        {48000, 39, 297}, {22050, 39, 512},  // would be 648
        {8000, 25, 303},  {8000, 30, 512},   // would be 571
        {8000, 0, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewBand::bandEnd(c.band, c.rate), c.end) << c.rate << " " << c.band;
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 27000.0})
        for (int b = 0; b < ViewBand::kBars; ++b) EXPECT_LE(ViewBand::bandEnd(b, rate), ViewBand::kBins);
}

TEST_F(ViewBandTest, TransformIsDoubledAndPacksNyquistIntoBinZero) {
    ViewBand view(QRectF(0, 0, 400, 200));
    std::vector<float> s(ViewBand::kFrame);
    for (int n = 0; n < ViewBand::kFrame; ++n) s[size_t(n)] = 1.0f + ((n & 1) ? -0.5f : 0.5f);
    view.calculateSpectrum(s.data());
    EXPECT_NEAR(view.outReal(0), 2048.0f, 1e-2);       // DC 1
    EXPECT_NEAR(view.outImaginary(0), 1024.0f, 1e-2);  // Nyquist 0.5
    EXPECT_NEAR(view.outReal(1), 0.0f, 1e-2);
}

TEST_F(ViewBandTest, BarsJumpUpToAPeakAndFallTwoPercentPerTick) {
    ViewBand view(QRectF(0, 0, 400, 200));
    const int bin = 100;
    int band = 0;
    while (ViewBand::bandEnd(band, SAMPLERATE) <= bin) ++band;

    const std::vector<float> silence(ViewBand::kFrame, 0.0f);
    view.calculateSpectrum(silence.data());
    for (int i = 0; i < ViewBand::kBars; ++i) EXPECT_FLOAT_EQ(view.magnitude(i), kSilentLevel * 0.02f);

    // A unit sine on a bin: 512 in the transform, doubled to 1024.
    const std::vector<float> tone = sine(bin, 1.0f);
    view.calculateSpectrum(tone.data());
    const float peak = (std::log10(1024.0f) - 0.1f) * 0.4f;
    EXPECT_NEAR(view.magnitude(band), peak, 1e-4);
    EXPECT_LT(view.magnitude(band - 1), 0.0f);

    view.calculateSpectrum(silence.data());
    EXPECT_NEAR(view.magnitude(band), peak + (kSilentLevel - peak) * 0.02f, 1e-4);
}

TEST_F(ViewBandTest, BarGeometry) {
    ViewBand view(QRectF(0, 0, 400, 200));
    const struct {
        int bar;
        float level;
        QRectF rect;
    } cases[] = {
        {3, 0.5f, {30, 100, 8, 100}},
        {0, 2.0f, {0, 0, 8, 200}},
        {39, -1.0f, {390, 200, 8, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(view.getRectFromIndex(c.bar, c.level), c.rect) << c.bar;
    EXPECT_EQ(view.getPosFrom(0.25f), QPointF(0, 150));
    EXPECT_EQ(view.getIndexFrom({105, 7}), 10 + 0x1400000);
}

TEST_F(ViewBandTest, DisplayLoopListensWhileShownAndTheSynthKeepsItsFrame) {
    auto view = std::make_unique<ViewBand>(QRectF(0, 0, 400, 200));
    view->setHidden(true);
    view->setEngine(engine.get());
    clock.advance(0.3);
    EXPECT_EQ(engine->m_MORV.fftBuffer.load(), nullptr);  // hidden: no work

    view->setHidden(false);
    std::fill(std::begin(engine->m_MORV.fftFrame), std::end(engine->m_MORV.fftFrame), 0.0f);
    clock.advance(0.021);
    EXPECT_EQ(engine->m_MORV.fftBuffer.load(), engine->m_MORV.fftFrame);
    EXPECT_LT(view->magnitude(0), 0.0f);
    EXPECT_EQ(view->bar(0)->frame().height(), 0.0);

    // Gone, the view leaves the synth with its own frame and no listener; rendering goes on.
    view.reset();
    EXPECT_EQ(engine->m_MORV.fftBuffer.load(), nullptr);
    float left[64], right[64];
    engine->renderHostBuffer(left, right, 64);
}

}  // namespace
