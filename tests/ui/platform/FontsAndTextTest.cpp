/*
 * Checks that the editor's font names resolve to real faces, that text measures in points, and
 * that turned text lands where asked. The name checks need Liberation Sans and DejaVu Sans to be
 * installed. The drawing check reads its result back from the pixels of an image.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>

#include "platform/ui/Fonts.h"
#include "platform/ui/TextDrawing.h"

using namespace morv::ui;

TEST(Fonts, EditorFontNamesResolveThroughFontconfigToInstalledFaces) {
    struct Case {
        const char* name;
        const char* family;
        bool bold;
    };
    const Case cases[] = {
        {"Helvetica", "Liberation Sans", false},     {"Helvetica-Light", "Liberation Sans", false},
        {"Helvetica-Bold", "Liberation Sans", true}, {"Arial-BoldMT", "Liberation Sans", true},
        {"ArialMT", "Liberation Sans", false},       {"HelveticaNeue-Light", "Liberation Sans", false},
        {"UnicodeIECsymbol", "DejaVu Sans", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fontFamilyFor(c.name).toStdString(), c.family) << c.name;
        const QFont f = font(c.name, 12);
        // QFontInfo reports the face in use, not the one requested, so a font that is not
        // installed shows up here.
        EXPECT_EQ(QFontInfo(f).family().toStdString(), c.family) << c.name;
        EXPECT_EQ(f.bold(), c.bold) << c.name;
    }
    EXPECT_FALSE(fontFamilyFor("Trebuchet MS").isEmpty()) << "a face we do not ship still finds a stand-in";
}

TEST(Fonts, SizesAreViewPointsOnAnyDevice) {
    const TextStyle style{"Helvetica", 20.0, Qt::white};
    const QSizeF size = measureText("M", style);
    EXPECT_NEAR(size.height(), 23.0, 1.5) << "a 20-point face is about 23 points from line to line";
    const QSizeF half = measureText("M", {"Helvetica", 10.0, Qt::white});
    EXPECT_NEAR(half.width() * 2, size.width(), 1.0);
}

TEST(TextDrawing, TurnedTextCentresOnThePointAndLeavesTheTransformAlone) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // 3780 dots per metre is about 96 dots per inch (3780 x 0.0254 = 96.01).
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    for (double angle : {M_PI / 2, -M_PI / 2}) {
        image.fill(Qt::black);
        QPainter p(&image);
        // Moves the target (47, 46) to (50, 50) on the image, and gives the painter a transform
        // other than the identity to be found unchanged.
        p.translate(3, 4);
        const QTransform before = p.transform();
        drawTextTurned(p, "WWWWWW", {47, 46}, angle, {"Helvetica-Bold", 12.0, Qt::white});
        EXPECT_EQ(p.transform(), before);
        p.end();
        // The ink of a turned word stands upright, centred on (50, 50).
        QRect ink;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (qGray(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.height(), ink.width() * 2) << angle;
        EXPECT_NEAR(ink.center().x(), 50, 3) << angle;
        EXPECT_NEAR(ink.center().y(), 50, 3) << angle;
    }
}
