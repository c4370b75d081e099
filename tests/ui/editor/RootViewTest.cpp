/*
 * Checks what RootView and RootScrollView have in common and where they differ: class-wide values,
 * the drum pad map, passing the engine down the view tree, and image loading. The class-wide
 * values live in the current window's context, so a test that uses them first makes an
 * EditorWindow or enters a UiContext::Scope. The two classes keep separate widths and channels
 * there.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "editor/RootScrollView.h"
#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "platform/ui/Images.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

TEST(RootView, InterfaceScaleFollowsTheWidth) {
    test::EditorWindow window;
    RootView::setUiwidth(768);
    // The scale is the width over 1024: 768 / 1024 = 0.75.
    EXPECT_EQ(RootView::uiscale(), 0.75f);
    RootView::setUiwidth(1024);
    EXPECT_EQ(RootView::uiscale(), 1.0f);
    EXPECT_EQ(RootView::uiwidth(), 1024.0f);
    RootScrollView::setUiwidth(500);
    EXPECT_EQ(RootView::uiwidth(), 1024.0f) << "the scrolling views keep values of their own";
    EXPECT_EQ(RootScrollView::uiwidth(), 500.0f);
}

TEST(RootView, EachWindowKeepsItsOwnClassWideValues) {
    EditorContext first, second;
    {
        UiContext::Scope s(first);
        RootView::setUiwidth(768);
        RootView::setChannel(3);
        RootView::setMidiEdit(true);
    }
    {
        UiContext::Scope s(second);
        // A context that nothing has written to starts from 0 and false, the scale included.
        EXPECT_EQ(RootView::uiscale(), 0.0f);
        EXPECT_EQ(RootView::channel(), 0);
        EXPECT_FALSE(RootView::midiEdit());
    }
    // Entering the first context again finds its old values: they belong to the context and do not
    // end with the Scope.
    UiContext::Scope s(first);
    EXPECT_EQ(RootView::uiscale(), 0.75f);
    EXPECT_EQ(RootView::channel(), 3);
}

TEST(RootView, DrumPadsMapTheBottomRowFirst) {
    // Rows of three change places: pads 0 to 2 give 6 to 8, the middle row stays, and 6 to 8 give
    // 0 to 2. Numbers outside 0 to 8 give 0, the same as pad 6.
    const std::pair<int, int> cases[] = {{0, 6}, {1, 7}, {2, 8}, {3, 3}, {4, 4},  {5, 5},
                                         {6, 0}, {7, 1}, {8, 2}, {9, 0}, {-1, 0}, {1000, 0}};
    for (auto [pad, drum] : cases) {
        EXPECT_EQ(RootView::getDrumFromPad(pad), drum) << pad;
        EXPECT_EQ(RootScrollView::getDrumFromPad(pad), drum) << pad;
    }
}

TEST(RootView, SystemVersionChecksReadTheFirstNumber) {
    EXPECT_TRUE(RootView::isMINiOS7("7.1"));
    EXPECT_FALSE(RootView::isMINiOS8("7.1.2"));
    // Tells a number from a first digit: 10 is at least 9, while its first digit 1 is not.
    EXPECT_TRUE(RootView::isMINiOS9("10"));
    EXPECT_FALSE(RootView::isMINiOS7(""));
}

TEST(RootView, TheEngineReachesAGrandchildOnlyThroughAChildThatTakesIt) {
    test::EditorWindow window;
    auto engine = std::make_unique<CEngine>();
    RootView top;
    auto* child = top.addSubview(std::make_unique<RootView>());
    auto* grandchild = child->addSubview(std::make_unique<RootView>());
    auto* plain = top.addSubview(std::make_unique<View>());
    auto* hidden = plain->addSubview(std::make_unique<RootView>());
    auto* scroll = top.addSubview(std::make_unique<RootScrollView>());
    auto* inScroll = scroll->addSubview(std::make_unique<RootView>());

    // Called once the tree is complete, so that the engine can travel down through the children.
    top.setEngineAllSubviews(engine.get());
    EXPECT_EQ(top.engine(), engine.get());
    EXPECT_EQ(child->engine(), engine.get());
    EXPECT_EQ(grandchild->engine(), engine.get());
    EXPECT_EQ(scroll->engine(), engine.get());
    EXPECT_EQ(inScroll->engine(), engine.get());
    EXPECT_EQ(hidden->engine(), nullptr) << "a plain view in between does not pass it on";
}

TEST(RootView, ImagesLoadScaledByVariantAndAMissingOneIsNull) {
    test::EditorWindow window(768);
    auto paint = [](QPainter& p, QSizeF s) { p.fillRect(QRectF(QPointF(), s), Qt::white); };
    registerImage("probe", {40, 20}, paint);
    registerImage("probe-568h", {80, 20}, paint);
    registerImage("padonly~ipad.png", {10, 10}, paint);
    registerImage("phoneonly~iphone.png", {12, 12}, paint);
    RootView view;

    EXPECT_EQ(view.loadImage("probe").size(), QSize(30, 15)) << "scaled by uiscale 0.75";
    // 10 x 0.75 is 7.5, which comes out as 8.
    EXPECT_EQ(view.loadImage("padonly").size(), QSize(8, 8));
    EXPECT_TRUE(view.loadImage("phoneonly").isNull()) << "a pad never takes the phone variant";
    EXPECT_TRUE(view.loadImage("nothing-by-this-name").isNull());
    // The same view now finds another variant, as the screen size is looked at when an image is
    // loaded: 80 x 0.75 = 60.
    window.context.setScreenSize({320, 568});
    EXPECT_EQ(view.loadImage("probe").size(), QSize(60, 15)) << "the tall-screen variant";
    window.context.setIdiom(Idiom::Phone);
    EXPECT_EQ(view.loadImage("phoneonly").size(), QSize(9, 9));

    RootScrollView scroll;
    EXPECT_EQ(scroll.loadImage("probe").size(), QSize(40, 20)) << "no tall variant, no scaling";
    EXPECT_TRUE(scroll.loadImage(QString()).isNull());
}

TEST(RootScrollView, StateIsOnWhileItsChannelIsZeroAndSettingItResetsThePart) {
    test::EditorWindow window;
    auto engine = std::make_unique<CEngine>();
    RootScrollView view;
    view.setEngine(engine.get());
    // The command number plays no part; the channel of 0 decides.
    for (int command : {0, 48, -5}) EXPECT_TRUE(view.isStateOnFor(command));
    RootScrollView::setChannel(2);
    engine->m_iPart = 3;
    EXPECT_FALSE(view.isStateOnFor(0));
    EXPECT_EQ(RootView::channel(), 0) << "apart from RootView's channel";
    // Puts the class-wide channel and the engine's m_iPart back to 0. isStateOnFor goes by that
    // channel, so the state is on afterwards.
    view.setStateFor(7, false);
    EXPECT_EQ(RootScrollView::channel(), 0);
    EXPECT_EQ(engine->m_iPart, 0);
    EXPECT_TRUE(view.isStateOnFor(7));
}
