// The control side of the morph modes (timbral modes 2 and 3) and the bookkeeping of morph
// pairs. A note starts timbre A on an even voice and timbre B on the next one; the first two
// per-voice passes then write both timbres' settings, blended by the wheel position w, into
// both voices of the pair, and apply both timbres' matrices to the A voice. Voices outside a
// pair take the single-timbre passes.
//
// Render thread (the control tick), except the pair links, which the note entries set.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/CEngineMORV.h"
#include "engine/ControlTickTables.h"
#include "engine/FloatToInt.h"
#include "engine/VoiceModulation1.h"
#include "engine/VoiceModulatorFields.h"

namespace {

using morv::mod::kAdsr;
using morv::mod::kLfo;
using namespace morv::mod1;

// (1 - w) a + w b: exactly a at w = 0 and exactly b at w = 1.
inline float lerp(float a, float b, float w) {
    return (1.0f - w) * a + w * b;
}

// The geometric blend a^(1 - w) b^w of two gains, for settings heard on a log scale. A gain
// at or below 0 counts as 0, so that the blend never takes the log of it (NaN).
inline float geo(float a, float b, float w) {
    if (w <= 0.0f) return a;
    if (w >= 1.0f) return b;
    const float pa = a > 0.0f ? a : 0.0f;
    const float pb = b > 0.0f ? b : 0.0f;
    return std::pow(pa, 1.0f - w) * std::pow(pb, w);
}

// The blended part settings of a pair, written the same into both of its voices.
void blendSettings(sVoiceI& v, const sPart& a, const sPart& b, float w) {
    for (const Copy& c : kCopies) {
        v.*c.voice = c.geometric ? geo(a.*c.part, b.*c.part, w) : lerp(a.*c.part, b.*c.part, w);
    }
    v.cWG_DRUM_I = lerp(a.cWG_DRUM, b.cWG_DRUM, w);
    for (int k = 0; k < 4; ++k) {
        v.*kLfo[k].rateI = lerp(a.*kLfo[k].rate, b.*kLfo[k].rate, w);
        v.*kLfo[k].levelI = lerp(a.*kLfo[k].level, b.*kLfo[k].level, w);
        v.*kAdsr[k].sustainI = lerp(a.*kAdsr[k].sustain, b.*kAdsr[k].sustain, w);
        v.*kAdsr[k].holdI = lerp(a.*kAdsr[k].hold, b.*kAdsr[k].hold, w);
    }
    v.cEGX_TIME_I = lerp(a.cEG_TIME, b.cEG_TIME, w);
    v.cTERRAIN_CUT_I = lerp(a.cTERRAIN_CUT, b.cTERRAIN_CUT, w);
    v.cTERRAIN_RESON_I = lerp(a.cTERRAIN_RESON, b.cTERRAIN_RESON, w);
    v.cTERRAIN_MORPH_I = lerp(a.cTERRAIN_MORPH, b.cTERRAIN_MORPH, w);
}

}  // namespace

// ---------------------------------------------------------------- pairs

void CEngineMORV::linkMorphPair(int a) {
    if (a < 0 || a + 1 >= kVoices || (a & 1) != 0) return;
    m_bMorphPair[a >> 1] = true;
}

void CEngineMORV::unlinkMorphVoice(int v) {
    if (v < 0 || v >= kVoices) return;
    m_bMorphPair[v >> 1] = false;
}

int CEngineMORV::morphPartner(int a) const {
    if (a < 0 || (a & 1) != 0 || a + 1 >= voiceCount() || !m_bMorphPair[a >> 1]) return -1;
    // The link says both were started together; the parts say they still play one sound's
    // timbre A and B.
    const int h = vi[a].cTIMBRE;
    if ((h & 1) != 0 || vi[a + 1].cTIMBRE != h + 1) return -1;
    return a + 1;
}

int CEngineMORV::morphOwner(int b) const {
    if (b < 1 || (b & 1) == 0) return -1;
    // Within morph mode the two end together. An A voice that ended first (the two rang out
    // apart in another mode) no longer carries its B voice, which then rings out alone:
    // left to the silent A voice, it would never be rendered and never end.
    if (iVSVoiceMuteCounter[b - 1] >= kVoiceSilent) return -1;
    return morphPartner(b - 1) == b ? b - 1 : -1;
}

