/*
 * Ties an on-screen control to one engine parameter: it reads and writes the value, links it to
 * MIDI controllers, draws the learn marks and tells taps from drags. MIDI input takes its own path
 * through the binding, which writes to the engine from atomic copies and posts a redraw to the
 * main queue. That path does nothing until registerMIDILearn or startLearning has stored the
 * engine in the binding. Without an engine, reads give zero or empty text and writes are dropped.
 */
#include "moduleeditor/ParameterControl.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include "engine/iEngine.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::Touch;
using morv::ui::Touches;

namespace {
// One flag shared by all controls, and off until setHostGestureReports turns it on.
std::atomic<bool> g_hostGestureReports{false};
}  // namespace

ParameterControl::MIDIBinding::MIDIBinding(ParameterControl& owner, int id) : parameter(id) {
    // The task is a member and is posted by address, so it has to be cancelled before the binding
    // is destroyed.
    m_redrawTask.run = &MIDIBinding::redraw;
    m_redrawTask.context = &owner;
}

void ParameterControl::MIDIBinding::setValueFromMIDI(float value) {
    CEngine* target = engine.load();
    // Null until the control has registered or started learning.
    if (!target) return;
    const double scale = range.load(std::memory_order_relaxed);
    // The incoming value is scaled by the range: 0.5 with a range of 10 writes 5.
    target->setValue(processIndex(parameter.load(std::memory_order_relaxed)), float(value * scale), false);
    morv::MainQueue::shared().postRealtime(&m_redrawTask);
}

void ParameterControl::MIDIBinding::leave() {
    // Leaving the map comes first. If the redraw were cancelled before that, a late MIDI call
    // could post it again.
    leaveMIDILearn();
    morv::MainQueue::shared().cancelRealtime(&m_redrawTask);
}

void ParameterControl::MIDIBinding::redraw(void* control) { static_cast<ParameterControl*>(control)->setNeedsDisplay(); }

ParameterControl::ParameterControl(int parameter, const QRectF& frame) : RootView(frame), m_midi(*this, parameter) {}

ParameterControl::~ParameterControl() {
    // No MIDI call may reach the binding once it starts to go, and no redraw it handed to
    // the main queue may run after the control.
    m_midi.leave();
}

void ParameterControl::setHostGestureReports(bool on) { g_hostGestureReports.store(on); }
bool ParameterControl::hostGestureReports() { return g_hostGestureReports.load(); }

void ParameterControl::setParameter(int id) {
    // The control may hold slots of the old id from learning even before it registered.
    MIDILearn* map = midiMap();
    if (map) map->removeControllerObject(&m_midi, parameter());
    m_midi.parameter.store(id, std::memory_order_relaxed);
    // An unregistered control only stores the new id here, and registerMIDILearn later enters it
    // in the map.
    if (map && !initMIDILearn) map->setControllerObject(&m_midi, id);
}

// ---------------------------------------------------------------- engine

float ParameterControl::engineValue() const {
    return engine() ? engine()->getValue(processIndex(parameter())) : 0.0f;
}

QString ParameterControl::engineValueText() const {
    return engine() ? QString::fromUtf8(engine()->getValueText(processIndex(parameter()))) : QString();
}

QString ParameterControl::engineLabelText() const {
    return engine() ? QString::fromUtf8(engine()->getLabelText(processIndex(parameter()))) : QString();
}

void ParameterControl::writeValue(float value) {
    if (engine()) engine()->setValue(parameter(), value, false);
}

void ParameterControl::resetToDefault() {
    if (engine()) engine()->setDefault(parameter());
}

// ---------------------------------------------------------------- MIDI learn

MIDILearn* ParameterControl::midiMap() const { return engine() ? engine()->midiLearn.get() : nullptr; }

void ParameterControl::registerMIDILearn() {
    MIDILearn* map = midiMap();
    // Without a map initMIDILearn stays set, so a later call can still register.
    if (!map) return;
    // The MIDI thread reaches the engine through this copy, published before the slots are.
    m_midi.engine.store(engine());
    map->setControllerObject(&m_midi, parameter());
    initMIDILearn = false;
}

void ParameterControl::startLearning() {
    MIDILearn* map = midiMap();
    if (!map) return;
    // Learning may start before registration, so the engine is published here too.
    m_midi.engine.store(engine());
    map->learnControllerForObject(&m_midi, parameter());
    setNeedsDisplay();
}

bool ParameterControl::isLearning() const {
    const MIDILearn* map = midiMap();
    return map && map->getLearningObject() == &m_midi;
}

int ParameterControl::learnedController() const {
    const MIDILearn* map = midiMap();
    // Returns -1 when there is no map. Code 0 is a real controller, so callers test for a negative
    // number.
    return map ? map->getMIDIControllerForObject(&m_midi) : -1;
}

