// A voice may render its block in two loops: the sources (oscillators to mixer) over the whole
// block, then the shaper, waveguide, filters, formant filter and amplifier (the second, where
// filter 1 is a ladder and the shaper and waveguide are off, in two: the ladder with its limiter,
// then the rest; where the rest is the DC blocker and the amplifier alone, they run in the
// ladder's loop). The synth
// takes that path only where the part's routing lets the second loop read nothing of the first
// but the few slots it keeps per sample, and the first nothing of the second. Here every module
// is on (and, in one case, few enough for voices to pair up): each routing renders the same
// bits with the split as without it, and splits where it should (and, where voices render alone
// and the shaper hears a slot the sources leave, runs their shapers side by side, and where the
// ring modulator and the sources before it hear only each other and the noise, their ring
// modulators; their filter 1 ladders, and after them filter 2 and the formant filter; and where
// the default sound's sources run module by module).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/CEngineMORV.h"
#include "engine/ModuleMuteBits.h"
#include "engine/VoiceStepMath.h"
#include "engine/iEngine.h"

namespace {

using P = sPart;
using namespace morv::mod;

struct Routing {
    const char* name;
    std::vector<std::pair<int32_t sPart::*, int>> inputs;  // on top of the factory part's own
    bool splits;
    int32_t muted = 0;  // modules off (none: every module on, each voice alone)
    // Whether filter 1's ladder runs over the block, then its limiter, then the rest; the
    // filter's type where not the factory's.
    bool laddersBlock = false;
    int filterType = 0;
    // Whether the DC blocker and the amplifier run in the ladder's loop; the amplifier's
    // parameters (by number, 0..1) set apart from the factory's when the notes start.
    bool ampInLadder = false;
    std::vector<std::pair<int, float>> amplifier = {};
    // Whether the shapers of voices that render alone run side by side over the block, and
    // their ring modulators.
    bool shaperLanes = false;
    bool ringLanes = false;
    // And their filter 1 ladders with its limiters, and after them filter 2 and the formant
    // filter.
    bool ladderLanes = false;
    bool filter2Lanes = false;
    bool formantLanes = false;
    // Whether the sources run module by module over the block (the default sound's modules).
    bool sourceRows = false;
};

// The amplifier's parameters: pan, crossfade into its second input, overdrive.
constexpr int kPan = 21, kCrossfade = 60, kOverdrive = 62;

// The modules that the loops of the ladder over the block leave on: oscillators, noise, mixer,
// filters and amplifier; with filter 2 off as well, voices pair up.
constexpr int32_t kLadderMuted = kMuteShaper | kMuteWaveguide | kMuteFormant | kMuteRM | kMuteTR808 |
                                 kMuteMultiOsc | kMuteTerrain | kMuteWTOSC1 | kMuteWTOSC2;

// The default sound's modules: oscillators, noise, sub-harmonic, mixer, filter 1 and amplifier;
// heard through the mixer at half level the noise (4) and the sub-harmonic (5), oscillators 2
// and 3 modulated at 0.3 by their FM inputs (oscillator 1, oscillator 2).
constexpr int32_t kDefaultMuted = kMuteShaper | kMuteWaveguide | kMuteFormant | kMuteRM | kMuteMultiOsc |
                                  kMuteTerrain | kMuteWTOSC1 | kMuteWTOSC2 | kMuteFilter2;
const std::vector<std::pair<int, float>> kEverySourceHeard = {{4, 0.3f}, {6, 0.3f}, {10, 0.5f}, {11, 0.5f}};
// Every source heard, and a glide (parameter 145) from each voice's last pitch to its note.
const std::vector<std::pair<int, float>> kGliding = {{4, 0.3f}, {6, 0.3f}, {10, 0.5f}, {11, 0.5f}, {145, 0.4f}};
// Filter 1's cutoff shifted by the ladder's input (set apart from the factory's 0), so that a
// held cutoff still moves at every sample.
const std::vector<std::pair<int, float>> kShifted = {{19, 0.6f}};

// The factory part's routing with every module on: the shaper hears oscillator 1, the waveguide
// and the formant filter the noise (slots carried across the split), filter 1 the mixer, filter 2
// (a two-stage type) filter 1. The
// two-stage types' second and sum inputs follow from their type (the filter's own slots).
const Routing kRoutings[] = {
    {"every module, the factory routing", {}, true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the shaper hears filter 1, both after the split",
     {{&P::cWS1_INP, VII::cFLT_OUT}},
     true, 0, false, 0, false, {}, false, true},
    {"the waveguide's loop hears the formant filter, both after the split",
     {{&P::cWG_2_INP, VII::cFF_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, false},
    {"the terrain filter hears filter 2 (feedback)", {{&P::cTERRAIN_INP, VII::cFLT2_OUT}}, false},
    {"wavetable FM from filters 1+2 (feedback)", {{&P::cWT1_FM_INP, VII::cFLT12_OUT}}, false},
    {"the mixer hears filter 1's driven input", {{&P::cMIX_5_INP, VII::cWS3_OUT}}, false},
    {"the ring modulator hears the shaper and the waveguide, which run after it",
     {{&P::cRM_1_INP, VII::cWS1_OUT}, {&P::cRM_2_INP, VII::cWG_OUT}},
     false},
    {"the shaper hears the ring modulator, the waveguide the sub-harmonic (three carried)",
     {{&P::cWS1_INP, VII::cRM_OUT}, {&P::cWG_1_INP, VII::cTR808_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the shaper hears the mixer", {{&P::cWS1_INP, VII::cMIX_OUT}}, true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the shaper hears the slot of no input", {{&P::cWS1_INP, VII::cINPUT_NONE}}, true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the amplifier's blend from oscillator 2 (three carried, with the shaper's and the noise)",
     {{&P::cCROSS_INP, VII::cOSC2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"and its left from oscillator 3: four carried, too many",
     {{&P::cCROSS_INP, VII::cOSC2_OUT}, {&P::cAMP_L_INP, VII::cOSC3_OUT}},
     false},
    {"the formant filter into the amplifier, which writes it back",
     {{&P::cAMP_INP, VII::cFF_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the amplifier writes the shaper's output", {{&P::cAMP_INP, VII::cWS1_OUT}}, true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the formant filter off", {}, true, kMuteFormant, false, 0, false, {}, true, true, true, true, false},
    {"the ring modulator off", {}, true, kMuteRM, false, 0, false, {}, true, false, true, true, true},
    {"the shaper off", {}, true, kMuteShaper, false, 0, false, {}, false, true, true, true, true},
    {"oscillator 2 hears the ring modulator (a sample behind it)",
     {{&P::cOSC2_FM_INP, VII::cRM_OUT}},
     true, 0, false, 0, false, {}, true, false, true, true, true},
    {"the ring modulator hears the mixer", {{&P::cRM_1_INP, VII::cMIX_OUT}}, true, 0, false, 0, false, {}, true, false, true, true, true},
    {"the ring modulator hears the pink noise as a gain, the terrain filter the white noise, the mixer both",
     {{&P::cRM_2_INP, VII::cPINKNOISE_OUT},
      {&P::cRM_MODE, 1},
      {&P::cTERRAIN_INP, VII::cNOISE_OUT},
      {&P::cMIX_1_INP, VII::cRM_OUT},
      {&P::cMIX_2_INP, VII::cTERRAIN_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the mixer hears the ring modulator and the terrain filter (kept across it)",
     {{&P::cMIX_1_INP, VII::cRM_OUT}, {&P::cMIX_2_INP, VII::cTERRAIN_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the amplifier writes the shaper's output, which oscillator 2 hears",
     {{&P::cAMP_INP, VII::cWS1_OUT}, {&P::cOSC2_FM_INP, VII::cWS1_OUT}},
     false},
    {"an LFO into the formant filter (envelopes stepped per sample)",
     {{&P::cFF_INP, VII::cLFO1_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"six modules: voices side by side",
     {{&P::cFLT_INP, VII::cWS1_OUT}, {&P::cFF_INP, VII::cWG_OUT}},
     true,
     kMuteOSC2 | kMuteOSC3 | kMuteRM | kMuteTR808 | kMuteFilter2 | kMuteMultiOsc | kMuteTerrain |
         kMuteWTOSC1 | kMuteWTOSC2},
    {"filter 1's ladder over the block, filter 2 hearing it after the limiter", {}, true, kLadderMuted, true},
    {"the same, voices side by side, the amplifier in the ladder's loop",
     {},
     true,
     kLadderMuted | kMuteFilter2,
     true,
     0,
     true},
    {"the three-stage ladder, side by side", {}, true, kLadderMuted | kMuteFilter2, true, 7, true},
    {"the amplifier panned, blending in the empty input, its overdrive rising",
     {},
     true,
     kLadderMuted | kMuteFilter2,
     true,
     0,
     true,
     {{kPan, 0.8f}, {kCrossfade, 0.65f}, {kOverdrive, 0.7f}}},
    {"the amplifier's left from the slot of no input: after the ladder's loop",
     {{&P::cAMP_L_INP, VII::cINPUT_NONE}},
     true,
     kLadderMuted | kMuteFilter2,
     true},
    {"the amplifier hears the ladder's sum with filter 2's: after the ladder's loop",
     {{&P::cAMP_INP, VII::cFLT12_OUT}},
     true,
     kLadderMuted | kMuteFilter2,
     true},
    {"filter 1 hears the noise (carried) and the empty input into the amplifier's blend",
     {{&P::cFLT_INP, VII::cNOISE_OUT}, {&P::cCROSS_INP, VII::cINPUT_NONE}},
     true,
     kLadderMuted,
     true},
    {"filter 1 hears filter 2 (which hears the mixer), written after it: per sample",
     {{&P::cFLT_INP, VII::cFLT2_OUT}, {&P::cFLT2_INP, VII::cMIX_OUT}},
     true,
     kLadderMuted,
     false},
    {"the highpass has no limiter: per sample", {}, true, kLadderMuted | kMuteFilter2, false, 8},
    {"a two-stage type: per sample", {}, true, kLadderMuted | kMuteFilter2, false, 2},
    {"the shaper on (read after the ladder): per sample", {}, true, kLadderMuted & ~kMuteShaper, false},
    {"the waveguide hears filter 1: each voice's ladder in its outputs",
     {{&P::cWG_1_INP, VII::cFLT_OUT}},
     true, 0, false, 0, false, {}, true, true, false},
    {"the three-stage ladder, each voice alone: the ladders side by side", {}, true, 0, false, 7, false, {}, true, true, true, true, true},
    // Filter 2 and the formant filter in lanes after the ladders, heard by the amplifier.
    {"the amplifier hears filter 2", {{&P::cAMP_INP, VII::cFLT2_OUT}}, true, 0, false, 0, false, {}, true, true, true, true, true},
    {"filter 2 of both sections in a row (24 dB) into the amplifier",
     {{&P::cFLT2_TYP, 0}, {&P::cAMP_INP, VII::cFLT2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"filter 2 of a resonant high-pass into the amplifier",
     {{&P::cFLT2_TYP, 1}, {&P::cAMP_INP, VII::cFLT2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the amplifier hears filters 1 and 2 summed",
     {{&P::cAMP_INP, VII::cFLT12_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"filter 2's second input its own first section, its sum the mixer",
     {{&P::cFLT2_INP2, VII::cFLT2_SUBOUT}, {&P::cFLT2_INPSUM, VII::cMIX_OUT}, {&P::cAMP_INP, VII::cFLT2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"filter 2's second input filter 1, its sum the noise",
     {{&P::cFLT2_INP2, VII::cFLT_OUT}, {&P::cFLT2_INPSUM, VII::cNOISE_OUT}, {&P::cAMP_INP, VII::cFLT2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the waveguide hears filter 2: filter 2 sample by sample",
     {{&P::cWG_1_INP, VII::cFLT2_OUT}, {&P::cAMP_INP, VII::cFLT2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, false, true},
    {"filter 2 hears the formant filter: both sample by sample",
     {{&P::cFLT2_INP, VII::cFF_OUT}, {&P::cAMP_INP, VII::cFLT2_OUT}},
     true, 0, false, 0, false, {}, true, true, true, false, false},
    {"the mixer hears an envelope across the ring modulator",
     {{&P::cMIX_2_INP, VII::cMEG1_OUT}, {&P::cMIX_3_INP, VII::cLFO1_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    {"the formant filter hears filter 2's driven input: the formant sample by sample",
     {{&P::cFF_INP, VII::cWS3_OUT}, {&P::cAMP_INP, VII::cFF_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, false},
    {"the formant filter's sections in a row on an LFO, into the amplifier",
     {{&P::cFF_TYP, 1}, {&P::cFF_INP, VII::cLFO1_OUT}, {&P::cAMP_INP, VII::cFF_OUT}},
     true, 0, false, 0, false, {}, true, true, true, true, true},
    // The default sound's sources module by module, and where they cannot be.
    {"the default sound's sources, every one heard", {}, true, kDefaultMuted, true, 0, true, kEverySourceHeard,
     false, false, false, false, false, true},
    {"the default sound as it is: its FM too slight to move a read", {}, true, kDefaultMuted, true, 0, true, {},
     false, false, false, false, false, true},
    {"the default sound gliding into each note: the oscillators' increments ramp", {}, true, kDefaultMuted, true, 0,
     true, kGliding, false, false, false, false, false, true},
    {"the default sound with its ladder's cutoff following the input: the transfer read at every sample", {}, true,
     kDefaultMuted, true, 0, true, kShifted, false, false, false, false, false, true},
    {"oscillator 2 modulated by the noise, 3 by the sub-harmonic (the sample before), the mixer hears the dither",
     {{&P::cOSC2_FM_INP, VII::cNOISE_OUT}, {&P::cOSC3_FM_INP, VII::cTR808_OUT}, {&P::cMIX_1_INP, VII::cZERO_OUT}},
     true, kDefaultMuted, true, 0, true, kEverySourceHeard, false, false, false, false, false, true},
    {"oscillator 3 modulated by oscillator 1, the mixer hears the pink noise and a wavetable oscillator that is off",
     {{&P::cOSC3_FM_INP, VII::cOSC1_OUT}, {&P::cMIX_4_INP, VII::cPINKNOISE_OUT}, {&P::cMIX_5_INP, VII::cWT1_OUT}},
     true, kDefaultMuted, true, 0, true, kEverySourceHeard, false, false, false, false, false, true},
    {"oscillator 2 modulated by oscillator 3, which steps after it: sample by sample",
     {{&P::cOSC2_FM_INP, VII::cOSC3_OUT}},
     true, kDefaultMuted, true, 0, true, kEverySourceHeard},
    {"the mixer hears its own output: sample by sample",
     {{&P::cMIX_5_INP, VII::cMIX_OUT}},
     true, kDefaultMuted, true, 0, true, kEverySourceHeard},
    {"oscillator 3 synced to oscillator 1: sample by sample",
     {{&P::cOSC3_SYNC, 1}},
     true, kDefaultMuted, true, 0, true, kEverySourceHeard},
    {"oscillator 2 in pulse mode: sample by sample",
     {{&P::cOSC2_PMTYPS, 1}},
     true, kDefaultMuted, true, 0, true, kEverySourceHeard},
};

void route(CEngineMORV& s, const Routing& r) {
    for (sPart& part : s.p) {
        part.cMUTEMODUL = r.muted;
        for (const auto& [index, slot] : r.inputs) part.*index = slot;
        if (r.filterType != 0) part.cFLT_TYP = r.filterType;
    }
}

// The oscilloscope as a block leaves it: its frames, where it stands in them and the voice it
// follows, folded into one word.
uint64_t scopeHash(const CEngineMORV& s) {
    uint64_t hash = 1469598103934665603ull;
    const auto fold = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    fold(s.moduleOutBuffer, sizeof s.moduleOutBuffer);
    fold(s.moduleOutBucket, sizeof s.moduleOutBucket);
    const int state[] = {s.m_iLastVoice, s.readBufferNo, s.moduleOutBufferTick, s.moduleOutTick, s.totalRetraceTicks};
    fold(state, sizeof state);
    return hash;
}

// The mixer's tilted copies of every voice as the block leaves them (no input of these routings
// reads them; the split renders them after the block, voices side by side).
uint64_t tiltHash(const CEngineMORV& s) {
    uint64_t hash = 1469598103934665603ull;
    for (const sVoiceII& w : s.vii) {
        const float tilts[2] = {w.cMIX_OUT_LP, w.cMIX_OUT_HP};
        const auto* bytes = reinterpret_cast<const unsigned char*>(tilts);
        for (size_t i = 0; i < sizeof tilts; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// A chord held with notes started and released over it, so that voices start, release and fall
// silent (the split waits for a voice whose mute count could end it within the block). The
// scope's state and the voices' tilted copies after each block into `scope`; how often two
// pairs of voices ran their ladders as one into `together`. `scopeShown`: a scope view shows.
std::vector<float> render(const Routing& r, bool split, bool& splits, std::vector<uint64_t>& scope,
                          int& together, bool scopeShown = true) {
    std::srand(1234);  // the notes' random starts
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& s = engine->m_MORV;
    s.useSplitBlocks(split);
    if (scopeShown) s.watchScope(true);
    std::vector<float> out;
    float left[kBlockFrames], right[kBlockFrames];
    splits = true;
    for (int b = 0; b < 48; ++b) {
        route(s, r);
        if (b == 0) {
            for (const auto& [id, value] : r.amplifier) s.setValue(id, value);
            for (int note : {36, 48, 55, 64}) engine->noteOn(0, note, 100);
        }
        if (b % 8 == 2) engine->noteOn(0, 70 + b % 7, 90);
        if (b % 8 == 6) engine->noteOff(0, 70 + (b - 4) % 7, 0);
        if (b == 30)
            for (int note : {36, 55}) engine->noteOff(0, note, 0);
        engine->renderHostBuffer(left, right, kBlockFrames);
        // The part that plays.
        splits = splits && s.splitsBlock(0) == r.splits && s.limitsFilter1Block(0) == r.laddersBlock &&
                 s.ampFollowsLadder(0) == r.ampInLadder && s.shapesInLanes(0) == r.shaperLanes &&
                 s.ringModulatesInLanes(0) == r.ringLanes && s.laddersInLanes(0) == r.ladderLanes &&
                 s.filter2InLanes(0) == r.filter2Lanes && s.formantInLanes(0) == r.formantLanes &&
                 s.sourcesInRows(0) == r.sourceRows;
        out.insert(out.end(), left, left + kBlockFrames);
        out.insert(out.end(), right, right + kBlockFrames);
        scope.push_back(scopeHash(s));
        scope.push_back(tiltHash(s));
        together += s.pairsTogether();
    }
    return out;
}

TEST(VoiceSplitBlock, EveryModuleSplitsWhereTheRoutingAllowsAndSoundsAndShowsTheSame) {
    for (const Routing& r : kRoutings) {
        SCOPED_TRACE(r.name);
        bool splitsAsExpected = false;
        std::vector<uint64_t> referenceScope, splitScope;
        int together = 0;
        const std::vector<float> reference = render(r, false, splitsAsExpected, referenceScope, together);
        EXPECT_EQ(together, 0);
        const std::vector<float> split = render(r, true, splitsAsExpected, splitScope, together);
        // Where the default sound's sources run in rows, its pairs of voices run two by two.
        EXPECT_EQ(together > 0, r.sourceRows) << together;
        // The voice the scope follows taps its modules as sample by sample.
        EXPECT_EQ(referenceScope, splitScope);
        // With no scope shown, the voice it follows runs beside the others: the same sound.
        std::vector<uint64_t> hiddenScope;
        int togetherHidden = 0;
        const std::vector<float> hidden =
            render(r, true, splitsAsExpected, hiddenScope, togetherHidden, false);
        EXPECT_GE(togetherHidden, together);
        EXPECT_EQ(0, std::memcmp(hidden.data(), split.data(), split.size() * sizeof(float)));
        EXPECT_TRUE(splitsAsExpected)
            << "expected to split: " << r.splits << ", the ladder over the block: " << r.laddersBlock
            << ", the amplifier in its loop: " << r.ampInLadder << ", the shapers side by side: " << r.shaperLanes
            << ", the ring modulators: " << r.ringLanes << ", the ladders: " << r.ladderLanes
            << ", filter 2: " << r.filter2Lanes << ", the formant filter: " << r.formantLanes
            << ", the sources module by module: " << r.sourceRows;
        double energy = 0.0;
        for (float x : reference) energy += static_cast<double>(x) * x;
        EXPECT_GT(energy, 1e-3);
        ASSERT_EQ(reference.size(), split.size());
        size_t first = reference.size();
        for (size_t i = 0; i < reference.size() && first == reference.size(); ++i)
            if (std::memcmp(&reference[i], &split[i], sizeof(float)) != 0) first = i;
        EXPECT_EQ(first, reference.size()) << "first differing sample";
    }
}

// The pink noise's filters run while an input of the part reads the pink noise and rest while
// none does, on every path a routing of the table takes, split or sample by sample.
TEST(VoiceSplitBlock, PinkFiltersRunOnlyWhileAnInputReadsThem) {
    for (const Routing& r : kRoutings) {
        for (const bool split : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.name << (split ? ", split" : ", sample by sample"));
            auto engine = std::make_unique<CEngine>();
            CEngineMORV& s = engine->m_MORV;
            s.useSplitBlocks(split);
            route(s, r);
            for (const auto& [id, value] : r.amplifier) s.setValue(id, value);
            for (int note : {36, 48, 55, 64, 67}) engine->noteOn(0, note, 100);
            float left[kBlockFrames], right[kBlockFrames];
            for (int b = 0; b < 4; ++b) engine->renderHostBuffer(left, right, kBlockFrames);
            const bool heard = morv::voice::Inputs::of(s.p[s.rrprog]).pinkRead &&
                               !(s.p[s.rrprog].cMUTEMODUL & morv::mod::kMuteNoise);
            bool ran = false;
            for (int v = 0; v < 5; ++v) ran = ran || s.fPinkBuf6[v] != 0.0f || s.vii[v].cPINKNOISE_OUT != 0.0f;
            EXPECT_EQ(ran, heard);
        }
    }
}

// Thirty-two held voices of the default sound: sixteen pairs, run two pairs as one. While a scope
// shows, the pair of the voice it follows runs apart (its taps sample by sample) and leaves
// another pair without a partner.
TEST(VoiceSplitBlock, WithNoScopeShownEveryPairOfTheDefaultSoundRunsWithAnother) {
    for (const bool shown : {false, true}) {
        auto engine = std::make_unique<CEngine>();
        CEngineMORV& s = engine->m_MORV;
        if (shown) s.watchScope(true);
        for (int k = 0; k < 32; ++k) engine->noteOn(0, 36 + (k * 7) % 60, 100);
        float left[kBlockFrames], right[kBlockFrames];
        for (int b = 0; b < 20; ++b) engine->renderHostBuffer(left, right, kBlockFrames);
        EXPECT_EQ(s.pairsTogether(), shown ? 7 : 8) << (shown ? "shown" : "hidden");
    }
}

// The mute counter over a block from the block's last loud sample, against the amplifier's
// count sample by sample.
TEST(VoiceSplitBlock, MuteCountOverABlockIsTheCountSampleBySample) {
    constexpr int kSamples = 32;
    const uint32_t louds[] = {0u, 1u, 0x80000000u, 0x80000001u, 0x00010000u, 0xFFFFFFFFu, 0x40000000u};
    for (const int start : {-1, 0, 1, 50, 69, 70, 99, 100, 101, 150}) {
        for (const uint32_t loud : louds) {
            for (const bool gateOpen : {false, true}) {
                int counter = start, last = -1;
                for (int i = 0; i < kSamples; ++i) {
                    if (loud >> i & 1u) {
                        counter = 0;
                        last = i;
                    } else if (counter <= 100 && !gateOpen) {
                        counter += 1;
                    }
                }
                EXPECT_EQ(morv::voice::muteCountAfter(start, last, kSamples, gateOpen), counter)
                    << "start " << start << ", loud 0x" << std::hex << loud << std::dec << ", gate "
                    << gateOpen;
            }
        }
    }
}

}  // namespace
