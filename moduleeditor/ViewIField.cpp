/*
 * Shows a whole number over one of three pictures and steps it by one per tap. A touch only
 * records in two flags which half was hit; drawing picks the picture from those flags, and the
 * release turns them into a write and clears them. A release with neither flag set writes nothing.
 */
#include "moduleeditor/ViewIField.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/TextDrawing.h"

using morv::ui::Touches;

ViewIField::ViewIField(int parameter, const QString& imgPlusOn, const QString& imgMinusOn, const QString& imgOff,
                       QPointF at)
    : ParameterControl(parameter, QRectF()) {
    fieldPlusOn = loadImage(imgPlusOn);
    fieldMinusOn = loadImage(imgMinusOn);
    fieldOff = loadImage(imgOff);
    // The off picture sets the frame size, so it has to be loaded first.
    setFrame(QRectF(at, fieldOff.deviceIndependentSize()));
    setOpaque(false);
}

int ViewIField::currentNumber() const {
    const float v = engineValue();
    // Out-of-range numbers (or none) are stepped from the nearest end.
    if (!(v > -1000.0f)) return 0;
    // The cast drops the fraction, so 7.9 reads as 7; the cap keeps the float within the range of
    // an int.
    return int(std::min(v, 1000.0f));
}

void ViewIField::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const QImage& image = bPlusSet ? fieldPlusOn : (bMinusSet ? fieldMinusOn : fieldOff);
    if (!image.isNull()) painter.drawImage(QPointF(0, 0), image);
    const morv::ui::TextStyle style{QStringLiteral("Arial-BoldMT"), 14.0, Qt::white};
    const QString text = QString::asprintf("%2d", currentNumber());
    const double x = std::max(0.0, (frame().width() - morv::ui::measureText(text, style).width()) / 2 - 4);
    morv::ui::drawText(painter, text, {x, 4}, style);
}

void ViewIField::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    bPlusSet = bMinusSet = false;
    if (touches.front()->locationIn(this).x() < fieldOff.deviceIndependentSize().width() / 2.0)
        bMinusSet = true;
    else
        bPlusSet = true;
    setNeedsDisplay();
}

void ViewIField::touchesEnded(const Touches& touches) {
    if (touches.empty() || (!bPlusSet && !bMinusSet)) return;
    const int n = currentNumber() + (bPlusSet ? 1 : -1);
    // A plus at 99 gives 100 and is written as 99; a minus at a reading of 0 gives -1 and is
    // written as 1.
    writeValue(float(std::clamp(n, kMin, kMax)));
    bPlusSet = bMinusSet = false;
    setNeedsDisplay();
}

void ViewIField::touchesCancelled(const Touches& touches) {
    ParameterControl::touchesCancelled(touches);
    bPlusSet = bMinusSet = false;
}
