// Arpeggiator settings: defaults, values and their texts, the on/off rules with the note
// stack and the clock, lane editing, and the "ARPG" chunk byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/CArpeggioPlayer.h"
#include "engine/CIMasterClock.h"
#include "engine/CIPolyArpeggiator.h"
#include "engine/CKeyboard.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

// Ids differ only in their index: 0 on/off, 1 mode, 2 trigger, 3 clock, 4 gate time, 5 velocity, 6
// accent, 7 the key velocity switch. Other indices are used here to try ids that have no setting
// behind them.
constexpr int arpId(int index) {
    return CIModule::makeId(0, 13, index);
}

// Little-endian bytes as the tagged stream lays them down.
class Bytes {
public:
    Bytes& tag(const char* t) { return raw(t, 4); }
    // The value's memory is copied as it lies, so the bytes are little-endian because the host is.
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    // Keeps the low 16 bits, so -200 is stored as 38 FF, and 0xFFFF gives the same bytes as -1.
    Bytes& word(int v) {
        const uint16_t w = static_cast<uint16_t>(v);
        return raw(&w, 2);
    }
    // Returns the object so that a chunk can be written as one chain of calls in stream order.
    Bytes& raw(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<unsigned char> data;
};

// The defaults equal those of a new arpeggiator, and the chunk test compares the two byte for
// byte, so a changed default has to change in both places.
struct Pattern {
    std::string name = "";
    // Separate from the name itself, so that a test can store a length longer than the usual 32
    // bytes.
    int nameLength = 32;
    // In the order of the setting indices: Off, Up, Standard, clock 0.5 for "1/8", gate 50%,
    // velocity 70%, accent 100%, key velocity on.
    float values[8] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.7f, 1.0f, 1.0f};
    int length = 8;
    // The lanes are int, wider than the 16-bit words in the chunk, so that a test can ask for
    // values such as 0xFFFF.
    int tie[32] = {};
    int accent[32] = {};
    int transpose[32] = {};
    int order[32] = {};
    int octave[32] = {};
    Pattern() {
        // Counts 1 to 8 and starts over: step index 8 is 1 again and index 31 is 8.
        for (int i = 0; i < 32; ++i) order[i] = i % 8 + 1;
    }
};

// An "ARPG" chunk built field by field, independently of the arpeggiator's writer.
Bytes chunkOf(const Pattern& p) {
    // With a 32-byte name the size is 4 + 4 + 32 + 8 x 4 + 2 + 5 x 32 x 2 = 394 bytes.
    Bytes b;
    b.tag("ARPG").i32(p.nameLength);
    std::string name = p.name;
    // Pads the name with zeros or cuts it to the stored length. The length must not be negative
    // here, since the cast would turn it into a huge size; chunks with such lengths are put
    // together by hand.
    name.resize(static_cast<size_t>(p.nameLength), '\0');
    b.raw(name.data(), name.size());
    for (float v : p.values) b.f32(v);
    b.word(p.length);
    for (const int* lane : {p.tie, p.accent, p.transpose, p.order, p.octave})
        for (int i = 0; i < 32; ++i) b.word(lane[i]);
    return b;
}

std::vector<unsigned char> saved(CIPolyArpeggiator& arp) {
    // Larger than any chunk the arpeggiator writes, so a save is not cut short by the buffer; the
    // file position then gives the true size.
    std::vector<unsigned char> buffer(1024);
    CUFile file;
    file.setMemory(buffer.data(), static_cast<unsigned>(buffer.size()));
    EXPECT_EQ(arp.save(0, &file), 1);
    buffer.resize(file.position());
    return buffer;
}

// Takes its own copy of the bytes, which the file reads from until load returns, so callers may
// pass a temporary.
int loadBytes(CIPolyArpeggiator& arp, std::vector<unsigned char> bytes) {
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    return arp.load(0, &file, 302);
}

class Arpeggiator : public ::testing::Test {
protected:
    void SetUp() override { setGlobalSampleRate(44100.0f); }
    // Each test gets a new arpeggiator, because the test framework builds a new fixture for each
    // one.
    std::unique_ptr<CIPolyArpeggiator> arp = std::make_unique<CIPolyArpeggiator>();
};

