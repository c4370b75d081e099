// The synth's voice path: the per-block render (control tick, every sounding voice sample by
// sample through its module chain, the parts' output stages and effect hosts, the sum of the
// parts), the silence life cycle of a voice, the amplifier and envelope steps, and the display
// taps that the oscilloscope and the spectrum view read.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

#include "engine/CEngineMORV.h"
#include "engine/CModuleGraph.h"
#include "engine/CTLParameter.h"
#include "engine/FilterTransfer.h"
#include "engine/FloatToInt.h"
#include "engine/ModuleMuteBits.h"
#include "engine/PinkNoiseLanes.h"
#include "engine/VoiceInputs.h"
#include "engine/VoiceStepMath.h"

namespace {

using namespace morv::mod;

constexpr int kFrames = 32;
// A voice whose left and right energy stays below this is quiet (about -80 dB).
constexpr float kSilence = 1e-8f;
// Two voices side by side run twice the code of one voice per sample: with more modules on
// than this the loop no longer fits the instruction cache and runs slower than one voice at
// a time (measured: 6 modules gain, all 15 lose).
constexpr int kMostModulesSideBySide = 8;
// Modules that most sounds leave off (the default sound among them).
constexpr int32_t kSeldomOn = kMuteTerrain | kMuteWTOSC1 | kMuteWTOSC2 | kMuteMultiOsc | kMuteRM |
                              kMuteShaper | kMuteWaveguide | kMuteFilter2 | kMuteFormant;
// The modules that the default sound's split blocks run (the others, kSeldomOn, are off): with all
// of them on, the tests in its loops fold away.
constexpr int32_t kSplitModules = kMuteOSC1 | kMuteOSC2 | kMuteOSC3 | kMuteNoise | kMuteTR808 | kMuteFilter1;
// A voice falls silent when its mute counter passes 100, and the counter rises by one sample
// at most: from this count or below, no voice falls silent within a block.
constexpr int kLastCountForWholeBlock = 100 - (kFrames - 1);
// The table oscillators' modes that a part selects, as bits: a loop built for one set of them
// tests none of them per sample (a test and a jump each, per voice and sample).
enum OscModes : int {
    kOsc2Modulated = 1,
    kOsc3Modulated = 2,
    kOsc1Difference = 4,
    kOsc2Difference = 8,
    kOsc3Difference = 16,
    kOsc1SixFold = 32,
};
// Which of the sources a run of runSources steps: all of them, or (where the ring modulators of
// voices that render alone run side by side over the block) those before the ring modulator,
// or the mixer alone (the noise then runs over the block first).
enum SourceHalf : int { kAllSources, kBeforeRing, kMixerOnly };
// The modes read from the block's inputs.
constexpr int kModesOfInputs = -1;
// The default sound's: oscillators 2 and 3 hear their FM inputs, no pulse modes, oscillator 1
// as one copy.
constexpr int kDefaultModes = kOsc2Modulated | kOsc3Modulated;
// What the lanes of no voice filter: made before any block renders (a local static would be
// made under a lock on the render thread).
const CIIRFilter kSilentFilter;

// After a stage of four-double lanes in the AVX2 build (`wide`): the upper halves of the vector
// registers cleared, as the compiler clears them where a function returns, before loops that
// call code built for the baseline, whose instructions would otherwise wait on those halves
// (measured: grouped voices ran half again as long as alone). The baseline build never runs it.
inline void leaveWideLanes(bool wide) {
    if (wide) {
        asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                     "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    }
}
// Oscilloscope slots of the mixer, filter 1 and the edited part's output.
constexpr int kScopeMix = 7;
constexpr int kScopeFilter1 = 9;
constexpr int kScopeOutL = 22;
constexpr int kScopeOutR = 23;

// The amplifier's drive stage: above a drive of 1024 the signal runs through the output
// limiter's 4096-pair curve, below it passes as it is. Inline in the amplifier's step, which
// runs every sample of every voice and would otherwise save and restore its registers around
// a call.
inline float overdriven(const float* curve, float x, float od) {
    if (!(od > 1024.0f)) return x;
    const int pair = morv::truncToIndex(x * od, -2048, 2047) + 2048;
    return 1.5f * x * od * curve[2 * pair] + curve[2 * pair + 1];
}

}  // namespace

// The sample loops of the voice path. A friend of the synth, so that the loops see its voice
// records and display state without a member per loop shape in the synth's header.
struct CEngineMORVVoiceLoop {
    using Inputs = morv::voice::Inputs;
    using PinkLanes = morv::voice::PinkLanes;

    // A voice's pink noise filters, held in lanes while its samples run, and put back.
    static PinkLanes pinkOf(const CEngineMORV& s, int v) {
        return PinkLanes::load(
            {s.fPinkBuf1[v], s.fPinkBuf2[v], s.fPinkBuf3[v], s.fPinkBuf4[v], s.fPinkBuf5[v], s.fPinkBuf6[v]});
    }
    // Lane by lane into the buffers: through a copy on the stack and a table of the buffers, it
    // cost a pair five times as much.
    static void keepPink(CEngineMORV& s, int v, const PinkLanes& lanes) {
        s.fPinkBuf1[v] = lanes.low[0];
        s.fPinkBuf2[v] = lanes.low[1];
        s.fPinkBuf3[v] = lanes.low[2];
        s.fPinkBuf4[v] = lanes.low[3];
        s.fPinkBuf5[v] = lanes.high[0];
        s.fPinkBuf6[v] = lanes.high[1];
    }
    // The noise step of the voice loop: white noise as in the synth's own step, pink noise (when
    // the part uses it) from the lanes.
    static void noise(CEngineMORV& s, int v, bool pink, PinkLanes& lanes);
    // The noise generators of two voices side by side, as lanes for a block.
    struct NoisePair;
    // The steps of the table oscillators, the mixer and the amplifier, with what the part
    // selects taken once per block and whether the scope follows the voice (which no module
    // step changes) known to the caller: the synth's own steps look both up on every call.
    static void osc1(CEngineMORV& s, int v, bool difference, bool sixFold, bool followed);
    static void osc2(CEngineMORV& s, int v, bool fm, int fmSlot, bool difference);
    static void osc3(CEngineMORV& s, int v, bool fm, int fmSlot, bool difference);
    // The mixer with its levels from `levels()`, called once the inputs are read (an input may
    // select a level); the mixer's sums, tilted copies when `tilt` and the scope's tap.
    template <typename StepLevels>
    static void mix(CEngineMORV& s, int v, const Inputs& in, bool followed, const StepLevels& levels);
    static void mixAt(CEngineMORV& s, int v, const float (&in)[5], const morv::voice::MixLevels& levels,
                      bool tilt, bool followed);
    // The amplifier's five ramps as stepped for one sample.
    struct AmpLevels {
        float crossfade, volume, panLeft, panRight, overdrive;
    };
    static AmpLevels stepAmpLevels(sVoiceII& w);
    static void amp(CEngineMORV& s, int v, int j, int k, const Inputs& in, bool followed,
                    const AmpLevels& levels);
    // The sub-harmonic oscillator with its outputs for 0..6 high counters formed once per block
    // from the voice's offset (`outputs`, from subHarmonicOutputs).
    static void subHarmonic(CEngineMORV& s, int v, const float (&outputs)[8]);
    static void subHarmonicOutputs(const sVoiceII& w, float (&outputs)[8]);
    // Where the mixer's and the amplifier's ramps step: in the voices' records, or in lanes.
    struct RecordLevels;
    template <int N>
    struct LevelLanes;

    // One sample of voices v[0..N) of one part through the part's modules, from the envelopes
    // to the amplifier: each module for every voice in turn. The oscilloscope's time base and
    // frame advance are the caller's: only the followed voice has them. In two halves: the
    // sources, from the envelopes to the mixer (whose output goes to mixed[g][j - 1]), and the
    // outputs, from the shaper to the amplifier.
    template <int N, int32_t Off = 0, typename Levels>
    static void runSamples(CEngineMORV& s, const int (&v)[N], int j, int k, int flags, const Inputs* in,
                           bool followed, float* const (&mixed)[N], PinkLanes (&pink)[N], Levels& levels);
    template <int N, int32_t Off = 0, int Modes = kModesOfInputs, int Half = kAllSources, typename Levels>
    static void runSources(CEngineMORV& s, const int (&v)[N], int j, int flags, const Inputs* in,
                           bool followed, float* const (&mixed)[N], PinkLanes (&pink)[N], Levels& levels,
                           bool envelopes = true, NoisePair* noisePair = nullptr);
    // The sources before the ring modulator, from the envelopes to the sub-harmonic oscillator.
    template <int N, int32_t Off, int Modes, typename Levels>
    static void beforeRing(CEngineMORV& s, const int (&v)[N], int flags, const Inputs* in, bool followed,
                           Levels& levels, bool envelopes);
    template <int N, int32_t Off = 0, typename Levels>
    static void runOutputs(CEngineMORV& s, const int (&v)[N], int j, int k, int flags, const Inputs* in,
                           bool followed, Levels& levels, int followedLane = 0);
    // Whether the part's voices may run the sources over the whole block before the outputs
    // (see splitBlock), and the slots carried across: set in the block's inputs when the block
    // begins.
    static bool splitsBlock(const sPart& part, Inputs& in);
    static bool limitsFilter1Block(const sPart& part, const Inputs& in);
    static bool ampFollowsLadder(const sPart& part, const Inputs& in);
    // The envelopes' and LFOs' outputs of a voice stepped over the whole block.
    static void stepEnvelopes(sVoiceII& w);
    // Whether voices v[0..N) render their block split at the mixer: the part's routing allows
    // it, and none of them can fall silent within the block.
    template <int N>
    static bool splitting(const CEngineMORV& s, const int (&v)[N], const Inputs& inputs);
    // Voices v[0..N) over the whole block, sources first, then outputs: `modules` are the part's
    // flags or a constant that stands for them, `Off` modules known to be off, `MayCarry`
    // whether the part's inputs may carry slots besides the mixer and the empty input.
    template <int N, int32_t Off, bool MayCarry, int Modes, typename Levels>
    static void splitBlock(CEngineMORV& s, const int (&v)[N], int k, int modules, const Inputs& inputs,
                           float* const (&mixed)[N], PinkLanes (&pink)[N], Levels& levels);
    // The slots the sources of a split block keep for its outputs, sample by sample.
    template <int N>
    struct KeptSlots;
    // What sample j of the sources leaves for the outputs.
    template <int N>
    static void keepSample(const CEngineMORV& s, const int (&v)[N], const Inputs& inputs, int carriedCount, int j,
                           KeptSlots<N>& kept);
    // The sources of a split block module by module (see Inputs::sourcesInRows): whether the
    // part's may, and the block of voices v[0..N) so (the default sound's modules on).
    static bool sourcesInRows(const sPart& part, Inputs& in);
    template <int N, typename Levels>
    static void sourceRowsBlock(CEngineMORV& s, const int (&v)[N], const Inputs& inputs, float* const (&mixed)[N],
                                PinkLanes (&pink)[N], Levels& levels, KeptSlots<N>& kept);
    // The first half of a split block: the sources of voices v[0..N) over the whole block.
    template <int N, int32_t Off, bool MayCarry, int Modes, typename Levels>
    static void splitSources(CEngineMORV& s, const int (&v)[N], int modules, const Inputs& inputs,
                             float* const (&mixed)[N], PinkLanes (&pink)[N], Levels& levels,
                             KeptSlots<N>& kept);
    // The outputs of a split block whose filter 1 is a ladder run over the block first (see
    // limitsFilter1Block): `restore(j)` puts back the sources' slots of sample j.
    template <int N, int32_t Off, bool kFour, typename Restore, typename Levels>
    static void ladderBlock(CEngineMORV& s, const int (&v)[N], int k, int modules, const Inputs& inputs,
                            float* const (&mixed)[N], const float (&dither)[kFrames][2],
                            const uint32_t (&osc1Wraps)[N], const Restore& restore, Levels& levels);
    // The DC blocker and the amplifier fed sample by sample by the ladder's loop (see
    // ampFollowsLadder).
    template <int N>
    struct AmpLanes;
    // splitBlock built for the part's modules: the default sound's and every module's own loops
    // with their module tests folded away (the default sound's also its oscillators' modes), any
    // other set tested per module.
    static int oscModesOf(const Inputs& in);
    template <int N, typename Levels>
    static void renderSplit(CEngineMORV& s, const int (&v)[N], int k, int flags, const Inputs& inputs,
                            float* const (&mixed)[N], PinkLanes (&pink)[N], Levels& levels);
    // Samples from..32 of voice v on its own, with the oscilloscope's time base while the scope
    // follows it, until the voice falls silent; then the mixer's tilted copies over the block,
    // whose earlier samples' mixer outputs are `before` (from - 1 of them).
    static void renderAlone(CEngineMORV& s, int v, int from, int flags, const Inputs& inputs, const float* before);
    static void renderAloneWide(CEngineMORV& s, int v, int from, int flags, const Inputs& inputs,
                                const float* before);
    // The mixer's tilted copies over the samples rendered, when nothing needed them sample by
    // sample.
    static void tiltAfter(CEngineMORV& s, int v, const Inputs& inputs, const float* mixed, int rendered);
    static void tiltTwoAfter(CEngineMORV& s, int a, int b, const float* mixedA, const float* mixedB);
    static void tiltFourAfter(CEngineMORV& s, const int (&v)[4], const float* const (&mixed)[4]);
    // Up to four voices of a part that render alone, each over a split block, with their
    // shapers, ring modulators or filter 1 ladders as the lanes of one vector (see shapesInLanes,
    // ringsInLanes and laddersInLanes): the voices from v on that may, into `group`, and how many.
    static constexpr int kMostGrouped = 4;
    static int laneGroup(const CEngineMORV& s, int v, int (&group)[kMostGrouped]);
    static bool shapesInLanes(const sPart& part, const Inputs& in);
    static bool shapesOverBlock(const sPart& part, const Inputs& in);
    // The same for the ring modulator (the noise and the sources before it over the block, the
    // ring modulators side by side, then the mixer): whether the part's voices may, and the slots
    // of the sources before it that the mixer and the outputs read, kept per sample.
    static bool ringsInLanes(const sPart& part, Inputs& in);
    // Where a part's voices render alone and its block splits: whether filter 1 is a ladder whose
    // input is one the sources leave and whose output nothing before it in the outputs reads.
    static bool laddersInLanes(const sPart& part, const Inputs& in);
    // And after the ladders, whether filter 2 is of a two-section type that reads the ladder's
    // output or slots the sources leave, and whose outputs nothing before it hears.
    static bool filter2InLanes(const sPart& part, const Inputs& in);
    // And whether the formant filter reads the ladder's output or a slot the sources leave, and
    // its output nothing before it hears.
    static bool formantInLanes(const sPart& part, const Inputs& in);
    static void ringModulateInLanes(CEngineMORV& s, const int (&v)[kMostGrouped], int n, int k,
                                    const float (&first)[kFrames][kMostGrouped],
                                    const float (&second)[kFrames][kMostGrouped],
                                    float (&out)[kFrames][kMostGrouped]);
    // Built apart for every module on (its module tests folded away, as in renderSplit) and for
    // any other set.
    template <bool EveryModule>
    static void renderLaneGroup(CEngineMORV& s, const int (&v)[kMostGrouped], int n);
    template <bool EveryModule>
    static void renderLaneGroupWide(CEngineMORV& s, const int (&v)[kMostGrouped], int n);
    template <bool EveryModule, bool Wide>
    static void laneGroupBody(CEngineMORV& s, const int (&v)[kMostGrouped], int n);
    static void ringGroupSources(CEngineMORV& s, const int (&v)[kMostGrouped], int n, int modules,
                                 const Inputs& in, float (&mixed)[kMostGrouped][kFrames],
                                 KeptSlots<1> (&kept)[kMostGrouped]);
    // The shaper of voices v[0..n) over the block, from its inputs [sample][voice]: the oversampling
    // filters of the voices as the lanes of one vector. Leaves its output sample by sample in
    // `kept`, and its level and DC blocker as they end the block in the records (no input of a
    // split block reads them).
    struct ShapedSlots {
        float out[kFrames][kMostGrouped];
        bool shaped;
    };
    static void shapeInLanes(CEngineMORV& s, const int (&v)[kMostGrouped], int n, int k,
                             const float (&in)[kFrames][kMostGrouped], ShapedSlots& kept);
    // Whether sounding voices a and b (a before b) may render side by side.
    static bool sideBySide(const CEngineMORV& s, int a, int b);
    // Whether any two voices of a part may, for the part's settings as the block begins.
    static bool sideBySideParts(const sPart& part, const Inputs& in);
    // Voices a and b of one part in one sample loop.
    static void renderPair(CEngineMORV& s, int a, int b);
    static void renderPairWide(CEngineMORV& s, int a, int b);

