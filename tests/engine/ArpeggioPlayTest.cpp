// An arpeggiator switched on through the parameter interface plays its pattern through the
// engine: held keys start no voices of their own, and the pattern's notes start one step
// length apart at the clock's tempo, in the order the mode and the lanes give.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/iEngine.h"

namespace {

constexpr int kArpOn = 0xD000;  // module 0, sub 13: "Arp" of the edited timbre
constexpr int kArpMode = 0xD001;
constexpr int kArpTrigger = 0xD002;
constexpr int kArpClock = 0xD003;
constexpr float kOn = 1.0f, kHold = 1.0f, kOff = 0.0f;  // "On" is 0.5 .. 0.99, "Hold" 1.0

struct NoteStart {
    long frame;
    int note;
};

class ArpeggioPlay : public ::testing::Test {
  protected:
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    long frame = 0;
    bool wasOn[CEngine::kMaxVoices] = {};
    int wasNote[CEngine::kMaxVoices] = {};

    CIPolyArpeggiator& arp() { return engine->m_MORV.m_Arpeggiator[engine->m_MORV.rrprog]; }
    void set(int id, float value) { engine->setValue(id, value, false); }

    // Renders `seconds` and lists the notes that started, by the frame of their block.
    std::vector<NoteStart> play(double seconds) {
        std::vector<NoteStart> starts;
        float l[kBlockFrames], r[kBlockFrames];
        const long blocks = std::lround(seconds * SAMPLERATE / kBlockFrames);
        for (long b = 0; b < blocks; ++b) {
            engine->renderHostBuffer(l, r, kBlockFrames);
            for (int s = 0; s < CEngine::kMaxVoices; ++s) {
                const bool on = engine->m_bNoteIsOn[s];
                const int note = engine->m_LastNoteOn[s];
                if (on && (!wasOn[s] || wasNote[s] != note)) starts.push_back({frame, note});
                wasOn[s] = on;
                wasNote[s] = note;
            }
            frame += kBlockFrames;
        }
        return starts;
    }

    void holdChord() {
        for (int note : {60, 64, 67}) engine->noteOn(0, note, 100);
    }
};

double stepFrames(float bpm, int ticks) {
    return ticks * SAMPLERATE * 60.0 / (bpm * 96.0);
}

TEST_F(ArpeggioPlay, WithTheArpeggiatorOffAHeldChordStartsOnce) {
    holdChord();
    const auto starts = play(1.0);
    ASSERT_EQ(starts.size(), 3u);
    for (const NoteStart& s : starts) EXPECT_EQ(s.frame, 0);
}

// Up through the held keys, one note per step; the order lane 1..8 of a new pattern names
// the first, second, third key, and the pattern starts again after its 8 steps.
TEST_F(ArpeggioPlay, AHeldChordPlaysUpOneStepApart) {
    struct Case {
        float clock;  // the "Arp Clock" value
        int ticks;    // its note length in 96ths of a quarter
        float bpm;
    };
    const Case cases[] = {{0.25f, 24, 120.0f},
                          {0.5f, 48, 120.0f},
                          {0.25f, 24, 90.0f},
                          {0.0f, 12, 140.0f},
                          {2.5f, 8, 120.0f}};  // "1/32 T"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        SCOPED_TRACE(c.bpm);
        engine = std::make_unique<CEngine>();
        frame = 0;
        engine->m_Clock.setTempo(c.bpm);
        set(kArpOn, kOn);
        set(kArpClock, c.clock);
        holdChord();
        const double step = stepFrames(c.bpm, c.ticks);
        const auto starts = play(11 * step / SAMPLERATE);
        ASSERT_GE(starts.size(), 10u);
        const int expected[] = {60, 64, 67, 60, 64, 67, 60, 64, 60, 64};
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(starts[k].note, expected[k]) << "step " << k;
            EXPECT_NEAR(static_cast<double>(starts[k].frame), k * step, kBlockFrames) << "step " << k;
        }
    }
}

// The step just played is published on the arpeggiator for the editor's play mark, and it
// wraps with the pattern's length.
TEST_F(ArpeggioPlay, ThePlayedStepIsPublished) {
    engine->m_Clock.setTempo(120.0f);
    set(kArpOn, kOn);
    set(kArpClock, 0.25f);
    arp().iLength = 3;
    holdChord();
    const double step = stepFrames(120.0f, 24) / SAMPLERATE;
    const int expected[] = {0, 1, 2, 0, 1};
    for (int k = 0; k < 5; ++k) {
        play(k == 0 ? 0.5 * step : step);  // into the middle of step k
        EXPECT_EQ(arp().m_iCurrStep, expected[k]) << "step " << k;
    }
}

