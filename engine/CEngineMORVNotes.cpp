// The synth's note and controller entries: starting and releasing a voice, the sustain
// pedal, controllers, pressure, pitch bend, panic, the timbral mode as the menu shows it,
// and a few display and editing routines.
//
// They run on whatever thread delivered the note (render thread, MIDI threads, main thread)
// while the render thread may be rendering the same voice: a start writes the fields of one
// voice in sequence, the controller entries only set smoother targets. Arguments come from
// MIDI and hosts, so every index they give is checked before it is used.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"

namespace {

constexpr float kSemitone = 0.00520833f;  // pitch units: 1.0 spans 192 semitones
constexpr int kMidiChannels = 16;
constexpr int kHighestKey = 127;
constexpr int kSilentAbove = 100;  // a mute counter above this: the voice is silent

// ADSR stages the note entries set or look at.
constexpr int kStageDelay = -1;
constexpr int kStageRelease = 3;
constexpr int kStageDone = 4;
constexpr float kReleaseTarget = 1e-12f;
constexpr float kAttackTarget = 1.1f;
constexpr float kPunchTicks = 10.0f;
// ADSR trigger mode "end of cycle": started by the key, it restarts whenever it has decayed.
constexpr int kTriggerLoop = 7;

// LFO phase of sync mode 3: a quarter of the 2^26 cycle, so the wave starts at its peak.
constexpr int32_t kLfoPeakPhase = 0x1000000;
constexpr uint32_t kPhaseMask = 0x1FFFFFF;  // 25-bit oscillator phases

// A random value of about -1..1 (scale 2^-30) or -0.5..0.5 (2^-31), centred on 2^30 - 1.
float centredRandom(morv::RandomDraws& random, double scale) {
    return static_cast<float>((random.next() - 1073741823.0) * scale);
}
constexpr double k2PowMinus30 = 1.0 / 1073741824.0;
constexpr double k2PowMinus31 = 1.0 / 2147483648.0;

// The fields of one ADSR envelope in the voice record and the part record.
struct AdsrFields {
    float sVoiceI::*out;
    int32_t sVoiceI::*stage;
    float sVoiceI::*target;
    float sVoiceI::*countdown;
    float sVoiceI::*punch;
    int32_t sPart::*trigger;
    float sPart::*delay;
};
constexpr AdsrFields kAdsr[4] = {
    {&sVoiceI::cADSR1_I, &sVoiceI::cADSR1_PHASE_I, &sVoiceI::cADSR1_ZVAL_I, &sVoiceI::cADSR1_VAL_I,
     &sVoiceI::cADSR1_PUNCH_I, &sPart::cADSR1_TRGMODE, &sPart::cADSR1_DLY},
    {&sVoiceI::cADSR2_I, &sVoiceI::cADSR2_PHASE_I, &sVoiceI::cADSR2_ZVAL_I, &sVoiceI::cADSR2_VAL_I,
     &sVoiceI::cADSR2_PUNCH_I, &sPart::cADSR2_TRGMODE, &sPart::cADSR2_DLY},
    {&sVoiceI::cADSR3_I, &sVoiceI::cADSR3_PHASE_I, &sVoiceI::cADSR3_ZVAL_I, &sVoiceI::cADSR3_VAL_I,
     &sVoiceI::cADSR3_PUNCH_I, &sPart::cADSR3_TRGMODE, &sPart::cADSR3_DLY},
    {&sVoiceI::cADSR4_I, &sVoiceI::cADSR4_PHASE_I, &sVoiceI::cADSR4_ZVAL_I, &sVoiceI::cADSR4_VAL_I,
     &sVoiceI::cADSR4_PUNCH_I, &sPart::cADSR4_TRGMODE, &sPart::cADSR4_DLY},
};

// The running values of one multi-segment envelope and the part's level list it starts from.
struct MegFields {
    float sVoiceI::*value;
    float sVoiceI::*offset;
    float sVoiceI::*curveA;
    float sVoiceI::*curveC;
    float (sPart::*levels)[sPart::kEnvelopePoints];
};
constexpr MegFields kMeg[4] = {
    {&sVoiceI::cEG1_V_I, &sVoiceI::cEG1_O_I, &sVoiceI::cEG1_A_I, &sVoiceI::cEG1_C_I, &sPart::cENV1_LEVEL},
    {&sVoiceI::cEG2_V_I, &sVoiceI::cEG2_O_I, &sVoiceI::cEG2_A_I, &sVoiceI::cEG2_C_I, &sPart::cENV2_LEVEL},
    {&sVoiceI::cEG3_V_I, &sVoiceI::cEG3_O_I, &sVoiceI::cEG3_A_I, &sVoiceI::cEG3_C_I, &sPart::cENV3_LEVEL},
    {&sVoiceI::cEG4_V_I, &sVoiceI::cEG4_O_I, &sVoiceI::cEG4_A_I, &sVoiceI::cEG4_C_I, &sPart::cENV4_LEVEL},
};

// The segment clock of each envelope for the displays: its segment and the segment's start
// and end ticks (the current tick is envelope 1's for all four).
struct MegClock {
    int32_t sVoiceI::*segment;
    int32_t sVoiceI::*start;
    int32_t sVoiceI::*end;
};
constexpr MegClock kMegClock[4] = {
    {&sVoiceI::cEG_CURSEG_I, &sVoiceI::cEG_MODTICKS_I, &sVoiceI::cEG_MODTICKE_I},
    {&sVoiceI::cEG2_CURSEG_I, &sVoiceI::cEG2_MODTICKS_I, &sVoiceI::cEG2_MODTICKE_I},
    {&sVoiceI::cEG3_CURSEG_I, &sVoiceI::cEG3_MODTICKS_I, &sVoiceI::cEG3_MODTICKE_I},
    {&sVoiceI::cEG4_CURSEG_I, &sVoiceI::cEG4_MODTICKS_I, &sVoiceI::cEG4_MODTICKE_I},
};

struct LfoFields {
    int32_t sPart::*sync;
    int32_t sVoiceI::*phase;
};
constexpr LfoFields kLfo[4] = {
    {&sPart::cLFO1_SYNC, &sVoiceI::cLFO1_PHASE_I},
    {&sPart::cLFO2_SYNC, &sVoiceI::cLFO2_PHASE_I},
    {&sPart::cLFO3_SYNC, &sVoiceI::cLFO3_PHASE_I},
    {&sPart::cLFO4_SYNC, &sVoiceI::cLFO4_PHASE_I},
};

// Oscillator phases: the five oscillators and the six unison copies of oscillator 1.
constexpr int32_t sVoiceII::*kOscPhases[] = {
    &sVoiceII::cOSC1_PHASE,  &sVoiceII::cOSC2_PHASE,  &sVoiceII::cOSC3_PHASE,  &sVoiceII::cWT1_PHASE,
    &sVoiceII::cWT2_PHASE,   &sVoiceII::cOSC1_PHASE1, &sVoiceII::cOSC1_PHASE2, &sVoiceII::cOSC1_PHASE3,
    &sVoiceII::cOSC1_PHASE4, &sVoiceII::cOSC1_PHASE5, &sVoiceII::cOSC1_PHASE6,
};

// The waveguide's filter states that a fresh string starts from silence.
constexpr float sVoiceII::*kWaveguideStates[] = {
    &sVoiceII::cWG2_AP_XOLD,  &sVoiceII::cWG2_AP_YOLD, &sVoiceII::cWG2_LP_XOLD, &sVoiceII::cWG3_AP_XOLD,
    &sVoiceII::cWG3_AP_YOLD,  &sVoiceII::cWG3_LP_XOLD, &sVoiceII::cWG_OUT1,     &sVoiceII::cWG_OUT2,
    &sVoiceII::cWG_OUT3,      &sVoiceII::cWG_DL_YOLD,  &sVoiceII::cWG_AP_XOLD,  &sVoiceII::cWG_AP_YOLD,
    &sVoiceII::cWG_LP_XOLD,   &sVoiceII::cWG_DC_XOLD,  &sVoiceII::cWG_DC_YOLD,  &sVoiceII::cWG_INDC_XOLD,
    &sVoiceII::cWG_INDC_YOLD,
};

bool isChannel(int channel) {
    return channel >= 0 && channel < kMidiChannels;
}

}  // namespace

