#pragma once
// CEngineMORV: the synth. Four part records (two buffer pairs of timbres A and B), 128 voices
// with their control and audio records and per-voice resources, the smoothed controls of both
// timbres, and the parameter model that turns every synth parameter id into the fields the
// control tick and the voice path read.
//
// Buffer pairs: part slots 0/1 and 2/3 each hold timbre A and B of one sound; `rrprog` (0 or
// 2) names the current pair, and the edited part is `rrprog + currentTimbre`. A load fills the
// other pair completely and then switches (`seamlessSwitch`), so voices that still sound keep
// the old records.
//
// The macro-oscillator voices (one per voice) are initialised with the synth and their patch
// is stored with the sound, but the voice path renders none of them.
//
// Tens of megabytes by value (delay lines for 128 voices): allocate it on the heap.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "dsp/CIEffect.h"
#include "dsp/CTLShapes.h"
#include "dsp/CTLWaves.h"
#include "dsp/CWavetable.h"
#include "dsp/mosc/Patch.h"
#include "dsp/mosc/Voice.h"
#include "engine/CAnalogAmp.h"
#include "engine/CBiQuad.h"
#include "engine/CIIRFilter.h"
#include "engine/CIModule.h"
#include "engine/CParam.h"
#include "engine/CIPolyArpeggiator.h"
#include "engine/CModMatrix.h"
#include "engine/CTerrainFilter.h"
#include "engine/CVCM.h"
#include "engine/FO_HPF.h"
#include "engine/RandomDraws.h"
#include "engine/RenderGate.h"
#include "engine/sPart.h"
#include "engine/sVoiceI.h"
#include "engine/sVoiceII.h"
#include "engine/VoiceInputs.h"
#include "platform/core/MainQueue.h"
#include "platform/limiter/LookAheadLimiter.h"

class CEngine;
class CUFile;
class WavetableLoader;
namespace morv {
struct SynthChunk;
struct StoredWavetable;
struct LegacyProgram;
}
namespace morv {
struct VoiceWalk;
}
namespace morv::mod1 {
struct TickContext;
}
struct sSegment;
struct sControlTables;

// The settings of one part's macro-oscillator patch, as the macro-oscillator voice reads them.
using sMoscPatch = mosc::Patch;

class CEngineMORV : public CIModule {
public:
    static constexpr int kVoices = 128;
    static constexpr int kParts = 4;
    static constexpr int kTimbres = 2;
    static constexpr int kMatrixSlots = sPart::kMatrixSlots;
    static constexpr int kWaveguideLength = 8192;
    static constexpr int kWaveguideInputLength = 256;
    static constexpr int kMoscBufferBytes = 16384;
    static constexpr int kScopeSlots = 28;
    static constexpr int kScopeBuckets = 512;
    static constexpr int kProbeSources = 47;
    static constexpr int kFftFrame = 1024;
    static constexpr int kVoiceSilent = 101;  // mute counter of a voice that is not rendered

    // Units of value texts for _PrintValue.
    enum ValueUnit { kUnitPlain = 0, kUnitPercent = 1, kUnitFrequency = 2, kUnitLevel = 3, kUnitTime = 4 };

    CEngineMORV();
    ~CEngineMORV() override;
    CEngineMORV(const CEngineMORV&) = delete;
    CEngineMORV& operator=(const CEngineMORV&) = delete;

    // --- life cycle ---
    void init();
    void setEngine(CEngine* engine);
    // Resets voices: all of them for pair < 0, else those of slots pair and pair + 1 and
    // every silent voice; a sounding voice of the other pair rings on untouched. Runs outside
    // every render call (through the engine's render gate), since a voice reset under the
    // render would be stepped half old, half cleared.
    void initState(int pair);
    void initMEG(int slot);
    // Every smoothed control jumps to its target (after a sound is read into part slot `part`).
    // The voices of that part's pair (of both pairs for -1) start their pan glide anew; those
    // of the other pair ring on as they were.
    void setAllImmediate(int part = -1);
    // Flips the current buffer pair and resets the voices that belonged to it, both outside
    // every render call: a note started between the two would be reset.
    void seamlessSwitch();
    // Follows a change of SAMPLERATE: tables, per-voice filters and limiters, control-tick
    // timing, smoothing factors, and every converted value that depends on the rate.
    void updateSamplerate();
    // Per-block step from the engine: tempo factors, tempo and control ticks of the current
    // pair's effect hosts.
    void modtick() override;

    // --- note and controller entries (CEngineMORVNotes.cpp) ---
    // A voice number is taken modulo the voices in use (voiceCount); a timbre is 0 or 1 of
    // the current pair; channels 0..15 (below 1: every voice of the current pair); notes and
    // velocities 0..127. Out-of-range arguments from MIDI or hosts are dropped or clamped.
    void noteChannelOn(int timbre, int channel, int voice, int note, int velocity, bool legato);
    void noteChannelOff(int voice, int note, int velocity);
    bool isReusable(int /*voice*/) const { return true; }
    void setPedal(bool down);
    void setController(int channel, int controller, float value, bool immediate);
    void setChannelAftertouch(int channel, float value);
    void setPolyAftertouch(int note, float value);
    // bend -1..1: channel 0 by each timbre's bend range, channels 1..15 by the MPE range.
    void setPitchbendFromMIDI(int channel, float bend);
    // The MPE member channels' bend range in semitones (set on the main thread).
    std::atomic<float> mpeBendRange{48.0f};
    // Outside MPE every channel bends by the sound's own range.
    void setPitchbendFromMIDIInSoundRange(int channel, float bend);
    void setPitchbend(int timbre, int channel, float semitones);
    void setPitchbendMod(int timbre, int channel, float bend);
    void setPitchbend(int channel, float semitones);
    // Every voice reset and released.
    void panic();
    // The timbral-mode menu: row = mode * 2 + edited timbre (0..7).
    bool setUITimbralMode(unsigned row);
    unsigned getUITimbralMode() const;
    int getMEGValue(int envelope, int voice, float* level, int* segment, float* fraction) const;
    float _EGTimeToFactor(double t, double ratio) const;
    static float _MIDINoteToSpread(int note);
    bool _restartADSRFromLFO(int slot, int n) const;
    // The edited part's spectrum arrays (0, 1) and custom partials (2, 3); the editor writes
    // into them and then asks for the table to be rebuilt.
    float* getSpectrumData(int k);
    void updateSpectrum(int k);
    void updateAFSTableA();
    void updateAFSTableB();
    // The voices in use, always within 1..128.
    int voiceCount() const;
    // Seeds every voice's and part's generator from one number, so that a phrase played from
    // here sounds the same each time. Not while the synth renders.
    void seedRandomDraws(uint32_t seed);

