/*
 * Recognises gestures as small state machines fed one touch at a time. The public touch methods
 * keep the list of fingers current and then call the subclass's began, moved, ended or cancelled,
 * which reads that list and moves the state on through setState, where the action is called. A
 * finished or failed state stays until resetIfFinished runs with no finger down, so leftover
 * fingers cannot start a second gesture. The long press also depends on a run-loop timer.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/View.h"

namespace morv::ui {

namespace {
double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
}  // namespace

GestureRecognizer::~GestureRecognizer() {
    RunLoop::main().cancelOwnedBy(this);
}

bool GestureRecognizer::hasRecognized() const {
    // Ended and Recognized count too, so this stays true after the gesture until the state is
    // reset.
    return m_state == GestureState::Began || m_state == GestureState::Changed ||
           m_state == GestureState::Recognized || m_state == GestureState::Ended;
}

QPointF GestureRecognizer::locationInView() const {
    if (m_fingers.empty()) return {};
    return m_fingers.front().locationIn(m_view);
}

void GestureRecognizer::setState(GestureState state) {
    // Stored first so that the action reads the new state; Failed and Possible are set without
    // calling it.
    m_state = state;
    if (m_action &&
        (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended ||
         state == GestureState::Recognized || state == GestureState::Cancelled))
        m_action(*this);
}

void GestureRecognizer::touchBegan(const Touch& touch) {
    if (!m_enabled) return;
    // Must come before the push: the reset happens only while no finger is listed.
    resetIfFinished();
    m_fingers.push_back(touch);
    began(touch);
}

void GestureRecognizer::touchMoved(const Touch& touch) {
    for (Touch& f : m_fingers)
        if (f.finger == touch.finger) f = touch;
    if (m_enabled) moved(touch);
}

void GestureRecognizer::touchEnded(const Touch& touch) {
    for (Touch& f : m_fingers)
        if (f.finger == touch.finger) f = touch;
    if (m_enabled) ended(touch);
    // Removed only after ended, so that locationInView and the subclass still see the lifting
    // finger.
    std::erase_if(m_fingers, [&](const Touch& f) { return f.finger == touch.finger; });
}

void GestureRecognizer::touchCancelled(const Touch& touch) {
    if (m_enabled) cancelled(touch);
    std::erase_if(m_fingers, [&](const Touch& f) { return f.finger == touch.finger; });
}

// A running gesture reports Cancelled to its action, a waiting one fails silently, and a finished
// one keeps its state.
void GestureRecognizer::cancelled(const Touch&) {
    if (m_state == GestureState::Began || m_state == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        m_state = GestureState::Failed;
}

void GestureRecognizer::resetIfFinished() {
    if (m_fingers.empty()) m_state = GestureState::Possible;
}

// --- tap ---

void TapGestureRecognizer::began(const Touch& touch) {
    // The new finger is already in the list, so a size above 1 means a second one, which spoils
    // the tap until all have lifted.
    if (fingers().size() > 1) {
        if (state() == GestureState::Possible) setState(GestureState::Failed);
        return;
    }
    m_start = touch.timestamp;
}

void TapGestureRecognizer::moved(const Touch& touch) {
    if (state() == GestureState::Possible &&
        distance(touch.windowLocation, touch.startWindowLocation) > kSlop)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::ended(const Touch& touch) {
    if (state() != GestureState::Possible) return;
    // Both limits are inclusive: a finger 6 points across and 8 down from its start is exactly 10
    // away and still taps.
    if (distance(touch.windowLocation, touch.startWindowLocation) > kSlop ||
        touch.timestamp - m_start > kMaxDuration) {
        setState(GestureState::Failed);
        return;
    }
    setState(GestureState::Recognized);
}

// --- long press ---

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer() {
    if (m_timer) RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

void LongPressGestureRecognizer::began(const Touch& touch) {
    if (fingers().size() > 1) return;
    m_start = touch.windowLocation;
    stopTimer();
    // The token is kept so that a move past the slop, a lift or a cancel can stop the hold; the
    // callback zeroes it first because it is then spent.
    m_timer = RunLoop::main().performAfter(minimumPressDuration, this, view() ? view()->context() : nullptr,
                                           [this] {
                                               m_timer = 0;
                                               if (state() == GestureState::Possible && !fingers().empty())
                                                   setState(GestureState::Began);
                                           });
}

void LongPressGestureRecognizer::moved(const Touch& touch) {
    if (state() == GestureState::Possible) {
        if (distance(touch.windowLocation, m_start) > kSlop) {
            stopTimer();
            setState(GestureState::Failed);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::ended(const Touch&) {
    stopTimer();
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::cancelled(const Touch& touch) {
    stopTimer();
    GestureRecognizer::cancelled(touch);
}

// --- pan ---

void PanGestureRecognizer::began(const Touch& touch) {
    if (fingers().size() > 1) return;
    m_finger = touch.finger;
    m_start = touch.windowLocation;
    m_translation = {};
}

void PanGestureRecognizer::moved(const Touch& touch) {
    if (touch.finger != m_finger) return;
    // Counted from the landing point, slop included: 12 points straight down begins the pan with
    // (0, 12). It is set before setState so that the action can read it.
    m_translation = touch.windowLocation - m_start;
    if (state() == GestureState::Possible) {
        if (distance(touch.windowLocation, m_start) > kSlop && mayBegin(touch)) setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::ended(const Touch& touch) {
    if (touch.finger != m_finger) return;
    m_translation = touch.windowLocation - m_start;
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

// --- pinch ---

double PinchGestureRecognizer::spread() const {
    const auto& f = fingers();
    return f.size() < 2 ? 0.0 : distance(f[0].windowLocation, f[1].windowLocation);
}

void PinchGestureRecognizer::began(const Touch&) {
    // The baseline is taken when the list reaches two fingers; a third leaves it alone.
    if (fingers().size() == 2) {
        m_startSpread = spread();
        m_scale = 1.0;
    }
}

void PinchGestureRecognizer::moved(const Touch&) {
    // A zero starting spread cannot be divided by. Fingers that start 100 points apart and reach
    // 150 give a scale of 1.5, and the 50-point change passes the slop, so the pinch begins.
    if (fingers().size() < 2 || m_startSpread <= 0.0) return;
    m_scale = spread() / m_startSpread;
    if (state() == GestureState::Possible) {
        if (std::abs(spread() - m_startSpread) > kSlop) setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

// Any finger lifting ends the pinch, and the scale keeps its last value for the action.
void PinchGestureRecognizer::ended(const Touch&) {
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

}  // namespace morv::ui
