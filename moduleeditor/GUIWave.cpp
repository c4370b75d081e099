/*
 * Draws an oscillator's waveform as a line with its name below. The parameter id decides which
 * oscillator is meant, waveRow turns the parameter's value into a table row, and wavePoints
 * samples that row for drawRect. The points are read from the engine's tables on each draw, so
 * nothing is cached here.
 */
#include "moduleeditor/GUIWave.h"

#include <QPainter>
#include <QPainterPath>

#include "dsp/CTLWaves.h"
#include "engine/iEngine.h"
#include "moduleeditor/ViewNotifications.h"
#include "platform/ui/TextDrawing.h"

namespace {

// Looks at the low 12 bits alone, so ids that differ only above them give the same oscillator; -1
// means the id is no oscillator wave.
int oscillatorOf(int parameter) {
    switch (parameter & 0xFFF) {
        case CTLWaves::kOsc1WaveId: return 0;
        case CTLWaves::kOsc2WaveId: return 1;
        case CTLWaves::kOsc3WaveId: return 2;
        default: return -1;
    }
}

}  // namespace

GUIWave::GUIWave(int parameter, cGUIModulBase* modul, const QRectF& frame)
    : WaveDisplayButton(parameter, modul, frame, ViewNotifications::kWave) {}

int GUIWave::dialogType() const {
    const int osc = oscillatorOf(parameter());
    // Oscillators 0, 1 and 2 give dialogs 13, 14 and 15.
    return osc < 0 ? 0 : 13 + osc;
}

int GUIWave::waveRow() const {
    const int row = currentValue();
    if (row == kCustomWave) {
        const int osc = oscillatorOf(parameter());
        // An id that matches no oscillator falls back to the first custom row, since -1 would
        // point into the stored waves.
        return CTLWaves::kStoredWaves + std::max(osc, 0);
    }
    return row;
}

std::vector<QPointF> GUIWave::wavePoints() const {
    std::vector<QPointF> points;
    if (!engine()) return points;
    CEngineMORV& synth = engine()->m_MORV;
    const CTLWaves& waves = synth.partTables[synth.rrprog + synth.currentTimbre].TLWaves;
    const int row = waveRow();
    const QRectF& r = m_waveRect;
    points.reserve(size_t(std::max(0.0, r.width())) + 1);
    // From the middle of a cycle, a little over two cycles (the table wraps the phase).
    for (int u = 0; u < r.width(); ++u) {
        const float v = waves.getWaveValue(row, float(0.5 + u * 2.01 / r.width()));
        // The 0.6 leaves a margin: in a display 100 high, a sample of 1 lands 20 below the top and
        // -1 at 80.
        points.emplace_back(r.x() + u, r.y() + r.height() / 2 * (1 - 0.6 * v));
    }
    return points;
}

QString GUIWave::text() const {
    if (!engine()) return {};
    return QString::fromUtf8(engine()->getValueText(processIndex(parameter())));
}

void GUIWave::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawBackground(painter, m_waveRect.adjusted(-2, -2, 2, 2));
    const std::vector<QPointF> points = wavePoints();
    // A path needs two points, so a very narrow display shows just its background and name.
    if (points.size() >= 2) {
        QPainterPath path(points.front());
        for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        painter.strokePath(path, QPen(QColor::fromRgbF(0.5, 1, 0.5, 1), 1));
    }
    const morv::ui::TextStyle style{"Helvetica", m_waveRect.height() * 0.125, QColor::fromRgbF(0.5, 1, 0.5, 0.8)};
    const QString name = text();
    const QSizeF size = morv::ui::measureText(name, style);
    morv::ui::drawText(painter, name,
                       QPointF(m_waveRect.center().x() - size.width() / 2, m_waveRect.bottom() - 1.1 * size.height()),
                       style);
}
