/*
 * Draws and toggles a two-state panel button, and supplies the box geometry and box drawing that
 * the radio columns and menu fields reuse. The state is read back from the engine or the superview
 * at each drawing and release, so the button stores no on/off flag that could drift.
 */
#include "moduleeditor/GUIButton.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/TextDrawing.h"

using morv::ui::Touches;

// A 120 by 60 frame gives a box at (10, 10) of 100 by 40, so the margins are equal on opposite
// sides.
QRectF panelButtonRect(QSizeF s) {
    return {s.width() / 12, s.height() / 6, s.width() * 0.8333333f, s.height() * 0.6666666f};
}

void drawPanelBox(QPainter& painter, const QRectF& box, const QString& label, const QColor* fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    if (fill) painter.fillPath(path, *fill);
    painter.strokePath(path, QPen(Qt::black, 1));
    painter.restore();
    morv::ui::drawTextCentred(painter, label, box, {QStringLiteral("Helvetica"), box.height() / 2.5, Qt::black});
}

std::unique_ptr<GUIButton> GUIButton::commandButton(int command, const QRectF& frame, const QString& label) {
    auto button = std::make_unique<GUIButton>(-1, frame, label);
    button->m_command = command;
    return button;
}

GUIButton::GUIButton(int parameter, const QRectF& frame, const QString& label)
    : ParameterControl(parameter, frame), m_label(label), m_buttonRect(panelButtonRect(frame.size())) {
    setOpaque(false);
}

bool GUIButton::isOn() {
    if (isCommand()) {
        // A superview that is no ViewProtocol leaves a command button unlit, and its release
        // changes nothing.
        ViewProtocol* owner = asViewProtocol(superview());
        return owner && owner->isStateOnFor(m_command);
    }
    return engineValue() != 0;
}

void GUIButton::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const QColor lit = QColor::fromRgbF(1, 1, 0.7, 1);
    drawPanelBox(painter, m_buttonRect, m_label, isOn() ? &lit : nullptr);
}

void GUIButton::touchesEnded(const Touches& touches) {
    if (touches.empty()) return;
    if (isCommand()) {
        if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(m_command, !owner->isStateOnFor(m_command));
    } else {
        // Any non-zero value counts as on, so 0.4 goes to 0 first, not to 1.
        writeValue(engineValue() == 0 ? 1.0f : 0.0f);
    }
    setNeedsDisplay();
}