    // --- voice path (render thread) ---
    // One 32-frame block into out[0] (left) and out[1] (right): the control tick, every
    // sounding voice sample by sample, each part's output stage and effect host, and the sum
    // of the four parts. Timbral mode 3 renders through processMorphMORV.
    void process(float** out);
    void processMORV(float** out);
    // The block after the control tick: every sounding voice from its audio record as it
    // stands, the parts and their sum, the display taps. Tests and the benchmark run it on
    // records prepared by hand.
    void _renderBlock(float** out);
    // Takes this block's table pointers (limiter curves, filter transfer tables, the parts'
    // shaper curves) and the parts' checked module inputs. processMORV does it first; code
    // that runs single steps calls it too.
    void _beginBlockTables();
    // The block's tables and curves alone; each part's inputs then as its first voice renders.
    void _beginBlockCurves();
    // The next two sounding voices after voice `after`, where they may render side by side.
    bool _nextPair(int after, int (&pair)[2]);
    void _takeBlockInputs(int k);
    // The module steps: each advances voice v by one sample; _AMP also takes the sample's
    // position j = 1..32 in the block. Public so that tests and the benchmark can run them
    // on prepared records. A step called without `in` checks the part's input indexes
    // itself; the block render passes them checked once per block.
    void _ENVELOPES(int v);
    void _TERRAIN(int v);
    void _OSC1(int v);
    void _OSC2(int v, const morv::voice::Inputs* in = nullptr);
    void _OSC3(int v, const morv::voice::Inputs* in = nullptr);
    void _WTOSC1(int v, const morv::voice::Inputs* in = nullptr);
    void _WTOSC2(int v, const morv::voice::Inputs* in = nullptr);
    void _MULTIOSC(int v);
    void _TR808(int v);
    void _RM(int v, const morv::voice::Inputs* in = nullptr);
    void _NOISE(int v);
    void _MIX(int v, const morv::voice::Inputs* in = nullptr);
    void _SHAPER(int v, const morv::voice::Inputs* in = nullptr);
    void _WGMorv3(int v, const morv::voice::Inputs* in = nullptr);
    void _FILTER1(int v, const morv::voice::Inputs* in = nullptr);
    void _FILTER2(int v, const morv::voice::Inputs* in = nullptr);
    // The filters in the loop of voices side by side, which knows their part and whether the scope
    // follows the voice.
    void _FILTER1(int v, const morv::voice::Inputs& in, int part, bool followed);
    void _FILTER2(int v, const morv::voice::Inputs& in, int part, bool followed);
    // Filter 1's ladder (four stages or three) and its output limiter, of voices v[0..N) over the
    // block, from their inputs `in`; each sample's outputs go to `sink(i, limited)`, voice g's in
    // lane g (the other lanes 0).
    template <bool kFour, int N, typename Sink>
    void _filter1Ladders(const int (&v)[N], const float* const (&in)[N], Sink& sink);
    // The same for up to four voices v[0..n), one per lane: inputs and limited outputs
    // [sample][lane].
    template <bool kFour>
    void _filter1LadderQuad(const int (&v)[4], int n, const float (&in)[kBlockFrames][4],
                            float (&out)[kBlockFrames][4]);
    // The same for four voices, two pairs, each sample's limited outputs to `sink(i, first,
    // second)`: the first pair's in the low lanes of `first`, the second's in those of `second`.
    template <bool kFour, typename Sink>
    void _filter1LadderPairs(const int (&v)[4], const float (&in)[kBlockFrames][4], Sink& sink);
    // Filter 2 (of a two-section type) and the formant filter, either or both, for up to four
    // voices v[0..n) over the block, one per lane, in one loop: their inputs and what they write
    // as rows [sample][lane]. Filter 2's second and sum inputs come from rows as well or, where
    // null, from its first section's output of the sample.
    struct OutputLanes {
        const float (*filter2In)[4] = nullptr;
        const float (*second)[4] = nullptr;
        const float (*sum)[4] = nullptr;
        const float (*formantIn)[4] = nullptr;
        float filter2Out[kBlockFrames][4], driven[kBlockFrames][4], sub[kBlockFrames][4];
        float formantOut[kBlockFrames][4];
    };
    void _outputLanesQuad(const int (&v)[4], int n, bool filter2, bool formant, OutputLanes& lanes);
    void _FORMANT(int v, const morv::voice::Inputs* in = nullptr);
    void _AMP(int v, int j, const morv::voice::Inputs* in = nullptr);
    // Spectrum display: while on, the voice path fills fftFrame with windowed frames of
    // 1024 samples of the edited part.
    void setSpectrumTap(bool on) { fftBuffer.store(on ? fftFrame : nullptr, std::memory_order_release); }
    // Oscilloscope views say when they show and when they stop. While none shows, nobody reads
    // the scope's taps: the voice it follows renders as any other, beside its neighbours.
    void watchScope(bool on) { m_scopeViews.fetch_add(on ? 1 : -1, std::memory_order_relaxed); }
    // The voice whose taps a shown scope reads, or -1 while no scope shows.
    int _scopeVoice() const { return m_scopeViews.load(std::memory_order_relaxed) > 0 ? m_iLastVoice : -1; }

