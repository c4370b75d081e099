#pragma once
// The voice whose gate is open on a note, for tests that follow one note's pitch or pressure.
#include "engine/CEngineMORV.h"

namespace testsupport {

// The first voice holding `note` with its gate open, or -1.
inline int heldVoiceOf(const CEngineMORV& synth, int note) {
    for (int v = 0; v < CEngineMORV::kVoices; ++v) {
        if (synth.vi[v].cKB_GATE_I == 1 && synth.vi[v].cKB_NOTE_I == note) return v;
    }
    return -1;
}

}  // namespace testsupport
