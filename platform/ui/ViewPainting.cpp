/*
 * Draws a view tree depth first through a QPainter, either the caller's own or one opened on a
 * fresh image. Opacity travels down as a running product, while offsets and clips build up in the
 * painter's state, which is saved before each subtree and restored after it. The image route only
 * sets up pixels and scale, then joins the same path as direct painting.
 */
#include "platform/ui/ViewPainting.h"

#include <QPainter>
#include <cmath>

#include "platform/ui/UiContext.h"
#include "platform/ui/View.h"

namespace morv::ui {

namespace {
void paintSubtree(QPainter& painter, View& view, double opacity) {
    if (view.isHidden() || view.alpha() <= 0.0f) return;
    const double alpha = opacity * view.alpha();
    painter.save();
    // setOpacity replaces the painter's value instead of multiplying it, so the product is carried
    // by hand: 0.5 inside 0.5 paints at 0.25.
    painter.setOpacity(alpha);
    const QRectF bounds = view.bounds();
    // Draw in the view's own points: its bounds origin sits at the painter's origin.
    painter.translate(-bounds.topLeft());
    if (view.clipsToBounds()) painter.setClipRect(bounds, Qt::IntersectClip);
    if (auto bg = view.backgroundColor()) painter.fillRect(bounds, *bg);
    view.drawRect(painter, bounds);
    for (const auto& child : view.subviews()) {
        painter.save();
        // A child's frame is in its parent's bounds coordinates, so with a bounds origin at y 100,
        // a child at y 120 lands at 20.
        painter.translate(child->frame().topLeft());
        paintSubtree(painter, *child, alpha);
        painter.restore();
    }
    painter.restore();
}
}  // namespace

void paintViewTree(QPainter& painter, View& view) {
    UiContext* context = view.context();
    if (context) {
        UiContext::Scope scope(*context);
        paintSubtree(painter, view, painter.opacity());
    } else {
        paintSubtree(painter, view, painter.opacity());
    }
}

QImage renderViewToImage(View& view, double scale, QColor background) {
    const QSizeF size = view.bounds().size() * scale;
    // Rounded up so that no part of a pixel is lost (10.2 points at scale 2 give 21 pixels), and
    // at least 1 so that an empty view still yields an image that can be painted on.
    QImage image(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    // 96 dpi, so that font sizes in points come out as the same number of pixels.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    paintViewTree(painter, view);
    return image;
}

}  // namespace morv::ui