    // --- control tick (render thread; CEngineMORVControl.cpp and the files of its passes) ---
    // Once per block before any voice renders: smoothing, the voices' control records, LFOs
    // and envelopes, the matrix, and the audio records' ramps for the next 32 samples. The
    // passes are public so that tests and the benchmark can run them one at a time.
    void _modtick();
    void _InterpolateControls(int timbre);
    void probeModSources();
    // Whether the per-voice passes take voice v in this tick (finished voices are skipped).
    bool _tickProcesses(int v) const;
    // The voices the per-voice passes process as their counters stand (see morv::VoiceWalk).
    morv::VoiceWalk _voiceWalk() const;
    // Part to voice, drift, glide, key follow, matrix, level curves (CEngineMORVModulation.cpp).
    void _Modulation1CPP();
    // Part-wide LFOs; per-voice LFOs, ADSRs and product sources (CEngineMORVEnvelopes.cpp).
    void _GlobalLFO();
    void _Modulation2CPP();
    // Pitches and filter coefficients, then the ramps of the audio record (CEngineMORVPrepare.cpp).
    void _Modulation3CPP();
    void _Modulation3CPP(const morv::VoiceWalk& walk);
    void _Modulation4CPP();
    void _Modulation4CPP(const morv::VoiceWalk& walk);
    void _OSC808_OneOsc(int part, sVoiceII* record, int partial, float pitch, float pm);
    // Multi-segment envelopes (CEngineMORVSegments.cpp), then for each voice the random-LFO
    // bounce and the terrain filter, set up by _setTerrain when _preparesTerrain says its part
    // renders one (CEngineMORVPrepare.cpp).
    void _Modulation5CPP();
    void _Modulation5CPP(const morv::VoiceWalk& walk);
    bool _preparesTerrain(int part) const;
    void _setTerrain(int v);
    // The per-voice bodies of the first two passes; the morph passes run them for voices that
    // are not part of a pair.
    void _Modulation1Voice(int n, morv::mod1::TickContext& tick);
    // The accumulators, level multipliers, pressure and bend source a voice starts a tick with.
    void _clearVoiceAccumulators(int n);
    // The stage settings the envelopes of a voice run with in this tick.
    struct sAdsrTimes {
        float delay[4], attack[4], decay[4], release[4];
    };
    static sAdsrTimes _adsrTimesOf(const sPart& part);
    void _Modulation2Voice(int n, const sAdsrTimes& settings, const sControlTables& tables);

    // --- morph modes (CEngineMORVMorphControl.cpp, CEngineMORVMorph.cpp) ---
    // In timbral modes 2 and 3 a note starts a pair: timbre A on an even voice a and timbre B
    // on voice a + 1. The note entry links the two; any later start of either voice unlinks
    // them, so a pair always owns both of its voices. A voice outside a pair (left from
    // another mode, or whose partner was taken) renders alone through the plain path.
    void linkMorphPair(int a);
    void unlinkMorphVoice(int v);
    // A sounding voice about to be started anew while it sounds (stolen): its filters start
    // from rest and its sound stops within a sample. What it gave its part at its last rendered
    // sample (both channels, after its amplifier) then goes on in the part's output and fades
    // out over a few milliseconds, so that the output carries on from where the voice left it
    // instead of stepping. A morph pair gives both of its parts their shares. Call before the
    // start changes the voice's record or its pairing; a silent voice adds nothing. Returns
    // whether it took the voice's morph pair (both of its voices).
    bool fadeOutCutVoice(int v);
    // The B voice of A voice a when the two form a pair within the voices in use, else -1.
    int morphPartner(int a) const;
    // The A voice of B voice b when the two form a pair and the A voice sounds, else -1.
    int morphOwner(int b) const;
    // The wheel's morph position (timbre A's wheel smoother), held to 0..1.
    float _morphPosition() const;
    // Control side: the first two per-voice passes of the morph modes.
    void _MorphModulation1CPP(float w);
    void _MorphModulation2CPP(float w);
    void _MorphSetOSC1Spread(int v, int partner, float w);
    // Audio side (mode 3): one block with every pair rendered as one voice whose output is
    // split between the two parts by equal power.
    void processMorphMORV(float** out, float w);
    void _renderMorphPair(int a, int b, float from, float to);
    void _MorphENVELOPES(int v) { _ENVELOPES(v); }
    void _MorphTERRAIN(int v) { _TERRAIN(v); }
    void _MorphMULTIOSC(int v) { _MULTIOSC(v); }
    void _MorphOSC1(int a, int b, float w);
    void _MorphOSC2(int a, int b, float w);
    void _MorphOSC3(int a, int b, float w);
    void _MorphWTOSC1(int a, int b, float w);
    void _MorphWTOSC2(int a, int b, float w);
    void _MorphRM(int a, int b, float w);
    void _MorphMIX(int a, int b, float w);
    void _MorphSHAPER(int a, int b, float w);
    void _MorphWG(int a, float w);
    void _MorphFILTER1(int voice, int part, float input);
    void _MorphFILTER2(int voice, int part, float input);
    void _MorphFORMANT(int voice, int part, float input);
    void _MorphAMP(int a, int b, float w, int j);

    // --- parameter interface (ids of the edited part) ---
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    // The edited part's value text formatted into the caller's buffer (host threads ask for
    // texts while the editor uses the shared one).
    void writeValueText(int id, char* buf, size_t capacity);
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int incrValue(int id) override;
    const char* getMenuTitle(int id);
    int getMenu(int id);
    int setSelectionValue(int id, int value);
    int getSelectionValue(int id);
    int getSelectionDialog(int id);
    int setMXValue(int id, float amount, unsigned source, unsigned destination);
    float getShapeValue(unsigned row, float x);

    // --- default sound, module graph and matrix (of the edited part unless a part is named) ---
    // A new sound: every voice reset, then both timbres of the current pair get the default
    // sound, and their arpeggiators and effect hosts their defaults.
    void newInstrument();
    // The default sound of the edited part. It starts from a cleared part, so nothing of the
    // sound before survives.
    void initPreset();
    // The defaults of wavetable oscillator 1 and 2 (also used for sounds stored without them).
    void initWT1();
    void initWT2();
    // Gives every matrix slot its fixed destination.
    void initMatrixDestinations();
    // Gives matrix source id `id` the source `source` at amount 0.5 when it has none.
    void initModDefault(int id, int source);
    // initModDefault for every slot with its fill source.
    void initModDefaults();
    // Recomputes the edited part's module graph (cMUTEMODUL).
    void _ProcessModules();
    // True when a matrix slot of part slot `part` has source `source`, an amount other than
    // 0.5 and a destination that is not muted: the envelope modulates something audible.
    bool _isActiveADSR(int part, int source) const;
    // Prints the edited part's module connections ("OSC1 -> kMIX_1_INP").
    void CheckModules(std::FILE* out = stdout);

