// The synth's call sites of the parts that join it later. Each function is the one place
// where the synth reaches the named object; until that object exists it does the neutral
// thing (nothing, no value, an empty text), so the synth's own behaviour is complete and
// testable. Completing a part means filling in its functions here.
#include "engine/CEngineMORV.h"

// Macro-oscillator voices: Voice::Init of voice i with an allocator over mosc_buffer[i].
void CEngineMORV::_initMoscVoices() {}

// Arpeggiators and effect hosts: initState of each.
void CEngineMORV::_initArpsAndEffectStates() {
    for (CIPolyArpeggiator& arp : m_Arpeggiator) arp.initState();
    for (int k = 0; k < kParts; ++k) m_Effects[k].initState();
}

// Macro-oscillator voices: mosc_engine_name[engine].
const char* CEngineMORV::_moscEngineName(int /*engine*/) { return ""; }
