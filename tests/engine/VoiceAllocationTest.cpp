// The engine's note entries and voice allocation: scale and range checks, repeated presses,
// round robin, stealing, the overload rule, fixed voices of mono parts with their retrigger,
// morphed pairs, key hold, the releases and the voice count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/iEngine.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"

namespace {

constexpr int kScaleId = CIModule::makeId(7, 0, 0);
constexpr int kBaseKeyId = CIModule::makeId(7, 0, 1);
constexpr int kKeyHoldId = CIModule::makeId(12, 0, 8);

class VoiceAllocation : public ::testing::Test {
  protected:
    void SetUp() override { morv::MainQueue::shared().clear(); }
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }

    CEngineMORV& synth() { return engine->m_MORV; }

    // Every part of both pairs: `voices` for the part's voice count, `perNote` voices per note.
    void parts(int voices, int perNote) {
        for (sPart& part : synth().p) {
            part.cPROG_VOICES = voices;
            part.cMONOPHONIC = perNote;
        }
    }
    // The slots that hold a key, in slot order.
    std::vector<int> heldSlots() const {
        std::vector<int> slots;
        for (int s = 0; s < CEngine::kMaxVoices; ++s)
            if (engine->m_bNoteIsOn[s]) slots.push_back(s);
        return slots;
    }
    bool sounding(int voice) { return synth().iVSVoiceMuteCounter[voice] == 0; }
    bool gateOpen(int voice) { return synth().vi[voice].cKB_GATE_I == 1; }
    // A voice that is sounding in its release: its slot holds no key.
    void releasingVoice(int voice) { synth().iVSVoiceMuteCounter[voice] = 40; }

    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

// ---------------------------------------------------------------- entries

TEST_F(VoiceAllocation, NotesOutsideTheKeyRangeAreDroppedBeforeAndAfterTheScale) {
    parts(16, 1);
    struct Case {
        int scale, baseKey, channel, note;
    };
    const Case dropped[] = {
        {0, 0, 0, -1},
        {0, 0, 0, 128},
        {0, 0, 0, 100000},
        {0, 0, -1, 60},
        {0, 0, 16, 60},
        // A sparse scale over a base key maps the lowest keys below 0.
        {28, 11, 0, 0},
        {28, 11, 0, 3},
        {43, 3, 0, 0},
    };
    for (const Case& c : dropped) {
        engine->setValue(kScaleId, static_cast<float>(c.scale), false);
        engine->setValue(kBaseKeyId, static_cast<float>(c.baseKey), false);
        if (c.note >= 0 && c.note <= 127 && c.channel == 0) {
            ASSERT_LT(engine->m_Scale.transform(c.note), 0) << c.note;
        }
        EXPECT_EQ(engine->noteOn(c.channel, c.note, 100), 0) << c.scale << " " << c.note;
        engine->noteOff(c.channel, c.note, 0);
        EXPECT_TRUE(heldSlots().empty()) << c.scale << " " << c.note;
        for (int v = 0; v < CEngine::kMaxVoices; ++v) ASSERT_FALSE(sounding(v)) << v;
    }
    // A key the scale keeps in range plays as mapped: 61 in C major is 60.
    engine->setValue(kScaleId, 1.0f, false);
    engine->setValue(kBaseKeyId, 0.0f, false);
    EXPECT_EQ(engine->noteOn(0, 61, 100), 60);
    EXPECT_EQ(synth().vi[3].cKB_NOTE_I, 60);
    engine->noteOff(0, 61, 0);
    EXPECT_FALSE(engine->m_bNoteIsOn[3]);
}

TEST_F(VoiceAllocation, ARepeatedPressStartsNothing) {
    parts(16, 1);
    engine->m_MORV.timbralMode = 0;
    engine->noteOn(0, 60, 100);
    engine->noteOn(0, 60, 100);
    EXPECT_EQ(heldSlots(), std::vector<int>{3});
    // Also when the other timbre's stack holds it.
    synth().currentTimbre = 1;
    engine->noteOn(3, 60, 100);
    EXPECT_EQ(heldSlots(), std::vector<int>{3});
    EXPECT_TRUE(engine->isNoteOn(0, 60));
    EXPECT_TRUE(engine->isNoteOn(-1, 60));
    EXPECT_FALSE(engine->isNoteOn(1, 60));
}

TEST_F(VoiceAllocation, VelocitiesAreClampedToTheMidiRange) {
    parts(16, 1);
    engine->noteOn(0, 60, 1000);
    engine->noteOn(0, 62, -7);
    EXPECT_EQ(synth().vi[3].cKB_VELOCITY_I, 1.0f);
    EXPECT_EQ(synth().vi[4].cKB_VELOCITY_I, 0.0f);
}

// ---------------------------------------------------------------- round robin and stealing

TEST_F(VoiceAllocation, RoundRobinStartsAtSlotThreeAndWalksOn) {
    parts(16, 1);
    for (int n = 1; n <= 130; ++n) {
        const int note = 20 + n % 80;
        engine->noteOn(0, note, 100);
        const int expected = (2 + n) % 128;
        ASSERT_EQ(heldSlots(), std::vector<int>{expected}) << n;
        ASSERT_EQ(engine->m_LastNoteOn[expected], note);
        ASSERT_TRUE(sounding(expected));
        engine->noteOff(0, note, 0);
        ASSERT_FALSE(gateOpen(expected)) << n;
    }
}

TEST_F(VoiceAllocation, UnisonNotesTakeConsecutiveSlots) {
    parts(16, 3);
    engine->noteOn(0, 60, 100);
    EXPECT_EQ(heldSlots(), (std::vector<int>{3, 4, 5}));
    engine->noteOff(0, 60, 0);
    EXPECT_TRUE(heldSlots().empty());
}

TEST_F(VoiceAllocation, AFullEngineStealsTheVoiceStartedLastThenTheFollowingOnes) {
    parts(16, 1);
    engine->setMaxVoices(8);
    for (int k = 0; k < 8; ++k) engine->noteOn(0, 40 + k, 100);  // slots 3..7, 0..2
    ASSERT_EQ(heldSlots().size(), 8u);
    EXPECT_EQ(engine->m_iNoteIndex, 2);

    engine->noteOn(0, 70, 90);
    EXPECT_EQ(engine->m_LastNoteOn[2], 70) << "the voice started last";
    engine->noteOn(0, 71, 90);
    EXPECT_EQ(engine->m_LastNoteOn[3], 71) << "then the following one";
    EXPECT_EQ(synth().vi[3].cKB_LEGATO_I, 1) << "a stolen voice glides on";

    // The key whose voice was taken over no longer releases it.
    engine->noteOff(0, 40, 0);
    EXPECT_TRUE(engine->m_bNoteIsOn[3]);
}

// ---------------------------------------------------------------- overload

TEST_F(VoiceAllocation, OverloadHalvesTheVoicesAndTakesOnlyReleasingVoices) {
    struct Case {
        float load;
        int sounding;  // voices in their release before the note
        int perNote;
        int started;       // voices the note starts
        bool returnsNote;  // 0 when it found fewer voices than it wanted
    };
    const Case cases[] = {
        {0.8f, 3, 4, 2, true},   // overloaded: half of 4, both on releasing voices
        {0.8f, 3, 1, 1, true},   // one stays one
        {0.8f, 2, 4, 4, true},   // fewer than 3 sounding voices never overload
        {0.6f, 4, 2, 1, true},   // 0.6 x (4 + 2) / 4 = 0.9 > 0.75
        {0.6f, 12, 2, 2, true},  // 0.6 x 14 / 12 = 0.7
        {0.5f, 8, 8, 8, true},   // a load of 0.5 never overloads
        {0.9f, 3, 8, 3, false},  // half of 8 is 4, but only 3 voices are releasing
    };
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        parts(16, c.perNote);
        // The releasing voices lie ahead of the round robin (slots 3 ...), with free, silent
        // slots after them.
        for (int k = 0; k < c.sounding; ++k) releasingVoice(3 + 2 * k);
        synth().cpu_load = c.load;
        const unsigned short result = engine->_noteOn(0, 0, 60, 100);
        EXPECT_EQ(result != 0, c.returnsNote) << c.load << " " << c.sounding << " " << c.perNote;
        EXPECT_EQ(static_cast<int>(heldSlots().size()), c.started)
            << c.load << " " << c.sounding << " " << c.perNote;
    }
}

