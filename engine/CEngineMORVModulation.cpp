// The first per-voice pass of the control tick: every voice's control record is rebuilt from
// its part (settings, the voice's fixed analog drift, glide towards its key, key follow),
// then the part's 104 matrix slots are applied to it in order, and the accumulated level
// modulation becomes gain factors (60 dB per unit). Later passes read and extend the record.
#include <algorithm>
#include <cmath>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/FloatToInt.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using morv::mod::kAdsr;
using morv::mod::kLfo;

// Part settings copied into the voice's field of the same name, then modulated.
struct Copy {
    float sVoiceI::*voice;
    float sPart::*part;
};
#define MORV_COPY(name)              \
    Copy {                           \
        &sVoiceI::name, &sPart::name \
    }
constexpr Copy kCopies[] = {
    MORV_COPY(cOSC1_PM),       MORV_COPY(cOSC1_FMA),     MORV_COPY(cOSC2_PM),       MORV_COPY(cOSC2_FMA),
    MORV_COPY(cOSC3_PM),       MORV_COPY(cOSC3_FMA),     MORV_COPY(cWT1_PM),        MORV_COPY(cWT1_FMA),
    MORV_COPY(cWT1_POS),       MORV_COPY(cWT2_PM),       MORV_COPY(cWT2_FMA),       MORV_COPY(cWT2_POS),
    MORV_COPY(cMIX1_LEVEL),    MORV_COPY(cMIX2_LEVEL),   MORV_COPY(cMIX3_LEVEL),    MORV_COPY(cMIX4_LEVEL),
    MORV_COPY(cMIX5_LEVEL),    MORV_COPY(cWG_LEVEL),     MORV_COPY(cWG_CUTOFF),     MORV_COPY(cWG_FEEDBACK),
    MORV_COPY(cWS_LEVEL),      MORV_COPY(cFLT_CUTOFF),   MORV_COPY(cFLT_RESON),     MORV_COPY(cFLT_DRIVE),
    MORV_COPY(cFLT_SHIFT),     MORV_COPY(cAMP_VOL),      MORV_COPY(cAMP_PAN),       MORV_COPY(cFF1_FRQ),
    MORV_COPY(cFF1_RESON),     MORV_COPY(cFF1_LEVEL),    MORV_COPY(cFF2_FRQ),       MORV_COPY(cFF2_RESON),
    MORV_COPY(cFF2_LEVEL),     MORV_COPY(cFF3_FRQ),      MORV_COPY(cFF3_RESON),     MORV_COPY(cFF3_LEVEL),
    MORV_COPY(cFF_DEPTH),      MORV_COPY(cFLT2_CUTOFF),  MORV_COPY(cFLT2_RESON),    MORV_COPY(cFLT2_DRIVE),
    MORV_COPY(cFLT2_SHIFT),    MORV_COPY(cMODWHEEL),     MORV_COPY(cOSC808_PM2),    MORV_COPY(cWG_DETUNE),
    MORV_COPY(cCROSSFADE),     MORV_COPY(cOSC808_MORPH), MORV_COPY(cAMP_OVERDRIVE), MORV_COPY(cOSC808_PM),
    MORV_COPY(cOSC808_DETUNE),
};
#undef MORV_COPY

// The 18 levels and their multiplicative matrix destinations.
struct Level {
    float sVoiceI::*level;
    float sVoiceI::*multiplier;
};
#define MORV_LEVEL(name)                   \
    Level {                                \
        &sVoiceI::name, &sVoiceI::name##_I \
    }
constexpr Level kLevels[] = {
    MORV_LEVEL(cMIX1_LEVEL),    MORV_LEVEL(cMIX2_LEVEL), MORV_LEVEL(cMIX3_LEVEL), MORV_LEVEL(cMIX4_LEVEL),
    MORV_LEVEL(cMIX5_LEVEL),    MORV_LEVEL(cWS_LEVEL),   MORV_LEVEL(cWG_LEVEL),   MORV_LEVEL(cAMP_VOL),
    MORV_LEVEL(cAMP_OVERDRIVE), MORV_LEVEL(cFF1_LEVEL),  MORV_LEVEL(cFF2_LEVEL),  MORV_LEVEL(cFF3_LEVEL),
    MORV_LEVEL(cFLT_DRIVE),     MORV_LEVEL(cFLT2_DRIVE), MORV_LEVEL(cLFO1_LEVEL), MORV_LEVEL(cLFO2_LEVEL),
    MORV_LEVEL(cLFO3_LEVEL),    MORV_LEVEL(cLFO4_LEVEL),
};
#undef MORV_LEVEL

