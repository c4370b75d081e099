#pragma once
// Sets the process-wide sample rate for one test and puts the old rate back afterwards,
// rebuilding the shared parameter tables both times so later tests read tables of the rate
// they expect.
#include "engine/CTLParameter.h"
#include "engine/EngineGlobals.h"

class SampleRateGuard {
public:
    explicit SampleRateGuard(float rate) : m_old(SAMPLERATE) { set(rate); }
    ~SampleRateGuard() { set(m_old); }
    SampleRateGuard(const SampleRateGuard&) = delete;
    SampleRateGuard& operator=(const SampleRateGuard&) = delete;

    static void set(float rate) {
        setGlobalSampleRate(rate);
        TLParameter.InitTransTables();
    }

private:
    float m_old;
};
