// The voice path block by block: the sum of the parts and their output stages, which voices
// render and when a released voice stops, the spectrum and oscilloscope taps, and the
// engine's block loop around the synth.
#include <algorithm>
#include <limits>

#include "VoicePathSupport.h"
#include "engine/CModuleGraph.h"
#include "engine/iEngine.h"
#include "support/TempDir.h"

namespace {

using namespace voicepath;

class VoiceBlocks : public VoicePath {
  protected:
    // A sounding voice whose output is the constant pair (left, right): every module is
    // muted and the amplifier's left and right inputs read two LFO fields.
    sVoiceII& sounding(int v, int slot, float left, float right, bool held = true) {
        sVoiceII& w = voice(v, slot);
        synth->vi[v].cKB_GATE_I = held ? 1 : 0;
        part(slot).cAMP_L_INP = VII::cLFO3_OUT;
        part(slot).cAMP_R_INP = VII::cLFO4_OUT;
        w.cAMP_VOL_II = 1.0f;
        w.cLFO3_OUT = left;
        w.cLFO4_OUT = right;
        return w;
    }
    void blocks(int n) {
        for (int b = 0; b < n; ++b) block(left, right);
    }
    float left[kFrames] = {}, right[kFrames] = {};
};

TEST_F(VoiceBlocks, PartsAreSummedAfterTheirOutputStages) {
    sounding(0, 0, 0.1f, 0.2f);
    sounding(1, 1, 0.3f, -0.1f);  // layered: timbre B's voice lands in its own buffers
    part(1).cAMP_LIMITER = 1;     // ... and passes its part's output stage
    synth->vi[0].cFIRST_I = 1;
    blocks(1);
    const float stagedL = CAnalogAmp::saturate(0.25f * 0.3f), stagedR = CAnalogAmp::saturate(0.25f * -0.1f);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_FLOAT_EQ(left[i], 0.1f + stagedL) << i;
        ASSERT_FLOAT_EQ(right[i], 0.2f + stagedR) << i;
        ASSERT_FLOAT_EQ(synth->outputBuffer[0][i], 0.1f);  // the edited part, before the sum
        ASSERT_FLOAT_EQ(synth->outputBuffer[1][i], 0.2f);
    }
    EXPECT_EQ(synth->vi[0].cFIRST_I, 0);

    synth->currentTimbre = 1;
    blocks(1);
    EXPECT_FLOAT_EQ(synth->outputBuffer[0][5], stagedL);
}

TEST_F(VoiceBlocks, OnlyVoicesBelowTheVoiceCountThatSoundAreRendered) {
    sounding(0, 0, 0.1f, 0.0f);
    sounding(1, 0, 0.2f, 0.0f);
    sounding(2, 0, 0.4f, 0.0f);
    synth->iVSVoiceMuteCounter[1] = 101;  // silent
    blocks(1);
    EXPECT_FLOAT_EQ(left[0], 0.5f);
    synth->m_iMaxNumVoices = 1;
    blocks(1);
    EXPECT_FLOAT_EQ(left[0], 0.1f);
}

TEST_F(VoiceBlocks, ReleasedQuietVoiceStopsAt101QuietSamples) {
    sounding(0, 0, 1e-5f, 0.0f, false);  // quiet: energy below 1e-8
    std::vector<float> out;
    for (int b = 0; b < 5; ++b) {
        blocks(1);
        out.insert(out.end(), left, left + kFrames);
    }
    // Rendered through the sample at which the counter reaches 101 (in the fourth block),
    // not after it.
    for (int i = 0; i <= 100; ++i) ASSERT_FLOAT_EQ(out[i], 1e-5f) << i;
    for (size_t i = 101; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(synth->iVSVoiceMuteCounter[0], 101);
}

TEST_F(VoiceBlocks, HeldOrAudibleVoicesKeepSounding) {
    sounding(0, 0, 0.0f, 0.0f, true);    // held and silent
    sounding(1, 0, 0.5f, -0.5f, false);  // released, loud, in anti-phase between the channels
    blocks(10);
    EXPECT_EQ(synth->iVSVoiceMuteCounter[0], 0);
    EXPECT_EQ(synth->iVSVoiceMuteCounter[1], 0);
    EXPECT_FLOAT_EQ(left[31], 0.5f);
    EXPECT_FLOAT_EQ(right[31], -0.5f);
}

TEST_F(VoiceBlocks, WithNoVoicesThePartsStillRun) {
    part(2).cAMP_LIMITER = 1;
    blocks(1);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(left[i], 0.0f);
        ASSERT_EQ(right[i], 0.0f);
    }
}

