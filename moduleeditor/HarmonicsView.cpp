/*
 * Strokes on the spectrum or curve become values 0..1 in an 80-value array of the engine's current
 * part, from which the engine then rebuilds a wave or shape table. touchesBegan decides what a
 * touch is for, touchesMoved drops sideways strokes, writeValue stores the value and
 * updateWavetable rebuilds and notifies; the dice fills the array itself and then takes the same
 * last step. Harmonic drawing reads the array back, while function mode samples the engine's
 * shaper. The view keeps no copy of the levels: spectrumData looks the array up again at each use,
 * so it follows the current part.
 */
#include "moduleeditor/HarmonicsView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/CFractalSubdivide.h"
#include "editor/DiceView.h"
#include "engine/iEngine.h"
#include "moduleeditor/GUIShape.h"
#include "moduleeditor/HarmonicAxis.h"
#include "moduleeditor/ViewNotifications.h"
#include "platform/ui/TextDrawing.h"

namespace {

const QColor kDirtyFill = QColor::fromRgbF(0.6, 0.6, 0.6, 0.5);
const QColor kGridColour = QColor::fromRgbF(1, 1, 1, 0.3);
const QColor kBarColour = QColor::fromRgbF(1, 0.3, 0.3, 1);
const QColor kCurveColour = QColor::fromRgbF(1, 1, 0.7, 1);
// Fills the chosen mode button, and also colours the titles of the unchosen ones.
const QColor kOn = QColor::fromRgbF(0.85, 0.85, 0.85, 1);
const QColor kOff = QColor::fromRgbF(0.6, 0.6, 0.6, 1);

bool isOscillator(int group) {
    return group == HarmonicsView::kOsc1 || group == HarmonicsView::kOsc2 || group == HarmonicsView::kOsc3;
}

}  // namespace

// The low 12 bits of the parameter select the edited array: 4096 + 163 still means oscillator 2.
HarmonicsView::HarmonicsView(int parameter, const QRectF& frame)
    : RootView(frame), m_iGroup(parameter & 0xFFF), m_random([] { return std::rand(); }) {
    setMultipleTouchEnabled(false);
    setOpaque(false);
    const double w = frame.width(), h = frame.height();
    // A 400 by 300 frame gives a spectrum of 392 by 252 ending at y 256 and a strip from y 260 to
    // 292.
    m_spectrumFrame = QRectF(4, 4, w - 8, h - 48);
    m_bottomFrame = QRectF(4, h - 40, w - 8, 32);
    // Three buttons of a sixth each fill the left half of the strip; the inset leaves them 20
    // high.
    const double sixth = m_bottomFrame.width() / 6;
    auto button = [&](int n) {
        return QRectF(m_bottomFrame.x() + n * sixth, m_bottomFrame.y(), sixth, m_bottomFrame.height())
            .adjusted(1, 6, -1, -6);
    };
    m_rectFunction = button(0);
    m_rectHarmonic = button(1);
    m_rectFM = button(2);
    m_DiceWave = addSubview(std::make_unique<DiceView>(QPointF(w - 80, h - 48), "dice", kDiceCommand));
}

// The pointer leads into the part itself, so a write changes the part's data before any rebuild.
// It holds for the part current at the call: fetch it again rather than keep it.
float* HarmonicsView::spectrumData() const {
    if (!engine()) return nullptr;
    CEngineMORV& synth = engine()->m_MORV;
    sPart& part = synth.p[synth.rrprog + synth.currentTimbre];
    switch (m_iGroup) {
        case kOsc2: return part.cOSC2_CUSTOM;
        case kOsc3: return part.cOSC3_CUSTOM;
        case kShaper: return part.cSHAPE_CUSTOM;
        default: return part.cOSC1_CUSTOM;
    }
}

int HarmonicsView::mode() const {
    if (!engine() || m_iGroup != kShaper) return kHarmonic;
    const float v = engine()->getValue(kShaperMode);
    // The value is cut, not rounded, to a mode. The finite test comes first because converting NaN
    // or infinity to int is undefined.
    return std::isfinite(v) ? int(v) : kHarmonic;
}

int HarmonicsView::functionSlotAt(double x) const {
    const double w = m_spectrumFrame.width();
    // The half rounds to the nearest point and the one steps past slot 0. With a width of 400 a
    // slot is 5 wide, so 12 points in gives 2.4 + 1.5 = 3.9, slot 3.
    const double i = w > 0 ? (x - m_spectrumFrame.x()) * 80 / w + 1.5 : 1;
    // Slot 0 is not a point of the curve and slot 79 its last one.
    return int(std::clamp(i, 1.0, double(harmonic_axis::kLastSlot)));
}

// ---------------------------------------------------------------- drawing

void HarmonicsView::drawRect(QPainter& painter, const QRectF& dirty) {
    // The drawing methods rely on this test: without an engine spectrumData is null, and
    // shownLevel reads it unchecked.
    if (!engine()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_iGroup == kShaper) {
        if (mode() == kFunction)
            drawFunction(painter, dirty);
        else
            drawHarmonics(painter, dirty);
        drawBottom(painter);
    } else {
        drawHarmonics(painter, dirty);
    }
}

