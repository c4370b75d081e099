// The engine's parameter routing: every module number of a parameter id reaches its owner
// (or nobody), with the releases and editor refreshes that go with some of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "support/SampleRateGuard.h"

namespace {

// Module numbers as the tests below use them: 2 and 3 are the two timbres, 4 to 6 the effect
// hosts, 7 the scale, 8 the clock, 10 the swing and 12 the engine settings. A bare number such as
// 148 goes to the synth.
constexpr int id(int module, int sub, int index) { return CIModule::makeId(module, sub, index); }

// Counts the releases of the other buffer pair that the routing asks for.
class WatchedEngine : public CEngine {
public:
    int releases = 0;

protected:
    // Counts without calling the base, so no voice is actually released. A call made while CEngine
    // is still being constructed would not arrive here, since the override is not active yet.
    void _releaseOtherPair() override { ++releases; }
};

// Refreshes come through the main queue, so the count moves only when the queue is pumped, not
// when setValue returns.
struct CountingController : EngineViewDelegate {
    int updates = 0;
    void updateView() override { ++updates; }
};

class EngineRouting : public ::testing::Test {
protected:
    // The queue is shared by the whole process. The engine already exists at this point, so
    // clearing drops tasks left by earlier tests as well as any its construction queued.
    void SetUp() override {
        morv::MainQueue::shared().clear();
        engine->setViewController(&controller);
    }
    // The engine goes first, then the queue is emptied, so no task that still refers to the dead
    // engine or controller can run in a later test.
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }
    // Runs the queued work, returns the refreshes since the last call and sets the count back to
    // zero, so each expectation stands for the step just before it.
    int updatesAfterPump() {
        morv::MainQueue::shared().pump(UINT64_MAX);
        const int n = controller.updates;
        controller.updates = 0;
        return n;
    }

    // Members are initialized in the order declared: the rate must come before the engine, which
    // is then built at 44.1 kHz, and it is given back only after the engine is gone.
    SampleRateGuard rate{44100.0f};
    CountingController controller;
    std::unique_ptr<WatchedEngine> engine = std::make_unique<WatchedEngine>();
    CEngineMORV& synth() { return engine->m_MORV; }
};

TEST_F(EngineRouting, SynthModuleReachesTheEditedPart) {
    EXPECT_EQ(engine->setValue(148, 1.0f, false), 1);
    // The text reads +48, four octaves. At 1/16 per octave that is the 0.25 added to the base of
    // 0.6470571.
    EXPECT_FLOAT_EQ(synth().p[0].cMASTER_FRQ_C, 0.6470571f + 0.25f);
    EXPECT_EQ(engine->getValue(148), 1.0f);
    EXPECT_STREQ(engine->getValueText(148), "+48 C6");
    EXPECT_STREQ(engine->getLabelText(148), "PITCH");
    EXPECT_EQ(engine->getMenu(155), 200);
    EXPECT_EQ(engine->setValue(5, 0.3f, false), 0);  // stored only
    engine->setDefault(148);
    EXPECT_EQ(engine->getValue(148), 0.5f);
    // A return of 0 does not mean the value was refused: the next line reads the 2 back, just as
    // id 5 above is stored although its call returns 0.
    EXPECT_EQ(engine->setSelectionValue(213, 2), 0);
    EXPECT_EQ(engine->getSelectionValue(213), 2);
    EXPECT_EQ(engine->getSelectionDialog(213), -1);
    EXPECT_EQ(engine->incrValue(148), 0);
    EXPECT_EQ(engine->releases, 0);
}

TEST_F(EngineRouting, TimbreModulesReachTheirPartOfTheCurrentPair) {
    EXPECT_EQ(engine->setValue(id(3, 0, 148), 1.0f, false), 1);
    EXPECT_FLOAT_EQ(synth().p[1].cMASTER_FRQ_C, 0.6470571f + 0.25f);
    // Writing through a timbre module leaves the edited timbre alone; bare ids would still go to
    // timbre A.
    EXPECT_EQ(synth().currentTimbre, 0);
    EXPECT_EQ(engine->getValue(id(3, 0, 148)), 1.0f);
    EXPECT_EQ(engine->getValue(id(2, 0, 148)), 0.5f);  // timbre A keeps the default sound's pitch
    EXPECT_STREQ(engine->getValueText(id(3, 0, 148)), "");  // timbre texts go through getTimbreValueText
    EXPECT_STREQ(engine->getTimbreValueText(1, 148), "+48 C6");
    EXPECT_STREQ(engine->getTimbreValueText(0, id(7, 0, 0)), "");

    // The switch moves the current pair from parts 0 and 1 to parts 2 and 3, so module 2 now has
    // to write part 2. A module tied to a fixed part would still write part 0.
    synth().seamlessSwitch();
    EXPECT_EQ(engine->setValue(id(2, 0, 148), 0.75f, false), 1);
    EXPECT_EQ(synth().iparam[2][148], 0.75f);
}

