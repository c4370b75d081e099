#pragma once
// The plugin page's background pictures: star fields drawn by rule from their number, so
// the build writes them into the bundle and a missing file is drawn again the same way.
#include <QImage>
#include <QSize>
#include <QString>

inline constexpr int kUniverseImageCount = 58;
inline constexpr QSize kUniverseImageSize{512, 384};

// "universe-001" .. "universe-058".
QString universeImageName(int number);
// The picture of that number (1..58; others are brought into that range), `size` points made
// at `ratio` device pixels per point: the same picture with more pixels for a HiDPI window.
QImage makeUniverseImage(int number, QSize size = kUniverseImageSize, double ratio = 1);