    // Each loop is built twice from one body: for the baseline x86-64 the distribution builds
    // for, and for processors with AVX2 (three-operand vector instructions: fewer register
    // copies, about 7 % fewer instructions). No FMA: a fused multiply-add rounds once where the
    // baseline rounds twice, and both builds must sound bit for bit the same.
    using AloneFn = void (*)(CEngineMORV&, int, int, int, const Inputs&, const float*);
    static void aloneBody(CEngineMORV& s, int v, int from, int flags, const Inputs& inputs,
                          const float* before);
    template <AloneFn Alone>
    static void pairBody(CEngineMORV& s, int a, int b);

    // Two pairs whose blocks take the default sound's path: the sources in rows, filter 1's ladder
    // over the block from the mixer with the amplifier in its loop, nothing after it, and neither
    // voice followed by the scope. Each pair's sources run as a pair's; then the four voices'
    // ladders run as the lanes of one vector, each pair's amplifier in their loop. The ladder's
    // chain from sample to sample (the resonance fed back through four stages) is the longest of
    // the block and two voices filled half its lanes: it now serves four.
    static bool pairsTogether(const CEngineMORV& s, const int (&a)[2], const int (&b)[2]);
    static void renderPairs(CEngineMORV& s, const int (&a)[2], const int (&b)[2]);
    static void renderPairsWide(CEngineMORV& s, const int (&a)[2], const int (&b)[2]);
    static void pairsBody(CEngineMORV& s, const int (&a)[2], const int (&b)[2]);
};

// The noise steps of two voices side by side, held in lanes while a block runs: both voices'
// white noise (a multiplicative generator, the dither of the empty input, the DC blocker) and
// pink filters in a fraction of the operations of two at a time (see noise()). Each sample's
// step writes both voices' slots before the first voice's mixer, which reads nothing of the
// second voice's record.
struct CEngineMORVVoiceLoop::NoisePair {
    NoisePair(const CEngineMORV& s, const int (&v)[2], const PinkLanes (&lanes)[2]);
    // One sample of both voices: the empty input's dither, the DC blocker, the white noise and
    // the pink noise (zero unless `pink`), voice g in lane g.
    struct Sample {
        __m128 zero, blocker, noise, pink;
    };
    Sample next(bool pink);
    void step(CEngineMORV& s, const int (&v)[2], bool pink);
    // Where the block leaves the generators (the slots are written every sample).
    void keep(CEngineMORV& s, const int (&v)[2], PinkLanes (&lanes)[2]) const;

    __m128i seed;  // the generators' words in lanes 0 and 2
    __m128 blocker;
    morv::voice::PinkPair pinks;
};

// The level ramps stepped in the record by the module that reads them, as the synth's own
// steps do: an input may select one of them and must see it as it is at that point.
struct CEngineMORVVoiceLoop::RecordLevels {
    void advanceMix() {}
    void advanceAmp() {}
    static morv::voice::MixLevels mix(CEngineMORV& s, int v, int) {
        return morv::voice::stepMixLevels(s.vii[v]);
    }
    static AmpLevels amp(CEngineMORV& s, int v, int) { return stepAmpLevels(s.vii[v]); }
    // The amplifier's ramps as they stand and their increments, for a block that steps them
    // itself (AmpLanes), and where it leaves them.
    static AmpLevels ampRamp(const CEngineMORV& s, int v, int) {
        const sVoiceII& w = s.vii[v];
        return {w.cCROSSFADE_II, w.cAMP_VOL_II, w.cAMP_PAN_L_II, w.cAMP_PAN_R_II, w.cAMP_OVERDRIVE_II};
    }
    static AmpLevels ampStep(const CEngineMORV& s, int v, int) {
        const sVoiceII& w = s.vii[v];
        return {w.cCROSSFADE_D, w.cAMP_VOL_D, w.cAMP_PAN_L_D, w.cAMP_PAN_R_D, w.cAMP_OVERDRIVE_D};
    }
    static void keepAmpRamp(CEngineMORV& s, int v, int, const AmpLevels& l) {
        sVoiceII& w = s.vii[v];
        w.cCROSSFADE_II = l.crossfade;
        w.cAMP_VOL_II = l.volume;
        w.cAMP_PAN_L_II = l.panLeft;
        w.cAMP_PAN_R_II = l.panRight;
        w.cAMP_OVERDRIVE_II = l.overdrive;
    }
    static void subHarmonic(CEngineMORV& s, int v, int) { s._TR808(v); }
    // The mixer's five ramps and their increments, for a block that steps them itself, and
    // where it leaves them.
    static void mixRamp(const CEngineMORV& s, int v, int, float (&level)[5], float (&step)[5]) {
        const sVoiceII& w = s.vii[v];
        const float levels[5] = {w.cMIX1_LEVEL_II, w.cMIX2_LEVEL_II, w.cMIX3_LEVEL_II, w.cMIX4_LEVEL_II,
                                 w.cMIX5_LEVEL_II};
        const float steps[5] = {w.cMIX1_LEVEL_D, w.cMIX2_LEVEL_D, w.cMIX3_LEVEL_D, w.cMIX4_LEVEL_D,
                                w.cMIX5_LEVEL_D};
        std::copy(levels, levels + 5, level);
        std::copy(steps, steps + 5, step);
    }
    static void keepMixRamp(CEngineMORV& s, int v, int, const float (&level)[5]) {
        sVoiceII& w = s.vii[v];
        w.cMIX1_LEVEL_II = level[0];
        w.cMIX2_LEVEL_II = level[1];
        w.cMIX3_LEVEL_II = level[2];
        w.cMIX4_LEVEL_II = level[3];
        w.cMIX5_LEVEL_II = level[4];
    }
};

// The mixer's and the amplifier's ten ramps of N voices as lanes for a block (loaded when it
// starts, put back when it ends): each sample steps them in 2N + 2 vector adds instead of 10N
// scalar ones (the record interleaves each level with its increment, which no vector step can
// use). Only for parts whose inputs select none of these ramps: within the block the record
// holds their values from its start. The mixer's rows come first, the amplifier's after them,
// so that a block split at the mixer steps each where its module runs: row g holds voice g's
// mixer levels 1-4, row N lane g its mixer level 5; row N + 1 + g its crossfade, volume and
// pans, row 2N + 1 lane g its overdrive (the lanes of no voice step zeros).
template <int N>
struct CEngineMORVVoiceLoop::LevelLanes {
    static_assert(N <= 4, "one row holds a level of every voice");
    static constexpr int kMixRows = N + 1;
    static constexpr int kRows = 2 * kMixRows;
    alignas(16) float value[kRows][4];
    alignas(16) float step[kRows][4];
    float sub[N][8];  // the sub-harmonic oscillators' outputs

    // The record's runs that the rows are dealt from: each level followed by its increment.
    static constexpr bool pairsFrom(int first, std::initializer_list<std::pair<int, int>> fields) {
        for (const auto& [level, increment] : fields) {
            if (level != first || increment != first + 1) return false;
            first += 2;
        }
        return true;
    }
    static_assert(pairsFrom(VII::cMIX1_LEVEL_II, {{VII::cMIX1_LEVEL_II, VII::cMIX1_LEVEL_D},
                                                  {VII::cMIX2_LEVEL_II, VII::cMIX2_LEVEL_D},
                                                  {VII::cMIX3_LEVEL_II, VII::cMIX3_LEVEL_D},
                                                  {VII::cMIX4_LEVEL_II, VII::cMIX4_LEVEL_D}}) &&
                      pairsFrom(VII::cAMP_OVERDRIVE_II, {{VII::cAMP_OVERDRIVE_II, VII::cAMP_OVERDRIVE_D},
                                                         {VII::cAMP_VOL_II, VII::cAMP_VOL_D},
                                                         {VII::cAMP_PAN_L_II, VII::cAMP_PAN_L_D},
                                                         {VII::cAMP_PAN_R_II, VII::cAMP_PAN_R_D}}),
                  "the mixer's levels 1-4 and the amplifier's overdrive, volume and pans lie side by side");

    // The record's runs of (level, increment) pairs taken apart four pairs at a time: the mixer's
    // levels 1-4, and the amplifier's overdrive, volume and pans (the crossfade, which lies
    // elsewhere, put in the overdrive's lane).
    LevelLanes(const CEngineMORV& s, const int (&v)[N]) {
        for (const int r : {N, kRows - 1}) {
            _mm_store_ps(value[r], _mm_setzero_ps());
            _mm_store_ps(step[r], _mm_setzero_ps());
        }
        for (int g = 0; g < N; ++g) {
            const sVoiceII& w = s.vii[v[g]];
            deal(&w.cMIX1_LEVEL_II, g);
            deal(&w.cAMP_OVERDRIVE_II, kMixRows + g);
            value[N][g] = w.cMIX5_LEVEL_II;
            step[N][g] = w.cMIX5_LEVEL_D;
            value[kRows - 1][g] = w.cAMP_OVERDRIVE_II;
            step[kRows - 1][g] = w.cAMP_OVERDRIVE_D;
            value[kMixRows + g][0] = w.cCROSSFADE_II;
            step[kMixRows + g][0] = w.cCROSSFADE_D;
            subHarmonicOutputs(w, sub[g]);
        }
    }
    // The increments go back as they came (nothing but the control tick writes them).
    void keep(CEngineMORV& s, const int (&v)[N]) const {
        for (int g = 0; g < N; ++g) {
            sVoiceII& w = s.vii[v[g]];
            const __m128 amp = _mm_load_ps(value[kMixRows + g]);
            const __m128 ampStep = _mm_load_ps(step[kMixRows + g]);
            gather(&w.cMIX1_LEVEL_II, _mm_load_ps(value[g]), _mm_load_ps(step[g]));
            gather(&w.cAMP_OVERDRIVE_II, _mm_move_ss(amp, _mm_load_ss(&value[kRows - 1][g])),
                   _mm_move_ss(ampStep, _mm_load_ss(&step[kRows - 1][g])));
            w.cMIX5_LEVEL_II = value[N][g];
            w.cCROSSFADE_II = amp[0];
        }
    }

    void advanceMix() { advanceRows(0); }
    void advanceAmp() { advanceRows(kMixRows); }
    morv::voice::MixLevels mix(CEngineMORV&, int, int g) const {
        const float* const row = value[g];
        return {{row[0], row[1], row[2], row[3], value[N][g]}};
    }
    void subHarmonic(CEngineMORV& s, int v, int g) const { CEngineMORVVoiceLoop::subHarmonic(s, v, sub[g]); }
    void mixRamp(const CEngineMORV&, int, int g, float (&level)[5], float (&inc)[5]) const {
        for (int i = 0; i < 4; ++i) {
            level[i] = value[g][i];
            inc[i] = step[g][i];
        }
        level[4] = value[N][g];
        inc[4] = step[N][g];
    }
    void keepMixRamp(CEngineMORV&, int, int g, const float (&level)[5]) {
        for (int i = 0; i < 4; ++i) value[g][i] = level[i];
        value[N][g] = level[4];
    }
    AmpLevels amp(const CEngineMORV&, int, int g) const {
        const float* const row = value[kMixRows + g];
        return {row[0], row[1], row[2], row[3], value[kMixRows + N][g]};
    }
    AmpLevels ampRamp(const CEngineMORV& s, int v, int g) const { return amp(s, v, g); }
    AmpLevels ampStep(const CEngineMORV&, int, int g) const {
        const float* const row = step[kMixRows + g];
        return {row[0], row[1], row[2], row[3], step[kMixRows + N][g]};
    }
    void keepAmpRamp(CEngineMORV&, int, int g, const AmpLevels& l) {
        float* const row = value[kMixRows + g];
        row[0] = l.crossfade;
        row[1] = l.volume;
        row[2] = l.panLeft;
        row[3] = l.panRight;
        value[kMixRows + N][g] = l.overdrive;
    }