TEST_F(Arpeggiator, DefaultsOfANewArpeggiator) {
    EXPECT_EQ(arp->iLength, 8);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(arp->iaOrder[i], i % 8 + 1) << i;
    EXPECT_STREQ(arp->getValueText(arpId(0)), "Off");
    EXPECT_STREQ(arp->getValueText(arpId(1)), "Up");
    EXPECT_STREQ(arp->getValueText(arpId(2)), "Standard");
    EXPECT_STREQ(arp->getValueText(arpId(3)), "1/8");
    EXPECT_STREQ(arp->getValueText(arpId(4)), " 50%");
    EXPECT_STREQ(arp->getValueText(arpId(5)), " 70%");
    EXPECT_STREQ(arp->getValueText(arpId(6)), "100%");
    EXPECT_STREQ(arp->getValueText(arpId(7)), "");
    EXPECT_TRUE(arp->bKeyVelocity);
    EXPECT_FALSE(arp->isOn());
    EXPECT_TRUE(arp->m_bIsHold);
    EXPECT_FALSE(arp->bFixRunParameter);
    EXPECT_STREQ(arp->m_sArpeggioName, "");
    // One tick is 1/96 of a quarter note. At 120 beats per minute that is 120 x 96 = 11520 ticks a
    // minute, or 229.6875 samples each.
    EXPECT_FLOAT_EQ(arp->m_fTempoTicks, 44100.0f * 60.0f / 11520.0f);

    const char* labels[] = {"Arp", "Arp Mode", "Arp Trigger", "Arp Clock", "Gate time", "Velocity", "Accent",
                            "",    ""};
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(arp->getLabelText(arpId(i)), labels[i]) << i;
}

TEST_F(Arpeggiator, SelectionValuesPickTheirEntries) {
    struct Case {
        int index;
        float value;
        int selection;
        const char* text;
    };
    // A value is scaled to the last index of its list: mode 0.75 x 4 = 3, trigger 0.5 x 2 = 1.
    // Values in between need not go to the nearest entry: mode 0.2 is 0.8 of a step and still
    // "Up", while on/off 0.26 is 0.52 of a step and already "On". The clock uses value x 4 as its
    // index, with plain entries at 0 to 5, triplets at 10 to 15 and dotted ones at 20 to 25, so
    // 1.75 gives 7, which falls back to 5.
    const Case cases[] = {
        {0, 0.5f, 1, "On"},
        {0, 1.0f, 2, "Hold"},
        {0, 0.26f, 1, "On"},
        {0, 0.0f, 0, "Off"},
        {1, 0.75f, 3, "Incl"},
        {1, 1.0f, 4, "Rand"},
        {1, 0.2f, 0, "Up"},
        {2, 1.0f, 2, "Key sync"},
        {2, 0.5f, 1, "Hold"},
        {3, 0.0f, 0, "1/32"},
        {3, 1.0f, 4, "1/2"},
        {3, 0.25f, 1, "1/16"},
        // The clock goes on past 0..1 of older sounds: "1/1", the triplets and dotted ones.
        {3, 1.25f, 5, "1/1"},
        {3, 2.5f, 10, "1/32 T"},
        {3, 3.25f, 13, "1/4 T"},
        {3, 5.5f, 22, "1/8 D"},
        {3, 6.25f, 25, "1/1 D"},
        // Indices between the families are the entry below them.
        {3, 1.75f, 5, "1/1"},
        {3, 4.5f, 15, "1/1 T"},
        // Values from files and hosts beyond the range stay within the lists.
        {1, 7.0f, 4, "Rand"},
        {3, -2.0f, 0, "1/32"},
        {0, 1e30f, 2, "Hold"},
        {2, -1e30f, 0, "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " <- " << c.value);
        // A new object for each case, so that a value that was not taken cannot be hidden by the
        // one before it.
        CIPolyArpeggiator fresh;
        fresh.setValue(arpId(c.index), c.value);
        EXPECT_EQ(fresh.getSelectionValue(arpId(c.index)), c.selection);
        EXPECT_STREQ(fresh.getValueText(arpId(c.index)), c.text);
    }
}

TEST_F(Arpeggiator, MenuEntriesAndIncrements) {
    EXPECT_TRUE(arp->setSelectionValue(arpId(1), 3));
    EXPECT_STREQ(arp->getValueText(arpId(1)), "Incl");
    EXPECT_EQ(arp->getValue(arpId(1)), 0.75f);
    // Gate time has no list of entries, so the call is refused.
    EXPECT_FALSE(arp->setSelectionValue(arpId(4), 1));
    // An index past the end is still accepted, but it is held to the last entry, 25.
    EXPECT_TRUE(arp->setSelectionValue(arpId(3), 99));
    EXPECT_EQ(arp->getSelectionValue(arpId(3)), 25);
    // The menu ids of trigger and clock set and read the same entries.
    EXPECT_TRUE(arp->setSelectionValue(CIPolyArpeggiator::kClockMenuId, 22));
    EXPECT_EQ(arp->getValue(arpId(3)), 5.5f);
    EXPECT_EQ(arp->getSelectionValue(arpId(3)), 22);
    EXPECT_TRUE(arp->setSelectionValue(CIPolyArpeggiator::kTriggerMenuId, 1));
    EXPECT_EQ(arp->getValue(arpId(2)), 0.5f);
    EXPECT_EQ(arp->getSelectionValue(CIPolyArpeggiator::kTriggerMenuId), 1);
    // Reading a selection from a setting without a list gives 0.
    EXPECT_EQ(arp->getSelectionValue(arpId(5)), 0);

    struct Case {
        int index, from, to;
    };
    // Mode and trigger wrap from their last entry to 0. The clock jumps the unused indices, 5 to
    // 10 and 15 to 20, and wraps from 25. On/off only toggles, so stepping never reaches Hold, and
    // Hold steps to Off.
    const Case cases[] = {{1, 4, 0},  {1, 2, 3}, {2, 2, 0}, {3, 4, 5}, {3, 5, 10}, {3, 15, 20},
                          {3, 25, 0}, {3, 1, 2}, {0, 0, 1}, {0, 1, 0}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << ": " << c.from);
        arp->setSelectionValue(arpId(c.index), c.from);
        EXPECT_EQ(arp->incrValue(arpId(c.index)), 0);
        EXPECT_EQ(arp->getSelectionValue(arpId(c.index)), c.to);
        // What is stored reloads as the same entry.
        CIPolyArpeggiator other;
        other.setValue(arpId(c.index), arp->getValue(arpId(c.index)));
        EXPECT_EQ(other.getSelectionValue(arpId(c.index)), c.to);
    }

    // Index 7 is a plain switch: it starts on, and each increment flips it.
    arp->incrValue(arpId(7));
    EXPECT_FALSE(arp->bKeyVelocity);
    EXPECT_EQ(arp->getValue(arpId(7)), 0.0f);
    arp->incrValue(arpId(7));
    EXPECT_TRUE(arp->bKeyVelocity);
}

