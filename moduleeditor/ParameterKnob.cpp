/*
 * Draws a rotary dial and turns finger drags, pans and taps into parameter writes. knobDrawing
 * converts a value into ring angles without painting, and drawRect fills those rings before adding
 * the texts and the MIDI overlay. Reads go through knobValue and drag writes through
 * writeKnobValue, so the choice between delegate and engine, and the scaling by the value range,
 * stay in one pair of methods. A drag is incremental: the start of a touch or pan stores
 * startvalue, and each step adds to it and stores the result for the next. drawRect records the
 * value it showed, which the display loop compares with the engine's.
 */
#include "moduleeditor/ParameterKnob.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "engine/iEngine.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::GestureState;
using morv::ui::Touches;

namespace {
constexpr double kLowerLeft = 3 * M_PI / 4;
// The extra full turn makes this angle larger than the lower left, so the sweep between them is a
// positive 1.5π rather than a step backwards.
constexpr double kLowerRight = M_PI / 4 + 2 * M_PI;
constexpr double kTop = 3 * M_PI / 2;
constexpr float kFineDragLength = 3000;

// The filled outline of an arc stroke, as the dial draws every ring.
QPainterPath arcOutline(QPointF centre, double r, KnobArc arc, double width) {
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Qt counts degrees counter-clockwise on screen; the dial's angles run clockwise.
    const double startDeg = -arc.from * 180 / M_PI;
    // Both signs are flipped for Qt: an arc from 3π/4 to 3π/2 starts at -135 degrees and sweeps
    // another -135, clockwise from the lower left to the top.
    const double sweepDeg = -(arc.to - arc.from) * 180 / M_PI;
    QPainterPath path;
    // Without this move, arcTo would join the path's origin to the start of the arc with a
    // straight line.
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, sweepDeg);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // Flat caps end the ring exactly at its angles; other caps would lengthen the very short marks
    // that knobDrawing asks for.
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path);
}

// The list must not be empty; the touch handlers test that before they call this.
double nowOf(const Touches& touches) { return touches.front()->timestamp; }
}  // namespace

double knobValueAngle(double v) { return kLowerLeft + 1.5 * M_PI * v; }

// Works out sizes and angles only. A GUI knob of radius 40 gets a ring radius of 36, a ring 12
// wide and a value arc 7.2 wide. The value is not clamped, so one outside 0..1 runs past the ends
// of the ring.
KnobDrawing knobDrawing(KnobKind kind, bool bipolar, double radius, double v) {
    KnobDrawing d;
    d.ringRadius = 0.9 * radius;
    const bool gui = kind == KnobKind::GUI;
    d.ringWidth = (gui ? 0.3 : 0.16) * radius;
    d.valueWidth = gui ? 0.6 * d.ringWidth : d.ringWidth;
    const double margin = gui ? 0.05 : (bipolar ? 0.0 : 0.02);
    d.background = {kLowerLeft - margin, kLowerRight + margin};
    const double t = knobValueAngle(v);
    if (!bipolar) {
        // A minimum arc of 0.02 radians keeps a mark visible at zero. A value of 0.004 spans about
        // 0.019 and is widened; 0.005 spans about 0.024 and keeps its own length.
        d.value = {kLowerLeft, t - kLowerLeft < 0.02 ? kLowerLeft + 0.02 : t};
    } else if (std::abs(t - kTop) < 0.06) {
        // Around the centre the arc would shrink to nothing, so values within about 0.013 of 0.5
        // show a fixed mark across the top.
        d.value = {kTop - 0.03, kTop + 0.03};
    } else {
        // The smaller angle goes first, so the arc runs clockwise on both sides: 0.25 gives 9π/8
        // to 3π/2, and 0.75 gives 3π/2 to 15π/8.
        d.value = {std::min(t, kTop), std::max(t, kTop)};
    }
    return d;
}

ParameterKnob::ParameterKnob(KnobKind kind, int parameter, bool bipolarMode)
    : ParameterControl(parameter, QRectF()), m_kind(kind), bipolar(bipolarMode) {
    setOpaque(false);
}

ParameterKnob::~ParameterKnob() { isRealtime = false; }

