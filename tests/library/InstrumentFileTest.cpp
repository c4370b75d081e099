// Instrument files ".morv" and the sound container "MORV": layout, round trips of both
// timbres, the fallback of a sound without timbre B, the timbral settings, the buffer-pair
// switch, the single-timbre loads, and loads that must change nothing.
#include <gtest/gtest.h>

#include <string>

#include "SoundFileTestSupport.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace {

using soundtest::at;
using soundtest::firstDifference;
using soundtest::put;
using soundtest::SoundEngine;
using soundtest::tagAt;
using Target = InstrumentLibraryHost::Target;

// Offsets of a version-302 instrument file: header, then timbre A's three chunks.
constexpr size_t kSyntA = 16, kArpgA = kSyntA + 8820, kMfxpA = kArpgA + 394, kMfxpBytes = 304;
// Added up, timbre A's arpeggiator starts at 8836, its effects at 9230, the settings at 9534 and,
// 64 bytes later, timbre B's name at 9598. A change to one chunk size moves everything behind it.
constexpr size_t kSettings = kMfxpA + kMfxpBytes, kNameB = kSettings + 64;
constexpr int kCutoff = 16;     // filter 1 cutoff
constexpr int kArpOn = 0xD000;  // "Arp"

class InstrumentFile : public ::testing::Test {
  protected:
    // The two timbres get different cutoffs, 0.25 and 0.75, so a load that swaps them or copies
    // one over the other shows up in the value alone.
    void SetUp() override {
        a.engine->presetNameB = "Bass B";
        a.engine->presetFolderB = "User/";
        a.synth().setTimbreValue(0, kCutoff, 0.25f);
        a.synth().setTimbreValue(1, kCutoff, 0.75f);
    }
    // One engine writes and the other reads, so a value found in b after a load came out of the
    // file and was not left over from saving.
    SoundEngine a, b;
};

TEST_F(InstrumentFile, Version302LayoutIsTheHeaderTheContainerAndTheTwoNames) {
    a.synth().timbralMode = 1;
    a.synth().timbralSplitPoint = 48;
    a.synth().universeIdx = 4;
    a.engine->m_Clock.setTempo(133.0f);
    a.engine->m_Clock.setShuffle(0.25f);
    // The sum behind the size: 9598 bytes up to the names, two empty names of 5 bytes each (a
    // count and a terminator) and 9518 bytes for timbre B's three chunks make 19,126. With "Bass
    // B" and "User/" the file has 19,137.
    const std::string f = a.instrument();

    // 19,126 bytes with both names empty; each name adds its characters.
    ASSERT_EQ(f.size(), 19126 + std::string("Bass B").size() + std::string("User/").size());
    EXPECT_EQ(tagAt(f, 0), "mMRV");
    EXPECT_EQ(at<int32_t>(f, 4), 302);
    EXPECT_EQ(tagAt(f, 8), "MORV");
    EXPECT_EQ(at<int32_t>(f, 12), 0);
    EXPECT_EQ(tagAt(f, kSyntA), "SYNT");
    EXPECT_EQ(tagAt(f, kArpgA), "ARPG");
    EXPECT_EQ(tagAt(f, kMfxpA), "MFXP");
    EXPECT_EQ(at<int32_t>(f, kSettings), 1);
    EXPECT_EQ(at<int32_t>(f, kSettings + 4), 48);
    EXPECT_EQ(at<float>(f, kSettings + 8), 133.0f);
    EXPECT_EQ(at<float>(f, kSettings + 12), 0.25f);
    EXPECT_EQ(at<int32_t>(f, kSettings + 16), 4);
    // These eleven zero floats fill the settings: 20 bytes of used fields and 44 of zeros give the
    // 64 that kNameB counts on.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(at<float>(f, kSettings + 20 + 4 * i), 0.0f);
    // A name's count includes its terminating zero, so "Bass B" stores 7 and takes 4 + 7 = 11
    // bytes. The folder's count follows at 11, its text at 15, and after 4 + 6 more bytes timbre
    // B's first chunk starts at 21.
    EXPECT_EQ(at<int32_t>(f, kNameB), 7);
    EXPECT_EQ(std::string(f.data() + kNameB + 4), "Bass B");
    EXPECT_EQ(at<int32_t>(f, kNameB + 11), 6);
    EXPECT_EQ(std::string(f.data() + kNameB + 15), "User/");
    EXPECT_EQ(tagAt(f, kNameB + 21), "SYNT");
}

