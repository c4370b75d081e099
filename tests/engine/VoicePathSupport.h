#pragma once
// A synth shared by the voice-path tests, with voices prepared by hand the way the control
// tick will prepare them: a test writes the ramps, table pointers and part settings it
// needs, runs single module steps or whole blocks, and reads the fields back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"

namespace voicepath {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kCycle = 1u << 25;  // a whole cycle of a 25-bit phase
constexpr int kFrames = 32;

// A 512-pair oscillator table whose value is the phase as a fraction of the cycle
// (T(phase) = phase / 2^25), so that a step's output shows exactly where it read.
inline const float* phaseRamp() {
    static const std::vector<float> table = [] {
        std::vector<float> t(1024);
        for (int k = 0; k < 512; ++k) {
            t[2 * k] = 1.0f / static_cast<float>(kCycle);
            t[2 * k + 1] = 0.0f;
        }
        return t;
    }();
    return table.data();
}

// A segment table of `pairs` pairs that reads `value` everywhere.
inline std::vector<float> constantTable(int pairs, float value) {
    std::vector<float> t(2 * pairs);
    for (int k = 0; k < pairs; ++k) t[2 * k + 1] = value;
    return t;
}

class VoicePath : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setGlobalSampleRate(44100.0f);
        synth = std::make_unique<CEngineMORV>();
    }
    static void TearDownTestSuite() { synth.reset(); }

    // Every voice silent, parts blank, per-voice filters and displays as after construction.
    void SetUp() override {
        CEngineMORV& s = *synth;
        s.initState(-1);
        for (sPart& part : s.p) {
            part = sPart{};
            part.cMUTEMODUL = kAllMuted;
        }
        s.rrprog = 0;
        s.currentTimbre = 0;
        s.timbralMode = 0;
        s.m_iMaxNumVoices = CEngineMORV::kVoices;
        s.m_iLastVoice = -1;
        s.m_iNewVoice = -1;
        s.oscSync = false;
        s.oscXSamples = 100;
        s.oscXDelta = 4.0f;
        s.oscSampletick = 0.0f;
        s.oscSampletickInt = 0;
        s.moduleOutBufferTick = 0;
        s.moduleOutTick = 0;
        s.totalRetraceTicks = 0;
        s.readBufferNo = 1;
        // A scope shows, so that the voice it follows taps its modules for it.
        s.m_scopeViews.store(1);
        s.setSpectrumTap(false);
        s.fftBufferIndex = 0;
        for (int v = 0; v < 4; ++v) {
            for (CIIRFilter* f : {&s.iir4xShaperIn[v], &s.iir4xShaperOut[v], &s.iir4xRMIn1[v],
                                  &s.iir4xRMIn2[v], &s.iir4xRMOut[v]}) {
                f->init(1);
            }
            s.hpfilter[v] = FO_HPF{};
            s.hpfilter2[v] = FO_HPF{};
            s.filter1Limiter[v].reset();
            s.filter2Limiter[v].reset();
            s.pTerrain[v] = CTerrainFilter{};
            s.lowpass[v].init();
            s.highpass[v].init();
        }
        // Effect hosts off: a part's block passes them untouched.
        for (int k = 0; k < CEngineMORV::kParts; ++k)
            s.effectHost(k)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
        s._beginBlockTables();
    }

    // A sounding voice of a part slot, its key held.
    sVoiceII& voice(int v = 0, int part = 0) {
        synth->vi[v].cTIMBRE = part;
        synth->vi[v].cKB_GATE_I = 1;
        synth->iVSVoiceMuteCounter[v] = 0;
        return synth->vii[v];
    }
    sPart& part(int k = 0) { return synth->p[k]; }

    // Renders one block of the synth from the records as prepared (no control tick).
    void block(float* left, float* right) {
        float* out[2] = {left, right};
        synth->_renderBlock(out);
    }

    static constexpr int kAllMuted = 0x3FFFF;
    static inline std::unique_ptr<CEngineMORV> synth;
};

}  // namespace voicepath