// Additive destinations that start every tick from 0.
constexpr float sVoiceI::*kCleared[] = {
    &sVoiceI::cMASTER_FRQ_I,  &sVoiceI::cEG1_TIME_I,    &sVoiceI::cEG2_TIME_I,   &sVoiceI::cEG1_ATTACK_I,
    &sVoiceI::cEG1_DECAY_I,   &sVoiceI::cEG1_RELEASE_I, &sVoiceI::cEG2_ATTACK_I, &sVoiceI::cEG2_DECAY_I,
    &sVoiceI::cEG2_RELEASE_I, &sVoiceI::cEG3_TIME_I,    &sVoiceI::cEG3_ATTACK_I, &sVoiceI::cEG3_DECAY_I,
    &sVoiceI::cEG3_RELEASE_I, &sVoiceI::cEG4_TIME_I,    &sVoiceI::cEG4_ATTACK_I, &sVoiceI::cEG4_DECAY_I,
    &sVoiceI::cEG4_RELEASE_I,
};

// An oscillator's pitch: the part's pitch sum, the drift row of the vintage model that detunes
// it, and the part's key follow.
struct Pitch {
    float sVoiceI::*voice;
    float sPart::*part;
    int driftRow;
    float sPart::*follow;
};
constexpr Pitch kPitches[] = {
    {&sVoiceI::cOSC1_FRQ_I, &sPart::cOSC1_FRQ, 0, &sPart::cOSC1_PFOLLOW},
    {&sVoiceI::cOSC2_FRQ_I, &sPart::cOSC2_FRQ, 1, &sPart::cOSC2_PFOLLOW},
    {&sVoiceI::cWT1_FRQ_I, &sPart::cWT1_FRQ, 1, &sPart::cWT1_PFOLLOW},
    {&sVoiceI::cOSC3_FRQ_I, &sPart::cOSC3_FRQ, 2, &sPart::cOSC3_PFOLLOW},
    {&sVoiceI::cWT2_FRQ_I, &sPart::cWT2_FRQ, 2, &sPart::cWT2_PFOLLOW},
    {&sVoiceI::cOSC808_FRQ_I, &sPart::cOSC808_FRQ, 3, &sPart::cOSC808_PFOLLOW},
};

constexpr double kCent = 5.2083333333e-05;  // one cent in pitch units (1/19200)
constexpr float kSemitone = 0.00520833f;    // as the keyboard values count semitones
constexpr float kFilterKeyFollow = 1.6f;
constexpr int kMidiChannels = 16;

// The vintage model's rows by number (0-3 oscillator detunes in cents).
const float* driftRow(const CVCM& vcm, int row) {
    const CVCM::Model& m = vcm.model;
    const float* rows[] = {m.detune_osc1, m.detune_osc2, m.detune_osc3, m.detune_multiosc};
    return rows[row];
}

// Gain of an accumulated level multiplier m: 10^(3m - 3), read from the 1024-entry table at
// 512 m (x1 at m = 1, x0.001 at m = 0 and below, x1000 at m = 2 and above).
float levelGain(const sSegment* ampLog, float m) {
    return lookup(ampLog, 1024, 0.5f * m);
}

// Glide one tick towards the target. A glissando moves on the semitone grid: the glide itself
// runs on unquantised in the voice's pitch state, so that steps smaller than a semitone add up
// instead of being cut away every tick, and the tick uses the nearest semitone of it, which
// settles on the target's semitone.
float glide(sVoiceI& v, const sPart& part, float target) {
    float next = v.cKB_PITCH_I + part.cPORTAMENTO * (target - v.cKB_PITCH_I);
    if (!std::isfinite(next)) next = target;
    v.cKB_PITCH_I = next;
    if (part.cPORTATYP == 0) return next;
    return std::nearbyint(next / kSemitone) * kSemitone;
}

// Most slots have one destination only and name the sink for the other. Nothing reads the
// sink, so it is left alone: writing it from every slot chains all 104 slots through one
// memory cell, and the products piling up there would soon be denormal, which costs dearly.
void applyMatrix(sVoiceI& v, const sPart& part) {
    constexpr int kSink = VI::cMX_DESTWASTE_I;
    for (int k = 0; k < sPart::kMatrixSlots; ++k) {
        const int source = part.cMX_SOURCE[k];
        if (source == 0) continue;
        const float value = part.cMX_OFFSET[k] + v.slot(source) * v.cMX_AMOUNT[k];
        const int add = part.cMX_ADEST[k];
        if (add != kSink) v.setSlot(add, v.slot(add) + value);
        const int scale = part.cMX_MDEST[k];
        if (scale != kSink) v.setSlot(scale, v.slot(scale) * value);
    }
}

}  // namespace