int CEngineMORV::voiceCount() const {
    return std::clamp(m_iMaxNumVoices, 1, kVoices);
}

// ---------------------------------------------------------------- starting a voice

void CEngineMORV::noteChannelOn(int timbre, int channel, int voice, int note, int velocity, bool legato) {
    if ((timbre != 0 && timbre != 1) || voice < 0 || !isChannel(channel) || note < 0 || note > kHighestKey)
        return;
    velocity = std::clamp(velocity, 0, kHighestKey);
    const int v = voice % voiceCount();
    const int slot = (rrprog + timbre) & 3;
    const sPart& part = p[slot];
    sVoiceI& w = vi[v];
    sVoiceII& a = vii[v];
    // What the voice was doing decides what it keeps: a silent voice starts afresh, a
    // sounding one (legato, or stolen) carries on from where it is.
    const bool wasSilent = iVSVoiceMuteCounter[v] > kSilentAbove;
    const bool poly = m_iMaxNumVoices >= 2 && part.cPROG_VOICES >= 2;
    const bool keysync = part.cOSC_KEYSYNC != 0;

    if (timbre == currentTimbre) m_iNewVoice = m_iLastVoice = v;  // the displays follow it
    if (keysync && !legato) _startEnvelopeLevels(v, part, 0);
    if (!legato && poly) _clearVoiceHistory(v, part);
    if (wasSilent || poly) _markFiltersStale(v);
    if (keysync && !legato) {
        for (auto phase : kOscPhases) a.*phase = 0;
        for (int32_t& phase : a.cOSC808_PHASE) phase = 0;
    }
    _syncLfoPhases(v, part);
    if (!part.cMENV_FREERUN) {
        if (wasSilent || poly) _startEnvelopeLevels(v, part, 1);
        if (part.cPORTAMODE == 0 || !legato || poly) _clearEnvelopeSegments(v);
    }
    _triggerAdsrs(v, slot, legato);
    _setKeyValues(v, slot, channel, note, velocity, legato);
    if (wasSilent) {
        _startFreshVoice(v, timbre, part, channel, keysync);
    } else {
        w.cFIRST_I = 0;
    }
    _setWaveguideCoefficients(v, note);
    _clearWaveguide(v);
    vcm[slot].initVoice(v, note - 36, part.cVCM_DETUNE);
    _followNoteInScope(note);

    w.cTIMBRE = slot;
    iVSVoiceMuteCounter[v] = 0;  // renders from the next sample on
    _setOSC1Spread(v);
}

