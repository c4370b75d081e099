/*
 * Builds the menu controllers for a view and hands them, with an anchor on that view, to the
 * shared popover function. Both entry points take the engine from the view and return that
 * function's answer.
 */
#include "moduleeditor/GraphicEditorMenus.h"

#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "moduleeditor/MenuPopover.h"
#include "moduleeditor/MenuTableController.h"
#include "moduleeditor/OscWaveTableController.h"

namespace graphic_editor_menus {

namespace {

// The rectangle is in the coordinates of the given view, which becomes the anchor's source.
morv::ui::PopoverAnchor anchorAt(RootView& view, const QRectF& rect, unsigned arrows,
                                 std::vector<morv::ui::View*> passthrough) {
    morv::ui::PopoverAnchor anchor;
    anchor.sourceView = &view;
    anchor.sourceRect = rect;
    anchor.arrows = arrows;
    anchor.passthroughViews = std::move(passthrough);
    return anchor;
}

}  // namespace

bool presentMenuPopover(RootView& view, int menuId, const QString& title, const QRectF& rect, unsigned arrows) {
    // The leading :: selects the global function of the same name, not the one being defined here.
    return ::presentMenuPopover(view.engine(), MenuTableController::initFromView(&view, menuId, view.engine()), title,
                                anchorAt(view, rect, arrows, {}));
}

bool presentWaveMenuPopover(RootView& view, int parameter, const QRectF& rect, unsigned arrows,
                            std::vector<morv::ui::View*> passthroughViews) {
    auto picker = OscWaveTableController::initForParameter(parameter, view.engine());
    // Without a picker for this parameter there is nothing to show or title.
    if (!picker) return false;
    // Read before the call below, which moves the picker away.
    const QString title = picker->getTitle();
    return ::presentMenuPopover(view.engine(), std::move(picker), title,
                                anchorAt(view, rect, arrows, std::move(passthroughViews)));
}

}  // namespace graphic_editor_menus