float CEngineMORV::_morphPosition() const {
    // The smoother never quite arrives (it keeps a 1e-12 step): a wheel within a millionth of
    // an end is at that end, so that a timbre turned away is silent, not at -120 dB.
    constexpr float kEnd = 1e-6f;
    const float w = m_pMODWHEEL[0].m_fCurrentValue;
    if (!(w > kEnd)) return 0.0f;  // also NaN
    return w < 1.0f - kEnd ? w : 1.0f;
}

// ---------------------------------------------------------------- first pass

void CEngineMORV::_MorphModulation1CPP(float w) {
    TickContext tick(sControlTables::table(CTLParameter::Table::AmpLogtoLin));
    const int voices = voiceCount();
    for (int n = 0; n < voices; ++n) {
        // Voice 0 is always rebuilt, whatever its state.
        if (n != 0 && !_tickProcesses(n)) continue;
        const int partner = morphPartner(n);
        if (partner >= 0) {
            _MorphPairModulation1(n, partner, w, tick);
        } else if (morphOwner(n) >= 0) {
            vcm[vi[n].cTIMBRE & 3].modtick(n);  // written together with its A voice
        } else {
            _Modulation1Voice(n, tick);
        }
    }
}

void CEngineMORV::_MorphPairModulation1(int a, int b, float w, TickContext& tick) {
    sVoiceI& A = vi[a];
    sVoiceI& B = vi[b];
    const int ta = A.cTIMBRE & 3;
    const int tb = B.cTIMBRE & 3;
    const sPart& pa = p[ta];
    const sPart& pb = p[tb];

    vcm[ta].modtick(a);
    vcm[tb].modtick(b);
    if (A.cKB_GATE_I == 1) iVSVoiceMuteCounter[a] = 0;

    blendSettings(A, pa, pb, w);
    blendSettings(B, pa, pb, w);
    // Each voice keeps its own timbre's amounts: the matrix pass of a timbre reads them there.
    std::copy(std::begin(pa.cMX_AMOUNT), std::end(pa.cMX_AMOUNT), A.cMX_AMOUNT);
    std::copy(std::begin(pb.cMX_AMOUNT), std::end(pb.cMX_AMOUNT), B.cMX_AMOUNT);

    // Pitches from timbre A: its drift, its glide, the A voice's key.
    const double drift = static_cast<double>(vcm[ta].vintage) * kCent;
    const int column = a & (CVCM::kColumns - 1);
    for (const Pitch& pitch : kPitches) {
        A.*pitch.voice =
            static_cast<float>(pa.*pitch.part + drift * driftRow(vcm[ta], pitch.driftRow)[column]);
    }
    _clearVoiceAccumulators(a);
    _clearVoiceAccumulators(b);

    const int channel = std::clamp(morv::truncToInt(A.cKB_CHANNEL_I), 0, kMidiChannels - 1);
    const float target = A.cKB_TRACK_I + lerp(pa.cPITCHBEND[channel], pb.cPITCHBEND[channel], w);
    float pitch = target;
    if (A.cKB_LEGATO_I != 0 || pa.cPORTAMODE == 0) {
        pitch = glide(A, pa, target);
    } else {
        A.cKB_PITCH_I = target;
    }
    for (const Pitch& k : kPitches) A.*k.voice += pitch * lerp(pa.*k.follow, pb.*k.follow, w);
    const float wgFollow = lerp(pa.cWG_PFOLLOW, pb.cWG_PFOLLOW, w);
    A.cWG_FRQ_BASE = pa.cWG_FRQ + wgFollow * A.cKB_TRACK_I;
    A.cWG_FRQ_I = pa.cWG_FRQ + wgFollow * pitch;
    A.cKB_TRACK_S = A.cKB_TRACK_I;
    A.cKB_PITCH_S = pitch;
    A.cKB_VELOCITY_S = A.cKB_VELOCITY_I;
    const float cutoffFollow = pitch * kFilterKeyFollow;
    A.cFLT_CUTOFF += cutoffFollow * lerp(pa.cFLT_PFOLLOW, pb.cFLT_PFOLLOW, w);
    A.cFLT2_CUTOFF += cutoffFollow * lerp(pa.cFLT2_PFOLLOW, pb.cFLT2_PFOLLOW, w);

    // The B voice plays the same key with the same pitch.
    for (const Pitch& k : kPitches) B.*k.voice = A.*k.voice;
    B.cWG_FRQ_BASE = A.cWG_FRQ_BASE;
    B.cWG_FRQ_I = A.cWG_FRQ_I;
    B.cKB_PITCH_I = A.cKB_PITCH_I;
    B.cKB_TRACK_I = A.cKB_TRACK_I;
    B.cKB_VELOCITY_I = A.cKB_VELOCITY_I;
    B.cKB_TRACK_S = A.cKB_TRACK_S;
    B.cKB_PITCH_S = A.cKB_PITCH_S;
    B.cKB_VELOCITY_S = A.cKB_VELOCITY_S;
    B.cFLT_CUTOFF = A.cFLT_CUTOFF;
    B.cFLT2_CUTOFF = A.cFLT2_CUTOFF;

    // Timbre A's matrix weighs its additive destinations by 1 - w; then, when timbre B uses
    // the waveguide, its three string settings restart from the blend; then timbre B's matrix
    // (its sources from the B voice) adds by w and scales by 1 - w + w m. All of it lands in
    // the A voice, which renders the pair.
    applyCompiled(A, A, tick.matrixOf(ta, pa), pa, 1.0f - w, 1.0f);
    applyLevelCurves(A, tick.ampLog, tick.unitGain);
    if (!(pb.cMUTEMODUL & morv::mod::kMuteWaveguide)) {
        A.cWG_LEVEL = lerp(pa.cWG_LEVEL, pb.cWG_LEVEL, w);
        A.cWG_CUTOFF = lerp(pa.cWG_CUTOFF, pb.cWG_CUTOFF, w);
        A.cWG_FEEDBACK = lerp(pa.cWG_FEEDBACK, pb.cWG_FEEDBACK, w);
    }
    applyCompiled(A, B, tick.matrixOf(tb, pb), pb, w, w);
    applyLevelCurves(A, tick.ampLog, tick.unitGain);
    for (const Level& l : kLevels) B.*l.level = A.*l.level;

    _MorphSetOSC1Spread(a, b, w);
    A.cMASTER_FRQ_I += masterConcertPitchDeviation;
    B.cMASTER_FRQ_I += masterConcertPitchDeviation;
}