TEST_F(VoiceAllocation, AnOverloadedNoteMarksTheReleasingVoiceSilentBeforeItStarts) {
    parts(16, 4);
    for (int v : {10, 20, 30}) releasingVoice(v);
    synth().cpu_load = 0.8f;
    EXPECT_EQ(engine->noteOn(0, 60, 100), 60);
    EXPECT_EQ(heldSlots(), (std::vector<int>{10, 20}));
    // Marked silent first, the start treats it as a fresh voice.
    EXPECT_EQ(synth().vi[10].cFIRST_I, 1);
    EXPECT_EQ(synth().vi[10].cKB_LEGATO_I, 1) << "reduced notes start legato";
}

TEST_F(VoiceAllocation, AnOverloadedNoteWithoutReleasingVoicesGetsNone) {
    parts(16, 4);
    // Three voices sound for held keys; none is in its release.
    for (int note : {50, 52, 54}) engine->noteOn(0, note, 100);
    synth().cpu_load = 0.9f;
    EXPECT_EQ(engine->_noteOn(0, 0, 60, 100), 0);
    EXPECT_EQ(heldSlots().size(), 12u);
}

// ---------------------------------------------------------------- mono parts

TEST_F(VoiceAllocation, MonoRetriggersTheHeldKeyWithItsVelocity) {
    parts(1, 1);
    engine->noteOn(0, 60, 80);
    EXPECT_EQ(heldSlots(), std::vector<int>{0});
    EXPECT_EQ(synth().vi[0].cKB_LEGATO_I, 0);
    engine->noteOn(0, 64, 110);
    EXPECT_EQ(engine->m_LastNoteOn[0], 64);
    EXPECT_EQ(synth().vi[0].cKB_LEGATO_I, 1);

    engine->noteOff(0, 64, 0);
    EXPECT_EQ(engine->m_LastNoteOn[0], 60) << "falls back to the held key";
    EXPECT_FLOAT_EQ(synth().vi[0].cKB_VELOCITY_I, 80.0f / 127.0f) << "with that key's velocity";
    EXPECT_EQ(synth().vi[0].cKB_LEGATO_I, 1);
    EXPECT_TRUE(gateOpen(0));

    engine->noteOff(0, 60, 0);
    EXPECT_TRUE(heldSlots().empty());
    EXPECT_FALSE(gateOpen(0));
}

