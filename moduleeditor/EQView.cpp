/*
 * Draws the response curves of a three-band equalizer and lets pan and pinch gestures change its
 * bands. A repaint reads the filter coefficients from the edited effects, turns them into one
 * curve per band plus their product, then draws the handles from the engine's normalised parameter
 * values. Gestures write only those parameters and ask for a repaint, so the curves follow once
 * the coefficients have changed. Both gestures share the follow flags and bInEdit, which select
 * the band being written and the text shown during editing.
 */
#include "moduleeditor/EQView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "moduleeditor/EditedEffects.h"
#include "moduleeditor/Utils.h"
#include "platform/core/Log.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::GestureRecognizer;
using morv::ui::GestureState;
using morv::ui::PanGestureRecognizer;
using morv::ui::PinchGestureRecognizer;

namespace {
EQView::Coeffs coeffsOf(const CBiQuad& section) {
    // The order matters: performMagnitudeResponse takes entries 0 to 2 as the numerator and
    // entries 3 and 4 as the denominator.
    return {section.m_a0, section.m_a1, section.m_a2, section.m_a3, section.m_a4};
}

double squaredDistance(QPointF a, QPointF b) {
    // The square root is left out because the distances are only compared with each other.
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// A response in dB onto the view's height: +12.5 dB at the top, -12.5 dB at the bottom.
double yOfGain(double dB, double height) {
    // 0 dB gives half the height. Gains beyond 12.5 dB either way are not clamped and land outside
    // the view.
    double y = height * (1.0 - (dB + 12.5) / 25.0);
    if (std::isnan(y)) {
        morv::logLine("WARNING: caught NaN in calculateBiquadMagnitudeResponseWithCoeffs\n");
        y = 0;
    }
    return y;
}
}  // namespace

EQView::EQView(const QRectF& frame) : RootView(frame) {
    setOpaque(false);
    addGestureRecognizer(std::make_unique<PinchGestureRecognizer>([this](GestureRecognizer& g) {
        auto& pinch = static_cast<PinchGestureRecognizer&>(g);
        // Each call gets the scale since the last one, as if the recogniser were reset to 1.
        if (pinch.state() == GestureState::Began) m_pinchBase = 1.0;
        // Scales of 1.0, 1.2 and 1.5 in a row give steps of 1.0, 1.2 and 1.25. The test on the
        // base avoids dividing by zero.
        const double step = m_pinchBase > 0 ? pinch.scale() / m_pinchBase : 1.0;
        m_pinchBase = pinch.scale();
        pinching(pinch.state(), step);
    }));
    addGestureRecognizer(std::make_unique<PanGestureRecognizer>(
        [this](GestureRecognizer& g) { panning(g.state(), g.locationInView()); }));
    m_frequencyLocations.reserve(kLocations);
    // The spacing is logarithmic, with 100 entries to three decades: entry 0 is 20 Hz and entry
    // 100 would be 20 kHz.
    for (int i = 0; i < kLocations; ++i)
        m_frequencyLocations.push_back(20.0 * std::pow(10.0, 3.0 * i / 100.0));
    const double flat = Utils::convertToNormGain(0);
    // These points stand in until update() first finds an effect host. Their x is a frequency in
    // Hz, whereas the computed points carry a view position.
    std::vector<QPointF> placeholder;
    for (double f : m_frequencyLocations) placeholder.emplace_back(f, flat);
    m_pointsLO = m_pointsMID = m_pointsHI = m_pointsOverall = placeholder;
}

// ---------------------------------------------------------------- response

double EQView::performMagnitudeResponse(const Coeffs& c, double fs, double f) {
    // The denominator's leading coefficient is taken as 1, so the section has to be normalised
    // already.
    const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    const double w = 2.0 * M_PI * f / fs;
    // This is the squared magnitude of the numerator on the unit circle, expanded into cosines to
    // avoid complex numbers. At f = 0 it reduces to (b0 + b1 + b2) squared, and the denominator to
    // (1 + a1 + a2) squared.
    const double num = b0 * b0 + b1 * b1 + b2 * b2 + 2.0 * (b0 * b1 + b1 * b2) * std::cos(w) +
                       2.0 * b0 * b2 * std::cos(2.0 * w);
    const double den =
        1.0 + a1 * a1 + a2 * a2 + 2.0 * (a1 + a1 * a2) * std::cos(w) + 2.0 * a2 * std::cos(2.0 * w);
    return std::sqrt(num / den);
}

std::vector<QPointF> EQView::calculateBiquadMagnitudeResponse(const Coeffs& c) const {
    const double w = frame().width(), h = frame().height();
    const double count = double(m_frequencyLocations.size());
    std::vector<QPointF> points;
    points.reserve(m_frequencyLocations.size());
    for (size_t i = 0; i < m_frequencyLocations.size(); ++i) {
        const double m = performMagnitudeResponse(c, SAMPLERATE, m_frequencyLocations[i]);
        // x follows the index, not the frequency, so the logarithmic table yields a logarithmic
        // axis. The last point falls one step short of the right edge, and smoothedPath closes
        // that gap.
        points.emplace_back(w * double(i) / count, yOfGain(20.0 * std::log10(m), h));
    }
    return points;
}

std::vector<QPointF> EQView::calculateBiquadMagnitudeResponseOverall(const Coeffs& lo, const Coeffs& mid,
                                                                     const Coeffs& hi) const {
    const double w = frame().width(), h = frame().height();
    const double count = double(m_frequencyLocations.size());
    std::vector<QPointF> points;
    points.reserve(m_frequencyLocations.size());
    for (size_t i = 0; i < m_frequencyLocations.size(); ++i) {
        const double f = m_frequencyLocations[i];
        // The bands act in series, so their magnitudes multiply and their dB values add: a band at
        // 2.0 and another at 0.5 cancel to 0 dB.
        const double m = performMagnitudeResponse(lo, SAMPLERATE, f) *
                         performMagnitudeResponse(mid, SAMPLERATE, f) *
                         performMagnitudeResponse(hi, SAMPLERATE, f);
        points.emplace_back(w * double(i) / count, yOfGain(20.0 * std::log10(m), h));
    }
    return points;
}

void EQView::update() {
    CIEffect* host = editedEffects(engine());
    // Without a host the previous points stay in place and are drawn again.
    if (!host) return;
    const CIEqualizer& eq = host->m_EQ;
    const Coeffs lo = coeffsOf(eq.m_Lopass[0]), mid = coeffsOf(eq.m_MidFilter[0]),
                 hi = coeffsOf(eq.m_Hipass[0]);
    m_pointsLO = calculateBiquadMagnitudeResponse(lo);
    m_pointsMID = calculateBiquadMagnitudeResponse(mid);
    m_pointsHI = calculateBiquadMagnitudeResponse(hi);
    m_pointsOverall = calculateBiquadMagnitudeResponseOverall(lo, mid, hi);
}

// Runs a Catmull-Rom spline through the points, n steps to a segment, and closes it below into a
// fillable area. It adds an end point to each side of p, so callers pass a copy.
QPainterPath EQView::smoothedPath(int n, std::vector<QPointF>& p, const QRectF& rect) {
    QPainterPath path;
    if (p.empty() || n < 1) return path;
    // The spline needs a neighbour on both sides of a segment. The extra first point also starts
    // the outline left of the view, at the height of the first real point.
    p.insert(p.begin(), QPointF(-5, p.front().y()));
    p.push_back(p.back());
    path.moveTo(p.front());
    for (size_t i = 1; i + 2 < p.size(); ++i) {
        const QPointF p0 = p[i - 1], p1 = p[i], p2 = p[i + 1], p3 = p[i + 2];
        // t = 0 would repeat p1 and t = 1 is exactly p2, so the loop computes only the points
        // between and p2 is added as it stands. With n = 20 that makes 19 computed points and one
        // given.
        for (int j = 1; j < n; ++j) {
            const double t = double(j) / n, t2 = t * t, t3 = t2 * t;
            QPointF q = 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                               (3 * p1 - p0 - 3 * p2 + p3) * t3);
            if (std::isnan(q.x()) || std::isnan(q.y())) q = QPointF(0, 0);
            path.lineTo(q);
        }
        path.lineTo(p2);
    }
    const double w = rect.width(), h = rect.height();
    // The sides and the bottom get stroked along with the curve, so they run 5 units outside the
    // view, where they don't show as a frame.
    path.lineTo(w + 5, p.back().y());
    path.lineTo(w + 5, h + 5);
    path.lineTo(-5, h + 5);
    path.closeSubpath();
    return path;
}

