// The app's audio engine without a device: the render callback's tempo-sync step, the FIFO in
// front of the delegate, and muting.
#include <gtest/gtest.h>

#include <vector>

#include "app/AudioEngine.h"
#include "platform/core/MainQueue.h"

namespace {

struct RecordingDelegate : AudioEngineDelegate {
    void processBuffer(float* left, float* right, uint32_t count, double t, double b, bool) override {
        counts.push_back(count);
        tempo = t;
        beat = b;
        for (uint32_t i = 0; i < count; ++i) left[i] = right[i] = 0.5f;
    }
    void setSamplerate(double rate) override { this->rate = rate; }
    std::vector<uint32_t> counts;
    double tempo = 0.0, beat = -1.0, rate = 0.0;
};

class AudioEngineRender : public ::testing::Test {
protected:
    void SetUp() override {
        audio.initWithTempo(120.0);
        audio.setDelegate(&delegate);
    }
    void period(uint32_t frames) {
        out.assign(frames * 2, -1.0f);
        audio.renderAudio(out.data(), out.data() + frames, frames);
    }
    AudioEngine audio;
    RecordingDelegate delegate;
    std::vector<float> out;
};

TEST_F(AudioEngineRender, DelegateRendersWholeStepsWithTheSessionTempo) {
    period(16);
    EXPECT_EQ(delegate.counts, std::vector<uint32_t>{32});
    period(16);  // from the FIFO
    period(100);
    EXPECT_EQ(delegate.counts, (std::vector<uint32_t>{32, 128}));  // 100 frames: four steps, 28 kept
    EXPECT_DOUBLE_EQ(delegate.tempo, 120.0);
    EXPECT_EQ(out[0], 0.5f);
}

TEST_F(AudioEngineRender, ProposedTempoArrivesWithTheNextPeriod) {
    audio.setBpm(90.0);
    period(64);
    EXPECT_DOUBLE_EQ(delegate.tempo, 90.0);
    audio.setBpm(-3.0);  // refused
    period(64);
    EXPECT_DOUBLE_EQ(delegate.tempo, 90.0);
}

TEST_F(AudioEngineRender, StartPutsBeatZeroAtTheOutputTimeAndLooksAhead1250Microseconds) {
    audio.setIsPlaying(true);
    period(64);
    EXPECT_TRUE(audio.renderSawPlaying());
    // Beat 0 sits at the output time; the position handed on is 1.25 ms later: at 120 BPM,
    // 0.0025 beats.
    EXPECT_NEAR(delegate.beat, 0.0025, 1e-6);
    audio.setIsPlaying(false);
    period(64);
    EXPECT_FALSE(audio.renderSawPlaying());
}

TEST_F(AudioEngineRender, MutedOutputIsSilentAndTheEngineDoesNotAdvance) {
    audio.setMuted(true);
    period(256);
    EXPECT_TRUE(delegate.counts.empty());
    for (float v : out) EXPECT_EQ(v, 0.0f);
    audio.setMuted(false);
    period(256);
    EXPECT_EQ(delegate.counts, std::vector<uint32_t>{256});
}

}  // namespace
