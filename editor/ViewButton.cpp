/*
 * Draws a command button in one of three modes, fixed by the constructor used, and turns touches
 * into commands for the superview. The on/off state is not kept here: drawing and toggling both
 * ask the superview for it, so a change made elsewhere shows at the next redraw. What the button
 * does keep is whether a touch is down, which lights momentary buttons and lets a release act.
 */
#include "editor/ViewButton.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;
using morv::ui::Touches;

namespace {
const QColor kCream = QColor::fromRgbF(1, 1, 0.7, 1);
const QString kFont = QStringLiteral("Helvetica-Light");

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& c) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}

void strokeRounded(QPainter& p, const QRectF& r, double radius, const QColor& c, double width) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.strokePath(path, QPen(c, width));
}
}  // namespace

ViewButton::ViewButton(int command, const QString& imageOn, const QString& imageOff, QPointF at)
    : m_Command(command) {
    buttonImageOn = loadImage(imageOn);
    buttonImageOff = loadImage(imageOff);
    m_ButtonRect = QRectF(at, buttonImageOn.deviceIndependentSize());
    setFrame(m_ButtonRect);
    setOpaque(false);
    m_fTextSize = isPhone() ? 10.0f : 14.0f;
}

ViewButton::ViewButton(int command, const QRectF& rect, const QString& on, const QString& off)
    : onText(on), offText(off), m_ButtonRect(rect), m_Command(command), bTextDraw(true) {
    setFrame(rect);
    setOpaque(false);
    m_fTextSize = isPhone() ? 9.0f : 12.0f;
}

// bTextDraw stays false here, and m_showState starts true so that isLit() follows the superview
// rather than the finger.
ViewButton::ViewButton(int command, const QRectF& rect, const QString& label)
    : labelText(label), m_ButtonRect(rect), m_Command(command), m_showState(true), bSelfDraw(true) {
    setFrame(rect);
    setOpaque(false);
    m_fTextSize = isPhone() ? 9.0f : 12.0f;
}

// A missing superview, or one that is no ViewProtocol, reads as off.
bool ViewButton::superviewStateOn() {
    ViewProtocol* owner = asViewProtocol(superview());
    return owner && owner->isStateOnFor(m_Command);
}

void ViewButton::sendState(bool state) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->setStateFor(m_Command, state);
}

void ViewButton::toggle() {
    sendState(!superviewStateOn());
}

void ViewButton::redrawWithSuperview() {
    setNeedsDisplay();
    if (superview()) superview()->setNeedsDisplay();
}

// Text mode lights for either reason, state or touch. The image and label modes use just one of
// them, chosen by m_showState.
bool ViewButton::isLit() {
    if (!bSelfDraw && bTextDraw) return superviewStateOn() || bInTouch;
    return m_showState ? superviewStateOn() : bInTouch;
}

void ViewButton::drawRect(QPainter& painter, const QRectF& dirty) {
    if (!engine()) return;
    if (bSelfDraw) {
        drawLabelMode(painter);
    } else if (bTextDraw) {
        // With both flip flags set, m_flipDraw wins.
        if (m_flipDraw)
            drawRectFlipped(painter, dirty, M_PI / 2);
        else if (m_flipDrawReverse)
            drawRectFlipped(painter, dirty, -M_PI / 2);
        else
            drawTextMode(painter);
    } else {
        const QImage& image = isLit() ? buttonImageOn : buttonImageOff;
        if (!image.isNull()) painter.drawImage(QPointF(0, 0), image);
    }
}

void ViewButton::drawTextMode(QPainter& painter) {
    const QRectF b(0, 0, frame().width(), frame().height());
    if (isLit()) {
        fillRounded(painter, b, 4, kCream);
        morv::ui::drawTextCentred(painter, onText, b, TextStyle{kFont, m_fTextSize, Qt::black});
    } else {
        morv::ui::drawTextCentred(painter, offText, b, TextStyle{kFont, m_fTextSize, kCream});
    }
}

void ViewButton::drawLabelMode(QPainter& painter) {
    const double w = frame().width(), h = frame().height();
    // The bar fills the middle third: a height of 60 puts it from 20 to 40, leaving the lower
    // third for the label.
    const QRectF bar(0, h / 3, w, h / 3);
    const QColor colour = isLit() ? kCream : QColor::fromRgbF(0.15, 0.15, 0.15, 1);
    if (superviewStateOn())
        fillRounded(painter, bar, 5, colour);
    else
        strokeRounded(painter, bar, 5, colour, 1.0);
    const TextStyle style{kFont, m_fTextSize, kCream};
    const QSizeF text = morv::ui::measureText(labelText, style);
    // Rounded down to a whole point: a width of 80 and a text of 55 give 12.5, so 12. A label
    // wider than the button starts at 0 instead of left of the frame.
    const double x = std::max(0.0, std::trunc((w - text.width()) / 2));
    morv::ui::drawText(painter, labelText, {x, h * 5 / 6 - text.height() / 2}, style);
}

void ViewButton::drawRectFlipped(QPainter& painter, const QRectF& dirty, double angle) {
    const double w = frame().width(), h = frame().height();
    const double line = isPhone() ? 0.5 : 1.0;
    const bool lit = isLit();
    if (lit) {
        fillRounded(painter, QRectF(0, 0, w, h), 4, QColor::fromRgbF(1, 1, 0.7, 0.9));
        strokeRounded(painter, QRectF(0, 0, w, h), 4, kCream, line);
    } else {
        // A stroke lies half on each side of its path, so the outline is inset to keep its full
        // width inside the frame.
        strokeRounded(painter, QRectF(0, 0, w, h).adjusted(line, line, -line, -line), 4, kCream, line);
    }
    morv::ui::drawTextTurned(painter, lit ? onText : offText, {dirty.width() / 2, dirty.height() / 2}, angle,
                             TextStyle{kFont, m_fTextSize, lit ? QColor(Qt::black) : kCream});
}

// A state button toggles here, or in touchesEnded() when m_actionOnRelease is set. A momentary one
// sends true here in either case, and nothing in this class sends false for it.
void ViewButton::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    if (!m_actionOnRelease) {
        if (m_showState)
            toggle();
        else
            sendState(true);
    } else if (!m_showState) {
        sendState(true);
    }
    bInTouch = true;
    redrawWithSuperview();
    performAfter(0.5, [this] { delayedResponse(); });
}

void ViewButton::touchesMoved(const Touches&) {}

void ViewButton::touchesEnded(const Touches&) {
    // The bInTouch test ignores an end without a touch still held, so a cancelled touch cannot
    // toggle afterwards.
    if (bInTouch && m_actionOnRelease && m_showState) toggle();
    bInTouch = false;
    redrawWithSuperview();
}

// Sends nothing: a toggle waiting for release is dropped, while a command already sent at touch
// start stays in force.
void ViewButton::touchesCancelled(const Touches&) {
    bInTouch = false;
    setNeedsDisplay();
}
