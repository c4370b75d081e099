#pragma once
// The envelope editor's presets (menu 108 and its "Rhythmic..." sub-menu 1200) and the one
// envelope clipboard all envelope views share.
#include "moduleeditor/EnvelopeRecord.h"

struct sEnvelopePreset {
    int number;         // the value of its menu row
    const char* title;  // the title of its menu row
    EnvelopeRecord::Content content;
};

// The preset of that menu value, or nullptr for a value no row has (0..5 and 51..60 exist).
const sEnvelopePreset* envelopePreset(int number);

// The process-wide envelope clipboard: empty until the first copy.
struct sEnvelopeClipboard {
    EnvelopeRecord::Content content;
    bool filled = false;
};
sEnvelopeClipboard& envelopeClipboard();