TEST_F(Arpeggiator, PlainValuesAndRefusedNumbers) {
    arp->setValue(arpId(4), 0.25f);
    EXPECT_EQ(arp->fGateFactor, 0.25f);
    EXPECT_STREQ(arp->getValueText(arpId(4)), " 25%");
    arp->setValue(arpId(6), 0.5f);
    EXPECT_EQ(arp->fAccent, 0.5f);

    arp->setValue(arpId(1), 0.5f);
    // Not-a-number goes to each of the eight settings. The values set just before must survive,
    // both the stored number and the entry chosen from it.
    for (int index = 0; index < 8; ++index) arp->setValue(arpId(index), std::nanf(""));
    EXPECT_EQ(arp->getSelectionValue(arpId(1)), 2);
    EXPECT_EQ(arp->fGateFactor, 0.25f);
    EXPECT_EQ(arp->getValue(arpId(1)), 0.5f);

    arp->setValue(arpId(6), 0.0f);
    // Accent was moved to 0 first, so the 1.0 can only come from setDefault.
    arp->setDefault(arpId(6));
    EXPECT_EQ(arp->fAccent, 1.0f);
    arp->setValue(arpId(100), 0.3f);  // kept, nothing else
    EXPECT_EQ(arp->getValue(arpId(100)), 0.3f);
}

// The note stack's remembered keys are forgotten when the arpeggio goes off, starts, or
// runs without hold.
TEST_F(Arpeggiator, OnOffRulesWithTheNoteStack) {
    CKeyboard keyboard;
    // A key that is pressed and released stays in the note stack as remembered. That is the state
    // hold works from, and the one the rules below clear or keep.
    auto remember = [&](int note) {
        keyboard.InsertNote(0, note, 100);
        keyboard.DeleteNote(0, note);
    };
    arp->attach(nullptr, &keyboard, 1, nullptr);
    EXPECT_EQ(arp->timbre, 1);

    remember(60);
    // Values other than zero, so that the reset made by switching on can be seen.
    arp->m_iCurrStep = 5;
    arp->voice_no = 3;
    arp->setValue(arpId(0), 0.5f);  // on: starts
    EXPECT_EQ(arp->m_iCurrStep, 0);
    EXPECT_EQ(arp->voice_no, 0);
    EXPECT_EQ(keyboard.iaKeyboard[0][60], CKeyboard::kKeyUp);

    // This key is released after the start, so the forgetting done by the start itself has already
    // passed.
    remember(61);
    arp->m_iCurrStep = 5;
    arp->setValue(arpId(0), 1.0f);  // on to hold: no restart
    EXPECT_EQ(arp->m_iCurrStep, 5);
    EXPECT_EQ(keyboard.iaKeyboard[0][61], CKeyboard::kKeyRemembered);

    // isOn does more than answer: the first call after switching on also clears the remembered
    // keys. The next call, with key 62, must leave them alone.
    EXPECT_TRUE(arp->isOn());  // just switched on: forgets once
    EXPECT_EQ(keyboard.iaKeyboard[0][61], CKeyboard::kKeyUp);
    remember(62);
    EXPECT_TRUE(arp->isOn());
    EXPECT_EQ(keyboard.iaKeyboard[0][62], CKeyboard::kKeyRemembered) << "hold keeps released keys";
    arp->m_bIsHold = false;
    // Called for its side effect only. Without hold, asking is enough to forget the released keys.
    arp->isOn();
    EXPECT_EQ(keyboard.iaKeyboard[0][62], CKeyboard::kKeyUp);

    remember(63);
    arp->setValue(arpId(0), 0.0f);  // off
    EXPECT_EQ(keyboard.iaKeyboard[0][63], CKeyboard::kKeyUp);
    EXPECT_FALSE(arp->isOn());
}

