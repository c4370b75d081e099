#include "library/ArpeggioFile.h"

#include "engine/CIPolyArpeggiator.h"
#include "library/CUFile.h"

namespace morv {

bool saveArpeggio(CIPolyArpeggiator& arpeggiator, CUFile& file) {
    return file.writeItem("ARP ") && arpeggiator.save(0, &file) != 0;
}

bool loadArpeggio(CIPolyArpeggiator& arpeggiator, CUFile* file, int version) {
    CUFile embedded;
    if (!file) {
        embedded.setMemory(arpeggiator.m_PresetArp, sizeof arpeggiator.m_PresetArp);
        file = &embedded;
    }
    if (!file->takeItem("ARP ")) return false;
    // On/off and trigger are not touched even for a moment: switching the arpeggiator off
    // and on again would forget the chord it latched, and the render thread could see it off.
    const bool locked = arpeggiator.bFixRunParameter;
    arpeggiator.bFixRunParameter = true;
    const bool loaded = arpeggiator.load(0, file, version) != 0;
    arpeggiator.bFixRunParameter = locked;
    return loaded;
}

}  // namespace morv
