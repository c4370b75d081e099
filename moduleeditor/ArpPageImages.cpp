/*
 * Draws the arpeggiator's on switch with one vector routine, lit or unlit, and registers both
 * pictures under the names that ArpPage gives its button.
 */
#include "moduleeditor/ArpPageImages.h"

#include <QPainter>
#include <QPainterPath>
#include <mutex>

#include "platform/ui/Images.h"

namespace {

constexpr double kSide = 50;

// A round button with a play triangle; the lit one glows yellow.
void drawPlay(QPainter& p, QSizeF size, bool on) {
    p.setRenderHint(QPainter::Antialiasing);
    // The margin of 3 leaves room for the outline, which is 2 wide and centred on the circle's
    // edge. A picture of 50 thus holds a circle of 44.
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(3, 3, -3, -3);
    p.setPen(QPen(on ? QColor::fromRgbF(1, 1, 0.7, 1) : QColor::fromRgbF(0.5, 0.5, 0.5, 1), 2));
    p.setBrush(on ? QColor::fromRgbF(0.45, 0.15, 0.12, 1) : QColor::fromRgbF(0.18, 0.1, 0.1, 1));
    p.drawEllipse(r);
    QPainterPath play;
    const QPointF c = r.center();
    const double h = r.height() * 0.22;
    play.moveTo(c.x() - 0.8 * h, c.y() - h);
    play.lineTo(c.x() + 1.1 * h, c.y());
    play.lineTo(c.x() - 0.8 * h, c.y() + h);
    play.closeSubpath();
    p.fillPath(play, on ? QColor::fromRgbF(1, 1, 0.6, 1) : QColor::fromRgbF(0.6, 0.6, 0.6, 1));
}

}  // namespace

void registerArpPageImages() {
    // ArpPage calls this from its constructor, so further pages must find the registration already
    // done; call_once also covers calls from several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        morv::ui::registerImage(QStringLiteral("arpplay_on"), QSizeF(kSide, kSide),
                                [](QPainter& p, QSizeF s) { drawPlay(p, s, true); });
        morv::ui::registerImage(QStringLiteral("arpplay_off"), QSizeF(kSide, kSide),
                                [](QPainter& p, QSizeF s) { drawPlay(p, s, false); });
    });
}