    // The same operations for timbre 0 (A) or 1 (B) of the current pair. The edited timbre
    // is not switched for other threads to see: the timbre is handed down the call.
    int setTimbreValue(int timbre, int id, float value);
    float getTimbreValue(int timbre, int id);
    const char* getTimbreValueText(int timbre, int id);

    // --- effect hosts (one per part slot) ---
    // The host of a part slot for the engine's routing; null for a slot outside 0..3.
    CIEffect* effectHost(int partSlot);
    // Render thread: the host of a part slot processes the part's block in place (any frame
    // count; a slot outside 0..3 leaves the block alone).
    void _processEffectHost(int partSlot, float** buffers, unsigned frames);
    // Render thread, once per block for each part of the current pair: the tempo to the
    // host's delay, then the host's control tick.
    void _effectHostTempoAndTick(int partSlot, float tempo);

    // --- stored sounds (CEngineMORVChunk.cpp: "SYNT"; CEngineMORVSound.cpp: "MORV") ---
    // A sound is read whole before any of it is applied; one that is missing, cut short or
    // broken changes nothing of the sounding pair. The first int argument is not used.
    int saveMORV(int, CUFile* file);
    int loadMORV(int, CUFile* file, int version);
    // The container of the current sound: both timbres with their arpeggiators and effect
    // hosts, the timbral settings, tempo and shuffle, and timbre B's name and folder.
    int save(CUFile* file) override;
    using CIModule::load;
    int load(CUFile* file, int version);
    int loadTimbreA(CUFile* file, int version);
    int loadTimbreB(CUFile* file, int version);
    // Timbre B's name and folder as a container gives them; not stored: take timbre A's.
    struct TimbreBNames {
        bool stored = false;
        std::string name;
        std::string folder;
    };
    bool saveSound(CUFile& file, const std::string& nameB, const std::string& folderB);
    // Reads a sound into the other buffer pair, then makes it current; `beforeSwitch` runs
    // once the new pair is complete, right before the switch.
    bool loadSound(CUFile& file, int version, TimbreBNames& namesB,
                   const std::function<void()>& beforeSwitch = {});
    // Reads a container's first timbre into timbre 0 (A) or 1 (B) of the current pair.
    bool loadTimbre(CUFile& file, int version, int timbre);
    // Programs of the desktop predecessor (CEngineMORVLegacy.cpp). loadOrgPreset takes a
    // legacy preset file from its start (the version argument is not used) and makes its
    // program the whole sound: timbre A, and timbre B as a copy, in the other buffer pair,
    // timbral mode single; `beforeSwitch` runs right before the pairs switch. A file that is
    // not such a preset, or is cut short, changes nothing and returns false.
    bool loadOrgPreset(CUFile* file, int version, const std::function<void()>& beforeSwitch = {});
    // The same program into timbre 0 (A) or 1 (B) of the current pair only.
    bool loadOrgPresetIntoTimbre(CUFile& file, int timbre);
    // One program from the stream's position (a preset's, or the next of a bank), made the
    // whole sound as above; `program` numbers it in the log. 0 when the stream holds less than
    // a whole program (nothing changed), else 1.
    int _loadLegacyPreset(CUFile* file, int program, const std::function<void()>& beforeSwitch = {});
    // The arpeggio file items ("ARP " and "ARPG") of the edited part's arpeggiator.
    bool saveArpeggio(CUFile* file);
    bool loadArpeggio(CUFile* file, int version);
    CIPolyArpeggiator* arpeggiatorOf(int partSlot);

    // --- value texts (each writes at most kTextSize bytes into buf) ---
    static void _PrintValue(float v, ValueUnit unit, char* buf);
    static void _FineTuneText(float c, char* buf);
    // Ticks (96 per quarter) of the note length with index int(x + 0.4); with buf, its name
    // padded to seven characters.
    static int _PPQTime(float x, char* buf);
    static void _OSCWaveText(unsigned n, char* buf);
    static void _LFOWaveText(unsigned n, char* buf);
    static void _LFOSyncText(unsigned n, char* buf);
    static const char* filterTypeName(int type);
    static const char* formantTypeName(int type);
    static const char* terrainTypeName(int type);

    // --- members, in the order the synth has always kept them ---
    char m_Name[34] = {};
    char m_SourceName[4][32] = {};
    sPart p[kParts];
    struct {
        int32_t cPART_SUSTAIN = 0;
    } pii;
    sVoiceI vi[kVoices] = {};
    sVoiceII vii[kVoices] = {};
    sVoiceI global_vi[kParts] = {};
    // Oscillator and shaper tables of each part slot. The render side takes their pointers
    // afresh every block (rebuilds publish new tables while voices play).
    struct sPartTables {
        CTLWaves TLWaves;
        CTLShapes TLShapes;
    };
    sPartTables partTables[kParts];
    // Per-voice filters of the voice path: the terrain filters (created by init), the mixer's
    // tilt shelves, the high-passes of filter type 8 and the oversampling filters around the
    // shaper and the ring modulator.
    std::unique_ptr<CTerrainFilter[]> pTerrain;
    CBiQuad highpass[kVoices];
    CBiQuad lowpass[kVoices];
    FO_HPF hpfilter[kVoices];
    FO_HPF hpfilter2[kVoices];
    CIIRFilter iir4xShaperIn[kVoices];
    CIIRFilter iir4xShaperOut[kVoices];
    CIIRFilter iir4xRMIn1[kVoices];
    CIIRFilter iir4xRMIn2[kVoices];
    CIIRFilter iir4xRMOut[kVoices];
    // User wavetables of wavetable oscillators 1 and 2 per part slot.
    CWavetable wavetable[2][kParts];
    CAnalogAmp analogStage[kParts];
    CVCM vcm[kParts];
    CLookAheadLimiter limiter[kVoices];
    CLookAheadLimiter ampLimiter[2];
    CLookAheadLimiter filter1Limiter[kVoices];
    // Where filters run four voices side by side, the limiters of the lanes of no voice: they
    // hear silence, and nothing reads them.
    CLookAheadLimiter m_spareLimiters[3];
    CLookAheadLimiter filter2Limiter[kVoices];
    // One macro-oscillator voice per synth voice, each with its own row of work memory. The
    // rows are read as floats and as 16-bit cells, so they are aligned for both.
    mosc::Voice mosc_voice[kVoices];
    alignas(16) uint8_t mosc_buffer[kVoices][kMoscBufferBytes] = {};
    // Kept for a voice render step; nothing writes or reads them yet.
    mosc::Frame mosc_output[kVoices][32];
    mosc::Modulations mosc_modulations[kVoices];
    sMoscPatch mosc_patch[kParts];
    CIPolyArpeggiator m_Arpeggiator[kParts];
    // The effect host of each part slot. About 9 MB each, so they live on the heap: built
    // once with the synth and never freed or moved while it renders.
    const std::unique_ptr<CIEffect[]> m_Effects = std::make_unique<CIEffect[]>(kParts);

