// The synth object: construction, initialisation, voice resets, the buffer-pair switch, the
// sample-rate update and the per-block step from the engine.
#include "engine/CEngineMORV.h"

#include <cstdlib>
#include <cstring>

#include "engine/CTLParameter.h"
#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"

const CEngineMORV::SmootherPair CEngineMORV::kSmoothedControls[50] = {
    &CEngineMORV::m_pOSC1_FRQ_C,    &CEngineMORV::m_pOSC1_PM,       &CEngineMORV::m_pOSC1_FMA,
    &CEngineMORV::m_pOSC2_FRQ_C,    &CEngineMORV::m_pOSC2_PM,       &CEngineMORV::m_pOSC2_FMA,
    &CEngineMORV::m_pOSC3_FRQ_C,    &CEngineMORV::m_pOSC3_PM,       &CEngineMORV::m_pOSC3_FMA,
    &CEngineMORV::m_pWT1_FRQ_C,     &CEngineMORV::m_pWT1_PM,        &CEngineMORV::m_pWT1_FMA,
    &CEngineMORV::m_pWT1_POS,       &CEngineMORV::m_pWT2_FRQ_C,     &CEngineMORV::m_pWT2_PM,
    &CEngineMORV::m_pWT2_FMA,       &CEngineMORV::m_pWT2_POS,       &CEngineMORV::m_pMIX1_LEVEL,
    &CEngineMORV::m_pMIX2_LEVEL,    &CEngineMORV::m_pMIX3_LEVEL,    &CEngineMORV::m_pMIX4_LEVEL,
    &CEngineMORV::m_pMIX5_LEVEL,    &CEngineMORV::m_pWG_LEVEL,      &CEngineMORV::m_pWG_CUTOFF,
    &CEngineMORV::m_pWG_FEEDBACK,   &CEngineMORV::m_pWG_DRUM,       &CEngineMORV::m_pWS_LEVEL,
    &CEngineMORV::m_pFLT_CUTOFF,    &CEngineMORV::m_pFLT_RESON,     &CEngineMORV::m_pFLT_DRIVE,
    &CEngineMORV::m_pFLT_SHIFT,     &CEngineMORV::m_pAMP_VOL,       &CEngineMORV::m_pAMP_PAN,
    &CEngineMORV::m_pFF1_FRQ,       &CEngineMORV::m_pFF1_RESON,     &CEngineMORV::m_pFF1_LEVEL,
    &CEngineMORV::m_pFF2_FRQ,       &CEngineMORV::m_pFF2_RESON,     &CEngineMORV::m_pFF2_LEVEL,
    &CEngineMORV::m_pFF3_FRQ,       &CEngineMORV::m_pFF3_RESON,     &CEngineMORV::m_pFF3_LEVEL,
    &CEngineMORV::m_pFF_DEPTH,      &CEngineMORV::m_pFLT2_CUTOFF,   &CEngineMORV::m_pFLT2_RESON,
    &CEngineMORV::m_pFLT2_DRIVE,    &CEngineMORV::m_pFLT2_SHIFT,    &CEngineMORV::m_pTERRAIN_CUT,
    &CEngineMORV::m_pTERRAIN_RESON, &CEngineMORV::m_pTERRAIN_MORPH,
};

namespace {

// A random number of the C library: only the construction draws from it (the seeds of the
// voices' own generators among them), never the render thread.
uint32_t randomNumber() { return static_cast<uint32_t>(std::rand()); }

constexpr double kRandScale = 1.0 / 2147483648.0;  // 2^-31
constexpr uint32_t kPhaseMask = 0x1FFFFFF;         // 25-bit oscillator phases

void configureLimiter(CLookAheadLimiter& l, float threshDb, float attackMs, float releaseMs) {
    l.setThresh(threshDb);
    l.setAttack(attackMs);
    l.setRelease(releaseMs);
}

}  // namespace

CEngineMORV::CEngineMORV() {
    // Every member is built by its initialiser (smoothers: value 0, 0.05 s, linear mode off;
    // limiters: the kit's defaults); the part tables and filters join with their classes.
    init();
    useWideVectors(true);
}

