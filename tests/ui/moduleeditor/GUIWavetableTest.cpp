// The wavetable display: where its stacked traces lie, traces as wide as the display however
// wide, the touch zones, the browser it opens, and the import of picked audio files (copied
// into the browser's folder, the first copy loaded from the library, failures reported).
#include <QImage>
#include <QPainter>

#include "dsp/CWavetable.h"
#include "library/LibraryTestSupport.h"
#include "moduleeditor/GUIWavetable.h"
#include "moduleeditor/WavetablesTableController.h"
#include "ui/moduleeditor/GraphicEditorFixture.h"

using namespace morv::ui;
using namespace morv::ui::test;
namespace fs = std::filesystem;

namespace {

// Drives the wavetable display through its static layout helpers, through taps and through the
// calls a file picker would make. Tables are written into the test's own container and reach the
// display through the engine, which also holds the path loaded per slot and timbre. Popovers and
// alerts end up in the recording view controller, where the tests inspect them. An import takes
// two calls in order: addWavetables sets the target folder and opens the picker, then
// documentPickerDidPick copies the files and loads the first copy that succeeded.
class GUIWavetableTest : public GraphicEditorTest {
  protected:
    // The picker is set on the class, not on one display, so it would outlive the test. Some tests
    // install a lambda that refers to a local counter, which is gone once the test body ends.
    void TearDown() override {
        GUIWavetable::setFilePicker({});
        GraphicEditorTest::TearDown();
    }
    // The page owns the display and the returned pointer is only borrowed. Adding it also attaches
    // the engine, so the display can be used at once.
    GUIWavetable* make(QRectF frame, int slot = 0) {
        return add(std::make_unique<GUIWavetable>(slot, nullptr, frame));
    }
    std::string path(int slot) { return engine->wavetablePath[slot][engine->m_MORV.currentTimbre]; }
};

TEST_F(GUIWavetableTest, WavesStackFromBottomToTopAndOneWaveFillsTheHeight) {
    // 64 waves lie from 0.84 (the first) to 0.08 (the last); the wave at position 0.5 at 0.46.
    EXPECT_FLOAT_EQ(GUIWavetable::waveBase(0, 64), 0.84f);
    EXPECT_NEAR(GUIWavetable::waveBase(63, 64), 0.08f, 1e-6);
    // Neighbouring bases are 0.76 / 63 apart, as 64 waves have 63 gaps; wave 32 therefore lies
    // near 0.454.
    EXPECT_FLOAT_EQ(GUIWavetable::waveBase(32, 64), 0.84f - 32 * 0.76f / 63);
    EXPECT_NEAR(GUIWavetable::positionBase(0.5f), 0.46f, 1e-6);
    // The scale is negative because y grows downwards, so a positive sample has to reduce y.
    EXPECT_FLOAT_EQ(GUIWavetable::waveScale(64), -0.1f);
    EXPECT_FLOAT_EQ(GUIWavetable::waveBase(0, 1), 0.5f);
    // With base 0.5 and scale -0.5, a sample of 1 reaches the top edge (0) and a sample of -1 the
    // bottom edge (1).
    EXPECT_FLOAT_EQ(GUIWavetable::waveScale(1), -0.5f);

    writeWavetable(wavetables() / "one.wav", 1);
    ASSERT_TRUE(engine->loadWavetableFromURL(0, wavetables() / "one.wav"));
    GUIWavetable* d = make(QRectF(0, 0, 300, 150));
    const QRectF r = d->waveRect();
    const std::vector<QPointF> points = d->tracePoints(0);
    // Stops the test here on a mismatch, since the loop below indexes up to point 200.
    ASSERT_EQ(points.size(), size_t(r.width()));
    for (int i : {0, 77, 200}) {
        const float v = d->table()->getWaveValue(0, float(i / r.width()));
        EXPECT_NEAR(points[size_t(i)].y(), r.y() + r.height() * (0.5 - 0.5 * v), 1e-4);
    }
    // The table holds one wave, so index 1 is past its end and yields no points.
    EXPECT_TRUE(d->tracePoints(1).empty());
}

TEST_F(GUIWavetableTest, TracesAreAsWideAsTheDisplayHoweverWide) {
    writeWavetable(wavetables() / "four.wav", 4);
    ASSERT_TRUE(engine->loadWavetableFromURL(1, wavetables() / "four.wav"));
    GUIWavetable* d = make(QRectF(0, 0, 3000, 200), 1);
    ASSERT_EQ(d->table()->numWT(), 4u);
    EXPECT_EQ(d->tracePoints(3).size(), 2988u);
    // Index -1 is accepted as well and gives a trace of full width, unlike an index past the last
    // wave.
    EXPECT_EQ(d->tracePoints(-1).size(), 2988u);
    // The points are one unit apart and start at the inset of 6, so the last of 2988 lies at x =
    // 2993.
    EXPECT_NEAR(d->tracePoints(3).back().x(), 6 + 2987, 1e-9);
    QImage image(3000, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Nothing is compared here; drawing a display this wide merely has to complete.
    d->drawRect(painter, d->bounds());
}

TEST_F(GUIWavetableTest, TouchZonesStepOrOpenTheBrowser) {
    for (const char* file : {"a.wav", "b.wav", "c.wav"}) writeWavetable(wavetables() / file, 2);
    ASSERT_TRUE(engine->loadWavetableFromURL(0, wavetables() / "b.wav"));
    GUIWavetable* d = make(QRectF(0, 0, 200, 100));
    const struct {
        double x;
        const char* loaded;  // nullptr: the browser opens
    } cases[] = {{58, "a.wav"}, {60, nullptr}, {140, nullptr}, {141, "b.wav"}};
    // The cases share one display and depend on their order: the first steps from b back to a, so
    // the last steps from a on to b, not to c. The taps at 60 and 140 show that both edges belong
    // to the middle zone.
    for (const auto& c : cases) {
        vc.popovers.clear();
        touches.tap(QPointF(c.x, 50));
        if (c.loaded) {
            EXPECT_EQ(path(0), c.loaded) << c.x;
            EXPECT_TRUE(vc.popovers.empty()) << c.x;
        } else {
            ASSERT_EQ(vc.popovers.size(), 1u) << c.x;
            EXPECT_EQ(vc.popovers[0].content->barTitle().toStdString(), "Wavetables");
            EXPECT_FALSE(vc.popovers[0].content->isToolbarHidden());
            EXPECT_EQ(vc.popovers[0].anchor.sourceRect, d->waveRect());
        }
    }
}

TEST_F(GUIWavetableTest, TheBrowserWalksToTheCurrentTableOfItsOwnSlot) {
    for (const char* file : {"Top.wav", "Analog/Saws/a.wav", "Analog/Saws/b.wav"})
        writeWavetable(wavetables() / file, 2);
    // Only the stored paths are set and no table is loaded, so the browser has to find its way
    // from the path.
    engine->wavetablePath[0][engine->m_MORV.currentTimbre] = "Top.wav";
    engine->wavetablePath[1][engine->m_MORV.currentTimbre] = "Analog/Saws/b.wav";
    // Depth counts the root page: "Top" sits on it, while "b" needs the root, Analog and Saws.
    // Rows show the name without its extension.
    const struct {
        int slot;
        int depth;
        const char* marked;
    } cases[] = {{0, 1, "Top"}, {1, 3, "b"}};
    for (const auto& c : cases) {
        GUIWavetable* d = make(QRectF(0, 220 * c.slot, 200, 100), c.slot);
        vc.popovers.clear();
        touches.tap(d->frame().center());
        ASSERT_EQ(vc.popovers.size(), 1u) << c.slot;
        NavigationStack& stack = *vc.popovers[0].content;
        // The popover is only recorded, not shown, so the test itself tells the pages that they
        // are about to appear before it reads the selection.
        for (int i = 0; i < stack.depth(); ++i) stack.page(i)->pageWillAppear();
        ASSERT_EQ(stack.depth(), c.depth) << c.slot;
        auto& level = *static_cast<WavetablesTableController*>(stack.top());
        ASSERT_GE(level.selectedRow(), 0) << c.slot;
        EXPECT_EQ(level.cell(0, level.selectedRow()).text.toStdString(), c.marked) << c.slot;
    }
}

TEST_F(GUIWavetableTest, ImportCopiesEveryPickedFileAndLoadsTheFirstCopyFromTheLibrary) {
    const fs::path outside = dir.path() / "picked";
    for (const char* file : {"one.wav", "two.wav", "three.wav"}) writeWavetable(outside / file, 2);
    fs::create_directories(wavetables() / "Mine");
    GUIWavetable* d = make(QRectF(0, 0, 200, 100));
    int pickers = 0;
    GUIWavetable::setFilePicker([&](GUIWavetable&) { ++pickers; });
    d->addWavetables("Mine/");
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(d->subFolder4Import(), "Mine/");

    const auto copies = d->documentPickerDidPick({outside / "one.wav", outside / "two.wav", outside / "three.wav"});
    EXPECT_EQ(copies.size(), 3u);
    for (const char* file : {"one.wav", "two.wav", "three.wav"}) EXPECT_TRUE(fs::exists(wavetables() / "Mine" / file));
    EXPECT_EQ(path(0), "Mine/one.wav") << "loaded by its path in the library";
    EXPECT_TRUE(vc.alerts.empty());
}

TEST_F(GUIWavetableTest, AFileThatDoesNotCopyIsReportedAndTheFirstThatDidIsLoaded) {
    const fs::path outside = dir.path() / "picked";
    writeWavetable(outside / "taken.wav", 2);
    writeWavetable(outside / "fresh.wav", 3);
    libtest::writeBytes(outside / "notes.wav", "not audio at all");
    // One cycle here against two in the picked file makes the sizes differ, so an overwrite would
    // show in the size check.
    writeWavetable(wavetables() / "taken.wav", 1);  // a file of that name is already there
    const auto before = fs::file_size(wavetables() / "taken.wav");
    GUIWavetable* d = make(QRectF(0, 0, 200, 100));
    GUIWavetable::setFilePicker([](GUIWavetable&) {});
    d->addWavetables("");
    const auto copies = d->documentPickerDidPick({outside / "taken.wav", outside / "notes.wav", outside / "fresh.wav"});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::file_size(wavetables() / "taken.wav"), before) << "nothing is replaced";
    EXPECT_FALSE(fs::exists(wavetables() / "notes.wav"));
    EXPECT_EQ(path(0), "fresh.wav");
    // Only fresh.wav has three waves, so the count confirms that the table itself was loaded and
    // not just its path stored.
    EXPECT_EQ(d->table()->numWT(), 3u);
    ASSERT_EQ(vc.alerts.size(), 1u);
    EXPECT_TRUE(vc.alerts[0].message.contains("taken.wav"));
    EXPECT_TRUE(vc.alerts[0].message.contains("notes.wav"));

    // A folder from outside that would leave the wavetables opens no picker at all.
    int pickers = 0;
    GUIWavetable::setFilePicker([&](GUIWavetable&) { ++pickers; });
    d->addWavetables("../instruments/");
    EXPECT_EQ(pickers, 0);
}

}  // namespace
