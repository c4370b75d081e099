#pragma once
// Helpers of the UI tests: a clock the test moves by hand, and a window context.
#include "editor/EditorContext.h"
#include "platform/ui/RunLoop.h"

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

}  // namespace morv::ui::test
