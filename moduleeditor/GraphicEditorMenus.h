#pragma once
// How the graphic editors and the wave displays open their menus: one place, so that the
// editors do not care which table controller shows a menu.
//
// presentMenuPopover shows menu `menuId` with `view` as the calling view (a pick comes back
// as the view's menuItemSelected(row, menu), and the menu stays open); presentWaveMenuPopover
// shows the waveform or shape picker of a parameter, whose picks go to the engine's view
// controller. Both go through the engine's presenter; without one nothing shows and they
// answer false.
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/ui/Presenter.h"

class RootView;

namespace graphic_editor_menus {

// A popover of menu `menuId` titled `title`, anchored to `rect` in the view's own points.
bool presentMenuPopover(RootView& view, int menuId, const QString& title, const QRectF& rect,
                        unsigned arrows = morv::ui::kArrowAny);

// The picker of parameter `parameter`'s waveform (menu 200) or shape (menu 151) list, titled
// with the picker's own title, anchored to `rect` in the view's own points.
bool presentWaveMenuPopover(RootView& view, int parameter, const QRectF& rect, unsigned arrows,
                            std::vector<morv::ui::View*> passthroughViews = {});

}  // namespace graphic_editor_menus