void ParameterKnob::setWithParameter(int id, QPointF at) {
    setParameter(id);
    const QSizeF size = frame().size();
    setFrame(QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height()));
    setHidden(false);
}

// The range is the engine value of a full turn: with 127, an engine value of 63.5 is shown as 0.5,
// and 0.5 is written back as 63.5. It must not be zero, because reading divides by it.
void ParameterKnob::setValueRange(double range) {
    valuerange = range;
    // A learned controller's full travel covers the knob's whole turn.
    setMIDIRange(range);
}

void ParameterKnob::setHiRes(bool on) {
    isHiRes = on;
    // The drag length divides each step, so 3000 in place of the field's default 300 turns the
    // knob a tenth as far for the same travel and speed.
    if (on) slidesize = kFineDragLength;
}

void ParameterKnob::setRealtime(bool on) {
    isRealtime = on;
    if (on) performAfter(1.0, [this] { loopDisplay(); });
}

void ParameterKnob::loopDisplay() {
    // Switching realtime off cancels nothing; the call already scheduled arrives here and ends the
    // loop by not scheduling another.
    if (!isRealtime) return;
    // A hidden knob skips the comparison but keeps the loop alive, so it picks up changes again
    // once it is shown.
    if (!isHidden() && engine()) {
        const float v = engineValue() / float(valuerange);
        if (std::abs(v - lastShownValue) > 0.00001f) setNeedsDisplay();
    }
    performAfter(0.05, [this] { loopDisplay(); });
}

float ParameterKnob::knobValue() const {
    if (delegate()) return delegate()->getValueForPID(parameter());
    return engineValue() / float(valuerange);
}

void ParameterKnob::writeKnobValue(float v) {
    if (delegate())
        delegate()->setValueForPID(v, parameter());
    else
        writeValue(float(v * valuerange));
}

// ---------------------------------------------------------------- drawing

void ParameterKnob::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    // Comes before the radius test, so that a knob too small to draw is still bound to its learned
    // controllers.
    if (midiLearnPending()) registerMIDILearn();
    if (radius < 5) return;

    const float v = knobValue();
    const float alpha = delegate() ? (delegate()->activeForPID(parameter()) ? 1.0f : 0.2f) : 1.0f;
    lastShownValue = v;

    const KnobDrawing d = knobDrawing(m_kind, bipolar, radius, v);
    const bool gui = m_kind == KnobKind::GUI;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arcOutline(mid_point, d.ringRadius, d.background, d.ringWidth),
                     QColor::fromRgbF(0, 0, 0, gui ? 1.0 : 0.4));
    // Painted over the background at the same radius. The GUI arc is narrower than its ring, which
    // leaves a black border on both sides: 2.4 points at radius 40.
    painter.fillPath(arcOutline(mid_point, d.ringRadius, d.value, d.valueWidth),
                     gui ? QColor::fromRgbF(1, 1, 0.7, 1) : QColor::fromRgbF(0.5, 0.7, 1.0, alpha));
    painter.restore();

    drawTexts(painter, alpha);
    if (midiEdit() && midiMap()) drawMIDI(painter);
}