TEST_F(Arpeggiator, ResetClockRewindsTheMasterClockWhenAttached) {
    CIMasterClock clock;
    // Runs the clock over one second of samples in steps of four, so that it stands well away from
    // zero before the reset.
    for (uint64_t t = 0; t <= 44100; t += 4) clock.run(t);
    ASSERT_GT(clock.getPPQPos(), 1.9);

    // A marker value: resetClock must leave it alone while no clock is attached and set it to 0
    // once there is one.
    arp->m_iMasterStep = 7;
    arp->resetClock();
    EXPECT_EQ(arp->m_iMasterStep, 7) << "no clock attached: nothing happens";

    arp->attach(&clock, nullptr, 0, nullptr);
    arp->m_iCurrStep = 3;
    arp->m_npOctave = 2;
    arp->resetClock();
    EXPECT_EQ(clock.getPPQPos(), 0.0);
    EXPECT_EQ(arp->m_iMasterStep, 0);
    EXPECT_EQ(arp->m_iCurrStep, 0);
    EXPECT_EQ(arp->m_npOctave, 0);
    // The note index starts over at 1, not 0 like the other counters.
    EXPECT_EQ(arp->m_npNoteIndex, 1);
    EXPECT_EQ(arp->m_npPatternIndex, 0);
    // The first run after the reset, four samples further on, still reads 0. The clock takes that
    // moment as its new start instead of jumping back to the old sample position.
    clock.run(44104);
    EXPECT_EQ(clock.getPPQPos(), 0.0) << "the clock goes on from zero";
}

TEST_F(Arpeggiator, TempoSetsTicksPerNinetySixth) {
    arp->SetTempo(60.0f);
    // At 60 beats per minute a tick lasts 459.375 samples, twice as long as at 120.
    EXPECT_FLOAT_EQ(arp->m_fTempoTicks, 44100.0f * 60.0f / (60.0f * 96.0f));
    // Zero, negative, not-a-number and infinite tempos are ignored, so the ticks computed for 60
    // stay in force.
    for (float bad : {0.0f, -10.0f, std::nanf(""), INFINITY}) arp->SetTempo(bad);
    EXPECT_FLOAT_EQ(arp->m_fTempoTicks, 44100.0f * 60.0f / (60.0f * 96.0f));
}

// A step of each clock entry lasts its division of a quarter note (96 ticks); a triplet two
// thirds of the plain one, a dotted one half as long again.
TEST_F(Arpeggiator, ClockEntriesSetTheStepLength) {
    struct Case {
        float value;
        int entry;
        int ticks;
    };
    // "1/8" is half a quarter note, 96 / 2 = 48 ticks. Its dotted form is 48 x 1.5 = 72, and "1/32
    // T" is 12 x 2 / 3 = 8.
    const Case cases[] = {
        {0.5f, 2, 48},     // "1/8" of an older sound
        {1.25f, 5, 384},   // "1/1"
        {2.5f, 10, 8},     // "1/32 T"
        {3.25f, 13, 64},   // "1/4 T"
        {5.5f, 22, 72},    // "1/8 D"
        {6.25f, 25, 576},  // "1/1 D"
        {4.5f, 15, 256},   // index 18: "1/1 T"
    };
    arp->SetTempo(120.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        arp->setValue(arpId(3), c.value);
        EXPECT_EQ(arp->iARP_CLOCK, c.entry);
        EXPECT_EQ(CIPolyArpeggiator::clockTicks(arp->iARP_CLOCK), c.ticks);
        // The step length in samples is ticks times samples per tick: "1/8" at 120 beats per
        // minute is 48 x 229.6875 = 11025 samples.
        EXPECT_DOUBLE_EQ(CArpeggioPlayer::stepSamples(*arp), c.ticks * double(arp->m_fTempoTicks));
    }
    // Whatever a caller leaves in the field, the length comes from a valid entry.
    for (auto [index, ticks] :
         {std::pair{-4, 12}, std::pair{7, 384}, std::pair{19, 256}, std::pair{999, 576}}) {
        // Writes the field directly, past the bounding in setValue. -4 counts as entry 0, 7 as 5,
        // 19 as 15 and 999 as 25.
        arp->iARP_CLOCK = static_cast<int16_t>(index);
        EXPECT_DOUBLE_EQ(CArpeggioPlayer::stepSamples(*arp), ticks * double(arp->m_fTempoTicks)) << index;
    }
}

// ---------------------------------------------------------------- lanes

