// The synth's four effect hosts: which host each effect module reaches (the current pair, the
// edited timbre), the delay's editor refresh, the tempo reaching the delays, the full reset
// and a block run through a part's host from the synth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "support/SampleRateGuard.h"

namespace {

constexpr int id(int module, int sub, int index) {
    return CIModule::makeId(module, sub, index);
}
// The host's own dry/wet value, seen from inside the host.
constexpr int kDryWet = id(0, CIEffect::kSubHost, CIEffect::kDryWet);

struct CountingController : EngineViewDelegate {
    int updates = 0;
    void updateView() override { ++updates; }
};

class SynthEffectHosts : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::MainQueue::shared().clear();
        engine->setViewController(&controller);
    }
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }
    int updatesAfterPump() {
        morv::MainQueue::shared().pump(UINT64_MAX);
        const int n = controller.updates;
        controller.updates = 0;
        return n;
    }
    CEngineMORV& synth() { return engine->m_MORV; }
    CIEffect& host(int slot) { return synth().m_Effects[slot]; }
    void setPair(int rrprog, int timbre) {
        synth().rrprog = rrprog;
        synth().currentTimbre = timbre;
    }

    SampleRateGuard rate{44100.0f};
    CountingController controller;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST_F(SynthEffectHosts, OneHostPerPartSlot) {
    for (int slot = 0; slot < CEngineMORV::kParts; ++slot) EXPECT_EQ(synth().effectHost(slot), &host(slot));
    EXPECT_NE(&host(0), &host(1));
    for (int outside : {-1, 4, 1000}) EXPECT_EQ(synth().effectHost(outside), nullptr) << outside;
}

// Module 4 is timbre A of the current pair, 5 timbre B, 6 the edited timbre.
TEST_F(SynthEffectHosts, EffectModulesReachTheHostOfTheirPart) {
    struct Case {
        int rrprog, timbre;
        int slotOfModule[3];  // modules 4, 5, 6
    };
    const Case cases[] = {
        {0, 0, {0, 1, 0}},
        {0, 1, {0, 1, 1}},
        {2, 0, {2, 3, 2}},
        {2, 1, {2, 3, 3}},
    };
    for (const Case& c : cases) {
        setPair(c.rrprog, c.timbre);
        for (int m = 0; m < 3; ++m) {
            const int module = 4 + m;
            for (int slot = 0; slot < 4; ++slot) host(slot).setDefault(kDryWet);
            EXPECT_EQ(engine->setValue(id(module, CIEffect::kSubHost, CIEffect::kDryWet), 0.25f, false), 1);
            for (int slot = 0; slot < 4; ++slot) {
                const float expected = slot == c.slotOfModule[m] ? 0.25f : 1.0f;
                EXPECT_EQ(host(slot).getValue(kDryWet), expected)
                    << "pair " << c.rrprog << " timbre " << c.timbre << " module " << module << " slot "
                    << slot;
            }
            EXPECT_EQ(engine->getValue(id(module, CIEffect::kSubHost, CIEffect::kDryWet)), 0.25f) << module;
        }
    }
}

