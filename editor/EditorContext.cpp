/*
 * Finds the active window's editor state by dynamic_cast, with a function-local static as
 * fallback.
 */
#include "editor/EditorContext.h"

EditorContext& EditorContext::current() {
    if (auto* context = dynamic_cast<EditorContext*>(&morv::ui::UiContext::current())) return *context;
    static EditorContext outsideAnyWindow;
    return outsideAnyWindow;
}
