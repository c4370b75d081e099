// The plugin's page: its build and rebuilds, the keyboard it plays, the octave squares and
// the display loop.
#include <gtest/gtest.h>

#include "PluginPageFixture.h"
#include "auhost/ui/UniverseImages.h"
#include "editor/MainView.h"
#include "editor/SettingsTableController.h"
#include "editor/ViewEditWindow.h"
#include "editor/ViewKeys.h"
#include "editor/ViewMenu.h"
#include "platform/ui/NavigationStack.h"
#include "ui/FakePresenter.h"
#include "ui/ScreenshotCompare.h"

using morvtest::Fingers;
using morvtest::PluginPage;

namespace {
constexpr int kScaleId = 0x700000;
int countLabels(const ViewAU& page) {
    int n = 0;
    for (const auto& v : page.subviews()) n += dynamic_cast<OctaveLabel*>(v.get()) != nullptr;
    return n;
}
}  // namespace

TEST(ViewAU, BuildsThePageBehindTheMenuBar) {
    PluginPage p;
    ViewAU& page = *p.page;
    ASSERT_NE(page.mainView(), nullptr);
    ASSERT_NE(page.keys(), nullptr);
    ASSERT_NE(page.menu(), nullptr);
    EXPECT_EQ(page.subviews().front().get(), static_cast<morv::ui::View*>(page.universe())) << "the picture lies behind everything";
    EXPECT_EQ(page.subviews().back().get(), static_cast<morv::ui::View*>(page.editWindow()));
    EXPECT_EQ(page.pianoRect(), QRectF(0, 768 * 0.65, 1024, 768 * 0.35));
    EXPECT_EQ(page.mainView()->frame(), QRectF(0, 50, 1024, 768 * 0.65 - 50));
    EXPECT_EQ(page.octaveDownRect(), QRectF(0, 768 * 0.65 - 1024 / 24.0, 1024 / 24.0, 1024 / 24.0));
    EXPECT_EQ(page.octaveUpLabel()->text(), ">");
    EXPECT_EQ(p.engine()->m_MORV.universeIdx, 7);
}

TEST(ViewAU, ASizeChangeOfMoreThanThirtyPointsRebuilds) {
    PluginPage p;
    ViewAU& page = *p.page;
    const MainView* first = page.mainView();
    p.resize(1054, 798);  // 30 points both ways
    EXPECT_EQ(page.builds(), 1);
    EXPECT_EQ(page.mainView(), first);
    EXPECT_EQ(page.realWidth(), 1024);
    p.resize(1024, 799);  // 31 points in height
    EXPECT_EQ(page.builds(), 2);
    EXPECT_EQ(page.realHeight(), 799);
    EXPECT_EQ(countLabels(page), 2) << "the old octave labels went with the rest";
    EXPECT_NEAR(page.pianoRect().height(), 799 * 0.35, 0.01);
    EXPECT_EQ(RootView::uiheight(), 799);
}

// The host resizes the window while the mode menu of the menu bar is open: the bar it would
// answer to goes with the rebuild, and a pick from the menu afterwards must not reach it.
TEST(ViewAU, AMenuLeftOpenOverARebuildNeverReachesTheBarThatWent) {
    PluginPage p;
    morv::ui::test::FakeViewController presenter;
    p.controller->setPresenter(&presenter);
    p.page->menu()->openTimbralMenu();
    ASSERT_EQ(presenter.popovers.size(), 1u);
    auto* menu = dynamic_cast<SettingsTableController*>(presenter.popovers[0].content->page(0));
    ASSERT_NE(menu, nullptr);
    const unsigned mode = p.engine()->m_MORV.getUITimbralMode();
    p.resize(1400, 900);
    ASSERT_EQ(p.page->builds(), 2);
    menu->rowSelected(0, 2);
    EXPECT_EQ(p.engine()->m_MORV.getUITimbralMode(), mode);
    p.controller->setPresenter(nullptr);
}

TEST(ViewAU, WithoutTheKeyboardThePageFillsTheHeight) {
    PluginPage p(1024, 768, false);
    EXPECT_EQ(p.page->keys(), nullptr);
    EXPECT_EQ(countLabels(*p.page), 0);
    EXPECT_EQ(p.page->mainView()->frame(), QRectF(0, 50, 1024, 768 - 50));
    // Showing it again rebuilds the page with the keyboard.
    p.settings.setBoolean("keyboard-show", true);
    p.page->updateCurrentView();
    EXPECT_NE(p.page->keys(), nullptr);
    EXPECT_EQ(countLabels(*p.page), 2);
}

TEST(ViewAU, KeysMapToTheNotesOfTheScale) {
    PluginPage p;
    CEngine* e = p.engine();
    e->m_iKeyboardOffset[0] = 48;
    const double y = p.key(0).y();
    EXPECT_EQ(p.page->getNoteFromPoint({0, y}), 48);
    EXPECT_EQ(p.page->getNoteFromPoint({1023, y}), 71);
    e->setValue(kScaleId, 1, false);  // diatonic major: every key a white key
    EXPECT_EQ(p.page->getNoteFromPoint(p.key(7)), 60);
    EXPECT_EQ(p.page->getNoteFromPoint(p.key(1)), 50);
}

