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
        w.cAMP_PAN_R_D = 0.0003f;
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
            synth->iVSVoiceMuteCounter[v] = 93;
        }
    }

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
