#include "platform/ui/Images.h"

#include <QPainter>
#include <cmath>
#include <map>

#include "platform/ui/UiContext.h"

namespace morv::ui {

namespace {
struct Entry {
    QSizeF size;
    ImagePainter painter;
};
std::map<QString, Entry>& registry() {
    static std::map<QString, Entry> images;
    return images;
}
}  // namespace

void registerImage(const QString& name, QSizeF size, ImagePainter painter) {
    registry()[name] = {size, std::move(painter)};
}

bool hasImage(const QString& name) {
    return registry().count(name) != 0;
}

namespace {
// Whole points first, as at one pixel per point, so that layout read from the picture's size
// in points comes out the same at every ratio.
QSize devicePixels(QSizeF points, double ratio) {
    return {int(std::lround(double(std::lround(points.width())) * ratio)),
            int(std::lround(double(std::lround(points.height())) * ratio))};
}
}  // namespace

QImage namedImage(const QString& name, double ratio) {
    auto it = registry().find(name);
    if (it == registry().end()) return {};
    if (!(ratio > 0)) ratio = UiContext::current().devicePixelRatio();
    if (!(ratio > 0)) ratio = 1;
    const QSize px = devicePixels(it->second.size, ratio);
    if (px.isEmpty()) return {};
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    // The painter then draws in points, each one `ratio` pixels across.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    it->second.painter(p, it->second.size);
    return image;
}

QImage imageWithSize(const QImage& image, QSizeF size) {
    if (image.isNull()) return {};
    const double ratio = image.devicePixelRatio();
    const QSize px = devicePixels(size, ratio);
    if (px.isEmpty()) return {};
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(px) / ratio), image);
    return out;
}

}  // namespace morv::ui
