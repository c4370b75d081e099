// The synth's call sites of the parts that join it later. Each function is the one place
// where the synth reaches the named object; until that object exists it does the neutral
// thing (nothing, no value, an empty text), so the synth's own behaviour is complete and
// testable. Completing a part means filling in its functions here.
#include "engine/CEngineMORV.h"

// Macro-oscillator voices: Voice::Init of voice i with an allocator over mosc_buffer[i]. Each
// voice gets a generator of its own, seeded by its number, so voices never share a random
// sequence and a fresh synth always starts from the same one.
void CEngineMORV::_initMoscVoices() {
    static_assert(kMoscBufferBytes == mosc::kVoiceBufferBytes);
    for (int i = 0; i < kVoices; ++i) {
        dspkit::BufferAllocator allocator(mosc_buffer[i], kMoscBufferBytes);
        mosc_voice[i].Init(&allocator, 0x9E3779B9u * static_cast<uint32_t>(i + 1));
    }
}

// Arpeggiators and effect hosts: initState of each.
void CEngineMORV::_initArpsAndEffectStates() {
    for (CIPolyArpeggiator& arp : m_Arpeggiator) arp.initState();
    for (int k = 0; k < kParts; ++k) m_Effects[k].initState();
}

// Macro-oscillator voices: the engine's name (the index is limited to the sixteen engines).
const char* CEngineMORV::_moscEngineName(int engine) { return mosc::EngineName(engine); }
