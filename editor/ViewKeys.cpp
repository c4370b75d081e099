/*
 * Paints the keyboard from the engine's scale, channel offset and held notes, read afresh at each
 * redraw. layout() gathers these into a KeyboardLayout, keyboardKeys() turns that into keys with
 * positions, and drawRect() paints them in order. The static helpers are plain arithmetic on note
 * numbers and need no engine.
 */
#include "editor/ViewKeys.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "editor/PerformanceImages.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/TextDrawing.h"

namespace {
const QColor kHeld = QColor::fromRgbF(1, 0.8, 0, 0.7);
const QColor kMarker = QColor::fromRgbF(0.9, 0.95, 1, 0.8);
const QColor kInactive = QColor::fromRgbF(0, 0, 0, 0.45);

void fillRounded(QPainter& p, const QRectF& r, const QColor& c) {
    QPainterPath path;
    path.addRoundedRect(r, 2, 2);
    p.fillPath(path, c);
}
}  // namespace

ViewKeys::ViewKeys(const QRectF& frame, EditorProgram program) : RootView(frame), m_program(program) {
    setMultipleTouchEnabled(true);
    setOpaque(false);
    // The page under the keyboard plays the notes.
    setUserInteractionEnabled(false);
    pianoRect = QRectF(0, 0, frame.width(), frame.height());
    registerPerformanceImages();
}

int ViewKeys::liveKeyboardRange() {
    return isPhone() ? 18 : 24;
}

KeyboardLayout ViewKeys::layout() const {
    KeyboardLayout l;
    CEngine* e = engine();
    if (!e) return l;
    l.scale = e->m_Scale.m_Scale;
    l.baseNote = int(e->m_Scale.m_BaseNote);
    // The channel indexes the offset array below, so it is held to 0..15 first.
    const int ch = std::clamp(channel(), 0, 15);
    // Limited while still unsigned: a huge value becomes 127, where converting to int first could
    // make it negative.
    l.offset = int(std::min<uint32_t>(e->m_iKeyboardOffset[ch], 127));
    l.range = liveKeyboardRange();
    l.width = pianoRect.width();
    return l;
}

bool ViewKeys::isBlackKey(int note) {
    // C++ keeps the sign in a remainder, so 12 is added back: note -1 gives 11, a B, not -1.
    switch (((note % 12) + 12) % 12) {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

double ViewKeys::getBlackKeyDisplacement(int note) {
    switch (((note % 12) + 12) % 12) {
        case 1:
            return -0.09;
        case 3:
            return 0.09;
        case 6:
            return -0.14;
        case 10:
            return 0.14;
        default:
            return 0.0;
    }
}

int ViewKeys::getNoteFromWhiteKey(int whiteKey) {
    static constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
    // Division rounds toward zero, so negative keys are shifted by 6 to round down. Key -1 gives
    // octave -1 and index 6, which is note -1; key -7 gives octave -1 and index 0, note -12.
    const int octave = whiteKey >= 0 ? whiteKey / 7 : (whiteKey - 6) / 7;
    return 12 * octave + kWhite[whiteKey - octave * 7];
}

double ViewKeys::separatorGrey(double backgroundAlpha) {
    return (1.0 - std::clamp(backgroundAlpha, 0.0, 1.0)) * 0.5;
}

void ViewKeys::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    // Refreshed before layout() is called, which takes the keyboard's width from it.
    pianoRect = QRectF(0, 0, frame().width(), frame().height());
    const double a = isPhone() ? morv::SettingsSuite::shared().number("star-background-alpha") : 1.0;
    const double g = separatorGrey(a);
    const KeyboardLayout l = layout();
    // A width of 960 with 24 keys gives steps of 40 and keys 38 wide, leaving a gap of 2.
    const double k = l.width / l.range, keyWidth = k * 0.95;
    const double top = pianoRect.top(), h = pianoRect.height();
    const float u = uiscale();
    const QString font = QStringLiteral("HelveticaNeue-Light");

    painter.save();
    painter.setClipRect(pianoRect, Qt::IntersectClip);
    for (const KeyboardKey& key : keyboardKeys(l)) {
        const double x = pianoRect.left() + key.x;
        if (!key.active()) {
            fillRounded(painter, QRectF(x, top, keyWidth, h), kInactive);
        } else {
            const bool held = e->isNoteOn(-1, key.note);
            // Painted before the label and marker, which would otherwise lie under the colour; the
            // label turns black to stand out on it.
            if (held) fillRounded(painter, QRectF(x, top, keyWidth, h), kHeld);
            if (!key.label.isEmpty()) {
                const morv::ui::TextStyle style{font, 14.0 * u, held ? QColor(Qt::black) : QColor(Qt::white)};
                const double textWidth = morv::ui::measureText(key.label, style).width();
                morv::ui::drawText(painter, key.label, {x + (keyWidth - textWidth) / 2, top + h - 42 * u},
                                   style);
            }
            if (key.blackKey)
                fillRounded(painter, QRectF(x + keyWidth / 2 - 1, top + h * 0.05, 2, h * 0.45), kMarker);
        }
        // Centred on the key's left edge and painted after its fill, for inactive keys too.
        painter.fillRect(QRectF(x - 0.5, top, 1, h), QColor::fromRgbF(g, g, g, 1));
    }
    painter.restore();
    // Drawn after restore(), so the keyboard's clip no longer cuts the shadow picture.
    if (m_program == EditorProgram::App && !isPhone()) {
        const QImage shadow = loadImage(QStringLiteral("kb_shadow_big"));
        if (!shadow.isNull()) painter.drawImage(QPointF(0, 0), shadow);
    }
}