// Texts, labels, defaults, menus and selections are answered for the edited timbre only;
// getTimbreValueText names its timbre of the current pair.
TEST_F(SynthEffectHosts, EditedTimbreAnswersTextsMenusAndDefaults) {
    setPair(2, 1);
    const int dryWet = id(6, CIEffect::kSubHost, CIEffect::kDryWet);
    const int distortionType = id(6, CIEffect::kSubDistortion, 1);
    engine->setValue(dryWet, 0.25f, false);
    engine->setValue(id(4, CIEffect::kSubHost, CIEffect::kDryWet), 0.5f, false);
    engine->setValue(distortionType, 2.0f, false);

    EXPECT_STREQ(engine->getValueText(dryWet), " 25%");
    EXPECT_STREQ(engine->getLabelText(dryWet), "FX");
    EXPECT_STREQ(engine->getValueText(distortionType), "Tape");
    EXPECT_STREQ(engine->getValueText(id(5, CIEffect::kSubHost, CIEffect::kDryWet)), "");  // not module 4/5
    EXPECT_STREQ(engine->getTimbreValueText(0, dryWet), " 50%");
    EXPECT_STREQ(engine->getTimbreValueText(1, dryWet), " 25%");
    EXPECT_STREQ(engine->getTimbreValueText(2, dryWet), "");

    EXPECT_EQ(engine->getMenu(distortionType), CIEffect::kDistortionTypeMenu);
    EXPECT_EQ(engine->getMenu(id(6, CIEffect::kSubDistortion, 2)), 0);
    EXPECT_EQ(engine->getMenu(id(4, CIEffect::kSubDistortion, 1)), -1);
    EXPECT_EQ(engine->getSelectionValue(distortionType), 2);
    EXPECT_EQ(engine->getSelectionValue(id(6, 1, 1)), -1);  // no effect under sub 1: the host says -1

    engine->setDefault(dryWet);
    EXPECT_EQ(host(3).getValue(kDryWet), 1.0f);
    EXPECT_EQ(host(2).getValue(kDryWet), 0.5f);
    EXPECT_EQ(host(3).getValue(id(0, CIEffect::kSubDistortion, 1)), 2.0f);
}

// A delay value of the edited timbre refreshes the editor while the delay's link is on.
TEST_F(SynthEffectHosts, DelayValuesRefreshTheEditorWhileTheEditedDelayIsLinked) {
    setPair(0, 1);
    const int delayLeft = id(6, CIEffect::kSubDelay, 3);
    const int link = id(6, CIEffect::kSubDelay, 8);
    EXPECT_EQ(updatesAfterPump(), 0);

    engine->setValue(delayLeft, 0.3f, false);
    EXPECT_EQ(updatesAfterPump(), 0);
    engine->setValue(link, 1.0f, false);  // the set itself sees the link on
    EXPECT_EQ(updatesAfterPump(), 1);
    engine->setValue(delayLeft, 0.4f, false);
    EXPECT_EQ(updatesAfterPump(), 1);
    engine->setValue(id(6, CIEffect::kSubChorus, 2), 0.4f, false);  // other effects never
    EXPECT_EQ(updatesAfterPump(), 0);

    // Modules 4 and 5 have no such rule, and the rule reads the edited host only.
    engine->setValue(link, 0.0f, false);
    EXPECT_EQ(updatesAfterPump(), 0);
    engine->setValue(id(4, CIEffect::kSubDelay, 8), 1.0f, false);
    engine->setValue(id(5, CIEffect::kSubDelay, 3), 0.2f, false);
    EXPECT_EQ(updatesAfterPump(), 0);
    EXPECT_EQ(host(0).getValue(id(0, CIEffect::kSubDelay, 8)), 1.0f);
    engine->setValue(delayLeft, 0.5f, false);
    EXPECT_EQ(updatesAfterPump(), 0);
}

// The delay counts in 96ths of a quarter note: samples per tick = rate x 60 / (96 x BPM).
TEST_F(SynthEffectHosts, TempoReachesTheDelayOfThePart) {
    const float bpms[] = {60.0f, 120.0f, 280.0f};
    for (float bpm : bpms) {
        synth()._effectHostTempoAndTick(3, bpm);
        EXPECT_FLOAT_EQ(host(3).m_Delay.m_fSample96ppq, 44100.0f * 60.0f / (96.0f * bpm)) << bpm;
    }
    const float at120 = 44100.0f * 60.0f / 11520.0f;
    EXPECT_FLOAT_EQ(host(2).m_Delay.m_fSample96ppq, at120);  // other parts keep theirs

    // No tempo (0) or a broken one keeps the last tempo: the control tick passes the clock's
    // tempo on every block, also while there is none.
    synth()._effectHostTempoAndTick(3, 0.0f);
    synth()._effectHostTempoAndTick(3, NAN);
    synth()._effectHostTempoAndTick(7, 90.0f);  // no such part
    EXPECT_FLOAT_EQ(host(3).m_Delay.m_fSample96ppq, 44100.0f * 60.0f / (96.0f * 280.0f));
}

