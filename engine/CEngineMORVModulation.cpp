// The first per-voice pass of the control tick: every voice's control record is rebuilt from
// its part (settings, the voice's fixed analog drift, glide towards its key, key follow),
// then the part's 104 matrix slots are applied to it in order, and the accumulated level
// modulation becomes gain factors (60 dB per unit). Later passes read and extend the record.
#include <algorithm>
#include <cmath>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/FloatToInt.h"
#include "engine/VoiceModulation1.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using morv::mod::kAdsr;
using morv::mod::kLfo;
using namespace morv::mod1;

// Everything of the pass before the matrix: the record rebuilt from the part.
void rebuildFromPart(CEngineMORV& s, int n) {
    sVoiceI& v = s.vi[n];
    const int t = v.cTIMBRE & 3;
    const sPart& part = s.p[t];

    s.vcm[t].modtick(n);
    if (v.cKB_GATE_I == 1) s.iVSVoiceMuteCounter[n] = 0;

    forEachEntry<kCopies>([&](auto i) {
        constexpr Copy c = kCopies[i];
        v.*c.voice = part.*c.part;
    });
    std::copy(std::begin(part.cMX_AMOUNT), std::end(part.cMX_AMOUNT), v.cMX_AMOUNT);

    const double drift = static_cast<double>(s.vcm[t].vintage) * kCent;
    const int column = n & (CVCM::kColumns - 1);
    forEachEntry<kPitches>([&](auto i) {
        constexpr Pitch pitch = kPitches[i];
        v.*pitch.voice =
            static_cast<float>(part.*pitch.part + drift * driftRow(s.vcm[t], pitch.driftRow)[column]);
    });

    v.cWG_DRUM_I = part.cWG_DRUM;
    forEachEntry<kLfo>([&](auto k) {
        v.*kLfo[k].rateI = part.*kLfo[k].rate;
        v.*kLfo[k].levelI = part.*kLfo[k].level;
        v.*kAdsr[k].sustainI = part.*kAdsr[k].sustain;
        v.*kAdsr[k].holdI = part.*kAdsr[k].hold;
    });
    v.cEGX_TIME_I = part.cEG_TIME;
    v.cTERRAIN_CUT_I = part.cTERRAIN_CUT;
    v.cTERRAIN_RESON_I = part.cTERRAIN_RESON;
    v.cTERRAIN_MORPH_I = part.cTERRAIN_MORPH;

    s._clearVoiceAccumulators(n);

    const int channel = std::clamp(morv::truncToInt(v.cKB_CHANNEL_I), 0, kMidiChannels - 1);
    const float target = v.cKB_TRACK_I + part.cPITCHBEND[channel];
    float pitch = target;
    if (v.cKB_LEGATO_I != 0 || part.cPORTAMODE == 0) {
        pitch = glide(v, part, target);
    } else {
        v.cKB_PITCH_I = target;
    }

    forEachEntry<kPitches>([&](auto i) {
        constexpr Pitch k = kPitches[i];
        v.*k.voice += pitch * part.*k.follow;
    });
    v.cWG_FRQ_BASE = part.cWG_FRQ + v.cKB_TRACK_I * part.cWG_PFOLLOW;
    v.cWG_FRQ_I = part.cWG_FRQ + pitch * part.cWG_PFOLLOW;

    v.cKB_TRACK_S = v.cKB_TRACK_I;
    v.cKB_PITCH_S = pitch;
    v.cKB_VELOCITY_S = v.cKB_VELOCITY_I;

    v.cFLT_CUTOFF += pitch * part.cFLT_PFOLLOW * kFilterKeyFollow;
    v.cFLT2_CUTOFF += pitch * part.cFLT2_PFOLLOW * kFilterKeyFollow;
}

// Everything of the pass after the matrix.
void finishVoice(CEngineMORV& s, sVoiceI& v, const TickContext& tick) {
    applyLevelCurves(v, tick.ampLog, tick.unitGain);
    v.cMASTER_FRQ_I += s.masterConcertPitchDeviation;
}

// Consecutive voices of one part waiting for the matrix.
struct Run {
    int first = 0;
    int count = 0;
};

}  // namespace

void CEngineMORV::_Modulation1CPP() {
    TickContext tick(sControlTables::table(CTLParameter::Table::AmpLogtoLin));
    Run runs[kParts];
    const auto flush = [&](int t) {
        Run& r = runs[t];
        applyCompiledToRun(&vi[r.first], r.count, tick.matrix[t]);
        for (int k = 0; k < r.count; ++k) finishVoice(*this, vi[r.first + k], tick);
        r.count = 0;
    };
    const int voices = voiceCount();
    for (int n = 0; n < voices; ++n) {
        // Voice 0 is always rebuilt, whatever its state.
        if (n != 0 && !_tickProcesses(n)) continue;
        rebuildFromPart(*this, n);
        const int t = vi[n].cTIMBRE & 3;
        if (tick.matrixOf(t, p[t]).checkedSlots) {
            applyMatrix(vi[n], vi[n], p[t], 1.0f, 1.0f);
            finishVoice(*this, vi[n], tick);
            continue;
        }
        Run& r = runs[t];
        if (r.count > 0 && r.first + r.count != n) flush(t);
        if (r.count == 0) r.first = n;
        if (++r.count == kRun) flush(t);
    }
    for (int t = 0; t < kParts; ++t) flush(t);
}

void CEngineMORV::_Modulation1Voice(int n, TickContext& tick) {
    rebuildFromPart(*this, n);
    sVoiceI& v = vi[n];
    const int t = v.cTIMBRE & 3;
    applyCompiled(v, v, tick.matrixOf(t, p[t]), p[t], 1.0f, 1.0f);
    finishVoice(*this, v, tick);
}

void CEngineMORV::_clearVoiceAccumulators(int n) {
    sVoiceI& v = vi[n];
    forEachEntry<kCleared>([&](auto i) { v.*kCleared[i] = 0.0f; });
    v.cSEQU_TEMPO_I = 0;
    forEachEntry<kLevels>([&](auto i) { v.*kLevels[i].multiplier = 1.0f; });

    // Nothing feeds the raw pressure input, so this pulls the pressure towards 0 by a
    // tenth each tick on top of its smoother.
    v.cKB_AFTRTOUCH_I += 0.1f * (v.cKB_AFTRTOUCH_RI - v.cKB_AFTRTOUCH_I);

    // The matrix source follows the bend at once, without the smoothing of the pitch.
    const int channel = std::clamp(morv::truncToInt(v.cKB_CHANNEL_I), 0, kMidiChannels - 1);
    v.cPITCHBEND = m_pPITCHBENDMOD[channel + kMidiChannels * (v.cTIMBRE & 1)].m_fValue;
}