  private:
    // Four (level, increment) pairs from `pairs` into row `row` of the levels and of the increments,
    // and back.
    void deal(const float* pairs, int row) {
        const __m128 low = _mm_loadu_ps(pairs), high = _mm_loadu_ps(pairs + 4);
        _mm_store_ps(value[row], _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_store_ps(step[row], _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static void gather(float* pairs, __m128 levels, __m128 increments) {
        _mm_storeu_ps(pairs, _mm_unpacklo_ps(levels, increments));
        _mm_storeu_ps(pairs + 4, _mm_unpackhi_ps(levels, increments));
    }
    void advanceRows(int first) {
        for (int r = first; r < first + kMixRows; ++r)
            _mm_store_ps(value[r], _mm_add_ps(_mm_load_ps(value[r]), _mm_load_ps(step[r])));
    }
};

// Each voice runs the same steps in the same order as it would alone; between voices only
// the order of the amplifiers' additions into the part's output matters, and that stays
// v[0], v[1], ... for every sample. Nothing else a step writes is shared between voices that
// the scope does not follow. Plain inline, not always_inline: forced inline, it is folded into
// its callers before the module steps are ready to be, and the callers' flattening then leaves
// the oscillators' cores as calls.
template <int N, int32_t Off, int Modes, int Half, typename Levels>
inline void CEngineMORVVoiceLoop::runSources(CEngineMORV& s, const int (&v)[N], int j, int flags,
                                             const Inputs* in, bool followed, float* const (&mixed)[N],
                                             PinkLanes (&pink)[N], Levels& levels, bool envelopes,
                                             NoisePair* noisePair) {
    // Unrolled: each voice's step is its own straight code, with its own record's addresses.
#define MORV_EACH_VOICE _Pragma("GCC unroll 4") for (int g = 0; g < N; ++g)
    // A module runs when the part uses it; `Off` names modules known to be off at compile time.
    const auto on = [flags](int32_t module) { return (Off & module) == 0 && !(flags & module); };
    if constexpr (Half != kMixerOnly) beforeRing<N, Off, Modes>(s, v, flags, in, followed, levels, envelopes);
    if constexpr (Half == kBeforeRing) {
        return;
    } else if constexpr (Half == kAllSources) {
        if (on(kMuteRM)) MORV_EACH_VOICE s._RM(v[g], in);
        if constexpr (N == 2) {
            if (noisePair) noisePair->step(s, v, !(flags & kMuteNoise) && in->pinkRead);
        }
    }
    MORV_EACH_VOICE {
        if constexpr (Half == kAllSources)
            if (N != 2 || !noisePair) noise(s, v[g], !(flags & kMuteNoise) && in->pinkRead, pink[g]);
        mix(s, v[g], *in, followed, [&] { return levels.mix(s, v[g], g); });
        mixed[g][j - 1] = s.vii[v[g]].cMIX_OUT;
    }
}

template <int N, int32_t Off, int Modes, typename Levels>
inline void CEngineMORVVoiceLoop::beforeRing(CEngineMORV& s, const int (&v)[N], int flags, const Inputs* in,
                                             bool followed, Levels& levels, bool envelopes) {
    // A module runs when the part uses it; `Off` names modules known to be off at compile time.
    const auto on = [flags](int32_t module) { return (Off & module) == 0 && !(flags & module); };
    // An oscillator's mode as the inputs select it, or as `Modes` fixes it.
    const auto mode = [](int bit, bool selected) {
        return Modes == kModesOfInputs ? selected : (Modes & bit) != 0;
    };
    levels.advanceMix();
    if (envelopes) MORV_EACH_VOICE s._ENVELOPES(v[g]);
    if (on(kMuteTerrain)) MORV_EACH_VOICE s._TERRAIN(v[g]);
    if (on(kMuteOSC1)) {
        const bool difference = mode(kOsc1Difference, in->osc1Difference);
        const bool sixFold = mode(kOsc1SixFold, in->osc1SixFold);
        MORV_EACH_VOICE osc1(s, v[g], difference, sixFold, followed);
    }
    if (on(kMuteOSC2)) {
        const bool modulated = mode(kOsc2Modulated, in->osc2Modulated);
        const bool difference = mode(kOsc2Difference, in->osc2Difference);
        MORV_EACH_VOICE osc2(s, v[g], modulated, in->osc2Fm, difference);
    }
    if (on(kMuteOSC3)) {
        const bool modulated = mode(kOsc3Modulated, in->osc3Modulated);
        const bool difference = mode(kOsc3Difference, in->osc3Difference);
        MORV_EACH_VOICE osc3(s, v[g], modulated, in->osc3Fm, difference);
    }
    if (on(kMuteWTOSC1)) MORV_EACH_VOICE s._WTOSC1(v[g], in);
    if (on(kMuteWTOSC2)) MORV_EACH_VOICE s._WTOSC2(v[g], in);
    if (on(kMuteMultiOsc)) {
        MORV_EACH_VOICE s._MULTIOSC(v[g]);
    } else if (flags & kMuteOSC1) {
        s.oscSync = true;  // nothing restarts the scope's waveform: frames end on length alone
    }
    if (on(kMuteTR808)) MORV_EACH_VOICE levels.subHarmonic(s, v[g], g);
}

template <int N, int32_t Off, typename Levels>
inline void CEngineMORVVoiceLoop::runOutputs(CEngineMORV& s, const int (&v)[N], int j, int k, int flags,
                                             const Inputs* in, bool followed, Levels& levels, int followedLane) {
    const auto on = [flags](int32_t module) { return (Off & module) == 0 && !(flags & module); };
    levels.advanceAmp();
    if (on(kMuteShaper)) MORV_EACH_VOICE s._SHAPER(v[g], in);
    if (on(kMuteWaveguide)) MORV_EACH_VOICE s._WGMorv3(v[g], in);
    // Only voice `followedLane` taps the scope, and only when `followed`.
    const auto tapped = [followed, followedLane](int g) { return followed && g == followedLane; };
    if (on(kMuteFilter1))
        MORV_EACH_VOICE N == 1 ? s._FILTER1(v[g], in) : s._FILTER1(v[g], *in, k, tapped(g));
    if (on(kMuteFilter2))
        MORV_EACH_VOICE N == 1 ? s._FILTER2(v[g], in) : s._FILTER2(v[g], *in, k, tapped(g));
    MORV_EACH_VOICE {
        sVoiceII& w = s.vii[v[g]];
        w.cFLT12_OUT = w.cFLT_OUT + w.cFLT2_OUT;
    }
    if (on(kMuteFormant)) MORV_EACH_VOICE s._FORMANT(v[g], in);

    MORV_EACH_VOICE {
        // DC blocker on the amplifier input, written back into the selected field.
        sVoiceII& w = s.vii[v[g]];
        const float x = morv::voice::input(w, in->amp) + w.cZERO_OUT;
        const float z = 0.998f * w.cAC_Z1 + 0.002f * (x + 1e-12f);
        w.cAC_Z1 = z;
        morv::setSlotAt(w, in->ampWrite, x - z);
    }
    MORV_EACH_VOICE amp(s, v[g], j, k, *in, tapped(g), levels.amp(s, v[g], g));
#undef MORV_EACH_VOICE
}

template <int N, int32_t Off, typename Levels>
inline void CEngineMORVVoiceLoop::runSamples(CEngineMORV& s, const int (&v)[N], int j, int k, int flags,
                                             const Inputs* in, bool followed, float* const (&mixed)[N],
                                             PinkLanes (&pink)[N], Levels& levels) {
    runSources<N, Off>(s, v, j, flags, in, followed, mixed, pink, levels);
    runOutputs<N, Off>(s, v, j, k, flags, in, followed, levels);
}

// Voice v alone, flattened into each build: every step inline in the loop. Plain inline (forced,
// it is folded in before the steps are ready and the flattening then leaves the oscillators as
// calls). Not inlined into the loop of voices side by side, which calls it only for a voice left
// alone mid-block. The inputs and the mixer outputs are copied into locals: through a pointer
// from outside, every store of a step might change them and they would be read again after it.
inline void CEngineMORVVoiceLoop::aloneBody(CEngineMORV& s, int v, int from, int flags, const Inputs& inputs,
                                            const float* before) {
    const Inputs in = inputs;
    float mixed[kFrames];
    for (int i = 0; i < from - 1; ++i) mixed[i] = before[i];
    int rendered = from - 1;
    PinkLanes pink[1] = {pinkOf(s, v)};
    const int k = s.vi[v].cTIMBRE & 3;
    RecordLevels levels;
    // A voice the scope does not follow when its block starts is not followed within it (only
    // the followed voice's frame advance hands the scope on). The followed voice splits where
    // its taps can follow the ladder's block (see ladderBlock).
    const bool tapsAfterLadder = in.sourcesInRows && in.limitsFilter1Block;
    if (from == 1 && (v != s._scopeVoice() || tapsAfterLadder) && splitting(s, {v}, in)) {
        renderSplit(s, {v}, k, flags, in, {mixed}, pink, levels);
        rendered = kFrames;
    }
    for (int j = rendered + 1; j <= kFrames; ++j) {
        // Only the frame advance after the sample hands the scope to another voice.
        const bool followed = v == s.m_iLastVoice;
        if (followed) s._scopeTimeBase();
        if (s.iVSVoiceMuteCounter[v] > 100) break;
        runSamples<1>(s, {v}, j, k, flags, &in, followed, {mixed}, pink, levels);
        if (v == s.m_iLastVoice && s.nextBucket) s._scopeFrameAdvance();
        rendered = j;
    }
    keepPink(s, v, pink[0]);
    tiltAfter(s, v, in, mixed, rendered);
}

[[gnu::flatten, gnu::noinline]] void CEngineMORVVoiceLoop::renderAlone(CEngineMORV& s, int v, int from,
                                                                       int flags, const Inputs& inputs,
                                                                       const float* before) {
    aloneBody(s, v, from, flags, inputs, before);
}

[[gnu::flatten, gnu::noinline, gnu::target("avx2")]] void CEngineMORVVoiceLoop::renderAloneWide(
    CEngineMORV& s, int v, int from, int flags, const Inputs& inputs, const float* before) {
    aloneBody(s, v, from, flags, inputs, before);
}

// The tilted copies: a -11 dB shelf above 500 Hz, doubled, and a +8.5 dB shelf above 2 kHz,
// halved.
void CEngineMORVVoiceLoop::tiltAfter(CEngineMORV& s, int v, const Inputs& inputs, const float* mixed,
                                     int rendered) {
    if (inputs.tiltRead || rendered <= 0) return;
    float darker = 0.0f, brighter = 0.0f;
    CBiQuad::tickPair(s.lowpass[v], s.highpass[v], mixed, rendered, darker, brighter);
    sVoiceII& w = s.vii[v];
    w.cMIX_OUT_LP = 2.0f * darker;
    w.cMIX_OUT_HP = 0.5f * brighter;
}

// The same for two voices' whole blocks, their tilt pairs side by side.
void CEngineMORVVoiceLoop::tiltTwoAfter(CEngineMORV& s, int a, int b, const float* mixedA, const float* mixedB) {
    float last[4];
    CBiQuad::tickTwoPairs(s.lowpass[a], s.highpass[a], mixedA, s.lowpass[b], s.highpass[b], mixedB, kFrames, last);
    s.vii[a].cMIX_OUT_LP = 2.0f * last[0];
    s.vii[a].cMIX_OUT_HP = 0.5f * last[1];
    s.vii[b].cMIX_OUT_LP = 2.0f * last[2];
    s.vii[b].cMIX_OUT_HP = 0.5f * last[3];
}

// And for four voices' whole blocks.
void CEngineMORVVoiceLoop::tiltFourAfter(CEngineMORV& s, const int (&v)[4], const float* const (&mixed)[4]) {
    CBiQuad* const sections[8] = {&s.lowpass[v[0]], &s.highpass[v[0]], &s.lowpass[v[1]], &s.highpass[v[1]],
                                  &s.lowpass[v[2]], &s.highpass[v[2]], &s.lowpass[v[3]], &s.highpass[v[3]]};
    float last[8];
    CBiQuad::tickFourPairs(sections, mixed, kFrames, last);
    for (int g = 0; g < 4; ++g) {
        s.vii[v[g]].cMIX_OUT_LP = 2.0f * last[2 * g];
        s.vii[v[g]].cMIX_OUT_HP = 0.5f * last[2 * g + 1];
    }
}

// The same part, so that one set of module flags and inputs serves both, with few enough
// modules on. The scope's time base and frame advance belong to one voice at a time (and may
// hand the scope to a later voice mid-block): where one of the two is followed, the pair runs
// only where its taps follow the ladder's block sample by sample.
bool CEngineMORVVoiceLoop::sideBySide(const CEngineMORV& s, int a, int b) {
    const int k = s.vi[a].cTIMBRE & 3;
    const Inputs& in = s.m_block.inputs[k];
    if (!in.sideBySide || (s.vi[b].cTIMBRE & 3) != k) return false;
    const int followed = s._scopeVoice();
    if (a != followed && b != followed) return true;
    // The followed voice too where its block splits with its taps after the ladder (see
    // ladderBlock), unless the scope could pass to the other voice within the block, which
    // would then be followed from its first sample, as it is rendered after.
    const int other = a == followed ? b : a;
    return in.sourcesInRows && in.limitsFilter1Block && other != s.m_iNewVoice && splitting(s, {a, b}, in);
}

// Worked out once per part and block rather than for every pair: without the processor's own
// instruction in this build, the count of modules is a library call.
bool CEngineMORVVoiceLoop::sideBySideParts(const sPart& part, const Inputs& in) {
    const int modules = std::popcount(static_cast<uint32_t>(~part.cMUTEMODUL & kAllModules));
    return modules <= kMostModulesSideBySide && !in.levelsSelected;
}

// One module flag test and one input lookup serve both voices, and the two voices' steps
// are independent work side by side. A voice that falls silent leaves at that sample; the
// other goes on alone.
template <CEngineMORVVoiceLoop::AloneFn Alone>
inline void CEngineMORVVoiceLoop::pairBody(CEngineMORV& s, int a, int b) {
    const int k = s.vi[a].cTIMBRE & 3;
    const int flags = s.p[k].cMUTEMODUL;
    const Inputs inputs = s.m_block.inputs[k];
    float mixedA[kFrames], mixedB[kFrames];
    PinkLanes pink[2] = {pinkOf(s, a), pinkOf(s, b)};
    LevelLanes<2> levels(s, {a, b});
    const auto samples = [&]<int32_t Off>() {
        int j = 1;
        for (; j <= kFrames; ++j) {
            if (s.iVSVoiceMuteCounter[a] > 100 || s.iVSVoiceMuteCounter[b] > 100) break;
            runSamples<2, Off>(s, {a, b}, j, k, flags, &inputs, false, {mixedA, mixedB}, pink, levels);
        }
        return j;
    };
    int j = kFrames + 1;
    if (splitting(s, {a, b}, inputs)) {
        renderSplit(s, {a, b}, k, flags, inputs, {mixedA, mixedB}, pink, levels);
    } else if ((flags & kSeldomOn) == kSeldomOn) {
        // The part's flags tested once for the modules that few sounds use, instead of each per sample.
        j = samples.template operator()<kSeldomOn>();
    } else {
        j = samples.template operator()<0>();
    }
    keepPink(s, a, pink[0]);
    keepPink(s, b, pink[1]);
    levels.keep(s, {a, b});
    if (j <= kFrames) {
        Alone(s, a, j, flags, inputs, mixedA);
        Alone(s, b, j, flags, inputs, mixedB);
        return;
    }
    if (!inputs.tiltRead) tiltTwoAfter(s, a, b, mixedA, mixedB);
}

bool CEngineMORVVoiceLoop::pairsTogether(const CEngineMORV& s, const int (&a)[2], const int (&b)[2]) {
    const int followed = s._scopeVoice();
    const auto takesPath = [&s, followed](const int (&v)[2]) {
        const Inputs& in = s.m_block.inputs[s.vi[v[0]].cTIMBRE & 3];
        // The sources in rows only where the modules on are the default sound's, which leaves
        // filter 2 and the formant filter off.
        return in.sourcesInRows && in.limitsFilter1Block && in.ampFollowsLadder && in.filter1 == VII::cMIX_OUT &&
               v[0] != followed && v[1] != followed && splitting(s, v, in);
    };
    const auto fourStages = [&s](const int (&v)[2]) {
        return s.m_block.inputs[s.vi[v[0]].cTIMBRE & 3].filter1FourStages;
    };
    return takesPath(a) && takesPath(b) && fourStages(a) == fourStages(b);
}

template <int N>
inline bool CEngineMORVVoiceLoop::splitting(const CEngineMORV& s, const int (&v)[N], const Inputs& inputs) {
    if (!inputs.splitsBlock || !s.m_splitBlocks) return false;
    for (const int voice : v)
        if (s.iVSVoiceMuteCounter[voice] > kLastCountForWholeBlock) return false;
    return true;
}

// The sources' steps have short chains from sample to sample (phases, ramps, noise), the
// filter's ladder and limiter a long one. Sample by sample, each sample's filter waits for its
// sources and the processor cannot run ahead into the next sample's sources: the loop is too
// long for its window. Over the block, the sources' samples overlap one another and the
// outputs' loop is short enough for one sample's filter to overlap the next one's. The same
// steps in the same order for each voice, as long as the outputs read of the sources only the
// slots kept per sample and put back before each sample's outputs (the mixer's output, the
// empty input's dither and the part's carried slots), the sources read nothing the outputs
// write, and no voice can fall silent within the block (the caller checks the mute counters).
template <int N>
struct CEngineMORVVoiceLoop::KeptSlots {
    // The empty input's dither, [sample][voice].
    float dither[kFrames][2];
    float carried[Inputs::kMostCarried][N][kFrames];
    // Bit i: voice g's oscillator 1 restarted at sample i + 1 (where the sources run in rows),
    // which marks the scope's frames.
    uint32_t osc1Wraps[N] = {};

    // The sources' slots of sample j as they stood when its outputs ran.
    void restore(CEngineMORV& s, const int (&v)[N], const Inputs& inputs, float* const (&mixed)[N], int count,
                 int j) const {
        for (int g = 0; g < N; ++g) {
            sVoiceII& w = s.vii[v[g]];
            w.cMIX_OUT = mixed[g][j - 1];
            w.cZERO_OUT = dither[j - 1][g];
            for (int c = 0; c < count; ++c) morv::setSlotAt(w, inputs.carried[c], carried[c][g][j - 1]);
        }
    }

    // What voice g's input `slot` reads at each sample j after restore(j), into column `lane` of
    // `to`: a kept slot from the rows, any other from the record, where restore leaves it as it
    // is. The slot is looked up once for the block.
    template <int Lanes>
    void column(const sVoiceII& w, int g, const Inputs& inputs, const float* mixed, int count, int slot, int lane,
                float (&to)[kFrames][Lanes]) const {
        const float* row = nullptr;
        int stride = 1;
        if (slot == VII::cMIX_OUT) {
            row = mixed;
        } else if (slot == VII::cZERO_OUT) {
            row = &dither[0][g];
            stride = 2;
        } else {
            for (int c = 0; c < count && !row; ++c)
                if (inputs.carried[c] == slot) row = carried[c][g];
        }
        if (!row) {
            const float held = morv::voice::input(w, slot);
            for (int i = 0; i < kFrames; ++i) to[i][lane] = held;
            return;
        }
        for (int i = 0; i < kFrames; ++i) to[i][lane] = row[i * stride];
    }
};

template <int N, int32_t Off, bool MayCarry, int Modes, typename Levels>
inline void CEngineMORVVoiceLoop::splitSources(CEngineMORV& s, const int (&v)[N], int modules,
                                               const Inputs& inputs, float* const (&mixed)[N],
                                               PinkLanes (&pink)[N], Levels& levels, KeptSlots<N>& kept) {
    // Where no input hears the envelopes and LFOs, nothing reads them within the block: they
    // step the block's samples at once, in registers.
    const bool envelopes = inputs.modulationRead;
    if (!envelopes)
        for (const int voice : v) stepEnvelopes(s.vii[voice]);
    const int carriedCount = MayCarry ? inputs.carriedCount : 0;
    if constexpr (Off == kSeldomOn && !MayCarry) {
        if (inputs.sourcesInRows) {
            sourceRowsBlock(s, v, inputs, mixed, pink, levels, kept);
            return;
        }
    }
    // Two voices' noise in lanes (one voice's alone would cost more than it saves).
    std::optional<NoisePair> noise;
    if constexpr (N == 2) noise.emplace(s, v, pink);
    NoisePair* const noisePair = N == 2 ? &*noise : nullptr;
    for (int j = 1; j <= kFrames; ++j) {
        runSources<N, Off, Modes>(s, v, j, modules, &inputs, false, mixed, pink, levels, envelopes,
                                  noisePair);
        keepSample(s, v, inputs, carriedCount, j, kept);
    }
    if constexpr (N == 2) noisePair->keep(s, v, pink);
}

template <int N>
inline void CEngineMORVVoiceLoop::keepSample(const CEngineMORV& s, const int (&v)[N], const Inputs& inputs,
                                             int carriedCount, int j, KeptSlots<N>& kept) {
    for (int g = 0; g < N; ++g) {
        const sVoiceII& w = s.vii[v[g]];
        kept.dither[j - 1][g] = w.cZERO_OUT;
        for (int c = 0; c < carriedCount; ++c) kept.carried[c][g][j - 1] = morv::voice::input(w, inputs.carried[c]);
    }
}

template <int N, int32_t Off, bool MayCarry, int Modes, typename Levels>
inline void CEngineMORVVoiceLoop::splitBlock(CEngineMORV& s, const int (&v)[N], int k, int modules,
                                             const Inputs& inputs, float* const (&mixed)[N],
                                             PinkLanes (&pink)[N], Levels& levels) {
    KeptSlots<N> kept;
    splitSources<N, Off, MayCarry, Modes>(s, v, modules, inputs, mixed, pink, levels, kept);
    const int carriedCount = MayCarry ? inputs.carriedCount : 0;
    const auto& dither = kept.dither;
    const auto restore = [&](int j) { kept.restore(s, v, inputs, mixed, carriedCount, j); };
    if ((Off & kMuteFilter1) == 0 && !(modules & kMuteFilter1) && inputs.limitsFilter1Block) {
        if (inputs.filter1FourStages)
            ladderBlock<N, Off, true>(s, v, k, modules, inputs, mixed, dither, kept.osc1Wraps, restore, levels);
        else
            ladderBlock<N, Off, false>(s, v, k, modules, inputs, mixed, dither, kept.osc1Wraps, restore, levels);
        return;
    }
    if constexpr ((Off & kMuteShaper) == 0) {
        if (!(modules & kMuteShaper) && inputs.shaperBlock) {
            // The shaper over the block first, the voices' filters as lanes (see shapesInLanes).
            float shaperIn[kFrames][kMostGrouped] = {};
            for (int g = 0; g < N; ++g)
                kept.column(s.vii[v[g]], g, inputs, mixed[g], carriedCount, inputs.shaper, g, shaperIn);
            int voices[kMostGrouped] = {};
            for (int g = 0; g < N; ++g) voices[g] = v[g];
            ShapedSlots shaped;
            shapeInLanes(s, voices, N, k, shaperIn, shaped);
            leaveWideLanes(s.m_wideVectors);
            for (int j = 1; j <= kFrames; ++j) {
                restore(j);
                if (shaped.shaped)
                    for (int g = 0; g < N; ++g) s.vii[v[g]].cWS1_OUT = shaped.out[j - 1][g];
                runOutputs<N, Off | kMuteShaper>(s, v, j, k, modules, &inputs, false, levels);
            }
            return;
        }
    }
    for (int j = 1; j <= kFrames; ++j) {
        restore(j);
        runOutputs<N, Off>(s, v, j, k, modules, &inputs, false, levels);
    }
}

// The outputs of a split block whose filter 1 is a ladder, in two loops: the ladder's samples
// with its output limiter (the voices as the lanes of one vector, the ladder's and the
// limiters' state in registers), then the rest of the outputs. In one loop, their state went
// through the voice records every sample, and each sample's chains (the resonance fed back, the
// limiter's envelope) waited on a store and a load. The same steps in the same order for each
// voice: nothing the ladder reads is written after it (see limitsFilter1Block).
template <int N, int32_t Off, bool kFour, typename Restore, typename Levels>
inline void CEngineMORVVoiceLoop::ladderBlock(CEngineMORV& s, const int (&v)[N], int k, int modules,
                                              const Inputs& inputs, float* const (&mixed)[N],
                                              const float (&dither)[kFrames][2],
                                              const uint32_t (&osc1Wraps)[N], const Restore& restore,
                                              Levels& levels) {
    // The ladder's input over the block: the mixer's output as it is, another slot as it stood.
    float input[N][kFrames];
    const float* in[N];
    for (int g = 0; g < N; ++g) in[g] = inputs.filter1 == VII::cMIX_OUT ? mixed[g] : input[g];
    if (inputs.filter1 != VII::cMIX_OUT) {
        for (int j = 1; j <= kFrames; ++j) {
            restore(j);
            for (int g = 0; g < N; ++g) input[g][j - 1] = morv::voice::input(s.vii[v[g]], inputs.filter1);
        }
    }
    // A voice that the scope follows (its sources in rows, see sideBySide): the scope's time
    // base and its taps sample by sample after the ladder, as the sample-by-sample loop runs them.
    const int scopeVoice = s._scopeVoice();
    int lane = 0;
    while (lane < N && v[lane] != scopeVoice) ++lane;
    bool followed = lane < N;
    if (!followed && inputs.ampFollowsLadder && (modules & kMuteFilter2) && (modules & kMuteFormant)) {
        AmpLanes<N> amp(s, v, k, dither, levels);
        s._filter1Ladders<kFour, N>(v, in, amp);
        amp.keep(s, v, levels);
        restore(kFrames);
        return;
    }
    float filtered[N][kFrames];
    const auto keepFiltered = [&filtered](int i, __m128 limited) {
        filtered[0][i] = limited[0];
        if constexpr (N == 2) filtered[1][i] = limited[1];
    };
    s._filter1Ladders<kFour, N>(v, in, keepFiltered);
    for (int j = 1; j <= kFrames; ++j) {
        restore(j);
        for (int g = 0; g < N; ++g) s.vii[v[g]].cFLT_OUT = filtered[g][j - 1];
        if (followed) {
            s._scopeTimeBase();
            if ((osc1Wraps[lane] >> (j - 1)) & 1) s.oscSync = true;
            s._scopeCapture(kScopeMix, mixed[lane][j - 1]);
            s._scopeCapture(kScopeFilter1, filtered[lane][j - 1]);
        }
        runOutputs<N, Off | kMuteFilter1>(s, v, j, k, modules, &inputs, followed, levels, followed ? lane : 0);
        if (followed && s.nextBucket) {
            s._scopeFrameAdvance();
            followed = v[lane] == s.m_iLastVoice;
        }
    }
}

// Up to two voices in the lanes of one vector, each voice in two lanes: its left and right
// channel where the amplifier forms them, the same value twice before. The blockers' state and
// the amplifier's ramps stay in registers and run in the shadow of the ladder's long chain,
// where in a loop of their own after it they went through the records every sample. The same
// operations as the DC blocker of runOutputs and amp() lane by lane, on the ladder's output (the
// amplifier's input, written back by the blocker) and the dither (the amplifier's other inputs,
// see ampFollowsLadder); each sample's outputs add into the part's in voice order, as sample by
// sample.
template <int N>
struct CEngineMORVVoiceLoop::AmpLanes {
    static_assert(N == 1 || N == 2);

    template <typename Levels>
    AmpLanes(CEngineMORV& s, const int (&v)[N], int k, const float (&dither)[kFrames][2],
             const Levels& levels)
        : dither(dither),
          curve(s.m_block.outputLimiter),
          partLeft(s.faLROut[k][0]),
          partRight(s.faLROut[k][1]) {
        float odValue[2] = {}, odStep[2] = {}, z[2] = {};
        for (int g = 0; g < N; ++g) {
            const AmpLevels value = levels.ampRamp(s, v[g], g), step = levels.ampStep(s, v[g], g);
            row[g] = _mm_setr_ps(value.crossfade, value.volume, value.panLeft, value.panRight);
            rowStep[g] = _mm_setr_ps(step.crossfade, step.volume, step.panLeft, step.panRight);
            odValue[g] = value.overdrive;
            odStep[g] = step.overdrive;
            z[g] = s.vii[v[g]].cAC_Z1;
        }
        overdrive = _mm_setr_ps(odValue[0], odValue[1], 0.0f, 0.0f);
        overdriveStep = _mm_setr_ps(odStep[0], odStep[1], 0.0f, 0.0f);
        blocker = _mm_setr_ps(z[0], z[0], z[1], z[1]);
    }

    // The ladder's limited output, a voice per lane.
    void operator()(int i, __m128 limited) {
        const auto splat = [](float x) { return _mm_set1_ps(x); };
        const __m128 y = _mm_unpacklo_ps(limited, limited);
        const __m128 d = _mm_setr_ps(dither[i][0], dither[i][0], dither[i][N - 1], dither[i][N - 1]);
        const __m128 x = y + d;
        blocker = splat(0.998f) * blocker + splat(0.002f) * (x + splat(1e-12f));
        const __m128 a = x - blocker;
        for (int g = 0; g < N; ++g) row[g] += rowStep[g];
        overdrive += overdriveStep;
        const __m128 other = N == 2 ? row[N - 1] : _mm_setzero_ps();
        const __m128 crossfade = _mm_shuffle_ps(row[0], other, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 volume = _mm_shuffle_ps(row[0], other, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 pan = _mm_shuffle_ps(row[0], other, _MM_SHUFFLE(3, 2, 3, 2));
        __m128 blend = (splat(1.0f) - crossfade) * a + crossfade * d;
        if (_mm_movemask_ps(_mm_cmpgt_ps(overdrive, splat(1024.0f))) & kVoiceLanes) [[unlikely]] {
            for (int g = 0; g < N; ++g)
                blend[2 * g] = blend[2 * g + 1] = overdriven(curve, blend[2 * g], overdrive[g]);
        }
        // Left and right of the first voice, then of the second.
        const __m128 out = pan * volume * blend + volume * d;
        const __m128 power = out * out;
        const __m128 energy = power + _mm_shuffle_ps(power, power, _MM_SHUFFLE(3, 3, 1, 1));
        const int loud = _mm_movemask_ps(_mm_cmpgt_ps(energy, splat(kSilence)));
        loudAt[i] = static_cast<uint8_t>(loud);
        __m128 part = _mm_setr_ps(partLeft[i], partRight[i], 0.0f, 0.0f) + out;
        if constexpr (N == 2) part += _mm_movehl_ps(out, out);
        partLeft[i] = part[0];
        partRight[i] = part[1];
        lastFiltered = y;
        lastOut = a;
    }

    // Where the block leaves the voices: what each step writes, as it stands after the last
    // sample.
    template <typename Levels>
    void keep(CEngineMORV& s, const int (&v)[N], Levels& levels) const {
        for (int g = 0; g < N; ++g) {
            sVoiceII& w = s.vii[v[g]];
            w.cAC_Z1 = blocker[2 * g];
            w.cFLT12_OUT = lastFiltered[2 * g] + w.cFLT2_OUT;
            w.cFLT_OUT = lastOut[2 * g];
            levels.keepAmpRamp(s, v[g], g, {row[g][0], row[g][1], row[g][2], row[g][3], overdrive[g]});
            int lastLoud = kFrames - 1;
            while (lastLoud >= 0 && !((loudAt[lastLoud] >> (2 * g)) & 1)) --lastLoud;
            int& counter = s.iVSVoiceMuteCounter[v[g]];
            counter = morv::voice::muteCountAfter(counter, lastLoud, kFrames, s.vi[v[g]].cKB_GATE_I != 0);
        }
    }

    // The overdrive's lanes: one per voice.
    static constexpr int kVoiceLanes = (1 << N) - 1;
    const float (&dither)[kFrames][2];
    const float* const curve;
    float* const partLeft;
    float* const partRight;
    // Each voice's crossfade, volume and pans, and the overdrives side by side.
    __m128 row[N], rowStep[N];
    __m128 overdrive, overdriveStep;
    __m128 blocker;
    __m128 lastFiltered = _mm_setzero_ps(), lastOut = _mm_setzero_ps();
    // Which voices were loud at each sample: lane bits of the energy (bit 0 the first voice, bit 2
    // the second).
    uint8_t loudAt[kFrames];
};

template <int N, typename Levels>
inline void CEngineMORVVoiceLoop::renderSplit(CEngineMORV& s, const int (&v)[N], int k, int flags,
                                              const Inputs& inputs, float* const (&mixed)[N],
                                              PinkLanes (&pink)[N], Levels& levels) {
    constexpr int kOfInputs = kModesOfInputs;
    if ((flags & kSeldomOn) == kSeldomOn) {
        if ((flags & kSplitModules) != 0 || inputs.carriedCount != 0)
            splitBlock<N, kSeldomOn, true, kOfInputs>(s, v, k, flags, inputs, mixed, pink, levels);
        else if (oscModesOf(inputs) == kDefaultModes)
            splitBlock<N, kSeldomOn, false, kDefaultModes>(s, v, k, kSeldomOn, inputs, mixed, pink, levels);
        else
            splitBlock<N, kSeldomOn, false, kOfInputs>(s, v, k, kSeldomOn, inputs, mixed, pink, levels);
        return;
    }
    // Two voices side by side never have every module on (see sideBySide).
    if constexpr (N == 1) {
        if ((flags & kAllModules) == 0) {
            splitBlock<N, 0, true, kOfInputs>(s, v, k, 0, inputs, mixed, pink, levels);
            return;
        }
    }
    splitBlock<N, 0, true, kOfInputs>(s, v, k, flags, inputs, mixed, pink, levels);
}

int CEngineMORVVoiceLoop::oscModesOf(const Inputs& in) {
    return (in.osc2Modulated ? kOsc2Modulated : 0) | (in.osc3Modulated ? kOsc3Modulated : 0) |
           (in.osc1Difference ? kOsc1Difference : 0) | (in.osc2Difference ? kOsc2Difference : 0) |
           (in.osc3Difference ? kOsc3Difference : 0) | (in.osc1SixFold ? kOsc1SixFold : 0);
}

namespace {

// The slots that the outputs of a split block write: the shaper's, the waveguide's, the filters'
// and the formant filter's outputs, the two-stage filters' sub outputs and their driven input.
bool writtenByOutputs(int slot) {
    switch (slot) {
        case VII::cWS1_OUT:
        case VII::cWG_OUT:
        case VII::cFLT_OUT:
        case VII::cFLT2_OUT:
        case VII::cFLT12_OUT:
        case VII::cFF_OUT:
        case VII::cWS3_OUT:
        case VII::cFLT_SUBOUT:
        case VII::cFLT2_SUBOUT:
            return true;
        default:
            return false;
    }
}

// Whether a filter of this type reads its second and sum inputs (the two-stage types do; the
// ladders and the highpass read only their input).
bool readsSecondInputs(int type) {
    return type != 6 && type != 7 && type != 8;
}

}  // namespace

// The sources may read a source's output that the outputs do not write, or the empty slot past
// the record. The outputs (the shaper and the waveguide among them) may read what
// they write themselves and what the sources leave for them: the mixer's output, the empty
// input's dither and up to kMostCarried other sources' outputs, kept per sample. The amplifier's
// input, which its DC blocker writes, must be one the outputs write. The mixer's tilted copies
// (formed after the block) and the level ramps (held in lanes) are not read.
bool CEngineMORVVoiceLoop::splitsBlock(const sPart& part, Inputs& in) {
    in.carriedCount = 0;
    if (in.tiltRead || in.levelsSelected || !writtenByOutputs(in.ampWrite)) return false;
    const int flags = part.cMUTEMODUL;
    const auto on = [flags](int32_t module) { return !(flags & module); };
    using morv::voice::readSlot;

    const auto sourcesRead = [](int slot) {
        return slot == VII::cINPUT_NONE || (CModuleGraph::isSourceOutput(slot) && !writtenByOutputs(slot));
    };
    for (const int slot : in.mix)
        if (!sourcesRead(slot)) return false;
    // An input of a module, and whether the module reads it (it is on, its mode reads it).
    struct Read {
        bool reads;
        int slot;
    };
    const Read sourceInputs[] = {
        {on(kMuteOSC2) && in.osc2Modulated, in.osc2Fm},
        {on(kMuteOSC3) && in.osc3Modulated, in.osc3Fm},
        {on(kMuteWTOSC1), in.wt1Fm},
        {on(kMuteWTOSC2), in.wt2Fm},
        {on(kMuteRM), in.ring1},
        {on(kMuteRM), in.ring2},
        {on(kMuteTerrain), readSlot(part.cTERRAIN_INP)},
    };
    for (const auto& input : sourceInputs)
        if (input.reads && !sourcesRead(input.slot)) return false;

    const auto outputsRead = [&in](int slot) {
        if (slot == VII::cINPUT_NONE || slot == VII::cMIX_OUT || slot == VII::cZERO_OUT ||
            writtenByOutputs(slot))
            return true;
        if (!CModuleGraph::isSourceOutput(slot)) return false;
        for (int c = 0; c < in.carriedCount; ++c)
            if (in.carried[c] == slot) return true;
        if (in.carriedCount == Inputs::kMostCarried) return false;
        in.carried[in.carriedCount++] = slot;
        return true;
    };
    const bool filter1 = on(kMuteFilter1), filter2 = on(kMuteFilter2);
    const Read outputInputs[] = {
        {on(kMuteShaper), in.shaper},
        {on(kMuteWaveguide), in.string},
        {on(kMuteWaveguide), in.stringLoop},
        {filter1, in.filter1},
        {filter1 && readsSecondInputs(part.cFLT_TYP), readSlot(part.cFLT_INP2)},
        {filter1 && readsSecondInputs(part.cFLT_TYP), readSlot(part.cFLT_INPSUM)},
        {filter2, in.filter2},
        {filter2 && readsSecondInputs(part.cFLT2_TYP), readSlot(part.cFLT2_INP2)},
        {filter2 && readsSecondInputs(part.cFLT2_TYP), readSlot(part.cFLT2_INPSUM)},
        {on(kMuteFormant), in.formant},
        {true, in.amp},
        {true, in.cross},
        {true, in.directLeft},
        {true, in.directRight},
    };
    for (const auto& input : outputInputs) {
        if (input.reads && !outputsRead(input.slot)) {
            in.carriedCount = 0;
            return false;
        }
    }
    return true;
}

// Filter 1's ladder and limiter may run over the block before the rest where the block splits,
// filter 1 is a ladder, its input is not one the outputs write (the sources' are kept per
// sample), and the shaper and the waveguide, which run before it and are read after it, are off.
bool CEngineMORVVoiceLoop::limitsFilter1Block(const sPart& part, const Inputs& in) {
    const int flags = part.cMUTEMODUL;
    const bool ladder = part.cFLT_TYP == 6 || part.cFLT_TYP == 7;
    return in.splitsBlock && ladder && !(flags & kMuteFilter1) && (flags & kMuteShaper) &&
           (flags & kMuteWaveguide) && !writtenByOutputs(in.filter1);
}

// The default sound's outputs: filter 2 and the formant filter off, the amplifier on filter 1's
// output (writing back into it), its blend and direct inputs the empty input's dither.
bool CEngineMORVVoiceLoop::ampFollowsLadder(const sPart& part, const Inputs& in) {
    const int flags = part.cMUTEMODUL;
    return in.limitsFilter1Block && (flags & kMuteFilter2) && (flags & kMuteFormant) &&
           in.amp == VII::cFLT_OUT && in.ampWrite == VII::cFLT_OUT && in.cross == VII::cZERO_OUT &&
           in.directLeft == VII::cZERO_OUT && in.directRight == VII::cZERO_OUT;
}

// The shaper (the first of the outputs) may run over the whole block between the sources and
// the rest of the outputs where the block splits, its input is one the sources leave (kept
// per sample), and the part's voices render alone: its four-times oversampling filters, whose
// recursions wait on their last output at every tick, then run four voices side by side.
bool CEngineMORVVoiceLoop::shapesInLanes(const sPart& part, const Inputs& in) {
    return shapesOverBlock(part, in) && !in.sideBySide;
}

// Where the voices render side by side or alone, the shaper still runs over the block before the
// rest of the outputs, their filters as two lanes or one.
bool CEngineMORVVoiceLoop::shapesOverBlock(const sPart& part, const Inputs& in) {
    return in.splitsBlock && !(part.cMUTEMODUL & kMuteShaper) && !writtenByOutputs(in.shaper);
}

// Filter 1's ladder and limiter (which write its output alone) then run over the block for four
// voices side by side, and its output is put back at each sample before the rest of the
// outputs: the shaper and the waveguide, which run before it, must not hear it.
bool CEngineMORVVoiceLoop::laddersInLanes(const sPart& part, const Inputs& in) {
    const int flags = part.cMUTEMODUL;
    const bool ladder = part.cFLT_TYP == 6 || part.cFLT_TYP == 7;
    const bool shaperHears = !(flags & kMuteShaper) && in.shaper == VII::cFLT_OUT;
    const bool stringHears =
        !(flags & kMuteWaveguide) && (in.string == VII::cFLT_OUT || in.stringLoop == VII::cFLT_OUT);
    return in.splitsBlock && !in.sideBySide && ladder && !(flags & kMuteFilter1) && !writtenByOutputs(in.filter1) &&
           !shaperHears && !stringHears;
}

namespace {

// What a stage run in lanes after the ladders may read at each sample: the ladder's output (from
// its rows) or a slot the sources leave.
bool readableAfterLadders(int slot) {
    return slot == VII::cFLT_OUT || !writtenByOutputs(slot);
}

}  // namespace

// Filter 2's sections then run over the block for the same voices, after the ladders, and what
// they write is put back at each sample with the ladder's output. Its second and sum inputs may
// also be its own first section's output of the sample. What it writes (its output, driven input
// and first section's output) must not be heard by the shaper or the waveguide, which run
// before it.
bool CEngineMORVVoiceLoop::filter2InLanes(const sPart& part, const Inputs& in) {
    const int flags = part.cMUTEMODUL;
    if (!in.ladderLanes || (flags & kMuteFilter2) || !readsSecondInputs(part.cFLT2_TYP)) return false;
    const auto ownOrReadable = [](int slot) { return slot == VII::cFLT2_SUBOUT || readableAfterLadders(slot); };
    const auto written = [](int slot) {
        return slot == VII::cFLT2_OUT || slot == VII::cWS3_OUT || slot == VII::cFLT2_SUBOUT;
    };
    const bool shaperHears = !(flags & kMuteShaper) && written(in.shaper);
    const bool stringHears = !(flags & kMuteWaveguide) && (written(in.string) || written(in.stringLoop));
    return readableAfterLadders(in.filter2) && ownOrReadable(in.filter2Second) && ownOrReadable(in.filter2Sum) &&
           !shaperHears && !stringHears;
}

// The formant filter likewise, in the same loop as filter 2 (when it runs in lanes too). Before
// it run the shaper, the waveguide and filter 2 (filter 1's ladder reads no output): none may
// hear its output.
bool CEngineMORVVoiceLoop::formantInLanes(const sPart& part, const Inputs& in) {
    const int flags = part.cMUTEMODUL;
    if (!in.ladderLanes || (flags & kMuteFormant) || !readableAfterLadders(in.formant)) return false;
    const auto hears = [&](int32_t module, std::initializer_list<int> slots) {
        if (flags & module) return false;
        for (const int slot : slots)
            if (slot == VII::cFF_OUT) return true;
        return false;
    };
    const bool secondInputs = readsSecondInputs(part.cFLT2_TYP);
    return !hears(kMuteShaper, {in.shaper}) && !hears(kMuteWaveguide, {in.string, in.stringLoop}) &&
           !hears(kMuteFilter2, {in.filter2, secondInputs ? in.filter2Second : VII::cINPUT_NONE,
                                 secondInputs ? in.filter2Sum : VII::cINPUT_NONE});
}

namespace {

// The noise generator's outputs: it reads nothing but its own state, so it may run over the
// block before the other sources, which then read its outputs as they stood at their sample.
bool writtenByNoise(int slot) {
    return slot == VII::cZERO_OUT || slot == VII::cNOISE_OUT || slot == VII::cPINKNOISE_OUT;
}

// The outputs of the sources that run before the ring modulator, the envelopes' and LFOs' among
// them (they step first, sample by sample where an input hears them, else over the block).
bool writtenBeforeRing(int slot) {
    if (slot >= VII::cMEG1_OUT && slot <= VII::cLFO4_OUT) return true;
    switch (slot) {
        case VII::cOSC1_OUT:
        case VII::cOSC2_OUT:
        case VII::cOSC3_OUT:
        case VII::cWT1_OUT:
        case VII::cWT2_OUT:
        case VII::cOSC808_OUT:
        case VII::cOSC808_A_OUT:
        case VII::cOSC808_B_OUT:
        case VII::cTR808_OUT:
        case VII::cTERRAIN_OUT:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The ring modulator may run over the whole block between the sources before it and the mixer
// after it (the noise over the block first) where the block splits, the part's voices render
// alone, and the ring modulator and the sources before it hear only what those sources or the
// noise write (the noise's outputs put back as they stood at each sample): none of them hears
// the ring modulator or the mixer, which would then have run a sample ahead. What the mixer and
// the outputs read of the sources before it is kept per sample.
bool CEngineMORVVoiceLoop::ringsInLanes(const sPart& part, Inputs& in) {
    in.ringHeldCount = 0;
    const int flags = part.cMUTEMODUL;
    const auto on = [flags](int32_t module) { return !(flags & module); };
    if (!in.splitsBlock || in.sideBySide || !on(kMuteRM)) return false;
    const auto before = [](int slot) {
        return slot == VII::cINPUT_NONE || writtenBeforeRing(slot) || writtenByNoise(slot);
    };
    struct Read {
        bool reads;
        int slot;
    };
    const Read inputs[] = {
        {true, in.ring1},
        {true, in.ring2},
        {on(kMuteOSC2) && in.osc2Modulated, in.osc2Fm},
        {on(kMuteOSC3) && in.osc3Modulated, in.osc3Fm},
        {on(kMuteWTOSC1), in.wt1Fm},
        {on(kMuteWTOSC2), in.wt2Fm},
        {on(kMuteTerrain), morv::voice::readSlot(part.cTERRAIN_INP)},
    };
    for (const Read& input : inputs)
        if (input.reads && !before(input.slot)) return false;
    const auto hold = [&in](int slot) {
        if (!writtenBeforeRing(slot)) return;
        for (int h = 0; h < in.ringHeldCount; ++h)
            if (in.ringHeld[h] == slot) return;
        in.ringHeld[in.ringHeldCount++] = slot;
    };
    for (const int slot : in.mix) hold(slot);
    for (int c = 0; c < in.carriedCount; ++c) hold(in.carried[c]);
    return true;
}

namespace {

// One oversampling filter of each of voices v[0..n) (from the synth's array of them), as a group's
// lanes load them and put them back: the lanes of no voice read a silent filter and are not kept.
struct LaneFilters {
    LaneFilters(CIIRFilter* filters, const int (&v)[CEngineMORVVoiceLoop::kMostGrouped], int n) : count(n) {
        for (int g = 0; g < CEngineMORVVoiceLoop::kMostGrouped; ++g) {
            to[g] = g < n ? &filters[v[g]] : nullptr;
            from[g] = g < n ? to[g] : &kSilentFilter;
        }
    }
    void load(CIIRFilterQuad& quad) const { quad.load(from); }
    void keep(const CIIRFilterQuad& quad) const { quad.keep(to, count); }

    const CIIRFilter* from[CEngineMORVVoiceLoop::kMostGrouped];
    CIIRFilter* to[CEngineMORVVoiceLoop::kMostGrouped];
    int count;
};

}  // namespace

void CEngineMORVVoiceLoop::ringModulateInLanes(CEngineMORV& s, const int (&v)[kMostGrouped], int n, int k,
                                               const float (&first)[kFrames][kMostGrouped],
                                               const float (&second)[kFrames][kMostGrouped],
                                               float (&out)[kFrames][kMostGrouped]) {
    using Floats = CIIRFilterQuad::Floats;
    const LaneFilters firstFilters(s.iir4xRMIn1, v, n), secondFilters(s.iir4xRMIn2, v, n), outFilters(s.iir4xRMOut, v, n);
    // As _ringModulate, each filter over the block in a loop of its own.
    const bool amplitude = s.p[k].cRM_MODE != 0;
    Floats up1[kFrames][4], up2[kFrames][4];
    {
        CIIRFilterQuad filter;
        firstFilters.load(filter);
        for (int j = 0; j < kFrames; ++j) {
            Floats a;
            std::memcpy(&a, first[j], sizeof a);
            filter.interpolate(a, up1[j]);
        }
        firstFilters.keep(filter);
    }
    {
        CIIRFilterQuad filter;
        secondFilters.load(filter);
        for (int j = 0; j < kFrames; ++j) {
            Floats b;
            std::memcpy(&b, second[j], sizeof b);
            // The modulator as a unipolar gain: std::max(0, b + 1), NaN to 0, -0 to +0.
            if (amplitude) b = Floats(_mm_max_ps(__m128(b + 1.0f), _mm_setzero_ps()));
            filter.interpolate(b, up2[j]);
        }
        secondFilters.keep(filter);
    }
    CIIRFilterQuad filter;
    outFilters.load(filter);
    for (int j = 0; j < kFrames; ++j) {
        Floats product[4];
        for (int t = 0; t < 4; ++t) product[t] = up1[j][t] * up2[j][t];
        const Floats y = 16.0f * filter.decimate(product);
        std::memcpy(out[j], &y, sizeof y);
    }
    outFilters.keep(filter);
}

int CEngineMORVVoiceLoop::laneGroup(const CEngineMORV& s, int v, int (&group)[kMostGrouped]) {
    const int k = s.vi[v].cTIMBRE & 3;
    const Inputs& in = s.m_block.inputs[k];
    if (!(in.shaperLanes || in.ringLanes || in.ladderLanes) || !s.m_splitBlocks) return 0;
    // Sounding voices in a row (the amplifiers add into the part's output in voice order), of
    // the part, none followed by the scope, none that may fall silent within the block.
    const int end = std::min(s.m_iMaxNumVoices, static_cast<int>(CEngineMORV::kVoices));
    const int followed = s._scopeVoice();
    int n = 0;
    for (int u = v; u < end && n < kMostGrouped; ++u) {
        if (s.iVSVoiceMuteCounter[u] > 100) continue;
        if ((s.vi[u].cTIMBRE & 3) != k || u == followed ||
            s.iVSVoiceMuteCounter[u] > kLastCountForWholeBlock)
            break;
        group[n++] = u;
    }
    return n;
}

void CEngineMORVVoiceLoop::shapeInLanes(CEngineMORV& s, const int (&v)[kMostGrouped], int n, int k,
                                        const float (&in)[kFrames][kMostGrouped], ShapedSlots& kept) {
    using Floats = CIIRFilterQuad::Floats;
    Floats level = {}, step = {}, blocker = {};
    for (int g = 0; g < n; ++g) {
        const sVoiceII& w = s.vii[v[g]];
        level[g] = w.cWS_LEVEL_II, step[g] = w.cWS_LEVEL_D, blocker[g] = w.cAC_Z2;
    }
    const float* curve = s.m_block.shaper[k];
    kept.shaped = curve != nullptr;
    if (!curve) {
        // The level steps on; nothing else of the shaper moves.
        for (int j = 0; j < kFrames; ++j) level += step;
    } else {
        const LaneFilters up(s.iir4xShaperIn, v, n), down(s.iir4xShaperOut, v, n);
        CIIRFilterQuad interpolating, decimating;
        up.load(interpolating);
        down.load(decimating);
        // Each stage over the block in a loop of its own: one filter's histories fit the
        // registers, two filters' do not.
        Floats points[kFrames][4];
        for (int j = 0; j < kFrames; ++j) {
            // As _SHAPER and _shapeOversampled step each voice.
            level += step;
            Floats x;
            std::memcpy(&x, in[j], sizeof x);
            interpolating.interpolate(4.0f * level * x, points[j]);
        }
        const Floats tiny = {1e-12f, 1e-12f, 1e-12f, 1e-12f};
        for (auto& sample : points)
            for (Floats& point : sample) point = Floats(morv::filter::shaperCurveLanes(curve, __m128(point))) + tiny;
        Floats z[kFrames];
        for (int j = 0; j < kFrames; ++j) z[j] = decimating.decimate(points[j]);
        for (int j = 0; j < kFrames; ++j) {
            blocker = 0.002f * z[j] + 0.998f * blocker;
            const Floats out = z[j] - blocker;
            std::memcpy(kept.out[j], &out, sizeof out);
        }
        up.keep(interpolating);
        down.keep(decimating);
    }
    for (int g = 0; g < n; ++g) {
        sVoiceII& w = s.vii[v[g]];
        w.cWS_LEVEL_II = level[g];
        if (curve) w.cAC_Z2 = blocker[g];
    }
}

// Each voice's sources over the block (the ring modulators of all of them side by side, where
// they may), then the shapers of all of them over the block, then their filter 1 ladders, then
// each voice's other outputs: each voice runs the same steps in the same order as alone, and its
// amplifier adds into the part's output after the voice before it, as alone.
template <bool EveryModule, bool Wide>
inline void CEngineMORVVoiceLoop::laneGroupBody(CEngineMORV& s, const int (&v)[kMostGrouped], int n) {
    const int k = s.vi[v[0]].cTIMBRE & 3;
    const Inputs in = s.m_block.inputs[k];
    // Every module on: the module tests fold away, as in renderSplit.
    const int modules = EveryModule ? 0 : s.p[k].cMUTEMODUL;
    const int carriedCount = in.carriedCount;
    float mixed[kMostGrouped][kFrames];
    KeptSlots<1> kept[kMostGrouped];
    RecordLevels levels;
    if (in.ringLanes) {
        ringGroupSources(s, v, n, modules, in, mixed, kept);
        leaveWideLanes(Wide);
    } else {
        for (int g = 0; g < n; ++g) {
            const int one[1] = {v[g]};
            float* const m[1] = {mixed[g]};
            PinkLanes pink[1] = {pinkOf(s, v[g])};
            splitSources<1, 0, true, kModesOfInputs>(s, one, modules, in, m, pink, levels, kept[g]);
            keepPink(s, v[g], pink[0]);
        }
    }
    // What a stage run over the block would read at each sample: a slot the sources leave.
    const auto stageInputs = [&](int slot, float (&to)[kFrames][kMostGrouped]) {
        for (int g = 0; g < n; ++g) kept[g].column(s.vii[v[g]], 0, in, mixed[g], carriedCount, slot, g, to);
    };
    ShapedSlots shaped;
    shaped.shaped = false;
    if (in.shaperLanes) {
        float shaperIn[kFrames][kMostGrouped] = {};
        stageInputs(in.shaper, shaperIn);
        shapeInLanes(s, v, n, k, shaperIn, shaped);
        leaveWideLanes(Wide);
    }
    float filtered[kFrames][kMostGrouped];
    if (in.ladderLanes) {
        float ladderIn[kFrames][kMostGrouped] = {};
        stageInputs(in.filter1, ladderIn);
        if (in.filter1FourStages)
            s._filter1LadderQuad<true>(v, n, ladderIn, filtered);
        else
            s._filter1LadderQuad<false>(v, n, ladderIn, filtered);
        leaveWideLanes(Wide);
    }
    CEngineMORV::OutputLanes later;
    if (in.filter2Lanes || in.formantLanes) {
        // Their inputs: the ladder's output from its rows, any other slot as the sources left it.
        const auto laneInputs = [&](int slot, float (&to)[kFrames][kMostGrouped]) {
            if (slot == VII::cFLT_OUT)
                std::memcpy(to, filtered, sizeof to);
            else
                stageInputs(slot, to);
        };
        float filter2In[kFrames][kMostGrouped], second[kFrames][kMostGrouped], sum[kFrames][kMostGrouped];
        float formantIn[kFrames][kMostGrouped];
        if (in.filter2Lanes) {
            laneInputs(in.filter2, filter2In);
            later.filter2In = filter2In;
            if (in.filter2Second != VII::cFLT2_SUBOUT) {
                laneInputs(in.filter2Second, second);
                later.second = second;
            }
            if (in.filter2Sum != VII::cFLT2_SUBOUT) {
                laneInputs(in.filter2Sum, sum);
                later.sum = sum;
            }
        }
        if (in.formantLanes) {
            laneInputs(in.formant, formantIn);
            later.formantIn = formantIn;
        }
        s._outputLanesQuad(v, n, in.filter2Lanes, in.formantLanes, later);
        leaveWideLanes(Wide);
    }
    // Each voice's outputs but the stages run in lanes, whose outputs are put back sample by
    // sample as they left them (a later module, the amplifier among them, may write them after).
    const int32_t inLanes = (in.shaperLanes ? kMuteShaper : 0) | (in.ladderLanes ? kMuteFilter1 : 0) |
                            (in.filter2Lanes ? kMuteFilter2 : 0) | (in.formantLanes ? kMuteFormant : 0);
    const auto outputs = [&]<int32_t Off>(int flags) {
        for (int g = 0; g < n; ++g) {
            const int one[1] = {v[g]};
            float* const m[1] = {mixed[g]};
            sVoiceII& w = s.vii[v[g]];
            for (int j = 1; j <= kFrames; ++j) {
                kept[g].restore(s, one, in, m, carriedCount, j);
                if ((inLanes & kMuteShaper) && shaped.shaped) w.cWS1_OUT = shaped.out[j - 1][g];
                if (inLanes & kMuteFilter1) w.cFLT_OUT = filtered[j - 1][g];
                if (inLanes & kMuteFilter2) {
                    w.cFLT2_OUT = later.filter2Out[j - 1][g];
                    w.cWS3_OUT = later.driven[j - 1][g];
                    w.cFLT2_SUBOUT = later.sub[j - 1][g];
                }
                if (inLanes & kMuteFormant) w.cFF_OUT = later.formantOut[j - 1][g];
                runOutputs<1, Off>(s, one, j, k, flags, &in, false, levels);
            }
        }
    };
    // Every stage that may in lanes (the factory routing with every module on): the stages'
    // tests fold away. Otherwise they are left out as modules off.
    constexpr int32_t kEveryStage = kMuteShaper | kMuteFilter1 | kMuteFilter2 | kMuteFormant;
    if (inLanes == kEveryStage)
        outputs.template operator()<kEveryStage>(modules);
    else
        outputs.template operator()<0>(modules | inLanes);
    // The tilted copies (nothing in a split block reads them), four voices' or two at a time.
    if (in.tiltRead) return;
    if (n == kMostGrouped) {
        tiltFourAfter(s, v, {mixed[0], mixed[1], mixed[2], mixed[3]});
        return;
    }
    int g = 0;
    for (; g + 2 <= n; g += 2) tiltTwoAfter(s, v[g], v[g + 1], mixed[g], mixed[g + 1]);
    if (g < n) tiltAfter(s, v[g], in, mixed[g], kFrames);
}

// The sources of voices v[0..n) over the block with their ring modulators side by side (see
// ringsInLanes): for each voice its noise over the block, then the sources before the ring
// modulator, keeping its inputs and the slots held for the mixer and the outputs; the ring
// modulators; then each voice's mixer, with those slots, the noise's and the ring modulator's
// output put back sample by sample, keeping what the outputs read as splitSources does.
inline void CEngineMORVVoiceLoop::ringGroupSources(CEngineMORV& s, const int (&v)[kMostGrouped], int n,
                                                   int modules, const Inputs& in,
                                                   float (&mixed)[kMostGrouped][kFrames],
                                                   KeptSlots<1> (&kept)[kMostGrouped]) {
    const bool envelopes = in.modulationRead;
    RecordLevels levels;
    float first[kFrames][kMostGrouped] = {}, second[kFrames][kMostGrouped] = {};
    float held[kMostGrouped][Inputs::kMostRingHeld][kFrames];
    // The noise's outputs: [voice][slot][sample], sample 0 as the block begins.
    constexpr int kNoiseSlots[3] = {VII::cZERO_OUT, VII::cNOISE_OUT, VII::cPINKNOISE_OUT};
    float noiseAt[kMostGrouped][3][kFrames + 1];
    const auto putNoise = [&](sVoiceII& w, int g, int j) {
        for (int c = 0; c < 3; ++c) morv::setSlotAt(w, kNoiseSlots[c], noiseAt[g][c][j]);
    };
    for (int g = 0; g < n; ++g) {
        const int one[1] = {v[g]};
        float* const m[1] = {mixed[g]};
        sVoiceII& w = s.vii[v[g]];
        PinkLanes pink[1] = {pinkOf(s, v[g])};
        for (int c = 0; c < 3; ++c) noiseAt[g][c][0] = morv::voice::input(w, kNoiseSlots[c]);
        for (int j = 1; j <= kFrames; ++j) {
            noise(s, v[g], !(modules & kMuteNoise) && in.pinkRead, pink[0]);
            for (int c = 0; c < 3; ++c) noiseAt[g][c][j] = morv::voice::input(w, kNoiseSlots[c]);
        }
        keepPink(s, v[g], pink[0]);
        if (!envelopes) stepEnvelopes(w);
        for (int j = 1; j <= kFrames; ++j) {
            putNoise(w, g, j - 1);
            runSources<1, 0, kModesOfInputs, kBeforeRing>(s, one, j, modules, &in, false, m, pink, levels,
                                                         envelopes);
            first[j - 1][g] = morv::voice::input(w, in.ring1);
            second[j - 1][g] = morv::voice::input(w, in.ring2);
            for (int h = 0; h < in.ringHeldCount; ++h) held[g][h][j - 1] = morv::voice::input(w, in.ringHeld[h]);
        }
    }
    float ring[kFrames][kMostGrouped];
    ringModulateInLanes(s, v, n, s.vi[v[0]].cTIMBRE & 3, first, second, ring);
    for (int g = 0; g < n; ++g) {
        const int one[1] = {v[g]};
        float* const m[1] = {mixed[g]};
        PinkLanes pink[1] = {};
        sVoiceII& w = s.vii[v[g]];
        for (int j = 1; j <= kFrames; ++j) {
            putNoise(w, g, j);
            for (int h = 0; h < in.ringHeldCount; ++h) morv::setSlotAt(w, in.ringHeld[h], held[g][h][j - 1]);
            w.cRM_OUT = ring[j - 1][g];
            runSources<1, 0, kModesOfInputs, kMixerOnly>(s, one, j, modules, &in, false, m, pink, levels,
                                                        envelopes);
            keepSample(s, one, in, in.carriedCount, j, kept[g]);
        }
    }
}

template <bool EveryModule>
[[gnu::flatten, gnu::noinline]] void CEngineMORVVoiceLoop::renderLaneGroup(CEngineMORV& s,
                                                                             const int (&v)[kMostGrouped],
                                                                             int n) {
    laneGroupBody<EveryModule, false>(s, v, n);
}

template <bool EveryModule>
[[gnu::flatten, gnu::noinline, gnu::target("avx2")]] void CEngineMORVVoiceLoop::renderLaneGroupWide(
    CEngineMORV& s, const int (&v)[kMostGrouped], int n) {
    laneGroupBody<EveryModule, true>(s, v, n);
}

[[gnu::flatten]] void CEngineMORVVoiceLoop::renderPair(CEngineMORV& s, int a, int b) {
    pairBody<renderAlone>(s, a, b);
}

[[gnu::flatten, gnu::target("avx2")]] void CEngineMORVVoiceLoop::renderPairWide(CEngineMORV& s, int a,
                                                                                int b) {
    pairBody<renderAloneWide>(s, a, b);
}

// What pairBody, splitBlock and ladderBlock do for each pair, with the two pairs' ladders and
// amplifiers in one loop. The voices' steps touch only their own records, and each sample's
// amplifiers add into the parts' outputs in voice order, as pair after pair would.
inline void CEngineMORVVoiceLoop::pairsBody(CEngineMORV& s, const int (&a)[2], const int (&b)[2]) {
    const int (*const pairs[2])[2] = {&a, &b};
    const int k[2] = {s.vi[a[0]].cTIMBRE & 3, s.vi[b[0]].cTIMBRE & 3};
    const Inputs inputs[2] = {s.m_block.inputs[k[0]], s.m_block.inputs[k[1]]};
    float mixed[2][2][kFrames];
    float* const rows[2][2] = {{mixed[0][0], mixed[0][1]}, {mixed[1][0], mixed[1][1]}};
    PinkLanes pink[2][2] = {{pinkOf(s, a[0]), pinkOf(s, a[1])}, {pinkOf(s, b[0]), pinkOf(s, b[1])}};
    LevelLanes<2> levels[2] = {LevelLanes<2>(s, a), LevelLanes<2>(s, b)};
    KeptSlots<2> kept[2];
    for (int q = 0; q < 2; ++q)
        splitSources<2, kSeldomOn, false, kModesOfInputs>(s, *pairs[q], kSeldomOn, inputs[q], rows[q], pink[q],
                                                          levels[q], kept[q]);

    float ladderIn[kFrames][4];
    for (int i = 0; i < kFrames; ++i)
        for (int g = 0; g < 4; ++g) ladderIn[i][g] = mixed[g / 2][g % 2][i];
    AmpLanes<2> ampA(s, a, k[0], kept[0].dither, levels[0]), ampB(s, b, k[1], kept[1].dither, levels[1]);
    const auto amplify = [&ampA, &ampB](int i, __m128 first, __m128 second) {
        ampA(i, first);
        ampB(i, second);
    };
    const int v[4] = {a[0], a[1], b[0], b[1]};
    if (inputs[0].filter1FourStages)
        s._filter1LadderPairs<true>(v, ladderIn, amplify);
    else
        s._filter1LadderPairs<false>(v, ladderIn, amplify);

    ampA.keep(s, a, levels[0]);
    ampB.keep(s, b, levels[1]);
    for (int q = 0; q < 2; ++q) {
        const int (&pair)[2] = *pairs[q];
        kept[q].restore(s, pair, inputs[q], rows[q], 0, kFrames);
        keepPink(s, pair[0], pink[q][0]);
        keepPink(s, pair[1], pink[q][1]);
        levels[q].keep(s, pair);
    }
    if (!inputs[0].tiltRead && !inputs[1].tiltRead) {
        tiltFourAfter(s, v, {mixed[0][0], mixed[0][1], mixed[1][0], mixed[1][1]});
    } else {
        for (int q = 0; q < 2; ++q)
            if (!inputs[q].tiltRead) tiltTwoAfter(s, (*pairs[q])[0], (*pairs[q])[1], mixed[q][0], mixed[q][1]);
    }
}

[[gnu::flatten]] void CEngineMORVVoiceLoop::renderPairs(CEngineMORV& s, const int (&a)[2], const int (&b)[2]) {
    pairsBody(s, a, b);
}

[[gnu::flatten, gnu::target("avx2")]] void CEngineMORVVoiceLoop::renderPairsWide(CEngineMORV& s, const int (&a)[2],
                                                                                 const int (&b)[2]) {
    pairsBody(s, a, b);
}

// ---------------------------------------------------------------- block

void CEngineMORV::process(float** out) {
    if (timbralMode == 3) {
        m_pMODWHEEL[0].modtick();
        processMorphMORV(out, _morphPosition());
        return;
    }
    m_morphFrom = -1.0f;  // morphing again later starts where the wheel is then
    processMORV(out);
}

void CEngineMORV::processMORV(float** out) {
    _controlTick();
    _renderBlock(out);
}

void CEngineMORV::_renderBlock(float** out) {
    _beginBlockCurves();
    std::memset(faLROut, 0, sizeof faLROut);

    // The voice count may change while we render (another thread sets it): read it per voice.
    for (int v = 0; v < m_iMaxNumVoices && v < kVoices; ++v) {
        if (iVSVoiceMuteCounter[v] > 100) continue;
        _takeBlockInputs(vi[v].cTIMBRE & 3);
        int b = v + 1;
        while (b < m_iMaxNumVoices && b < kVoices && iVSVoiceMuteCounter[b] > 100) ++b;
        if (b < m_iMaxNumVoices && b < kVoices && CEngineMORVVoiceLoop::sideBySide(*this, v, b)) {
            const int first[2] = {v, b};
            int second[2];
            if (_nextPair(b, second) && CEngineMORVVoiceLoop::pairsTogether(*this, first, second)) {
                if (m_wideVectors)
                    CEngineMORVVoiceLoop::renderPairsWide(*this, first, second);
                else
                    CEngineMORVVoiceLoop::renderPairs(*this, first, second);
                for (const int voice : {v, b, second[0], second[1]}) vi[voice].cFIRST_I = 0;
                m_block.pairsTogether += 1;
                v = second[1];
                continue;
            }
            if (m_wideVectors)
                CEngineMORVVoiceLoop::renderPairWide(*this, v, b);
            else
                CEngineMORVVoiceLoop::renderPair(*this, v, b);
            vi[v].cFIRST_I = 0;
            vi[b].cFIRST_I = 0;
            v = b;
            continue;
        }
        int group[CEngineMORVVoiceLoop::kMostGrouped];
        const int n = CEngineMORVVoiceLoop::laneGroup(*this, v, group);
        if (n >= 2) {
            using Loop = CEngineMORVVoiceLoop;
            const bool everyModule = (p[vi[v].cTIMBRE & 3].cMUTEMODUL & kAllModules) == 0;
            if (m_wideVectors)
                everyModule ? Loop::renderLaneGroupWide<true>(*this, group, n)
                            : Loop::renderLaneGroupWide<false>(*this, group, n);
            else
                everyModule ? Loop::renderLaneGroup<true>(*this, group, n)
                            : Loop::renderLaneGroup<false>(*this, group, n);
            for (int g = 0; g < n; ++g) vi[group[g]].cFIRST_I = 0;
            v = group[n - 1];
            continue;
        }
        _renderVoice(v);
        vi[v].cFIRST_I = 0;
    }
    _finishBlock(out, false);
}

bool CEngineMORV::_nextPair(int after, int (&pair)[2]) {
    const auto sounding = [this](int from) {
        while (from < m_iMaxNumVoices && from < kVoices && iVSVoiceMuteCounter[from] > 100) ++from;
        return from < m_iMaxNumVoices && from < kVoices ? from : -1;
    };
    pair[0] = sounding(after + 1);
    if (pair[0] < 0) return false;
    pair[1] = sounding(pair[0] + 1);
    if (pair[1] < 0) return false;
    _takeBlockInputs(vi[pair[0]].cTIMBRE & 3);
    return CEngineMORVVoiceLoop::sideBySide(*this, pair[0], pair[1]);
}

void CEngineMORV::_finishBlock(float** out, bool showAllParts) {
    if (m_cutFading || m_cutPending.load(std::memory_order_acquire)) _fadeCutVoices();
    // Every part runs, sounding or not, so that delays and reverbs ring out.
    for (int k = 0; k < kParts; ++k) {
        float* buffers[2] = {faLROut[k][0], faLROut[k][1]};
        analogStage[k].oversample = false;
        if (p[k].cAMP_LIMITER != 0) analogStage[k].processBlock(buffers, kFrames);
        _processEffectHost(k, buffers, kFrames);
    }

    const int edited = (rrprog + currentTimbre) & 3;
    float* spectrum = fftBuffer.load(std::memory_order_acquire);
    // Four frames at a time, the parts added in their order as one frame at a time would;
    // each group is read before it is written, as each frame was.
    using Lanes = float __attribute__((vector_size(16)));
    constexpr int kLanes = sizeof(Lanes) / sizeof(float);
    static_assert(kFrames % kLanes == 0);
    auto lanes = [](const float* from) {
        Lanes x;
        std::memcpy(&x, from, sizeof x);
        return x;
    };
    for (int i = 0; i < kFrames; i += kLanes) {
        for (int side = 0; side < 2; ++side) {
            const Lanes sum = lanes(&faLROut[0][side][i]) + lanes(&faLROut[1][side][i]) +
                              lanes(&faLROut[2][side][i]) + lanes(&faLROut[3][side][i]);
            std::memcpy(&out[side][i], &sum, sizeof sum);
        }
        // A morphed pair sounds in two parts at once: its displays show the sum.
        for (int side = 0; side < 2; ++side) {
            const Lanes shown = showAllParts ? lanes(&out[side][i]) : lanes(&faLROut[edited][side][i]);
            std::memcpy(&outputBuffer[side][i], &shown, sizeof shown);
        }
    }
    if (spectrum)
        for (int i = 0; i < kFrames; ++i) _spectrumTap(outputBuffer[0][i] + outputBuffer[1][i]);
}

void CEngineMORV::_beginBlockTables() {
    _beginBlockCurves();
    for (int k = 0; k < kParts; ++k) _takeBlockInputs(k);
}

void CEngineMORV::_beginBlockCurves() {
    m_block.filterLimiter = ::TLShapes.FilterLimiter;
    m_block.outputLimiter = ::TLShapes.OutputLimiter;
    m_block.lp6dBA = TLParameter.table(CTLParameter::Table::LP6dBCutoffToA);
    m_block.lp6dBB = TLParameter.table(CTLParameter::Table::LP6dBCutoffToB);
    m_block.reson24cc = TLParameter.table(CTLParameter::Table::CutoffToReson24cc);
    m_block.reson18cc = TLParameter.table(CTLParameter::Table::CutoffToReson18cc);
    for (int k = 0; k < kParts; ++k) {
        // The fixed curves never move; the editable one is republished by every rebuild, so
        // the part's stored pointer to it may be stale.
        const float* curve = p[k].cWS1_SHBASE_PTR;
        if (curve && m_iShaperRow[k] == 0) curve = partTables[k].TLShapes.customShape();
        m_block.shaper[k] = curve;
    }
    m_block.inputsTaken = 0;
    m_block.pairsTogether = 0;
}

// A part's inputs are checked when the block first renders one of its voices: most blocks
// sound one or two parts of the four.
void CEngineMORV::_takeBlockInputs(int k) {
    if (m_block.inputsTaken & (1u << k)) return;
    m_block.inputsTaken |= 1u << k;
    morv::voice::Inputs& in = m_block.inputs[k];
    in = morv::voice::Inputs::of(p[k]);
    in.splitsBlock = CEngineMORVVoiceLoop::splitsBlock(p[k], in);
    in.limitsFilter1Block = CEngineMORVVoiceLoop::limitsFilter1Block(p[k], in);
    in.filter1FourStages = p[k].cFLT_TYP == 6;
    in.ampFollowsLadder = CEngineMORVVoiceLoop::ampFollowsLadder(p[k], in);
    in.sideBySide = CEngineMORVVoiceLoop::sideBySideParts(p[k], in);
    in.shaperBlock = CEngineMORVVoiceLoop::shapesOverBlock(p[k], in);
    in.shaperLanes = CEngineMORVVoiceLoop::shapesInLanes(p[k], in);
    in.ringLanes = CEngineMORVVoiceLoop::ringsInLanes(p[k], in);
    in.ladderLanes = CEngineMORVVoiceLoop::laddersInLanes(p[k], in);
    in.filter2Second = morv::voice::readSlot(p[k].cFLT2_INP2);
    in.filter2Sum = morv::voice::readSlot(p[k].cFLT2_INPSUM);
    in.filter2Lanes = CEngineMORVVoiceLoop::filter2InLanes(p[k], in);
    in.formantLanes = CEngineMORVVoiceLoop::formantInLanes(p[k], in);
    in.sourcesInRows = CEngineMORVVoiceLoop::sourcesInRows(p[k], in);
}

void CEngineMORV::_renderVoice(int v) {
    const int k = vi[v].cTIMBRE & 3;
    // The part's input indexes as checked when the block began.
    const auto alone =
        m_wideVectors ? CEngineMORVVoiceLoop::renderAloneWide : CEngineMORVVoiceLoop::renderAlone;
    alone(*this, v, 1, p[k].cMUTEMODUL, m_block.inputs[k], nullptr);
}

bool CEngineMORV::useWideVectors(bool on) {
    // A synth built before the program's constructors ran would find the processor's
    // features not yet read.
    __builtin_cpu_init();
    m_wideVectors = on && __builtin_cpu_supports("avx2");
    return m_wideVectors;
}

// ---------------------------------------------------------------- envelopes and amplifier

// The twelve modulation sources lie side by side in the record, their increments right after
// them: stepped four at a time (plain float adds, the same sums as one by one).
constexpr int kModSources = 12;
using Float4 = float __attribute__((vector_size(16)));
static_assert(kModSources == 3 * 4 && VII::cLFO4_OUT == VII::cMEG1_OUT + kModSources - 1 &&
                  VII::cMEG1_D == VII::cMEG1_OUT + kModSources &&
                  VII::cLFO4_D == VII::cMEG1_D + kModSources - 1,
              "the modulation sources and their increments form two rows");

void CEngineMORV::_ENVELOPES(int v) {
    sVoiceII& w = vii[v];
    unsigned char* const row = reinterpret_cast<unsigned char*>(&w) + VII::cMEG1_OUT * sizeof(float);
    for (int k = 0; k < kModSources; k += 4) {
        Float4 value, step;
        std::memcpy(&value, row + k * sizeof(float), sizeof value);
        std::memcpy(&step, row + (kModSources + k) * sizeof(float), sizeof step);
        value += step;
        std::memcpy(row + k * sizeof(float), &value, sizeof value);
    }
}

// The first eight sources in one vector of eight where the build has them (two of four in the
// baseline build, as before), the last four in one of four: each sample's step is a chain of one
// add per vector, unrolled so that the loop's own count and jump do not cost as much as the adds.
using Float8 = float __attribute__((vector_size(32)));
static_assert(kModSources == 8 + 4);

void CEngineMORVVoiceLoop::stepEnvelopes(sVoiceII& w) {
    unsigned char* const row = reinterpret_cast<unsigned char*>(&w) + VII::cMEG1_OUT * sizeof(float);
    unsigned char* const steps = row + kModSources * sizeof(float);
    Float8 first, firstStep;
    Float4 last, lastStep;
    std::memcpy(&first, row, sizeof first);
    std::memcpy(&last, row + sizeof first, sizeof last);
    std::memcpy(&firstStep, steps, sizeof firstStep);
    std::memcpy(&lastStep, steps + sizeof firstStep, sizeof lastStep);
#pragma GCC unroll 8
    for (int j = 0; j < kFrames; ++j) {
        first += firstStep;
        last += lastStep;
    }
    std::memcpy(row, &first, sizeof first);
    std::memcpy(row + sizeof first, &last, sizeof last);
}

void CEngineMORV::_AMP(int v, int j, const morv::voice::Inputs* in) {
    const int k = vi[v].cTIMBRE & 3;
    CEngineMORVVoiceLoop::amp(*this, v, j, k, in ? *in : morv::voice::Inputs::of(p[k]), v == m_iLastVoice,
                              CEngineMORVVoiceLoop::stepAmpLevels(vii[v]));
}

CEngineMORVVoiceLoop::AmpLevels CEngineMORVVoiceLoop::stepAmpLevels(sVoiceII& w) {
    return {(w.cCROSSFADE_II += w.cCROSSFADE_D), (w.cAMP_VOL_II += w.cAMP_VOL_D),
            (w.cAMP_PAN_L_II += w.cAMP_PAN_L_D), (w.cAMP_PAN_R_II += w.cAMP_PAN_R_D),
            (w.cAMP_OVERDRIVE_II += w.cAMP_OVERDRIVE_D)};
}

// The levels come stepped: the inputs read after them see them stepped.
void CEngineMORVVoiceLoop::amp(CEngineMORV& s, int v, int j, int k, const Inputs& in, bool followed,
                               const AmpLevels& levels) {
    sVoiceII& w = s.vii[v];
    const float xf = levels.crossfade;
    const float vol = levels.volume;
    const float pl = levels.panLeft;
    const float pr = levels.panRight;
    const float od = levels.overdrive;

    using morv::voice::input;
    const float a = input(w, in.amp);
    const float b = input(w, in.cross);
    const float directL = input(w, in.directLeft);
    const float directR = input(w, in.directRight);
    const float x = overdriven(s.m_block.outputLimiter, (1.0f - xf) * a + xf * b, od);
    const float left = pl * vol * x + vol * directL;
    const float right = pr * vol * x + vol * directR;
    const int i = (j - 1) & (kFrames - 1);
    s.faLROut[k][0][i] += left;
    s.faLROut[k][1][i] += right;

    // The energy of both channels decides: a loud voice in anti-phase between left and right
    // (left + right near 0) still sounds.
    int& counter = s.iVSVoiceMuteCounter[v];
    if (left * left + right * right > kSilence) {
        counter = 0;
    } else if (counter <= 100 && s.vi[v].cKB_GATE_I == 0) {
        counter += 1;
    }

    if (followed) {
        s._scopeCapture(kScopeOutL, s.outputBuffer[0][i]);
        s._scopeCapture(kScopeOutR, s.outputBuffer[1][i]);
    }
}

float CEngineMORV::_overdrive(float x, float od) const {
    return overdriven(m_block.outputLimiter, x, od);
}

// ---------------------------------------------------------------- voices cut short

namespace {

// The time constant of the fade of a cut voice's last output: short enough not to be heard as
// the voice going on, long enough that the fade itself does not click.
constexpr float kCutFadeSeconds = 0.002f;
// Below this (-120 dB) a fade ends at 0.
constexpr float kCutFadeEnd = 1e-6f;

}  // namespace

// The voice's record holds what its amplifier read and stepped at its last sample (its input
// after the DC blocker, its levels as stepped): its output there is formed again as amp() and
// _MorphAMP() formed it, without stepping anything.
bool CEngineMORV::fadeOutCutVoice(int v) {
    if (v < 0 || v >= kVoices || iVSVoiceMuteCounter[v] >= kVoiceSilent) return false;
    const float* curve = ::TLShapes.OutputLimiter;
    // Only the morph mode that renders pairs renders a pair as one voice.
    const int a = timbralMode != 3 ? -1 : morphPartner(v) >= 0 ? v : morphOwner(v);
    if (a >= 0) {
        const sVoiceII& A = vii[a];
        const int ka = vi[a].cTIMBRE & 3;
        const int kb = vi[a + 1].cTIMBRE & 3;
        const sPart& pa = p[ka];
        const sPart& pb = p[kb];
        // Where the last block's glide ended (the wheel's place when none was rendered yet).
        const float w = m_morphFrom >= 0.0f ? m_morphFrom : _morphPosition();
        const auto mixed = [&](int inA, int inB) {
            return (1.0f - w) * A.slot(inA) + w * A.slot(inB);
        };
        const float x1 = mixed(pa.cAMP_INP, pb.cAMP_INP);
        const float x2 = mixed(pa.cCROSS_INP, pb.cCROSS_INP);
        const float xf = A.cCROSSFADE_II;
        const float vol = A.cAMP_VOL_II;
        const float x = overdriven(curve, (1.0f - xf) * (x1 - A.cAC_Z1) + xf * x2, A.cAMP_OVERDRIVE_II);
        const float left = A.cAMP_PAN_L_II * vol * x;
        const float right = A.cAMP_PAN_R_II * vol * x;
        const float gainA = std::sqrt(1.0f - w);
        const float gainB = std::sqrt(w);
        _addCutVoiceOutput(ka, gainA * (vol * A.slot(pa.cAMP_L_INP) + left),
                           gainA * (vol * A.slot(pa.cAMP_R_INP) + right));
        _addCutVoiceOutput(kb, gainB * (vol * A.slot(pb.cAMP_L_INP) + left),
                           gainB * (vol * A.slot(pb.cAMP_R_INP) + right));
        return true;
    }
    const int k = vi[v].cTIMBRE & 3;
    const sPart& part = p[k];
    const sVoiceII& w = vii[v];
    const auto in = [&w](int index) { return morv::voice::input(w, morv::voice::readSlot(index)); };
    const float xf = w.cCROSSFADE_II;
    const float vol = w.cAMP_VOL_II;
    const float x = overdriven(curve, (1.0f - xf) * in(part.cAMP_INP) + xf * in(part.cCROSS_INP), w.cAMP_OVERDRIVE_II);
    _addCutVoiceOutput(k, w.cAMP_PAN_L_II * vol * x + vol * in(part.cAMP_L_INP),
                       w.cAMP_PAN_R_II * vol * x + vol * in(part.cAMP_R_INP));
    return false;
}

void CEngineMORV::_addCutVoiceOutput(int part, float left, float right) {
    // A voice whose filter ran away would leave a fade that never ends.
    if (!std::isfinite(left) || !std::isfinite(right)) return;
    m_cutIn[part][0].fetch_add(left, std::memory_order_relaxed);
    m_cutIn[part][1].fetch_add(right, std::memory_order_relaxed);
    m_cutPending.store(true, std::memory_order_release);
}

// Render thread: the parts' outputs of the block, before their output stages and effects
// (which the cut voices' sound went through), carry the fades on from their last values.
void CEngineMORV::_fadeCutVoices() {
    if (m_cutPending.exchange(false, std::memory_order_acquire)) {
        for (int k = 0; k < kParts; ++k)
            for (int c = 0; c < 2; ++c) m_cutFade[k][c] += m_cutIn[k][c].exchange(0.0f, std::memory_order_relaxed);
    }
    const float decay = std::exp(-1.0f / (kCutFadeSeconds * SAMPLERATE));
    bool fading = false;
    for (int k = 0; k < kParts; ++k) {
        for (int c = 0; c < 2; ++c) {
            float offset = m_cutFade[k][c];
            if (offset == 0.0f) continue;
            for (float& x : faLROut[k][c]) {
                x += offset;
                offset *= decay;
            }
            if (!(std::fabs(offset) > kCutFadeEnd)) offset = 0.0f;
            m_cutFade[k][c] = offset;
            fading = fading || offset != 0.0f;
        }
    }
    m_cutFading = fading;
}

// Outside the render: the fades of parts first .. first + count - 1 end (a panic, a reset).
void CEngineMORV::_clearCutVoices(int first, int count) {
    for (int k = first; k < first + count && k < kParts; ++k) {
        for (int c = 0; c < 2; ++c) {
            m_cutIn[k][c].store(0.0f, std::memory_order_relaxed);
            m_cutFade[k][c] = 0.0f;
        }
    }
}

// ---------------------------------------------------------------- display taps

void CEngineMORV::_scopeTimeBase() {
    oscSync = false;
    // The view sets the bucket width; before it has (or with a width that is no width) a
    // bucket is one sample, so the capture never divides by zero.
    const float delta = oscXDelta;
    const float width = (delta > 0.0f && std::isfinite(delta)) ? delta : 1.0f;
    if (oscSampletick < static_cast<float>(oscSampletickInt)) {
        nextBucket = true;
        fractionalBucket = oscSampletick - static_cast<float>(oscSampletickInt);
        oscSampletick += width;
        m_fBucketWidth = width;
    } else {
        oscSampletickInt += 1;
        nextBucket = false;
    }
}

void CEngineMORV::_scopeCloseBucket(int slot, float value) {
    const int frame = (readBufferNo + 1) & 1;
    const int bucket = moduleOutBufferTick;
    if (bucket >= 0 && bucket < kScopeBuckets) {
        moduleOutBuffer[frame][slot][bucket] =
            (fractionalBucket * value + moduleOutBucket[slot]) / m_fBucketWidth;
    }
    moduleOutBucket[slot] = (1.0f - fractionalBucket) * value;
}

void CEngineMORV::_scopeFrameAdvance() {
    // A view may ask for a longer frame than the buffers hold: the frame ends at their end.
    int length = oscXSamples;
    length = length < 1 ? 1 : (length > kScopeBuckets ? kScopeBuckets : length);
    const int previous = moduleOutBufferTick;
    moduleOutBufferTick += 1;
    if (moduleOutBufferTick < length) {
        moduleOutTick += 1;
        return;
    }
    if (oscSync) {
        // The frame is complete at a restart of the waveform: the display takes it.
        totalRetraceTicks = moduleOutTick;
        moduleOutBufferTick = 0;
        oscSampletick = 0.0f;
        oscSampletickInt = 0;
        moduleOutTick = 0;
        readBufferNo = (readBufferNo + 1) & 1;
        oscSync = false;
        m_iLastVoice = m_iNewVoice;
    } else {
        // Wait for the restart on the last bucket.
        moduleOutBufferTick = previous < kScopeBuckets ? previous : kScopeBuckets - 1;
        moduleOutTick += 1;
    }
}

void CEngineMORV::_spectrumTap(float sample) {
    if (fftBufferIndex < 0 || fftBufferIndex >= kFftFrame) fftBufferIndex = 0;
    inpBuffer[fftBufferIndex] = sample;
    if (++fftBufferIndex < kFftFrame) return;

    // A triangular window over the frame (rising by 1/512 per sample, then falling).
    constexpr float kStep = 1.0f / 512.0f;
    float m = kStep;
    for (int n = 0; n < kFftFrame / 2; ++n, m += kStep) fftFrame[n] = m * inpBuffer[n];
    for (int n = kFftFrame / 2; n < kFftFrame; ++n, m -= kStep) fftFrame[n] = m * inpBuffer[n];
    fftBufferIndex = 0;
}
