/*
 * Lays out a vertical track and turns finger movement into parameter values through the base
 * class's engineValue and writeValue. touchesBegan records the value and point a drag starts from,
 * touchesMoved adds speed-scaled steps to that value, and touchesEnded or touchesCancelled closes
 * the gesture. In MIDI edit mode a touch starts learning instead, so moves and lifts then write
 * and report nothing.
 */
#include "moduleeditor/GUISlider.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using morv::ui::Touches;

GUISlider::GUISlider(int parameter, const QRectF& f)
    : ParameterControl(parameter, f), m_bHorizontal(f.width() > f.height()), sliderFrame(f) {
    const double w = f.width(), h = f.height();
    // The bevel is 4% of the shorter side, and the active area loses half of it at each end. A
    // frame of 80 by 200 gives a bevel of 3.2, a track from y 20 to 200 and a drag length of
    // 176.8.
    const double b = 0.04 * std::min(w, h);
    bevelSize = QSizeF(b, b);
    sliderBack = QRectF(3.5 / 8 * w, 0.1 * h, w / 8, 0.9 * h);
    sliderActive = QRectF(3.5 / 8 * w, 0.1 * h + b / 2, w / 8, 0.9 * h - b);
    slidesize = float(sliderActive.height());
    setOpaque(false);
}

float GUISlider::getValueFrom(QPointF p) const {
    // In the vertical case startpos is the y at which the value would be 1, so a point slidesize
    // below it gives 0.
    const float v = m_bHorizontal ? float(p.x() - startpos) / slidesize : 1 - float(p.y() - startpos) / slidesize;
    return std::clamp(v, 0.0f, 1.0f);
}

QPointF GUISlider::getPosFrom(float v) const {
    return {frame().width() / 2, sliderActive.y() + (1 - v) * slidesize};
}

void GUISlider::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    if (midiLearnPending()) registerMIDILearn();
    const float v = engineValue();
    painter.fillRect(sliderBack, Qt::black);
    if (midiEdit()) drawSliderLearnOverlay(painter);
    if (parameter() >= kFirstMatrixAmount) {
        const double centre = sliderActive.y() + 0.5 * slidesize;
        const double level = sliderActive.y() + (1 - v) * slidesize;
        const double top = std::min(centre, level);
        // At a value of 0.5 centre and level meet, and the minimum of one point keeps a line
        // visible there. A value of 0.75 gives a bar from a quarter to half way down.
        const double height = std::max(1.0, std::abs(centre - level));
        painter.fillRect(QRectF(sliderActive.x() + 0.2 * sliderActive.width(), top, 0.6 * sliderActive.width(), height),
                         QColor::fromRgbF(1, 1, 0.7, 1));
    }
    drawMarks(painter);
}

void GUISlider::drawMarks(QPainter& painter) const {
    QPen pen(QColor::fromRgbF(0, 0, 0, 0.6), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    painter.save();
    painter.setPen(pen);
    const float w = float(sliderActive.width()), x = float(sliderActive.x());
    for (float t : {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}) {
        const float y = (1 - t) * slidesize + float(sliderActive.y());
        painter.drawLine(QPointF(x - 0.8f * w, y), QPointF(x - 0.3f * w, y));
        painter.drawLine(QPointF(x + 1.3f * w, y), QPointF(x + 1.8f * w, y));
    }
    painter.restore();
}

void GUISlider::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const morv::ui::Touch& touch = *touches.front();
    const QPointF p = touch.locationIn(this);
    float u = engineValue() / valuerange;
    startLocation = lastLocation = p;
    startpos = float(p.y()) - (1 - u) * slidesize;
    startvalue = u;
    velocity = 0;
    lastTouchtime = touch.timestamp;
    // The middle 80% of the width claims the drag: between x 8 and 72 in a frame 80 wide.
    if (std::abs(p.x() - sliderFrame.width() / 2) < 0.4 * sliderFrame.width()) {
        inTouch = true;
        firstMove = true;
    }
    if (midiEdit()) {
        startLearning();
        return;
    }
    QPointF reported = p - QPointF(bevelSize.width() / 2, bevelSize.height() / 2);
    if (tapCountAtBegin(touch) == 2) {
        resetToDefault();
        reported = p;
        // The reset has changed the parameter, so the drag's start is read again.
        u = engineValue() / valuerange;
    }
    // The drag starts exactly at the value it found (or the reset one), so touching the
    // slider never moves it.
    startpos = float(p.y()) - (1 - u) * slidesize;
    startvalue = u;
    reportGesture(engineValue(), kGestureBegin);
    setNeedsDisplay();
    if (m_update) notifyParameterDisplay();
    notifyGesture(kGestureBegin, reported);
}

void GUISlider::touchesCancelled(const Touches& touches) {
    // Read first, so the test below does not depend on what the base class does to inTouch.
    const bool wasDragging = inTouch;
    ParameterControl::touchesCancelled(touches);
    if (!wasDragging || midiEdit()) return;
    // The host and the page hear the gesture end, as after a lift.
    reportGesture(engineValue(), kGestureEnd);
    notifyGesture(kGestureEnd, QPointF(0, 0));
}

void GUISlider::touchesMoved(const Touches& touches) {
    if (touches.empty() || midiEdit()) return;
    const QPointF p = touches.front()->locationIn(this);
    if (!passFirstMove(p, 3.0)) return;
    const QPointF d = p - lastLocation;
    const double now = touches.front()->timestamp;
    const double dt = now - lastTouchtime;
    lastLocation = p;
    lastTouchtime = now;
    translatedPoint = d;
    // Two moves with the same timestamp keep the previous speed instead of dividing by zero.
    if (dt > 0) velocityPoint = d / dt;
    // At 100 points a second the factor is 0.12, so 10 points of travel count as 1.2; the cap of 2
    // is reached at 1980 points a second.
    const float s = float(std::min(2.0, std::abs(velocityPoint.y()) * 0.001 + 0.02));
    velocity = s;
    const float v = std::clamp(startvalue - float(d.y()) * s / slidesize, 0.0f, 1.0f);
    writeValue(v * valuerange);
    // The next step builds on this clamped value, not on one read back from the engine, so small
    // steps add up even if the engine stores a coarser value.
    startvalue = v;
    reportGesture(engineValue(), kGestureChange);
    setNeedsDisplay();
    if (m_update) notifyParameterDisplay();
    notifyGesture(kGestureChange, p);
}

void GUISlider::touchesEnded(const Touches& touches) {
    // A touch that only started learning must not leave the drag claimed either.
    inTouch = false;
    if (touches.empty() || midiEdit()) return;
    noteTouchEnd(*touches.front());
    setNeedsDisplay();
    reportGesture(engineValue(), kGestureEnd);
    notifyGesture(kGestureEnd, QPointF(0, 0));
}
