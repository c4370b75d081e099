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
// The picture of that number (1..58; others are brought into that range).
QImage makeUniverseImage(int number, QSize size = kUniverseImageSize);
