// Voices of one part render side by side in one sample loop; voices of different parts, or a
// voice the oscilloscope follows, render alone. Both ways must give the same output to the bit:
// the same voices are laid out once so that neighbours share a part (side by side) and once
// so that they alternate parts (each alone), and the two renders are compared.
#include <cstring>
#include <vector>

#include "VoicePathSupport.h"
#include "engine/ModuleMuteBits.h"

namespace {

using namespace voicepath;

constexpr int kPerPart = 4;

class VoiceSideBySide : public VoicePath {
  protected:
    // Voice v plays voice `content` (0..7; 0..3 in part 0, 4..7 in part 1): oscillator 1, pink
    // noise and the sub-harmonic oscillator through the mixer into the amplifier, each content
    // with its own pitch, noise seed, level, pan and sub-harmonic offset (-0 among them). Content 1 is
    // released and quiet with its mute counter near the end, so that it falls silent a few samples into the
    // first block.
    void play(int v, int content) {
        const int slot = content / kPerPart;
        sPart& pt = part(slot);
        pt.cMUTEMODUL = kAllMuted & ~(morv::mod::kMuteOSC1 | morv::mod::kMuteNoise | morv::mod::kMuteTR808);
        pt.cMIX_1_INP = VII::cOSC1_OUT;
        pt.cMIX_2_INP = VII::cPINKNOISE_OUT;
        pt.cAMP_INP = VII::cMIX_OUT;
        pt.cMIX_3_INP = 0;
        pt.cMIX_4_INP = VII::cTR808_OUT;
        if (selecting) pt.*selecting = selected;

        sVoiceII& w = voice(v, slot);
        w = sVoiceII{};  // nothing left from the voice's index (phases, noise filter)
        w.cOSC1_WT = phaseRamp();
        w.cOSC1_FRQ_II = static_cast<int32_t>(kCycle / 97 * (content + 1));
        w.cMIX1_LEVEL_II = 0.5f;
        w.cMIX2_LEVEL_II = 0.25f;
        w.cMIX3_LEVEL_II = 0.125f;
        w.cMIX4_LEVEL_II = 0.0625f;
        // Each level its own ramp, so that a level stepped with another's increment shows.
        w.cMIX1_LEVEL_D = -0.0011f;
        w.cMIX2_LEVEL_D = 0.0013f;
        w.cMIX3_LEVEL_D = -0.0017f;
        w.cMIX4_LEVEL_D = 0.0019f;
        w.cTR808_OFFSET = content == 2 ? -0.0f : 0.05f * static_cast<float>(content) - 0.3f;
        float* const counters = &w.cTR808_1;  // counters, periods and highs: three rows of six
        for (int i = 0; i < 6; ++i) {
            counters[i] = static_cast<float>((content + i) % 3);
            counters[6 + i] = static_cast<float>(2 + i + content % 2);
            counters[12 + i] = 0.5f * static_cast<float>(1 + i);
        }
        w.cMIX5_LEVEL_D = 0.002f;
        w.cAMP_OVERDRIVE_D = 0.5f;
        w.cCROSSFADE_D = 0.001f;
        w.cAMP_VOL_II = 0.3f + 0.1f * static_cast<float>(content);
        w.cAMP_VOL_D = -0.001f;
        w.cAMP_PAN_L_II = 1.0f - 0.1f * static_cast<float>(content);
        w.cAMP_PAN_R_II = 0.2f + 0.1f * static_cast<float>(content);
        w.cAMP_PAN_L_D = -0.0002f;
        w.cAMP_PAN_R_D = 0.0003f;
        // Envelopes and LFOs on the move: the voice steps them whether or not an input hears them.
        float* const modulation = &w.cMEG1_OUT;  // twelve outputs, then their twelve increments
        for (int i = 0; i < 12; ++i) {
            modulation[i] = 0.01f * static_cast<float>(content + i);
            modulation[12 + i] = 0.0007f * static_cast<float>(i - 5);
        }
        synth->iRandomValue[v] = 2654435761u * static_cast<uint32_t>(content + 1);
        for (float* pink : {synth->fPinkBuf1, synth->fPinkBuf2, synth->fPinkBuf3, synth->fPinkBuf4,
                            synth->fPinkBuf5, synth->fPinkBuf6}) {
            pink[v] = 0.0f;
        }
        synth->lowpass[v].init();
        synth->highpass[v].init();
        if (content == 1) {
            synth->vi[v].cKB_GATE_I = 0;
            w.cAMP_VOL_II = 1e-6f;
            w.cAMP_VOL_D = 0.0f;
            synth->iVSVoiceMuteCounter[v] = quietCount;
        }
        if (routing) route(v, content);
    }