TEST_F(VoiceAllocation, MonoTimbreBPlaysFromSlotEight) {
    parts(1, 2);
    synth().currentTimbre = 1;
    engine->noteOn(0, 60, 100);
    EXPECT_EQ(heldSlots(), (std::vector<int>{8, 9}));
    EXPECT_EQ(synth().vi[8].cTIMBRE, 1);
}

// A key held while the edited timbre changes is released by the other timbre's rules; a
// mono timbre whose fixed voice plays another key must still let it go.
TEST_F(VoiceAllocation, AKeyHeldAcrossATimbreSwitchIsReleased) {
    struct Case {
        int voicesA, voicesB, slot;
    };
    const Case cases[] = {{1, 1, 0}, {16, 1, 3}, {1, 16, 0}};
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        parts(c.voicesA, 1);
        synth().p[1].cPROG_VOICES = c.voicesB;
        engine->noteOn(0, 60, 100);
        ASSERT_EQ(heldSlots(), std::vector<int>{c.slot});
        synth().currentTimbre = 1;
        engine->noteOff(0, 60, 0);
        EXPECT_TRUE(heldSlots().empty()) << c.voicesA << " " << c.voicesB;
        EXPECT_FALSE(gateOpen(c.slot)) << c.voicesA << " " << c.voicesB;
    }
}

// A chord held while the edited part turns mono (in a single timbre, or after a stack became
// one): the mono voice falls back from key to key, and every voice of a key ends with the key.
TEST_F(VoiceAllocation, AChordHeldWhileThePartTurnsMonoEndsWithItsKeys) {
    struct Case {
        unsigned rowPlayed, rowReleased;  // timbral-mode menu rows (0 single A, 1 single B, 2 stack)
    };
    const Case cases[] = {{0, 0}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.rowPlayed << " then " << c.rowReleased);
        engine = std::make_unique<CEngine>();
        parts(16, 1);
        synth().setUITimbralMode(c.rowPlayed);
        engine->noteOn(0, 60, 100);
        engine->noteOn(0, 64, 100);
        synth().setUITimbralMode(c.rowReleased);
        engine->setValue(CEngine::kVoiceCountId, 1.0f, false);
        engine->noteOn(0, 67, 100);
        for (int key : {67, 60, 64}) engine->noteOff(0, key, 0);
        EXPECT_EQ(heldSlots(), std::vector<int>{});
        for (int voice = 0; voice < CEngine::kMaxVoices; ++voice) EXPECT_FALSE(gateOpen(voice)) << voice;
    }
}