TEST_F(InstrumentFile, BothTimbresAndTheSettingsSurviveAndTheSecondSaveIsIdentical) {
    a.synth().m_Arpeggiator[1].iLength = 5;
    // The effect value is not read back by itself below. The byte comparison of the two saves is
    // what covers it.
    a.synth().effectHost(0)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kDryWet), 0.3f);
    a.synth().timbralMode = 3;
    a.synth().timbralSplitPoint = 50;
    a.engine->m_Clock.setTempo(90.0f);
    const std::string first = a.instrument();

    ASSERT_TRUE(b.read(first));
    EXPECT_EQ(b.synth().getTimbreValue(0, kCutoff), 0.25f);
    EXPECT_EQ(b.synth().getTimbreValue(1, kCutoff), 0.75f);
    // Arpeggiators are indexed by the pair's first index plus the timbre. The value written at
    // index 1 in a is therefore looked up relative to b's current pair, which the load has moved.
    EXPECT_EQ(b.synth().m_Arpeggiator[b.synth().rrprog + 1].iLength, 5);
    EXPECT_EQ(b.synth().timbralMode, 3);
    EXPECT_EQ(b.synth().timbralSplitPoint, 50);
    EXPECT_EQ(b.engine->m_Clock.m_fTempo, 90.0f);
    EXPECT_EQ(b.engine->presetNameB, "Bass B");
    EXPECT_EQ(b.engine->presetFolderB, "User/");

    const std::string second = b.instrument();
    EXPECT_EQ(second.size(), first.size());
    // Comparing the offset of the first difference with the length, instead of the strings
    // themselves, makes a failure print where the bytes part.
    EXPECT_EQ(firstDifference(second, first), first.size());
}

TEST_F(InstrumentFile, SoundWithoutTimbreBPlaysTimbreATwice) {
    a.engine->m_Clock.setTempo(150.0f);
    a.engine->m_Clock.setShuffle(0.5f);
    // The cut at 9598 keeps the settings with tempo 150 and shuffle 0.5 in the file. The load
    // still has to end at 120 and 0, so in a sound without timbre B the stored clock values do not
    // count.
    const std::string f = a.instrument().substr(0, kNameB);
    // Timbre B takes over the names that timbre A has in the reading engine, so these must be set
    // before the read.
    b.engine->presetName = "Lead";
    b.engine->presetFolder = "Factory/";
    ASSERT_TRUE(b.read(f));
    EXPECT_EQ(b.synth().getTimbreValue(0, kCutoff), 0.25f);
    EXPECT_EQ(b.synth().getTimbreValue(1, kCutoff), 0.25f);
    EXPECT_EQ(b.engine->presetNameB, "Lead");
    EXPECT_EQ(b.engine->presetFolderB, "Factory/");
    EXPECT_EQ(b.engine->m_Clock.m_fTempo, 120.0f);
    EXPECT_EQ(b.engine->m_Clock.m_fShuffle, 0.0f);
}

TEST_F(InstrumentFile, TimbralSettingsAreRepairedOnLoad) {
    struct Case {
        int storedMode, storedSplit, mode, split;
    };
    // Mode 2 becomes 3 and a negative mode becomes 0. A split of 0 turns into 60, while other
    // values are held to the range 0 to 127: 200 gives 127, and -1 gives 0 and not 60.
    const Case cases[] = {{0, 0, 0, 60}, {1, 61, 1, 61}, {2, 36, 3, 36}, {3, 200, 3, 127}, {-4, -1, 0, 0}};
    const std::string f = a.instrument();
    for (const Case& c : cases) {
        std::string bytes = f;
        put<int32_t>(bytes, kSettings, c.storedMode);
        put<int32_t>(bytes, kSettings + 4, c.storedSplit);
        ASSERT_TRUE(b.read(bytes));
        EXPECT_EQ(b.synth().timbralMode, c.mode) << c.storedMode;
        EXPECT_EQ(b.synth().timbralSplitPoint, c.split) << c.storedSplit;
    }
}