TEST_F(Arpeggiator, RotationStaysWithinTheUsedSteps) {
    arp->rotateOrder(true);
    // With eight steps in use the first order value moves to step eight. The last two numbers
    // belong to steps nine and ten, which must not take part.
    const int toStart[] = {2, 3, 4, 5, 6, 7, 8, 1, 1, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(arp->iaOrder[i], toStart[i]) << i;

    arp->resetOrder();
    arp->rotateOrder(false);
    const int toEnd[] = {8, 1, 2, 3, 4, 5, 6, 7, 1, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(arp->iaOrder[i], toEnd[i]) << i;

    // With three steps in use, index 0 wraps to index 2 when rotating towards the start, so the
    // tie and the octave set at 0 are looked for there.
    arp->iLength = 3;
    arp->baTie[0] = true;
    arp->baAccent[2] = true;
    arp->iaTranspose[1] = 5;
    arp->iaOctave[0] = -2;
    arp->iaTranspose[3] = 9;  // beyond the used steps
    arp->rotate(true);
    EXPECT_TRUE(arp->baTie[2]);
    EXPECT_TRUE(arp->baAccent[1]);
    EXPECT_EQ(arp->iaTranspose[0], 5);
    EXPECT_EQ(arp->iaOctave[2], -2);
    EXPECT_EQ(arp->iaTranspose[3], 9);

    // A length the editor left out of range is treated as the nearest valid one.
    for (int16_t length : {0, -5, 40}) {
        // Nothing is compared in this loop. The calls have to get through with such a length
        // without leaving the 32-step lanes.
        arp->iLength = length;
        arp->rotate(true);
        arp->rotate(false);
        arp->randomize();
    }
    arp->reset();
    EXPECT_FALSE(arp->baTie[2]);
    EXPECT_EQ(arp->iaTranspose[3], 0);
    // Reset fills all 32 steps whatever the length, so index 9 holds 9 % 8 + 1 = 2 again.
    EXPECT_EQ(arp->iaOrder[9], 2);
}

TEST_F(Arpeggiator, RandomLanesStayInRangeAndWithinTheUsedSteps) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::srand(seed);
        CIPolyArpeggiator a;
        // Covers each length from 1 to 32 several times: seed 31 gives 32 and seed 32 gives 1.
        a.iLength = static_cast<int16_t>(seed % 32 + 1);
        const int used = a.iLength;
        // Fills the unused steps with values the randomisers do not draw, so any write past the
        // length shows up in the last loop.
        for (int i = used; i < 32; ++i) {
            a.baTie[i] = true;
            a.iaTranspose[i] = 77;
            a.iaOctave[i] = 7;
            a.iaOrder[i] = 99;
        }
        a.randomizeTie();
        a.randomizeAccent();
        a.randomizeTranspose();
        a.randomizeOrder();
        a.randomizeOctave();
        for (int i = 0; i < used; ++i) {
            const int t = a.iaTranspose[i];
            // A step is either a rest or a shift between -5 and 6. The rest marker has to be
            // tested on its own, apart from the range.
            EXPECT_TRUE(t == CIPolyArpeggiator::kRest || (t >= -5 && t <= 6)) << t;
            EXPECT_GE(a.iaOrder[i], 0);
            // Random order values run from 0 to 7, whereas the default order counts from 1 to 8.
            EXPECT_LE(a.iaOrder[i], 7);
            EXPECT_GE(a.iaOctave[i], -2);
            EXPECT_LE(a.iaOctave[i], 2);
        }
        for (int i = used; i < 32; ++i) {
            ASSERT_TRUE(a.baTie[i]);
            ASSERT_EQ(a.iaTranspose[i], 77);
            ASSERT_EQ(a.iaOctave[i], 7);
            ASSERT_EQ(a.iaOrder[i], 99);
        }
    }
}

TEST_F(Arpeggiator, RandomDrawsFollowTheirOdds) {
    std::srand(12345);
    int ties = 0, rests = 0, octaves = 0;
    constexpr int kRounds = 400;
    for (int r = 0; r < kRounds; ++r) {
        // The full length gives 400 x 32 = 12800 draws a lane. A share of 0.2 then scatters by
        // about 0.0035, so the tolerance of 0.02 leaves ample room.
        arp->iLength = 32;
        arp->randomizeTie();
        arp->randomizeTranspose();
        arp->randomizeOctave();
        for (int i = 0; i < 32; ++i) {
            ties += arp->baTie[i];
            rests += arp->iaTranspose[i] == CIPolyArpeggiator::kRest;
            octaves += arp->iaOctave[i] != 0;
        }
    }
    const double steps = kRounds * 32.0;
    EXPECT_NEAR(ties / steps, 0.2, 0.02);
    EXPECT_NEAR(rests / steps, 0.2, 0.02);
    // -2 or +2 at 0.05 each, then -1 or +1 at 0.1 each of what is left.
    const double moved = 1.0 - 0.95 * 0.95 * 0.9 * 0.9;
    EXPECT_NEAR(octaves / steps, moved, 0.02);
}

TEST_F(Arpeggiator, RandomisersDrawFromTheirOwnGenerator) {
    // Draws of the C library in between change nothing: the lanes follow the seed alone.
    const auto lanesAfter = [this](uint32_t seed, int libraryDraws) {
        // The library draws come before the seeding, so a randomiser that used std::rand would
        // give other lanes for 17 draws than for none.
        for (int i = 0; i < libraryDraws; ++i) std::rand();
        arp->seedRandomDraws(seed);
        arp->iLength = 32;
        arp->randomize();
        std::vector<int> lanes;
        for (int i = 0; i < 32; ++i) {
            // All five lanes go into one list, so a single comparison covers every randomiser.
            lanes.insert(lanes.end(), {arp->baTie[i], arp->baAccent[i], arp->iaTranspose[i], arp->iaOrder[i],
                                       arp->iaOctave[i]});
        }
        return lanes;
    };
    EXPECT_EQ(lanesAfter(3, 0), lanesAfter(3, 17));
    // Without this check, lanes that ignored the seed altogether would pass the line above.
    EXPECT_NE(lanesAfter(3, 0), lanesAfter(4, 0));
}