    int currentTimbre = 0;
    int timbralMode = 0;
    int timbralSplitPoint = 60;
    int universeIdx = 0;
    int rrprog = 0;
    int m_iNearestPoint = 0;
    int m_iNewVoice = 0;
    int m_iLastVoice = 0;
    float m_morphFrom = -1.0f;  // the pair morph's position at the end of the last block; render thread
    std::atomic<int> m_scopeViews{0};  // oscilloscope views showing (see watchScope)
    int m_iMaxNumVoices = kVoices;
    int polyNoteNumber = 0;
    float polyVariationValue[16] = {};
    float cpu_load = 0.0f;
    float testvalue = 0.0f;
    bool testflag = false;

    // Smoothed controls, one per timbre slot; the control tick copies each current value
    // into the part field of the same name.
    CParam m_pOSC1_FRQ_C[2], m_pOSC1_PM[2], m_pOSC1_FMA[2];
    CParam m_pOSC2_FRQ_C[2], m_pOSC2_PM[2], m_pOSC2_FMA[2];
    CParam m_pOSC3_FRQ_C[2], m_pOSC3_PM[2], m_pOSC3_FMA[2];
    CParam m_pWT1_FRQ_C[2], m_pWT1_PM[2], m_pWT1_FMA[2], m_pWT1_POS[2];
    CParam m_pWT2_FRQ_C[2], m_pWT2_PM[2], m_pWT2_FMA[2], m_pWT2_POS[2];
    CParam m_pMIX1_LEVEL[2], m_pMIX2_LEVEL[2], m_pMIX3_LEVEL[2], m_pMIX4_LEVEL[2], m_pMIX5_LEVEL[2];
    CParam m_pWG_LEVEL[2], m_pWG_CUTOFF[2], m_pWG_FEEDBACK[2], m_pWG_DRUM[2];
    CParam m_pWS_LEVEL[2];
    CParam m_pFLT_CUTOFF[2], m_pFLT_RESON[2], m_pFLT_DRIVE[2], m_pFLT_SHIFT[2];
    CParam m_pAMP_VOL[2], m_pAMP_PAN[2];
    CParam m_pFF1_FRQ[2], m_pFF1_RESON[2], m_pFF1_LEVEL[2];
    CParam m_pFF2_FRQ[2], m_pFF2_RESON[2], m_pFF2_LEVEL[2];
    CParam m_pFF3_FRQ[2], m_pFF3_RESON[2], m_pFF3_LEVEL[2];
    CParam m_pFF_DEPTH[2];
    CParam m_pFLT2_CUTOFF[2], m_pFLT2_RESON[2], m_pFLT2_DRIVE[2], m_pFLT2_SHIFT[2];
    CParam m_pTERRAIN_CUT[2], m_pTERRAIN_RESON[2], m_pTERRAIN_MORPH[2];
    CParam m_pMX_AMOUNT[2][kMatrixSlots];
    CParam m_pMODWHEEL[2], m_pOSC808_PM2[2], m_pWG_DETUNE[2], m_pCROSSFADE[2];
    CParam m_pOSC808_MORPH[2], m_pAMP_OVERDRIVE[2], m_pOSC808_PM[2], m_pOSC808_DETUNE[2];
    CParam m_pBREATH, m_pEXPRESSION;
    CParam m_pAFTERTOUCH[kVoices];
    CParam m_pPITCHBEND[32], m_pPITCHBENDMOD[32];  // index timbre * 16 + channel
    CParam m_pCC74[kVoices];

    // The 50 smoothed part controls, in the order the control tick steps them.
    using SmootherPair = CParam (CEngineMORV::*)[2];
    static const SmootherPair kSmoothedControls[50];

    uint32_t iModTicks = 0;
    float fModDelta = 0.03125f;
    float fModTimeIncr = 0.0f;  // milliseconds per control tick
    float m_fTimeMultiplier = 1.0f;
    float m_fLFOMultiplier = 0.0f;
    int iVSVoiceMuteCounter[kVoices] = {};
    uint32_t iRandomValue[kVoices] = {};
    uint32_t iRandomValue1[kVoices] = {};
    uint32_t iRandomValue2[kVoices] = {};
    uint32_t iRandomValue3[kVoices] = {};
    // Each voice's random draws (start phases, spreads, random LFOs, noise seeds), and each
    // part's for its shared LFOs; seeded once at construction.
    morv::RandomDraws m_voiceRandom[kVoices];
    morv::RandomDraws m_partRandom[kParts];
    // The factor each envelope stage (attack, decay, release) of a voice last computed, with the
    // stage time and control rate it came from. A stage time rarely changes from tick to tick,
    // and its factor costs a pow and an exp: the envelopes compute it again only on a change.
    struct sStageFactorMemo {
        float time = 0.0f;
        float rate = -1.0f;  // no control rate is negative: a fresh memo never matches
        float factor = 0.0f;
    };
    sStageFactorMemo m_stageFactorMemo[kVoices][4][3] = {};
    float fPinkBuf1[kVoices] = {}, fPinkBuf2[kVoices] = {}, fPinkBuf3[kVoices] = {};
    float fPinkBuf4[kVoices] = {}, fPinkBuf5[kVoices] = {}, fPinkBuf6[kVoices] = {};
    float faLROut[kParts][2][32] = {};
    float fLeftOut = 0.0f, fRightOut = 0.0f, fLeftOutFX = 0.0f, fRightOutFX = 0.0f;
    float WG1DelayLine[kVoices][kWaveguideLength] = {};
    float WG2DelayLine[kVoices][kWaveguideLength] = {};
    float WG3DelayLine[kVoices][kWaveguideLength] = {};
    float WGInputDelay[kVoices][kWaveguideInputLength] = {};
    // Whether a voice's strings have run since their delay lines were last cleared: lines that
    // never ran are still silent, and clearing them again would cost 97 KB of writes per note.
    bool m_bWaveguideRan[kVoices] = {};
    bool sustainPedal = false;
    bool m_bKeyAlt[kParts] = {};
    CModMatrix mmx;
    float rawprogram[kParamCount] = {};
    float fK_EPSILON = 1e-12f;
    float masterVolume = 1.0f;
    float masterMute = 1.0f;
    int64_t randomValue = 0;
    float masterConcertPitchDeviation = 0.0f;
    CEngine* m_pEngine = nullptr;
    // The engine's render gate; none (a synth of its own, rendered by its caller): voice resets
    // run at once.
    morv::RenderGate* m_renderGate = nullptr;
    // Reads the wavetable files a loaded sound names; none: the paths are recorded only.
    WavetableLoader* m_pWavetableLoader = nullptr;
    char sLabelText[kTextSize] = {};
    float buffer_left[kVoices] = {};
    float buffer_right[kVoices] = {};

