/*
 * Draws an on/off switch in one of several looks and flips its value when a touch ends. The
 * constructor used decides between self-drawing and pictures, and text mode replaces the pictures.
 * The box and the flip read their state through the delegate when one is set, else from the
 * engine, and the flip writes back to the same place. The MIDI overlay goes on last, over
 * whichever look was drawn.
 */
#include "moduleeditor/ViewPButton.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;
using morv::ui::Touches;

namespace {
const QColor kCream = QColor::fromRgbF(1, 1, 0.7, 1);
const QString kFont = QStringLiteral("Helvetica-Light");
}  // namespace

ViewPButton::ViewPButton(int parameter, const QRectF& rect) : ParameterControl(parameter, rect) { setOpaque(false); }

ViewPButton::ViewPButton(int parameter, const QString& imageOn, const QString& imageOff, QPointF at)
    : ParameterControl(parameter, QRectF()), bSelfDraw(false) {
    buttonImageOn = loadImage(imageOn);
    buttonImageOff = loadImage(imageOff);
    selector_frame = QRectF(at, buttonImageOn.deviceIndependentSize());
    setFrame(selector_frame);
}

float ViewPButton::currentValue() const {
    return delegate() ? delegate()->getValueForPID(parameter()) : engineValue();
}

QString ViewPButton::labelText() const {
    return delegate() ? delegate()->getLabelTextForPID(parameter()) : engineLabelText();
}

void ViewPButton::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    // A learn that is pending is registered from inside drawing, so here it depends on the button
    // being repainted.
    if (midiLearnPending()) registerMIDILearn();
    if (bSelfDraw) {
        drawSelf(painter);
    } else if (bTextMode) {
        const TextStyle style{kFont, isPhone() ? 9.0 : 12.0, Qt::white};
        // Only the picture constructor fills this rectangle. It also clears bSelfDraw, without
        // which this branch is not reached.
        const QPointF at = selector_frame.height() == 24 ? QPointF(5, 4) : QPointF(10, 16);
        morv::ui::drawText(painter, engineValueText(), at, style);
    } else {
        const QImage& image = engineValue() > 0 ? buttonImageOn : buttonImageOff;
        if (!image.isNull()) painter.drawImage(QPointF(0, 0), image);
    }
    if (!midiEdit() || !midiMap()) return;
    drawLearnState(painter, QRectF(0, 0, frame().width(), frame().height()), 5);
    const QString text = midiOverlayText();
    if (!text.isEmpty()) drawControllerTag(painter, text, {2, 26});
}

void ViewPButton::drawSelf(QPainter& painter) {
    const double w = frame().width(), h = frame().height();
    const int id = parameter();
    if (id == kKeyHold || id == kKeyQuantize) {
        const QColor colour = engineValue() > 0 ? kCream : QColor::fromRgbF(0.6, 0.6, 0.6, 1);
        morv::ui::drawTextCentred(painter, labelText(), QRectF(0, 0, w, h),
                                  TextStyle{kFont, isPhone() ? 10.0 : 12.0, colour});
        return;
    }
    // The box takes the middle 40 percent of the height: in a frame 50 points high it runs from 15
    // to 35.
    const QRectF box(0, 0.3 * h, w, 0.4 * h);
    const bool on = currentValue() > 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    if (on)
        painter.fillPath(path, m_HiColor);
    else
        painter.strokePath(path, QPen(m_HiColor, 2));
    painter.restore();
    morv::ui::drawTextCentred(painter, labelText(), box,
                              TextStyle{kFont, isPhone() ? 9.0 : 12.0, on ? QColor(Qt::black) : m_HiColor});
}

void ViewPButton::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    if (midiEdit())
        startLearning();
    else
        notifyTouched();
}

void ViewPButton::touchesEnded(const Touches& touches) {
    // The touch that starts learning must not flip the switch as well, so its release is dropped
    // in learn mode.
    if (touches.empty() || midiEdit()) return;
    // Anything above zero counts as on, so a value of 0.3 goes to 0 and not to 1.
    const float n = currentValue() > 0 ? 0.0f : 1.0f;
    if (delegate())
        delegate()->setValueForPID(n, parameter());
    else
        writeValue(n);
    reportGesture(n, kGestureChange);
    if (superview()) superview()->setNeedsDisplay();
}
