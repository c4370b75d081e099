// The synth's control tick: once per 32-frame block, before any voice renders a sample, it
// steps the smoothed settings of the timbres, rebuilds every voice's control record from its
// part, runs the LFOs, envelopes and the matrix, and prepares the ramps the voice path reads
// for the next 32 samples. This file holds the order of the passes, the smoothing of the
// part settings and the display probe of the matrix sources; each pass has its own file.
//
// Render thread only. Other threads set smoother targets and part fields with plain stores;
// a change takes effect in this tick or the next.
#include <algorithm>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"

namespace {

// A smoothed part setting: its smoother pair (one per timbre slot) and the part field that
// receives the current value. One list of names, so a smoother can never feed another field.
struct Smoothed {
    CParam (CEngineMORV::*smoother)[2];
    float sPart::*field;
};
#define MORV_SMOOTHED(name)                      \
    Smoothed {                                   \
        &CEngineMORV::m_p##name, &sPart::c##name \
    }
constexpr Smoothed kSmoothed[] = {
    MORV_SMOOTHED(OSC1_FRQ_C),    MORV_SMOOTHED(OSC1_PM),       MORV_SMOOTHED(OSC1_FMA),
    MORV_SMOOTHED(OSC2_FRQ_C),    MORV_SMOOTHED(OSC2_PM),       MORV_SMOOTHED(OSC2_FMA),
    MORV_SMOOTHED(OSC3_FRQ_C),    MORV_SMOOTHED(OSC3_PM),       MORV_SMOOTHED(OSC3_FMA),
    MORV_SMOOTHED(WT1_FRQ_C),     MORV_SMOOTHED(WT1_PM),        MORV_SMOOTHED(WT1_FMA),
    MORV_SMOOTHED(WT1_POS),       MORV_SMOOTHED(WT2_FRQ_C),     MORV_SMOOTHED(WT2_PM),
    MORV_SMOOTHED(WT2_FMA),       MORV_SMOOTHED(WT2_POS),       MORV_SMOOTHED(MIX1_LEVEL),
    MORV_SMOOTHED(MIX2_LEVEL),    MORV_SMOOTHED(MIX3_LEVEL),    MORV_SMOOTHED(MIX4_LEVEL),
    MORV_SMOOTHED(MIX5_LEVEL),    MORV_SMOOTHED(WG_LEVEL),      MORV_SMOOTHED(WG_CUTOFF),
    MORV_SMOOTHED(WG_FEEDBACK),   MORV_SMOOTHED(WG_DRUM),       MORV_SMOOTHED(WS_LEVEL),
    MORV_SMOOTHED(FLT_CUTOFF),    MORV_SMOOTHED(FLT_RESON),     MORV_SMOOTHED(FLT_DRIVE),
    MORV_SMOOTHED(FLT_SHIFT),     MORV_SMOOTHED(AMP_VOL),       MORV_SMOOTHED(AMP_PAN),
    MORV_SMOOTHED(FF1_FRQ),       MORV_SMOOTHED(FF1_RESON),     MORV_SMOOTHED(FF1_LEVEL),
    MORV_SMOOTHED(FF2_FRQ),       MORV_SMOOTHED(FF2_RESON),     MORV_SMOOTHED(FF2_LEVEL),
    MORV_SMOOTHED(FF3_FRQ),       MORV_SMOOTHED(FF3_RESON),     MORV_SMOOTHED(FF3_LEVEL),
    MORV_SMOOTHED(FF_DEPTH),      MORV_SMOOTHED(FLT2_CUTOFF),   MORV_SMOOTHED(FLT2_RESON),
    MORV_SMOOTHED(FLT2_DRIVE),    MORV_SMOOTHED(FLT2_SHIFT),    MORV_SMOOTHED(TERRAIN_CUT),
    MORV_SMOOTHED(TERRAIN_RESON), MORV_SMOOTHED(TERRAIN_MORPH), MORV_SMOOTHED(WG_DETUNE),
    MORV_SMOOTHED(CROSSFADE),     MORV_SMOOTHED(AMP_OVERDRIVE),
};
#undef MORV_SMOOTHED

// An oscillator's pitch sum: the ratio pair in ratio mode (a non-zero pitch type), else the
// coarse and fine pitch, on top of the part's master pitch.
struct OscPitch {
    float sPart::*sum;
    int32_t sPart::*type;
    float sPart::*ratioCoarse;
    float sPart::*ratioFine;
    float sPart::*coarse;
    float sPart::*fine;
};
#define MORV_OSC_PITCH(osc)                                                                           \
    OscPitch {                                                                                        \
        &sPart::c##osc##_FRQ, &sPart::c##osc##_FRQ_TYP, &sPart::c##osc##_CM_C, &sPart::c##osc##_CM_F, \
            &sPart::c##osc##_FRQ_C, &sPart::c##osc##_FRQ_F                                            \
    }
constexpr OscPitch kOscPitches[] = {MORV_OSC_PITCH(OSC1), MORV_OSC_PITCH(OSC2), MORV_OSC_PITCH(OSC3),
                                    MORV_OSC_PITCH(WT1), MORV_OSC_PITCH(WT2)};
#undef MORV_OSC_PITCH

constexpr int kMidiChannels = 16;
using morv::kFinishedTo;

// The record field each matrix source number shows in the probe. Sources 1, 13, 14, 19 and
// 20 are filled apart (note number, the edited part's wheel and bend, two unused inputs).
constexpr int kProbeFields[CEngineMORV::kProbeSources] = {
    VI::cZERO_I,      VI::cZERO_I,       VI::cKB_TRACK_I,  VI::cKB_VELOCITY_I, VI::cKB_AFTRTOUCH_I,
    VI::cADSR1_I,     VI::cADSR2_I,      VI::cADSR3_I,     VI::cADSR4_I,       VI::cLFO1_I,
    VI::cLFO2_I,      VI::cLFO3_I,       VI::cLFO4_I,      VI::cZERO_I,        VI::cZERO_I,
    VI::cLFO4_CC74,   VI::cLFO1_EG2,     VI::cLFO2_MWHEEL, VI::cLFO3_AFTER,    VI::cZERO_I,
    VI::cZERO_I,      VI::cEG1_VELO,     VI::cEG2_VELO,    VI::cEG3_VELO,      VI::cEG4_VELO,
    VI::cLFO1_VELO,   VI::cLFO2_VELO,    VI::cEG1_V_I,     VI::cEG2_V_I,       VI::cEG3_V_I,
    VI::cEG4_V_I,     VI::cEG1VV_I,      VI::cEG2VV_I,     VI::cEG3VV_I,       VI::cEG4VV_I,
    VI::cKB_KEYALT_I, VI::cKB_KEYRAND_I, VI::cMIDI_CC74_I, VI::cKB_NOTEOFF_I,  VI::cEG1_MW,
    VI::cEG2_MW,      VI::cEG3_MW,       VI::cEG4_MW,      VI::cMEG1MW_I,      VI::cMEG2MW_I,
    VI::cMEG3MW_I,    VI::cMEG4MW_I,
};
constexpr int kProbeNote = 1;
constexpr int kProbeWheel = 13;
constexpr int kProbeBend = 14;
constexpr float kNoteToUnit = 0.0078125f;  // 1/128

}  // namespace

