// The synth's four arpeggiators (one per part slot) and the engine's master clock as the
// synth sees them: wiring, the sub-13 ids of the edited part, and the tempo of each block.
#include "engine/CEngineMORV.h"
#include "engine/iEngine.h"

// Arpeggiator k follows the engine's clock and the note stack of its timbre (k mod 2). The
// engine keeps no arpeggio list of its own, so nobody is told about embedded arpeggios.
void CEngineMORV::_connectArpeggiators() {
    for (int k = 0; k < kParts; ++k) {
        CIMasterClock* clock = m_pEngine ? &m_pEngine->m_Clock : nullptr;
        CKeyboard* keyboard = m_pEngine ? &m_pEngine->m_Keyboard[k % 2] : nullptr;
        m_Arpeggiator[k].attach(clock, keyboard, k % 2, nullptr);
    }
}

CIModule* CEngineMORV::_arpeggiator(int partSlot) {
    if (partSlot < 0 || partSlot >= kParts) return nullptr;
    return &m_Arpeggiator[partSlot];
}

int CEngineMORV::_arpSetSelectionValue(int partSlot, int id, int value) {
    if (partSlot < 0 || partSlot >= kParts) return 0;
    return m_Arpeggiator[partSlot].setSelectionValue(id, value) ? 1 : 0;
}

int CEngineMORV::_arpGetSelectionValue(int partSlot, int id) {
    if (partSlot < 0 || partSlot >= kParts) return 0;
    return m_Arpeggiator[partSlot].getSelectionValue(id);
}

// A synth without an engine (tests, tools) has no clock: tempo 0 leaves the tempo factors.
float CEngineMORV::_masterClockTempo() const {
    return m_pEngine ? m_pEngine->m_Clock.m_fTempo : 0.0f;
}
