#include "engine/EngineGlobals.h"

#include <cmath>

float SAMPLERATE = 44100.0f;
float MODRATE = 44100.0f / kBlockFrames;
int BITDEPTH = 24;

bool setGlobalSampleRate(float rate) {
    if (!std::isfinite(rate) || rate < 1000.0f || rate > 768000.0f) return false;
    SAMPLERATE = rate;
    MODRATE = rate / kBlockFrames;
    return true;
}
