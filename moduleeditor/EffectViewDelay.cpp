/*
 * Extends the row of EffectPanel with controls that reach the engine in different ways: Link by a
 * command that flips an engine value, taps through the master clock. A touch that begins inside
 * the tap area sets bInTap and counts as a tap; the highlight stays until the touch ends. Without
 * an engine, Link does nothing and a tap only records its time.
 */
#include "moduleeditor/EffectViewDelay.h"

#include <QPainter>

#include "editor/ViewButton.h"
#include "engine/iEngine.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/TextDrawing.h"

using Kind = EffectPanelControl::Kind;

namespace {
constexpr QRectF kDelayButton(-45, -36, 90, 72);
constexpr EffectPanelControl kDelayRow[] = {
    {Kind::Knob, 0x60F003},
    {Kind::Knob, 0x60F004},
    {Kind::Knob, 0x60F006},
    {Kind::Button, 0x60F001, false, kDelayButton},
    {Kind::Button, 0x60F007, false, kDelayButton},
};
// The row fills columns 0 to 4, so a sixth row entry would land on the tempo knob.
constexpr int kTempoColumn = 5;
const QColor kTapColour = QColor::fromRgbF(1, 1, 0.7, 1);
}  // namespace

EffectViewDelay::EffectViewDelay(const QRectF& frame, const QColor& colour, EditorProgram program)
    : EffectPanel(frame, colour, QStringLiteral("DELAY"), kDelayRow, program) {
    // d is one column step. At a width of 1024, d is 100 and columnX(1) is 228, so Link spans x
    // 158 to 198, centred between columns 0 and 1.
    const double w = frame.width(), h = frame.height(), d = w * 100 / 1024;
    m_tempoKnob = addKnob(kTempoColumn, kTempo, false);
    m_tempoKnob->setHiRes(true);
    m_tempoKnob->setRealtime(true);
    m_ButtonDelayLink = addSubview(std::make_unique<ViewButton>(
        kLinkCommand, QRectF(columnX(1) - 0.7 * d, h / 2 - w * 50 / 1024, 0.4 * d, w * 24 / 1024),
        QStringLiteral("Link"), QStringLiteral("Link")));
    const double x5 = columnX(kTempoColumn);
    m_TapFrame = QRectF(x5 + d - w * 25 / 1024, h / 2 - w * 25 / 1024, w * 150 / 1024, w * 50 / 1024);
}

bool EffectViewDelay::isStateOnFor(int command) {
    if (command == kLinkCommand) return engine() && engine()->getValue(kLink) > 0;
    return EffectPanel::isStateOnFor(command);
}

void EffectViewDelay::setStateFor(int command, bool state) {
    if (command != kLinkCommand) {
        EffectPanel::setStateFor(command, state);
        return;
    }
    // The switch toggles, whatever state the button reports.
    if (!engine()) return;
    engine()->setValue(kLink, engine()->getValue(kLink) > 0 ? 0.0f : 1.0f, false);
}

void EffectViewDelay::drawRect(QPainter& painter, const QRectF& dirty) {
    EffectPanel::drawRect(painter, dirty);
    if (m_TapFrame.width() <= 0) return;
    if (bInTap) painter.fillRect(m_TapFrame, QColor::fromRgbF(1, 1, 0.7, 0.5));
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Light"), isPhone() ? 14.0 : 18.0, kTapColour};
    morv::ui::drawTextCentred(painter, QStringLiteral("Tap tempo"), m_TapFrame, style);
}

void EffectViewDelay::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    // Only the first touch is tested against the area.
    bInTap = m_TapFrame.contains(touches.front()->locationIn(this));
    if (bInTap) tap();
}

void EffectViewDelay::tap() {
    const double now = morv::ui::RunLoop::main().now();
    const double interval = now - lastTapTime;
    if (engine() && interval > kShortestTap && interval < kLongestTap) {
        CIMasterClock& clock = engine()->m_Clock;
        // At tempo 120, taps 0.4 s apart mean 150, giving 0.8 * 120 + 0.2 * 150 = 126.
        clock.setTempoFromTap(float(0.8 * clock.m_fTempo + 0.2 * 60.0 / interval));
        if (program() == EditorProgram::App && engine()->viewController)
            engine()->viewController->proposeLinkTempo(clock.m_fTempo);
    }
    // Stored even when the interval was rejected, so after a long pause this tap starts the next
    // measurement.
    lastTapTime = now;
    setNeedsDisplay();
}

void EffectViewDelay::touchesEnded(const morv::ui::Touches&) {
    if (!bInTap) return;
    bInTap = false;
    setNeedsDisplay();
}
