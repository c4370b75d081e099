#pragma once
// The envelope editor's preset menu (menu 108, "Rhythmic..." opening 1200, then Copy and
// Paste): a stack whose picks go back to the view as menuItemSelected(row, menu).
#include <memory>

#include "platform/ui/NavigationStack.h"

class CEngine;
class EnvelopeView;

inline constexpr int kEnvelopePresetMenu = 108;

// nullptr when no menu can be made.
std::unique_ptr<morv::ui::NavigationStack> makeEnvelopePresetMenu(EnvelopeView& view, CEngine* engine);