TEST_F(InstrumentFile, EachLoadFillsTheOtherPairAndSwitchesArpeggiatorsOff) {
    a.synth().m_Arpeggiator[0].setValue(kArpOn, 1.0f);
    a.synth().m_Arpeggiator[1].setValue(kArpOn, 1.0f);
    const std::string f = a.instrument();
    // rrprog is the first index of the current buffer pair, 0 for buffers 0 and 1 or 2 for buffers
    // 2 and 3. Starting from 0, the first load must fill 2 and 3, and the second must come back to
    // 0.
    ASSERT_EQ(b.synth().rrprog, 0);
    ASSERT_TRUE(b.read(f));
    EXPECT_EQ(b.synth().rrprog, 2);
    EXPECT_EQ(b.synth().m_Arpeggiator[2].getValue(kArpOn), 0.0f);
    EXPECT_EQ(b.synth().m_Arpeggiator[3].getValue(kArpOn), 0.0f);
    EXPECT_EQ(b.synth().iparam[2][kCutoff], 0.25f);
    ASSERT_TRUE(b.read(f));
    EXPECT_EQ(b.synth().rrprog, 0);
}

TEST_F(InstrumentFile, NewSoundIsCompleteBeforeItsPairBecomesCurrent) {
    CEngineMORV& s = b.synth();
    // A voice of the sounding pair, and one left from the sound before last on the other.
    s.vi[5].cTIMBRE = 0;
    // A counter of 0 stands for a voice still sounding. Both voices start that way, so a changed
    // counter afterwards is the work of the load.
    s.iVSVoiceMuteCounter[5] = 0;
    s.vi[6].cTIMBRE = 2;
    s.iVSVoiceMuteCounter[6] = 0;
    std::string bytes = a.instrument();
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    // loadSound starts at the container, so the file tag and the version, 8 bytes together, are
    // read off first.
    f.takeItem("mMRV");
    const int version = f.readInt();
    // Both start at -1, values the load does not produce, so a callback that is not called fails
    // the checks below.
    int pairAtSwitch = -1;
    float cutoffAtSwitch = -1.0f;
    CEngineMORV::TimbreBNames names;
    // The callback runs when the new buffers are full but rrprog still names the old pair. Index 3
    // is timbre B of the new pair, the last part to be read from the file.
    ASSERT_TRUE(s.loadSound(f, version, names, [&] {
        pairAtSwitch = s.rrprog;
        cutoffAtSwitch = s.iparam[3][kCutoff];
    }));
    EXPECT_EQ(pairAtSwitch, 0);
    EXPECT_EQ(cutoffAtSwitch, 0.75f);        // timbre B of the new pair was filled before the switch
    EXPECT_EQ(s.iVSVoiceMuteCounter[5], 0);  // rings on
    EXPECT_EQ(s.iVSVoiceMuteCounter[6], CEngineMORV::kVoiceSilent);  // cut before its part changed
    EXPECT_TRUE(names.stored);
    EXPECT_EQ(names.name, "Bass B");
}

TEST_F(InstrumentFile, SingleTimbreLoadsStayInTheCurrentPair) {
    // Timbres start at 0.5, unlike either cutoff in the file, so it is visible which one was
    // loaded and from which timbre of the file.
    b.synth().setTimbreValue(0, kCutoff, 0.5f);
    b.synth().setTimbreValue(1, kCutoff, 0.5f);
    const std::string f = a.instrument();
    ASSERT_TRUE(b.read(f, Target::TimbreB));
    EXPECT_EQ(b.synth().rrprog, 0);
    EXPECT_EQ(b.synth().getTimbreValue(1, kCutoff), 0.25f);  // the file's timbre A
    EXPECT_EQ(b.synth().getTimbreValue(0, kCutoff), 0.5f);
    ASSERT_TRUE(b.read(f, Target::TimbreA));
    EXPECT_EQ(b.synth().rrprog, 0);
    EXPECT_EQ(b.synth().getTimbreValue(0, kCutoff), 0.25f);
}