void CEngineMORV::_controlTick() {
    _modtick();
}

void CEngineMORV::_modtick() {
    iModTicks += 1;
    if (timbralMode == 0) {
        _InterpolateControls(currentTimbre);
    } else {
        _InterpolateControls(0);
        _InterpolateControls(1);
        // The morph modes read one more step of timbre A's wheel as the morph position.
        if (timbralMode != 1) m_pMODWHEEL[0].modtick();
    }
    const bool morph = timbralMode == 2 || timbralMode == 3;
    const float w = _morphPosition();
    if (morph) {
        _MorphModulation1CPP(w);
    } else {
        _Modulation1CPP();
    }
    _GlobalLFO();
    if (morph) {
        _MorphModulation2CPP(w);
    } else {
        _Modulation2CPP();
    }
    // The passes after the envelopes change no silence counter: one walk serves them all.
    const morv::VoiceWalk walk = _voiceWalk();
    _Modulation3CPP(walk);
    _Modulation4CPP(walk);
    _Modulation5CPP(walk);
    // A counter above the finished range belongs to a voice the passes process, so within the
    // walk's range, or to a voice beyond those in use, which the walk leaves out.
    const auto resetAbove = [this](int from, int to) {
        for (int v = from; v < to; ++v) {
            if (iVSVoiceMuteCounter[v] > kFinishedTo) iVSVoiceMuteCounter[v] = 0;
        }
    };
    // Nothing ticks or renders a voice beyond those in use: one still ringing when the count
    // went down would wait there and ring on, its release frozen midway, when it goes up again.
    for (int v = voiceCount(); v < kVoices; ++v) {
        if (iVSVoiceMuteCounter[v] < kVoiceSilent) iVSVoiceMuteCounter[v] = kVoiceSilent;
    }
    resetAbove(walk.begin, walk.end);
    resetAbove(voiceCount(), kVoices);
    probeModSources();
}

