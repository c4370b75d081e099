#include "platform/ui/Images.h"

#include <QPainter>
#include <cmath>
#include <map>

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

QImage namedImage(const QString& name) {
    auto it = registry().find(name);
    if (it == registry().end()) return {};
    const QSize px(int(std::lround(it->second.size.width())), int(std::lround(it->second.size.height())));
    if (px.isEmpty()) return {};
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    it->second.painter(p, it->second.size);
    return image;
}

QImage imageWithSize(const QImage& image, QSizeF size) {
    if (image.isNull()) return {};
    const QSize px(int(std::lround(size.width())), int(std::lround(size.height())));
    if (px.isEmpty()) return {};
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(px)), image);
    return out;
}

}  // namespace morv::ui