CEngineMORV::~CEngineMORV() {
    morv::MainQueue::shared().cancelRealtime(&m_spectralTask);
    _deleteTerrainFilters();
}

void CEngineMORV::init() {
    m_iMaxNumVoices = kVoices;
    iModTicks = 0;
    currentTimbre = 0;
    timbralMode = 0;
    timbralSplitPoint = 60;
    universeIdx = 0;
    rrprog = 0;
    masterConcertPitchDeviation = 0.0f;
    testvalue = 0.0f;
    testflag = false;
    std::memset(faLROut, 0, sizeof faLROut);

    TLParameter.InitTransTables();
    _initSoundTables();

    fftBuffer = nullptr;
    fftBufferIndex = 0;
    for (sPart& part : p) {
        part.cSMPL_MOD_D = 0.03125f;
        part.cSMPL_PITCH_D = 0.0f;
        part.cSMPL_CUTOFF_D = 0.0f;
    }
    std::memset(modSourceProbe, 0, sizeof modSourceProbe);

    seedRandomDraws(randomNumber());
    for (int i = 0; i < kVoices; ++i) {
        iVSVoiceMuteCounter[i] = kVoiceSilent;
        iRandomValue[i] = m_voiceRandom[i].next();
        configureLimiter(limiter[i], -0.5f, 1.0f, 100.0f);
        configureLimiter(filter1Limiter[i], -0.5f, 0.5f, 25.0f);
        configureLimiter(filter2Limiter[i], -0.5f, 0.5f, 25.0f);
        _initVoiceFilters(i);
        _initVintageVoice(i);
    }
    _initMoscVoices();
    for (CLookAheadLimiter& l : ampLimiter) configureLimiter(l, -0.5f, 1.0f, 100.0f);

    oscXSamples = 100;
    oscXTime = 1.0f / 60.0f;
    oscXDelta = SAMPLERATE * (1.0f / 60.0f) / 100.0f;
    oscSampletick = 0.0f;
    nextBucket = false;
    fractionalBucket = 0.0f;
    totalRetraceTicks = 0;
    moduleOutBufferTick = 0;
    moduleOutTick = 0;
    readBufferNo = 1;
    m_iNewVoice = 0;
    m_iLastVoice = 0;

    fModTimeIncr = 32000.0f / SAMPLERATE;
    fModDelta = 0.03125f;
    m_fTimeMultiplier = 1.0f;
    fK_EPSILON = 1e-12f;

    for (CParam* group : {m_pPITCHBEND, m_pPITCHBENDMOD}) {
        for (int k = 0; k < 32; ++k) {
            group[k].setTime(0.05f);
            group[k].m_bAltInterpolation = false;
        }
    }
    for (CParam* c : {&m_pMODWHEEL[0], &m_pMODWHEEL[1], &m_pBREATH, &m_pEXPRESSION}) {
        c->setTime(0.05f);
        c->m_bAltInterpolation = false;
    }

    _createTerrainFilters();

    // Spread values of polyphonic notes: a random walk in -1..1 that moves by at least a
    // quarter of the range from one note to the next.
    double g = randomNumber() * kRandScale;
    for (float& value : polyVariationValue) {
        value = static_cast<float>(g);
        g = g + 0.5 + 0.5 * (randomNumber() * kRandScale);
        if (g > 1.0) g -= 2.0;
    }

    initState(-1);
}

void CEngineMORV::setEngine(CEngine* engine) {
    m_pEngine = engine;
    _connectArpeggiators();
}

// ---------------------------------------------------------------- voices

void CEngineMORV::seedRandomDraws(uint32_t seed) {
    morv::RandomDraws seeds;
    seeds.seed(seed);
    for (morv::RandomDraws& r : m_partRandom) r.seed(seeds.next());
    for (morv::RandomDraws& r : m_voiceRandom) r.seed(seeds.next());
}

