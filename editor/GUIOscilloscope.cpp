/*
 * Copies samples from the engine's scope buffers into polylines and strokes them with an opacity
 * taken from two output peaks. A self-renewing timer, started by both constructors, requests
 * redraws and keeps the engine's count of watching scopes in step with page visibility. Drawing
 * also writes the scope's sample count and time step back to the synth.
 */
#include "editor/GUIOscilloscope.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"
#include "platform/ui/GestureRecognizer.h"

GUIOscilloscope::GUIOscilloscope(int line, RootView* module, const QRectF& frame)
    : RootView(frame), parameter(line), modul(module) {
    start();
}

GUIOscilloscope::GUIOscilloscope(int line1, int line2, RootView* module, const QRectF& frame)
    : RootView(frame), parameter(line1), parameter2(line2), modul(module), m_stereoScope(true) {
    start();
}

void GUIOscilloscope::start() {
    setOpaque(false);
    m_waveRect = QRectF(6, 6, frame().width() - 12, frame().height() - 12);
    addGestureRecognizer(
        std::make_unique<morv::ui::TapGestureRecognizer>([this](morv::ui::GestureRecognizer& r) {
            if (r.state() == morv::ui::GestureState::Recognized) tap();
        }));
    addGestureRecognizer(
        std::make_unique<morv::ui::LongPressGestureRecognizer>([this](morv::ui::GestureRecognizer& r) {
            if (r.state() == morv::ui::GestureState::Began) longPress();
        }));
    m_yscale = 1.0f;
    // The first pass comes after a second; from then on loopDisplay re-arms itself.
    performAfter(1.0, [this] { loopDisplay(); });
}

GUIOscilloscope::~GUIOscilloscope() {
    // Gives back this scope's count if the engine it was counted on is still the current one.
    watch(false);
}

// The synth taps the voice it follows only while some scope shows. A view handed another
// engine (or none) leaves the count of the one before alone: that engine may be gone.
void GUIOscilloscope::watch(bool on) {
    CEngine* const current = engine();
    if (m_watched != current) m_watched = nullptr;
    CEngine* const target = on ? current : nullptr;
    // The timer calls this on every pass, so an unchanged target must return here or the scope
    // would be counted repeatedly.
    if (target == m_watched) return;
    if (m_watched) m_watched->m_MORV.watchScope(false);
    if (target) target->m_MORV.watchScope(true);
    m_watched = target;
}

void GUIOscilloscope::loopDisplay() {
    // No superview counts as a page that shows.
    const bool pageHidden = superview() && superview()->isHidden();
    watch(!pageHidden);
    if (!pageHidden && alpha() > 0.0f) setNeedsDisplay();
    // Re-armed even while the page is hidden, since this loop is also what notices that it shows
    // again.
    performAfter(0.05, [this] { loopDisplay(); });
}

float GUIOscilloscope::traceAlpha(float peakLeft, float peakRight) {
    const float sum = peakLeft + peakRight;
    // A sum of 0.005 gives 0.5, and the fade meets full brightness at 0.01 without a jump.
    return sum < 0.01f ? sum * 100.0f : 1.0f;
}

int GUIOscilloscope::sampleIndex(int t, float width) {
    // Truncation toward zero: on areas wider than the line, position 1 lands just below zero
    // and must read the first sample, not the one before it.
    const int index = static_cast<int>(float(t) / (width - 1.0f) * float(kSamples) - 1.0f);
    return std::clamp(index, 0, kSamples - 1);
}

float GUIOscilloscope::sample(int line, int index) const {
    // Needs an engine; tracePoints and tap check for one before calling.
    const CEngineMORV& synth = engine()->m_MORV;
    if (line < 0 || line >= CEngineMORV::kScopeSlots) return 0.0f;
    const int buffer = std::clamp(synth.readBufferNo, 0, 1);
    const float s = synth.moduleOutBuffer[buffer][line][index];
    // NaN fails the silence comparison, so it needs the separate finite test to become zero.
    return std::fabs(s) < kSilence || !std::isfinite(s) ? 0.0f : s;
}

std::vector<QPointF> GUIOscilloscope::tracePoints(int line, bool stereo) const {
    std::vector<QPointF> points;
    const double X = m_waveRect.x(), Y = m_waveRect.y();
    const float W = float(m_waveRect.width()), H = float(m_waveRect.height());
    if (!engine() || !(W - 1.0f > 2.0f)) return points;
    const int step = stereo ? 2 : 1;
    // Sized by the width, so a wide window never runs past the end.
    points.reserve(size_t(W / float(step)) + 2);
    // Positions run 1, 2, 3, 4 for a single trace and 1, 2, 4, 6 for stereo, where every other
    // point is skipped.
    for (int t = 1; float(t) < W - 1.0f; t = (t == 1 ? 2 : t + step)) {
        const float s = sample(line, sampleIndex(t, W));
        const double x = t == 1 ? X : X + 1 + t;
        // Samples from -4 to 4 fill the whole height in mono and the middle half in stereo.
        const double y = stereo ? Y + H / 2 + H / 4 * (s / 4) : Y + H / 2 * (1 - s / 4);
        points.emplace_back(x, y);
    }
    return points;
}

void GUIOscilloscope::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    e->m_MORV.oscXSamples = kSamples;
    // Source samples per scope slot: an oscXTime of 0.1 at a rate of 48000 would give 4800 / 512 =
    // 9.375.
    e->m_MORV.oscXDelta = e->m_MORV.oscXTime * SAMPLERATE / float(kSamples);
    const float a = traceAlpha(e->getPeak(14), e->getPeak(15));
    auto stroke = [&](const std::vector<QPointF>& pts, QColor colour) {
        if (pts.size() < 2) return;
        colour.setAlphaF(std::clamp(a, 0.0f, 1.0f));
        QPainterPath path(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
        painter.strokePath(path, QPen(colour, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    };
    if (m_stereoScope) {
        stroke(tracePoints(parameter, true), QColor::fromRgbF(1, 0.4, 0.2));
        stroke(tracePoints(parameter2, true), QColor::fromRgbF(1, 1, 0.5));
    } else {
        stroke(tracePoints(parameter, false), QColor::fromRgbF(0.6, 1, 0.6));
    }
}

void GUIOscilloscope::tap() {
    if (!engine()) return;
    const float W = float(m_waveRect.width());
    float m = 0.0f;
    for (int line : {parameter, m_stereoScope ? parameter2 : parameter})
        for (int t = 1; float(t) <= W - 2.0f; ++t)
            m = std::max(m, std::fabs(sample(line, sampleIndex(t, W))) * m_yscale);
    // Toggles between 1 and a scale that brings the peak to 0.8, so a peak of 0.4 gives 2; near
    // silence the scale stays as it was.
    if (m > 0.01f) m_yscale = (m_yscale == 1.0f) ? 0.8f / m : 1.0f;
}

void GUIOscilloscope::longPress() {
    // The menu of the line is asked for, and nothing shows.
    if (engine()) engine()->getMenu(parameter);
}