    // The inputs of a part whose mixer feeds filter 1 (of `type`) into the amplifier, then the
    // routing's own choices.
    struct Routing {
        const char* name;
        int type;
        std::vector<std::pair<int32_t sPart::*, int>> inputs;
        bool splits;               // whether the routing lets the voices split their blocks
        bool everySource = false;  // oscillators 2 and 3 on too: every module a split block may run
    };
    const Routing* routing = nullptr;

    void route(int v, int content) {
        sPart& pt = part(content / kPerPart);
        pt.cMUTEMODUL &= ~morv::mod::kMuteFilter1;
        pt.cFLT_TYP = routing->type;
        pt.cFLT_INP = VII::cMIX_OUT;
        pt.cAMP_INP = VII::cFLT_OUT;
        for (const auto& [index, slot] : routing->inputs) pt.*index = slot;
        sVoiceII& w = synth->vii[v];
        if (routing->everySource) {
            pt.cMUTEMODUL &= ~(morv::mod::kMuteOSC2 | morv::mod::kMuteOSC3);
            w.cOSC2_WT = w.cOSC3_WT = phaseRamp();
            w.cOSC2_FRQ_II = static_cast<int32_t>(kCycle / 61 * (content + 2));
            w.cOSC3_FRQ_II = static_cast<int32_t>(kCycle / 43 * (content + 3));
            w.cOSC2_FMA_II = 3e6f;
            w.cOSC3_FMA_II = -2e6f;
            // Pulse widths, for the routings that turn the pulse modes on.
            w.cOSC1_PM_II = static_cast<int32_t>(kCycle / 5 * (content + 1));
            w.cOSC3_PM_II = static_cast<int32_t>(kCycle / 3);
        }
        // A ladder at work: driven into its saturation, resonant, its cutoff moving with the
        // sample and the input; each content its own cutoff.
        w.cFLT_CUTOFF_II = 0.3f + 0.05f * static_cast<float>(content);
        w.cFLT_CUTOFF_D = 0.0005f;
        w.cFLT_RESON_II = 0.6f;
        w.cFLT_DRIVE_II = 3000.0f;
        w.cFLT_SHIFT_II = 0.2f;
        w.cFLT_GAIN_II = 1.5f;
        // The two-stage types' sections: each input heard.
        w.cFLT_IIR_A0_II = 0.5f;
        w.cFLT_IIR_C0_II = 0.1f;
        w.cFLT_IIR_A1_II = 0.25f;
        w.cFLT_IIR_C1_II = -0.1f;
        synth->vi[v].cFLT_CUTOFF = 0.45f;
        synth->vi[v].cFLT_RESON = 0.4f;
        synth->filter1Limiter[v].reset();
        synth->hpfilter[v] = FO_HPF{};
    }

    // The mute count of content 1, released and quiet: it falls silent a few samples into the
    // first block.
    int quietCount = 93;

    // An input index of the parts that selects `selected` (none when null).
    int32_t sPart::*selecting = nullptr;
    int selected = 0;

    struct Render {
        std::vector<float> out;                 // left and right of every block
        std::vector<sVoiceII> records;          // by content
        std::vector<int> counters;              // by content
        std::vector<float> scope;               // the followed voice's display buckets
    };

    // Renders three blocks with content c on voice voiceOf[c]; the scope follows `followed`.
    Render render(const int (&voiceOf)[2 * kPerPart], int followed) {
        for (int c = 0; c < 2 * kPerPart; ++c) play(voiceOf[c], c);
        synth->m_iLastVoice = followed < 0 ? -1 : voiceOf[followed];
        synth->m_iNewVoice = -1;
        std::memset(synth->moduleOutBuffer, 0, sizeof synth->moduleOutBuffer);
        std::memset(synth->moduleOutBucket, 0, sizeof synth->moduleOutBucket);
        std::memset(synth->outputBuffer, 0, sizeof synth->outputBuffer);  // the scope's output taps
        Render r;
        for (int b = 0; b < 3; ++b) {
            float left[kFrames], right[kFrames];
            block(left, right);
            r.out.insert(r.out.end(), left, left + kFrames);
            r.out.insert(r.out.end(), right, right + kFrames);
        }
        for (int c = 0; c < 2 * kPerPart; ++c) {
            r.records.push_back(synth->vii[voiceOf[c]]);
            r.counters.push_back(synth->iVSVoiceMuteCounter[voiceOf[c]]);
        }
        const float* scope = &synth->moduleOutBuffer[0][0][0];
        r.scope.assign(scope, scope + sizeof synth->moduleOutBuffer / sizeof(float));
        return r;
    }

