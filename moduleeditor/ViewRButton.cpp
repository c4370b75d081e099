/*
 * Shows one choice of a selection parameter as a picture and selects it on touch. The button keeps
 * no selected flag: at each draw it compares the engine's selection with its own value, so the
 * superview is redrawn after a touch to let the other buttons change too.
 */
#include "moduleeditor/ViewRButton.h"

#include <QPainter>

#include "engine/iEngine.h"

using morv::ui::Touches;

ViewRButton::ViewRButton(int parameter, int value, const QString& imageOn, const QString& imageOff, QPointF at)
    : ParameterControl(parameter, QRectF()), buttonImgOn(imageOn), buttonImgOff(imageOff), m_iValue(value) {
    setFrame(QRectF(at, loadImage(imageOn).deviceIndependentSize()));
    setOpaque(false);
}

bool ViewRButton::isSelected() const { return engine() && engine()->getSelectionValue(parameter()) == m_iValue; }

void ViewRButton::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const QImage image = loadImage(isSelected() ? buttonImgOn : buttonImgOff);
    if (!image.isNull()) painter.drawImage(QPointF(0, 0), image);
}

void ViewRButton::touchesBegan(const Touches& touches) {
    if (touches.empty() || !engine()) return;
    engine()->setSelectionValue(parameter(), m_iValue);
    reportGesture(engineValue(), kGestureChange);
    if (superview()) superview()->setNeedsDisplay();
}