// A voices-per-note value from a file or a caller beyond the eight fixed slots of a timbre
// must not reach past them.
TEST_F(VoiceAllocation, FixedSlotsStayWithinTheTimbresEightWhateverTheStoredCount) {
    struct Case {
        int mode, timbre, perNote, firstSlot, lastSlot;
    };
    const Case cases[] = {
        {0, 0, 1000, 0, 7},  {0, 1, 1000, 8, 15},
        {0, 1, -50, 8, 8},   {1, 0, 99999, 0, 15},  // stack: both timbres
        {3, 0, 1000, 0, 15},                        // morph pairs 2i, 2i + 1
    };
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        parts(1, c.perNote);
        synth().timbralMode = c.mode;
        synth().currentTimbre = c.timbre;
        engine->noteOn(0, 60, 100);
        const std::vector<int> held = heldSlots();
        ASSERT_FALSE(held.empty()) << c.mode << " " << c.perNote;
        EXPECT_EQ(held.front(), c.firstSlot) << c.mode << " " << c.perNote;
        EXPECT_EQ(held.back(), c.lastSlot) << c.mode << " " << c.perNote;
        EXPECT_EQ(engine->m_iNoteIndex, 2) << "the member after the slot arrays is untouched";
        EXPECT_EQ(engine->m_iArpChannel, 2);
    }
}

// ---------------------------------------------------------------- timbral modes

TEST_F(VoiceAllocation, StackModeStartsBothTimbres) {
    parts(16, 1);
    synth().timbralMode = 1;
    engine->noteOn(0, 60, 100);
    EXPECT_EQ(heldSlots(), (std::vector<int>{3, 4}));
    EXPECT_EQ(synth().vi[3].cTIMBRE, 0);
    EXPECT_EQ(synth().vi[4].cTIMBRE, 1);
    engine->noteOff(0, 60, 0);
    EXPECT_TRUE(heldSlots().empty());
}

// The voices of a stack that play a note with their gate open, per timbre.
struct StackVoices {
    std::vector<int> notes[2];
};

// Two mono timbres stacked keep a voice each at every voice count the settings offer, and a
// mono timbre beside a polyphonic one keeps its voice through a run of short notes and falls
// back to a key still held.
TEST_F(VoiceAllocation, StackedTimbresKeepTheirOwnVoices) {
    const auto gated = [this] {
        StackVoices v;
        for (int voice = 0; voice < synth().voiceCount(); ++voice)
            if (gateOpen(voice) && sounding(voice))
                v.notes[synth().vi[voice].cTIMBRE & 1].push_back(synth().vi[voice].cKB_NOTE_I);
        return v;
    };
    struct Case {
        int voicesA, voicesB, maxVoices;
    };
    const Case cases[] = {{1, 1, 128}, {1, 1, 16}, {1, 1, 12}, {1, 1, 8}, {1, 1, 4}, {1, 1, 2},
                          {16, 1, 128}, {1, 16, 128}, {16, 1, 8}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.voicesA) + "/" + std::to_string(c.voicesB) + " of " +
                                 std::to_string(c.maxVoices);
        engine = std::make_unique<CEngine>();
        parts(1, 1);
        synth().p[synth().rrprog].cPROG_VOICES = c.voicesA;
        synth().p[synth().rrprog + 1].cPROG_VOICES = c.voicesB;
        synth().timbralMode = 1;
        engine->setMaxVoices(c.maxVoices);
        for (int k = 0; k < 32; ++k) {
            const int note = 48 + k % 12;
            engine->noteOn(0, note, 100);
            const StackVoices v = gated();
            if (v.notes[0] != std::vector<int>{note} || v.notes[1] != std::vector<int>{note}) {
                ADD_FAILURE() << what << ": note " << k << " plays on " << v.notes[0].size() << " voice(s) of A and "
                              << v.notes[1].size() << " of B";
                break;
            }
            engine->noteOff(0, note, 0);
        }
        // A held key, another over it and its release: both timbres play the held key again.
        engine->noteOn(0, 60, 100);
        engine->noteOn(0, 64, 100);
        engine->noteOff(0, 64, 0);
        const StackVoices v = gated();
        EXPECT_EQ(v.notes[0], std::vector<int>{60}) << what;
        EXPECT_EQ(v.notes[1], std::vector<int>{60}) << what;
    }
}