void CEngineMORV::resetVoice(int i) {
    iVSVoiceMuteCounter[i] = kVoiceSilent;
    morv::RandomDraws& random = m_voiceRandom[i];
    iRandomValue[i] = random.next();
    iRandomValue1[i] = random.next();
    iRandomValue2[i] = random.next();
    iRandomValue3[i] = random.next();

    m_bWaveguideRan[i] = true;  // whatever the lines hold now, a reset leaves them silent
    _clearWaveguideLines(i);

    vi[i] = sVoiceI{};
    vii[i] = sVoiceII{};

    // Random start phases, so that voices of a chord do not start in lockstep.
    sVoiceII& w = vii[i];
    for (int32_t* phase :
         {&w.cOSC1_PHASE, &w.cOSC2_PHASE, &w.cOSC3_PHASE, &w.cWT1_PHASE, &w.cWT2_PHASE, &w.cOSC1_PHASE1,
          &w.cOSC1_PHASE2, &w.cOSC1_PHASE3, &w.cOSC1_PHASE4, &w.cOSC1_PHASE5, &w.cOSC1_PHASE6}) {
        *phase = static_cast<int32_t>(random.next() & kPhaseMask);
    }
    for (int32_t& phase : w.cOSC808_PHASE) phase = static_cast<int32_t>(random.next() & kPhaseMask);

    _clearPressureOfCurrentPair();
}

void CEngineMORV::initState(int pair) {
    _outsideRender([this, pair] { _initStateNow(pair); });
}

void CEngineMORV::_initStateNow(int pair) {
    for (int i = 0; i < kVoices; ++i) {
        const int slot = vi[i].cTIMBRE;
        if (pair < 0 || slot == pair || slot == pair + 1 || iVSVoiceMuteCounter[i] != 0) resetVoice(i);
    }
    // Silenced voices leave nothing fading.
    if (pair < 0) {
        _clearCutVoices(0, kParts);
    } else {
        _clearCutVoices(pair, 2);
    }
    if (pair >= 0) return;

    for (sVoiceI& v : vi) {
        v.cADSR1_I = v.cADSR2_I = v.cADSR3_I = v.cADSR4_I = 0.0f;
        v.cADSR1_ZVAL_I = v.cADSR2_ZVAL_I = v.cADSR3_ZVAL_I = v.cADSR4_ZVAL_I = 0.0f;
        v.cADSR1_PHASE_I = v.cADSR2_PHASE_I = v.cADSR3_PHASE_I = v.cADSR4_PHASE_I = 3;
    }
    // The second call wins, so the voices start from the second part's first levels.
    initMEG(rrprog);
    initMEG(rrprog + 1);
    masterVolume = 1.0f;
    masterMute = 1.0f;
    _initArpsAndEffectStates();
}

void CEngineMORV::initMEG(int slot) {
    if (slot < 0 || slot >= kParts) return;
    const sPart& part = p[slot];
    for (int i = 0; i < kVoices; ++i) {
        sVoiceI& v = vi[i];
        v.cEG1_V_I = part.cENV1_LEVEL[0];
        v.cEG2_V_I = part.cENV2_LEVEL[0];
        v.cEG3_V_I = part.cENV3_LEVEL[0];
        v.cEG4_V_I = part.cENV4_LEVEL[0];
        v.cEG1_O_I = v.cEG2_O_I = v.cEG3_O_I = v.cEG4_O_I = 0.0f;
        v.cEG_CURSEG_I = v.cEG_MODTICK_I = v.cEG_MODTICKS_I = v.cEG_MODTICKE_I = 0;
        v.cEG2_CURSEG_I = v.cEG2_MODTICKS_I = v.cEG2_MODTICKE_I = 0;
        v.cEG3_CURSEG_I = v.cEG3_MODTICKS_I = v.cEG3_MODTICKE_I = 0;
        v.cEG4_CURSEG_I = v.cEG4_MODTICKS_I = v.cEG4_MODTICKE_I = 0;
        vii[i].cMEG1_OUT = vii[i].cMEG2_OUT = vii[i].cMEG3_OUT = vii[i].cMEG4_OUT = 0.0f;
    }
}