// The synth's control tick hands the clock's tempo to the delays of the current pair only.
TEST_F(SynthEffectHosts, ControlTickGivesTheClockTempoToTheCurrentPair) {
    const float at120 = 44100.0f * 60.0f / 11520.0f;
    const float at90 = 44100.0f * 60.0f / (96.0f * 90.0f);
    engine->m_Clock.setTempo(90.0f);
    synth().seamlessSwitch();  // pair 2/3 is current
    synth().modtick();
    const float expected[] = {at120, at120, at90, at90};
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FLOAT_EQ(host(slot).m_Delay.m_fSample96ppq, expected[slot]) << slot;
}

// A synchronised quarter note follows the tempo into the delay's tap on the next block.
TEST_F(SynthEffectHosts, SynchronisedDelayTimeFollowsTheTempo) {
    CIEffect& h = host(1);
    h.setValue(id(0, CIEffect::kSubDelay, 7), 1.0f);          // synchronised
    h.setValue(id(0, CIEffect::kSubDelay, 3), 7.0f / 19.0f);  // 48 ticks: an eighth
    h.setValue(id(0, CIEffect::kSubDelay, 0), 1.0f);
    float l[kBlockFrames] = {}, r[kBlockFrames] = {};
    float* block[2] = {l, r};
    synth()._effectHostTempoAndTick(1, 60.0f);
    synth()._processEffectHost(1, block, kBlockFrames);
    EXPECT_FLOAT_EQ(h.m_Delay.m_TapDelay[0].m_LoopDelay.m_fValue, 48.0f * 44100.0f * 60.0f / (96.0f * 60.0f));
}