TEST_F(VoiceAllocation, MorphPairsNeverSteal) {
    parts(16, 1);
    synth().timbralMode = 3;
    engine->setMaxVoices(8);
    EXPECT_EQ(engine->noteOn(0, 60, 100), 60);
    // A pair takes an even slot and the next one: after slot 2 the round robin goes on at 4.
    EXPECT_EQ(heldSlots(), (std::vector<int>{4, 5}));
    EXPECT_EQ(synth().vi[4].cTIMBRE, 0);
    EXPECT_EQ(synth().vi[5].cTIMBRE, 1);
    for (int note : {62, 64, 65}) engine->noteOn(0, note, 100);
    ASSERT_EQ(heldSlots().size(), 8u);

    // Every slot holds a key: the next note finds no pair and takes nothing over.
    EXPECT_EQ(engine->_noteOnMorph(0, 67, 100), 0);
    EXPECT_EQ(engine->noteOn(0, 69, 100), 69);
    for (int s = 0; s < 8; ++s) EXPECT_NE(engine->m_LastNoteOn[s], 69) << s;
}

TEST_F(VoiceAllocation, AnOverloadedMorphNoteLogsOnTheMainQueue) {
    parts(16, 2);
    synth().timbralMode = 3;
    for (int note : {50, 52}) engine->noteOn(0, note, 100);  // two pairs each, none releasing
    synth().cpu_load = 0.9f;
    morv::setLogQuiet(true);
    EXPECT_EQ(engine->noteOn(0, 60, 100), 60) << "noteOn reports the note as played";
    EXPECT_EQ(heldSlots().size(), 8u);
    EXPECT_EQ(morv::MainQueue::shared().pump(), 1) << "the log line waits for the main thread";
    morv::setLogQuiet(false);
}

// The pressure of a key reaches the voice that plays it, on the note the scale made of it.
TEST_F(VoiceAllocation, PolyPressureOfAKeyReachesItsVoiceUnderAScale) {
    struct Case {
        float scale;
        int key;
    };
    const Case cases[] = {{0.0f, 61}, {1.0f, 61}, {1.0f, 60}, {3.0f, 66}};
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        parts(16, 1);
        engine->setValue(kScaleId, c.scale, false);
        const int voiced = engine->noteOn(0, c.key, 100);
        engine->setPolyAftertouch(c.key, 0.75f);
        EXPECT_EQ(synth().vi[3].cKB_NOTE_I, voiced) << c.scale << " " << c.key;
        EXPECT_EQ(synth().m_pAFTERTOUCH[3].m_fValue, 0.75f) << c.scale << " " << c.key;
    }
}

// A key keeps the note the scale gave it at its press: switching the scale while it is down
// changes neither where its pressure goes nor what its release ends.
TEST_F(VoiceAllocation, AKeyHeldAcrossAScaleChangeReleasesItsNote) {
    struct Case {
        float scaleBefore, baseBefore, scaleAfter, baseAfter;
        int key;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 61},  // C major to chromatic: 60 becomes 61
        {0.0f, 0.0f, 1.0f, 0.0f, 61},
        {1.0f, 0.0f, 1.0f, 1.0f, 62},  // the base key moves: 62 would play 61
        {3.0f, 0.0f, 0.0f, 0.0f, 66},
        {1.0f, 0.0f, 1.0f, 0.0f, 61},  // the scale stays
    };
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        parts(16, 1);
        const auto label = ::testing::Message() << c.scaleBefore << " " << c.scaleAfter << " " << c.key;
        engine->setValue(kScaleId, c.scaleBefore, false);
        engine->setValue(kBaseKeyId, c.baseBefore, false);
        const int voiced = engine->noteOn(0, c.key, 100);
        engine->setValue(kScaleId, c.scaleAfter, false);
        engine->setValue(kBaseKeyId, c.baseAfter, false);

        engine->setPolyAftertouch(c.key, 0.5f);
        EXPECT_EQ(synth().vi[3].cKB_NOTE_I, voiced) << label;
        EXPECT_EQ(synth().m_pAFTERTOUCH[3].m_fValue, 0.5f) << label;
        engine->noteOff(0, c.key, 0);
        EXPECT_TRUE(heldSlots().empty()) << label;
        EXPECT_FALSE(gateOpen(3)) << label;
        EXPECT_FALSE(engine->isNoteOn(-1, voiced)) << label;
    }
}

