#pragma once
// The presenter of the window an engine's editor shows in: the engine's view controller,
// which in both programs also presents the editor's popovers, sheets and alerts. nullptr
// when the engine has no view controller or it presents nothing (a program without a window).
#include "engine/iEngine.h"
#include "platform/ui/Presenter.h"

inline morv::ui::Presenter* enginePresenter(CEngine* engine) {
    return engine ? dynamic_cast<morv::ui::Presenter*>(engine->viewController) : nullptr;
}
