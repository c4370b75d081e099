// The synth's effect hosts: one per part slot, reached by the engine's routing (modules 4, 5
// and 6), ticked once per block for the current pair and run on each part's block by the
// voice path.
#include "engine/CEngineMORV.h"

CIEffect* CEngineMORV::effectHost(int partSlot) {
    // Slots come from rrprog + timbre, and the timbre may come from a caller.
    if (partSlot < 0 || partSlot >= kParts) return nullptr;
    return &m_Effects[partSlot];
}

void CEngineMORV::_processEffectHost(int partSlot, float** buffers, unsigned frames) {
    CIEffect* host = effectHost(partSlot);
    if (!host || !buffers || !buffers[0] || !buffers[1]) return;
    host->processBlock(buffers, frames);
}

void CEngineMORV::_effectHostTempoAndTick(int partSlot, float tempo) {
    CIEffect* host = effectHost(partSlot);
    if (!host) return;
    // The delay keeps its last tempo when there is none (0) or it makes no sense.
    host->setTempo(tempo);
    host->modtick();
}