// Two keys the scale puts on one note play it once, until the last of them is let go.
TEST_F(VoiceAllocation, TwoKeysOnOneScaleNoteEndItWithTheLastRelease) {
    parts(16, 1);
    engine->setValue(kScaleId, 1.0f, false);  // C major: 61 plays 60
    engine->noteOn(0, 60, 100);
    engine->noteOn(0, 61, 100);
    EXPECT_EQ(heldSlots(), std::vector<int>{3});
    engine->noteOff(0, 61, 0);
    EXPECT_EQ(heldSlots(), std::vector<int>{3});
    EXPECT_TRUE(gateOpen(3));
    engine->noteOff(0, 60, 0);
    EXPECT_TRUE(heldSlots().empty());
    EXPECT_FALSE(gateOpen(3));
}

// ---------------------------------------------------------------- key hold

TEST_F(VoiceAllocation, KeyHoldTogglesAKeyEvenUnderAScale) {
    struct Case {
        float scale;
        int played;  // the key pressed
        int voiced;  // the key as the scale maps it
    };
    const Case cases[] = {{0.0f, 60, 60}, {1.0f, 61, 60}, {3.0f, 66, 64}};
    for (const Case& c : cases) {
        engine = std::make_unique<CEngine>();
        parts(16, 1);
        engine->setValue(kScaleId, c.scale, false);
        engine->setValue(kKeyHoldId, 1.0f, false);

        engine->noteOn(0, c.played, 100);
        EXPECT_EQ(engine->m_LastNoteOn[3], c.voiced);
        engine->noteOff(0, c.played, 0);
        EXPECT_TRUE(gateOpen(3)) << "held after the key is let go";
        engine->noteOn(0, c.played, 100);
        EXPECT_FALSE(engine->m_bNoteIsOn[3]) << c.scale;
        EXPECT_FALSE(gateOpen(3)) << "the second press releases it";
        EXPECT_FALSE(engine->isNoteOn(0, c.voiced));
    }
}

TEST_F(VoiceAllocation, TurningKeyHoldOffReleasesTheHeldKeys) {
    parts(16, 1);
    engine->setValue(kKeyHoldId, 1.0f, false);
    engine->noteOn(0, 60, 100);
    engine->noteOff(0, 60, 0);
    engine->setValue(kKeyHoldId, 0.0f, false);
    EXPECT_TRUE(heldSlots().empty());
    EXPECT_FALSE(gateOpen(3));
    EXPECT_FALSE(engine->isNoteOn(-1, 60));
}

// ---------------------------------------------------------------- releases and voice count

TEST_F(VoiceAllocation, AllNotesOffOfOneTimbreKeepsTheOther) {
    parts(16, 1);
    synth().timbralMode = 1;
    engine->noteOn(0, 60, 100);  // slot 3 timbre A, slot 4 timbre B
    engine->allNotesOff(1);
    EXPECT_EQ(heldSlots(), std::vector<int>{3});
    EXPECT_FALSE(gateOpen(4));
    EXPECT_TRUE(engine->m_Keyboard[0].KeyIsOn(0, 60));
    EXPECT_FALSE(engine->m_Keyboard[1].KeyIsOn(0, 60));
    engine->allNotesOff(-1);
    EXPECT_TRUE(heldSlots().empty());
    EXPECT_EQ(engine->m_LastNoteOn[3], 60) << "keeps the notes the slots played";
}

TEST_F(VoiceAllocation, ChangingTheVoiceCountReleasesTheOtherPairOnly) {
    parts(16, 1);
    engine->noteOn(0, 60, 100);  // slot 3, part slot 0
    synth().seamlessSwitch();    // a sound load: the pair flips to slots 2 and 3
    engine->noteOn(0, 62, 100);  // slot 4, part slot 2
    engine->setValue(344, 8.0f, false);
    EXPECT_EQ(heldSlots(), std::vector<int>{4});
    EXPECT_FALSE(gateOpen(3));
    EXPECT_FALSE(engine->isNoteOn(0, 60)) << "the released key leaves the stack";
    EXPECT_TRUE(engine->isNoteOn(0, 62));
}

