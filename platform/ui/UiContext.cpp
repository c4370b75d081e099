#include "platform/ui/UiContext.h"

#include <QGuiApplication>

#include "platform/ui/RunLoop.h"

namespace morv::ui {

namespace {
thread_local UiContext* t_current = nullptr;

UiContext& processDefault() {
    static UiContext context;
    return context;
}
}  // namespace

UiContext::~UiContext() {
    // Delayed calls made for this window must not run once it is gone.
    RunLoop::main().forgetContext(this);
    if (t_current == this) t_current = nullptr;
}

double UiContext::devicePixelRatio() const {
    if (m_devicePixelRatio > 0) return m_devicePixelRatio;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

UiContext& UiContext::current() {
    return t_current ? *t_current : processDefault();
}

UiContext::Scope::Scope(UiContext& context) : m_previous(t_current) {
    t_current = &context;
}

UiContext::Scope::~Scope() {
    t_current = m_previous;
}

}  // namespace morv::ui
