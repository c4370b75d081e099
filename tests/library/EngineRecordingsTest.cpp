// Recordings made through the engine's controls: the recorder is drained from the main
// queue into its file, an immediate recording holds exactly the frames the engine put out, a
// recording of bars waits for the bar line it was armed for and ends by itself, and the
// recordings folder is listed, tested and cleared by name.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/EngineViewDelegate.h"
#include "engine/iEngine.h"
#include "library/LibraryTestSupport.h"
#include "library/Recordings.h"
#include "platform/core/HostClock.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// An engine whose parts play a slow ramp instead of the synth: every frame differs.
class RampEngine : public CEngine {
  protected:
    void renderParts(float* left, float* right, unsigned count) override {
        for (unsigned i = 0; i < count; ++i, ++m_frame) {
            left[i] = static_cast<float>(m_frame % 4000) / 2000.0f - 1.0f;
            right[i] = -0.5f * left[i];
        }
    }

  private:
    unsigned m_frame = 0;
};

struct Controller : EngineViewDelegate {
    int saveRecords = 0;
    void updateView() override {}
    void newPresetView() override {}
    void saveRecord() override { ++saveRecords; }
};

struct Wav {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

Wav readWav(const fs::path& path) {
    Wav out;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return out;
    }
    out.samples.resize(static_cast<size_t>(out.info.frames * out.info.channels));
    sf_readf_float(file, out.samples.data(), out.info.frames);
    sf_close(file);
    return out;
}

class EngineRecordings : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::MainQueue::shared().clear();
        engine->setViewController(&controller);
    }
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }

    // One block as the host layer renders it; its output is kept.
    void renderBlock() {
        float left[kBlockFrames], right[kBlockFrames];
        engine->modtick();
        engine->sampletick(left, right, kBlockFrames);
        for (unsigned i = 0; i < kBlockFrames; ++i) {
            rendered.push_back(left[i]);
            rendered.push_back(right[i]);
        }
    }
    // Runs whatever the main queue has due by then (the engine's recorder poll among it).
    void pumpMainQueue() { morv::MainQueue::shared().pump(morv::hostClockNow() + 1'000'000'000ull); }
    // Renders `blocks` blocks, letting the main queue run every 256 blocks (well inside the ring).
    void render(int blocks) {
        for (int b = 0; b < blocks; ++b) {
            renderBlock();
            if (b % 256 == 255) pumpMainQueue();
        }
        pumpMainQueue();
    }
    double quartersPerBlock() const { return engine->m_Clock.m_fTempo / 60.0 * kBlockFrames / SAMPLERATE; }

    TempDir dir;
    Controller controller;
    std::unique_ptr<CEngine> engine = std::make_unique<RampEngine>();
    std::vector<float> rendered;
};

TEST_F(EngineRecordings, AnImmediateRecordingHoldsTheFramesRendered) {
    engine->m_RecordOptions = 0;
    engine->autoRecord();
    ASSERT_TRUE(engine->inAutoRecord());
    render(3000);  // 96,000 frames: more than the ring holds
    engine->recordStop();
    EXPECT_FALSE(engine->inAutoRecord());
    pumpMainQueue();
    EXPECT_EQ(controller.saveRecords, 1);

    const auto saved = engine->saveRecord("Take");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, "Take");
    EXPECT_EQ(engine->recordFileName, "Take");
    const fs::path file = dir.container() / "recordings" / "Take.wav";
    ASSERT_TRUE(fs::exists(file));
    const Wav wav = readWav(file);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.samplerate, 44100);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_EQ(wav.samples.size(), rendered.size());
    size_t differing = 0;
    for (size_t i = 0; i < rendered.size(); ++i)
        if (std::fabs(wav.samples[i] - rendered[i]) > 1e-6f) ++differing;
    EXPECT_EQ(differing, 0u);

    // A second take under the same name is kept beside the first.
    engine->autoRecord();
    render(10);
    engine->recordStop();
    EXPECT_EQ(engine->saveRecord("Take"), std::optional<std::string>("Take 2"));
    EXPECT_EQ(engine->getRecordings(), (std::vector<std::string>{"Take", "Take 2"}));
}

