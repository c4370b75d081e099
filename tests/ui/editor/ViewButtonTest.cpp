/*
 * Drives a button with touches and small renders, checking which states it sends its superview and
 * when it looks lit. All but one of the tests build a Fixture, whose Owner takes the superview's
 * place: touches go through the dispatcher to the button, setStateFor logs what the button sends
 * and stores it, and isStateOnFor answers from that store. A test can therefore check both the
 * reports and the look that follows from them. Colour checks render the button alone on black.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "editor/ViewButton.h"
#include "engine/iEngine.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// A superview that keeps command states and records what it was sent.
class Owner : public RootView {
  public:
    using RootView::RootView;
    std::map<int, bool> states;
    // Keeps repeats and their order, so a second identical report shows up as a second entry.
    std::vector<std::pair<int, bool>> sent;
    bool alwaysNo = false;  // an owner that opens a dialog and keeps answering NO
    // A command not seen before reads as off, because operator[] inserts false. With alwaysNo set
    // the answer is NO even though setStateFor goes on storing what it is sent.
    bool isStateOnFor(int command) override { return !alwaysNo && states[command]; }
    void setStateFor(int command, bool state) override {
        sent.emplace_back(command, state);
        states[command] = state;
    }
};

// Member order matters: owner must exist before touches is built on it, and as members are
// destroyed in reverse, the owner and its buttons go before the engine.
struct Fixture {
    test::ManualClock clock;
    test::EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    Owner owner{QRectF(0, 0, 200, 100)};
    TouchDispatcher touches{owner};

    template <typename... A>
    ViewButton* add(A&&... args) {
        auto* b = owner.addSubview(std::make_unique<ViewButton>(std::forward<A>(args)...));
        // Has to follow addSubview, so that the new button is already among the owner's subviews.
        owner.setEngineAllSubviews(engine.get());
        return b;
    }
};

// Colour of the pixel at a point of the button, drawn on black.
QRgb pixelOf(ViewButton& button, QPointF p) {
    // At scale 1.0 a point is one pixel, so p, in the button's own coordinates, indexes the image
    // directly wherever the button sits in its owner.
    const QImage image = renderViewToImage(button, 1.0, Qt::black);
    return image.pixel(p.toPoint());
}
}  // namespace

TEST(ViewButton, AStateButtonActingOnReleaseTogglesOnceOnReleaseAndNeverOnCancel) {
    Fixture f;
    // The frame spans x 10 to 70 and y 10 to 30, so (20, 20) hits it and (150, 80) is well off it.
    ViewButton* b = f.add(5, QRectF(10, 10, 60, 20), QString("Lock"), QString("Lock"));
    b->setShowState(true);
    b->setActionOnRelease(true);

    f.touches.begin(1, {20, 20});
    EXPECT_TRUE(f.owner.sent.empty()) << "nothing on touch";
    EXPECT_TRUE(b->isLit()) << "lit while the finger is on it";
    f.touches.move(1, {150, 80});  // sliding off still counts
    f.touches.end(1, {150, 80});
    EXPECT_EQ(f.owner.sent, (std::vector<std::pair<int, bool>>{{5, true}}));
    EXPECT_TRUE(b->isLit());

    f.touches.begin(1, {20, 20});
    f.touches.cancel(1);
    EXPECT_EQ(f.owner.sent.size(), 1u);
    EXPECT_FALSE(b->inTouch());

    // The cancelled touch left the stored state at true, so this full tap sends the opposite,
    // false.
    f.touches.begin(1, {20, 20});
    f.touches.end(1, {20, 20});
    EXPECT_EQ(f.owner.sent.back(), std::make_pair(5, false));
}

TEST(ViewButton, AGearWhoseOwnerSaysNoSendsYesAndStaysDark) {
    Fixture f;
    ViewButton* gear = f.add(48, QString("gear_off"), QString("gear_off"), QPointF(100, 0));
    gear->setShowState(true);
    EXPECT_EQ(gear->frame(), QRectF(100, 0, 50, 50)) << "the frame takes the image's size";
    EXPECT_EQ(gear->textSize(), 14.0f);

    f.owner.alwaysNo = true;
    const QRgb darkPixel = pixelOf(*gear, {25, 25});
    f.touches.begin(1, {120, 20});
    EXPECT_EQ(f.owner.sent, (std::vector<std::pair<int, bool>>{{48, true}}));
    f.touches.end(1, {120, 20});
    EXPECT_EQ(f.owner.sent.size(), 1u);
    EXPECT_FALSE(gear->isLit());
    EXPECT_EQ(pixelOf(*gear, {25, 25}), darkPixel) << "the off image afterwards";
}

TEST(ViewButton, APlainButtonSendsYesOnEveryTouchAndLightsOnlyWhileHeld) {
    Fixture f;
    ViewButton* b = f.add(66, QRectF(0, 0, 40, 40), QString("On"), QString("Off"));
    for (int i = 0; i < 2; ++i) {
        f.touches.begin(1, {5, 5});
        f.touches.end(1, {5, 5});
    }
    // The second touch sends true again although the owner already holds true: a plain button does
    // not toggle.
    EXPECT_EQ(f.owner.sent, (std::vector<std::pair<int, bool>>{{66, true}, {66, true}}));
    f.owner.states[66] = false;
    EXPECT_FALSE(b->isLit());
}

TEST(ViewButton, ButtonsWithoutASuperviewOrEngineAreSafe) {
    test::EditorWindow window;
    ViewButton lonely(1, QRectF(0, 0, 20, 20), QString("a"), QString("b"));
    lonely.touchesBegan({});
    lonely.touchesEnded({});
    EXPECT_FALSE(lonely.isLit());
    const QImage image = renderViewToImage(lonely);
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0) << "no engine, nothing drawn";
    ViewButton missing(1, QString("no-such-image"), QString("no-such-image"), QPointF(3, 4));
    EXPECT_EQ(missing.frame(), QRectF(3, 4, 0, 0));
}

TEST(ViewButton, TextAndLabelModesDrawTheirStates) {
    Fixture f;
    ViewButton* text = f.add(1, QRectF(0, 0, 60, 24), QString("ON"), QString("OFF"));
    ViewButton* label = f.add(2, QRectF(0, 30, 60, 30), QString("Label"));
    const QColor cream = QColor::fromRgbF(1, 1, 0.7);

    f.owner.states[1] = false;
    EXPECT_EQ(pixelOf(*text, {2, 2}), QColor(Qt::black).rgb()) << "dark: no box";
    f.owner.states[1] = true;
    EXPECT_EQ(pixelOf(*text, {3, 3}), cream.rgb()) << "lit: a cream box";

    f.owner.states[2] = true;
    // (30, 15) is the middle of the 60 by 30 label, whose own offset of 30 down the owner plays no
    // part here.
    EXPECT_EQ(pixelOf(*label, {30, 15}), cream.rgb()) << "a filled light bar";
    f.owner.states[2] = false;
    EXPECT_EQ(pixelOf(*label, {30, 15}), QColor(Qt::black).rgb()) << "only an outline";
}