TEST_F(VoiceAllocation, SetMaxVoicesAcceptsTwoToOneHundredTwentyEight) {
    const struct {
        int requested, result;
    } cases[] = {{1, 128}, {129, 128}, {0, 128}, {-4, 128}, {2, 2}, {64, 64}, {128, 128}};
    for (const auto& c : cases) {
        engine->setMaxVoices(128);
        engine->setMaxVoices(c.requested);
        EXPECT_EQ(synth().m_iMaxNumVoices, c.result) << c.requested;
    }
}

TEST_F(VoiceAllocation, ASmallerVoiceCountReleasesTheSlotsAboveIt) {
    parts(16, 1);
    for (int k = 0; k < 10; ++k) engine->noteOn(0, 40 + k, 100);  // slots 3..12
    engine->setMaxVoices(8);
    EXPECT_EQ(heldSlots(), (std::vector<int>{3, 4, 5, 6, 7}));
    for (int v = 8; v <= 12; ++v) EXPECT_FALSE(gateOpen(v)) << v;
    for (int k = 0; k < 5; ++k) engine->noteOff(0, 40 + k, 0);
    EXPECT_TRUE(heldSlots().empty());
}

// A slot at or above the voice count plays voice slot mod count (the fixed slots of a mono
// unison timbre in a stack of two voices reach past it). The key it holds still ends its voice
// after the count has grown, and a slot above the new count its own voice.
TEST_F(VoiceAllocation, AKeyHeldAcrossAVoiceCountChangeEndsItsVoices) {
    for (int grown : {3, 29, 128}) {
        SCOPED_TRACE(grown);
        engine = std::make_unique<CEngine>();
        parts(16, 1);
        synth().p[synth().rrprog + 1].cPROG_VOICES = 1;  // timbre B mono, two voices a note
        synth().p[synth().rrprog + 1].cMONOPHONIC = 2;
        synth().timbralMode = 1;
        engine->setMaxVoices(2);
        engine->noteOn(0, 63, 100);
        engine->setMaxVoices(grown);
        engine->noteOff(0, 63, 0);
        EXPECT_EQ(heldSlots(), std::vector<int>{});
        for (int voice = 0; voice < CEngine::kMaxVoices; ++voice) EXPECT_FALSE(gateOpen(voice)) << voice;
    }
}

// Voices above a smaller count stop with it: the tails of released notes must not come back
// when the count grows again.
TEST_F(VoiceAllocation, ReleasedVoicesAboveASmallerCountStayQuietWhenItGrows) {
    parts(16, 1);
    float l[kBlockFrames], r[kBlockFrames];
    const auto energy = [&](int blocks) {
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b) {
            engine->renderHostBuffer(l, r, kBlockFrames);
            for (float x : l) sum += static_cast<double>(x) * x;
        }
        return sum;
    };
    for (int k = 0; k < 6; ++k) engine->noteOn(0, 48 + 4 * k, 100);  // slots 3..8
    energy(400);
    for (int k = 0; k < 6; ++k) engine->noteOff(0, 48 + 4 * k, 0);
    ASSERT_GT(energy(4), 0.0) << "the notes are in their release";
    engine->setMaxVoices(2);
    energy(40);
    for (int v = 2; v < CEngine::kMaxVoices; ++v) EXPECT_FALSE(sounding(v)) << v;
    engine->setMaxVoices(16);
    EXPECT_EQ(energy(400), 0.0);
}

TEST_F(VoiceAllocation, PanicSilencesEverything) {
    parts(16, 2);
    for (int note : {60, 64, 67}) engine->noteOn(0, note, 100);
    engine->m_bMIDINoteReceived = false;
    engine->panic();
    EXPECT_TRUE(heldSlots().empty());
    for (int v = 0; v < CEngine::kMaxVoices; ++v) ASSERT_FALSE(sounding(v)) << v;
    EXPECT_FALSE(engine->isNoteOn(-1, 64));
    EXPECT_TRUE(engine->m_bMIDINoteReceived);
}

}  // namespace
