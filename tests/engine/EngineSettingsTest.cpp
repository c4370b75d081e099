// The engine's own settings (module 12), swing (module 10), ids nobody answers, and what
// the engine reports to its view controller.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"

namespace {

// Every setting tested here sits in module 12, sub 0, so the index alone tells them apart.
constexpr int engineId(int index) { return CIModule::makeId(12, 0, index); }

// Each callback only bumps its counter. Calls arrive through the main queue, so a test has to pump
// the queue before it reads a count.
struct CountingController : EngineViewDelegate {
    int updates = 0;
    int newPresets = 0;
    int saveRecords = 0;
    void updateView() override { ++updates; }
    void newPresetView() override { ++newPresets; }
    void saveRecord() override { ++saveRecords; }
};

// Far enough in the future that every delayed task is due.
void pumpEverything() { morv::MainQueue::shared().pump(UINT64_MAX); }

class EngineSettings : public ::testing::Test {
protected:
    // The main queue is one shared instance for the whole process. Clearing it before the engine
    // is built keeps tasks left by an earlier test out of this test's counts.
    void SetUp() override {
        morv::MainQueue::shared().clear();
        engine = std::make_unique<CEngine>();
        engine->setViewController(&controller);
    }
    // The engine goes first, so whatever it posted up to its end is dropped by the clear that
    // follows.
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }

    TempDir dir;
    // Declared before the engine, which is given its address: members are destroyed in reverse
    // order, so the controller outlives the engine.
    CountingController controller;
    std::unique_ptr<CEngine> engine;
};

TEST_F(EngineSettings, ConstructionDefaults) {
    EXPECT_TRUE(engine->m_bKeyQuantize);
    EXPECT_FALSE(engine->m_bKeyVelocity);
    EXPECT_FALSE(engine->m_bKeyHold);
    EXPECT_FLOAT_EQ(engine->fMASTER_FRQ_C, 0.6470571f);  // 0 semitones
    EXPECT_STREQ(engine->getValueText(engineId(6)), "0 half");
    EXPECT_EQ(engine->getValue(engineId(2)), 1.0f);
    EXPECT_EQ(engine->getValue(engineId(3)), 0.5f);
    EXPECT_EQ(engine->m_iKeyboardOffset[0], 36u);
    EXPECT_EQ(engine->m_iKeyboardOffset[1], 36u);
    EXPECT_EQ(engine->m_iNoteIndex, 2);
    EXPECT_EQ(engine->lastMIDIProgramChange, -1);
    EXPECT_EQ(engine->presetPrintName, "default");
    EXPECT_EQ(engine->presetNameB, "default B");
    EXPECT_EQ(engine->recordFileName, "record");
    ASSERT_NE(engine->midiLearn, nullptr);
}

TEST_F(EngineSettings, ValuesAndTexts) {
    struct Case {
        int index;
        float value;
        const char* text;
        const char* label;
    };
    // Pitch fits 48 * (value - 0.5) half tones: 0.75 gives 12 and 0 gives -24. Indexes 4 and 0
    // hold a value but have no text; they must answer an empty string, since EXPECT_STREQ would
    // fail on a null pointer.
    const Case cases[] = {
        {3, 0.5f, "-31.0db", "Metronome"},
        {3, 1.0f, "18.0 db", "Metronome"},
        {6, 0.75f, "12 half", "PITCH"},
        {6, 0.0f, "-24 half", "PITCH"},
        {7, 0.0f, "-50 c", "FINE"},
        {7, 1.0f, "50  c", "FINE"},
        {4, 0.0f, "", ""},
        {0, 0.3f, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine->setValue(engineId(c.index), c.value, false), 1);
        // Compared exactly: the engine must hand back the value as set, not one rounded to the
        // step its text shows.
        EXPECT_EQ(engine->getValue(engineId(c.index)), c.value);
        EXPECT_STREQ(engine->getValueText(engineId(c.index)), c.text) << c.index << " " << c.value;
        EXPECT_STREQ(engine->getLabelText(engineId(c.index)), c.label) << c.index;
    }
}

