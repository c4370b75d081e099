// The engine's block loop: muting, meters, the carry buffer, the DSP load and the recording
// controls.
#include <gtest/gtest.h>

#include <cmath>
#include <xmmintrin.h>
#include <memory>
#include <vector>

#include "engine/iEngine.h"
#include "platform/core/HostClock.h"
#include "support/TempDir.h"

namespace {

// An engine whose parts play a test signal: a ramp that counts rendered frames, or a
// constant, so the rest of the loop can be watched.
class SignalEngine : public CEngine {
public:
    enum class Signal { Ramp, Constant };
    Signal signal = Signal::Ramp;
    float constant = 0.0f;
    uint64_t framesMade = 0;
    // What the parts' arithmetic makes of a denormal, and of a product below the normal range.
    float denormalIn = 1.0f, underflowOut = 1.0f;

protected:
    void renderParts(float* left, float* right, unsigned count) override {
        volatile float denormal = 1e-40f, tiny = 1e-30f;
        denormalIn = denormal * 2.0f;
        underflowOut = tiny * 1e-10f;
        for (unsigned i = 0; i < count; ++i, ++framesMade) {
            const float ramp = static_cast<float>(framesMade % 1000) / 1000.0f;
            left[i] = signal == Signal::Ramp ? ramp : constant;
            right[i] = signal == Signal::Ramp ? -ramp : constant;
        }
    }
};

class EngineBlock : public ::testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<SignalEngine>(); }
    void block() {
        engine->modtick();
        engine->sampletick(left, right, kBlockFrames);
    }

    TempDir dir;  // keeps the engine's MIDI map out of the real container
    std::unique_ptr<SignalEngine> engine;
    float left[kBlockFrames];
    float right[kBlockFrames];
};

TEST_F(EngineBlock, MutedBlocksAreExactZerosAndFreezeTheMeters) {
    engine->signal = SignalEngine::Signal::Constant;
    engine->constant = 0.5f;
    block();
    const float peakL = engine->getPeak(14);
    const float peakR = engine->getPeak(15);
    ASSERT_GT(peakL, 0.0f);

    engine->m_bMuteAudio = true;
    for (int b = 0; b < 10; ++b) {
        std::fill(std::begin(left), std::end(left), 9.0f);
        block();
        for (unsigned i = 0; i < kBlockFrames; ++i) {
            ASSERT_EQ(left[i], 0.0f);
            ASSERT_EQ(right[i], 0.0f);
        }
    }
    EXPECT_EQ(engine->getPeak(14), peakL);
    EXPECT_EQ(engine->getPeak(15), peakR);
    EXPECT_EQ(engine->m_iMastertick, 11u * kBlockFrames);  // the clock runs on while muted
}

TEST_F(EngineBlock, MetersCompareSignedSamplesAndDecay) {
    engine->signal = SignalEngine::Signal::Constant;
    engine->constant = 0.8f;
    block();
    EXPECT_FLOAT_EQ(engine->getPeak(14), 0.8f * 0.99f);

    // A negative signal never raises the meter, whatever its magnitude.
    engine->constant = -0.9f;
    float previous = engine->getPeak(14);
    for (int b = 0; b < 459; ++b) {
        block();
        ASSERT_LT(engine->getPeak(14), previous);
        previous = engine->getPeak(14);
    }
    // 459 blocks of 0.99 take a value down to 1 %.
    EXPECT_NEAR(engine->getPeak(14) / (0.8f * 0.99f), 0.01f, 0.0002f);
}

TEST_F(EngineBlock, PeakSelectors) {
    engine->peakMasterL = 0.3f;
    engine->peakMasterR = 0.4f;
    EXPECT_EQ(engine->getPeak(14), 0.3f);
    EXPECT_EQ(engine->getPeak(15), 0.4f);
    EXPECT_EQ(engine->getPeak(13), 0.0f);
    EXPECT_EQ(engine->getPeak(16), 0.0f);
}

// Host buffers of any length give the same frames as rendering 32-frame slices.
class CarryBuffer : public ::testing::TestWithParam<uint32_t> {
protected:
    TempDir dir;
};

