#include "moduleeditor/EnvelopePresetMenu.h"

#include "moduleeditor/EnvelopeView.h"

std::unique_ptr<morv::ui::NavigationStack> makeEnvelopePresetMenu(EnvelopeView&, CEngine*) {
    return nullptr;
}