// The effect hosts answer ids of a sub number that names no effect neutrally (their value
// reads -1); which host each module reaches is pinned with the hosts' own tests.
TEST_F(EngineRouting, EffectHostModulesAnswerNeutrallyForSubsWithoutAnEffect) {
    // Sub number 1 names no effect in these hosts. A value of -1 tells this case apart from an id
    // of an unassigned module, which reads 0.
    for (int module : {4, 5, 6}) {
        const int fx = id(module, 1, 8);
        EXPECT_EQ(engine->setValue(fx, 0.5f, false), 0) << module;
        EXPECT_EQ(engine->getValue(fx), -1.0f) << module;
        EXPECT_STREQ(engine->getValueText(fx), "") << module;
        EXPECT_STREQ(engine->getLabelText(fx), "") << module;
    }
    // These two answers are the reverse of those for an unassigned module, where the menu is -1
    // and the selection 0.
    EXPECT_EQ(engine->getMenu(id(6, 1, 1)), 0);
    EXPECT_EQ(engine->getSelectionValue(id(6, 1, 1)), -1);
    engine->setDefault(id(6, 1, 1));  // nothing to reset
    EXPECT_EQ(engine->releases, 0);
}

TEST_F(EngineRouting, VoiceCountAndScaleReleaseTheOtherPair) {
    EXPECT_EQ(engine->setValue(344, 8.0f, false), 1);
    // The counter is never reset in this test: each releasing call raises it by exactly one, and
    // the final 3 shows that the calls after it added nothing.
    EXPECT_EQ(engine->releases, 1);
    EXPECT_EQ(synth().p[0].cPROG_VOICES, 8);

    EXPECT_EQ(engine->setValue(id(7, 0, 0), 0.5f, false), 1);
    EXPECT_EQ(engine->releases, 2);
    engine->incrValue(id(7, 0, 1));
    EXPECT_EQ(engine->releases, 3);

    // Nothing else releases: the timbre's voice count, the clock, the synth's other ids.
    engine->setValue(id(2, 0, 344), 4.0f, false);
    engine->setValue(id(8, 0, 0), 0.5f, false);
    engine->setValue(340, 2.0f, false);
    engine->incrValue(id(8, 0, 0));
    EXPECT_EQ(engine->releases, 3);
}

TEST_F(EngineRouting, ClockModuleReachesTheClock) {
    // Index 8 takes beats per minute, while index 0 gives the same tempo as a fraction: 150 bpm is
    // (150 - 20) / 260 = 0.5.
    EXPECT_EQ(engine->setValue(id(8, 0, 8), 150.0f, false), 1);
    EXPECT_FLOAT_EQ(engine->getValue(id(8, 0, 0)), 130.0f / 260.0f);
    EXPECT_STREQ(engine->getValueText(id(8, 0, 0)), "150.0 bpm");
    EXPECT_STREQ(engine->getLabelText(id(8, 0, 0)), "Tempo");
}

TEST_F(EngineRouting, Refreshes) {
    // The last argument asks for a refresh. With false an ordinary id queues none, which makes it
    // the counterpart of the pitch modes below.
    engine->setValue(153, 0.6f, false);
    EXPECT_EQ(updatesAfterPump(), 0);
    for (int pitchMode : {152, 160, 169}) {
        engine->setValue(pitchMode, 1.0f, false);  // always refreshes the editor
        EXPECT_EQ(updatesAfterPump(), 1) << pitchMode;
    }
    engine->setValue(id(3, 0, 20), 0.5f, true);
    EXPECT_EQ(updatesAfterPump(), 1);
    // The voice count also releases the other pair, yet it must still lead to a single refresh.
    engine->setValue(344, 2.0f, true);
    EXPECT_EQ(updatesAfterPump(), 1);
    engine->setValue(id(7, 0, 0), 0.5f, true);  // the scale never refreshes
    EXPECT_EQ(updatesAfterPump(), 0);
}

TEST_F(EngineRouting, EngineSettingsTable) {
    struct Case {
        int index;
        float atConstruction;
        const char* label;
    };
    const Case cases[] = {
        {0, 0.0f, ""}, {1, 0.0f, ""},      {2, 1.0f, ""},     {3, 0.5f, "Metronome"}, {4, 1.0f, ""},
        {5, 0.0f, ""}, {6, 0.5f, "PITCH"}, {7, 0.5f, "FINE"}, {8, 0.0f, ""},          {9, 0.0f, ""},
    };
    // Has to run before any setValue in this test, since it checks the values the engine was
    // constructed with; the three texts below it depend on them as well.
    for (const Case& c : cases) {
        EXPECT_EQ(engine->getValue(id(12, 0, c.index)), c.atConstruction) << c.index;
        EXPECT_STREQ(engine->getLabelText(id(12, 0, c.index)), c.label) << c.index;
    }
    EXPECT_STREQ(engine->getValueText(id(12, 0, 3)), "-31.0db");
    EXPECT_STREQ(engine->getValueText(id(12, 0, 6)), "0 half");
    EXPECT_STREQ(engine->getValueText(id(12, 0, 7)), "0   c");

    // Indexes without a default keep their value.
    engine->setValue(id(12, 0, 9), 0.4f, false);
    engine->setDefault(id(12, 0, 9));
    EXPECT_EQ(engine->getValue(id(12, 0, 9)), 0.4f);

    // The category as a selection.
    EXPECT_EQ(engine->setSelectionValue(id(12, 0, 5), 4), 0);
    // One value seen three ways: the engine's own field, the selection and the plain parameter
    // value must agree after a single write.
    EXPECT_EQ(engine->presetCategory, 4);
    EXPECT_EQ(engine->getSelectionValue(id(12, 0, 5)), 4);
    EXPECT_EQ(engine->getValue(id(12, 0, 5)), 4.0f);
}

