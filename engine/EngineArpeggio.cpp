// The engine's arpeggios: while a timbre's arpeggiator is on, the keys of that timbre go to its
// keyboard only, and the timbre's player starts and ends the pattern's notes once per block.
// In timbral mode 0 the edited timbre plays, in mode 1 both, and in the morph modes timbre A's
// arpeggio plays pairs.
#include <atomic>

#include "engine/iEngine.h"

namespace {

// The notes of one timbre's arpeggio as voices of the engine.
class ArpeggioNotes : public CArpeggioPlayer::Notes {
  public:
    ArpeggioNotes(CEngine& engine, int timbre, bool morph)
        : m_engine(engine), m_timbre(timbre), m_morph(morph) {}

    void start(int note, int velocity) override {
        if (m_morph) {
            m_engine._noteOnMorph(0, note, velocity, true);
        } else {
            m_engine._noteOn(m_timbre, 0, note, velocity, true);
        }
    }

    // Releases the note's voices of this timbre only: in a layer the other timbre may play the
    // same key from its own arpeggio. Only the voices the arpeggio started: a key played
    // directly on the same note after the arpeggiator was switched off keeps sounding.
    void stop(int note) override { release(note); }
    void releaseKeyNotes() override { release(kAnyNote); }

  private:
    static constexpr int kAnyNote = -1;

    // The timbre whose arpeggio started a slot's note. Both voices of a morph pair are timbre
    // A's: the pair outlives a change of mode (a sound from the host brings its own) and a start
    // that takes its A voice (a mono timbre's fixed one), and its B voice would otherwise be left
    // to no player and ring on.
    int startedBy(int slot) const {
        if (m_engine.m_bArpeggioSlot[slot]) return m_engine.m_iArpeggioTimbre[slot] & 1;
        const CEngineMORV& synth = m_engine.m_MORV;
        const int voice = slot % synth.voiceCount();
        if ((voice & 1) != 0 && synth.morphPartner(voice - 1) == voice) return 0;
        return synth.vi[voice].cTIMBRE & 1;
    }

    void release(int note) {
        CEngineMORV& synth = m_engine.m_MORV;
        for (int slot = 0; slot < CEngine::kMaxVoices; ++slot) {
            if (!m_engine.m_bNoteIsOn[slot]) continue;
            if (note != kAnyNote && (m_engine.m_LastNoteOn[slot] != note || !m_engine.m_bArpeggioSlot[slot]))
                continue;
            if (!m_morph && startedBy(slot) != m_timbre) continue;
            m_engine.m_bNoteIsOn[slot] = false;
            m_engine.m_LastNoteOn[slot] = 0;
            synth.noteChannelOff(slot, 0, 0);
        }
    }

    CEngine& m_engine;
    int m_timbre;
    bool m_morph;
};

}  // namespace

bool CEngine::_arpeggiates(int timbre) const {
    const CIPolyArpeggiator& arp = m_MORV.m_Arpeggiator[(m_MORV.rrprog + (timbre & 1)) & 3];
    return arp.iARP_TYP != 0;
}

void CEngine::_runArpeggiators() {
    const int mode = m_MORV.timbralMode;
    const bool morph = mode == 2 || mode == 3;
    const bool restart = m_bRestartArpeggios.exchange(false, std::memory_order_acquire);
    for (int t = 0; t < 2; ++t) {
        if (restart) m_ArpPlayer[t].restart();
        ArpeggioNotes notes(*this, t, morph);
        const bool played = mode == 1 || (mode == 0 && t == (m_MORV.currentTimbre & 1)) || (morph && t == 0);
        if (!played) {
            m_ArpPlayer[t].stop(notes);
            continue;
        }
        CIPolyArpeggiator& arp = m_MORV.m_Arpeggiator[(m_MORV.rrprog + t) & 3];
        m_ArpPlayer[t].run(arp, m_Keyboard[t], kBlockFrames, notes);
        // The editor's play mark reads the step from its own thread: one word, stored whole.
        std::atomic_ref<int>(arp.m_iCurrStep).store(m_ArpPlayer[t].lastStep(), std::memory_order_relaxed);
    }
}