TEST(ViewAU, KeysAboveTheMidiRangePlayNothing) {
    PluginPage p;
    CEngine* e = p.engine();
    e->m_iKeyboardOffset[0] = 84;
    e->setValue(kScaleId, 15, false);  // a chord: three keys an octave
    EXPECT_LT(p.page->getNoteFromPoint(p.key(23)), 0);
    Fingers fingers(*p.page);
    fingers.down(1, p.key(23));
    EXPECT_EQ(p.page->heldKeys(), 0);
    for (int note = 0; note < 128; ++note) EXPECT_FALSE(e->m_Keyboard[0].KeyIsOn(0, note)) << note;
    fingers.up(1, p.key(23));
}

TEST(ViewAU, KeyVelocityFollowsTheHeightOfTheTouch) {
    PluginPage p;
    CEngine* e = p.engine();
    e->m_iKeyboardOffset[0] = 48;
    e->m_bKeyVelocity = true;
    EXPECT_EQ(p.page->controlTransform(float(p.key(0, 0.9).y())), 1.0f);
    EXPECT_EQ(p.page->controlTransform(float(p.key(0, 0.1).y())), 0.0f);
    EXPECT_FLOAT_EQ(p.page->controlTransform(float(p.key(0, 0.5).y())), 0.5f);
    Fingers fingers(*p.page);
    fingers.down(1, p.key(2, 0.9));
    EXPECT_TRUE(e->m_Keyboard[0].KeyIsOn(0, 50));
    EXPECT_EQ(e->m_Keyboard[0].iaVelocity[0][50], 127);
    fingers.up(1, p.key(2, 0.9));
    EXPECT_FALSE(e->m_Keyboard[0].KeyIsOn(0, 50));
    e->m_bKeyVelocity = false;
    fingers.down(1, p.key(4, 0.9));
    EXPECT_EQ(e->m_Keyboard[0].iaVelocity[0][52], 100);
    fingers.up(1, p.key(4, 0.9));
}

TEST(ViewAU, ReleasingOneFingerOfAChordEndsOnlyItsNote) {
    PluginPage p;
    CEngine* e = p.engine();
    e->m_iKeyboardOffset[0] = 48;
    Fingers fingers(*p.page);
    fingers.down(1, p.key(0));
    fingers.down(2, p.key(4));
    EXPECT_EQ(p.page->heldKeys(), 2);
    fingers.up(1, p.key(0));
    EXPECT_FALSE(e->m_Keyboard[0].KeyIsOn(0, 48));
    EXPECT_TRUE(e->m_Keyboard[0].KeyIsOn(0, 52));
    EXPECT_EQ(p.page->heldKeys(), 1);
    fingers.up(2, p.key(4));
    EXPECT_EQ(p.page->heldKeys(), 0);
}

TEST(ViewAU, KeyQuantizeGlidesFromKeyToKey) {
    PluginPage p;
    CEngine* e = p.engine();
    e->m_iKeyboardOffset[0] = 48;
    e->m_bKeyQuantize = true;
    Fingers fingers(*p.page);
    fingers.down(1, p.key(0));
    fingers.move(1, p.key(3));  // sideways into the fourth key
    EXPECT_FALSE(e->m_Keyboard[0].KeyIsOn(0, 48));
    EXPECT_TRUE(e->m_Keyboard[0].KeyIsOn(0, 51));
    fingers.move(1, p.key(3.4, 0.1));  // mostly down: the note stays
    EXPECT_TRUE(e->m_Keyboard[0].KeyIsOn(0, 51));
    fingers.up(1, p.key(3.4, 0.1));
    EXPECT_FALSE(e->m_Keyboard[0].KeyIsOn(0, 51));
}

TEST(ViewAU, OctaveSquaresMoveTheKeyboardWithinItsRange) {
    PluginPage p;
    CEngine* e = p.engine();
    Fingers fingers(*p.page);
    const QPointF down = p.page->octaveDownRect().center();
    const QPointF up = p.page->octaveUpRect().center();
    e->m_iKeyboardOffset[0] = 12;
    fingers.down(1, down);
    EXPECT_EQ(p.page->octaveDownLabel()->colour(), QColor::fromRgbF(1, 0, 0, 1));
    fingers.up(1, down);
    EXPECT_EQ(e->m_iKeyboardOffset[0], 0u);
    EXPECT_EQ(p.page->octaveDownLabel()->colour(), QColor::fromRgbF(1, 1, 1, 1));
    fingers.tap(1, down);
    EXPECT_EQ(e->m_iKeyboardOffset[0], 0u) << "not below 0";
    e->m_iKeyboardOffset[0] = 72;
    fingers.tap(1, up);
    fingers.tap(1, up);
    EXPECT_EQ(e->m_iKeyboardOffset[0], 84u) << "not above 84";

    // "<" while a key is held does nothing to the octave.
    e->m_iKeyboardOffset[0] = 48;
    fingers.down(1, p.key(5));
    fingers.tap(2, down);
    EXPECT_EQ(e->m_iKeyboardOffset[0], 48u);
    fingers.up(1, p.key(5));
}

