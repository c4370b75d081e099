// The engine's master clock, scale and arpeggiators as the engine wires them: the clock in
// the block loop, the tempo handed to the arpeggiators every block, the routing of modules
// 7, 8 and 10 and of the edited part's arpeggiator, and the clock rewind of a recording.
#include <gtest/gtest.h>

#include <memory>

#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "support/SampleRateGuard.h"

namespace {

constexpr int id(int module, int sub, int index) {
    return CIModule::makeId(module, sub, index);
}

class EngineTime : public ::testing::Test {
  protected:
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }
    void blocks(int n) {
        float left[kBlockFrames];
        float right[kBlockFrames];
        for (int b = 0; b < n; ++b) {
            engine->modtick();
            engine->sampletick(left, right, kBlockFrames);
        }
    }

    SampleRateGuard rate{48000.0f};
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST_F(EngineTime, TheBlockLoopRunsTheClock) {
    // At 120 BPM and 48 kHz a quarter note is 24000 frames. The clock steps on every fourth
    // frame, at the step's first frame: after 96000 frames it stands at frame 95996.
    constexpr double kQuartersPerFrame = 1.0 / 24000.0;
    blocks(96000 / kBlockFrames);
    EXPECT_EQ(engine->m_Clock.m_iSampleTick, 96000u - 4u);
    EXPECT_NEAR(engine->m_Clock.getPPQPos(), 95996 * kQuartersPerFrame, 1e-9);
    EXPECT_EQ(engine->m_Clock.m_Curr384th, 383);
    blocks(1);  // the step at frame 96000: four quarter notes
    EXPECT_EQ(engine->m_Clock.m_Curr384th, 384);

    // Muted blocks still keep time.
    engine->m_bMuteAudio = true;
    blocks(48000 / kBlockFrames);
    EXPECT_NEAR(engine->m_Clock.getPPQPos(), (96028 + 48000) * kQuartersPerFrame, 1e-9);
}

TEST_F(EngineTime, TheRecordButtonRewindsTheClockWithoutAJump) {
    blocks(1500);
    ASSERT_GT(engine->m_Clock.getPPQPos(), 1.9);
    // The record button on an armed recorder disarms it; arming or disarming, the song
    // position goes back to its start first.
    engine->m_AudioRecorder.m_bActive = true;
    engine->autoRecord();
    EXPECT_FALSE(engine->m_AudioRecorder.m_bActive);
    EXPECT_EQ(engine->m_Clock.getPPQPos(), 0.0);
    blocks(1500);  // 48000 frames: two quarters from zero, not from the engine's start
    EXPECT_NEAR(engine->m_Clock.getPPQPos(), 47996.0 / 24000.0, 1e-9);
}

TEST_F(EngineTime, ArpeggiatorsTakeTheClocksTempoEveryBlock) {
    engine->setValue(id(8, 0, 8), 90.0f, false);
    blocks(1);
    for (const CIPolyArpeggiator& arp : engine->m_MORV.m_Arpeggiator)
        EXPECT_FLOAT_EQ(arp.m_fTempoTicks, 48000.0f * 60.0f / (90.0f * 96.0f));
    EXPECT_FLOAT_EQ(engine->m_MORV.m_fTimeMultiplier, 120.0f / 90.0f);
}

TEST_F(EngineTime, ClockScaleAndSwingModules) {
    struct Case {
        int id;
        float value;
        const char* text;
        const char* label;
    };
    const Case cases[] = {
        {id(8, 0, 0), 0.3846154f, "120.0 bpm", "Tempo"}, {id(8, 0, 1), 0.0f, "50%", "Shuffle"},
        {id(8, 0, 2), 0.3f, "3", "Tap Amount"},          {id(7, 0, 0), 43.0f, "C - Hamonic minor", "Scale"},
        {id(7, 0, 1), 9.0f, "A", "Base note"},           {id(10, 0, 0), 1.0f, "75%", "Swing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine->setValue(c.id, c.value, false), 1) << c.text;
        EXPECT_STREQ(engine->getValueText(c.id), c.text);
        EXPECT_STREQ(engine->getLabelText(c.id), c.label);
    }
    EXPECT_STREQ(engine->getValueText(id(7, 0, 0)), "A - Hamonic minor");
    EXPECT_EQ(engine->m_Clock.m_fShuffle, 1.0f) << "swing drives the clock's shuffle";

    engine->incrValue(id(7, 0, 1));
    EXPECT_EQ(engine->getValue(id(7, 0, 1)), 10.0f);
    engine->setDefault(id(7, 0, 0));
    EXPECT_EQ(engine->m_Scale.m_Scale, 0);
    engine->setDefault(id(8, 0, 0));
    EXPECT_EQ(engine->m_Clock.m_fTempo, 120.0f);
}

TEST_F(EngineTime, TheEditedPartsArpeggiatorAnswersSubThirteen) {
    const int mode = id(0, 13, 1);
    EXPECT_EQ(engine->setSelectionValue(mode, 3), 1);
    EXPECT_STREQ(engine->getValueText(mode), "Incl");
    EXPECT_EQ(engine->getValue(mode), 0.75f);
    EXPECT_EQ(engine->getSelectionValue(mode), 3);
    EXPECT_STREQ(engine->getLabelText(id(0, 13, 0)), "Arp");

    // Timbre B's arpeggiator is another one, on timbre B's note stack.
    engine->m_MORV.currentTimbre = 1;
    EXPECT_EQ(engine->getSelectionValue(mode), 0);
    CIPolyArpeggiator& arpB = engine->m_MORV.m_Arpeggiator[1];
    EXPECT_EQ(arpB.m_pKeyboard, &engine->m_Keyboard[1]);
    EXPECT_EQ(arpB.m_pClock, &engine->m_Clock);
    EXPECT_EQ(engine->m_MORV.m_Arpeggiator[3].timbre, 1);

    // Switching the arpeggio off forgets the keys its hold remembered.
    engine->m_Keyboard[1].InsertNote(0, 60, 100);
    engine->m_Keyboard[1].DeleteNote(0, 60);
    engine->setValue(id(0, 13, 0), 0.5f, false);
    engine->setValue(id(0, 13, 0), 0.0f, false);
    EXPECT_EQ(engine->m_Keyboard[1].iaKeyboard[0][60], CKeyboard::kKeyUp);
}

// The recorder places its window by the clock's position: a recording that ends after one
// quarter note takes 24000 frames at 120 BPM and 48 kHz, and then reports itself finished.
TEST_F(EngineTime, TheRecorderGetsTheSongPosition) {
    CIWaveRecorder& recorder = engine->m_AudioRecorder;
    recorder.autoStartPos = 0.0;
    recorder.autoEndPos = 1.0;
    recorder.m_bRecording = true;
    recorder.m_bActive = true;
    blocks(740);
    EXPECT_FALSE(recorder.autoFinished);
    EXPECT_EQ(recorder.m_TotalSamples, 740u * kBlockFrames);
    blocks(20);
    EXPECT_TRUE(recorder.autoFinished);
    EXPECT_LE(recorder.m_TotalSamples, 24000u + 2 * kBlockFrames);
    recorder.m_bActive = false;
    recorder.m_bRecording = false;
}

}  // namespace
