/*
 * Drives GUIOscilloscope with a hand-advanced clock and an engine whose output lines and peaks the
 * tests write directly. Some tests ask the scope for its computed points, sample indices and
 * alpha; others render it and take the strongest alpha in the image. The timed tests step the
 * clock past the 1 s start of the redraw loop, then follow the redraw requests and the count of
 * showing scopes that the synth reads.
 */
#include <gtest/gtest.h>

#include "editor/GUIOscilloscope.h"
#include "engine/iEngine.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// Scopes are handed the engine as a raw pointer, so a test declares its Fixture before them and
// the engine outlives them.
struct Fixture {
    test::ManualClock clock;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();

    // Fills the buffer that readBufferNo selects at the time of the call; after a switch of that
    // index the line would have to be filled again.
    void fillLine(int line, float value) {
        auto& synth = engine->m_MORV;
        for (float& s : synth.moduleOutBuffer[synth.readBufferNo][line]) s = value;
    }
    void setPeaks(float left, float right) {
        engine->peakMasterL.store(left);
        engine->peakMasterR.store(right);
    }
    std::unique_ptr<GUIOscilloscope> scope(QRectF frame, bool stereo) {
        auto s = stereo ? std::make_unique<GUIOscilloscope>(22, 23, nullptr, frame)
                        : std::make_unique<GUIOscilloscope>(22, nullptr, frame);
        s->setEngineAllSubviews(engine.get());
        return s;
    }
};

int maxAlpha(const QImage& image) {
    int a = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) a = std::max(a, qAlpha(image.pixel(x, y)));
    return a;
}
}  // namespace

