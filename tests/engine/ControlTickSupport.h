#pragma once
// A synth shared by the control-tick tests. Each test starts from the default sound in both
// timbres with every voice silent, no drift, and then sets the part fields and voice records
// it needs, runs the whole tick or single passes, and reads the records back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"

namespace controltick {

class ControlTick : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { synth = std::make_unique<CEngineMORV>(); }
    static void TearDownTestSuite() { synth.reset(); }

    void SetUp() override {
        CEngineMORV& s = *synth;
        s.rrprog = 0;
        s.currentTimbre = 0;
        s.timbralMode = 0;
        s.m_iMaxNumVoices = CEngineMORV::kVoices;
        s.newInstrument();
        s.m_iLastVoice = 0;
        s.m_iNewVoice = 0;
        s.iModTicks = 0;
        s.pii.cPART_SUSTAIN = 0;
        s.m_fTimeMultiplier = 1.0f;
        s.m_fLFOMultiplier = 0.0f;
        s.masterConcertPitchDeviation = 0.0f;
        for (CVCM& model : s.vcm) model.vintage = 0.0f;
        for (sVoiceI& g : s.global_vi) g = sVoiceI{};
        for (CParam& c : s.m_pMODWHEEL) c.set(0.0f, 0.0f, true);
        for (CParam& c : s.m_pPITCHBEND) c.set(0.0f, 0.0f, true);
        for (CParam& c : s.m_pPITCHBENDMOD) c.set(0.0f, 0.0f, true);
        for (CParam& c : s.m_pAFTERTOUCH) c.set(0.0f, 0.0f, true);
        for (CParam& c : s.m_pCC74) c.set(0.0f, 0.0f, true);
    }

    sPart& part(int k = 0) { return synth->p[k]; }
    sVoiceI& vi(int v = 0) { return synth->vi[v]; }
    sVoiceII& vii(int v = 0) { return synth->vii[v]; }

    // A voice as a note start on a silent voice leaves it: key held, envelopes in their
    // delay stage, the multi-segment envelopes at their first levels, first block pending.
    sVoiceI& startVoice(int v, int slot, int note = 69, float velocity = 1.0f) {
        CEngineMORV& s = *synth;
        sVoiceI& r = s.vi[v];
        const sPart& p = s.p[slot];
        r.cTIMBRE = slot;
        r.cKB_NOTE_I = note;
        r.cKB_TRACK_I = static_cast<float>(note - 69) * 0.00520833f;
        r.cKB_PITCH_I = r.cKB_TRACK_I;
        r.cKB_VELOCITY_I = velocity;
        r.cKB_GATE_I = 1;
        r.cKB_CHANNEL_I = 0.0f;
        r.cFIRST_I = 1;
        r.cFLT_CHANGE_I = r.cFLT2_CHANGE_I = r.cFF_CHANGE_I = 1;
        float* out[] = {&r.cADSR1_I, &r.cADSR2_I, &r.cADSR3_I, &r.cADSR4_I};
        int32_t* stage[] = {&r.cADSR1_PHASE_I, &r.cADSR2_PHASE_I, &r.cADSR3_PHASE_I, &r.cADSR4_PHASE_I};
        float* target[] = {&r.cADSR1_ZVAL_I, &r.cADSR2_ZVAL_I, &r.cADSR3_ZVAL_I, &r.cADSR4_ZVAL_I};
        float* countdown[] = {&r.cADSR1_VAL_I, &r.cADSR2_VAL_I, &r.cADSR3_VAL_I, &r.cADSR4_VAL_I};
        float* punch[] = {&r.cADSR1_PUNCH_I, &r.cADSR2_PUNCH_I, &r.cADSR3_PUNCH_I, &r.cADSR4_PUNCH_I};
        const float delay[] = {p.cADSR1_DLY, p.cADSR2_DLY, p.cADSR3_DLY, p.cADSR4_DLY};
        for (int m = 0; m < 4; ++m) {
            *out[m] = 0.0f;
            *stage[m] = -1;
            *target[m] = 1.1f;
            *countdown[m] = delay[m];
            *punch[m] = 10.0f;
        }
        r.cEG_CURSEG_I = r.cEG_MODTICK_I = r.cEG_MODTICKS_I = r.cEG_MODTICKE_I = 0;
        r.cEG2_CURSEG_I = r.cEG2_MODTICKS_I = r.cEG2_MODTICKE_I = 0;
        r.cEG3_CURSEG_I = r.cEG3_MODTICKS_I = r.cEG3_MODTICKE_I = 0;
        r.cEG4_CURSEG_I = r.cEG4_MODTICKS_I = r.cEG4_MODTICKE_I = 0;
        r.cEG1_V_I = p.cENV1_LEVEL[0];
        r.cEG2_V_I = p.cENV2_LEVEL[0];
        r.cEG3_V_I = p.cENV3_LEVEL[0];
        r.cEG4_V_I = p.cENV4_LEVEL[0];
        r.cEG1_A_I = r.cEG1_C_I = r.cEG1_O_I = 0.0f;
        s.iVSVoiceMuteCounter[v] = 0;
        return r;
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) synth->_modtick();
    }

    static inline std::unique_ptr<CEngineMORV> synth;
};

}  // namespace controltick