// A sound may carry any number in a module input (a damaged or foreign file, a host): the
// block render takes the indexes once per block, and one outside the selectable slots of the
// record must still read 0 and write nowhere -- above all the amplifier's DC blocker, which
// writes its result back into the selected field.
TEST_F(VoiceBlocks, InputIndexesOutsideTheRecordReadZeroAndWriteNowhere) {
    const int outside[] = {-1, -100000, sVoiceII::selectableSlots(), VII::cINPUT_DISCARD, 1 << 30};
    for (int index : outside) {
        SetUp();
        sVoiceII& w = sounding(0, 0, 0.0f, 0.0f);
        for (const CModuleGraph::sInput& in : CModuleGraph::kInputs) part(0).*in.field = index;
        w.cMIX1_LEVEL_II = w.cMIX2_LEVEL_II = w.cMIX3_LEVEL_II = w.cMIX4_LEVEL_II = w.cMIX5_LEVEL_II = 1.0f;
        w.cAMP_PAN_L_II = w.cAMP_PAN_R_II = 1.0f;
        w.cCROSSFADE_II = 0.5f;
        const sVoiceII before = w;
        blocks(2);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(left[i], 0.0f) << "index " << index << ", frame " << i;
            ASSERT_EQ(right[i], 0.0f) << "index " << index << ", frame " << i;
        }
        // Only the noise generator and the amplifier's DC blocker move when nothing sounds.
        const int moving[] = {VII::cZERO_OUT, VII::cAC_NOISE, VII::cNOISE_OUT, VII::cAC_Z1};
        for (int slot = 0; slot < sVoiceII::selectableSlots(); ++slot) {
            if (std::find(std::begin(moving), std::end(moving), slot) != std::end(moving)) continue;
            ASSERT_EQ(w.slot(slot), before.slot(slot)) << "index " << index << " wrote slot " << slot;
        }
        EXPECT_EQ(w.cINPUT_NONE, 0.0f) << "index " << index;
        EXPECT_EQ(w.slot(index), 0.0f) << "index " << index;  // the checked read agrees
    }
}

// The mixer's tilted copies run sample by sample while an input of the part selects one of
// them, and after the block's samples otherwise: both ways end on the same values.
TEST_F(VoiceBlocks, MixerTiltEndsTheSameWhetherReadOrNot) {
    for (int v = 0; v < 2; ++v) {
        sVoiceII& w = sounding(v, v, 0.0f, 0.0f);
        part(v).cMIX_1_INP = VII::cLFO1_OUT;
        w.cMIX1_LEVEL_II = 1.0f;
        w.cLFO1_OUT = 0.5f;
        w.cLFO1_D = -0.03f;  // a ramp through the block, so that every sample counts
    }
    part(1).cVCA_INP1 = VII::cMIX_OUT_LP;  // selected: the copies run in the sample loop
    for (int b = 0; b < 3; ++b) {
        blocks(1);
        ASSERT_EQ(synth->vii[0].cMIX_OUT, synth->vii[1].cMIX_OUT) << "block " << b;
        EXPECT_EQ(synth->vii[0].cMIX_OUT_LP, synth->vii[1].cMIX_OUT_LP) << "block " << b;
        EXPECT_EQ(synth->vii[0].cMIX_OUT_HP, synth->vii[1].cMIX_OUT_HP) << "block " << b;
        EXPECT_EQ(synth->lowpass[0].m_y1, synth->lowpass[1].m_y1) << "block " << b;
        EXPECT_EQ(synth->highpass[0].m_y1, synth->highpass[1].m_y1) << "block " << b;
    }
    EXPECT_NE(synth->vii[0].cMIX_OUT_LP, 0.0f);
}

// ---------------------------------------------------------------- spectrum tap

TEST_F(VoiceBlocks, SpectrumTapFillsTheSynthsFrameThroughATriangularWindow) {
    sounding(0, 0, 0.25f, 0.25f);
    std::fill(std::begin(synth->fftFrame), std::end(synth->fftFrame), 7.0f);
    blocks(40);  // no display listens
    EXPECT_EQ(synth->fftFrame[100], 7.0f);
    EXPECT_EQ(synth->fftBufferIndex, 0);

    synth->setSpectrumTap(true);
    EXPECT_EQ(synth->fftBuffer.load(), synth->fftFrame);
    blocks(31);
    EXPECT_EQ(synth->fftFrame[100], 7.0f);  // the frame is written once complete
    blocks(1);
    EXPECT_EQ(synth->fftBufferIndex, 0);
    const float s = 0.5f;  // left + right of the edited part
    EXPECT_FLOAT_EQ(synth->fftFrame[0], s / 512.0f);
    EXPECT_FLOAT_EQ(synth->fftFrame[511], s);
    EXPECT_FLOAT_EQ(synth->fftFrame[512], s * 513.0f / 512.0f);
    EXPECT_FLOAT_EQ(synth->fftFrame[1023], s * 2.0f / 512.0f);
    synth->setSpectrumTap(false);
    EXPECT_EQ(synth->fftBuffer.load(), nullptr);
}

