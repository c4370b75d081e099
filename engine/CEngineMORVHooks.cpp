// The synth's call sites of the parts that join it later. Each function is the one place
// where the synth reaches the named object; until that object exists it does the neutral
// thing (nothing, no value, an empty text), so the synth's own behaviour is complete and
// testable. Completing a part means filling in its functions here.
#include "engine/CEngineMORV.h"

// Wave tables, shaper tables and LFO tables: InitLFOWTables and the global InitWaveShapes,
// then InitWTables and InitWaveShapes of each part's own tables.
void CEngineMORV::_initSoundTables() {}

// Filter primitives: the voice's five oversampling filters init(1); its high-pass shelf
// SetFilter(6, 8.5, 2000, SAMPLERATE, 0) and low-pass shelf SetFilter(6, -11, 500, SAMPLERATE, 0).
void CEngineMORV::_initVoiceFilters(int /*voice*/) {}

// Vintage model: each of the four part models gets initVoice(voice, 60, 0.0).
void CEngineMORV::_initVintageVoice(int /*voice*/) {}

// Macro-oscillator voices: Voice::Init of voice i with an allocator over mosc_buffer[i].
void CEngineMORV::_initMoscVoices() {}

// Terrain filters: init creates one per voice (pTerrain); the destructor deletes them.
void CEngineMORV::_createTerrainFilters() {}
void CEngineMORV::_deleteTerrainFilters() {}

// Note entries: setChannelAftertouch(0, 0), the current pair's pressure to 0.
void CEngineMORV::_clearPressureOfCurrentPair() {}

// Arpeggiators and effect hosts: initState of each.
void CEngineMORV::_initArpsAndEffectStates() {}

// Master clock: the engine's clock tempo m_fTempo.
float CEngineMORV::_masterClockTempo() const { return 0.0f; }

// Effect hosts: the delay's setTempo(tempo), then the host's modtick.
void CEngineMORV::_effectHostTempoAndTick(int /*partSlot*/, float /*tempo*/) {}

// Effect hosts: m_Effects[partSlot].
CIModule* CEngineMORV::effectHost(int /*partSlot*/) { return nullptr; }

// Arpeggiators: arpeggiator k gets the engine, the engine's master clock and timbre k mod 2.
void CEngineMORV::_connectArpeggiators() {}

// Arpeggiators: m_Arpeggiator[partSlot], and its selection operations.
CIModule* CEngineMORV::_arpeggiator(int /*partSlot*/) { return nullptr; }
int CEngineMORV::_arpSetSelectionValue(int /*partSlot*/, int /*id*/, int /*value*/) { return 0; }
int CEngineMORV::_arpGetSelectionValue(int /*partSlot*/, int /*id*/) { return 0; }

// Module graph: the input field of the id gets _getOutputOffset((unsigned)x), then
// _ProcessModules. The raw value (the source number) is already stored.
void CEngineMORV::_setModuleInput(Slots /*s*/, int /*index*/, float /*x*/) {}
// Module graph: recomputes the part's cMUTEMODUL from its inputs.
void CEngineMORV::_ProcessModules(Slots /*s*/) {}
// Module graph: _ModuleInputText of a source number.
const char* CEngineMORV::_moduleInputName(int /*source*/) { return ""; }
// Module graph: the menu title of an input id.
const char* CEngineMORV::_moduleInputTitle(int /*index*/) { return ""; }

// Modulation matrix: MXSetAmount (amount ids, the depth becoming the target of
// m_pMX_AMOUNT[timbre][slot]), MXSelectSource and MXSelectDestination. The raw value is
// already stored.
void CEngineMORV::_setMatrixValue(Slots /*s*/, int /*index*/, float /*x*/) {}
// Modulation matrix: MXSetAmountSourceDest; returns the slot's depth.
float CEngineMORV::_matrixSetAmountSourceDest(Slots /*s*/, int /*slot*/, float /*amount*/,
                                              unsigned /*source*/, unsigned /*destination*/) {
    return 0.0f;
}
// Modulation matrix: MXGetAmountText of a slot.
void CEngineMORV::_matrixAmountText(Slots /*s*/, int /*slot*/, float /*amount*/, char* out) { out[0] = 0; }
// Modulation matrix: MXGetSourceText.
const char* CEngineMORV::_matrixSourceName(int /*source*/) { return ""; }
// Modulation matrix: "%s >>> %s" of the slot's source name ("no source") and destination label.
void CEngineMORV::_matrixAmountLabel(Slots /*s*/, int /*slot*/, char* out) { out[0] = 0; }
// Modulation matrix: the menu title of a slot's source id.
const char* CEngineMORV::_matrixSourceTitle(int /*slot*/) { return ""; }

// Shaper tables: row 0 TLShapes.iSHBaseCustom, rows 1..15 TLShapes.iSHBase[row]; a null
// table leaves cWS1_SHBASE_PTR unchanged.
void CEngineMORV::_selectShaperTable(Slots /*s*/, int /*row*/) {}
// Shaper tables: CTLShapes::getShapeValue of the part's tables.
float CEngineMORV::_shaperValue(Slots /*s*/, unsigned /*row*/, float /*x*/) { return 0.0f; }

// Wave tables: updateAFSTableA and updateAFSTableB of the part.
void CEngineMORV::_updateSpectralTables(Slots /*s*/) {}

// User wavetables: CWavetable::setVisibleWT(position) of wavetable[oscillator][part].
void CEngineMORV::_setVisibleWavetable(Slots /*s*/, int /*oscillator*/, float /*position*/) {}

// Note entries: oscillator 1's spread detune of one voice.
void CEngineMORV::_setOSC1Spread(int /*voice*/) {}

// Vintage model: the vintage amount of vcm[part].
void CEngineMORV::_setVintageAmount(Slots /*s*/, float /*amount*/) {}

// Macro-oscillator voices: mosc_engine_name[engine].
const char* CEngineMORV::_moscEngineName(int /*engine*/) { return ""; }