    // Oscilloscope capture of the followed voice.
    bool oscSync = false;
    int oscXSamples = 100;
    float oscXTime = 1.0f / 60.0f;
    float oscSampletick = 0.0f;
    int oscSampletickInt = 0;
    float oscXDelta = 0.0f;
    bool nextBucket = false;
    float fractionalBucket = 0.0f;
    int totalRetraceTicks = 0;
    int moduleOutBufferTick = 0;
    int moduleOutTick = 0;
    int readBufferNo = 1;
    float moduleOutBuffer[2][kScopeSlots][kScopeBuckets] = {};
    float moduleOutBucket[kScopeSlots] = {};

    float modSourceProbe[kProbeSources] = {};
    // Spectrum tap: the synth owns the frame; fftBuffer points at it while a spectrum
    // display listens and is null otherwise. Displays only read.
    float fftFrame[kFftFrame] = {};
    std::atomic<float*> fftBuffer{nullptr};
    float inpBuffer[kFftFrame] = {};
    int fftBufferIndex = 0;
    // The raw value of every id per part slot: the source of getValue and of stored sounds.
    // (Deliberately hides the module base's single row.)
    float iparam[kParts][kParamCount] = {};
    float outputBuffer[2][32] = {};

    // Whether the voice path and the control tick's passes run their builds for processors with
    // AVX2: on from the start where the processor has it. Both builds render bit for bit the same;
    // tests switch between them. Returns whether the AVX2 build is now in use. Not while a block
    // renders.
    bool useWideVectors(bool on);
    bool wideVectors() const { return m_wideVectors; }
    // Whether the voices of part slot k render the block's sources (oscillators to mixer) over
    // the whole block before its shaper, waveguide, filters and amplifier, as the part's routing
    // allows when the last block began; the output is the same either way. On unless a test
    // turns it off to compare with the sample-by-sample loops. Not while a block renders.
    bool splitsBlock(int k) const { return m_block.inputs[k & 3].splitsBlock; }
    // And whether, split so, filter 1's ladder runs over the block before its output limiter.
    bool limitsFilter1Block(int k) const { return m_block.inputs[k & 3].limitsFilter1Block; }
    bool ampFollowsLadder(int k) const { return m_block.inputs[k & 3].ampFollowsLadder; }
    // And whether, split so, the shapers and the ring modulators of voices that render alone run
    // side by side.
    bool shapesInLanes(int k) const { return m_block.inputs[k & 3].shaperLanes; }
    bool ringModulatesInLanes(int k) const { return m_block.inputs[k & 3].ringLanes; }
    bool laddersInLanes(int k) const { return m_block.inputs[k & 3].ladderLanes; }
    bool filter2InLanes(int k) const { return m_block.inputs[k & 3].filter2Lanes; }
    bool formantInLanes(int k) const { return m_block.inputs[k & 3].formantLanes; }
    // And whether the sources of the default sound's modules run module by module.
    bool sourcesInRows(int k) const { return m_block.inputs[k & 3].sourcesInRows; }
    // How many times in the last block two pairs of voices ran their ladders as one.
    int pairsTogether() const { return m_block.pairsTogether; }
    void useSplitBlocks(bool on) { m_splitBlocks = on; }

private:
    bool m_wideVectors = false;
    bool m_splitBlocks = true;
    // The control tick's per-voice passes, each built twice from one body as the voice path's
    // loops are: for the baseline x86-64, and for AVX2 with every call of the body inlined
    // (three-operand vector instructions, fewer register copies: about 9 % fewer instructions).
    // No FMA: both builds must tick the same bits. The passes' public names pick by m_wideVectors.
    // Each walk of the voices is built twice again: for a range of voices that all tick, without
    // asking each its counter, and for any other (see morv::VoiceWalk).
    void _Modulation1Body();
    void _Modulation1Wide();
    void _Modulation2Body();
    void _Modulation2Wide();
    template <bool kEveryVoice>
    void _Modulation2Walk(int begin, int end);
    void _Modulation3Body(const morv::VoiceWalk& walk);
    void _Modulation3Wide(const morv::VoiceWalk& walk);
    template <bool kEveryVoice>
    void _Modulation3Walk(int begin, int end);
    void _Modulation4Body(const morv::VoiceWalk& walk);
    void _Modulation4Wide(const morv::VoiceWalk& walk);
    template <bool kEveryVoice>
    void _Modulation4Walk(int begin, int end);
    void _Modulation5Body(const morv::VoiceWalk& walk);
    void _Modulation5Wide(const morv::VoiceWalk& walk);
    template <bool kEveryVoice>
    void _Modulation5Walk(int begin, int end);
    // --- steps of a voice start and release (CEngineMORVNotes.cpp) ---
    void _startEnvelopeLevels(int v, const sPart& part, int first);
    void _clearVoiceHistory(int v, const sPart& part);
    void _markFiltersStale(int v);
    void _syncLfoPhases(int v, const sPart& part);
    void _clearEnvelopeSegments(int v);
    void _triggerAdsrs(int v, int slot, bool legato);
    void _setKeyValues(int v, int slot, int channel, int note, int velocity, bool legato);
    void _startFreshVoice(int v, int timbre, const sPart& part, int channel, bool keysync);
    void _setWaveguideCoefficients(int v, int note);
    void _clearWaveguide(int v);
    void _clearWaveguideLines(int v);
    void _followNoteInScope(int note);
    void _releaseEnvelopes(int v);
    void _MIDIPartSustainOff();
    bool _voiceOnChannel(int v, int channel) const;
    void _setChannelTarget(CParam* perTimbre, int timbre, int channel, float target);