// The multi-segment envelopes from `first` (0 or 1) to 3 start from their first levels.
void CEngineMORV::_startEnvelopeLevels(int v, const sPart& part, int first) {
    for (int e = first; e < 4; ++e) vi[v].*kMeg[e].value = (part.*kMeg[e].levels)[0];
}

// A new note of a polyphonic part on a voice that is not gliding: nothing of the last note
// may ring into it.
void CEngineMORV::_clearVoiceHistory(int v, const sPart& part) {
    sVoiceI& w = vi[v];
    sVoiceII& a = vii[v];
    a.cAC_Z1 = 0.0f;
    a.cAC_NOISE = 0.0f;
    a.cWG_AP_XOLD = a.cWG_AP_YOLD = a.cWG_LP_XOLD = 0.0f;
    a.cWG_DL_WRPOS = 0;
    a.cWG_OUT = 0.0f;
    for (const AdsrFields& f : kAdsr) w.*f.out = 0.0f;
    for (const MegFields& f : kMeg) {
        w.*f.value = (part.*f.levels)[0];
        w.*f.offset = 0.0f;
        w.*f.curveA = 0.0f;
        w.*f.curveC = 0.0f;
    }
    filter1Limiter[v].reset();
    filter2Limiter[v].reset();
    if (pTerrain) pTerrain[v].m_bFresh = true;
}

void CEngineMORV::_markFiltersStale(int v) {
    vi[v].cFLT_CHANGE_I = 1;
    vi[v].cFLT2_CHANGE_I = 1;
    vi[v].cFF_CHANGE_I = 1;
    if (pTerrain) pTerrain[v].m_bFresh = true;
}

void CEngineMORV::_syncLfoPhases(int v, const sPart& part) {
    for (const LfoFields& f : kLfo) {
        const int mode = part.*f.sync;
        if (mode == 3) {
            vi[v].*f.phase = kLfoPeakPhase;
        } else if (mode == 2) {
            // The same bits as "random shifted left by 8", without a signed overflow.
            vi[v].*f.phase = static_cast<int32_t>(m_voiceRandom[v].next() << 8);
        }
    }
}

