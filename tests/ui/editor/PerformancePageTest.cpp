// The performance page driven with touches: which star a drag takes, what it writes into
// the two timbres and what it reports to the view controller in each program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "editor/MainView.h"
#include "engine/iEngine.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// One call to the controller, kept in order of arrival. b stays 0 for a plain parameter report and
// carries y for an XY report.
struct Report {
    bool xy;
    int id;
    float a, b;
};

class RecordingController : public EngineViewDelegate {
  public:
    std::vector<Report> reports;
    void updateParam(int id, float value, uint64_t, int eventType) override {
        EXPECT_EQ(eventType, 0);
        reports.push_back({false, id, value, 0});
    }
    void updateXYParam(int id, float x, float y, uint64_t, int eventType) override {
        EXPECT_EQ(eventType, 0);
        reports.push_back({true, id, x, y});
    }
};

constexpr float kTop = 50;  // the menu bar's band above the page (at scale 1)

// A window with the page under a band, as both programs lay it out.
struct Page {
    // Members are built in the order of their declaration, so the window exists before root and
    // the page lay themselves out. At 1024 x 768 the page runs from y = 50 to 499.2 and is 449.2
    // points high.
    explicit Page(EditorProgram program, float width = 1024, float height = 768)
        : window(width), root(QRectF(0, 0, width, height)) {
        const float u = width / 1024.0f;
        page = root.addSubview(
            std::make_unique<MainView>(QRectF(0, kTop * u, width, height * 0.65f - kTop * u), program, 7));
        engine->setViewController(&controller);
        page->setEngineAllSubviews(engine.get());
    }
    // Spreads the stars along the middle of the page, far from each other.
    void spreadStars() {
        // At width 1024 the centres lie 0.17 x 974 = 165.58 points apart, so a grab 15 points off
        // still finds its own star nearest.
        for (int n = 0; n < StarHandle::kStars; ++n) page->updateStar(n, 0.08f + 0.17f * n, 0.5f);
    }
    QPointF inRoot(QPointF pagePoint) const { return pagePoint + page->frame().topLeft(); }
    // A drag that grabs at `grab` (page points), passes the slop sideways and ends at `to`.
    void drag(QPointF grab, QPointF to) {
        touches.begin(1, inRoot(grab));
        // The star is taken here and keeps its distance from the finger, which is why fingerFor
        // adds 15 to x and nothing to y.
        touches.move(1, inRoot(grab + QPointF(15, 0)));
        touches.move(1, inRoot(to));
        touches.end(1, inRoot(to));
    }
    // Where the finger must go, having grabbed a star 15 points right of its centre, for the
    // star's values to become (x, y).
    QPointF fingerFor(float x, float y) const {
        // The centre travels between margins of 25 x scale. At 1024 x 768, x = 0.25 gives 25 +
        // 0.25 x 974 + 15 = 283.5, and y = 0.6 gives 25 + 0.6 x 399.2 = 264.52.
        const float u = RootView::uiscale();
        const double w = page->frame().width(), h = page->frame().height();
        return {25 * u + x * (w - 50 * u) + 15, 25 * u + y * (h - 50 * u)};
    }
    float dryWet(int timbre) {
        auto& synth = engine->m_MORV;
        // The host index counts from rrprog; the timbre number alone would read another host
        // whenever rrprog is not 0.
        return synth.effectHost(synth.rrprog + timbre)->getValue(MainView::kDryWet);
    }

    // The order of these members matters: the engine comes before root and so outlives the views
    // that point at it, and touches comes after the root it refers to. root owns the page; the
    // pointer here does not.
    test::ManualClock clock;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    RecordingController controller;
    RootView root;
    MainView* page = nullptr;
    TouchDispatcher touches{root};
};
}  // namespace

TEST(PerformancePage, TheGreenStarWritesBothDryWetsAndThePluginReportsThemBeforeTheXYReport) {
    Page p(EditorProgram::Plugin);
    p.spreadStars();
    p.drag(p.page->star(3)->centre(), p.fingerFor(0.25f, 0.6f));
    EXPECT_NEAR(p.dryWet(0), 0.25f, 1e-4);
    // Points count downwards while the value counts upwards, so y = 0.6 writes 1 - 0.6 = 0.4 to
    // timbre B. The XY report still carries 0.6.
    EXPECT_NEAR(p.dryWet(1), 0.4f, 1e-4);
    // Three reports for the whole drag: the move that takes the star and the release add none.
    ASSERT_EQ(p.controller.reports.size(), 3u);
    const auto& r = p.controller.reports;
    // The leading hex digit tells the ids apart, 4 for timbre A, 5 for timbre B and 6 for the
    // pair, over the same 0x19002.
    EXPECT_EQ(r[0].id, 0x419002);
    EXPECT_NEAR(r[0].a, 0.25f, 1e-4);
    EXPECT_EQ(r[1].id, 0x519002);
    EXPECT_NEAR(r[1].a, 0.4f, 1e-4);
    EXPECT_TRUE(r[2].xy);
    EXPECT_EQ(r[2].id, 0x619002);
    EXPECT_NEAR(r[2].a, 0.25f, 1e-4);
    EXPECT_NEAR(r[2].b, 0.6f, 1e-4);
    EXPECT_EQ(p.page->dragStar(), -1) << "the drag is over";
}