TEST_F(EngineSettings, MasterTuning) {
    engine->setValue(engineId(6), 0.75f, false);
    // A half tone is 1/192 here, so 12 of them add 0.0625 to the untuned 0.6470571.
    EXPECT_NEAR(engine->fMASTER_FRQ_C, 0.6470571f + 12.0f / 192.0f, 1e-6f);
    engine->setValue(engineId(7), 0.0f, false);
    // 5.20833e-5 is 1/19200, a hundredth of the half tone's 1/192. The 1e-12 lies far below the
    // tolerance.
    EXPECT_NEAR(engine->fMASTER_FRQ_F, 1e-12f - 50.0f * 5.20833e-5f, 1e-7f);
    // The square law keeps the ends and flattens the middle: 25 * 25 / 50 = 12.5, while the full
    // 50 stays 50.
    engine->setValue(engineId(7), 0.75f, false);  // +25 cents on the square law: +12.5 steps
    EXPECT_NEAR(engine->fMASTER_FRQ_F, 12.5f * 5.20833e-5f, 1e-7f);
}

TEST_F(EngineSettings, CategoryTakesOnlyNonNegativeValues) {
    // The category is the value cut to a whole number, 3.7 to 3. A negative value is still stored
    // and read back, but the category keeps its last number, so the two can differ.
    engine->setValue(engineId(5), 3.7f, false);
    EXPECT_EQ(engine->presetCategory, 3);
    engine->setValue(engineId(5), -1.0f, false);
    EXPECT_EQ(engine->getValue(engineId(5)), -1.0f);
    EXPECT_EQ(engine->presetCategory, 3);
}

TEST_F(EngineSettings, KeyHoldOffReleasesEvenWhenAlreadyOff) {
    // Hold is off from construction, so this set changes no state, yet it must still release the
    // note. The received flag is cleared first so that only the release can account for it being
    // true afterwards.
    engine->m_bNoteIsOn[5] = true;
    engine->m_bMIDINoteReceived = false;
    engine->setValue(engineId(8), 0.0f, false);
    EXPECT_FALSE(engine->m_bNoteIsOn[5]);
    EXPECT_TRUE(engine->m_bMIDINoteReceived);
    engine->setValue(engineId(8), 1.0f, false);
    EXPECT_TRUE(engine->m_bKeyHold);
}

TEST_F(EngineSettings, SetDefaultUsesTheTableAndLeavesCategoryAlone) {
    engine->setValue(engineId(6), 0.1f, false);
    engine->setDefault(engineId(6));
    EXPECT_EQ(engine->getValue(engineId(6)), 0.5f);
    // Unlike pitch, which returns to 0.5, the category has to survive a reset with the 4 it was
    // given.
    engine->setValue(engineId(5), 4.0f, false);
    engine->setDefault(engineId(5));
    EXPECT_EQ(engine->getValue(engineId(5)), 4.0f);
}

TEST_F(EngineSettings, NotANumberIsRefused) {
    // The refusal must come before anything is stored: the old 0.5 stays and the tuning derived
    // from it remains finite.
    EXPECT_EQ(engine->setValue(engineId(6), NAN, false), 0);
    EXPECT_EQ(engine->getValue(engineId(6)), 0.5f);
    EXPECT_TRUE(std::isfinite(engine->fMASTER_FRQ_C));
}

TEST_F(EngineSettings, SwingTextAndLabel) {
    const int swing = CIModule::makeId(10, 0, 0);
    EXPECT_STREQ(engine->getValueText(swing), "50%");
    // The control's 0 to 1 reads as 50% to 75%, so the default of 0 shows 50%.
    engine->setValue(swing, 1.0f, false);
    EXPECT_STREQ(engine->getValueText(swing), "75%");
    EXPECT_STREQ(engine->getLabelText(swing), "Swing");
    engine->setDefault(swing);
    EXPECT_EQ(engine->getValue(swing), 0.0f);
}