    static void expectSame(const Render& alone, const Render& side) {
        for (size_t i = 0; i < alone.out.size(); ++i) ASSERT_EQ(alone.out[i], side.out[i]) << i;
        EXPECT_EQ(alone.counters, side.counters);
        for (int c = 0; c < 2 * kPerPart; ++c) {
            EXPECT_EQ(0, std::memcmp(&alone.records[c], &side.records[c], sizeof(sVoiceII))) << "content " << c;
        }
        EXPECT_EQ(0, std::memcmp(alone.scope.data(), side.scope.data(), alone.scope.size() * sizeof(float)));
    }
};

// Alternating parts: every voice renders alone. Neighbours of one part: voices pair up.
constexpr int kAlternating[2 * kPerPart] = {0, 2, 4, 6, 1, 3, 5, 7};
constexpr int kNeighbours[2 * kPerPart] = {0, 1, 2, 3, 4, 5, 6, 7};

// In both builds of the voice path (the baseline one and, where the processor has AVX2, the
// wide one): each has its own pair and alone loops.
TEST_F(VoiceSideBySide, SameOutputRecordsAndSilenceAsAlone) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "AVX2 build" : "baseline build");
        SetUp();
        if (synth->useWideVectors(wide) != wide) continue;
        const Render alone = render(kAlternating, -1);
        SetUp();
        const Render side = render(kNeighbours, -1);
        expectSame(alone, side);
        EXPECT_EQ(side.counters[1], 101);  // the quiet voice left its pair mid-block
        EXPECT_EQ(side.counters[0], 0);
    }
    synth->useWideVectors(true);
}

TEST_F(VoiceSideBySide, TheFollowedVoiceRendersAloneAndTheScopeSeesTheSame) {
    for (const int followed : {0, 5}) {
        SetUp();
        const Render alone = render(kAlternating, followed);
        SetUp();
        const Render side = render(kNeighbours, followed);
        expectSame(alone, side);
    }
}

// While no scope shows, nothing reads the followed voice's taps: it renders beside its
// neighbour, and sounds and leaves its record as alone.
TEST_F(VoiceSideBySide, WithNoScopeShownTheFollowedVoicePairsAndSoundsTheSame) {
    for (const int followed : {0, 5}) {
        SetUp();
        const Render alone = render(kAlternating, followed);
        SetUp();
        synth->m_scopeViews.store(0);
        const Render side = render(kNeighbours, followed);
        for (size_t i = 0; i < alone.out.size(); ++i) ASSERT_EQ(alone.out[i], side.out[i]) << i;
        EXPECT_EQ(alone.counters, side.counters);
        for (int c = 0; c < 2 * kPerPart; ++c)
            EXPECT_EQ(0, std::memcmp(&alone.records[c], &side.records[c], sizeof(sVoiceII))) << "content " << c;
    }
}

}  // namespace

namespace {

// Ramps that the samples step: an input that selects one sees it stepped sample by sample, and
// the amplifier's input writes its DC-free sample into it, side by side as alone.
TEST_F(VoiceSideBySide, InputsThatSelectALevelRampSeeItAsAlone) {
    const struct {
        int32_t sPart::*index;
        int slot;
    } cases[] = {
        {&sPart::cMIX_3_INP, VII::cMIX1_LEVEL_II}, {&sPart::cMIX_3_INP, VII::cMIX5_LEVEL_D},
        {&sPart::cMIX_3_INP, VII::cAMP_VOL_II},    {&sPart::cMIX_3_INP, VII::cAMP_OVERDRIVE_D},
        {&sPart::cMIX_3_INP, VII::cCROSSFADE_II},  {&sPart::cAMP_INP, VII::cAMP_PAN_R_II},
        {&sPart::cAMP_INP, VII::cMIX4_LEVEL_II},
    };
    for (const auto& c : cases) {
        SetUp();
        selecting = c.index;
        selected = c.slot;
        const Render alone = render(kAlternating, -1);
        SetUp();
        const Render side = render(kNeighbours, -1);
        SCOPED_TRACE(c.slot);
        expectSame(alone, side);
    }
}

}  // namespace

