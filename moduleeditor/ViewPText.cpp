/*
 * Paints a parameter's value text, fetched from the engine anew at each draw and not kept.
 */
#include "moduleeditor/ViewPText.h"

#include <algorithm>

#include "platform/ui/TextDrawing.h"

ViewPText::ViewPText(int parameter, int textSize, const QRectF& frame)
    : ParameterControl(parameter, frame), m_iSize(textSize) {
    setOpaque(false);
}

void ViewPText::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const morv::ui::TextStyle style{QStringLiteral("Trebuchet MS"), double(m_iSize), QColor::fromRgbF(0.8, 0.9, 1.0, 1)};
    const QString text = engineValueText();
    // Text wider than the frame starts at 0, so its beginning stays visible.
    const double x = std::max(0.0, (frame().width() - morv::ui::measureText(text, style).width()) / 2);
    morv::ui::drawText(painter, text, {x, 0}, style);
}