TEST(PerformancePage, TheAppSendsOnlyTheXYReport) {
    Page p(EditorProgram::App);
    p.spreadStars();
    p.drag(p.page->star(3)->centre(), p.fingerFor(0.25f, 0.6f));
    EXPECT_NEAR(p.dryWet(0), 0.25f, 1e-4);
    ASSERT_EQ(p.controller.reports.size(), 1u);
    EXPECT_TRUE(p.controller.reports[0].xy);
    EXPECT_EQ(p.controller.reports[0].id, 0x619002);
}

TEST(PerformancePage, TheWhiteStarSetsOnlyThePitchOfAAndStaysOnTheBottomEdge) {
    Page p(EditorProgram::Plugin);
    p.spreadStars();
    auto& synth = p.engine->m_MORV;
    const float pitchB = synth.getTimbreValue(1, 148);
    p.drag(p.page->star(0)->centre(), p.fingerFor(0.7f, 0.2f));
    EXPECT_NEAR(synth.getTimbreValue(0, 148), 0.7f, 1e-4);
    EXPECT_EQ(synth.getTimbreValue(1, 148), pitchB);
    // The finger's y of 0.2 has no effect: the centre stays 25 points above the lower edge, at
    // 424.2.
    const double bottom = p.page->frame().height() - 25;
    EXPECT_NEAR(p.page->star(0)->centre().y(), bottom, 1e-3);
    ASSERT_EQ(p.controller.reports.size(), 2u);
    // 0x94 is 148, the same id that the XY report below uses.
    EXPECT_EQ(p.controller.reports[0].id, 0x94);
    EXPECT_NEAR(p.controller.reports[0].a, 0.7f, 1e-4);
    EXPECT_TRUE(p.controller.reports[1].xy);
    EXPECT_EQ(p.controller.reports[1].id, 148);
    EXPECT_EQ(p.controller.reports[1].b, 0.0f) << "the white star reports y as 0";
}

TEST(PerformancePage, ATouchExactlyBetweenTwoStarsTakesTheLowerOne) {
    Page p(EditorProgram::App);
    p.spreadStars();
    p.page->updateStar(2, 0.4f, 0.5f);
    p.page->updateStar(4, 0.6f, 0.5f);
    // At its spread place star 3 would be the closest to the middle, so it goes out of the way: at
    // y = 0.05 it is about 180 points off, against 97.4 for stars 2 and 4.
    p.page->updateStar(3, 0.5f, 0.05f);
    const QPointF middle = (p.page->star(2)->centre() + p.page->star(4)->centre()) / 2;
    EXPECT_EQ(p.page->nearestStar(middle), 2);
    // The drag takes its star where it passes the slop: exactly the middle.
    p.touches.begin(1, p.inRoot(middle + QPointF(0, -15)));
    p.touches.move(1, p.inRoot(middle));
    EXPECT_EQ(p.page->dragStar(), 2);
    p.touches.end(1, p.inRoot(middle));
}

class StarAtTheCorner : public ::testing::TestWithParam<float> {};

