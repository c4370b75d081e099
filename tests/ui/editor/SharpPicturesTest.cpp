#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <memory>

#include "editor/DiceView.h"
#include "editor/ViewButton.h"
#include "engine/iEngine.h"
#include "platform/ui/Images.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// 20 x 10 points, white up to 10.5 points across: its right edge falls mid-pixel at one pixel
// per point and on a pixel boundary at two.
void registerProbe() {
    registerImage(QStringLiteral("sharp_probe"), {20, 10},
                  [](QPainter& p, QSizeF) { p.fillRect(QRectF(0, 0, 10.5, 10), Qt::white); });
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<RootView>()> make;
};
}  // namespace

// On a window of two device pixels per point the pictures the views draw are made at that
// ratio: the white edge is a hard step between two device pixels, not a two-pixel blur of a
// picture made at one pixel per point and stretched; the views still lay out in points.
TEST(SharpPictures, ViewsDrawTheirPicturesAtTheWindowsRatio) {
    registerProbe();
    const Case cases[] = {
        {"button", [] { return std::make_unique<ViewButton>(1, "sharp_probe", "sharp_probe", QPointF()); }},
        {"dice", [] { return std::make_unique<DiceView>(QPointF(), "sharp_probe", 1); }},
    };
    const auto engine = std::make_unique<CEngine>();  // too big for the stack
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::EditorWindow window;
        window.context.setDevicePixelRatio(2);
        std::unique_ptr<RootView> view = c.make();
        view->setEngineAllSubviews(engine.get());
        EXPECT_EQ(view->frame().size(), QSizeF(20, 10)) << "laid out in points";
        const QImage shot = renderViewToImage(*view, 2, Qt::black);
        ASSERT_EQ(shot.size(), QSize(40, 20));
        EXPECT_EQ(qRed(shot.pixel(20, 10)), 255) << "the last white device pixel";
        EXPECT_EQ(qRed(shot.pixel(21, 10)), 0) << "the first dark one";
    }
}

// The window's interface scale stretches a picture to whole points, the same at one device
// pixel per point as at two; each point then holds `ratio` pixels.
TEST(SharpPictures, ScaledPicturesKeepTheirSizeInPointsAtEveryRatio) {
    registerProbe();
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        test::EditorWindow window(768);
        window.context.setDevicePixelRatio(ratio);
        RootView view;
        const QImage image = view.loadImage(QStringLiteral("sharp_probe"));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(15, 8));
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        EXPECT_EQ(image.size(), QSize(qRound(15 * ratio), qRound(8 * ratio)));
    }
}
