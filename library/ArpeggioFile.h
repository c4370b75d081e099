#pragma once
// The arpeggio file ".arp": the item "ARP " followed by the arpeggiator's "ARPG" chunk, 398
// bytes in all. The same two items make up an arpeggiator's embedded arpeggio, the copy of
// the pattern its sound brought (m_PresetArp).
//
// These are the synth's side of arpeggio files, working on one part's arpeggiator; the
// synth forwards its saveArpeggio and loadArpeggio here.
class CIPolyArpeggiator;
class CUFile;

namespace morv {

inline constexpr unsigned kArpeggioFileBytes = 398;

// Writes "ARP " and the chunk; false when a write failed.
bool saveArpeggio(CIPolyArpeggiator& arpeggiator, CUFile& file);

// Reads an arpeggio from `file`, or the embedded arpeggio when `file` is null. Loading a
// pattern neither switches the arpeggiator on or off nor changes its trigger: settings 0
// ("Arp") and 2 ("Arp Trigger") keep their values. True when a whole arpeggio was read; a
// stream that does not start with "ARP " or holds a broken chunk changes nothing.
bool loadArpeggio(CIPolyArpeggiator& arpeggiator, CUFile* file, int version);

}  // namespace morv