void HarmonicsView::fillBackground(QPainter& painter, const QRectF& dirty) {
    painter.fillRect(dirty, kDirtyFill);
    // The black covers the whole spectrum however small the dirty area is, so the caller has to
    // draw its complete plot again afterwards.
    painter.fillRect(m_spectrumFrame, Qt::black);
}

void HarmonicsView::drawHarmonics(QPainter& painter, const QRectF& dirty) {
    fillBackground(painter, dirty);
    const QRectF& f = m_spectrumFrame;
    painter.setPen(QPen(kGridColour, 1));
    for (double c : harmonic_axis::kGridColumns)
        painter.drawLine(QPointF(f.x() + c * f.width(), f.top()), QPointF(f.x() + c * f.width(), f.bottom()));
    for (double r : harmonic_axis::kGridRows)
        painter.drawLine(QPointF(f.left(), f.y() + r * f.height()), QPointF(f.right(), f.y() + r * f.height()));
    const float* slots = spectrumData();
    painter.setPen(QPen(kBarColour, 2, Qt::SolidLine, Qt::FlatCap));
    // Harmonic 1 stands 8 points in; later bars only where they pass the last one drawn.
    int last = int(f.x()) + 8;
    // Neighbouring high harmonics fall on one column, and the first of them stands for the rest.
    // At a width of 400, harmonics 200 and 201 lie 382.2 and 382.6 points in, so 201 is skipped.
    for (int n = 1; n < harmonic_axis::kHarmonics; ++n) {
        const int x = n == 1 ? last : int(f.x() + std::log(double(n)) * f.width() / std::log(256.0));
        if (n > 1 && x <= last) continue;
        last = x;
        // Keeps the bar inside the frame when a stored level lies outside 0..1.
        const float v = std::clamp(harmonic_axis::shownLevel(slots, n), 0.0f, 1.0f);
        painter.drawLine(QPointF(x, f.y() + f.height() * (1 - v)), QPointF(x, f.y() + f.height()));
    }
}

void HarmonicsView::drawFunction(QPainter& painter, const QRectF& dirty) {
    fillBackground(painter, dirty);
    const QRectF& f = m_spectrumFrame;
    painter.setPen(QPen(kGridColour, 1));
    painter.drawLine(QPointF(f.left(), f.center().y()), QPointF(f.right(), f.center().y()));
    painter.drawLine(QPointF(f.center().x(), f.top()), QPointF(f.center().x(), f.bottom()));
    const unsigned row = GUIShape::shapeRow(engine()->getValue(kShaper));
    QPainterPath path;
    for (int u = 0; u < f.width(); ++u) {
        // Inputs run from -1 at the left edge to just under 1; at a width of 392, u = 196 is input
        // 0. Output 1 lands on the top edge, 0 on the middle line and -1 on the bottom.
        const float s = engine()->m_MORV.getShapeValue(row, float(-1.0 + u * 2.0 / f.width()));
        const QPointF p(f.x() + u, f.y() + f.height() / 2 * (1 - s));
        if (u == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    painter.strokePath(path, QPen(kCurveColour, 1));
}

void HarmonicsView::drawBottom(QPainter& painter) {
    const int current = mode();
    // The pairing of rectangle and mode has to agree with the one in touchesBegan, or a press
    // would light another button.
    const struct {
        QRectF rect;
        const char* title;
        int mode;
    } buttons[] = {{m_rectFunction, "FUNCTION", kFunction}, {m_rectHarmonic, "HARMONIC", kHarmonic}, {m_rectFM, "FM", kFM}};
    for (const auto& b : buttons) {
        const bool on = b.mode == current;
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? kOn : kOff);
        painter.drawRoundedRect(b.rect, 2, 2);
        morv::ui::drawTextCentred(painter, QString::fromUtf8(b.title), b.rect,
                                  morv::ui::TextStyle{"Helvetica", m_bottomFrame.height() / 3, on ? QColor(Qt::black) : kOn});
    }
}

// ---------------------------------------------------------------- touches

void HarmonicsView::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Both flags are set afresh for each touch, so an edit left marked by the previous stroke
    // cannot carry over.
    inGraphicEdit = false;
    firstMove = true;
    inTouch = true;
    startLocation = p;
    if (m_iGroup == kShaper && m_bottomFrame.contains(p)) {
        // The mode changes at once; the curve itself only with the next stroke or dice.
        int chosen = -1;
        if (m_rectHarmonic.contains(p)) chosen = kHarmonic;
        if (m_rectFM.contains(p)) chosen = kFM;
        if (m_rectFunction.contains(p)) chosen = kFunction;
        // chosen is still -1 when the touch fell between the buttons; the parameter then keeps its
        // value.
        if (chosen >= 0 && engine()) engine()->setValue(kShaperMode, float(chosen), false);
        setNeedsDisplay();
        return;
    }
    // Nothing is written yet: a level changes with the first accepted move.
    if (m_spectrumFrame.contains(p)) inGraphicEdit = true;
}