// ---------------------------------------------------------------- handles

float EQView::value(int id) const {
    return engine() ? engine()->getValue(id) : 0.0f;
}

void EQView::setValue(int id, float v) {
    if (engine()) engine()->setValue(id, v, false);
}

QPointF EQView::handlePoint(double x0, double span, int freqId, int gainId) const {
    // The handles sit where the normalised values put them, without the correction that the
    // inverses below apply; the difference is under a point and editing has always felt so.
    const double w = frame().width(), h = frame().height(), r = w / h;
    // 0.005 * r * h equals 0.005 * w, the handle's radius, so the circle stays inside at both
    // ends. In a 400 by 200 view, gain 1 gives y = 2 and gain 0 gives y = 198, with a radius of 2.
    return {(x0 + span * value(freqId)) * w, h * (0.005 * r + (1 - 0.01 * r) * (1 - value(gainId)))};
}

QPointF EQView::getLoShelfPoint() const {
    // The offset and span of each band must match those in its getXValue function, or a handle
    // would jump away from the finger when dragged.
    return handlePoint(0.1, 0.4, kLoFreq, kLoGain);
}
QPointF EQView::getMidPoint() const {
    return handlePoint(0.23, 0.63, kMidFreq, kMidGain);
}
QPointF EQView::getHiShelfPoint() const {
    return handlePoint(0.5, 0.4, kHiFreq, kHiGain);
}

