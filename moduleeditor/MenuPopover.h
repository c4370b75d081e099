#pragma once
// How the selection controls open a parameter's menu: the picker its menu id asks for,
// shown in a popover of the engine's view controller.
#include <QString>
#include <memory>

#include "moduleeditor/MenuTableController.h"
#include "platform/ui/Presenter.h"

// The picker of a parameter's menu: the modulation-source picker for menu 152, the
// oscillator-waveform picker for 200, the plain menu for any other. Nothing without an
// engine or for a parameter without a menu.
std::unique_ptr<MenuTableController> pickerForParameter(int parameter, CEngine* engine);

// Shows the page, titled `title`, in a navigation stack with its toolbar hidden, in a
// popover of the engine's view controller. False (and the page dropped) when there is no
// page or nothing to present it.
bool presentMenuPopover(CEngine* engine, std::unique_ptr<MenuTableController> page, const QString& title,
                        morv::ui::PopoverAnchor anchor);