// ---------------------------------------------------------------- oscilloscope

// With oscillator 1 and the multi-oscillator both muted every sample counts as a restart,
// so a frame ends as soon as its buckets are full.
TEST_F(VoiceBlocks, ScopeFramesEndAfterTheirBucketsWithinTheBuffers) {
    struct Case {
        int samples, retrace;
    } cases[] = {{100, 99}, {512, 511}, {5000, 511}, {0, 0}};
    for (const Case& c : cases) {
        SetUp();
        sounding(0, 0, 0.25f, 0.0f);
        synth->m_iLastVoice = synth->m_iNewVoice = 0;
        synth->oscXSamples = c.samples;
        synth->oscXDelta = 2.0f;
        synth->totalRetraceTicks = -1;
        blocks(200);
        EXPECT_EQ(synth->totalRetraceTicks, c.retrace) << c.samples;
        EXPECT_LT(synth->moduleOutBufferTick, CEngineMORV::kScopeBuckets);
    }
}

TEST_F(VoiceBlocks, ScopeWithoutABucketWidthNeverDividesByZero) {
    for (float width : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SetUp();
        sounding(0, 0, 0.25f, 0.0f);
        synth->m_iLastVoice = synth->m_iNewVoice = 0;
        synth->oscXDelta = width;
        synth->totalRetraceTicks = -1;
        blocks(50);
        EXPECT_EQ(synth->totalRetraceTicks, 99) << width;  // frames still complete, a bucket a sample
        for (const auto& frame : synth->moduleOutBuffer)
            for (const auto& slot : frame)
                for (float v : slot) ASSERT_TRUE(std::isfinite(v)) << width;
        // The followed voice's output reached its slot.
        const float* captured = synth->moduleOutBuffer[synth->readBufferNo][22];
        EXPECT_GT(*std::max_element(captured, captured + 50), 0.1f) << width;
    }
}

TEST_F(VoiceBlocks, ScopeWaitsForARestartOnItsLastBucket) {
    sounding(0, 0, 0.25f, 0.0f);
    part().cMUTEMODUL = kAllMuted & ~0x1;  // oscillator 1 runs, but has no table: no restart
    synth->m_iLastVoice = synth->m_iNewVoice = 0;
    synth->oscXSamples = 10;
    synth->oscXDelta = 1.0f;
    const int read = synth->readBufferNo;
    blocks(20);
    EXPECT_EQ(synth->readBufferNo, read);
    EXPECT_EQ(synth->moduleOutBufferTick, 9);
    EXPECT_GT(synth->moduleOutTick, 200);  // still counting while it waits

    // A restart of the followed voice's waveform ends the frame and follows the newest voice.
    synth->vii[0].cOSC1_WT = phaseRamp();
    synth->vii[0].cOSC1_FRQ_II = static_cast<int32_t>(kCycle / 7);  // restarts land on bucket ends too
    synth->m_iNewVoice = 3;
    blocks(1);
    EXPECT_NE(synth->readBufferNo, read);
    EXPECT_EQ(synth->m_iLastVoice, 3);
    EXPECT_GT(synth->totalRetraceTicks, 200);
}

// ---------------------------------------------------------------- engine

// The engine's parts are the synth's: each block runs the synth (which refreshes the edited
// part's copy), unless the engine is muted.
TEST(EngineVoicePath, BlockLoopRunsTheSynth) {
    TempDir dir;
    auto engine = std::make_unique<CEngine>();
    float left[kFrames], right[kFrames];
    auto block = [&] {
        engine->modtick();
        engine->sampletick(left, right, kFrames);
    };
    engine->m_bMuteAudio = true;
    engine->m_MORV.outputBuffer[0][3] = 9.0f;
    block();
    EXPECT_EQ(engine->m_MORV.outputBuffer[0][3], 9.0f);

    engine->m_bMuteAudio = false;
    engine->analogStagePost.oversample = true;
    block();
    EXPECT_EQ(engine->m_MORV.outputBuffer[0][3], 0.0f);  // no voice sounds after construction
    EXPECT_EQ(left[3], 0.0f);
    EXPECT_FALSE(engine->analogStagePost.oversample);  // the engine runs the plain stage
}

}  // namespace