TEST_F(ArpeggioPlay, ModesOrderTheHeldKeys) {
    struct Case {
        float mode;
        int notes[6];
    };
    const Case cases[] = {{0.25f, {67, 64, 60, 67, 64, 60}},   // "Down"
                          {0.5f, {60, 64, 67, 64, 60, 64}},    // "Excl": up and down, ends once
                          {0.75f, {60, 64, 67, 67, 64, 60}}};  // "Incl": ends twice
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        engine = std::make_unique<CEngine>();
        frame = 0;
        set(kArpOn, kOn);
        set(kArpMode, c.mode);
        for (int k = 0; k < CIPolyArpeggiator::kSteps; ++k) arp().iaOrder[k] = static_cast<int16_t>(k + 1);
        arp().iLength = 6;
        holdChord();
        const auto starts = play(5.5 * stepFrames(120.0f, 48) / SAMPLERATE);
        ASSERT_EQ(starts.size(), 6u);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(starts[k].note, c.notes[k]) << "step " << k;
    }
}

// Order 0 plays the whole chord; a rest plays nothing; the transpose and octave lanes move
// the note.
TEST_F(ArpeggioPlay, LanesShapeTheSteps) {
    set(kArpOn, kOn);
    CIPolyArpeggiator& a = arp();
    a.iLength = 3;
    a.iaOrder[0] = 0;
    a.iaTranspose[1] = CIPolyArpeggiator::kRest;
    a.iaOrder[2] = 1;
    a.iaTranspose[2] = 7;
    a.iaOctave[2] = 1;
    holdChord();
    const double step = stepFrames(120.0f, 48);
    const auto starts = play(3.5 * step / SAMPLERATE);
    ASSERT_EQ(starts.size(), 7u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(starts[k].frame, 0);
    EXPECT_EQ(starts[3].note, 60 + 7 + 12);
    EXPECT_NEAR(static_cast<double>(starts[3].frame), 2 * step, kBlockFrames);
    for (int k = 4; k < 7; ++k) EXPECT_NEAR(static_cast<double>(starts[k].frame), 3 * step, kBlockFrames);
}

TEST_F(ArpeggioPlay, ReleasedKeysEndThePatternUnlessItHolds) {
    for (float typ : {kOn, kHold}) {
        SCOPED_TRACE(typ);
        engine = std::make_unique<CEngine>();
        std::fill(std::begin(wasOn), std::end(wasOn), false);
        set(kArpOn, typ);
        holdChord();
        play(0.5);
        for (int note : {60, 64, 67}) engine->noteOff(0, note, 0);
        play(0.3);  // the last step's gate runs out
        const auto later = play(1.0);
        if (typ == kHold) {
            EXPECT_GE(later.size(), 3u);
        } else {
            EXPECT_TRUE(later.empty());
            for (bool on : engine->m_bNoteIsOn) EXPECT_FALSE(on);
        }
    }
}

// "Key sync" starts the pattern again at every new key; "Standard" plays on.
// Also where the keys were held before the arpeggiator was switched on: the key that arrives
// later is still the new one.
TEST_F(ArpeggioPlay, KeySyncRestartsThePatternAtANewKey) {
    for (const bool heldBeforeOn : {false, true})
        for (float trigger : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "trigger " << trigger << ", held before on " << heldBeforeOn);
            engine = std::make_unique<CEngine>();
            frame = 0;
            std::fill(std::begin(wasOn), std::end(wasOn), false);
            if (!heldBeforeOn) set(kArpOn, kOn);
            set(kArpTrigger, trigger);
            engine->noteOn(0, 60, 100);
            engine->noteOn(0, 67, 100);
            if (heldBeforeOn) {
                play(0.1);
                set(kArpOn, kOn);
            }
            const double step = stepFrames(120.0f, 48);
            play(1.5 * step / SAMPLERATE);  // steps 1 (60) and 2 (67) played
            engine->noteOn(0, 64, 100);
            const auto starts = play(0.4 * step / SAMPLERATE);
            ASSERT_EQ(starts.size(), trigger > 0.0f ? 1u : 0u);
            if (!starts.empty()) {
                EXPECT_EQ(starts[0].note, 60);
            }
        }
}

// Keys held while the arpeggiator is switched on hand their notes over to it; switched off, a
// key plays again as it is pressed.
TEST_F(ArpeggioPlay, SwitchingOnAndOffLeavesNoNoteHanging) {
    holdChord();
    play(0.2);
    set(kArpOn, kOn);
    play(1.0);
    for (int note : {60, 64, 67}) engine->noteOff(0, note, 0);
    play(0.5);
    for (bool on : engine->m_bNoteIsOn) EXPECT_FALSE(on);

    set(kArpOn, kOff);
    engine->noteOn(0, 72, 100);
    const auto starts = play(0.1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].note, 72);
}

