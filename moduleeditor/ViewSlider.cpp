/*
 * Maps a finger position on the track to a value from 0 to 1 and paints the bevel, plus a column
 * of lines for matrix amounts, at the value read back from the engine. Begin, change and end
 * gestures go to the host through reportGesture and to the page through notifyGesture; a move has
 * to pass the first-move check before it writes. While MIDI editing is on, a touch starts learning
 * instead and the drag handlers return early.
 */
#include "moduleeditor/ViewSlider.h"

#include <QPainter>
#include <algorithm>

#include "moduleeditor/GUISlider.h"
#include "moduleeditor/ModuleEditorImages.h"

using morv::ui::Touches;

namespace {
// Half the picture's size in points (it may carry more pixels than points).
QPointF halfOf(const QImage& image) {
    const QSizeF size = image.deviceIndependentSize();
    return {size.width() / 2.0, size.height() / 2.0};
}
}  // namespace

// The track is the enlarged height less 19 points: a 100-point frame becomes 110 high and gives a
// slidesize of 91.
ViewSlider::ViewSlider(int parameter, const QString& bevel, const QRectF& f)
    : ParameterControl(parameter, QRectF(f.x(), f.y(), f.width(), f.height() + 10)),
      m_bHorizontal(f.width() > f.height()),
      slidesize(float(f.height() + 10 - 19)) {
    registerModuleEditorImages();
    bevelImage = loadImage(bevel.isEmpty() ? QStringLiteral("bevel_knob") : bevel);
    setOpaque(false);
}

void ViewSlider::setChannel(int channel) {
    const int id = parameter();
    // The channel goes in above bit 19: channel 2 turns 0x5003 into 0x205003. Such an id fails the
    // range check, so a later call no longer changes it.
    if (id >= 0 && id < 0x100000) setParameter((channel << 20) | (id & 0xFFFFF));
}

float ViewSlider::getValueFrom(QPointF p) const {
    // On a vertical track y grows downwards, hence the 1 minus: with a slidesize of 91, y = 0
    // gives 1, 45.5 gives 0.5, and anything beyond 91 is held at 0.
    const float v = m_bHorizontal ? float(p.x() - startpos) / slidesize : 1 - float(p.y() - startpos) / slidesize;
    return std::clamp(v, 0.0f, 1.0f);
}

QPointF ViewSlider::getPosFrom(float v) const { return {frame().width() / 2 + 0.5, (1 - v) * slidesize + 3}; }

std::vector<float> ViewSlider::amountLines(float v) const {
    std::vector<float> values;
    // Lines lie two points apart. With a slidesize of 100, h is 0.02: v = 0.55 gives 0.5, 0.52 and
    // 0.54, while v = 0.45 gives 0.48, 0.46 and 0.44, the last being the first one past the value.
    const float h = 2 / slidesize;
    // Half the track holds at most this many lines, whatever value the engine reports.
    const int most = int(slidesize / 4) + 2;
    if (v > 0.5f) {
        for (int i = 0; i < most && 0.5f + i * h <= v; ++i) values.push_back(0.5f + i * h);
    } else {
        for (int i = 1; i <= most; ++i) {
            values.push_back(0.5f - i * h);
            if (0.5f - i * h < v) break;
        }
    }
    return values;
}

void ViewSlider::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    if (midiLearnPending()) registerMIDILearn();
    const float v = engineValue();
    if (midiEdit()) drawSliderLearnOverlay(painter);
    if (parameter() >= GUISlider::kFirstMatrixAmount) {
        painter.save();
        painter.setPen(QPen(QColor::fromRgbF(0.6, 0.6, 0.6, 1), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        for (float value : amountLines(v)) {
            const double y = (1 - value) * slidesize + 1;
            painter.drawLine(QPointF(12, y), QPointF(19, y));
        }
        painter.restore();
    }
    // The bevel sits on top of everything else, as a picture laid over the track.
    if (!bevelImage.isNull()) {
        const QPointF centre = getPosFrom(v);
        painter.drawImage(centre - halfOf(bevelImage), bevelImage);
    }
}

void ViewSlider::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    startLocation = p;
    inTouch = true;
    firstMove = true;
    if (midiEdit()) {
        startLearning();
        return;
    }
    QPointF reported = p - halfOf(bevelImage);
    if (tapCountAtBegin(*touches.front()) == 2) {
        // The reset comes before the report below, so the begin gesture reads the value after it.
        resetToDefault();
        reported = p;
    }
    reportGesture(engineValue(), kGestureBegin);
    setNeedsDisplay();
    if (m_update) notifyParameterDisplay();
    notifyGesture(kGestureBegin, reported);
}

void ViewSlider::touchesCancelled(const Touches& touches) {
    // Read before the base class handles the cancel, which may clear it; the end is reported only
    // for a touch under way.
    const bool wasDragging = inTouch;
    ParameterControl::touchesCancelled(touches);
    if (!wasDragging || midiEdit()) return;
    // The host and the page hear the gesture end, as after a lift.
    reportGesture(engineValue(), kGestureEnd);
    notifyGesture(kGestureEnd, QPointF(0, 0));
}

void ViewSlider::touchesMoved(const Touches& touches) {
    if (touches.empty() || midiEdit()) return;
    const QPointF p = touches.front()->locationIn(this);
    if (!passFirstMove(p, 1.0)) return;
    // Half the bevel is taken off first: with a 20-point bevel and a slidesize of 91, a finger at
    // y = 55.5 writes 0.5.
    const QPointF q = p - halfOf(bevelImage);
    writeValue(getValueFrom(q));
    reportGesture(engineValue(), kGestureChange);
    setNeedsDisplay();
    if (m_update) notifyParameterDisplay();
    notifyGesture(kGestureChange, q);
}

void ViewSlider::touchesEnded(const Touches& touches) {
    // A touch that only started learning must not leave the drag claimed either.
    inTouch = false;
    if (touches.empty() || midiEdit()) return;
    noteTouchEnd(*touches.front());
    setNeedsDisplay();
    reportGesture(engineValue(), kGestureEnd);
    notifyGesture(kGestureEnd, QPointF(0, 0));
}