TEST(Oscilloscope, TracesFadeWithTheOutputPeaks) {
    // The values fit 100 times the sum of the peaks, capped at 1: 0.0025 + 0.0025 gives 0.5, and
    // 0.3 + 0 is far past the cap.
    EXPECT_EQ(GUIOscilloscope::traceAlpha(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(GUIOscilloscope::traceAlpha(0.0025f, 0.0025f), 0.5f);
    EXPECT_EQ(GUIOscilloscope::traceAlpha(0.3f, 0.0f), 1.0f);

    Fixture f;
    f.fillLine(22, 0.5f);
    auto scope = f.scope(QRectF(0, 0, 200, 100), true);
    f.setPeaks(0, 0);
    EXPECT_EQ(maxAlpha(renderViewToImage(*scope)), 0) << "a silent engine shows nothing";
    f.setPeaks(0.3f, 0.3f);
    // Full brightness is measured, not taken as 255, so the half-bright check compares with what
    // the trace really reaches.
    const int full = maxAlpha(renderViewToImage(*scope));
    EXPECT_GT(full, 0);
    f.setPeaks(0.0025f, 0.0025f);
    EXPECT_NEAR(maxAlpha(renderViewToImage(*scope)), full * 0.5, 2) << "half bright at a peak sum of 0.005";
}

TEST(Oscilloscope, StereoAndMonoTracesSpaceAndTurnTheirPointsDifferently) {
    Fixture f;
    f.fillLine(22, 2.0f);
    auto stereo = f.scope(QRectF(0, 0, 112, 100), true);  // W 100, H 88 at (6, 6)
    auto mono = f.scope(QRectF(0, 0, 112, 100), false);

    const auto s = stereo->tracePoints(22, true);
    ASSERT_GE(s.size(), 3u);
    // The first point sits on the left edge, the second at 9, and from there stereo steps by 2 up
    // to 105.
    EXPECT_EQ(s[0].x(), 6);
    EXPECT_EQ(s[1].x(), 6 + 1 + 2);
    EXPECT_EQ(s[2].x(), 6 + 1 + 4);
    EXPECT_EQ(s.back().x(), 6 + 1 + 98);
    // The middle is 6 + 88 / 2 = 50. In stereo a sample of 2 moves the point 11 down to 61; in
    // mono it moves 22 up to 28.
    EXPECT_EQ(s[1].y(), 6 + 44 + 22 * 0.5) << "a positive sample draws below the middle";

    const auto m = mono->tracePoints(22, false);
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[1].x(), 6 + 1 + 2);
    EXPECT_EQ(m[2].x(), 6 + 1 + 3);
    EXPECT_EQ(m.size(), 98u) << "one point per point of the width";
    EXPECT_EQ(m[1].y(), 6 + 44 * (1 - 0.5)) << "and above the middle in one trace";

    f.fillLine(22, 0.0009f);
    EXPECT_EQ(mono->tracePoints(22, false)[1].y(), 6 + 44) << "tiny samples count as zero";
}

TEST(Oscilloscope, SampleIndexTruncatesTowardZeroAndWideWindowsStayInBounds) {
    // A floor would turn a value just below zero into -1, outside the buffer; truncation gives 0.
    EXPECT_EQ(GUIOscilloscope::sampleIndex(1, 2000), 0) << "just below zero reads the first sample";
    EXPECT_EQ(GUIOscilloscope::sampleIndex(1, 101), 4);
    EXPECT_EQ(GUIOscilloscope::sampleIndex(99, 101), 505);

    Fixture f;
    f.fillLine(22, 1.0f);
    f.setPeaks(1, 1);
    auto wide = f.scope(QRectF(0, 0, 20000, 60), false);
    EXPECT_EQ(wide->tracePoints(22, false).size(), 19986u);
    EXPECT_GT(maxAlpha(renderViewToImage(*wide)), 0);

    auto narrow = f.scope(QRectF(0, 0, 15, 60), true);
    EXPECT_TRUE(narrow->tracePoints(22, true).empty()) << "15 points or less draw nothing";
}

TEST(Oscilloscope, RedrawsEveryTwentiethOfASecondWhileItsPageShows) {
    Fixture f;
    View page(QRectF(0, 0, 300, 200));
    auto* scope = page.addSubview(f.scope(QRectF(0, 0, 200, 100), true));
    const int start = scope->displayRequests();
    f.clock.advance(0.99, 0.001);
    EXPECT_EQ(scope->displayRequests(), start) << "the loop starts after 1 s";
    f.clock.advance(0.51, 0.001);
    // Redraws fall at 1.00 s, 1.05 s and so on to 1.50 s, which makes 11.
    EXPECT_NEAR(scope->displayRequests() - start, 11, 1);

    page.setHidden(true);
    const int hidden = scope->displayRequests();
    f.clock.advance(0.5, 0.001);
    EXPECT_EQ(scope->displayRequests(), hidden) << "a hidden page stops the redraws";
    page.setHidden(false);
    f.clock.advance(0.11, 0.001);
    // 0.11 s holds two periods of 0.05 s, so a loop that kept running has asked at least twice.
    EXPECT_GT(scope->displayRequests(), hidden + 1) << "but not the loop";
}

// The synth taps the voice it follows only while some scope shows: each scope counts itself in
// while its page shows and out when it hides or goes.
TEST(Oscilloscope, CountsItselfAmongTheSynthsScopeViewsWhileItsPageShows) {
    Fixture f;
    const CEngineMORV& synth = f.engine->m_MORV;
    View page(QRectF(0, 0, 300, 200));
    auto* scope = page.addSubview(f.scope(QRectF(0, 0, 200, 100), true));
    auto other = f.scope(QRectF(0, 0, 100, 60), false);  // a module panel's, with no page
    EXPECT_EQ(synth._scopeVoice(), -1) << "no scope has shown yet";
    f.clock.advance(1.1, 0.001);
    EXPECT_EQ(synth.m_scopeViews.load(), 2);
    EXPECT_EQ(synth._scopeVoice(), synth.m_iLastVoice);
    page.setHidden(true);
    f.clock.advance(0.1, 0.001);
    EXPECT_EQ(synth.m_scopeViews.load(), 1) << "a hidden page counts out";
    page.setHidden(false);
    f.clock.advance(0.1, 0.001);
    EXPECT_EQ(synth.m_scopeViews.load(), 2);
    // No clock step follows: destroying the scope has to lower the count at once.
    other.reset();
    EXPECT_EQ(synth.m_scopeViews.load(), 1) << "a scope that goes counts out";
    page.setHidden(true);
    f.clock.advance(0.1, 0.001);
    EXPECT_EQ(synth._scopeVoice(), -1);

    // Handed another engine, a showing scope counts itself in there.
    auto second = std::make_unique<CEngine>();
    page.setHidden(false);
    f.clock.advance(0.1, 0.001);
    EXPECT_EQ(synth.m_scopeViews.load(), 1);
    scope->setEngineAllSubviews(second.get());
    f.clock.advance(0.1, 0.001);
    EXPECT_EQ(second->m_MORV.m_scopeViews.load(), 1);
    // The second engine is declared after page and so is destroyed before it; the scope has to let
    // go of it first.
    scope->setEngineAllSubviews(nullptr);
}

TEST(Oscilloscope, ATapScalesToTheLargestSampleAndBack) {
    Fixture f;
    f.fillLine(22, 0.4f);
    f.fillLine(23, -0.2f);
    auto scope = f.scope(QRectF(0, 0, 100, 60), true);
    scope->tap();
    EXPECT_FLOAT_EQ(scope->yscale(), 2.0f);
    scope->tap();
    EXPECT_EQ(scope->yscale(), 1.0f);
    f.fillLine(22, 0.0f);
    f.fillLine(23, 0.0f);
    scope->tap();
    EXPECT_EQ(scope->yscale(), 1.0f) << "silence leaves the scale";
}
