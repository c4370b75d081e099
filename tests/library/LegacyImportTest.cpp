// Presets and banks of the desktop predecessor: recognition by their layout, the conversion of
// an old program into today's part (values, voices, matrix, effects), what damaged files may
// reach, every path of the library that loads them, and the bank import into the library.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LegacyFixtures.h"
#include "LibraryTestSupport.h"
#include "SoundFileTestSupport.h"
#include "engine/CModMatrix.h"
#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"
#include "library/LegacyPreset.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using legacytest::Program;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives the tests a fresh engine with a new instrument and a temporary folder. The usual path is
// legacytest bytes through import(), then reads through synth() or fx(), or a write through
// saved(). Importing switches the buffer pair, so rrprog has to be read again after an import and
// not kept from before it.
class LegacyImport : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::setLogQuiet(true);
        engine->m_MORV.newInstrument();
    }
    // The engine goes first, so that whatever it still queues while it is destroyed is cleared
    // from the shared main queue as well. That queue outlives the test, and a leftover entry could
    // run in the next one.
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }
    CEngineMORV& synth() { return engine->m_MORV; }
    fs::path instruments() const { return dir.container() / "instruments"; }

    // Imports preset bytes as the synth's loader does; true when a sound was read.
    bool import(const std::string& preset) {
        // setMemory is given a writable pointer, so the const argument is copied. The copy has to
        // outlive the CUFile's use of it, which holds here because loading ends before the
        // function returns.
        std::string bytes = preset;
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        return synth().loadOrgPreset(&f, 0);
    }
    // The log lines an import writes.
    std::string importLog(const std::string& preset) {
        // Logging is switched on just for the capture. The import is checked with EXPECT_TRUE
        // because ASSERT_TRUE cannot be used in a function that returns a string, and because the
        // capture has to be ended and logging silenced again even when the import fails.
        morv::setLogQuiet(false);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(import(preset));
        std::string log = testing::internal::GetCapturedStderr();
        morv::setLogQuiet(true);
        return log;
    }
    // Writes the current sound as an instrument file into 64 KiB of memory: the tag, the version
    // 302, then the instrument data. The buffer is cut to the written length, so two results can
    // be compared byte for byte without a tail of zeros.
    std::string saved() {
        std::string bytes(1 << 16, '\0');
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_TRUE(f.writeItem("mMRV") && f.writeInt(302) && engine->libraryHost().writeInstrument(f));
        bytes.resize(f.position());
        return bytes;
    }
    // Effect values are addressed by one number: the sub-effect above bit 12, the index below it.
    // Sub-effect 2 with index 3 gives 8195, and an index of 4096 or more would run into the
    // sub-effect's bits. The host is that of the pair now in rrprog, so this reads the sound
    // imported last.
    float fx(int sub, int index) { return synth().effectHost(synth().rrprog)->getValue((sub << 12) | index); }

    // Declared before the engine, so the folder exists before the engine is constructed and goes
    // away after it.
    TempDir dir;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

// ---------------------------------------------------------------- recognition