TEST_P(StarAtTheCorner, TheBlueStarDraggedPastTheTopLeftStopsAtTheMarginWithCutoffsZeroAndOne) {
    const float width = GetParam(), u = width / 1024.0f;
    Page p(EditorProgram::App, width, width * 0.75f);
    p.spreadStars();
    p.drag(p.page->star(4)->centre(), {-300, -300});
    auto& synth = p.engine->m_MORV;
    // Exact comparison works because the position is clamped first: x = 0 gives cutoff A 0, and y
    // = 0 gives cutoff B 1 - 0 = 1.
    EXPECT_EQ(synth.getTimbreValue(0, 16), 0.0f);
    EXPECT_EQ(synth.getTimbreValue(1, 16), 1.0f);
    EXPECT_NEAR(p.page->star(4)->centre().x(), 25 * u, 1e-3);
    EXPECT_NEAR(p.page->star(4)->centre().y(), 25 * u, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Widths, StarAtTheCorner, ::testing::Values(1024.0f, 768.0f));

TEST(PerformancePage, APageWithNoRoomToMoveWritesAndReportsNothing) {
    // 50 points at scale 1: the margins leave nothing to divide by.
    test::ManualClock clock;
    test::EditorWindow window(1024);
    auto engine = std::make_unique<CEngine>();
    RecordingController controller;
    engine->setViewController(&controller);
    RootView root(QRectF(0, 0, 200, 200));
    // The height of 200 still leaves 150 points to move in, so the missing width alone has to stop
    // the write.
    auto* page = root.addSubview(std::make_unique<MainView>(QRectF(0, 0, 50, 200), EditorProgram::Plugin, 1));
    page->setEngineAllSubviews(engine.get());
    const float before = engine->m_MORV.getTimbreValue(0, 16);
    TouchDispatcher touches(root);
    const QPointF grab = page->star(4)->centre();
    touches.begin(1, grab);
    touches.move(1, grab + QPointF(0, 15));
    touches.move(1, grab + QPointF(10, 40));
    touches.end(1, grab + QPointF(10, 40));
    EXPECT_EQ(engine->m_MORV.getTimbreValue(0, 16), before);
    EXPECT_TRUE(controller.reports.empty());
}

TEST(PerformancePage, StarNumbersOutsideZeroToFiveAreIgnored) {
    Page p(EditorProgram::App);
    p.spreadStars();
    std::vector<QRectF> frames;
    for (int n = 0; n < StarHandle::kStars; ++n) frames.push_back(p.page->star(n)->frame());
    for (int number : {-1, 6, -7, 1000}) p.page->updateStar(number, 0.9f, 0.1f);
    for (int n = 0; n < StarHandle::kStars; ++n) EXPECT_EQ(p.page->star(n)->frame(), frames[size_t(n)]);
}

TEST(PerformancePage, TheStarsFollowANewSoundAtTheNextRedraw) {
    Page p(EditorProgram::App);
    auto& synth = p.engine->m_MORV;
    // Written straight to the synth without telling the page, so the drawing has to fetch the
    // values. Star 1 then shows A at x = 0.2 and B at y = 1 - 0.9 = 0.1.
    synth.setTimbreValue(0, 20, 0.2f);
    synth.setTimbreValue(1, 20, 0.9f);
    renderViewToImage(p.root);
    const float u = RootView::uiscale();
    const QPointF centre = p.page->star(1)->centre();
    EXPECT_NEAR(centre.x(), 25 * u + 0.2 * (p.page->frame().width() - 50 * u), 1e-3);
    EXPECT_NEAR(centre.y(), 25 * u + 0.1 * (p.page->frame().height() - 50 * u), 1e-3);
}

TEST(PerformancePage, BuildingAPageLeavesTheProcessGeneratorAloneAndScattersByItsOwnSeed) {
    test::ManualClock clock;
    test::EditorWindow window(1024);
    std::srand(11);
    const int expected = std::rand();
    // Seeding with 11 again rewinds the generator, so the next rand() shows whether a constructor
    // drew from it.
    std::srand(11);
    MainView a(QRectF(0, 0, 1024, 450), EditorProgram::App, 5);
    MainView b(QRectF(0, 0, 1024, 450), EditorProgram::App, 5);
    EXPECT_EQ(std::rand(), expected);
    for (int n = 0; n < StarHandle::kStars; ++n) EXPECT_EQ(a.star(n)->frame(), b.star(n)->frame());
    EXPECT_NE(a.star(0)->frame(), a.star(1)->frame());
}

TEST(StarHandle, FadesForEverAndARedrawRestartsAStoppedFade) {
    test::ManualClock clock;
    test::EditorWindow window(1024);
    RootView root(QRectF(0, 0, 300, 300));
    auto* star = root.addSubview(std::make_unique<StarHandle>(QPointF(10, 10), 8));
    // The 8 given above comes back as star 2, as 8 modulo the six stars does.
    EXPECT_EQ(star->starNumber(), 2);
    EXPECT_EQ(star->alpha(), 1.0f);
    clock.advance(StarHandle::fadeDelay(2) + StarHandle::fadeDuration(2) * 0.5);
    EXPECT_LT(star->alpha(), 0.9f);
    EXPECT_GT(star->alpha(), 0.1f);
    // With the half already run this makes 1.05 fades, just into the next cycle.
    clock.advance(StarHandle::fadeDuration(2) * 0.55);
    EXPECT_GT(star->alpha(), 0.9f) << "a cycle that ran out starts again from full";

    // Another alpha animation takes over: the fade stops until the next redraw.
    star->animate(0.1, {.frame = std::nullopt, .alpha = 0.5f});
    EXPECT_TRUE(star->animationFinished());
    // Lets the 0.1 s animation run out before the redraw.
    clock.advance(0.2);
    renderViewToImage(root);
    clock.advance(0.05);
    EXPECT_FALSE(star->animationFinished());
    EXPECT_EQ(star->alpha(), 1.0f);
}
