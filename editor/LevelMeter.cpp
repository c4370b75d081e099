/*
 * Turns two engine peaks into coloured bars and repaints only when they would look different. A
 * timer that rearms itself compares fresh bars with m_drawn, which drawRect refills on each paint,
 * so the comparison is against what is on screen.
 */
#include "editor/LevelMeter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/iEngine.h"

namespace {
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}
}  // namespace

LevelMeter::LevelMeter(const QRectF& frame, unsigned short left, unsigned short right)
    : RootView(frame), peakID_L(left), peakID_R(right) {
    setOpaque(false);
    performAfter(0.2, [this] { loopdisplay(); });
}

void LevelMeter::loopdisplay() {
    // A bar that would come out as drawn is not drawn again: a silent meter leaves the window
    // at rest.
    if (CEngine* e = engine(); e && barsFor(*e) != m_drawn) setNeedsDisplay();
    // Each call schedules just the next one, so the polling goes on only while this line is
    // reached, with or without an engine.
    performAfter(1.0 / 60.0, [this] { loopdisplay(); });
}

float LevelMeter::levelDb(float peak) {
    // The threshold equals -80 dB. Anything at or below it, zero included, skips the logarithm and
    // gets a fixed -100.
    return peak > 0.0001f ? 20.0f * std::log10(peak) : -100.0f;
}

namespace {
float barFill(float db) {
    // Maps -50..0 dB onto 0..1: a peak of 0.5 is about -6 dB and fills 0.88 of the width.
    return std::clamp((db + 50.0f) / 50.0f, 0.0f, 1.0f);
}
}  // namespace

LevelMeter::Bar LevelMeter::leftBar(float peak) {
    const float db = levelDb(peak);
    const QColor c = db > 0 ? rgb(1, 0.3, 0.3) : db > -6 ? rgb(1, 0.9, 0.5) : rgb(0.3, 1, 0.3);
    return {db, barFill(db), c};
}

LevelMeter::Bar LevelMeter::rightBar(float peak) {
    const float db = levelDb(peak);
    const QColor c = db > -3 ? rgb(1, 0.3, 0.3) : db > -12 ? rgb(1, 1, 0.3) : rgb(0.3, 1, 0.3);
    return {db, barFill(db), c};
}

std::pair<LevelMeter::Bar, LevelMeter::Bar> LevelMeter::barsFor(const CEngine& e) const {
    return {leftBar(e.getPeak(peakID_L)), rightBar(e.getPeak(peakID_R))};
}

void LevelMeter::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    const double w = frame().width();
    m_drawn = barsFor(*e);
    const auto& [l, r] = m_drawn;
    if (l.fill > 0) painter.fillRect(QRectF(0, 0, w * l.fill, 2), l.colour);
    if (r.fill > 0) painter.fillRect(QRectF(0, 4, w * r.fill, 2), r.colour);
}
