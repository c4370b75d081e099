/*
 * Measures and paints single pieces of text; the centred and turned forms work out a top-left
 * corner with measureText and leave the painting to drawText.
 */
#include "platform/ui/TextDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "platform/ui/Fonts.h"

namespace morv::ui {

QSizeF measureText(const QString& text, const TextStyle& style) {
    const QFont f = font(style.fontName, style.size);
    const QFontMetricsF m(f);
    return {m.horizontalAdvance(text), m.height()};
}

void drawText(QPainter& painter, const QString& text, QPointF topLeft, const TextStyle& style) {
    const QFont f = font(style.fontName, style.size, painter.device());
    const QFontMetricsF m(f, painter.device());
    painter.save();
    painter.setFont(f);
    painter.setPen(style.colour);
    // QPainter places text by its baseline, so the ascent is added: a top of 10 with an ascent of
    // 12 draws at 22.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + m.ascent()), text);
    painter.restore();
}

// Text wider than the rectangle spills equally on both sides: 120 in 100 starts 10 to the left.
void drawTextCentred(QPainter& painter, const QString& text, const QRectF& rect, const TextStyle& style) {
    const QSizeF size = measureText(text, style);
    drawText(painter, text,
             {rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2},
             style);
}

void drawTextTurned(QPainter& painter, const QString& text, QPointF centre, double radians,
                    const TextStyle& style) {
    const QSizeF size = measureText(text, style);
    const QTransform before = painter.transform();
    // Moving the origin to the centre before rotating makes the text turn about that point; the
    // other order would swing the centre itself around the old origin.
    painter.translate(centre);
    painter.rotate(radians * 180.0 / M_PI);
    drawText(painter, text, {-size.width() / 2, -size.height() / 2}, style);
    painter.setTransform(before);
}

}  // namespace morv::ui