void CEngineMORV::_MorphSetOSC1Spread(int v, int partner, float w) {
    if (v < 0 || v >= kVoices || partner < 0 || partner >= kVoices) return;
    const sPart& pa = p[vi[v].cTIMBRE & 3];
    const sPart& pb = p[vi[partner].cTIMBRE & 3];
    // The A voice renders the pair's oscillator 1, with timbre A's key follow and the same
    // rate factor as a single voice.
    _writeOSC1Spread(v, lerp(pa.cOSC1_SPREAD, pb.cOSC1_SPREAD, w), pa.cOSC1_PFOLLOW != 0.0f);
}

// ---------------------------------------------------------------- second pass

void CEngineMORV::_MorphModulation2CPP(float w) {
    const sControlTables tables = sControlTables::take();
    const int voices = voiceCount();
    for (int n = 0; n < voices; ++n) {
        if (!_tickProcesses(n)) continue;
        int a = n;
        int b = morphPartner(n);
        if (b < 0 && morphOwner(n) >= 0) {
            a = morphOwner(n);
            b = n;
        }
        if (b < 0) {
            _Modulation2Voice(n, _adsrTimesOf(p[vi[n].cTIMBRE & 3]), tables);
            continue;
        }
        // Both voices of a pair run their envelopes with the pair's blended stage times.
        const sAdsrTimes ta = _adsrTimesOf(p[vi[a].cTIMBRE & 3]);
        const sAdsrTimes tb = _adsrTimesOf(p[vi[b].cTIMBRE & 3]);
        sAdsrTimes blend;
        for (int m = 0; m < 4; ++m) {
            blend.delay[m] = lerp(ta.delay[m], tb.delay[m], w);
            blend.attack[m] = lerp(ta.attack[m], tb.attack[m], w);
            blend.decay[m] = lerp(ta.decay[m], tb.decay[m], w);
            blend.release[m] = lerp(ta.release[m], tb.release[m], w);
        }
        _Modulation2Voice(n, blend, tables);
    }
}
