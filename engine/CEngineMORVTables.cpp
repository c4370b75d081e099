// The synth's tables and per-voice filters: building the wave, shaper and LFO tables, setting
// up each voice's oversampling and tilt filters, the terrain filters and the vintage models,
// and the parameter-side operations that select, rebuild or show those tables.
#include <cmath>

#include "dsp/CTLLFOWaves.h"
#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"
#include "engine/FloatToInt.h"

namespace {

// Oscillator 1's six unison copies: detune of each per unit of spread.
constexpr int kSpreadFactors[6] = {2696, 1214, 913, -721, -1301, -2801};
// The spread of note 60 (e^3 / 4), used when the spread does not follow the key.
constexpr double kSpreadAtMiddleC = 5.0213842;

}  // namespace

void CEngineMORV::_initSoundTables() {
    TLLFOWaves.InitLFOWTables();
    ::TLShapes.InitWaveShapes();
    for (sPartTables& tables : partTables) {
        tables.TLWaves.InitWTables();
        tables.TLShapes.InitWaveShapes();
    }
}

void CEngineMORV::_initVoiceFilters(int voice) {
    if (voice < 0 || voice >= kVoices) return;
    for (CIIRFilter* f : {&iir4xShaperIn[voice], &iir4xShaperOut[voice], &iir4xRMIn1[voice],
                          &iir4xRMIn2[voice], &iir4xRMOut[voice]}) {
        f->init(1);
    }
    // The mixer's tilts: a brightening shelf (+8.5 dB above 2 kHz) and a darkening one
    // (-11 dB above 500 Hz).
    highpass[voice].SetFilter(CBiQuad::kHighShelf, 8.5f, 2000.0f, SAMPLERATE, 0.0f);
    lowpass[voice].SetFilter(CBiQuad::kHighShelf, -11.0f, 500.0f, SAMPLERATE, 0.0f);
}

void CEngineMORV::_initVintageVoice(int voice) {
    for (CVCM& model : vcm) model.initVoice(voice, 60, 0.0f);
}

void CEngineMORV::_createTerrainFilters() {
    // init may run again on a built synth: the filters made the first time stay.
    if (!pTerrain) pTerrain = std::make_unique<CTerrainFilter[]>(kVoices);
}

void CEngineMORV::_deleteTerrainFilters() {
    pTerrain.reset();
}

void CEngineMORV::_selectShaperTable(Slots s, int row) {
    const float* curve = partTables[s.part].TLShapes.shape(row);
    if (!curve) return;
    p[s.part].cWS1_SHBASE_PTR = curve;
    m_iShaperRow[s.part] = row;
}

float CEngineMORV::_shaperValue(Slots s, unsigned row, float x) {
    return partTables[s.part].TLShapes.getShapeValue(row, x);
}

void CEngineMORV::_updateSpectralTables(Slots s) {
    const sPart& part = p[s.part];
    CTLWaves& waves = partTables[s.part].TLWaves;
    waves.RecalcAFS_TableA(part.cAFSPARAM_A, part.cOSC808_CUSTOM_A, part.cOSC808_PARTIAL, part.cOSC808_WAVE_A,
                           part.cOSC808_PRASTER, part.cOSC808_PMTYPS, part.cOSC808_PHASE);
    waves.RecalcAFS_TableB(part.cAFSPARAM_B, part.cOSC808_CUSTOM_B, part.cOSC808_PARTIAL, part.cOSC808_WAVE_B,
                           part.cOSC808_PRASTER, part.cOSC808_PMTYPS, part.cOSC808_PHASE);
}

void CEngineMORV::_updateSpectralTablesOutsideRender(Slots s) {
    if (!m_renderGate || !m_renderGate->insideRenderCall()) {
        _updateSpectralTables(s);
        return;
    }
    m_spectralPending.fetch_or(1u << s.part);
    morv::MainQueue::shared().postRealtime(&m_spectralTask);
}

void CEngineMORV::runSpectralUpdates(void* synth) {
    auto* self = static_cast<CEngineMORV*>(synth);
    const unsigned parts = self->m_spectralPending.exchange(0);
    for (int k = 0; k < kParts; ++k)
        if (parts & (1u << k)) self->_updateSpectralTables({k, k % kTimbres});
}

void CEngineMORV::_setVisibleWavetable(Slots s, int oscillator, float position) {
    if (oscillator < 0 || oscillator > 1) return;
    wavetable[oscillator][s.part].setVisibleWT(position);
}

void CEngineMORV::_setOSC1Spread(int voice) {
    if (voice < 0 || voice >= kVoices) return;
    const sPart& part = p[vi[voice].cTIMBRE & 3];
    _writeOSC1Spread(voice, part.cOSC1_SPREAD, part.cOSC1_PFOLLOW != 0.0f);
}

void CEngineMORV::_writeOSC1Spread(int voice, float amount, bool followKey) {
    if (voice < 0 || voice >= kVoices) return;
    // Following the key, the spread widens by e^(1/20) per semitone; the detunes are phase
    // increments, so they shrink as the rate grows to keep the same beating in Hertz.
    const double spread = !followKey ? amount * kSpreadAtMiddleC
                                     : amount * std::exp(vi[voice].cKB_NOTE_I / 20.0) * 0.25 * 44100.0 /
                                           static_cast<double>(SAMPLERATE);
    int32_t* detune[6] = {&vii[voice].cOSC1_DETUNE1, &vii[voice].cOSC1_DETUNE2, &vii[voice].cOSC1_DETUNE3,
                          &vii[voice].cOSC1_DETUNE4, &vii[voice].cOSC1_DETUNE5, &vii[voice].cOSC1_DETUNE6};
    for (int k = 0; k < 6; ++k) *detune[k] = morv::truncToInt(spread * kSpreadFactors[k]);
}

void CEngineMORV::_setVintageAmount(Slots s, float amount) {
    vcm[s.part].vintage = amount;
}