QString ParameterControl::midiControllerText(int code) const {
    // A code packs channel and controller as channel * 128 + controller, with the channel counted
    // from 0. Code 135 gives 135 / 128 + 1 = 2 and 135 % 128 = 7, shown as "ch2:cc07".
    return QString::asprintf("ch%d:cc%02d", code / 128 + 1, code % 128);
}

QString ParameterControl::midiOverlayText() const {
    const int code = learnedController();
    return code < 0 ? QString() : midiControllerText(code);
}

void ParameterControl::drawLearnState(QPainter& painter, const QRectF& rect, double cornerRadius) const {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(path, isLearning() ? QColor::fromRgbF(0, 1, 0, 0.25) : QColor::fromRgbF(1, 0, 0, 0.25));
}

void ParameterControl::drawControllerTag(QPainter& painter, const QString& text, QPointF topLeft) {
    const morv::ui::TextStyle style{QStringLiteral("Helvetica-Bold"), 12.0, QColor::fromRgbF(1, 1, 0.7, 1)};
    const QSizeF size = morv::ui::measureText(text, style);
    QPainterPath box;
    // The box reaches 2 points past the text on every side, so it also starts above and left of
    // `topLeft`.
    box.addRoundedRect(QRectF(topLeft, size).adjusted(-2, -2, 2, 2), 2, 2);
    painter.fillPath(box, QColor::fromRgbF(0, 0.3, 0, 1));
    morv::ui::drawText(painter, text, topLeft, style);
}

void ParameterControl::drawSliderLearnOverlay(QPainter& painter) const {
    const double w = frame().width();
    painter.fillRect(QRectF(0, 0, w, frame().height()), QColor::fromRgbF(0, 0, 0, 0.5));
    if (isLearning()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 0.7, 1));
        // The circle is as wide as the slider and sits at its top; save and restore keep its pen,
        // brush and antialiasing from later drawing.
        painter.drawEllipse(QRectF(0, 0, w, w));
        painter.restore();
    }
    const QString text = midiOverlayText();
    if (!text.isEmpty()) morv::ui::drawText(painter, text, {0, 10}, {QStringLiteral("Arial-BoldMT"), 12.0, Qt::white});
}

// ---------------------------------------------------------------- superview and host

void ParameterControl::notifyTouched() {
    // Nothing is sent when the superview does not offer ViewProtocol.
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(parameter());
}

void ParameterControl::notifyGesture(int state, QPointF location) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(parameter(), state, location);
}

void ParameterControl::notifyParameterDisplay() {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameterDisplay();
}

void ParameterControl::reportGesture(float value, GestureReport type) {
    if (!hostGestureReports() || !engine() || !engine()->viewController) return;
    engine()->viewController->updateParam(parameter(), value, engine()->hostTime, int(type));
}

// ---------------------------------------------------------------- touches

int ParameterControl::tapCountAtBegin(const Touch& touch) {
    // A second tap must begin soon enough after the last one ended and close enough to where that
    // one started.
    const bool second = m_lastTapEnd >= 0 && touch.timestamp - m_lastTapEnd <= kDoubleTapSeconds &&
                        QLineF(touch.windowLocation, m_lastTapLocation).length() <= kTapSlop;
    // The stored tap is used up by any new touch, so if this one turns into a drag, the next
    // cannot pair with the older tap.
    m_lastTapEnd = -1.0;
    return second ? 2 : 1;
}

void ParameterControl::noteTouchEnd(const Touch& touch) {
    // Only a touch that stayed put is a tap; a drag never makes the next touch a double tap.
    if (QLineF(touch.windowLocation, touch.startWindowLocation).length() > kTapSlop) return;
    m_lastTapEnd = touch.timestamp;
    m_lastTapLocation = touch.startWindowLocation;
}

bool ParameterControl::passFirstMove(QPointF location, double k) {
    if (!firstMove) return true;
    const QPointF d = location - startLocation;
    // Only the first move decides. With k = 2, a move of (10, 4) is refused since 10 > 8, and
    // inTouch is cleared to drop the drag; (10, 5) passes since 10 is not above 10. Once a move
    // passes, later ones are accepted in any direction.
    if (std::abs(d.x()) > k * std::abs(d.y())) {
        inTouch = false;
        return false;
    }
    firstMove = false;
    return true;
}

void ParameterControl::touchesCancelled(const Touches&) {
    // A cancelled touch ends the drag, so the page can scroll again.
    inTouch = false;
    firstMove = false;
    // Forgets the last tap, so the touch after a cancelled one counts as a single tap.
    m_lastTapEnd = -1.0;
    setNeedsDisplay();
}
