#pragma once
// Helpers of the UI tests: a clock the test moves by hand, a window context, and one finger's
// taps and drags.
#include <initializer_list>

#include "editor/EditorContext.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/TouchDispatcher.h"

namespace morv::ui::test {

// Installs a hand-moved clock on the main run loop for the test's lifetime.
class ManualClock {
  public:
    ManualClock() {
        RunLoop::main().setClock([this] { return m_now; });
    }
    ~ManualClock() { RunLoop::main().setClock({}); }
    double now() const { return m_now; }
    // Moves the clock forward in small steps, running what falls due on the way.
    void advance(double seconds, double step = 0.01) {
        const double end = m_now + seconds;
        while (m_now + step < end) {
            m_now += step;
            RunLoop::main().runDue();
        }
        m_now = end;
        RunLoop::main().runDue();
    }

  private:
    double m_now = 1000.0;
};

// A window's context made current for the test.
struct EditorWindow {
    explicit EditorWindow(float width = 1024, Idiom idiom = Idiom::Pad) : scope(context) {
        context.setIdiom(idiom);
        context.rootView.uiwidth = width;
        context.rootView.uiscale = width / 1024.0f;
    }
    EditorContext context;
    UiContext::Scope scope;
};

// One finger down and up at the same point.
inline void tap(TouchDispatcher& touches, QPointF p) {
    touches.begin(1, p);
    touches.end(1, p);
}

// One finger down at `from`, through every point of `path`, and up at the last one.
inline void drag(TouchDispatcher& touches, QPointF from, std::initializer_list<QPointF> path) {
    touches.begin(1, from);
    QPointF last = from;
    for (QPointF p : path) touches.move(1, last = p);
    touches.end(1, last);
}

}  // namespace morv::ui::test
