#pragma once
// Text on a view: measuring, drawing at a corner, centred in a rectangle, or turned about
// its centre. Sizes are view points (see Fonts.h).
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace morv::ui {

struct TextStyle {
    QString fontName;
    double size = 12.0;
    QColor colour = Qt::white;
};

// Width of the text and the line height of its font.
QSizeF measureText(const QString& text, const TextStyle& style);
// Draws the text with its top-left corner at the point.
void drawText(QPainter& painter, const QString& text, QPointF topLeft, const TextStyle& style);
// Draws the text centred in the rectangle by its measured size.
void drawTextCentred(QPainter& painter, const QString& text, const QRectF& rect, const TextStyle& style);
// Draws the text with its centre on the point, turned by `radians` about it; the painter's
// transform is as before afterwards.
void drawTextTurned(QPainter& painter, const QString& text, QPointF centre, double radians,
                    const TextStyle& style);

}  // namespace morv::ui
