#pragma once
// The effect host of the timbre under edit, as the effect page and the equalizer editor reach
// it: the synth's host of the part slot currentTimbre + rrprog. nullptr without an engine.
#include "engine/iEngine.h"

inline CIEffect* editedEffects(CEngine* engine) {
    if (!engine) return nullptr;
    return engine->m_MORV.effectHost(engine->m_MORV.rrprog + engine->m_MORV.currentTimbre);
}