TEST_F(LegacyImport, OnlyAPresetWithTheWholeLayoutIsTaken) {
    const Program program = legacytest::playingProgram("Brass");
    struct Case {
        const char* what;
        std::string bytes;
        morv::LegacyPresetKind kind;
    };
    const std::string good = legacytest::presetFile(program, 30);
    // A whole preset is 64 header bytes plus a 6528-byte program: 32 for the name, 5120 for 1280
    // floats, 992 single bytes and 384 unread ones. One byte less is already refused, even though
    // it is missing from the unread part. Version 200 is stored as a byte that a signed char would
    // show as -56, so it passes only when read as unsigned. The "mMRV" case is longer than a
    // preset, so its size alone cannot rule it out.
    const Case cases[] = {
        {"version 30", good, morv::LegacyPresetKind::kPreset},
        {"version 200", legacytest::presetFile(program, 200), morv::LegacyPresetKind::kPreset},
        {"version 29", legacytest::presetFile(program, 29), morv::LegacyPresetKind::kRefused},
        {"program of parameters", legacytest::presetFile(program, 30, "FxCk"), morv::LegacyPresetKind::kRefused},
        {"bank of chunks", legacytest::presetFile(program, 30, "FBCh"), morv::LegacyPresetKind::kRefused},
        {"cut in the program", good.substr(0, 3000), morv::LegacyPresetKind::kRefused},
        {"cut in the unused tail", good.substr(0, good.size() - 1), morv::LegacyPresetKind::kRefused},
        {"instrument file", "mMRV" + std::string(6600, '\0'), morv::LegacyPresetKind::kOther},
        {"empty", "", morv::LegacyPresetKind::kOther},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "case.fxp";
        libtest::writeBytes(file, c.bytes);
        // A new string per case, so a reason left by an earlier refusal cannot satisfy the check
        // below. A reason is demanded for kRefused alone, since a kOther file is not a damaged
        // preset but something else.
        std::string why;
        EXPECT_EQ(morv::classifyLegacyPreset(file, &why), c.kind) << c.what;
        EXPECT_EQ(morv::isMORVOrgPreset(file), c.kind == morv::LegacyPresetKind::kPreset) << c.what;
        if (c.kind == morv::LegacyPresetKind::kRefused) {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

TEST_F(LegacyImport, VersionBelow30IsRefusedAndThirtyLoadsWithItsName) {
    // A marker value that neither a new instrument (0.5) nor the test program (0.625) has. If the
    // refused import touched the sound, the value, the pair or the still empty name would show it.
    synth().setValue(16, 0.33f);
    const int pair = synth().rrprog;
    EXPECT_FALSE(import(legacytest::presetFile(legacytest::playingProgram("Too Old"), 29)));
    EXPECT_EQ(synth().rrprog, pair);
    EXPECT_EQ(synth().getValue(16), 0.33f);
    EXPECT_STREQ(synth().m_Name, "");

    EXPECT_TRUE(import(legacytest::presetFile(legacytest::playingProgram("Brass Section"), 30)));
    EXPECT_STREQ(synth().m_Name, "Brass Section");
    EXPECT_NE(synth().rrprog, pair);  // built in the other buffer pair, then switched
    EXPECT_EQ(synth().timbralMode, 0);
    EXPECT_FLOAT_EQ(synth().getValue(16), 80.0f / 128.0f);
    EXPECT_FLOAT_EQ(synth().getTimbreValue(1, 16), 80.0f / 128.0f);  // timbre B: the same program
}

// ---------------------------------------------------------------- conversion

TEST_F(LegacyImport, ValuesAreConvertedByTheirRules) {
    Program p = legacytest::playingProgram();
    struct Case {
        int position;
        float stored;
        int id;
        float expected;
    };
    // All rows go into one program and are imported once, so no two rows may share a position or a
    // resulting id. The position and the id differ where the old value moved: 162 feeds 264 and
    // 170 feeds 265. Worked example for 154: 80 / 100 = 0.8, less 0.5 is 0.3, divided by 2.6457512
    // is about 0.113, plus 0.5 is about 0.613. The row for 19 relies on the filter type 3 that
    // playingProgram sets at 229, because type 6 would drop the shift to 0.
    const Case cases[] = {
        {153, 60.0f, 153, 60.0f / 96.0f},                          // coarse tunings / 96
        {324, 24.0f, 324, 24.0f / 96.0f},
        {181, 75.0f, 181, 0.75f},                                  // fine tunings / 100
        {154, 80.0f, 154, (0.8f - 0.5f) / 2.6457512f + 0.5f},      // oscillator fine tune
        {162, 20.0f, 264, 0.2f},                                   // ratio fine from position 162
        {170, 72.0f, 265, 0.75f},                                  // ratio coarse from position 170
        {186, 0.0f, 186, 0.029f},                                  // ADSR attack offset
        {194, 64.0f, 194, 0.5f + 0.088f},                          // ADSR decay offset
        {203, 127.0f, 203, 1.0f},                                  // held to 1
        {207, 200.0f, 207, 1.0f},
        {19, 63.5f, 19, 0.5f},                                     // filter shift / 127
        {146, 12.0f, 146, 0.25f},                                  // bend range / 48
        {17, 32.0f, 17, 0.25f},                                    // / 128
        {214, 0.0f, 214, 1.0f},                                    // LFO levels always full
        {271, 1.0f, 271, 0.0f},                                    // amplifier limiter off
        {152, 2.7f, 152, 2.0f},                                    // selections truncated
        {151, 0.4f, 151, 0.4f},
        {329, 16.0f, 329, 0.5f},                                   // sine raster knob from its raster
    };
    for (const Case& c : cases) p.at[c.position] = c.stored;
    ASSERT_TRUE(import(legacytest::presetFile(p)));
    for (const Case& c : cases) EXPECT_FLOAT_EQ(synth().getValue(c.id), c.expected) << "position " << c.position;
    // These values do not follow what the program stores: position 343 holds 0 yet the result is
    // 1, and the ids 2300, 2301 and 2311 lie beyond the 2272 old positions, so the import has to
    // set them itself.
    EXPECT_EQ(synth().getValue(343), 1.0f);
    for (int id : {2311, 2301, 2300}) EXPECT_EQ(synth().getValue(id), 0.0f) << id;
}

TEST_F(LegacyImport, VoicesAndMonoModeFollowOneRule) {
    struct Case {
        float voices, mono;
        float expectVoices, expectMono;
    };
    // Stored mono mode 1 forces a single voice and comes out as 4, even over four stored voices. A
    // stored voice count of 1 keeps one voice and turns mode 3 into 1. Zero voices become 8 unless
    // mode 1 applies, and mode 0 becomes 1. Mode 9 and infinity end as 4, and a NaN voice count is
    // treated like 0.
    const Case cases[] = {
        {0, 3, 8, 3}, {4, 1, 1, 4}, {1, 3, 1, 1}, {6, 0, 6, 1}, {0, 1, 1, 4}, {5, 9, 5, 4}, {kNaN, kInf, 8, 4},
    };
    for (const Case& c : cases) {
        Program p = legacytest::playingProgram();
        p.at[344] = c.voices;
        p.at[340] = c.mono;
        ASSERT_TRUE(import(legacytest::presetFile(p)));
        EXPECT_EQ(synth().getValue(344), c.expectVoices) << c.voices << "/" << c.mono;
        EXPECT_EQ(synth().getValue(340), c.expectMono) << c.voices << "/" << c.mono;
    }
}

// Two filters with the same stored shift of 100 but different types: type 6 at position 229 loses
// its shift, type 2 at 233 keeps it as 100 / 127. The first is checked in the part's cFLT_SHIFT
// too, so that the value shown and the one in the part agree.
TEST_F(LegacyImport, FilterShiftOfLadderTypesIsDropped) {
    Program p = legacytest::playingProgram();
    p.at[229] = 6.0f;
    p.at[19] = 100.0f;
    p.at[233] = 2.0f;
    p.at[35] = 100.0f;
    ASSERT_TRUE(import(legacytest::presetFile(p)));
    EXPECT_EQ(synth().getValue(19), 0.0f);
    EXPECT_EQ(synth().p[synth().rrprog].cFLT_SHIFT, 0.0f);
    EXPECT_FLOAT_EQ(synth().getValue(35), 100.0f / 127.0f);
}

// Current slots with a fixed destination: their count per destination, and the first ones.
std::vector<int> slotsOf(int destination) {
    // Slots are collected in ascending order, so element 0 is the slot a first old entry should
    // take and element 1 the slot for the second.
    std::vector<int> slots;
    for (int i = 0; i < CModMatrix::kSlots; ++i)
        if (CModMatrix::kSlotTable[i].destination == destination) slots.push_back(i);
    return slots;
}

TEST_F(LegacyImport, OldMatrixSlotsTakeTheFirstFreeSlotOfTheirDestination) {
    // The expectations below rest on these counts: two slots for destination 0 make the third
    // pitch entry the one too many, and the single slots of 78 and 14 are read by index. When the
    // slot table changes, these lines show it before the transfer itself is suspected.
    for (int d : {13, 22, 41, 87}) EXPECT_EQ(slotsOf(d).size(), 3u) << d;
    for (int d : {0, 1, 3, 5, 6, 7, 17, 57, 82, 89}) EXPECT_EQ(slotsOf(d).size(), 2u) << d;
    for (int d : {2, 14, 25, 58, 78, 83, 88}) EXPECT_EQ(slotsOf(d).size(), 1u) << d;

    Program p = legacytest::playingProgram();
    struct Old {
        float amount, source, destination;
    };
    // Amounts run from 0 to 128 with 64 as the neutral middle, and are divided by 128 on import:
    // 96 gives 0.75, 32 gives 0.25, 64 gives 0.5. A current slot at 0.5 therefore counts as
    // unused, which is how the entries that must not be transferred are checked. The NaN amount
    // for destination 14 has to end at 0.5 too.
    const Old old[] = {
        {96, 3, 0},     // pitch: first slot
        {32, 15, 0},    // pitch: second slot, source 15 becomes 21
        {100, 4, 0},    // pitch: none left
        {64, 5, 13},    // amount 64: not transferred
        {0, 0, 13},     // no source: nothing
        {128, 6, 78},   // LFO 1 level
        {10, 2, 45},    // no slot for it
        {10, 2, 55},    // dropped silently
        {10, 99, 13},   // no such source
        {10, 2, -4},    // no such destination
        {10, 2, 90},
        {kNaN, 2, 14},
    };
    // An old slot is spread over three runs of positions: amount from 36, source from 65,
    // destination from 85. Writing twelve entries also replaces the volume modulation that
    // playingProgram puts in slot 0, so it cannot take part in the result. The bound has to match
    // the length of the table above.
    for (int k = 0; k < 12; ++k) {
        p.at[36 + k] = old[k].amount;
        p.at[65 + k] = old[k].source;
        p.at[85 + k] = old[k].destination;
    }
    const std::string log = importLog(legacytest::presetFile(p));

    const std::vector<int> pitch = slotsOf(0);
    CEngineMORV& s = synth();
    // A current slot's source is read at 2700 plus its index and its amount at 2500 plus its
    // index.
    EXPECT_EQ(s.getValue(2700 + pitch[0]), 3.0f);
    EXPECT_FLOAT_EQ(s.getValue(2500 + pitch[0]), 0.75f);
    EXPECT_EQ(s.getValue(2700 + pitch[1]), 21.0f);
    EXPECT_FLOAT_EQ(s.getValue(2500 + pitch[1]), 0.25f);
    const int lfoLevel = slotsOf(78)[0];
    EXPECT_EQ(s.getValue(2700 + lfoLevel), 6.0f);
    EXPECT_EQ(s.getValue(2500 + lfoLevel), 1.0f);
    for (int slot : slotsOf(13)) EXPECT_EQ(s.getValue(2500 + slot), 0.5f) << slot;  // nothing moved in
    EXPECT_EQ(s.getValue(2500 + slotsOf(14)[0]), 0.5f);

    // Messages are matched by fragments, so rewording them in the importer breaks these checks.
    // Destination 55 is the counterpart to 45: both find no slot, but 55 must leave no message.
    EXPECT_NE(log.find("too many kDST_PITCH"), std::string::npos) << log;
    EXPECT_NE(log.find("kMX_LFO1_LEVEL used"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid destination 45"), std::string::npos) << log;
    EXPECT_EQ(log.find("invalid destination 55"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid source 99"), std::string::npos) << log;
}

TEST_F(LegacyImport, EffectSettingsReachTheTimbresEffectHost) {
    Program p = legacytest::playingProgram();
    auto& a = p.at;
    a[316] = 1;     // delay on
    a[289] = 127;   // dry/wet
    a[291] = 0;     // free delay times
    a[286] = 127;
    a[288] = 63.5f;
    a[278] = 1;     // chorus, not phaser
    a[317] = 1;
    a[284] = 127;
    a[280] = 127;
    a[315] = 1;     // distortion on
    a[296] = 127;
    ASSERT_TRUE(import(legacytest::presetFile(p)));
    // Full scale is not 1 for all of these settings: the dry/wet value 127 arrives as 127 / 254 =
    // 0.5, while the distortion's 127 arrives as 1. A free delay time goes through a square root,
    // so 127 becomes 0.99 / sqrt(11.92), about 0.287. Position 278 picks chorus or phaser, and the
    // one not picked has to be off.
    EXPECT_EQ(fx(CIEffect::kSubDelay, 0), 1.0f);
    EXPECT_FLOAT_EQ(fx(CIEffect::kSubDelay, 2), 127.0f / 254.0f);
    EXPECT_FLOAT_EQ(fx(CIEffect::kSubDelay, 3), std::sqrt(0.99f * 0.99f / 11.92f));
    EXPECT_FLOAT_EQ(fx(CIEffect::kSubDelay, 5), 0.5f);
    EXPECT_EQ(fx(CIEffect::kSubChorus, 0), 1.0f);
    EXPECT_EQ(fx(CIEffect::kSubPhaser, 0), 0.0f);
    EXPECT_FLOAT_EQ(fx(CIEffect::kSubChorus, 1), 0.5f);
    EXPECT_EQ(fx(CIEffect::kSubChorus, 6), 1.0f);
    EXPECT_EQ(fx(CIEffect::kSubEqualizer, 0), 0.0f);
    EXPECT_EQ(fx(CIEffect::kSubEqualizer, 3), 0.5f);
    EXPECT_EQ(fx(CIEffect::kSubDistortion, 0), 1.0f);
    EXPECT_EQ(fx(CIEffect::kSubDistortion, 2), 1.0f);

    // Synced delay: the left time from the table of note values.
    a[291] = 10;
    a[286] = 127;  // index 10 of the table: 10
    a[278] = 0;    // the phaser this time
    // Because a refers to p.at, this second import differs from the first in just the positions
    // set since. A nonzero 291 selects the synced times, so the same 127 at 286 now gives 10 / 19,
    // about 0.526. The phaser coming on must also switch off the chorus left by the first import.
    ASSERT_TRUE(import(legacytest::presetFile(p)));
    EXPECT_FLOAT_EQ(fx(CIEffect::kSubDelay, 3), 10.0f / 19.0f);
    EXPECT_EQ(fx(CIEffect::kSubChorus, 0), 0.0f);
    EXPECT_EQ(fx(CIEffect::kSubPhaser, 0), 1.0f);
}

// ---------------------------------------------------------------- damage and playing

TEST_F(LegacyImport, HostileValuesAreHeldToTheirRanges) {
    Program p = legacytest::playingProgram();
    // Beside NaN and the infinities, 3.0e9 is finite but beyond a 32-bit int (2147483647), so
    // converting it without a range check would be undefined behaviour. 1.0e30 does the same on a
    // far larger scale.
    const float hostile[] = {kNaN, kInf, -kInf, 3.0e9f, -3.0e9f, 1.0e30f};
    for (int i = 0; i < 2272; ++i) {
        if (Program::isByte(i)) {
            // The three positions left out below keep the routing from playingProgram: oscillator
            // 1 into the mixer, the mixer into the filter, the filter into the amplifier. Without
            // that chain the damaged values might never reach the output, and the check for finite
            // samples would prove little.
            p.at[i] = 255.0f;  // 255/127: above 1
        } else if (i != 255 && i != 250 && i != 242) {
            p.at[i] = hostile[i % 6];
        }
    }
    ASSERT_TRUE(import(legacytest::presetFile(p)));
    // Fetched after the import, since that has switched to the other pair. The stored byte 255
    // would be about 2.008 when divided by 127, hence the expected limit of 1 for the custom
    // curves.
    const sPart& part = synth().p[synth().rrprog];
    EXPECT_EQ(part.cAFSPARAM_A[3], 1.0f);
    EXPECT_EQ(part.cOSC1_CUSTOM[3], 1.0f);
    EXPECT_EQ(part.cSHAPE_CUSTOM[3], 1.0f);
    EXPECT_GE(part.cENV_SEGMENTS, 1);
    EXPECT_LE(part.cENV_SEGMENTS, 64);
    EXPECT_TRUE(std::isfinite(part.cENV_LOOP));
    for (int id = 0; id < 400; ++id) EXPECT_TRUE(std::isfinite(synth().getValue(id))) << id;

    // It plays, finitely, and survives a save and reload.
    engine->noteOn(0, 60, 100);
    std::vector<float> l(4096), r(4096);
    engine->renderHostBuffer(l.data(), r.data(), 4096);
    for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    EXPECT_FALSE(saved().empty());
}

// Plays one note and returns the level of its second half, leaving out the start of the sound. The
// squares of both channels are added but divided by the frames alone, so a constant 0.5 on both
// sides gives about 0.707. The result is -1 for any non-finite sample in that half, because an
// infinite sum would otherwise pass a "greater than" check. The note is left held.
double level(CEngine& e) {
    e.noteOn(0, 60, 100);
    const size_t frames = 8192;
    std::vector<float> l(frames), r(frames);
    // Renders in steps of kBlockFrames, so the frame count has to be a multiple of it. Otherwise
    // the last step would write past the end of both vectors.
    for (size_t i = 0; i < frames; i += kBlockFrames) e.renderHostBuffer(&l[i], &r[i], kBlockFrames);
    double sum = 0.0;
    for (size_t i = frames / 2; i < frames; ++i) {
        if (!std::isfinite(l[i]) || !std::isfinite(r[i])) return -1.0;
        sum += double(l[i]) * l[i] + double(r[i]) * r[i];
    }
    return std::sqrt(sum / double(frames / 2));
}

TEST_F(LegacyImport, ALegacySoundPlaysAndSurvivesSaveAndReload) {
    ASSERT_TRUE(import(legacytest::presetFile(legacytest::playingProgram())));
    // Saved before level() plays a note, so that playing cannot influence the bytes compared
    // below.
    const std::string first = saved();
    EXPECT_GT(level(*engine), 1e-3);

    // Reloaded from its instrument file, the second save is the first byte for byte.
    auto other = std::make_unique<CEngine>();
    other->m_MORV.newInstrument();
    std::string bytes = first;
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Tag, version and instrument are read in the order saved() wrote them. The second save has to
    // use the same 302, or the files would already differ in their version.
    ASSERT_TRUE(f.takeItem("mMRV"));
    const int version = f.readInt();
    ASSERT_TRUE(other->libraryHost().readInstrument(f, version, InstrumentLibraryHost::Target::Sound));
    std::string second(1 << 16, '\0');
    CUFile o;
    o.setMemory(second.data(), static_cast<unsigned>(second.size()));
    ASSERT_TRUE(o.writeItem("mMRV") && o.writeInt(302) && other->libraryHost().writeInstrument(o));
    second.resize(o.position());
    // A result equal to the full length means that no difference was found.
    EXPECT_EQ(soundtest::firstDifference(first, second), first.size());
    EXPECT_GT(level(*other), 1e-3);
}

TEST_F(LegacyImport, OneFileImportsTheSameWhateverWasLoadedBefore) {
    const std::string preset = legacytest::presetFile(legacytest::playingProgram());
    ASSERT_TRUE(import(preset));
    // The reference comes from an engine that has held nothing but a new instrument before this
    // import.
    const std::string fromNew = saved();

    // Values the old program lacks, changed in both pairs before the import.
    for (int pair = 0; pair < 2; ++pair) {
        for (int id : {345, 2400, 2417, 2422, 2442, 296}) synth().setTimbreValue(0, id, 1.0f);
        for (int i = 80; i < 104; ++i) synth().setMXValue(2500 + i, 0.9f, 3, synth().getValue(2900 + i));
        synth().p[synth().rrprog].cSHAPE_CUSTOM[5] = 0.7f;
        synth().effectHost(synth().rrprog)->setValue((CIEffect::kSubReverb << 12) | 0, 1.0f);
        synth().seamlessSwitch();
    }
    ASSERT_TRUE(import(preset));
    const std::string again = saved();
    EXPECT_EQ(soundtest::firstDifference(fromNew, again), fromNew.size());
}

// ---------------------------------------------------------------- the library's paths

TEST_F(LegacyImport, EveryLoadOfTheLibraryTakesALegacyPreset) {
    CInstrumentLibrary& lib = engine->library();
    Program p = legacytest::playingProgram("Old Strings");
    // 32 / 128 = 0.25, while a new instrument has 0.5 here, so a load that reports success without
    // doing anything is noticed.
    p.at[16] = 32.0f;
    libtest::writeBytes(instruments() / "User" / "Old #005.fxp", legacytest::presetFile(p));
    libtest::writeBytes(instruments() / "User" / "Broken.fxp", legacytest::presetFile(p, 29));
    // Has to follow the writing of both files, so that the loads by name, step and program number
    // can find them in the library's list.
    lib.loadAllPresets();

    struct Case {
        const char* what;
        std::function<bool()> load;
        int timbre;  // the timbre that gets the program
    };
    const fs::path url = instruments() / "User" / "Old #005.fxp";
    const Case cases[] = {
        {"browse", [&] { return lib.loadInstrumentFromURL(url, false); }, 0},
        {"import", [&] { return lib.loadInstrumentFromURL(url, true); }, 0},
        {"twin by name", [&] { return lib.loadInstrument("User/Old #005"); }, 0},
        {"step", [&] { return lib.loadNextInstrument(); }, 0},
        {"program change", [&] { return lib.selectMIDIProgram(4); }, 0},
        {"into timbre B", [&] { return lib.loadInstrumentFromURL4TimbreB(url); }, 1},
    };
    for (const Case& c : cases) {
        // Puts back the default sound and clears the name and program number left by the previous
        // case, so a case cannot pass on what an earlier one loaded.
        engine->m_MORV.newInstrument();
        lib.presetName = "elsewhere";
        lib.lastMIDIProgramChange = -1;
        ASSERT_TRUE(c.load()) << c.what;
        EXPECT_FLOAT_EQ(synth().getTimbreValue(c.timbre, 16), 0.25f) << c.what;
        EXPECT_STREQ(synth().m_Name, "Old Strings") << c.what;
    }
    // Rests on the timbre B load being the last case in the table.
    EXPECT_EQ(lib.presetNameB, "Old #005");

    // A preset of the old format that is not whole or too old is refused and nothing changes.
    engine->m_MORV.newInstrument();
    lib.presetName = "kept";
    EXPECT_FALSE(lib.loadInstrumentFromURL(instruments() / "User" / "Broken.fxp", true));
    EXPECT_EQ(lib.presetName, "kept");
    EXPECT_FLOAT_EQ(synth().getValue(16), 0.5f);
}

// ---------------------------------------------------------------- banks

TEST_F(LegacyImport, BankSavesItsProgramsNumberedInItsOwnFolder) {
    std::vector<Program> programs;
    for (int i = 1; i <= 128; ++i)
        programs.push_back(legacytest::playingProgram(i == 3 || i == 7 ? "new program" : "Sound " + std::to_string(i)));
    // The control character and both separators have to vanish from the file name, which leaves
    // "LeadOne". As a path, the slash would otherwise create a subfolder.
    programs[9].name = "\x01Lead/\\One";
    const fs::path file = dir.path() / "Old.vsb";
    libtest::writeBytes(file, legacytest::bankFile("My Bank", programs));

    // Programs 3 and 7 carry the name of an unused program and are skipped, so 128 - 2 = 126 are
    // saved. File numbers count saved programs, not positions in the bank: "Sound 4" becomes 003,
    // "Sound 8" becomes 006, and the tenth program becomes 008.
    EXPECT_EQ(engine->importLegacyBank(file), 126);
    const fs::path folder = instruments() / "Legacy Banks" / "My Bank";
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 126);
    for (const char* name : {"001 Sound 1.morv", "002 Sound 2.morv", "003 Sound 4.morv", "005 Sound 6.morv",
                             "006 Sound 8.morv", "008 LeadOne.morv", "126 Sound 128.morv"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(engine->presetName, "126 Sound 128");
    EXPECT_EQ(engine->presetFolder, "Legacy Banks/My Bank/");

    // A saved program loads back as an instrument.
    EXPECT_TRUE(engine->library().loadInstrument("Legacy Banks/My Bank/003 Sound 4"));
    EXPECT_FLOAT_EQ(synth().getValue(16), 80.0f / 128.0f);
}

// After an import the sound that plays is the one its names show: the last program saved, or
// the sound from before when the bank saved none. A save under the names shown must never
// write another sound over a saved program.
TEST_F(LegacyImport, BankEndsOnTheLastProgramSavedOrTheSoundBefore) {
    const auto program = [](const std::string& name, float cutoff) {
        Program p = legacytest::playingProgram(name);
        p.at[16] = cutoff;
        return p;
    };
    const Program alpha = program("Alpha", 40.0f), beta = program("Beta", 64.0f),
                  unused = program("new program", 100.0f);
    // Taking 100 bytes off the end cuts into the 384 unread bytes of Beta's record. All its values
    // are still there, but the record is not whole, so Alpha has to remain as the last program
    // saved.
    const std::string cutBeta = legacytest::bankFile("Cut", {alpha, beta});
    struct Case {
        const char* what;
        std::string bytes;
        int saved;
        const char* name;  // null: the sound from before
        float cutoff;
    };
    const Case cases[] = {
        {"unused programs after the last", legacytest::bankFile("Trailing", {alpha, beta, unused, unused}), 2,
         "002 Beta", 64.0f},
        {"a program cut short after the last", cutBeta.substr(0, cutBeta.size() - 100), 1, "001 Alpha", 40.0f},
        {"nothing but unused programs", legacytest::bankFile("Unused", {unused, unused}), 0, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        engine->m_MORV.newInstrument();
        CInstrumentLibrary& lib = engine->library();
        // Names and folder are set to something no import produces. With nothing saved, they have
        // to come back together with the cutoff read here, because the names and the sound must
        // keep describing the same thing.
        lib.presetName = lib.presetPrintName = "Before";
        lib.presetFolder = "Mine/";
        const float cutoffBefore = synth().getValue(16);
        const fs::path file = dir.path() / "bank.vsb";
        libtest::writeBytes(file, c.bytes);
        EXPECT_EQ(engine->importLegacyBank(file), c.saved) << c.what;
        if (c.name) {
            EXPECT_EQ(engine->presetName, c.name) << c.what;
            EXPECT_FLOAT_EQ(synth().getValue(16), c.cutoff / 128.0f) << c.what;
        } else {
            EXPECT_EQ(engine->presetName, "Before") << c.what;
            EXPECT_EQ(engine->presetFolder, "Mine/") << c.what;
            EXPECT_FLOAT_EQ(synth().getValue(16), cutoffBefore) << c.what;
        }
    }
}

TEST_F(LegacyImport, BankNamesNeverLeadOutOfTheBanksFolder) {
    struct Case {
        const char* what;
        std::string bank;
        int saved;
        const char* folder;
    };
    // The bank's name becomes a folder name, so steps upward, separators, control characters and
    // leading dots are removed. The Latin-1 byte e9 is turned into its UTF-8 form c3 a9. Where
    // nothing usable is left, no program is saved, rather than files landing directly in the banks
    // folder.
    const Case cases[] = {
        {"parent steps", "../../Escaped", 2, "Escaped"},
        {"separators and controls", "\x02Old\\Bank/1", 2, "OldBank1"},
        {"leading dots", "...hidden", 2, "hidden"},
        {"Latin-1", "Caf\xe9", 2, "Caf\xc3\xa9"},
        {"only dots", "..", 0, nullptr},
        {"empty", "", 0, nullptr},
        {"only slashes", "///", 0, nullptr},
    };
    const std::vector<Program> two = {legacytest::playingProgram("One"), legacytest::playingProgram("Two")};
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "bank.vsb";
        libtest::writeBytes(file, legacytest::bankFile(c.bank, two));
        EXPECT_EQ(engine->importLegacyBank(file), c.saved) << c.what;
        if (c.folder) {
            EXPECT_TRUE(fs::exists(instruments() / "Legacy Banks" / c.folder / "002 Two.morv")) << c.what;
        }
    }
    // Nothing was written beside the banks folder.
    int outside = 0;
    // Runs once after all cases, so it also covers those that saved nothing. Just regular files
    // count, not folders. The bank file itself is written under dir.path(), which must not lie
    // inside the searched container.
    for (const auto& entry : fs::recursive_directory_iterator(dir.container()))
        if (entry.is_regular_file() && entry.path().string().find("/instruments/Legacy Banks/") == std::string::npos)
            ++outside;
    EXPECT_EQ(outside, 0);
}

TEST_F(LegacyImport, DamagedBanksSaveOnlyWholePrograms) {
    const std::vector<Program> three = {legacytest::playingProgram("A"), legacytest::playingProgram("B"),
                                        legacytest::playingProgram("C")};
    const std::string bank = legacytest::bankFile("Cut", three);
    const std::vector<Program> unused(2, legacytest::playingProgram("new program"));
    struct Case {
        const char* what;
        std::string bytes;
        int saved;
    };
    // A record counts from its first to its last of 6528 bytes. The first cut leaves 6428 bytes of
    // the third record, so two programs remain. The second leaves 3000 bytes of the first record,
    // so there is none. A program before the damage is still saved.
    const Case cases[] = {
        {"cut in the third program", bank.substr(0, bank.size() - 100), 2},
        {"cut in the first program", bank.substr(0, 1024 + 3000), 0},
        {"header only", bank.substr(0, 1024), 0},
        {"nothing but unused programs", legacytest::bankFile("Unused", unused), 0},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "damaged.vsb";
        libtest::writeBytes(file, c.bytes);
        EXPECT_EQ(engine->importLegacyBank(file), c.saved) << c.what;
    }
    // A bank that cannot be opened gives the same 0 as one without usable programs, so callers
    // cannot tell the two apart by the count.
    EXPECT_EQ(engine->importLegacyBank(dir.path() / "missing.vsb"), 0);
}

}  // namespace