void ParameterKnob::drawTexts(QPainter& painter, float alpha) {
    const bool gui = m_kind == KnobKind::GUI;
    const double width = frame().width();
    const QString label = delegate() ? delegate()->getLabelTextForPID(parameter()) : engineLabelText();
    const QColor labelColour = gui ? QColor::fromRgbF(0, 0, 0, alpha) : QColor::fromRgbF(1, 1, 0.7, alpha);
    const morv::ui::TextStyle labelStyle{QStringLiteral("Helvetica"), radius * 12 / 32, labelColour};
    const QSizeF labelSize = morv::ui::measureText(label, labelStyle);
    // A label wider than the frame starts at the left edge instead of at a negative x. A label 45
    // wide in a frame of 60 starts at 7.
    const double labelX = std::max(0.0, std::trunc((width - labelSize.width()) / 2));
    const double k = isPhone() ? 2.5 : 4.5;
    const double labelY = gui ? std::floor(knob_frame.height() - labelSize.height())
                              : std::floor(knob_frame.height() - _EXTENT * k);
    morv::ui::drawText(painter, label, {labelX, labelY}, labelStyle);

    // In MIDI edit mode the middle of the dial belongs to the controller tag that drawMIDI places
    // there.
    if (midiEdit()) return;
    const QString value = delegate() ? delegate()->getValueTextForPID(parameter()) : engineValueText();
    QColor valueColour = QColor::fromRgbF(1, 1, 0.7, alpha);
    if (gui)
        valueColour = getRecursion() >= 2 ? QColor::fromRgbF(1, 1, 1, alpha) : QColor::fromRgbF(0.3, 0.3, 0.3, alpha);
    const morv::ui::TextStyle valueStyle{QStringLiteral("Helvetica"), radius * 10 / 32, valueColour};
    const QSizeF valueSize = morv::ui::measureText(value, valueStyle);
    morv::ui::drawText(painter, value,
                       {std::max(0.0, (width - valueSize.width()) / 2), mid_point.y() - valueSize.height() / 2},
                       valueStyle);
}

void ParameterKnob::drawMIDI(QPainter& painter) {
    // Reaches 1.1 radii above and beside the centre, just beyond the ring's outer edge, and 1.375
    // radii below it.
    const QRectF overlay(mid_point.x() - 1.1 * radius, mid_point.y() - 1.1 * radius, 2.2 * radius, 2.475 * radius);
    drawLearnState(painter, overlay, 2);
    const QString text = midiOverlayText();
    if (text.isEmpty()) return;
    // Measured in the font drawControllerTag uses; with another font or size the tag would sit off
    // centre.
    const QSizeF size = morv::ui::measureText(text, {QStringLiteral("Helvetica-Bold"), 12.0, Qt::white});
    drawControllerTag(painter, text, mid_point - QPointF(size.width() / 2, size.height() / 2));
}

QString ParameterKnob::midiControllerText(int code) const {
    // The code packs channel and controller as channel * 128 + controller, with channels counted
    // from 0: 135 is shown as "ch2::cc07".
    return QString::asprintf("ch%d::cc%02d", code / 128 + 1, code % 128);
}

// ---------------------------------------------------------------- touches

void ParameterKnob::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const bool gui = m_kind == KnobKind::GUI;
    if (gui) {
        if (midiEdit()) {
            startLearning();
            return;
        }
        notifyTouched();
    }
    const QPointF p = touches.front()->locationIn(this);
    float u = knobValue();
    const float before = u;
    startLocation = lastLocation = p;
    lastTouchtime = nowOf(touches);
    velocity = 0;
    // The second tap of a pair resets the parameter and sends the superview no gesture begin; the
    // host report further down goes out either way.
    if (tapCountAtBegin(*touches.front()) == 2) {
        resetToDefault();
        // The drag continues from the reset value, not from the one before it.
        u = knobValue();
    } else {
        notifyGesture(kGestureBegin, convertToWindow(mid_point));
    }
    startpos = float(p.y()) - (1 - u) * slidesize;
    startvalue = u;
    // A panel knob claims the drag only in the middle 70 percent of its width: on a knob 100 wide,
    // a touch at x = 20 does and one at x = 10 does not.
    if (!gui || std::abs(p.x() - knob_frame.width() / 2) < 0.35 * knob_frame.width()) {
        inTouch = true;
        firstMove = true;
    }
    setNeedsDisplay();
    notifyTouched();
    // The plugin's view knob reports the value the touch found, the panel knob the reset one.
    reportGesture(float((gui ? u : before) * valuerange), kGestureBegin);
}

