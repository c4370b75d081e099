// The spectrum editor on a real engine: the wave presets computed from their rules, lines
// drawn between the reported finger positions on both kinds of page, the menu's commands,
// the page columns, the menus it opens, and randomising that stays inside the arrays.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "editor/sMenuItem.h"
#include "engine/SpectrumPresets.h"
#include "moduleeditor/HarmonicAxis.h"
#include "moduleeditor/MenuTableController.h"
#include "moduleeditor/SpectrumView.h"
#include "ui/moduleeditor/GraphicEditorFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;

namespace {

// Only the row's kind and value are filled in, and by position, so a field added to sMenuItem
// before the value would shift them. The menu a pick belongs to is passed separately to
// menuItemSelected().
sMenuItem menuRow(int value) {
    return sMenuItem{0, 0, kMenuItem, 0, value, 0, {}, "", ""};
}

// A generator that counts up: deterministic and never constant.
std::function<int()> countingSource() {
    // The counter sits behind a shared pointer so that copies of the std::function carry on one
    // sequence. It is unsigned because the multiplication is meant to wrap, which a signed int may
    // not do.
    auto n = std::make_shared<unsigned>(12345u);
    return [n] {
        *n = *n * 1103515245u + 12345u;
        // Masking off the top bit keeps the result from 0 to 2147483647, so a caller that takes a
        // remainder gets no negative index.
        return int(*n & 0x7FFFFFFF);
    };
}

class SpectrumViewTest : public GraphicEditorTest {
  protected:
    // The fixed random source goes in straight after the view is made, so randomising gives the
    // same curve on each run.
    void SetUp() override {
        GraphicEditorTest::SetUp();
        view = add(std::make_unique<SpectrumView>(QRectF(0, 0, 800, 400)));
        view->setRandomSource(countingSource());
    }
    // This points straight into the synth's own array, so writes made here bypass the view. The
    // tests use 128 values on pages 0 and 1 and 80 on pages 2 and 3; callers must keep inside
    // those lengths.
    float* data(int page) { return engine->m_MORV.getSpectrumData(page); }
    // The point of the edit frame at band index x (0..127) and level y (0..127) of a filter page.
    QPointF filterPoint(double band, double level) const {
        // The halves aim at the middle of a step, so truncation cannot slip to the neighbour. Band
        // 10 lies 10.5 * 792 / 127 = 65.5 points in, and int(65.5 * 127 / 792) is 10 again. Level
        // 127 comes out about 1.3 points above the frame and relies on the view holding positions
        // to the range.
        const QRectF f = view->spectrumEditFrame();
        return {f.x() + (band + 0.5) * f.width() / 127, f.y() + (127 - level - 0.5) * f.height() / 127};
    }
    // Needs at least one point. The first only begins the touch, each later one is a move, and the
    // touch ends where the last move left it. Tests that want the starting position written pass
    // it twice, so that a move also happens there.
    void stroke(std::initializer_list<QPointF> points) {
        auto it = points.begin();
        touches.begin(1, *it);
        for (++it; it != points.end(); ++it) touches.move(1, *it);
        touches.end(1, *(points.end() - 1));
    }
    // Not owned: add() takes the unique_ptr over, and this is just a way to reach the view
    // afterwards.
    SpectrumView* view = nullptr;
};

// Slot k of a row holds group k + 1. A group of the single harmonic n has the mean 1/n in the saw,
// so group 2 comes to 1 + log10(0.5) / 5, about 0.94, and group 33, the first with two harmonics,
// to about 0.695.
TEST(SpectrumWavePresets, LevelsFollowTheGroupMeansInDecibels) {
    const auto table = spectrum_presets::computeWavePresets();
    const auto& saw = table[0];
    // Group level = 1 + log10(mean / M) / 5 with M the loudest group's mean (1 for the saw).
    EXPECT_FLOAT_EQ(saw[0], 1.0f);
    EXPECT_NEAR(saw[1], 1 + std::log10(0.5) / 5, 1e-6);
    EXPECT_NEAR(saw[32], 1 + std::log10((1.0 / 33 + 1.0 / 34) / 2) / 5, 1e-6);  // group 33: harmonics 33, 34
    double lastGroup = 0;  // harmonics 247..254, and 255 and 256, which would make group 80
    for (int k = 247; k <= 256; ++k) lastGroup += 1.0 / k;
    // Ten harmonics share the last group tested, so their sum is divided by 10 before the
    // logarithm; the level is about 0.52.
    EXPECT_NEAR(saw[78], 1 + std::log10(lastGroup / 10) / 5, 1e-6);
    EXPECT_EQ(table[1], table[0]) << "Parabolic gives the sawtooth's partials";
    // Square: even groups below 33 are silent; 0 dB at the fundamental.
    EXPECT_FLOAT_EQ(table[2][0], 1.0f);
    // A silent group has the mean 0, whose logarithm is minus infinity, so it must come out as
    // exactly 0 and not as a result of the formula.
    EXPECT_FLOAT_EQ(table[2][1], 0.0f);
    // Sine: only the first group.
    EXPECT_FLOAT_EQ(table[4][0], 1.0f);
    EXPECT_TRUE(std::all_of(table[4].begin() + 1, table[4].end(), [](float v) { return v == 0; }));
    // Impulse: every one of the 80 levels at 0.88.
    EXPECT_TRUE(std::all_of(table[64].begin(), table[64].begin() + 80, [](float v) { return v == 0.88f; }));
    // The formula falls below 0 for means under 0.00001 of the loudest, so the range needs
    // checking on each row. A NaN fails here too, as both comparisons are false for it.
    for (const auto& row : table)
        for (float v : row) ASSERT_TRUE(v >= 0 && v <= 1) << v;
}

// The menu value is the row in the preset table, and the table's slot k lands in the page's slot k
// + 1: the sine's one sounding group, slot 0 in the table, is expected in slot 1 here.
TEST_F(SpectrumViewTest, WavePresetsWriteSlotsOneToSeventyNine) {
    view->setPage(2);
    // A marker that neither preset writes (they give 0.88, 1 and 0), so a preset that started one
    // slot too early would show.
    data(2)[0] = 0.25f;
    view->menuItemSelected(menuRow(64), SpectrumView::kPresetMenuPartials);  // "Impulse"
    for (int g = 1; g <= 79; ++g) ASSERT_FLOAT_EQ(data(2)[g], 0.88f) << g;
    EXPECT_FLOAT_EQ(data(2)[0], 0.25f) << "slot 0 is not part of the spectrum";
    view->menuItemSelected(menuRow(4), SpectrumView::kPresetMenuPartials);  // "Sine"
    EXPECT_FLOAT_EQ(data(2)[1], 1.0f);
    EXPECT_FLOAT_EQ(data(2)[2], 0.0f);
    EXPECT_FLOAT_EQ(data(3)[1], engine->m_MORV.getSpectrumData(3)[1]);
}

TEST_F(SpectrumViewTest, FilterIndexAndLevelComeFromTheEditFrame) {
    const QRectF f = view->spectrumEditFrame();
    // The numbers in the cases rest on this size. 100 points in gives int(100 * 127 / 792) = 16,
    // and half the height gives int(127 - 63.5) = 63, a level of 63/127 or about 0.496.
    ASSERT_EQ(f, QRectF(4, 34, 792, 332));
    const struct {
        double x, y;
        int band;
        float level;
    } cases[] = {
        {f.x(), f.y(), 0, 1.0f},                                   // top left
        {f.x() + 100, f.bottom(), int(100 * 127 / f.width()), 0},  // X = int((x - x0) 127 / w')
        {f.right(), f.center().y(), 127, float(int(127 - 166 * 127 / f.height())) / 127},
        {f.right() + 50, f.y() - 20, 127, 1.0f},                   // held to 0..127
    };
    for (const auto& c : cases) {
        // None of the expected levels equals 0.5, so a band the stroke failed to write cannot pass
        // by chance.
        std::fill_n(data(0), 128, 0.5f);
        // A move at the anchor writes its level; a stroke always starts inside the frame.
        const QPointF start(std::min(c.x, f.right() - 1), std::max(c.y, f.y() + 1));
        // In the last case the stroke starts at (795, 35), inside the frame, and runs out to (846,
        // 14). The position outside has to be held to band 127 and level 127, not dropped.
        stroke({start, start, QPointF(c.x, c.y)});
        EXPECT_FLOAT_EQ(data(0)[c.band], c.level) << c.x << "," << c.y;
    }
}

TEST_F(SpectrumViewTest, ALineFillsEveryBandBetweenTwoPositionsTheSameEitherWay) {
    std::fill_n(data(0), 128, 0.5f);
    // The repeated first point makes band 10 the anchor of the line and writes its level before
    // the long move to band 50.
    stroke({filterPoint(10, 0), filterPoint(10, 0), filterPoint(50, 127)});
    std::vector<float> rightwards(data(0), data(0) + 128);
    // Levels between the ends are not rounded to whole steps: band 20 is a quarter of the way,
    // 31.75 of 127, and must read 0.25.
    for (int i = 10; i <= 50; ++i)
        EXPECT_NEAR(rightwards[size_t(i)], (i - 10) * 127.0f / 40 / 127, 1e-6) << i;
    // The bands just outside the two ends keep their old value, so the line may not overshoot by
    // one.
    EXPECT_FLOAT_EQ(rightwards[9], 0.5f);
    EXPECT_FLOAT_EQ(rightwards[51], 0.5f);
    std::fill_n(data(0), 128, 0.5f);
    stroke({filterPoint(50, 127), filterPoint(50, 127), filterPoint(10, 0)});
    // The comparison is exact, with no tolerance, so both directions must compute each band in the
    // same way down to the rounding.
    EXPECT_EQ(std::vector<float>(data(0), data(0) + 128), rightwards);
}

TEST_F(SpectrumViewTest, PartialStrokesWriteTheGroupsOfTheHarmonicsPassed) {
    view->setPage(2);
    std::fill_n(data(2), 80, 0.0f);
    const CTLWaves& waves = engine->m_MORV.partTables[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre].TLWaves;
    // Taken before the stroke, to be compared with the table's address after it.
    const float* published = waves.afsTableA(0);
    const QRectF f = view->spectrumEditFrame();
    // The inverse of the logarithmic axis: harmonic 1 sits on the left edge and 256 on the right.
    // Harmonic 16 falls halfway, at 4 + 396 = 400, because log 16 is half of log 256.
    auto xOf = [&](double n) { return f.x() + std::log(n) * f.width() / std::log(256.0); };
    // From harmonic 3 at the bottom to harmonic 40 at the top.
    stroke({QPointF(xOf(3), f.bottom()), QPointF(xOf(3), f.bottom()), QPointF(xOf(40), f.y())});
    // The position is computed in floating point, and a result slightly too small could truncate
    // to 39. This makes sure that the stroke's end really counts as harmonic 40.
    EXPECT_EQ(harmonic_axis::harmonicAt(xOf(40), f.x(), f.width()), 40);
    EXPECT_FLOAT_EQ(data(2)[2], 0.0f);
    EXPECT_GT(data(2)[10], 0.0f);
    // Slots are addressed by group, not by harmonic, since above 32 several harmonics share one.
    // Harmonics 40 and 41 belong to different groups, so a stroke that stops at 40 must leave the
    // next slot at 0.
    EXPECT_FLOAT_EQ(data(2)[harmonic_axis::groupOf(40)], 1.0f);
    EXPECT_FLOAT_EQ(data(2)[harmonic_axis::groupOf(41)], 0.0f);
    // The oscillator's tables were rebuilt aside and published, not rewritten in place.
    EXPECT_NE(waves.afsTableA(0), published);
    // Harmonic 1's bar stands 10 points in; every later bar to the right of the one before.
    const std::vector<int> offsets = view->barOffsets();
    EXPECT_EQ(offsets[1], 10);
    int last = 10;
    // Harmonics with a negative offset are passed over, and `last` keeps the position of the
    // latest one compared.
    for (int n = 2; n < 256; ++n)
        if (offsets[size_t(n)] >= 0) {
            EXPECT_GT(offsets[size_t(n)], last) << n;
            last = offsets[size_t(n)];
        }
}

TEST_F(SpectrumViewTest, FilterCommandsOfTheMenu) {
    for (int j = 0; j < 128; ++j) data(0)[j] = 0.3f;
    view->menuItemSelected(menuRow(53), SpectrumView::kPresetMenuFilter);  // "Make peaks"
    // Even bands are raised to full level and odd ones stay as they were, so the command shapes
    // the present curve and does not replace it.
    for (int j = 0; j < 128; ++j) ASSERT_FLOAT_EQ(data(0)[j], j % 2 == 0 ? 1.0f : 0.3f) << j;
    view->menuItemSelected(menuRow(54), SpectrumView::kPresetMenuFilter);  // "Make notches"
    // Run on the result of the peaks: the even bands drop from 1 to 0, while the odd ones still
    // hold the 0.3 from the start.
    for (int j = 0; j < 128; ++j) ASSERT_FLOAT_EQ(data(0)[j], j % 2 == 0 ? 0.0f : 0.3f) << j;

    // Copy, then paste on the other filter page.
    view->menuItemSelected(menuRow(51), SpectrumView::kPresetMenuFilter);
    // The page changes between copy and paste, so the copied curve has to outlive the change.
    view->setPage(1);
    view->menuItemSelected(menuRow(52), SpectrumView::kPresetMenuFilter);
    EXPECT_TRUE(std::equal(data(0), data(0) + 128, data(1)));

    // A preset: the curve divided by 127.
    view->menuItemSelected(menuRow(3), SpectrumView::kPresetMenuFilter);  // "Resonant"
    for (int j = 0; j < 128; ++j) ASSERT_FLOAT_EQ(data(1)[j], baSpectrumPresets[3][size_t(j)] / 127.0f);
}

TEST_F(SpectrumViewTest, PasteMirroredReversesTheEightyCopiedValues) {
    view->setPage(2);
    // Eighty different values, so one that lands in the wrong slot is noticed.
    for (int i = 0; i < 80; ++i) data(2)[i] = i / 100.0f;
    view->menuItemSelected(menuRow(1001), SpectrumView::kPresetMenuPartials);
    view->setPage(3);
    view->menuItemSelected(menuRow(1003), SpectrumView::kPresetMenuPartials);
    // The whole array is mirrored, slot 0 included, unlike the wave presets, which leave slot 0
    // alone. The 0.01 from slot 1 ends up in slot 78.
    for (int i = 0; i < 80; ++i) ASSERT_FLOAT_EQ(data(3)[79 - i], i / 100.0f) << i;
}

TEST_F(SpectrumViewTest, RandomisingStaysInsideItsArrayAndFillsTheCopyBuffer) {
    // The filter arrays lie side by side, as do the partial arrays: randomising one must not
    // read or write its neighbour.
    std::vector<float> filterB(data(1), data(1) + 128), partialsB(data(3), data(3) + 80);
    view->menuItemSelected(menuRow(55), SpectrumView::kPresetMenuFilter);
    EXPECT_EQ(std::vector<float>(data(1), data(1) + 128), filterB);
    // The loudest band must reach exactly 1, so a random curve uses the full height whatever
    // numbers the source gave.
    EXPECT_FLOAT_EQ(*std::max_element(data(0), data(0) + 128), 1.0f);
    EXPECT_TRUE(std::all_of(data(0), data(0) + 128, [](float v) { return v >= 0 && v <= 1; }));
    // The random curve is now in the copy buffer: "Paste" pastes it.
    view->setPage(1);
    view->menuItemSelected(menuRow(52), SpectrumView::kPresetMenuFilter);
    EXPECT_TRUE(std::equal(data(0), data(0) + 128, data(1)));

    view->setPage(2);
    // The dice arrives as a state change and not as a menu pick, and it works on the page in view,
    // here the 80 partials of page 2.
    view->setStateFor(SpectrumView::kDiceCommand, true);
    EXPECT_EQ(std::vector<float>(data(3), data(3) + 80), partialsB);
    EXPECT_FLOAT_EQ(*std::max_element(data(2), data(2) + 80), 1.0f);
}

TEST_F(SpectrumViewTest, ThePageChangesOnlyOnReleaseInsideItsColumn) {
    const QPointF oscA = view->pageColumn(2).center();
    const struct {
        const char* what;
        // Moves between touching down and letting go. The first decides: (8, 1) gives the pick up
        // even though the finger is released inside the column, while (1, 3) keeps it.
        std::vector<QPointF> moves;
        QPointF release;
        int page;
    } cases[] = {
        {"released inside", {}, oscA, 2},
        {"slid out before release", {oscA + QPointF(0, 40)}, oscA + QPointF(0, 40), 0},
        {"mostly sideways first move", {oscA + QPointF(8, 1)}, oscA, 0},
        {"a steep first move keeps it", {oscA + QPointF(1, 3)}, oscA, 2},
    };
    for (const auto& c : cases) {
        // Each case starts from page 0, so finding page 2 afterwards proves that this very touch
        // switched it.
        view->setPage(0);
        touches.begin(1, oscA);
        for (QPointF m : c.moves) touches.move(1, m);
        touches.end(1, c.release);
        EXPECT_EQ(view->page(), c.page) << c.what;
    }
}

TEST_F(SpectrumViewTest, ATouchFromTheBarsNeverEditsTheCurve) {
    std::fill_n(data(0), 128, 0.5f);
    const QRectF f = view->spectrumEditFrame();
    // y = 16 is above the frame, whose top is at 34. The stroke then crosses the curve, but where
    // the touch began decides what it may edit. The next one comes up from the bottom bar in the
    // same way.
    stroke({QPointF(f.x() + 200, 16), QPointF(f.x() + 200, f.center().y()), QPointF(f.x() + 300, f.bottom())});
    stroke({QPointF(f.x() + 20, view->bottomFrame().center().y()), QPointF(f.x() + 20, f.y())});
    EXPECT_TRUE(std::all_of(data(0), data(0) + 128, [](float v) { return v == 0.5f; }));
}

TEST_F(SpectrumViewTest, BarsOpenTheirMenusAsPopovers) {
    // The rectangles are read once, while the table is built, so the tap points hold for the later
    // cases only if these buttons stay in place when the page changes.
    const struct {
        int page;
        QPointF at;
        const char* title;  // nullptr: nothing opens
    } cases[] = {
        {0, view->rectMenu().center(), "Spectrum presets"},
        {2, view->rectMenu().center(), "Spectrum presets"},
        {0, view->rectConfig().center(), "Oscillator configuration"},
        {2, view->rectAlgo().center(), "Generator base OSC A"},
        {3, view->rectAlgo().center(), "Generator base OSC B"},
        {1, view->rectAlgo().center(), nullptr},
    };
    for (const auto& c : cases) {
        // Clearing the list first lets each case expect exactly one popover, or none at all.
        vc.popovers.clear();
        view->setPage(c.page);
        touches.tap(c.at);
        if (!c.title) {
            EXPECT_TRUE(vc.popovers.empty()) << c.page;
            continue;
        }
        ASSERT_EQ(vc.popovers.size(), 1u) << c.title;
        EXPECT_EQ(vc.popovers[0].content->barTitle().toStdString(), c.title);
        EXPECT_EQ(vc.popovers[0].anchor.sourceView, view);
        EXPECT_TRUE(vc.popovers[0].content->isToolbarHidden());
    }
}

TEST_F(SpectrumViewTest, APickInThePresetMenuComesBackToTheViewAndTheMenuStaysOpen) {
    for (int j = 0; j < 128; ++j) data(0)[j] = 0.3f;
    touches.tap(view->rectMenu().center());
    ASSERT_EQ(vc.popovers.size(), 1u);
    // The cast is unchecked and relies on the preset popover having a MenuTableController on top.
    auto* menu = static_cast<MenuTableController*>(vc.popovers[0].content->top());
    EXPECT_EQ(menu->menuID(), SpectrumView::kPresetMenuFilter);
    EXPECT_EQ(menu->cell(1, 0).text.toStdString(), "Make peaks");
    // Choosing the row in the menu itself, instead of calling menuItemSelected(), tests the way
    // back from the menu to the view.
    menu->rowSelected(1, 0);
    EXPECT_FLOAT_EQ(data(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(data(0)[1], 0.3f);
    // With no dismissal after a pick, several commands can be applied in a row from one open menu.
    EXPECT_EQ(vc.dismissals, 0);
}

TEST_F(SpectrumViewTest, ConfigurationAndGeneratorPicksWriteTheirParameters) {
    // Remembered so that a pick meant for oscillator A can be shown to leave B's generator alone.
    const float algoB = engine->getValue(SpectrumView::kAlgoB);
    view->menuItemSelected(menuRow(7), SpectrumView::kConfigMenu);
    EXPECT_FLOAT_EQ(engine->getValue(SpectrumView::kConfig), 7);
    EXPECT_EQ(SpectrumView::configName(7).toStdString(), "2 OSC 1:2");
    EXPECT_EQ(SpectrumView::configName(11).toStdString(), "n/a");
    view->setPage(2);
    // The row carries just a value and the menu ID names no oscillator. With page 2 in view, the
    // pick has to go to oscillator A's parameter.
    view->openAlgoMenu();
    view->menuItemSelected(menuRow(2), SpectrumView::kAlgoMenu);
    EXPECT_FLOAT_EQ(engine->getValue(SpectrumView::kAlgoA), 2);
    EXPECT_FLOAT_EQ(engine->getValue(SpectrumView::kAlgoB), algoB);
    EXPECT_EQ(SpectrumView::generatorName(2, 2).toStdString(), "Wavelet generator");
    EXPECT_EQ(SpectrumView::generatorName(3, 4).toStdString(), "ALGO B: n/a");
}

TEST(SpectrumPresetTable, SixteenCurvesOfWholeLevels) {
    EXPECT_TRUE(std::all_of(baSpectrumPresets[0].begin(), baSpectrumPresets[0].end(), [](float v) { return v == 0; }));
    // Curve 0 is flat silence and would fail the loudness check, so the loop begins at 1. Whole
    // levels from 0 to 127 matter because the preset command divides them by 127 to get 0 to 1.
    for (int c = 1; c < 16; ++c) {
        const auto& curve = baSpectrumPresets[size_t(c)];
        EXPECT_GT(*std::max_element(curve.begin(), curve.end()), 60) << c << ": every curve has a loud part";
        for (float v : curve) ASSERT_TRUE(v >= 0 && v <= 127 && v == std::floor(v)) << c;
        // Comparing each curve with those before it covers the 105 pairs once and skips the
        // comparison with itself.
        for (int d = 1; d < c; ++d) EXPECT_NE(curve, baSpectrumPresets[size_t(d)]) << c << " and " << d;
    }
}

}  // namespace