// ---------------------------------------------------------------- "ARPG" chunk

Pattern samplePattern() {
    // Differs from the defaults in the name, the length and all eight values, so a field that is
    // skipped on saving or loading cannot go unnoticed.
    Pattern p;
    p.name = "Rolling Eights";
    const float values[8] = {0.5f, 0.75f, 1.0f, 0.25f, 0.3f, 0.6f, 0.9f, 0.0f};
    std::copy(values, values + 8, p.values);
    p.length = 12;
    for (int i = 0; i < 32; ++i) {
        // The lanes repeat with different periods, 3, 5, 4 with 12, 8 and 5, so that two lanes
        // swapped in the chunk would not match.
        p.tie[i] = i % 3 == 0;
        p.accent[i] = i % 5 == 0;
        // Steps 1, 5, 9 and so on hold -200, far outside the normal -5 to 6, which also checks
        // that the sign survives the 16-bit word.
        p.transpose[i] = i % 4 == 1 ? -200 : (i % 12) - 5;
        p.order[i] = i % 8 + 1;
        p.octave[i] = (i % 5) - 2;
    }
    return p;
}

void applyPattern(CIPolyArpeggiator& arp, const Pattern& p) {
    // The whole field is cleared first, because the saved name is compared with one padded with
    // zeros; leftovers behind a shorter name would show. The copy stops one byte early to keep the
    // terminator.
    std::memset(arp.m_sArpeggioName, 0, sizeof arp.m_sArpeggioName);
    std::strncpy(arp.m_sArpeggioName, p.name.c_str(), sizeof arp.m_sArpeggioName - 1);
    // Goes through setValue so that selections are derived as they are in use; index 0 at 0.5 also
    // switches the arpeggio on.
    for (int i = 0; i < 8; ++i) arp.setValue(arpId(i), p.values[i]);
    arp.iLength = static_cast<int16_t>(p.length);
    for (int i = 0; i < 32; ++i) {
        arp.baTie[i] = p.tie[i] != 0;
        arp.baAccent[i] = p.accent[i] != 0;
        arp.iaTranspose[i] = static_cast<int16_t>(p.transpose[i]);
        arp.iaOrder[i] = static_cast<int16_t>(p.order[i]);
        arp.iaOctave[i] = static_cast<int16_t>(p.octave[i]);
    }
}

TEST_F(Arpeggiator, ChunkIs394BytesInItsFieldOrder) {
    EXPECT_EQ(saved(*arp), chunkOf(Pattern{}).data) << "defaults";
    EXPECT_EQ(CIPolyArpeggiator::kChunkBytes, 394u);

    const Pattern p = samplePattern();
    applyPattern(*arp, p);
    const std::vector<unsigned char> bytes = saved(*arp);
    ASSERT_EQ(bytes.size(), 394u);
    EXPECT_EQ(bytes, chunkOf(p).data);

    // A buffer of 100 bytes cannot take the 394 of a chunk, so the save runs out of room partway.
    std::vector<unsigned char> tiny(100);
    CUFile full;
    full.setMemory(tiny.data(), static_cast<unsigned>(tiny.size()));
    EXPECT_EQ(arp->save(0, &full), 0) << "a save that did not fit is not reported as done";
}

TEST_F(Arpeggiator, SaveThenLoadRestoresEveryField) {
    applyPattern(*arp, samplePattern());
    CIPolyArpeggiator loaded;
    ASSERT_EQ(loadBytes(loaded, saved(*arp)), 1);
    // Comparing two saves covers the entire chunk. The checks after it read the fields directly,
    // so that an error shared by load and save does not cancel out.
    EXPECT_EQ(saved(loaded), saved(*arp));
    EXPECT_STREQ(loaded.m_sArpeggioName, "Rolling Eights");
    EXPECT_EQ(loaded.iLength, 12);
    EXPECT_EQ(loaded.getSelectionValue(arpId(1)), 3);
    EXPECT_EQ(loaded.fGateFactor, 0.3f);
    EXPECT_FALSE(loaded.bKeyVelocity);
    EXPECT_EQ(std::memcmp(loaded.iaTranspose, arp->iaTranspose, sizeof arp->iaTranspose), 0);
    EXPECT_EQ(std::memcmp(loaded.iaOctave, arp->iaOctave, sizeof arp->iaOctave), 0);

    // Any non-zero tie or accent word is a set step, and is written back as 1.
    Pattern p;
    // Any word but 0 counts as set. The expected chunk is changed to 1 afterwards, since the
    // stored 5 and 0xFFFF are not kept.
    p.tie[2] = 5;
    p.accent[3] = 0xFFFF;
    CIPolyArpeggiator normalised;
    ASSERT_EQ(loadBytes(normalised, chunkOf(p).data), 1);
    EXPECT_TRUE(normalised.baTie[2]);
    EXPECT_TRUE(normalised.baAccent[3]);
    p.tie[2] = 1;
    p.accent[3] = 1;
    EXPECT_EQ(saved(normalised), chunkOf(p).data);
}