TEST_F(EngineRecordings, ARecordingOfBarsStartsAtTheNextBarLineAndEndsByItself) {
    engine->m_RecordOptions = 1;  // one bar
    engine->autoRecord();
    EXPECT_FALSE(engine->inAutoRecord());  // armed, waiting for the bar line
    ASSERT_TRUE(engine->m_AudioRecorder.m_bActive);
    // A host moves the song to the middle of a bar.
    engine->m_Clock.setPPQ(2.0);

    double startedAt = -1.0;
    int blocks = 0;
    size_t framesBefore = 0;
    while (blocks < 20000 && !controller.saveRecords) {
        renderBlock();
        ++blocks;
        if (startedAt < 0.0 && engine->m_AudioRecorder.m_bRecording) {
            startedAt = engine->m_Clock.getPPQPos();
            framesBefore = rendered.size() / 2 - kBlockFrames;
        }
        if (blocks % 64 == 0) pumpMainQueue();
    }
    pumpMainQueue();
    ASSERT_GE(startedAt, 4.0);
    EXPECT_LT(startedAt, 4.0 + quartersPerBlock());
    EXPECT_FALSE(engine->inAutoRecord());  // stopped by itself
    EXPECT_FALSE(engine->m_AudioRecorder.m_bActive);
    EXPECT_EQ(controller.saveRecords, 1);

    ASSERT_TRUE(engine->saveRecord("Bar").has_value());
    const Wav wav = readWav(dir.container() / "recordings" / "Bar.wav");
    // One bar at 120 BPM: two seconds, to within a block.
    const double frames = 4.0 * 60.0 / engine->m_Clock.m_fTempo * SAMPLERATE;
    EXPECT_NEAR(static_cast<double>(wav.info.frames), frames, kBlockFrames);
    // It begins with the block that crossed the bar line.
    ASSERT_GT(wav.samples.size(), 1u);
    EXPECT_NEAR(wav.samples[0], rendered[2 * framesBefore], 1e-6f);
}

TEST_F(EngineRecordings, ArmingTwiceDisarms) {
    engine->m_RecordOptions = 2;
    engine->autoRecord();
    ASSERT_TRUE(engine->m_AudioRecorder.m_bActive);
    engine->autoRecord();
    EXPECT_FALSE(engine->m_AudioRecorder.m_bActive);
    render(200);
    EXPECT_FALSE(engine->inAutoRecord());
    EXPECT_EQ(controller.saveRecords, 0);
}

// A take's file has the rate it was opened at. A rate change during the take used to write
// the frames of the new rate into it: two seconds recorded read back as 3.2, the second one
// slowed down. The take ends at the change; an armed recording starts a file of the new rate.
TEST_F(EngineRecordings, ARateChangeEndsTheTakeOfTheOldRate) {
    const float rate = SAMPLERATE;
    struct Restore {
        float rate;
        ~Restore() { setGlobalSampleRate(rate); }
    } restore{rate};
    engine->autoRecord();  // at once
    render(100);
    ASSERT_TRUE(engine->setSampleRate(2 * rate));
    EXPECT_FALSE(engine->inAutoRecord());
    render(100);
    EXPECT_EQ(controller.saveRecords, 1);
    ASSERT_TRUE(engine->saveRecord("Take").has_value());
    const Wav take = readWav(dir.container() / "recordings" / "Take.wav");
    EXPECT_EQ(take.info.samplerate, static_cast<int>(rate));
    EXPECT_EQ(take.info.frames, 100 * kBlockFrames);

    engine->m_RecordOptions = 1;  // armed for a bar, then the rate changes before it starts
    engine->autoRecord();
    ASSERT_TRUE(engine->m_AudioRecorder.m_bActive);
    ASSERT_TRUE(engine->setSampleRate(rate));
    EXPECT_FALSE(engine->m_AudioRecorder.m_bActive);
    engine->autoRecord();
    engine->m_Clock.setPPQ(3.5);
    for (int blocks = 0; blocks < 20000 && controller.saveRecords < 2; ++blocks) {
        renderBlock();
        if (blocks % 64 == 0) pumpMainQueue();
    }
    ASSERT_EQ(controller.saveRecords, 2);
    ASSERT_TRUE(engine->saveRecord("Bar").has_value());
    EXPECT_EQ(readWav(dir.container() / "recordings" / "Bar.wav").info.samplerate, static_cast<int>(rate));
}

TEST_F(EngineRecordings, RecordingsAreListedTestedAndRemovedByName) {
    const fs::path folder = dir.container() / "recordings";
    libtest::writeBytes(folder / "Take.WAV", "x");
    libtest::writeBytes(folder / "take2.wav", "x");
    libtest::writeBytes(folder / "notes.txt", "x");
    libtest::writeBytes(dir.container() / "outside.wav", "x");

    // Every row listed exists by its name: Take.WAV, which no name leads back to, is not listed.
    EXPECT_EQ(engine->getRecordings(), (std::vector<std::string>{"take2"}));
    EXPECT_TRUE(engine->recordingExists("take2"));
    EXPECT_FALSE(engine->recordingExists("Take"));
    EXPECT_FALSE(engine->recordingExists("../outside"));

    EXPECT_TRUE(engine->removeRecording("take2"));
    EXPECT_FALSE(engine->removeRecording("../outside"));
    EXPECT_TRUE(fs::exists(dir.container() / "outside.wav"));
    engine->loadRecordings();
    EXPECT_TRUE(engine->recordingsContent.empty());
}

}  // namespace
