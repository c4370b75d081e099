/*
 * Draws the fixed parts around the module panels: captions, title strips, separators, a shadow
 * strip, a dialog background and a marker. Only the title strip changes another object: a tap
 * flips the fold or dialog flags of a panel and then marks the parent view for repainting. Text
 * sizes follow the rectangle passed to drawRect, so the captions and titles count on being painted
 * with their whole area.
 */
#include "moduleeditor/PanelDecorations.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "moduleeditor/ModuleEditorImages.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;
using morv::ui::Touches;

GUIText::GUIText(const QString& caption, const QRectF& frame) : RootView(frame), knob_frame(frame), text(caption) {
    setOpaque(false);
}

void GUIText::drawRect(QPainter& painter, const QRectF& dirty) {
    // The letter size follows the width: a caption 80 wide gets 10.5.
    const TextStyle style{QStringLiteral("Helvetica"), 0.13125 * dirty.width(), Qt::black};
    const QSizeF size = morv::ui::measureText(text, style);
    // Whole points keep the start on the grid: a text 41 wide in a frame of 80 gives 19.5, cut to
    // 19. A text wider than the frame starts at 0.
    const double x = std::max(0.0, std::trunc((frame().width() - size.width()) / 2));
    morv::ui::drawText(painter, text, {x, std::floor(knob_frame.height() - size.height())}, style);
}

GUIHeader::GUIHeader(const QRectF& frame, cGUIModulBase* panel, const QString& name)
    : RootView(frame), modul(panel), moduleName(name) {
    setOpaque(false);
}

void GUIHeader::drawRect(QPainter& painter, const QRectF& dirty) {
    if (!engine()) return;
    const double h = dirty.height();
    const TextStyle style{QStringLiteral("Helvetica"), 0.25 * h, Qt::black};
    const QSizeF size = morv::ui::measureText(moduleName, style);
    // The title is centred in a stretch of 2.25 times the height, not in the whole strip. For h =
    // 40 the stretch is 90: a title 60 wide starts at 15, while one of 85 exceeds 0.9 * 90 = 81
    // and starts at 18 instead.
    const double f = double(0.75f * float(h)) * 3;
    const double x = size.width() > 0.9 * f ? 0.2 * f : (f - size.width()) / 2;
    painter.save();
    painter.setClipRect(QRectF(x, 0, frame().width(), h));
    morv::ui::drawText(painter, moduleName, {x, (h - size.height()) / 2}, style);
    painter.restore();
}

void GUIHeader::touchesEnded(const Touches& touches) {
    if (touches.empty()) return;
    const double x = touches.front()->locationIn(this).x();
    // The active part is 4.5 times the height, 180 points for a strip 40 high; taps further right
    // only cause the repaint below.
    if (modul && x < double(0.75f * float(frame().height())) * 6) {
        // Panels with an index up to and including kFirstDialogIndex fold. A higher index is a
        // dialog, and its open flag lives in the parent panel, not in the dialog itself.
        if (modul->index < cGUIModulBase::kFirstDialogIndex + 1) {
            if (modul->dialog()) modul->dialogOpen = false;
            modul->folded = !modul->folded;
        } else if (modul->parentPanel) {
            modul->parentPanel->dialogOpen = false;
        }
    }
    if (superview()) superview()->setNeedsDisplay();
}

// The width must be strictly greater, so a square frame counts as vertical.
GUILine::GUILine(const QRectF& frame) : RootView(frame), m_bHorizontal(frame.width() > frame.height()) {
    setOpaque(false);
    setBackgroundColor(QColor::fromRgbF(0.85, 0.85, 0.85, 1));
}

void GUILine::drawRect(QPainter& painter, const QRectF& r) {
    if (!engine()) return;
    painter.save();
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    // A horizontal line runs at mid-height, a vertical one sits 1 point in from the left edge.
    if (m_bHorizontal)
        painter.drawLine(QPointF(r.x(), r.y() + r.height() / 2), QPointF(r.x() + r.width(), r.y() + r.height() / 2));
    else
        painter.drawLine(QPointF(r.x() + 1, r.y()), QPointF(r.x() + 1, r.y() + r.height()));
    painter.restore();
}

GUIShadow::GUIShadow() : RootView(QRectF(0, 0, 4500, 20)) {
    // Registering the images here comes before the first drawRect, which looks the picture up by
    // name.
    registerModuleEditorImages();
    setOpaque(false);
    setUserInteractionEnabled(false);
    // The page sets the strip as wide as its row; the picture ends with it.
    setClipsToBounds(true);
}

void GUIShadow::drawRect(QPainter& painter, const QRectF&) {
    const QImage image = loadImage(QStringLiteral("kb_shadow_big"));
    if (image.isNull()) return;
    // The picture starts 20 points left of the strip; a strip wider than it stretches it.
    const QSizeF size = image.deviceIndependentSize();
    // With a picture 1000 wide, a strip of 1200 stretches it to 1220, from -20 to 1200. A strip of
    // 900 keeps the 1000, and the part beyond 900 is clipped.
    const double width = std::max(size.width(), frame().width() + 20);
    painter.drawImage(QRectF(-20, 0, width, size.height()), image);
}

GUIDetailBackground::GUIDetailBackground(const QRectF& frame, cGUIModulBase* panel, const QString& name)
    : RootView(frame), modul(panel), moduleName(name) {
    setOpaque(false);
    setBackgroundColor(QColor::fromRgbF(0.1, 0.18, 0.25, 0.2));
}

LoopMark::LoopMark(const QRectF& rect) : RootView(rect) {}

void LoopMark::setState(bool state) {
    m_state = state;
    setNeedsDisplay();
}

void LoopMark::drawRect(QPainter& painter, const QRectF&) {
    painter.fillRect(QRectF(0, 0, frame().width(), frame().height()),
                     m_state ? QColor::fromRgbF(1, 1, 0.3, 1) : QColor::fromRgbF(0.8, 0.8, 1.0, 1));
}
