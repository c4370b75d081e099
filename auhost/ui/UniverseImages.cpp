#include "auhost/ui/UniverseImages.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cstdint>
#include <random>

namespace {
// Raw draws of the standard engine are the same everywhere; the library's distributions
// are not, so the pictures take their numbers straight from the engine.
double unit(std::mt19937& random) { return double(random()) / 4294967296.0; }

QColor nebulaColour(std::mt19937& random) {
    // Blues through violets to magenta.
    const double hue = 0.55 + unit(random) * 0.35;
    return QColor::fromHsvF(float(hue), 0.7f, 0.35f, 0.55f);
}
}  // namespace

QString universeImageName(int number) {
    return QStringLiteral("universe-%1").arg(number, 3, 10, QLatin1Char('0'));
}

QImage makeUniverseImage(int number, QSize size, double ratio) {
    number = std::clamp(number, 1, kUniverseImageCount);
    if (!(ratio > 0)) ratio = 1;
    std::mt19937 random(uint32_t(number) * 2654435761u);
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    // The painter draws in points, each one `ratio` pixels across.
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(2, 3, 10));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double w = size.width(), h = size.height();
    // A few soft clouds of gas first, then the stars over them.
    const int clouds = 2 + int(unit(random) * 3);
    for (int i = 0; i < clouds; ++i) {
        const QPointF centre(unit(random) * w, unit(random) * h);
        const double radius = (0.25 + unit(random) * 0.45) * w;
        QRadialGradient gradient(centre, radius);
        QColor colour = nebulaColour(random);
        gradient.setColorAt(0, colour);
        colour.setAlphaF(0);
        gradient.setColorAt(1, colour);
        p.setBrush(gradient);
        p.drawEllipse(centre, radius, radius);
    }
    const int stars = int(w * h / 450);
    for (int i = 0; i < stars; ++i) {
        const QPointF at(unit(random) * w, unit(random) * h);
        const double bright = unit(random);
        const double radius = 0.3 + bright * bright * bright * 1.6;
        const double tint = unit(random);
        const QColor colour = QColor::fromRgbF(float(0.8 + 0.2 * tint), float(0.85 + 0.1 * tint),
                                               float(1.0 - 0.2 * tint), float(0.35 + 0.65 * bright));
        p.setBrush(colour);
        p.drawEllipse(at, radius, radius);
    }
    return image;
}