    // Where a parameter operation acts: the part record and raw row, and the timbre slot of
    // the smoothers.
    struct Slots {
        int part;
        int timbre;
    };
    Slots editedSlots() const { return {currentTimbre + rrprog, currentTimbre}; }
    Slots timbreSlots(int timbre) const { return {timbre + rrprog, timbre}; }

    int _setValue(Slots s, int id, float x);
    float _getValue(Slots s, int id);
    const char* _getValueText(Slots s, int id);

    // Applies the rule of a synth id to a value whose raw copy is already stored.
    void applyRule(Slots s, int index, float x);
    bool applyPitchRule(Slots s, int index, float x);
    bool applyOscillatorRule(Slots s, int index, float x);
    bool applyWavetableOscRule(Slots s, int index, float x);
    bool applyMixerShaperWaveguideRule(Slots s, int index, float x);
    bool applyFilterRule(Slots s, int index, float x);
    bool applyAmpAndSpectralRule(Slots s, int index, float x);
    bool applyModulatorRule(Slots s, int index, float x);
    bool applyVoiceAndPatchRule(Slots s, int index, float x);
    void setLfoRate(Slots s, int lfo, float x);
    void setFilterType(Slots s, int filter, float x);
    void setFormantType(Slots s, float x);

    void writeText(Slots s, int index, char* out);
    void writeOscPitchText(Slots s, int osc, float raw, char* out) const;

    // Voice-state resets that parameter changes of part slot `part` ask for, of the voices of
    // that part's buffer pair.
    void _ResetFilter(int part);
    void _ResetFilter2(int part);
    void _ResetFF(int part);
    void clearWaveguideMemories(int part);
    bool voiceInPairOf(int voice, int part) const;
    void resetVoice(int voice);
    void _initStateNow(int pair);
    template <typename F>
    void _outsideRender(F&& work) {
        if (m_renderGate) {
            m_renderGate->run(work);
        } else {
            work();
        }
    }

    // Follows a rate change for the converted values of the rate-dependent ids.
    void reapplyRateDependentValues();
    template <typename F>
    void forEachSmoother(F&& f);

    // --- voice path internals ---
    // Table pointers of the current block (see _beginBlockTables).
    struct sBlockTables {
        const float* filterLimiter = nullptr;
        const float* outputLimiter = nullptr;
        const sSegment* lp6dBA = nullptr;
        const sSegment* lp6dBB = nullptr;
        const sSegment* reson24cc = nullptr;
        const sSegment* reson18cc = nullptr;
        const float* shaper[kParts] = {};
        // The parts' module inputs, checked for the block (a bit per part in `inputsTaken`).
        morv::voice::Inputs inputs[kParts] = {};
        unsigned inputsTaken = 0;
        // How many times two pairs of voices ran their ladders together (see renderPairs).
        int pairsTogether = 0;
    };
    sBlockTables m_block;
    // Shaper curve row of each part (0 the editable curve), -1 until one is selected. The
    // editable curve is republished by every rebuild, so it is looked up again each block.
    int m_iShaperRow[kParts] = {-1, -1, -1, -1};

    // Renders up to 32 samples of voice v into its part's buffers.
    void _renderVoice(int v);
    // After the voices: each part's output stage and effect host, the sum into out, the
    // display taps (the edited part, or with showAllParts the sum).
    void _finishBlock(float** out, bool showAllParts);
    // Shared pieces of the plain and the morph steps.
    float _overdrive(float x, float od) const;
    float _ringModulate(int v, float a, float b, bool amplitude);
    void _mixInputs(int v, const float (&in)[5]);
    void _shapeOversampled(int v, float x, float tiny, const float* curveA, const float* curveB,
                           float weightB);
    void _waveguideStep(int v, float x, bool damper, bool ownOutput, float selected, bool threeStrings);
    void _filter1Step(int v, const sPart& part, float input, bool nanGuard);
    void _filter2Step(int v, const sPart& part, float input, bool nanGuard);
    void _formantStep(int v, int type, float x);
    // One wavetable oscillator (0 or 1) of a pair.
    void _morphWavetableOsc(int a, int b, float w, int osc);
    // One flag per pair of voices (2k, 2k + 1): set while they sound as a morph pair.
    bool m_bMorphPair[kVoices / 2] = {};
    // The outputs of voices cut short (see fadeOutCutVoice), per part and channel: the note
    // entries (on any thread) add to m_cutIn and raise m_cutPending; the render thread moves
    // them into m_cutFade, which it adds to the part's output and fades. Nothing to fade costs
    // the render thread one test a block.
    std::atomic<float> m_cutIn[kParts][2] = {};
    std::atomic<bool> m_cutPending{false};
    float m_cutFade[kParts][2] = {};
    bool m_cutFading = false;
    void _addCutVoiceOutput(int part, float left, float right);
    void _fadeCutVoices();
    void _clearCutVoices(int first, int count);
    // Oscilloscope of the followed voice: time base, capture of a slot, frame advance.
    void _scopeTimeBase();
    void _scopeCapture(int slot, float value) {
        if (!nextBucket) {
            moduleOutBucket[slot] += value;
            return;
        }
        _scopeCloseBucket(slot, value);
    }
    void _scopeCloseBucket(int slot, float value);
    float m_fBucketWidth = 1.0f;  // samples per bucket of the bucket being closed
    void _scopeFrameAdvance();
    // Spectrum tap: one sample of the edited part (left + right).
    void _spectrumTap(float sample);
    // Syncs the slaves of oscillator 1 at its wrap (new phase n, increment inc).
    void _syncSlaves(int v, uint32_t n, int32_t inc);
    // The two wavetable oscillators (0 and 1).
    void _wavetableOsc(int v, int osc, const morv::voice::Inputs* in);