bool CEngineMORV::_tickProcesses(int v) const {
    return morv::tickProcesses(iVSVoiceMuteCounter[v], v, m_iLastVoice);
}

morv::VoiceWalk CEngineMORV::_voiceWalk() const {
    return morv::voiceWalk<kVoices>(iVSVoiceMuteCounter, voiceCount(), m_iLastVoice);
}

void CEngineMORV::_InterpolateControls(int timbre) {
    const int a = timbre & 1;
    const int q = (rrprog + a) & 3;
    sPart& part = p[q];

    // Unrolled, so that each smoother and field is a fixed offset rather than two table reads.
    morv::forEachEntry<kSmoothed>([&](auto i) {
        constexpr Smoothed s = kSmoothed[i];
        CParam& c = (this->*s.smoother)[a];
        c.modtick();
        part.*s.field = c.m_fCurrentValue;
    });
#pragma GCC unroll 8
    for (int k = 0; k < kMatrixSlots; ++k) {
        CParam& c = m_pMX_AMOUNT[a][k];
        c.modtick();
        part.cMX_AMOUNT[k] = c.m_fCurrentValue;
    }
    // In the morph mode that renders pairs the wheel morphs the timbres and modulates nothing.
    if (timbralMode == 3) {
        part.cMODWHEEL = 0.0f;
    } else {
        m_pMODWHEEL[a].modtick();
        part.cMODWHEEL = m_pMODWHEEL[a].m_fCurrentValue;
    }
#pragma GCC unroll 16
    for (int c = 0; c < kMidiChannels; ++c) {
        CParam& bend = m_pPITCHBEND[a * kMidiChannels + c];
        bend.modtick();
        part.cPITCHBEND[c] = bend.m_fCurrentValue;
    }

    const int voices = voiceCount();
#pragma GCC unroll 4
    for (int v = 0; v < voices; ++v) {
        if (vi[v].cTIMBRE != q) continue;
        m_pAFTERTOUCH[v].modtick();
        vi[v].cKB_AFTRTOUCH_I = m_pAFTERTOUCH[v].m_fCurrentValue;
        m_pCC74[v].modtick();
        vi[v].cMIDI_CC74_I = m_pCC74[v].m_fCurrentValue;
    }

    part.cMASTER_FRQ = part.cMASTER_FRQ_C + part.cMASTER_FRQ_F;
    for (const OscPitch& o : kOscPitches) {
        const float own =
            part.*o.type != 0 ? part.*o.ratioCoarse + part.*o.ratioFine : part.*o.coarse + part.*o.fine;
        part.*o.sum = part.cMASTER_FRQ + own;
    }
    part.cWG_FRQ = part.cMASTER_FRQ + part.cWG_FRQ_C + part.cWG_FRQ_F;
    part.cOSC808_FRQ = part.cMASTER_FRQ + part.cOSC808_FRQ_C;
}

void CEngineMORV::probeModSources() {
    const sVoiceI& v = vi[std::clamp(m_iLastVoice, 0, kVoices - 1)];
    const sPart& edited = p[(rrprog + currentTimbre) & 3];
    morv::forEachEntry<kProbeFields>([&](auto s) { modSourceProbe[s] = v.slot(kProbeFields[s]); });
    modSourceProbe[kProbeNote] = static_cast<float>(v.cKB_NOTE_I) * kNoteToUnit;
    modSourceProbe[kProbeWheel] = edited.cMODWHEEL;
    modSourceProbe[kProbeBend] = edited.cPITCHBEND[0];
}