void CEngineMORV::_clearEnvelopeSegments(int v) {
    sVoiceI& w = vi[v];
    w.cEG_CURSEG_I = w.cEG_MODTICK_I = w.cEG_MODTICKS_I = w.cEG_MODTICKE_I = 0;
    w.cEG2_CURSEG_I = w.cEG2_MODTICKS_I = w.cEG2_MODTICKE_I = 0;
    w.cEG3_CURSEG_I = w.cEG3_MODTICKS_I = w.cEG3_MODTICKE_I = 0;
    w.cEG4_CURSEG_I = w.cEG4_MODTICKS_I = w.cEG4_MODTICKE_I = 0;
}

// Each ADSR restarts from its delay stage, unless it waits for its LFO's cycle, or it is a
// legato-held envelope (trigger mode 2) of a legato start.
void CEngineMORV::_triggerAdsrs(int v, int slot, bool legato) {
    const sPart& part = p[slot];
    sVoiceI& w = vi[v];
    for (int n = 0; n < 4; ++n) {
        const AdsrFields& f = kAdsr[n];
        const int mode = part.*f.trigger;
        if (mode == 1) w.*f.out = 0.0f;
        if (mode == 2 && legato) continue;
        if (_restartADSRFromLFO(slot, n + 1)) {
            w.*f.stage = kStageRelease;
            w.*f.target = 0.0f;
        } else {
            w.*f.stage = kStageDelay;
            w.*f.target = kAttackTarget;
            w.*f.countdown = part.*f.delay;
            w.*f.punch = kPunchTicks;
        }
    }
}

void CEngineMORV::_setKeyValues(int v, int slot, int channel, int note, int velocity, bool legato) {
    const sPart& part = p[slot];
    sVoiceI& w = vi[v];
    const bool mono = part.cPROG_VOICES < 2 || m_iMaxNumVoices < 2;
    w.cKB_KEYRAND_I = mono ? centredRandom(m_voiceRandom[v], k2PowMinus30) : polyVariationValue[v % 16];
    // Successive voices of a part alternate between +1 and -1.
    w.cKB_KEYALT_I = m_bKeyAlt[slot] ? 1.0f : -1.0f;
    m_bKeyAlt[slot] = !m_bKeyAlt[slot];

    const float velocity01 = static_cast<float>(velocity) / 127.0f;
    w.cKB_CHANNEL_I = static_cast<float>(channel);
    w.cKB_NOTE_I = note;
    w.cKB_TRACK_I = static_cast<float>(note - 69) * kSemitone;
    w.cKB_GATE_I = 1;
    w.cKB_LEGATO_I = legato ? 1 : 0;
    m_pCC74[v].modtick();
    w.cMIDI_CC74_I = m_pCC74[v].m_fCurrentValue;
    w.cKB_NOTEOFF_I = 0.0f;
    w.cKB_VELOCITY_I = velocity01;
    w.cKB_VELOCITY_N = 1.0f - velocity01;
    w.cKB_VELOCITY_E = 1.0f - std::pow(10.0f, static_cast<float>(velocity) * 3.0f / 127.0f - 3.0f);
    // Unison voices of one note spread around its pitch.
    if (part.cMONOPHONIC != 0) w.cKB_TRACK_I += part.cMONOSPREAD * centredRandom(m_voiceRandom[v], k2PowMinus31);
}

// A voice that was silent: the glide starts from its last pitch, the smoothers and filters
// jump to where they are going, and the oscillators start at random phases unless the part
// syncs them to the key.
void CEngineMORV::_startFreshVoice(int v, int timbre, const sPart& part, int channel, bool keysync) {
    sVoiceI& w = vi[v];
    sVoiceII& a = vii[v];
    w.cFIRST_I = 1;
    const float target = w.cKB_TRACK_I + part.cPITCHBEND[channel];
    const float previous = w.cKB_PITCH_I;
    const float g = part.cPORTAMENTO;
    const float once = previous + (target - previous) * g;
    w.cKB_PITCH_I = (w.cKB_LEGATO_I || part.cPORTAMODE == 0) ? once + (target - once) * g : target;

    m_pMODWHEEL[timbre].m_fCurrentValue = m_pMODWHEEL[timbre].m_fValue;
    m_pCC74[v].m_fCurrentValue = m_pCC74[v].m_fValue;
    w.cAMP_PAN_SMOOTHED = part.cAMP_PAN;
    _markFiltersStale(v);
    if (!keysync) {
        for (auto phase : kOscPhases) a.*phase = static_cast<int32_t>(m_voiceRandom[v].next() & kPhaseMask);
    }
    for (const AdsrFields& f : kAdsr) w.*f.out = 0.0f;
}