// Each part's block goes through its own host; slots outside the synth leave it alone.
TEST_F(SynthEffectHosts, BlockRunsThroughThePartsHost) {
    // Host 2 at its lowest level (-60 dB), host 1 at its default (0 dB); every effect is off.
    host(2).setValue(id(0, CIEffect::kSubHost, CIEffect::kOutputGain), 0.0f);
    for (unsigned fx = CIEffect::kDistortion; fx <= CIEffect::kChorus; ++fx)
        ASSERT_FALSE(host(2).effectRuns(fx));

    // Longer buffers than a block are served whole.
    constexpr unsigned kFrames = 2 * kBlockFrames;
    auto run = [&](int slot) {
        float l[kFrames], r[kFrames];
        for (int b = 0; b < 400; ++b) {  // the gain glides there first
            std::fill(std::begin(l), std::end(l), 0.5f);
            std::fill(std::begin(r), std::end(r), -0.5f);
            float* block[2] = {l, r};
            synth()._processEffectHost(slot, block, kFrames);
        }
        return std::pair{l[kFrames - 1], r[kFrames - 1]};
    };
    const auto [quietL, quietR] = run(2);
    EXPECT_NEAR(quietL, 0.0005f, 1e-5f);
    EXPECT_NEAR(quietR, -0.0005f, 1e-5f);
    const auto [plainL, plainR] = run(1);
    EXPECT_NEAR(plainL, 0.5f, 1e-4f);
    EXPECT_NEAR(plainR, -0.5f, 1e-4f);

    // Switched off, once its fade has run, the host hands the block on bit for bit.
    host(2).setValue(id(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
    run(2);
    float l[kBlockFrames], r[kBlockFrames];
    for (unsigned i = 0; i < kBlockFrames; ++i) l[i] = r[i] = 0.1f * static_cast<float>(i);
    float* block[2] = {l, r};
    synth()._processEffectHost(2, block, kBlockFrames);
    for (int outside : {-1, 4}) synth()._processEffectHost(outside, block, kBlockFrames);
    synth()._processEffectHost(0, nullptr, kBlockFrames);
    for (unsigned i = 0; i < kBlockFrames; ++i) {
        ASSERT_EQ(l[i], 0.1f * static_cast<float>(i));
        ASSERT_EQ(r[i], 0.1f * static_cast<float>(i));
    }
}

// Peak of a silent block through a part's host: what its effects still ring with.
float tailPeak(CEngineMORV& synth, int slot) {
    float l[kBlockFrames] = {}, r[kBlockFrames] = {};
    float* block[2] = {l, r};
    synth._processEffectHost(slot, block, kBlockFrames);
    float peak = 0.0f;
    for (unsigned i = 0; i < kBlockFrames; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    return peak;
}

// A full reset silences every host's tails; the buffer-pair switch leaves them ringing.
TEST_F(SynthEffectHosts, FullResetClearsTheHostsAndThePairSwitchDoesNot) {
    for (int slot : {0, 3}) {
        CIEffect& h = host(slot);
        h.setValue(id(0, CIEffect::kSubDelay, 1), 0.0f);   // stereo
        h.setValue(id(0, CIEffect::kSubDelay, 3), 0.05f);  // 30 ms
        h.setValue(id(0, CIEffect::kSubDelay, 4), 0.05f);
        h.setValue(id(0, CIEffect::kSubDelay, 5), 0.9f);
        h.setValue(id(0, CIEffect::kSubDelay, 0), 1.0f);
        for (int b = 0; b < 120; ++b) {
            float l[kBlockFrames] = {}, r[kBlockFrames] = {};
            if (b == 110) l[0] = r[0] = 1.0f;  // once the delay has faded in
            float* block[2] = {l, r};
            synth()._processEffectHost(slot, block, kBlockFrames);
        }
    }
    auto ringing = [&](int slot) {
        float peak = 0.0f;
        for (int b = 0; b < 100; ++b) peak = std::max(peak, tailPeak(synth(), slot));
        return peak;
    };
    synth().seamlessSwitch();
    EXPECT_GT(ringing(0), 0.01f);
    synth().initState(-1);
    EXPECT_EQ(ringing(3), 0.0f);
    EXPECT_EQ(ringing(0), 0.0f);
}

// The synth's rate change reaches all four hosts, those of the pair that is not current too:
// their delay times, equalizers and smoothers become those of a host built at the new rate.
TEST_F(SynthEffectHosts, RateChangeReachesEveryHost) {
    const int delayLeft = id(0, CIEffect::kSubDelay, 3);
    const int midFrequency = id(0, CIEffect::kSubEqualizer, 6);
    for (int slot = 0; slot < 4; ++slot) {
        host(slot).setValue(id(0, CIEffect::kSubDelay, 7), 0.0f);  // free times
        host(slot).setValue(delayLeft, 0.1f + 0.1f * static_cast<float>(slot));
        host(slot).setValue(midFrequency, 0.2f * static_cast<float>(slot));
    }
    SampleRateGuard::set(96000.0f);
    synth().updateSamplerate();
    for (int slot = 0; slot < 4; ++slot) {
        auto fresh = std::make_unique<CIEffect>();
        fresh->setValue(id(0, CIEffect::kSubDelay, 7), 0.0f);
        fresh->setValue(delayLeft, 0.1f + 0.1f * static_cast<float>(slot));
        fresh->setValue(midFrequency, 0.2f * static_cast<float>(slot));
        const CIEffect& h = host(slot);
        EXPECT_EQ(h.m_Delay.m_TapDelay[0].m_LoopDelay.m_fValue,
                  fresh->m_Delay.m_TapDelay[0].m_LoopDelay.m_fValue)
            << slot;
        EXPECT_EQ(h.m_EQ.m_MidFilter[0].m_a3, fresh->m_EQ.m_MidFilter[0].m_a3) << slot;
        EXPECT_EQ(h.m_pOUTPUT_GAIN.m_fSetFactor, fresh->m_pOUTPUT_GAIN.m_fSetFactor) << slot;
    }
}

}  // namespace