// Switched off while its note still rings, the arpeggio ends that note itself and only that
// note: a key played directly on the same note keeps its voice, a chord held when it is switched
// on again is taken over (also its key that the arpeggio has not played yet), and nothing hangs
// after the keys are up.
TEST_F(ArpeggioPlay, SwitchingOffWhileANoteRingsLeavesTheKeysTheirOwnVoices) {
    constexpr int kArpGate = 0xD004;
    constexpr int kArpNote = 60;
    constexpr float kOnWithoutHold = 0.5f;
    struct Case {
        bool ringing;    // the arpeggio's note still within its gate when switched off
        int key;         // then played directly, with its major third
        double holdFor;  // before the arpeggiator is switched on again
    };
    const Case cases[] = {
        {true, kArpNote, 0.1}, {true, kArpNote, 1.0}, {true, 72, 0.1},  {true, 72, 1.0},
        {false, kArpNote, 0.1}, {false, kArpNote, 1.0}, {false, 72, 0.1}, {false, 72, 1.0},
    };
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        const auto label = ::testing::Message() << c.ringing << " " << c.key << " " << c.holdFor;
        set(kArpClock, 0.75f);  // quarter steps: 0.5 s at the fallback tempo
        set(kArpGate, 1.0f);
        set(kArpOn, kOnWithoutHold);
        engine->noteOn(0, kArpNote, 100);
        play(0.05);
        engine->noteOff(0, kArpNote, 0);
        set(kArpOn, kOff);
        if (!c.ringing) play(1.0);

        engine->noteOn(0, c.key, 100);
        engine->noteOn(0, c.key + 4, 100);
        play(c.holdFor);
        bool keySounds = false;
        for (int v = 0; v < engine->m_MORV.voiceCount(); ++v)
            keySounds = keySounds || (engine->m_MORV.vi[v].cKB_NOTE_I == c.key && engine->m_MORV.vi[v].cKB_GATE_I == 1);
        EXPECT_TRUE(keySounds) << label;

        set(kArpOn, kOnWithoutHold);
        play(0.1);
        engine->noteOff(0, c.key, 0);  // before the arpeggio's second step
        engine->noteOff(0, c.key + 4, 0);
        play(3.0);
        for (bool on : engine->m_bNoteIsOn) EXPECT_FALSE(on) << label;
        for (int v = 0; v < engine->m_MORV.voiceCount(); ++v) EXPECT_NE(engine->m_MORV.vi[v].cKB_GATE_I, 1) << label;
    }
}

// A sound that a host hands over while a morphing arpeggio rings comes without a release of
// the sounding pair. Whatever timbral mode it brings, the arpeggio still ends both voices of
// the pair it started: a chord it latched leaves nothing hanging.
TEST_F(ArpeggioPlay, ASoundArrivingWhileAMorphArpeggioRingsLeavesNoVoiceHanging) {
    constexpr int kArpGate = 0xD004;
    constexpr unsigned kMorphRow = 4;  // morph mode, timbre A edited
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto source = std::make_unique<CEngine>();
        source->m_MORV.timbralMode = mode;
        const std::vector<unsigned char> sound = source->savePresetToNSData();
        ASSERT_FALSE(sound.empty());

        engine = std::make_unique<CEngine>();
        ASSERT_TRUE(engine->m_MORV.setUITimbralMode(kMorphRow));
        set(kArpGate, 1.0f);
        set(kArpOn, kHold);
        holdChord();
        play(0.05);
        for (int note : {60, 64, 67}) engine->noteOff(0, note, 0);
        play(0.05);
        int sounding = 0;
        for (bool on : engine->m_bNoteIsOn) sounding += on ? 1 : 0;
        ASSERT_EQ(sounding, 2);  // one morph pair

        ASSERT_TRUE(engine->loadPresetFromNSData(sound.data(), sound.size(), "Next"));
        play(1.0);
        for (bool on : engine->m_bNoteIsOn) EXPECT_FALSE(on);
        for (int v = 0; v < engine->m_MORV.voiceCount(); ++v) EXPECT_NE(engine->m_MORV.vi[v].cKB_GATE_I, 1) << v;
    }
}