// The plucked string's reflection and DC-blocker coefficients for the note; a harder key
// gives a brighter reflection.
void CEngineMORV::_setWaveguideCoefficients(int v, int note) {
    sVoiceI& w = vi[v];
    const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    const double omega = f / SAMPLERATE * 2.0 * std::numbers::pi;
    const double r = (w.cKB_VELOCITY_I * 0.9 + 0.1) * 0.5;
    const double r2 = r * r;
    const double c = std::cos(omega);
    const double coefA = (1.0 - r2 * c) / (1.0 - r2);
    const double coefB = 2.0 * r * std::sin(omega) * std::sqrt(1.0 - r2 * c * c) / (1.0 - r2);
    if (std::fabs(coefA + coefB) < 1.0) {
        w.cWG_RCOEFF = static_cast<float>(coefA + coefB);
    } else if (std::fabs(coefA - coefB) < 1.0) {
        w.cWG_RCOEFF = static_cast<float>(coefA - coefB);
    } else {
        w.cWG_RCOEFF = 0.0f;
    }
    const float ratio = static_cast<float>(f) / SAMPLERATE;
    const float z = std::exp(-std::numbers::pi_v<float> * ratio);
    w.cWG_DC_B = z;
    w.cWG_DC_A = (z + 1.0f) * 0.5f;
}

void CEngineMORV::_clearWaveguide(int v) {
    for (auto state : kWaveguideStates) vii[v].*state = 0.0f;
    _clearWaveguideLines(v);
}

void CEngineMORV::_clearWaveguideLines(int v) {
    if (!m_bWaveguideRan[v]) return;
    std::memset(WGInputDelay[v], 0, sizeof WGInputDelay[v]);
    std::memset(WG1DelayLine[v], 0, sizeof WG1DelayLine[v]);
    std::memset(WG2DelayLine[v], 0, sizeof WG2DelayLine[v]);
    std::memset(WG3DelayLine[v], 0, sizeof WG3DelayLine[v]);
    m_bWaveguideRan[v] = false;
}

// The oscilloscope shows four periods of the newest note.
void CEngineMORV::_followNoteInScope(int note) {
    constexpr double kSemitoneRatio = 1.0594630944;  // 2^(1/12)
    oscXTime = static_cast<float>(4.0 / (std::pow(kSemitoneRatio, note - 69) * 440.0));
    oscXDelta = SAMPLERATE * oscXTime / static_cast<float>(oscXSamples > 0 ? oscXSamples : 100);
}

// ---------------------------------------------------------------- releasing

void CEngineMORV::noteChannelOff(int voice, int /*note*/, int velocity) {
    if (voice < 0) return;
    const int v = voice % voiceCount();
    vi[v].cKB_GATE_I = 0;
    vi[v].cKB_NOTEOFF_I = static_cast<float>(std::clamp(velocity, 0, kHighestKey)) / 127.0f;
    if (sustainPedal || vi[v].cADSR1_PHASE_I == kStageDone) return;
    _releaseEnvelopes(v);
}

// Gated envelopes (trigger modes 0..2) enter their release, and so does the looping one (end
// of cycle), which its key started: it loops while the key is held, and left looping it would
// keep a released note sounding for good. The LFO-triggered ones run on.
void CEngineMORV::_releaseEnvelopes(int v) {
    const int slot = vi[v].cTIMBRE;
    if (slot < 0 || slot >= kParts) return;
    const sPart& part = p[slot];
    for (const AdsrFields& f : kAdsr) {
        const int mode = part.*f.trigger;
        if ((mode < 0 || mode > 2) && mode != kTriggerLoop) continue;
        vi[v].*f.stage = kStageRelease;
        vi[v].*f.target = kReleaseTarget;
    }
}

void CEngineMORV::setPedal(bool down) {
    sustainPedal = down;
    pii.cPART_SUSTAIN = down ? 1 : 0;
    if (!down) _MIDIPartSustainOff();
}