TEST_F(Arpeggiator, LoadSwitchesOnAndRestartsUnlessTheRunIsLocked) {
    Pattern p;
    // Asks for Hold and "Key sync", both away from their defaults, so it can be seen whether the
    // load took them.
    p.values[0] = 1.0f;
    p.values[2] = 1.0f;
    // Must fall back to 0, as loading an arpeggio that is on starts it from the first step.
    arp->m_iCurrStep = 6;
    ASSERT_EQ(loadBytes(*arp, chunkOf(p).data), 1);
    EXPECT_TRUE(arp->isOn());
    EXPECT_EQ(arp->m_iCurrStep, 0);
    EXPECT_EQ(arp->getSelectionValue(arpId(2)), 2);

    CIPolyArpeggiator locked;
    // The lock holds back on/off and trigger, which stay at entry 0, while the mode still changes:
    // 0.5 x 4 gives entry 2.
    locked.bFixRunParameter = true;
    p.values[1] = 0.5f;
    ASSERT_EQ(loadBytes(locked, chunkOf(p).data), 1);
    EXPECT_FALSE(locked.isOn());
    EXPECT_EQ(locked.getSelectionValue(arpId(2)), 0);
    EXPECT_EQ(locked.getSelectionValue(arpId(1)), 2) << "the other values load";
}

TEST_F(Arpeggiator, ForeignTagIsLeftForTheNextReader) {
    std::vector<unsigned char> bytes = Bytes().tag("MFXP").i32(1).data;
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Both loaders answer 0 without using up the tag. A reader that tries one item after another
    // depends on that, and takeItem still finds "MFXP".
    EXPECT_EQ(arp->load(0, &file, 302), 0);
    EXPECT_EQ(arp->loadFromPreset(0, &file, 302), 0);
    EXPECT_TRUE(file.takeItem("MFXP"));
}

