/*
 * Checks the View tree without a window: hit testing, conversion of points, order of subviews,
 * redraw requests and painting into an image. Each test builds a small tree under a root on the
 * stack and works through the raw pointers that addSubview returns, while the tree owns the views.
 * Redraws are counted by a display handler set on the root.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "platform/ui/View.h"
#include "platform/ui/ViewPainting.h"

using namespace morv::ui;

namespace {
// A view that fills itself with one colour.
class Swatch : public View {
  public:
    Swatch(QRectF frame, QColor colour) : View(frame), m_colour(colour) {}
    void drawRect(QPainter& p, const QRectF& r) override { p.fillRect(r, m_colour); }

  private:
    QColor m_colour;
};
}  // namespace

TEST(ViewTree, HitTestingTakesTheTopmostVisibleInteractiveView) {
    View root(QRectF(0, 0, 200, 100));
    auto* below = root.addSubview(std::make_unique<View>(QRectF(10, 10, 100, 50)));
    auto* above = root.addSubview(std::make_unique<View>(QRectF(50, 20, 100, 50)));
    auto* inner = above->addSubview(std::make_unique<View>(QRectF(5, 5, 10, 10)));

    EXPECT_EQ(root.hitTest({20, 20}), below);
    // (100, 50) lies in both siblings, and the one added later wins.
    EXPECT_EQ(root.hitTest({100, 50}), above);
    // inner starts at (50 + 5, 20 + 5) = (55, 25) in the root and is 10 points wide, so it
    // contains (57, 27).
    EXPECT_EQ(root.hitTest({57, 27}), inner);
    EXPECT_EQ(root.hitTest({190, 90}), &root);
    EXPECT_EQ(root.hitTest({250, 10}), nullptr);

    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"hidden", [&] { above->setHidden(true); }, [&] { above->setHidden(false); }},
        {"transparent", [&] { above->setAlpha(0.005f); }, [&] { above->setAlpha(1.0f); }},
        {"non-interactive", [&] { above->setUserInteractionEnabled(false); },
         [&] { above->setUserInteractionEnabled(true); }},
    };
    // Each case is undone before the next, so every one starts from the same tree and a failure
    // points to a single property.
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(root.hitTest({100, 50}), below) << c.what;
        EXPECT_EQ(root.hitTest({57, 27}), below) << c.what << ": its subviews take nothing either";
        c.undo();
    }
    // With the 0.005 case above, this pins the alpha below which a view stops taking touches
    // between 0.005 and 0.01.
    above->setAlpha(0.01f);
    EXPECT_EQ(root.hitTest({100, 50}), above) << "0.01 alpha still takes touches";
}

TEST(ViewTree, PointsConvertThroughFramesAndBoundsOrigins) {
    View root(QRectF(0, 0, 300, 300));
    auto* a = root.addSubview(std::make_unique<View>(QRectF(10, 20, 200, 200)));
    auto* b = a->addSubview(std::make_unique<View>(QRectF(5, 5, 50, 50)));
    // Each frame origin on the way up is added: 1 + 5 + 10 = 16 and 2 + 5 + 20 = 27.
    EXPECT_EQ(b->convertToWindow({1, 2}), QPointF(16, 27));
    EXPECT_EQ(b->convertFromWindow({16, 27}), QPointF(1, 2));
    a->setBoundsOrigin({0, 100});  // a scrolled down by 100
    // The bounds origin of a is subtracted on the way up, so y becomes 27 - 100 = -73.
    EXPECT_EQ(b->convertToWindow({1, 2}), QPointF(16, -73));
    EXPECT_EQ(b->convertFromWindow({16, -73}), QPointF(1, 2));
}

TEST(ViewTree, ZOrderRemovalAndRedrawRequests) {
    View root(QRectF(0, 0, 100, 100));
    int redraws = 0;
    root.setDisplayHandler([&] { ++redraws; });
    auto* first = root.addSubview(std::make_unique<View>(QRectF(0, 0, 50, 50)));
    auto* second = root.addSubview(std::make_unique<View>(QRectF(0, 0, 50, 50)));
    // The two frames are equal, so only the order of the subviews decides who is hit.
    EXPECT_EQ(root.hitTest({5, 5}), second);
    root.bringSubviewToFront(first);
    EXPECT_EQ(root.hitTest({5, 5}), first);

    // Counting from here leaves out whatever redraws the adding and reordering above asked for.
    const int before = redraws;
    second->setNeedsDisplay();
    EXPECT_EQ(redraws, before + 1) << "a redraw anywhere in the tree reaches whatever shows the root";

    // taken keeps the view alive, which is why first may still be read below.
    std::unique_ptr<View> taken = first->removeFromSuperview();
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(root.subviews().size(), 1u);
    EXPECT_EQ(root.hitTest({5, 5}), second);
}

// A view that does not show (it or a view above it is hidden) draws nothing, so its redraws
// do not repaint the window; hiding or showing a view does.
TEST(ViewTree, RedrawsOfViewsThatDoNotShowLeaveTheWindowAlone) {
    View root(QRectF(0, 0, 100, 100));
    int redraws = 0;
    root.setDisplayHandler([&] { ++redraws; });
    auto* page = root.addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
    auto* child = page->addSubview(std::make_unique<View>(QRectF(0, 0, 50, 50)));
    struct Step {
        const char* what;
        std::function<void()> act;
        int paints;
    };
    // The steps build on one another and must keep their order: the child hidden in the fifth is
    // still hidden when the page shows again, so its redraw in the seventh paints nothing.
    const Step steps[] = {
        {"a shown view redraws", [&] { child->setNeedsDisplay(); }, 1},
        {"hiding its page", [&] { page->setHidden(true); }, 1},
        {"a view under a hidden page redraws", [&] { child->setNeedsDisplay(); }, 0},
        {"the hidden page redraws", [&] { page->setNeedsDisplay(); }, 0},
        {"hiding a view under a hidden page", [&] { child->setHidden(true); }, 0},
        {"showing the page", [&] { page->setHidden(false); }, 1},
        {"a hidden view redraws", [&] { child->setNeedsDisplay(); }, 0},
        {"showing it", [&] { child->setHidden(false); }, 1},
    };
    for (const Step& s : steps) {
        const int before = redraws;
        s.act();
        EXPECT_EQ(redraws - before, s.paints) << s.what;
    }
    // Three setNeedsDisplay calls and two changes of hidden on the child make 5; hiding or showing
    // its page adds nothing to its count.
    EXPECT_EQ(child->displayRequests(), 5) << "each view still counts what it asked for";
}

TEST(ViewTree, RendersSubviewsInOrderWithAlphaAndHiddenOffscreen) {
    View root(QRectF(0, 0, 40, 20));
    root.setBackgroundColor(Qt::black);
    auto* red = root.addSubview(std::make_unique<Swatch>(QRectF(0, 0, 20, 20), Qt::red));
    auto* blue = root.addSubview(std::make_unique<Swatch>(QRectF(10, 0, 20, 20), Qt::blue));
    auto* green = root.addSubview(std::make_unique<Swatch>(QRectF(30, 0, 10, 20), Qt::green));
    green->setHidden(true);
    blue->setAlpha(0.5f);
    (void)red;

    const QImage image = renderViewToImage(root);
    ASSERT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(QColor(image.pixel(5, 10)), QColor(Qt::red));
    // x 15 lies where red (0 to 20) and blue (10 to 30) overlap; half of 255 is 127.5, so the
    // channels may round either way.
    const QColor mixed(image.pixel(15, 10));
    EXPECT_NEAR(mixed.red(), 128, 2) << "half-transparent blue over red";
    EXPECT_NEAR(mixed.blue(), 127, 2);
    // The green swatch covers x 30 to 40, so this pixel would be green if it were painted.
    EXPECT_EQ(QColor(image.pixel(35, 10)), QColor(Qt::black)) << "hidden views draw nothing";

    // The scale multiplies the pixels, not the layout: 40 by 20 points at 2.0 give 80 by 40
    // pixels.
    const QImage twice = renderViewToImage(root, 2.0);
    EXPECT_EQ(twice.size(), QSize(80, 40));
}