// The keys released while the pedal was down release their voices now.
void CEngineMORV::_MIDIPartSustainOff() {
    for (int v = 0; v < kVoices; ++v) {
        if (vi[v].cKB_GATE_I != 0 || vi[v].cADSR1_PHASE_I == kStageDone) continue;
        _releaseEnvelopes(v);
    }
}

void CEngineMORV::panic() {
    initState(-1);
    for (int v = 0; v < kVoices; ++v) noteChannelOff(v, 0, 0);
}

// ---------------------------------------------------------------- controllers

// A voice of the current pair that listens to the channel (channel below 1: every voice).
bool CEngineMORV::_voiceOnChannel(int v, int channel) const {
    const int slot = vi[v].cTIMBRE;
    if (slot != rrprog && slot != rrprog + 1) return false;
    return channel < 1 || vi[v].cKB_CHANNEL_I == static_cast<float>(channel);
}

void CEngineMORV::setController(int channel, int controller, float value, bool immediate) {
    if (!std::isfinite(value)) return;
    switch (controller) {
        case 1:
            for (CParam& wheel : m_pMODWHEEL) wheel.set(value, value, immediate);
            break;
        case 2:
            m_pBREATH.set(value, value, immediate);
            break;
        case 11:
            m_pEXPRESSION.set(value, value, immediate);
            break;
        case 74:
            for (int v = 0; v < kVoices; ++v)
                if (_voiceOnChannel(v, channel)) m_pCC74[v].set(value, value, false);
            break;
        default:
            break;
    }
}

void CEngineMORV::setChannelAftertouch(int channel, float value) {
    if (!std::isfinite(value)) return;
    for (int v = 0; v < kVoices; ++v)
        if (_voiceOnChannel(v, channel)) m_pAFTERTOUCH[v].set(value, value, false);
}

void CEngineMORV::setPolyAftertouch(int note, float value) {
    if (!std::isfinite(value)) return;
    for (int v = 0; v < kVoices; ++v) {
        const int slot = vi[v].cTIMBRE;
        if ((slot == rrprog || slot == rrprog + 1) && vi[v].cKB_NOTE_I == note)
            m_pAFTERTOUCH[v].set(value, value, false);
    }
}

// Channel 0 bends by each timbre's own range; the other channels carry per-note bends
// (MPE) over the wide range of 48 semitones.
void CEngineMORV::setPitchbendFromMIDI(int channel, float bend) {
    if (!std::isfinite(bend) || channel >= kMidiChannels) return;
    bend = std::clamp(bend, -1.0f, 1.0f);  // a MIDI bend cannot leave -1..1
    for (int t = 0; t < kTimbres; ++t) {
        const float range =
            channel < 1 ? p[rrprog + t].cPBEND_AMOUNT / kSemitone : mpeBendRange.load(std::memory_order_relaxed);
        setPitchbend(t, channel, bend * range);
        setPitchbendMod(t, channel, bend);
    }
}

void CEngineMORV::setPitchbendFromMIDIInSoundRange(int channel, float bend) {
    if (!std::isfinite(bend) || channel < 0 || channel >= kMidiChannels) return;
    bend = std::clamp(bend, -1.0f, 1.0f);
    for (int t = 0; t < kTimbres; ++t) {
        setPitchbend(t, channel, bend * p[rrprog + t].cPBEND_AMOUNT / kSemitone);
        setPitchbendMod(t, channel, bend);
    }
}

void CEngineMORV::_setChannelTarget(CParam* perTimbre, int timbre, int channel, float target) {
    if ((timbre != 0 && timbre != 1) || channel >= kMidiChannels) return;
    CParam* channels = perTimbre + timbre * kMidiChannels;
    if (channel < 1) {
        for (int c = 0; c < kMidiChannels; ++c) channels[c].set(target, target, false);
    } else {
        channels[channel].set(target, target, false);
    }
}

void CEngineMORV::setPitchbend(int timbre, int channel, float semitones) {
    if (!std::isfinite(semitones)) return;
    _setChannelTarget(m_pPITCHBEND, timbre, channel, semitones * kSemitone);
}

void CEngineMORV::setPitchbendMod(int timbre, int channel, float bend) {
    if (!std::isfinite(bend)) return;
    _setChannelTarget(m_pPITCHBENDMOD, timbre, channel, bend);
}

void CEngineMORV::setPitchbend(int channel, float semitones) {
    setPitchbend(0, channel, semitones);
    setPitchbend(1, channel, semitones);
}