TEST(ViewAU, TheDisplayLoopRedrawsTheKeyboardWhenNotesArriveAndDiesWithThePage) {
    const size_t idle = morv::ui::RunLoop::main().pendingCalls();
    {
        PluginPage p;
        p.clock.advance(0.3);
        ViewKeys* keys = p.page->keys();
        const int before = keys->displayRequests();
        p.clock.advance(0.1);
        EXPECT_EQ(keys->displayRequests(), before) << "nothing arrived";
        p.engine()->m_bMIDINoteReceived = true;
        p.clock.advance(0.03);
        EXPECT_EQ(keys->displayRequests(), before + 1);
        EXPECT_FALSE(p.engine()->m_bMIDINoteReceived);
    }
    EXPECT_EQ(morv::ui::RunLoop::main().pendingCalls(), idle) << "a closed page is never called again";
}

TEST(ViewAU, EachWindowKeepsItsOwnInterfaceState) {
    PluginPage wide(1024, 768);
    PluginPage narrow(800, 500);
    {
        morv::ui::UiContext::Scope scope(wide.context);
        EXPECT_EQ(RootView::uiwidth(), 1024);
    }
    {
        morv::ui::UiContext::Scope scope(narrow.context);
        EXPECT_EQ(RootView::uiwidth(), 800);
        EXPECT_FLOAT_EQ(RootView::uiscale(), 800 / 1024.0f);
    }
    EXPECT_EQ(wide.page->pianoRect().width(), 1024);
    EXPECT_EQ(narrow.page->pianoRect().width(), 800);
}

TEST(ViewAU, Screenshot) {
    PluginPage p(1024, 640);
    p.engine()->m_iKeyboardOffset[0] = 48;
    Fingers fingers(*p.page);
    fingers.down(1, p.key(4));
    p.engine()->setValue(kScaleId, 0, false);
    morv::ui::test::expectMatchesReference(p.paint(), QStringLiteral("plugin-page-1024x640.png"));
    fingers.up(1, p.key(4));
}

TEST(ViewAU, BackgroundPicturesAreTheBundlesStarFields) {
    EXPECT_EQ(universeImageName(1), "universe-001");
    EXPECT_EQ(universeImageName(58), "universe-058");
    const QImage five = makeUniverseImage(5);
    EXPECT_EQ(five, makeUniverseImage(5)) << "drawn by rule, the same every time";
    EXPECT_NE(five, makeUniverseImage(6));
    // The build wrote every picture into the bundle; the page reads them from there.
    ViewAU::setUniverseFolder(QStringLiteral(MORV_LV2_BUNDLE_DIR "universe"));
    for (int n : {1, 58}) {
        const QImage stored = ViewAU::universeImage(n);
        EXPECT_EQ(stored.size(), kUniverseImageSize) << n;
        EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), makeUniverseImage(n)) << n;
    }
    ViewAU::setUniverseFolder({});
}

// On a window of two device pixels per point the background is the same star field in points,
// made with twice the pixels each way rather than the bundle's file stretched.
TEST(ViewAU, BackgroundPicturesHaveTheWindowsPixelsOnAHiDpiWindow) {
    ViewAU::setUniverseFolder(QStringLiteral(MORV_LV2_BUNDLE_DIR "universe"));
    morv::ui::UiContext window;
    window.setDevicePixelRatio(2);
    morv::ui::UiContext::Scope scope(window);
    const QImage sharp = ViewAU::universeImage(5);
    ViewAU::setUniverseFolder({});
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(kUniverseImageSize));
    EXPECT_EQ(sharp.size(), kUniverseImageSize * 2);
    // Brought back to one pixel per point it is, give or take rounding, the picture of old.
    QImage down = sharp.scaled(kUniverseImageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    down.setDevicePixelRatio(1);
    const QImage plain = makeUniverseImage(5);
    double difference = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = plain.pixel(x, y), b = down.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(difference / (plain.width() * plain.height() * 3), 1.0) << "the same sky";
}

// A window nobody touches paints once and then rests: nothing its views draw may ask for the
// next paint, or an idle plugin window repaints without end and keeps a core of the host busy.
TEST(ViewAU, APaintedPageAsksForNoFurtherPaint) {
    for (const bool keyboard : {true, false}) {
        PluginPage p(1024, 768, keyboard);
        int requests = 0;
        p.page->setDisplayHandler([&requests] { ++requests; });
        p.paint();  // a first paint may settle what the page shows
        requests = 0;
        p.paint();
        EXPECT_EQ(requests, 0) << (keyboard ? "with" : "without") << " the keyboard";
    }
}