// Stored name lengths, step counts and selection values are bounded before use.
TEST_F(Arpeggiator, StoredValuesAreBoundedBeforeUse) {
    // Lists what must remain after loading: the used length, then the mode and clock entries.
    struct Case {
        const char* what;
        Pattern pattern;
        int length;
        int mode, clock;
    };
    // Starts from the defaults and applies one change, so each case differs from a good chunk only
    // in what it names. 0xFFFF reads as -1 in a signed word and so ends as length 1, while 40 ends
    // as 32.
    auto with = [](auto change) {
        Pattern p;
        change(p);
        return p;
    };
    const Case cases[] = {
        {"length 0", with([](Pattern& p) { p.length = 0; }), 1, 0, 2},
        {"length 40", with([](Pattern& p) { p.length = 40; }), 32, 0, 2},
        {"length 0xFFFF", with([](Pattern& p) { p.length = 0xFFFF; }), 1, 0, 2},
        {"selections out of range", with([](Pattern& p) {
             // Mode 5.0 is held to its last entry, 4, and clock -3.0 to its first, 0.
             p.values[1] = 5.0f;
             p.values[3] = -3.0f;
         }),
         8, 4, 0},
        {"selection not a number", with([](Pattern& p) { p.values[1] = std::nanf(""); }), 8, 0, 2},
        {"clock beyond its entries", with([](Pattern& p) { p.values[3] = 1e9f; }), 8, 0, 25},
        {"clock between two families", with([](Pattern& p) { p.values[3] = 2.0f; }), 8, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIPolyArpeggiator a;
        ASSERT_EQ(loadBytes(a, chunkOf(c.pattern).data), 1);
        EXPECT_EQ(a.iLength, c.length);
        EXPECT_EQ(a.getSelectionValue(arpId(1)), c.mode);
        EXPECT_EQ(a.getSelectionValue(arpId(3)), c.clock);
        // A selection outside its list would have no text to show. Indices 0 to 3 are the settings
        // that have lists.
        for (int i = 0; i < 4; ++i) EXPECT_STRNE(a.getValueText(arpId(i)), "");
        // Rotating and drawing use the loaded length as their bound, so they run here on each
        // repaired value.
        a.rotate(true);
        a.randomize();
    }
}

TEST_F(Arpeggiator, LongNamesAreCutAndBrokenChunksRefused) {
    // A name longer than the field keeps what fits; the fields behind it still load.
    Pattern p = samplePattern();
    p.name = std::string(100, 'n');
    // The chunk carries all 100 name bytes. The loader must step over the 69 it does not keep, or
    // each later field would be read from the wrong place.
    p.nameLength = 100;
    ASSERT_EQ(loadBytes(*arp, chunkOf(p).data), 1);
    EXPECT_EQ(std::string(arp->m_sArpeggioName), std::string(31, 'n'));
    EXPECT_EQ(arp->iLength, 12);
    // The sample pattern has 1 % 5 - 2 = -1 here. Octave is the last lane, so a right value shows
    // the whole chunk was read in step.
    EXPECT_EQ(arp->iaOctave[1], -1);

    // A 32-byte name without a terminator stays a terminated text.
    p.name = std::string(32, 'x');
    p.nameLength = 32;
    ASSERT_EQ(loadBytes(*arp, chunkOf(p).data), 1);
    // 31 characters remain, because the last byte of the field is given up for the terminator.
    EXPECT_EQ(std::strlen(arp->m_sArpeggioName), 31u);

    // Lengths that cannot be right, and chunks cut short, change nothing.
    const std::vector<unsigned char> before = saved(*arp);
    Pattern negative;
    negative.nameLength = -1;
    Bytes huge;
    // Claims a name of 2 to the power of 30 bytes with none behind it, so the length has to be
    // refused before it is used.
    huge.tag("ARPG").i32(1 << 30);
    std::vector<unsigned char> cut = chunkOf(Pattern{}).data;
    // 300 of 394 bytes end inside the order lane. The name, the values, the length and three lanes
    // are complete by then, yet none of them may be applied.
    cut.resize(300);
    for (const std::vector<unsigned char>& broken :
         {Bytes().tag("ARPG").i32(-1).data, huge.data, cut, Bytes().tag("ARPG").data}) {
        EXPECT_EQ(loadBytes(*arp, broken), 0);
        // A whole save is compared, so a partly applied load would show in whichever field it
        // touched.
        EXPECT_EQ(saved(*arp), before);
    }
}

// Counts the notifications, which tells a preset load that took effect from one that was held
// back.
struct OwnerSpy : CArpeggiatorOwner {
    int calls = 0;
    void presetArpeggioLoaded() override { ++calls; }
};

TEST_F(Arpeggiator, PresetLoadKeepsTheEmbeddedArpeggio) {
    OwnerSpy owner;
    arp->attach(nullptr, nullptr, 0, &owner);
    const Pattern p = samplePattern();
    std::vector<unsigned char> bytes = chunkOf(p).data;
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(arp->loadFromPreset(0, &file, 302), 1);
    EXPECT_EQ(owner.calls, 1);

    // The embedded copy is the chunk with the tag "ARP " in front, 4 + 394 = 398 bytes; the rest
    // of the buffer must be zero.
    std::vector<unsigned char> embedded = Bytes().tag("ARP ").data;
    embedded.insert(embedded.end(), bytes.begin(), bytes.end());
    ASSERT_EQ(embedded.size(), 398u);
    EXPECT_EQ(std::memcmp(arp->m_PresetArp, embedded.data(), embedded.size()), 0);
    for (size_t i = embedded.size(); i < CIPolyArpeggiator::kPresetArpBytes; ++i)
        ASSERT_EQ(arp->m_PresetArp[i], 0);

    // The embedded copy reads back as an arpeggio file does.
    CUFile copy;
    copy.setMemory(arp->m_PresetArp, CIPolyArpeggiator::kPresetArpBytes);
    // The outer tag has to be taken first, as load expects to stand on "ARPG".
    ASSERT_TRUE(copy.takeItem("ARP "));
    CIPolyArpeggiator again;
    ASSERT_EQ(again.load(0, &copy, 302), 1);
    EXPECT_EQ(saved(again), saved(*arp));
}

TEST_F(Arpeggiator, LockedPresetLoadTakesOnlyTheName) {
    OwnerSpy owner;
    arp->attach(nullptr, nullptr, 0, &owner);
    arp->bFixRunParameter = true;
    // The sample pattern has -5 in this step, so a 3 after loading shows that the lane was not
    // replaced.
    arp->iaTranspose[0] = 3;
    Pattern p = samplePattern();
    std::vector<unsigned char> bytes = chunkOf(p).data;
    // Another item follows the chunk. Although only the name is used, the loader has to read to
    // the end of the chunk, or the next reader would start inside the lanes.
    bytes.insert(bytes.end(), {'M', 'F', 'X', 'P'});
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(arp->loadFromPreset(0, &file, 302), 1);
    EXPECT_STREQ(arp->m_sArpeggioName, "Rolling Eights");
    // Length 8 and mode 0 are the defaults; the chunk would have brought 12 and 3.
    EXPECT_EQ(arp->iLength, 8);
    EXPECT_EQ(arp->iaTranspose[0], 3);
    EXPECT_EQ(arp->getSelectionValue(arpId(1)), 0);
    // Since the running arpeggio did not change, the owner is not told of a load, even though the
    // call returns 1.
    EXPECT_EQ(owner.calls, 0);
    EXPECT_TRUE(file.takeItem("MFXP")) << "the whole chunk was passed over";
}

}  // namespace
