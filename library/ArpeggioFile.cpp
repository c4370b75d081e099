#include "library/ArpeggioFile.h"

#include "engine/CIPolyArpeggiator.h"
#include "library/CUFile.h"

namespace morv {

namespace {
constexpr int kArpId = 0xD000;
constexpr int kTriggerId = 0xD002;
}  // namespace

bool saveArpeggio(CIPolyArpeggiator& arpeggiator, CUFile& file) {
    return file.writeItem("ARP ") && arpeggiator.save(0, &file) != 0;
}

bool loadArpeggio(CIPolyArpeggiator& arpeggiator, CUFile* file, int version) {
    const float arp = arpeggiator.getValue(kArpId);
    const float trigger = arpeggiator.getValue(kTriggerId);
    CUFile embedded;
    if (!file) {
        embedded.setMemory(arpeggiator.m_PresetArp, sizeof arpeggiator.m_PresetArp);
        file = &embedded;
    }
    if (!file->takeItem("ARP ")) return false;
    if (arpeggiator.load(0, file, version) == 0) return false;
    arpeggiator.setValue(kArpId, arp);
    arpeggiator.setValue(kTriggerId, trigger);
    return true;
}

}  // namespace morv
