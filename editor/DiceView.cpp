/*
 * Draws a picture that turns when touched. A touch records the start time, and drawRect derives
 * the angle from the clock and schedules the next redraw until the spin ends.
 */
#include "editor/DiceView.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/RunLoop.h"

DiceView::DiceView(QPointF at, const QString& dice, int command) : m_dice(dice), m_Command(command) {
    m_image = loadImage(dice);
    setFrame(QRectF(at, m_image.deviceIndependentSize()));
    setOpaque(false);
}

void DiceView::drawRect(QPainter& painter, const QRectF&) {
    if (m_image.isNull()) return;
    if (m_spinning) {
        const double t = (morv::ui::RunLoop::main().now() - m_spinStart) / kSpinSeconds;
        // Late frames do not slow the spin: 0.25 s after the touch the angle is 1.57 however many
        // frames were drawn.
        m_rotation = kSpin * std::clamp(t, 0.0, 1.0);
        if (t < 1.0)
            performAfter(1.0 / 60, [this] { setNeedsDisplay(); });
        else
            m_spinning = false;
    }
    const QPointF c(frame().width() / 2, frame().height() / 2);
    painter.save();
    // Moving the origin to the centre makes the picture turn about its middle.
    painter.translate(c);
    painter.rotate(m_rotation * 180.0 / M_PI);
    painter.drawImage(-c, m_image);
    painter.restore();
}

void DiceView::touchesBegan(const morv::ui::Touches&) {
    // Snap back, then turn over half a second.
    m_rotation = 0;
    m_spinStart = morv::ui::RunLoop::main().now();
    m_spinning = true;
    setNeedsDisplay();
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(m_Command, true);
}