namespace {
double unitX(QPointF p, double width) {
    // Maps the width less a margin of 0.5 % at each side onto 0 to 1. Positions in the margins
    // fall slightly outside that range, so callers limit the result.
    return (p.x() / width - 0.005) / 0.99;
}
}  // namespace

float EQView::getXValueLOFrom(QPointF p) const {
    // Clamping before rescaling keeps the result within 0 to 1. In a view 400 wide, x = 120 gives
    // u = 0.298 and a value of 0.495, which puts the handle back at about 119.2.
    const double u = std::clamp(unitX(p, frame().width()), 0.1, 0.5);
    return float((u - 0.1) / 0.4);
}

float EQView::getXValueMIDFrom(QPointF p) const {
    const double u = std::clamp(unitX(p, frame().width()), 0.23, 0.86);
    return float((u - 0.23) / 0.63);
}

float EQView::getXValueHIFrom(QPointF p) const {
    const double u = std::max(unitX(p, frame().width()), 0.5);
    // Past the band's right end the value is the fixed kHiFreqTop instead of a clamped u. Within
    // the band, u = 0.7 gives 0.5.
    if (u > 0.9) return kHiFreqTop;
    return float((u - 0.5) / 0.4);
}

float EQView::getYValueFrom(QPointF p) const {
    const double w = frame().width(), h = frame().height(), r = w / h;
    // Exact inverse of the y in handlePoint: in a 400 by 200 view, y = 2 gives 1 and y = 198 gives
    // 0. The clamp covers fingers that leave the view.
    return float(std::clamp(1.0 - (p.y() / h - 0.005 * r) / (1 - 0.01 * r), 0.0, 1.0));
}

// ---------------------------------------------------------------- gestures

void EQView::setFollowedBand(QPointF at) {
    const double mid = squaredDistance(at, getMidPoint());
    const double lo = squaredDistance(at, getLoShelfPoint());
    const double hi = squaredDistance(at, getHiShelfPoint());
    followMid = followLo = followHi = false;
    // Ties go to the mid band first and then to the low one, so exactly one flag is set even when
    // handles coincide.
    if (mid <= lo && mid <= hi)
        followMid = true;
    else if (lo <= mid && lo <= hi)
        followLo = true;
    else
        followHi = true;
}

void EQView::endGesture() {
    bInEdit = false;
    followMid = followLo = followHi = false;
    // The controller is refreshed once, at the end of a gesture, and not on every move.
    if (engine() && engine()->viewController) engine()->viewController->updateView();
    setNeedsDisplay();
}

void EQView::panning(GestureState state, QPointF at) {
    // The end location is not written: the band keeps the values from the last call before it.
    if (state == GestureState::Ended) {
        endGesture();
        return;
    }
    if (state == GestureState::Began) {
        bInEdit = true;
        // The band is chosen once, at the start, so dragging past another handle does not switch
        // bands.
        setFollowedBand(at);
    }
    // Cancelled and failed calls move the band too and clear nothing, as they always have.
    if (followLo) {
        setValue(kLoFreq, getXValueLOFrom(at));
        setValue(kLoGain, getYValueFrom(at));
    } else if (followMid) {
        setValue(kMidFreq, getXValueMIDFrom(at));
        setValue(kMidGain, getYValueFrom(at));
    } else if (followHi) {
        setValue(kHiFreq, getXValueHIFrom(at));
        setValue(kHiGain, getYValueFrom(at));
    }
    setNeedsDisplay();
}