namespace {

// A part whose mixer feeds filter 1 into the amplifier: its voices, in pairs or alone, run the
// sources over the whole block, then filter and amplifier, where no input reads across that
// split but the few slots kept per sample, no voice can fall silent within the block (content
// 1 at the last mute count that allows it; at the next it falls silent at the block's last
// sample) and the scope does not follow the voice. Either way, the same output as each voice
// alone sample by sample.
TEST_F(VoiceSideBySide, BlocksSplitAtTheMixerWhereTheRoutingAllows) {
    using P = sPart;
    const Routing routings[] = {
        {"ladder into the amplifier", 6, {}, true},
        {"three-stage ladder, blend of mixer and filters",
         7,
         {{&P::cAMP_INP, VII::cFLT12_OUT}, {&P::cCROSS_INP, VII::cMIX_OUT}, {&P::cAMP_L_INP, VII::cFLT_OUT}},
         true},
        {"highpass, amplifier from filter 2's idle output",
         8,
         {{&P::cAMP_INP, VII::cFLT2_OUT}, {&P::cAMP_R_INP, VII::cFLT12_OUT}},
         true},
        {"an envelope and an index past the slots into the mixer",
         6,
         {{&P::cMIX_3_INP, VII::cMEG1_OUT}, {&P::cMIX_2_INP, 1 << 20}},
         true},
        {"every source on, oscillator 1 modulating 2 and 3",
         6,
         {{&P::cMIX_3_INP, VII::cOSC2_OUT},
          {&P::cMIX_5_INP, VII::cOSC3_OUT},
          {&P::cOSC2_FM_INP, VII::cOSC1_OUT},
          {&P::cOSC3_FM_INP, VII::cOSC1_OUT}},
         true,
         true},
        {"every source on, pulse modes (its own loop tests them per sample)",
         6,
         {{&P::cMIX_3_INP, VII::cOSC2_OUT},
          {&P::cOSC1_PMTYPS, 1},
          {&P::cOSC3_PMTYPS, 1},
          {&P::cOSC2_FM_INP, VII::cOSC1_OUT}},
         true,
         true},
        {"every source on, oscillator 3 modulated by filter 1 (feedback)",
         6,
         {{&P::cMIX_5_INP, VII::cOSC3_OUT}, {&P::cOSC3_FM_INP, VII::cFLT_OUT}},
         false,
         true},
        {"the mixer hears filter 1 (feedback)", 6, {{&P::cMIX_3_INP, VII::cFLT_OUT}}, false},
        {"the mixer hears filters 1+2 (feedback)", 6, {{&P::cMIX_3_INP, VII::cFLT12_OUT}}, false},
        {"the amplifier's input writes the mixer", 6, {{&P::cAMP_INP, VII::cMIX_OUT}}, false},
        {"the amplifier's input writes the empty input", 6, {{&P::cAMP_INP, VII::cZERO_OUT}}, false},
        {"the amplifier's input writes the mixer, which hears itself",
         6,
         {{&P::cAMP_INP, VII::cMIX_OUT}, {&P::cMIX_3_INP, VII::cMIX_OUT}},
         false},
        {"filter 1 hears an oscillator (carried)", 6, {{&P::cFLT_INP, VII::cOSC1_OUT}}, true},
        {"direct output of the noise (carried)", 6, {{&P::cAMP_L_INP, VII::cNOISE_OUT}}, true},
        {"two-stage filter with a second input (carried)", 0, {{&P::cFLT_INP2, VII::cOSC1_OUT}}, true},
        {"two-stage filter summing its own sub output", 2, {{&P::cFLT_INPSUM, VII::cFLT_SUBOUT}}, true},
        {"three sources carried, one of them twice",
         6,
         {{&P::cFLT_INP, VII::cOSC1_OUT},
          {&P::cCROSS_INP, VII::cTR808_OUT},
          {&P::cAMP_L_INP, VII::cPINKNOISE_OUT},
          {&P::cAMP_R_INP, VII::cOSC1_OUT}},
         true},
        {"four sources carried: too many",
         6,
         {{&P::cFLT_INP, VII::cOSC1_OUT},
          {&P::cCROSS_INP, VII::cTR808_OUT},
          {&P::cAMP_L_INP, VII::cPINKNOISE_OUT},
          {&P::cAMP_R_INP, VII::cMEG2_OUT}},
         false},
        {"the mixer hears a filter state", 6, {{&P::cMIX_3_INP, VII::cFLT_OLD2}}, false},
        {"the amplifier hears a filter state", 6, {{&P::cAMP_R_INP, VII::cFLT_OLD2}}, false},
    };
    for (const Routing& r : routings) {
        for (const int quiet : {69, 70}) {
            for (const int followed : {-1, 0}) {
                SCOPED_TRACE(testing::Message()
                             << r.name << ", mute count " << quiet << ", followed " << followed);
                // The reference: every voice alone, sample by sample.
                SetUp();
                synth->useSplitBlocks(false);
                routing = &r;
                quietCount = quiet;
                const Render reference = render(kAlternating, followed);
                synth->useSplitBlocks(true);
                for (const auto* layout : {&kAlternating, &kNeighbours}) {
                    SetUp();
                    const Render split = render(*layout, followed);
                    expectSame(reference, split);
                    EXPECT_EQ(synth->splitsBlock(0), r.splits);
                    EXPECT_EQ(split.counters[1], 101);  // silent at the first block's end, either way
                }
            }
        }
    }
    routing = nullptr;
    quietCount = 93;
}

}  // namespace
