#pragma once
// Writes a screenshot under the build tree for a person to look at and compares it with its
// reference in the repository; MORV_UPDATE_REFERENCES=1 writes a new reference.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace morv::ui::test {

// Share of pixels whose colour differs by more than `threshold` in any channel.
inline double differingShare(const QImage& a, const QImage& b, int threshold) {
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > threshold) ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

// `allowedShare` is the share of pixels that may differ: the default allows font rendering's edge
// pixels; a shot of a window that plays live audio also carries its CPU read-out and note glows.
inline void expectMatchesReference(const QImage& shot, const QString& name, double allowedShare = 0.002) {
    QDir().mkpath(MORV_SCREENSHOT_DIR);
    const QString actual = QString(MORV_SCREENSHOT_DIR) + "/" + name;
    const QString reference = QString(MORV_REFERENCE_DIR) + "/" + name;
    ASSERT_TRUE(shot.save(actual)) << actual.toStdString();
    if (std::getenv("MORV_UPDATE_REFERENCES")) {
        QDir().mkpath(MORV_REFERENCE_DIR);
        ASSERT_TRUE(shot.save(reference));
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << "no reference " << reference.toStdString()
                                    << " (run with MORV_UPDATE_REFERENCES=1 to make it)";
    const QImage got = shot.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), expected.size()) << name.toStdString();
    // Font rendering may move a few edge pixels; a changed view moves many.
    EXPECT_LT(differingShare(got, expected, 48), allowedShare)
        << name.toStdString() << ": see " << actual.toStdString();
}

}  // namespace morv::ui::test