void EQView::pinching(GestureState state, double scale) {
    // A pinch works on the mid band wherever the fingers are, as it is the one band here with a Q
    // parameter.
    followMid = true;
    followLo = followHi = false;
    if (state == GestureState::Began) bInEdit = true;
    // Spreading the fingers lowers the value and so widens the band.
    const float q = float((2.0 - scale) * value(kMidQ));
    setValue(kMidQ, std::clamp(q, kPinchQFloor, kPinchQTop));
    // Unlike in panning, the final step has already been written at this point.
    if (state == GestureState::Ended) {
        endGesture();
        return;
    }
    setNeedsDisplay();
}

// ---------------------------------------------------------------- drawing

void EQView::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    // The editor shows only while the effect page has the equalizer open.
    if (fxpage() != 2) {
        setHidden(true);
        return;
    }
    // The curves are recomputed on every repaint, so they also pick up changes made outside this
    // view. This has to precede drawFilterCurve, which reads the stored points.
    update();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawFilterCurve(painter);
    drawFilterHandle(painter);
    drawFilterParameter(painter);
    painter.restore();
}

void EQView::drawFilterCurve(QPainter& painter) {
    const QRectF rect(0, 0, frame().width(), frame().height());
    // Half the height is where yOfGain puts 0 dB, so this line marks unchanged level.
    m_normLineY = rect.height() / 2;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2), 1));
    painter.drawLine(QPointF(-5, m_normLineY), QPointF(rect.width() + 5, m_normLineY));

    std::vector<QPointF> overall = m_pointsOverall;
    const QPainterPath whole = smoothedPath(20, overall, rect);
    painter.fillPath(whole, QColor::fromRgbF(0, 0, 1, 0.1));
    painter.strokePath(whole, QPen(Qt::white, 1));

    QPen dashed(Qt::white, 1);
    // Qt counts dash lengths in pen widths: one unit drawn, eight left blank.
    dashed.setDashPattern({1, 8});
    const std::pair<const std::vector<QPointF>*, QColor> bands[] = {
        {&m_pointsLO, QColor::fromRgbF(1, 1, 0, 1)},
        {&m_pointsMID, QColor::fromRgbF(1, 0, 0, 1)},
        {&m_pointsHI, QColor::fromRgbF(0, 1, 0, 1)},
    };
    for (const auto& [points, colour] : bands) {
        // smoothedPath extends the vector it is given, so the stored points are copied first.
        std::vector<QPointF> copy = *points;
        dashed.setColor(colour);
        painter.strokePath(smoothedPath(20, copy, rect), dashed);
    }
}

void EQView::drawFilterHandle(QPainter& painter) {
    // This radius must agree with the 0.005 margin in handlePoint, which keeps the circles inside
    // the view at the extreme gains.
    const double r = 0.005 * frame().width();
    painter.setPen(Qt::NoPen);
    const std::pair<QPointF, QColor> handles[] = {
        {getMidPoint(), QColor::fromRgbF(1, 0, 0, 1)},
        {getLoShelfPoint(), QColor::fromRgbF(1, 1, 0, 1)},
        {getHiShelfPoint(), QColor::fromRgbF(0, 1, 0, 1)},
    };
    for (const auto& [at, colour] : handles) {
        painter.setBrush(colour);
        painter.drawEllipse(at, r, r);
    }
}

void EQView::drawFilterParameter(QPainter& painter) {
    // Outside a gesture no text is drawn, and endGesture clears bInEdit before it asks for the
    // repaint.
    if (!bInEdit) return;
    const auto textOf = [this](int id) { return QString::fromUtf8(engine()->getValueText(id)); };
    // Each text is taken before the next call overwrites the engine's buffer.
    if (followLo) {
        const QString gain = textOf(kLoGain), freq = textOf(kLoFreq);
        text = QStringLiteral("Low pass gain: %1 frequ: %2").arg(gain, freq);
    } else if (followHi) {
        const QString gain = textOf(kHiGain), freq = textOf(kHiFreq);
        text = QStringLiteral("High pass gain: %1 frequ: %2").arg(gain, freq);
    } else if (followMid) {
        const QString gain = textOf(kMidGain), freq = textOf(kMidFreq), q = textOf(kMidQ);
        text = QStringLiteral("Band pass gain: %1 frequ: %2 q: %3").arg(gain, freq, q);
    } else {
        text.clear();
    }
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Light"), 12, QColor::fromRgbF(0.2, 1, 0.2, 1)};
    // The measured width aligns the text to the right, ending 4 units from the edge.
    const double width = morv::ui::measureText(text, style).width();
    morv::ui::drawText(painter, text, {frame().width() - 4 - width, 4}, style);
}