TEST_P(CarryBuffer, OutputIsContinuousAndIdenticalToWholeBlocks) {
    constexpr uint32_t kTotal = 32 * 64;
    auto reference = std::make_unique<SignalEngine>();
    std::vector<float> refL(kTotal), refR(kTotal);
    for (uint32_t at = 0; at < kTotal; at += kBlockFrames) {
        reference->modtick();
        reference->sampletick(&refL[at], &refR[at], kBlockFrames);
    }

    auto engine = std::make_unique<SignalEngine>();
    const uint32_t hostFrames = GetParam();
    std::vector<float> outL(kTotal), outR(kTotal);
    for (uint32_t at = 0; at < kTotal; at += hostFrames) {
        const uint32_t n = std::min(hostFrames, kTotal - at);
        engine->renderHostBuffer(&outL[at], &outR[at], n);
    }
    EXPECT_EQ(outL, refL);
    EXPECT_EQ(outR, refR);
    EXPECT_EQ(engine->m_iSamplePos, kTotal);
    EXPECT_EQ(engine->iModTicks, kTotal / kBlockFrames);  // one control tick per block, none extra
}

INSTANTIATE_TEST_SUITE_P(HostBufferSizes, CarryBuffer, ::testing::Values(16u, 32u, 48u, 100u, 512u));

TEST_F(EngineBlock, RendersWithDenormalsFlushedAndGivesTheCallersModeBack) {
    constexpr unsigned kFlushBits = 0x8040;  // flush to zero, denormals are zero
    const unsigned before = _mm_getcsr();
    float l[kBlockFrames], r[kBlockFrames];
    for (const unsigned callers : {before & ~kFlushBits, before | kFlushBits}) {
        _mm_setcsr(callers);
        engine->denormalIn = engine->underflowOut = 1.0f;
        engine->renderHostBuffer(l, r, kBlockFrames);
        EXPECT_EQ(_mm_getcsr(), callers);
        EXPECT_EQ(engine->denormalIn, 0.0f);
        EXPECT_EQ(engine->underflowOut, 0.0f);
    }
    _mm_setcsr(before);
}

TEST_F(EngineBlock, ShortBufferIsServedFromTheCarryWithoutRendering) {
    float l[48], r[48];
    std::vector<uint32_t> blockOffsets;
    auto record = [&](uint32_t offset) { blockOffsets.push_back(offset); };
    engine->renderHostBuffer(l, r, 48, record);
    EXPECT_EQ(blockOffsets, (std::vector<uint32_t>{0, 32}));  // one block straight, one into the carry
    EXPECT_EQ(engine->framesMade, 64u);

    blockOffsets.clear();
    engine->renderHostBuffer(l, r, 16, record);
    EXPECT_TRUE(blockOffsets.empty());  // served from the carry: nothing rendered
    EXPECT_EQ(engine->framesMade, 64u);
    // The frames as the output stage left them (a quarter of the level, soft-clipped).
    EXPECT_FLOAT_EQ(l[0], CAnalogAmp::saturate(0.25f * (48.0f / 1000.0f)));
    EXPECT_FLOAT_EQ(l[15], CAnalogAmp::saturate(0.25f * (63.0f / 1000.0f)));
}

TEST_F(EngineBlock, ZeroFrameCallKeepsTheLoad) {
    engine->setDSPTimer();
    engine->sampleDSPTimer(64);
    const float load = engine->cpu_load;
    EXPECT_TRUE(std::isfinite(load));
    EXPECT_GE(load, 0.0f);

    engine->setDSPTimer();
    engine->sampleDSPTimer(0);
    EXPECT_EQ(engine->cpu_load, load);
}

TEST_F(EngineBlock, LoadIsElapsedTimeOverBufferTime) {
    // 1 ms spent on 441 frames at 44.1 kHz (10 ms of audio) is a load of 0.1, plus whatever time
    // passes within this test (a loaded machine or a sanitizer build can stall it for a
    // millisecond): the load lies between what the two clock readings around the call allow.
    const float oldRate = SAMPLERATE;
    setGlobalSampleRate(44100.0f);
    const uint64_t before = morv::hostClockNow();
    engine->startDSPTime = before - 1000000;
    engine->sampleDSPTimer(441);
    const double extra = morv::hostTicksToSeconds(morv::hostClockNow() - before);
    setGlobalSampleRate(oldRate);
    const float load = engine->cpu_load;
    EXPECT_GE(load, 0.1f * 0.999f);
    EXPECT_LE(load, static_cast<float>((0.001 + extra) / 0.01) * 1.001f);
}

}  // namespace