// ---------------------------------------------------------------- timbral mode

// The menu's rows: mode × 2 + the timbre shown for editing (0/1 single A/B, 2/3 stack, 4..7
// the two morph modes).
bool CEngineMORV::setUITimbralMode(unsigned row) {
    if (row > 7) return false;
    const int timbre = static_cast<int>(row % 2);
    const int mode = static_cast<int>(row / 2);
    const bool changed = row < 2 ? (timbre != currentTimbre || mode != timbralMode) : mode != timbralMode;
    currentTimbre = timbre;
    timbralMode = mode;
    return changed;
}

unsigned CEngineMORV::getUITimbralMode() const {
    if (timbralMode < 0 || timbralMode > 3) return 0;
    return static_cast<unsigned>(timbralMode * 2 + (currentTimbre == 1 ? 1 : 0));
}

// ---------------------------------------------------------------- displays and editing

int CEngineMORV::getMEGValue(int envelope, int voice, float* level, int* segment, float* fraction) const {
    if (voice < 0 || voice >= kVoices) return 0;
    if (iVSVoiceMuteCounter[voice] > 0) return -1;
    if (envelope < 0 || envelope > 3) return 1;
    const sVoiceI& w = vi[voice];
    const MegClock& clock = kMegClock[envelope];
    const float start = static_cast<float>(w.*clock.start);
    if (level) *level = w.*kMeg[envelope].value;
    if (segment) *segment = w.*clock.segment;
    if (fraction)
        *fraction =
            (static_cast<float>(w.cEG_MODTICK_I) - start) / (static_cast<float>(w.*clock.end) + 0.1f - start);
    return 1;
}

float CEngineMORV::_EGTimeToFactor(double t, double ratio) const {
    // A ratio of 0 (or below) is reached at once: the limit of the rule.
    if (!std::isfinite(t) || !(ratio > 0.0)) return 1.0f;
    return static_cast<float>(1.0 -
                              std::exp(std::log(ratio) / (std::pow(10.0, 5.0 * t) / 1320.0 * MODRATE + 1.0)));
}

float CEngineMORV::_MIDINoteToSpread(int note) {
    return std::exp(static_cast<float>(note) / 20.0f) * 0.25f;
}

bool CEngineMORV::_restartADSRFromLFO(int slot, int n) const {
    if (slot < 0 || slot >= kParts || n < 1 || n > 4) return false;
    const int mode = p[slot].*kAdsr[n - 1].trigger;
    if (mode < 3 || mode > 6) return false;
    const int sync = p[slot].*kLfo[mode - 3].sync;
    return sync == 1 || sync == 3;
}

float* CEngineMORV::getSpectrumData(int k) {
    sPart& part = p[editedSlots().part];
    switch (k) {
        case 0:
            return part.cAFSPARAM_A;
        case 1:
            return part.cAFSPARAM_B;
        case 2:
            return part.cOSC808_CUSTOM_A;
        case 3:
            return part.cOSC808_CUSTOM_B;
        default:
            return nullptr;
    }
}

void CEngineMORV::updateSpectrum(int k) {
    if (k == 0 || k == 2) updateAFSTableA();
    if (k == 1 || k == 3) updateAFSTableB();
}

void CEngineMORV::updateAFSTableA() {
    const int slot = editedSlots().part;
    const sPart& part = p[slot];
    partTables[slot].TLWaves.RecalcAFS_TableA(part.cAFSPARAM_A, part.cOSC808_CUSTOM_A, part.cOSC808_PARTIAL,
                                              part.cOSC808_WAVE_A, part.cOSC808_PRASTER, part.cOSC808_PMTYPS,
                                              part.cOSC808_PHASE);
}

void CEngineMORV::updateAFSTableB() {
    const int slot = editedSlots().part;
    const sPart& part = p[slot];
    partTables[slot].TLWaves.RecalcAFS_TableB(part.cAFSPARAM_B, part.cOSC808_CUSTOM_B, part.cOSC808_PARTIAL,
                                              part.cOSC808_WAVE_B, part.cOSC808_PRASTER, part.cOSC808_PMTYPS,
                                              part.cOSC808_PHASE);
}

// A voice reset leaves no pressure on the current pair.
void CEngineMORV::_clearPressureOfCurrentPair() {
    setChannelAftertouch(0, 0.0f);
}