    // --- call sites into the synth's other modules ---
    // Control tick of the synth: modulation and per-block smoothing of every voice, run at
    // the start of each block.
    void _controlTick();
    // Builds the global LFO and shaper tables and each part's wave and shaper tables.
    void _initSoundTables();
    // Initialises a voice's oversampling filters and sets its shelving filters
    // (high-pass 6/8.5/2000, low-pass 6/-11/500 at SAMPLERATE).
    void _initVoiceFilters(int voice);
    // Starts a voice of each part's vintage model (initVoice(voice, 60, 0.0)).
    void _initVintageVoice(int voice);
    // Initialises each macro-oscillator voice over its row of mosc_buffer.
    void _initMoscVoices();
    // Creates the 128 terrain filters (pTerrain).
    void _createTerrainFilters();
    // Deletes the terrain filters again.
    void _deleteTerrainFilters();
    // Sets the pressure of the current pair's voices to 0 (setChannelAftertouch(0, 0)).
    void _clearPressureOfCurrentPair();
    // Resets each arpeggiator's and each effect host's running state.
    void _initArpsAndEffectStates();
    // The master clock's tempo in BPM; 0 (no tempo) until the clock exists.
    float _masterClockTempo() const;
    // Gives each arpeggiator the engine, its clock and its timbre.
    void _connectArpeggiators();
    // The arpeggiator of a part slot, which answers sub-13 ids; null until it exists.
    CIModule* _arpeggiator(int partSlot);
    int _arpSetSelectionValue(int partSlot, int id, int value);
    int _arpGetSelectionValue(int partSlot, int id);
    // Module inputs: stores the output index of a source number and recomputes the module
    // graph; the name of a source number; the title of an input's menu.
    void _setModuleInput(Slots s, int index, float x);
    void _ProcessModules(Slots s);
    static const char* _moduleInputName(int source);
    static const char* _moduleInputTitle(int index);
    // Matrix slots: applies an amount, source or destination id; depth of setMXValue; texts.
    void _setMatrixValue(Slots s, int index, float x);
    float _matrixSetAmountSourceDest(Slots s, int slot, float amount, unsigned source, unsigned destination);
    void _matrixAmountText(Slots s, int slot, float amount, char* out);
    static const char* _matrixSourceName(int source);
    void _matrixAmountLabel(Slots s, int slot, char* out);
    static const char* _matrixSourceTitle(int slot);
    // Matrix: initMatrixDestinations for one part (the loaders run it before and after a
    // sound is applied).
    void _initMatrixDestinations(Slots s);
    // The default sound and its pieces for part s (CEngineMORVDefault.cpp).
    void _initPreset(Slots s);
    void _initWT(Slots s, int oscillator);
    void _initModDefault(Slots s, int id, int source);
    void _initModDefaults(Slots s);
    // Brings part s back to the state of a freshly built synth: part record, raw values,
    // smoothers of its timbre slot, patch, custom waves and shaper curve, wavetable options.
    void _clearSound(Slots s);
    // Points the part's shaper at table row (0 the custom curve, 1..15 the fixed curves).
    void _selectShaperTable(Slots s, int row);
    float _shaperValue(Slots s, unsigned row, float x);
    // Rebuilds the part's two spectral tables.
    void _updateSpectralTables(Slots s);
    // The same for a value change, which may come inside a render call (a MIDI-learned
    // controller in the plugin): a rebuild can wait tens of milliseconds for a table buffer to
    // age, so there it is left to the main queue.
    void _updateSpectralTablesOutsideRender(Slots s);
    static void runSpectralUpdates(void* synth);
    std::atomic<unsigned> m_spectralPending{0};  // a bit per part slot
    morv::RealtimeTask m_spectralTask{&CEngineMORV::runSpectralUpdates, this};
    // Moves the display position of a part's user wavetable.
    void _setVisibleWavetable(Slots s, int oscillator, float position);
    // Recomputes oscillator 1's spread detune for one voice.
    void _setOSC1Spread(int voice);
    // Writes the six unison detunes of a voice for a spread amount (following its key or not).
    void _writeOSC1Spread(int voice, float amount, bool followKey);
    // The first morph pass for one pair.
    void _MorphPairModulation1(int a, int b, float w, morv::mod1::TickContext& tick);
    // Hands the vintage amount to the part's vintage model.
    void _setVintageAmount(Slots s, float amount);
    // The name of a macro-oscillator engine.
    static const char* _moscEngineName(int engine);

    // --- stored sounds ---
    // One timbre's three chunks as read, before anything is applied.
    struct TimbreRead;
    bool readTimbre(CUFile& file, int version, TimbreRead& timbre, CIEffect* effects);
    void applyTimbre(Slots s, TimbreRead& timbre);
    bool writeTimbre(Slots s, CUFile& file);
    void applySynthChunk(Slots s, const morv::SynthChunk& chunk);
    // Filters 1 and 2 of a ladder type (6 and on) lose a shift that older sounds stored.
    void _unshiftLadderFilters(Slots s);
    // A stored wavetable reference of slot 0 or 1: the path becomes the sound's, the file is
    // loaded when there is a loader, the options are set.
    void _applyStoredWavetable(Slots s, int slot, const morv::StoredWavetable& stored);
    // The part's three custom oscillator waves and its custom shaper curve from its fields.
    void _rebuildPartTables(Slots s);
    // The knob of a value that is stored only in the part's fields, set from that field.
    void _knobsFromRows(Slots s);
    // --- programs of the desktop predecessor (CEngineMORVLegacy.cpp), working on rawprogram ---
    void _takeLegacyName(const morv::LegacyProgram& program, int number);
    void _importLegacyProgram(Slots s, const morv::LegacyProgram& program);
    void _legacyVoices(Slots s);
    void _legacyRows(Slots s);
    void _legacyWavetables(Slots s);
    int convertMatrix(Slots s);
    void setFXParameter(Slots s);
    bool writeSynthChunk(Slots s, CUFile& file);
    // setMXValue on a given part.
    int _setMXValue(Slots s, int id, float amount, unsigned source, unsigned destination);

    // The voice path's sample loops (CEngineMORVVoice.cpp): a voice on its own, or voices of
    // one part side by side.
    friend struct CEngineMORVVoiceLoop;
};