TEST_F(EngineRouting, SwingMirrorsItsValue) {
    EXPECT_EQ(engine->setValue(id(10, 0, 0), -1.0f, false), 1);
    // The engine's copy keeps the -1 as given. The clock limits it to 0, and a shuffle of 0 is
    // shown as 50%, so value and text differ on purpose here.
    EXPECT_EQ(engine->m_fSwing, -1.0f);
    // The clock keeps its shuffle within 0..1.
    EXPECT_STREQ(engine->getValueText(id(10, 0, 0)), "50%");
    engine->setDefault(id(10, 0, 0));
    EXPECT_EQ(engine->getValue(id(10, 0, 0)), 0.0f);
}

TEST_F(EngineRouting, NegativeAndUnknownIdsReachNobody) {
    for (int bad : {-1, -5, id(-3, 0, 20), id(1, 0, 20), id(9, 0, 0), id(11, 0, 1), id(13, 0, 0),
                    id(15, 0, 5), id(2047, 255, 4095)}) {
        // The refresh is asked for with true, so the zero count at the end shows that an id
        // without an owner is dropped before the editor is told.
        EXPECT_EQ(engine->setValue(bad, 0.7f, true), 0) << bad;
        EXPECT_EQ(engine->getValue(bad), 0.0f) << bad;
        EXPECT_STREQ(engine->getValueText(bad), "") << bad;
        EXPECT_STREQ(engine->getLabelText(bad), "") << bad;
        EXPECT_EQ(engine->getMenu(bad), -1) << bad;
        EXPECT_EQ(engine->incrValue(bad), 0) << bad;
        EXPECT_EQ(engine->setSelectionValue(bad, 3), 0) << bad;
        EXPECT_EQ(engine->getSelectionValue(bad), 0) << bad;
        engine->setDefault(bad);
    }
    // Ids above the synth's range (as unsigned) have no selection dialog.
    EXPECT_EQ(engine->getSelectionDialog(-1), -1);
    EXPECT_EQ(engine->getSelectionDialog(0x100000), -1);
    EXPECT_EQ(updatesAfterPump(), 0);
    EXPECT_EQ(engine->releases, 0);
}

TEST_F(EngineRouting, NotANumberReachesNoModule) {
    // Known values are set or noted first, so that the checks at the end can tell an untouched
    // value from a changed one.
    engine->setValue(id(10, 0, 0), 0.5f, false);
    const float volume = synth().m_pAMP_VOL[0].m_fValue;
    for (int target :
         {20, id(2, 0, 20), id(3, 0, 20), id(6, 1, 1), id(7, 0, 0), id(10, 0, 0), id(12, 0, 6), 344}) {
        // The targets include the scale and the voice count, which normally release the other
        // pair, and a refresh is asked for. Both counts staying at zero means the value is turned
        // away before any side effect.
        EXPECT_EQ(engine->setValue(target, NAN, true), 0) << target;
    }
    EXPECT_EQ(engine->m_fSwing, 0.5f);
    // This would also fail if the volume had become NaN, because NaN is not equal to anything,
    // itself included.
    EXPECT_EQ(synth().m_pAMP_VOL[0].m_fValue, volume);
    EXPECT_EQ(engine->releases, 0);
    EXPECT_EQ(updatesAfterPump(), 0);
}

// Any id of any module with any value: no crash, no text past its buffer.
TEST_F(EngineRouting, EveryModuleTakesAnyId) {
    const float values[] = {0.0f, 0.5f, 1.0f, -3.0f, 1e30f, NAN};
    // 18 modules, 5 subs, 13 indexes and 6 values make 7020 combinations on one engine. Extreme
    // values set earlier stay in place for many ids, so later texts are formed from them as well.
    for (int module = -2; module < 16; ++module) {
        for (int sub : {0, 1, 13, 15, 255}) {
            for (int index : {0, 1, 5, 8, 20, 148, 155, 229, 344, 2401, 2500, 2700, 4095}) {
                const int any = id(module, sub, index);
                for (float v : values) {
                    engine->setValue(any, v, false);
                    engine->getValue(any);
                    ASSERT_LT(std::strlen(engine->getValueText(any)), 64u) << any;
                    ASSERT_LT(std::strlen(engine->getLabelText(any)), 64u) << any;
                    ASSERT_LT(std::strlen(engine->getTimbreValueText(1, any)), 64u) << any;
                    engine->getMenu(any);
                    engine->getSelectionValue(any);
                }
                engine->setDefault(any);
            }
        }
    }
    morv::MainQueue::shared().clear();
}

}  // namespace