void CEngineMORV::setAllImmediate(int part) {
    for (int t = 0; t < kTimbres; ++t) {
        for (SmootherPair pair : kSmoothedControls) {
            CParam& c = (this->*pair)[t];
            c.m_fCurrentValue = c.m_fValue;
        }
        for (CParam& c : m_pMX_AMOUNT[t]) c.m_fCurrentValue = c.m_fValue;
        for (CParam* c : {&m_pWG_DETUNE[t], &m_pCROSSFADE[t], &m_pAMP_OVERDRIVE[t]})
            c->m_fCurrentValue = c->m_fValue;
    }
    for (int v = 0; v < kVoices; ++v)
        if (part < 0 || voiceInPairOf(v, part)) vi[v].cAMP_PAN_SMOOTHED = 0.5f;
}

void CEngineMORV::seamlessSwitch() {
    // Every whole sound (library, host preset, state, random) arrives through this switch: the
    // sound of the last program change is gone, so the same program must load again.
    if (m_pEngine) m_pEngine->lastMIDIProgramChange = -1;
    _outsideRender([this] {
        rrprog = (rrprog + 2) % 4;
        _initStateNow(rrprog);
    });
}

// ---------------------------------------------------------------- rate and block

template <typename F>
void CEngineMORV::forEachSmoother(F&& f) {
    for (int t = 0; t < kTimbres; ++t) {
        for (SmootherPair pair : kSmoothedControls) f((this->*pair)[t]);
        for (CParam& c : m_pMX_AMOUNT[t]) f(c);
        for (CParam* c :
             {&m_pMODWHEEL[t], &m_pOSC808_PM2[t], &m_pWG_DETUNE[t], &m_pCROSSFADE[t], &m_pOSC808_MORPH[t],
              &m_pAMP_OVERDRIVE[t], &m_pOSC808_PM[t], &m_pOSC808_DETUNE[t]}) {
            f(*c);
        }
    }
    f(m_pBREATH);
    f(m_pEXPRESSION);
    for (CParam& c : m_pAFTERTOUCH) f(c);
    for (CParam& c : m_pPITCHBEND) f(c);
    for (CParam& c : m_pPITCHBENDMOD) f(c);
    for (CParam& c : m_pCC74) f(c);
}

void CEngineMORV::updateSamplerate() {
    TLParameter.InitTransTables();
    for (int i = 0; i < kVoices; ++i) {
        _initVoiceFilters(i);
        configureLimiter(limiter[i], -0.5f, 1.0f, 100.0f);
        configureLimiter(filter1Limiter[i], -0.5f, 0.5f, 25.0f);
        configureLimiter(filter2Limiter[i], -0.5f, 0.5f, 25.0f);
    }
    for (CLookAheadLimiter& l : ampLimiter) configureLimiter(l, -0.5f, 1.0f, 100.0f);
    fModTimeIncr = 32000.0f / SAMPLERATE;
    fModDelta = 0.03125f;

    // Everything else that was computed with the old rate follows the new one, so that a
    // synth built at one rate and switched to another behaves as one built at the new rate:
    // the smoothing factors, the oscilloscope's bucket width and the converted values.
    forEachSmoother([](CParam& c) { c.setTime(c.m_fTime); });
    oscXDelta = SAMPLERATE * oscXTime / static_cast<float>(oscXSamples > 0 ? oscXSamples : 100);
    reapplyRateDependentValues();
    // The effect hosts of both buffer pairs: a pair loaded later must not play at the old rate.
    for (int part = 0; part < kParts; ++part) m_Effects[part].updateSamplerate();
}

void CEngineMORV::modtick() {
    const float tempo = _masterClockTempo();
    if (tempo > 0.0f) {
        m_fTimeMultiplier = 120.0f / tempo;
        m_fLFOMultiplier = tempo * 96.0f / 60.0f * 16777216.0f / (SAMPLERATE * 0.03125f);
    }
    _effectHostTempoAndTick(rrprog, tempo);
    _effectHostTempoAndTick(rrprog + 1, tempo);
}