// The same when the arriving sound's timbre A is mono and the pair rings on its fixed voice:
// the next note of the mono timbre takes that voice, through a new key or through the key
// still held that the release of the pair's key falls back to. The pair's other voice is
// still the arpeggio's to end.
TEST_F(ArpeggioPlay, AMonoSoundTakingAMorphArpeggiosVoiceLeavesNoVoiceHanging) {
    constexpr int kArpGate = 0xD004;
    constexpr unsigned kMorphRow = 6;  // morph mode, timbre A edited
    constexpr float kOnWithoutHold = 0.5f;
    auto source = std::make_unique<CEngine>();
    source->setValue(CEngine::kVoiceCountId, 1.0f, false);  // timbre A, the edited one
    const std::vector<unsigned char> sound = source->savePresetToNSData();
    ASSERT_FALSE(sound.empty());
    const struct {
        float arp;
        bool newKey;  // a new key after the load; otherwise the held chord is let go
    } cases[] = {{kOnWithoutHold, false}, {kOnWithoutHold, true}, {kHold, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "arp " << c.arp << (c.newKey ? ", new key" : ", keys let go"));
        engine = std::make_unique<CEngine>();
        engine->setMaxVoices(4);  // the arpeggio's pair lands on voices 0 and 1
        ASSERT_TRUE(engine->m_MORV.setUITimbralMode(kMorphRow));
        set(kArpGate, 1.0f);
        set(kArpOn, c.arp);
        engine->noteOn(0, 60, 100);
        engine->noteOn(0, 50, 100);
        play(0.05);
        ASSERT_TRUE(engine->m_bNoteIsOn[0] && engine->m_bNoteIsOn[1]);
        ASSERT_EQ(engine->m_LastNoteOn[0], 50);
        if (c.arp == kHold) {
            engine->noteOff(0, 60, 0);
            engine->noteOff(0, 50, 0);
        }

        ASSERT_TRUE(engine->loadPresetFromNSData(sound.data(), sound.size(), "Mono"));
        if (c.newKey) {
            engine->noteOn(0, 72, 100);
            play(0.1);
            engine->noteOff(0, 72, 0);
        }
        if (c.arp != kHold) {
            engine->noteOff(0, 50, 0);
            engine->noteOff(0, 60, 0);
        }
        play(1.0);
        for (bool on : engine->m_bNoteIsOn) EXPECT_FALSE(on);
        for (int v = 0; v < engine->m_MORV.voiceCount(); ++v) EXPECT_NE(engine->m_MORV.vi[v].cKB_GATE_I, 1) << v;
    }
}

// A change of tempo or of the clock setting takes effect from the step that is running: the
// rest of that step shrinks or grows with it, so the next note comes at the new rate instead
// of after the rest of a step as long as before.
TEST_F(ArpeggioPlay, ATempoOrClockChangeMovesTheNextStep) {
    struct Case {
        float bpm, clock;        // before
        float newBpm, newClock;  // after a quarter of the first step
    };
    const Case cases[] = {
        {30.0f, 1.25f, 240.0f, 1.25f},   // "1/1": 8 s, then 1 s
        {120.0f, 1.25f, 120.0f, 0.25f},  // "1/1", then "1/16"
        {240.0f, 0.25f, 60.0f, 0.25f},   // slower: the step grows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " " << c.clock << " -> " << c.newBpm << " " << c.newClock);
        engine = std::make_unique<CEngine>();
        frame = 0;
        std::fill(std::begin(wasOn), std::end(wasOn), false);
        engine->m_Clock.setTempo(c.bpm);
        set(kArpClock, c.clock);
        set(kArpOn, kOn);
        engine->noteOn(0, 60, 100);
        const double before = stepFrames(c.bpm, CIPolyArpeggiator::clockTicks(arp().iARP_CLOCK));
        ASSERT_EQ(play(0.25 * before / SAMPLERATE).size(), 1u);

        engine->m_Clock.setTempo(c.newBpm);
        set(kArpClock, c.newClock);
        const double after = stepFrames(c.newBpm, CIPolyArpeggiator::clockTicks(arp().iARP_CLOCK));
        const long changedAt = frame;
        const double left = (before - static_cast<double>(changedAt)) / before;
        const auto starts = play(after / SAMPLERATE);
        EXPECT_EQ(starts.size(), 1u) << "one step within the new step length";
        if (!starts.empty())
            EXPECT_NEAR(static_cast<double>(starts[0].frame - changedAt), left * after, kBlockFrames);
    }
}

// The arpeggio sounds: the voice path renders the notes it starts.
TEST_F(ArpeggioPlay, TheNotesAreHeard) {
    set(kArpOn, kOn);
    holdChord();
    float l[kBlockFrames], r[kBlockFrames];
    double sum = 0.0;
    for (int b = 0; b < 2000; ++b) {
        engine->renderHostBuffer(l, r, kBlockFrames);
        for (float x : l) sum += static_cast<double>(x) * x;
    }
    EXPECT_GT(sum, 1.0);
}

}  // namespace