TEST_F(EngineSettings, IdsNobodyAnswers) {
    for (int id : {CIModule::makeId(9, 0, 1), CIModule::makeId(1, 0, 0), -5, CIModule::makeId(11, 0, 0)}) {
        // Notification is requested on purpose: a refused set must return 0 and also post no view
        // update, which the pump below would reveal.
        EXPECT_EQ(engine->setValue(id, 0.7f, true), 0) << id;
        EXPECT_EQ(engine->getValue(id), 0.0f) << id;
        EXPECT_STREQ(engine->getValueText(id), "") << id;
        EXPECT_STREQ(engine->getLabelText(id), "") << id;
    }
    pumpEverything();
    EXPECT_EQ(controller.updates, 0);  // nothing was posted
}

TEST_F(EngineSettings, NotifyPostsOneCoalescedUpdate) {
    engine->setValue(engineId(0), 0.1f, true);
    engine->setValue(engineId(0), 0.2f, true);
    EXPECT_EQ(controller.updates, 0);  // never on the caller's thread
    pumpEverything();
    EXPECT_EQ(controller.updates, 1);
    engine->newPresetView();
    pumpEverything();
    EXPECT_EQ(controller.newPresets, 1);
}

TEST_F(EngineSettings, EngineGoneBeforeTheQueueRunsIsSafe) {
    // Both tasks are queued while the engine lives and come due after it is gone. The controller
    // still exists, so a call that slipped through would show in its counts.
    engine->updateView();
    engine->m_AudioRecorder.m_bRecording = true;
    engine->recordStop();
    engine.reset();
    pumpEverything();
    EXPECT_EQ(controller.updates, 0);
    EXPECT_EQ(controller.saveRecords, 0);
}

// ---------------------------------------------------------------- recording controls

TEST_F(EngineSettings, RecordStopWhenNothingRecordsChangesNothing) {
    // The held note is a witness: a real stop releases notes, so a flag still set shows that the
    // call did nothing.
    engine->m_bNoteIsOn[3] = true;
    engine->recordStop();
    pumpEverything();
    EXPECT_TRUE(engine->m_bNoteIsOn[3]);
    EXPECT_EQ(controller.saveRecords, 0);
}

TEST_F(EngineSettings, RecordStopAsksForSaveAfterADelay) {
    engine->m_AudioRecorder.m_bRecording = true;
    engine->m_bNoteIsOn[3] = true;
    // Stopping and releasing the notes happen within the call; only the request to save is
    // delayed.
    engine->recordStop();
    EXPECT_FALSE(engine->inAutoRecord());
    EXPECT_FALSE(engine->m_bNoteIsOn[3]);
    EXPECT_TRUE(engine->m_bMIDINoteReceived);
    morv::MainQueue::shared().pump();  // not yet: it waits 0.1 s
    EXPECT_EQ(controller.saveRecords, 0);
    pumpEverything();
    EXPECT_EQ(controller.saveRecords, 1);
}

TEST_F(EngineSettings, ControllerWithoutSaveRecordIsLeftAlone) {
    EngineViewDelegate plugin;  // answers nothing, like the plugin's view controller
    engine->setViewController(&plugin);
    engine->m_AudioRecorder.m_bRecording = true;
    engine->recordStop();
    // The local controller ends with the test body, before TearDown destroys the engine, so the
    // delayed request has to run here.
    pumpEverything();  // must not crash
    EXPECT_FALSE(engine->inAutoRecord());
}

TEST_F(EngineSettings, AutoRecordArmsDisarmsAndStops) {
    // A recording of bars waits to be started, so a second press disarms it (without options
    // the first press would start recording at once).
    engine->m_RecordOptions = 2;
    engine->autoRecord();
    EXPECT_TRUE(engine->m_AudioRecorder.m_bActive);
    engine->autoRecord();
    EXPECT_FALSE(engine->m_AudioRecorder.m_bActive);

    // Recording with options waits for its bars; without options it stops at once.
    engine->m_AudioRecorder.m_bRecording = true;
    engine->m_RecordOptions = 4;
    engine->autoRecord();
    EXPECT_TRUE(engine->inAutoRecord());
    engine->m_RecordOptions = 0;
    engine->autoRecord();
    EXPECT_FALSE(engine->inAutoRecord());
    pumpEverything();
    // Of the four presses only the last ended a recording, hence a single request to save.
    EXPECT_EQ(controller.saveRecords, 1);
}

}  // namespace