void ParameterKnob::touchesMoved(const Touches& touches) {
    if (touches.empty()) return;
    if (m_kind == KnobKind::GUI && midiEdit()) return;
    const QPointF p = touches.front()->locationIn(this);
    // The view knob gives way to scrolling sooner. A first move of 10 across and 4 down is refused
    // by it, since 10 exceeds 4, but accepted by the panel knob, since 10 is below 12.
    if (!passFirstMove(p, m_kind == KnobKind::View ? 1.0 : 3.0)) return;

    const QPointF d = p - lastLocation;
    const double now = nowOf(touches);
    const double dt = now - lastTouchtime;
    lastLocation = p;
    lastTouchtime = now;
    translatedPoint = d;
    // Two events with the same timestamp keep the previous velocity, which avoids a division by
    // zero.
    if (dt > 0) velocityPoint = d / dt;
    const double vy = velocityPoint.y();
    // Slow movement gives fine control: a vertical speed of 80 gives a factor of 0.5625, and the
    // cap of 2 is reached at 310.
    const float s = float(std::min(2.0, std::abs(vy) / 160 + 1.0 / 16));
    velocity = s;
    // From 0.5, moving up 30 points at factor 0.5625 over a length of 300 gives 0.55625. As the
    // clamped result starts the next step, travel beyond an end stop is not stored up and turning
    // back responds at once.
    const float v = std::clamp(startvalue - float(d.y()) * s / slidesize, 0.0f, 1.0f);
    writeKnobValue(v);
    startvalue = v;
    notifyGesture(kGestureChange, convertToWindow(p));
    reportGesture(float(v * valuerange), kGestureChange);
    setNeedsDisplay();
}

void ParameterKnob::touchesEnded(const Touches& touches) {
    if (touches.empty()) return;
    // Records this lift so that tapCountAtBegin can recognise a double tap at the next touch.
    noteTouchEnd(*touches.front());
    if (m_kind == KnobKind::View) {
        notifyGesture(kGestureEnd, touches.front()->windowLocation);
        reportGesture(float(startvalue * valuerange), kGestureEnd);
        inTouch = false;
        setNeedsDisplay();
    } else if (!midiEdit()) {
        inTouch = false;
        setNeedsDisplay();
    }
}

void ParameterKnob::touchesCancelled(const Touches& touches) {
    // Saved before the base class handles the cancel, so the test below sees the drag as the
    // cancel found it.
    const bool wasDragging = inTouch;
    ParameterControl::touchesCancelled(touches);
    // The view knob closes the gesture it opened with the host, as after a lift.
    if (m_kind != KnobKind::View || !wasDragging || touches.empty()) return;
    notifyGesture(kGestureEnd, touches.front()->windowLocation);
    reportGesture(float(startvalue * valuerange), kGestureEnd);
}

// ---------------------------------------------------------------- recognisers

void ParameterKnob::panning(GestureState state, double translationY, double velocityY, QPointF location) {
    if (midiEdit() || (delegate() && !delegate()->activeForPID(parameter()))) return;
    const QPointF window = convertToWindow(location);
    switch (state) {
        case GestureState::Began:
            startvalue = knobValue();
            notifyGesture(kGestureBegin, convertToWindow(mid_point));
            reportGesture(float(startvalue * valuerange), kGestureBegin);
            break;
        case GestureState::Changed: {
            // The recogniser's translation is taken as reset after each step: it is this step's.
            const float s = float(std::abs(velocityY) / 80 + 0.25);
            velocity = s;
            // The factor has no upper cap here. A speed of 60 gives 1.0, so moving up 15 points
            // over a length of 300 adds 0.05.
            const float v = std::clamp(startvalue - float(translationY) * s / slidesize, 0.0f, 1.0f);
            writeKnobValue(v);
            startvalue = v;
            notifyGesture(kGestureChange, window);
            reportGesture(float(v * valuerange), kGestureChange);
            break;
        }
        case GestureState::Ended:
            notifyGesture(kGestureEnd, window);
            notifyTouched();
            reportGesture(float(startvalue * valuerange), kGestureEnd);
            break;
        default:
            break;
    }
    setNeedsDisplay();
}

void ParameterKnob::handleSingleTap() {
    if (midiEdit())
        startLearning();
    else
        notifyTouched();
}

void ParameterKnob::handleDoubleTap() {
    if (delegate()) {
        // An inactive parameter ignores the double tap, just as panning ignores a drag on it.
        if (!delegate()->activeForPID(parameter())) return;
        delegate()->setDefaultValueforPID(parameter());
    } else {
        resetToDefault();
    }
    setNeedsDisplay();
}
