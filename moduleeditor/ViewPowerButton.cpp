/*
 * Paints an effect switch as a power sign and flips the parameter between 0 and 1 when a touch
 * ends. The state is not stored here: drawing and flipping both read the engine's value, and
 * anything above zero counts as on. In learn mode the touch starts learning and its release is
 * ignored, so the value stays as it was.
 */
#include "moduleeditor/ViewPowerButton.h"

#include <QPainter>
#include <QPainterPath>

using morv::ui::Touches;

ViewPowerButton::ViewPowerButton(int parameter, const QRectF& rect) : ParameterControl(parameter, rect) {
    setOpaque(false);
}

void ViewPowerButton::drawPowerSign(QPainter& painter, QPointF c, double size, const QColor& colour) {
    // With size 100 the ring's radius is 36, and the bar runs from 46.8 to 3.6 points above the
    // centre.
    const double r = 0.36 * size;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, std::max(1.0, 0.1 * size), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt's arcs start at three o'clock and run counter-clockwise in 1/16 degrees.
    painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 120 * 16, 300 * 16);
    // The arc runs from 120 degrees through 300 to 60, which leaves the 60-degree gap at the top
    // that this bar passes through.
    painter.drawLine(QPointF(c.x(), c.y() - 1.3 * r), QPointF(c.x(), c.y() - 0.1 * r));
    painter.restore();
}

void ViewPowerButton::drawRect(QPainter& painter, const QRectF& dirty) {
    if (!engine()) return;
    if (midiLearnPending()) registerMIDILearn();
    const QColor colour = engineValue() > 0 ? QColor::fromRgbF(1, 1, 0.7, 1) : QColor::fromRgbF(0.15, 0.15, 0.15, 1);
    drawPowerSign(painter, QPointF(frame().width() / 2, frame().height() / 2), 0.25 * dirty.height(), colour);
    if (!midiEdit() || !midiMap()) return;
    drawLearnState(painter, QRectF(0, 0, frame().width(), frame().height()), 5);
    const QString text = midiOverlayText();
    if (!text.isEmpty()) drawControllerTag(painter, text, {2, 26});
}

void ViewPowerButton::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    if (midiEdit())
        startLearning();
    else
        notifyTouched();
}

void ViewPowerButton::touchesEnded(const Touches& touches) {
    if (touches.empty() || midiEdit()) return;
    writeValue(engineValue() > 0 ? 0.0f : 1.0f);
    if (superview()) superview()->setNeedsDisplay();
}