TEST_F(InstrumentFile, DamagedFileChangesNothing) {
    const std::string f = a.instrument();
    std::string legacy = f;
    // Only the version number inside timbre A's synth chunk changes here. The chunk keeps its full
    // length, so the refusal cannot come from missing bytes.
    put<int32_t>(legacy, kSyntA + 4, 100);
    std::string badName = f;
    put<int32_t>(badName, kNameB, -5);
    std::string foreign = f;
    std::memcpy(foreign.data() + 8, "MORX", 4);
    std::string noArpeggiator = f;
    std::memcpy(noArpeggiator.data() + kArpgA, "XXXX", 4);
    // Which loads each damage breaks: the whole sound always, the single-timbre loads only
    // when it lies in the container's first timbre.
    struct Case {
        const char* what;
        std::string bytes;
        bool inFirstTimbre;
    };
    const Case cases[] = {
        {"cut in timbre A's synth chunk", f.substr(0, kSyntA + 3000), true},
        {"cut in timbre A's arpeggiator", f.substr(0, kArpgA + 100), true},
        {"cut in timbre A's effects", f.substr(0, kMfxpA + 100), true},
        {"cut in the settings", f.substr(0, kSettings + 20), false},
        {"cut after timbre B's name", f.substr(0, kNameB + 11), false},
        {"cut in timbre B's synth chunk", f.substr(0, kNameB + 21 + 5000), false},
        {"cut in timbre B's effects", f.substr(0, f.size() - 10), false},
        {"synth chunk of the first layout", legacy, true},
        {"name longer than the file", badName, false},
        {"foreign container", foreign, true},
        {"arpeggiator missing", noArpeggiator, true},
    };
    // The same engine goes through all the cases without a reset. That works because a refused
    // load leaves the pair, the cutoff, the sounding voice and the name as they are, which is what
    // each round checks.
    CEngineMORV& s = b.synth();
    s.setTimbreValue(0, kCutoff, 0.5f);
    s.iVSVoiceMuteCounter[5] = 0;
    b.engine->presetNameB = "kept";
    for (const Case& c : cases) {
        for (Target target : {Target::Sound, Target::TimbreA}) {
            // Damage behind the first timbre is not tried with a timbre A load, which has no need
            // to read that far and so need not fail.
            if (target == Target::TimbreA && !c.inFirstTimbre) continue;
            EXPECT_FALSE(b.read(c.bytes, target)) << c.what;
            EXPECT_EQ(s.rrprog, 0) << c.what;
            EXPECT_EQ(s.getTimbreValue(0, kCutoff), 0.5f) << c.what;
            EXPECT_EQ(s.iVSVoiceMuteCounter[5], 0) << c.what;
            EXPECT_EQ(b.engine->presetNameB, "kept") << c.what;
        }
    }
}

// The library loads and saves real sounds through the engine.
TEST(InstrumentLibraryWithEngine, SavesAndLoadsRealSounds) {
    morv::setLogQuiet(true);
    TempDir dir;
    SoundEngine a, b;
    // Each library is tied to its engine's host in both directions: it gets the host here, and the
    // host gets the library below.
    CInstrumentLibrary libA(a.host), libB(b.host);
    a.host.setInstrumentLibrary(&libA);
    b.host.setInstrumentLibrary(&libB);
    a.synth().setTimbreValue(1, kCutoff, 0.625f);
    libA.presetNameB = "Other";
    libA.presetFolder = "User/";
    ASSERT_TRUE(libA.saveInstrument("Deep"));
    const auto file = CInstrumentLibrary::instrumentsFolder() / "User" / "Deep.morv";
    ASSERT_TRUE(std::filesystem::exists(file));

    ASSERT_TRUE(libB.loadInstrumentFromURL(file, false));
    EXPECT_EQ(libB.presetName, "Deep");
    // The first name comes from the file's own name, but timbre B's name is stored inside the
    // sound, so it arrives as "Other" although the file is called "Deep".
    EXPECT_EQ(libB.presetNameB, "Other");
    EXPECT_EQ(b.synth().getTimbreValue(1, kCutoff), 0.625f);
    morv::setLogQuiet(false);
}

}  // namespace