void CEngineMORV::_Modulation1CPP() {
    const sSegment* ampLog = sControlTables::table(CTLParameter::Table::AmpLogtoLin);
    const int voices = voiceCount();
    for (int n = 0; n < voices; ++n) {
        // Voice 0 is always rebuilt, whatever its state.
        if (n != 0 && !_tickProcesses(n)) continue;
        sVoiceI& v = vi[n];
        const int t = v.cTIMBRE & 3;
        const sPart& part = p[t];

        vcm[t].modtick(n);
        if (v.cKB_GATE_I == 1) iVSVoiceMuteCounter[n] = 0;

        for (const Copy& c : kCopies) v.*c.voice = part.*c.part;
        std::copy(std::begin(part.cMX_AMOUNT), std::end(part.cMX_AMOUNT), v.cMX_AMOUNT);

        const double drift = static_cast<double>(vcm[t].vintage) * kCent;
        const int column = n & (CVCM::kColumns - 1);
        for (const Pitch& pitch : kPitches) {
            v.*pitch.voice =
                static_cast<float>(part.*pitch.part + drift * driftRow(vcm[t], pitch.driftRow)[column]);
        }

        v.cWG_DRUM_I = part.cWG_DRUM;
        for (int k = 0; k < 4; ++k) {
            v.*kLfo[k].rateI = part.*kLfo[k].rate;
            v.*kLfo[k].levelI = part.*kLfo[k].level;
            v.*kAdsr[k].sustainI = part.*kAdsr[k].sustain;
            v.*kAdsr[k].holdI = part.*kAdsr[k].hold;
        }
        v.cEGX_TIME_I = part.cEG_TIME;
        v.cTERRAIN_CUT_I = part.cTERRAIN_CUT;
        v.cTERRAIN_RESON_I = part.cTERRAIN_RESON;
        v.cTERRAIN_MORPH_I = part.cTERRAIN_MORPH;

        for (float sVoiceI::*f : kCleared) v.*f = 0.0f;
        v.cSEQU_TEMPO_I = 0;
        for (const Level& l : kLevels) v.*l.multiplier = 1.0f;

        // Nothing feeds the raw pressure input, so this pulls the pressure towards 0 by a
        // tenth each tick on top of its smoother.
        v.cKB_AFTRTOUCH_I += 0.1f * (v.cKB_AFTRTOUCH_RI - v.cKB_AFTRTOUCH_I);

        const int channel = std::clamp(morv::truncToInt(v.cKB_CHANNEL_I), 0, kMidiChannels - 1);
        const float target = v.cKB_TRACK_I + part.cPITCHBEND[channel];
        float pitch = target;
        if (v.cKB_LEGATO_I != 0 || part.cPORTAMODE == 0) {
            pitch = glide(v, part, target);
        } else {
            v.cKB_PITCH_I = target;
        }
        // The matrix source follows the bend at once, without the smoothing of the pitch.
        v.cPITCHBEND = m_pPITCHBENDMOD[channel + kMidiChannels * (t & 1)].m_fValue;

        for (const Pitch& k : kPitches) v.*k.voice += pitch * part.*k.follow;
        v.cWG_FRQ_BASE = part.cWG_FRQ + v.cKB_TRACK_I * part.cWG_PFOLLOW;
        v.cWG_FRQ_I = part.cWG_FRQ + pitch * part.cWG_PFOLLOW;

        v.cKB_TRACK_S = v.cKB_TRACK_I;
        v.cKB_PITCH_S = pitch;
        v.cKB_VELOCITY_S = v.cKB_VELOCITY_I;

        v.cFLT_CUTOFF += pitch * part.cFLT_PFOLLOW * kFilterKeyFollow;
        v.cFLT2_CUTOFF += pitch * part.cFLT2_PFOLLOW * kFilterKeyFollow;

        applyMatrix(v, part);

        for (const Level& l : kLevels) v.*l.level *= levelGain(ampLog, v.*l.multiplier);
        v.cMASTER_FRQ_I += masterConcertPitchDeviation;
    }
}
