/*
 * Defines the engine's shared rates and the range check guarding their setter.
 */
#include "engine/EngineGlobals.h"

#include <cmath>

float SAMPLERATE = 44100.0f;
float MODRATE = 44100.0f / kBlockFrames;
int BITDEPTH = 24;

bool isSupportedSampleRate(float rate) { return std::isfinite(rate) && rate >= 1000.0f && rate <= 768000.0f; }

bool setGlobalSampleRate(float rate) {
    if (!isSupportedSampleRate(rate)) return false;
    SAMPLERATE = rate;
    // Float division keeps fractions: 48000 gives 1500, 44100 gives 1378.125.
    MODRATE = rate / kBlockFrames;
    return true;
}
