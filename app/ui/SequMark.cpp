/*
 * Paints a see-through view's marker in two overlapping shapes of one colour, sized from the
 * bounds at each draw.
 */
#include "app/ui/SequMark.h"

#include <QPainter>
#include <QPainterPath>

SequMark::SequMark(const QRectF& frame) : RootView(frame) { setOpaque(false); }

void SequMark::drawRect(QPainter& painter, const QRectF&) {
    const QColor colour = QColor::fromRgbF(1, 0.65, 0.1, 1);
    const QRectF b = bounds();
    // In a view 20 wide and 100 high, the bar covers x 9 to 12 and y 20 to 100. Its middle, 10.5,
    // is the foot's centre line c.
    painter.fillRect(QRectF(b.x() + b.width() / 2 - 1, b.y() + 20, 3, b.height() - 20), colour);
    // The foot widens from 2 to 20 points over the bar's last 20 points.
    const double c = b.x() + b.width() / 2 + 0.5;
    const double f = b.y() + b.height();
    QPainterPath foot;
    foot.moveTo(c - 1, f - 20);
    foot.lineTo(c + 1, f - 20);
    foot.lineTo(c + 10, f);
    foot.lineTo(c - 10, f);
    foot.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(foot, colour);
}
