/*
 * Samples the selected transfer curve from the engine and strokes it over the background box. The
 * points are computed anew at each drawing, so a redraw picks up a changed shape or custom curve.
 */
#include "moduleeditor/GUIShape.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "dsp/CTLShapes.h"

#include "engine/iEngine.h"
#include "moduleeditor/ViewNotifications.h"

GUIShape::GUIShape(int parameter, cGUIModulBase* modul, const QRectF& frame)
    : WaveDisplayButton(parameter, modul, frame, ViewNotifications::kShape) {}

unsigned GUIShape::shapeRow(float value) {
    if (!std::isfinite(value) || value < 0) return 0;
    // The limit is applied before the cast, because a float too large for unsigned has no defined
    // conversion; 3.7 gives row 3.
    return unsigned(std::min(value, float(CTLShapes::kShapes - 1)));
}

std::vector<QPointF> GUIShape::curvePoints() const {
    std::vector<QPointF> points;
    if (!engine()) return points;
    const unsigned row = shapeRow(engine()->getValue(parameter()));
    const QRectF r = m_waveRect.adjusted(-2, -2, 2, 2);
    points.reserve(size_t(std::max(0.0, r.width())) + 1);
    for (int u = 0; u < r.width(); ++u) {
        // The columns span inputs from -1 up to just below 1: at width 100, u = 50 reads 0 and u =
        // 99 reads 0.98.
        const float s = engine()->m_MORV.getShapeValue(row, float(-1.0 + u * 2.0 / r.width()));
        // Output 0 lies at mid-height and 1 a quarter of the height from the top; the edges stand
        // for 2 and -2.
        points.emplace_back(r.x() + u, r.y() + r.height() / 2 * (1 - 0.5 * s));
    }
    return points;
}

void GUIShape::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawBackground(painter, m_waveRect.adjusted(-2, -2, 2, 2));
    const std::vector<QPointF> points = curvePoints();
    if (points.size() < 2) return;
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 0.7, 1), 1));
}

std::vector<morv::ui::View*> GUIShape::menuPassthroughViews() {
    // The page around the panel keeps scrolling while the shape menu shows.
    morv::ui::View* v = superview();
    // Climbs two levels above the superview; a shorter chain ends in null and gives an empty list.
    for (int i = 0; v && i < 2; ++i) v = v->superview();
    if (v) return {v};
    return {};
}