void HarmonicsView::touchesMoved(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Sideways travel has to exceed twice the vertical to be refused: 30 across and 10 down gives
    // 15 > 10 and is dropped, 20 across gives 10 and edits. After a refusal firstMove stays set,
    // so the next move is judged again from the same starting point.
    if (firstMove) {
        // A first move that is mostly sideways belongs to the page's scrolling.
        if (std::fabs(p.x() - startLocation.x()) / 2 > std::fabs(p.y() - startLocation.y())) {
            inTouch = false;
            return;
        }
        firstMove = false;
    }
    if (!inGraphicEdit) return;
    // The value goes in first because the rebuild reads the array.
    writeValue(p);
    updateWavetable();
    setNeedsDisplay();
}

void HarmonicsView::touchesEnded(const morv::ui::Touches&) {
    if (inGraphicEdit) updateWavetable();
    inTouch = false;
    setNeedsDisplay();
}

void HarmonicsView::touchesCancelled(const morv::ui::Touches& touches) {
    // A cancelled stroke keeps the levels it wrote. The flag is cleared afterwards because
    // touchesEnded tests it to decide on the last rebuild.
    touchesEnded(touches);
    inGraphicEdit = false;
}

void HarmonicsView::writeValue(QPointF p) {
    float* slots = spectrumData();
    const QRectF& f = m_spectrumFrame;
    // The height is a divisor in both branches below.
    if (!slots || !(f.height() > 0)) return;
    if (m_iGroup == kShaper && mode() == kFunction) {
        m_iX = functionSlotAt(p.x());
        // The top edge is 1 and the bottom 0: 63 points down a height of 252 gives 189 / 252 =
        // 0.75. Strokes that leave the frame stick at the limits.
        slots[m_iX] = float(std::clamp((f.height() - (p.y() - f.y())) / f.height(), 0.0, 1.0));
        return;
    }
    // Only the group under the finger: groups passed over between two moves keep their levels.
    m_iX = harmonic_axis::harmonicAt(p.x(), f.x(), f.width());
    // Whole points here, so levels move in steps of one over the height; function mode keeps the
    // fraction.
    m_iY = std::clamp(int(f.height() - (p.y() - f.y())), 0, int(f.height()));
    // m_iX is a harmonic here, not a slot as in function mode. Harmonics 39 and 40 both write slot
    // 36. A point more than an eighth of the width left of the frame gives harmonic 0 and writes
    // nothing.
    if (m_iX >= 1) slots[harmonic_axis::groupOf(m_iX)] = float(m_iY / f.height());
}

// ---------------------------------------------------------------- rebuilding

void HarmonicsView::updateWavetable() {
    CEngine* e = engine();
    float* slots = spectrumData();
    if (!e || !slots) return;
    CEngineMORV& synth = e->m_MORV;
    // The index has to match the one in spectrumData, or one part's levels would go into another
    // part's tables.
    CEngineMORV::sPartTables& tables = synth.partTables[synth.rrprog + synth.currentTimbre];
    // Both rebuilds fill a table aside and publish it with one swap: the voices that play the
    // wave or curve meanwhile never read a half-written table.
    if (isOscillator(m_iGroup)) {
        tables.TLWaves.RecalcWave(slots, m_iGroup);
        ViewNotifications::defaultCenter().post(ViewNotifications::kWave, this);
    } else if (m_iGroup == kShaper) {
        // The mode goes along because the same 80 values are harmonic levels in two modes and
        // points of the curve in the third.
        tables.TLShapes.RecalcShape(slots, mode());
        ViewNotifications::defaultCenter().post(ViewNotifications::kShape, this);
    }
}

void HarmonicsView::randomizeSpectrum() {
    float* slots = spectrumData();
    if (!slots) return;
    // Slots 1..79 only: the fractal stays within the values it is given (slot 79 is its
    // right end), so nothing past the 80 values is read or written.
    CFractalSubdivide(m_random).apply(slots + 1, 0, 1, harmonic_axis::kLastSlot);
    // Slot 0 lies outside the filled range and no stroke reaches it, so it is set here before the
    // rebuild reads the array.
    slots[0] = 0;
    updateWavetable();
    setNeedsDisplay();
}

// ---------------------------------------------------------------- commands

bool HarmonicsView::isStateOnFor(int command) {
    ViewProtocol* up = asViewProtocol(superview());
    return up ? up->isStateOnFor(command) : false;
}

void HarmonicsView::setStateFor(int command, bool state) {
    // The dice is handled here whatever state comes with it; other commands go up to the
    // superview, and are dropped if that is no ViewProtocol.
    if (command == kDiceCommand) {
        randomizeSpectrum();
        return;
    }
    if (ViewProtocol* up = asViewProtocol(superview())) up->setStateFor(command, state);
}

void HarmonicsView::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* up = asViewProtocol(superview())) up->updateParameter(id, gestureState, location);
}
