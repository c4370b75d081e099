// The modulation matrix: transfer curves with their depths and texts, the generated routing
// tables, the slot layout, the slot ids of the synth, filling empty slots, the envelope test,
// and slot selections that arrive out of range from files and hosts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/CEngineMORV.h"
#include "engine/CModMatrix.h"
#include "engine/sVoiceI.h"

namespace {

using M = CModMatrix;
// Stands in for whichever side of a route is not used: a pair that only scales has its add index
// here, and a pair that only adds has its scale index here. Both sides here together mean the slot
// is off.
constexpr int kSink = VI::cMX_DESTWASTE_I;

// One call of one curve, with the depth it must return and the exact text it must write.
struct CurveCase {
    const char* name;
    M::MXFunc curve;
    float x;  // amount * 128
    // Worked from x: at 100 the standard curve gives (100 - 64) / 64 = 0.5625, and the cutoff
    // curve gives the square of that, 0.31640625, with the sign kept below the middle. The pitch
    // rows are octaves times 0.0625, so one octave and four semitones is (1 + 4/12) * 0.0625.
    double depth;
    // Compared character by character, so padding and trailing blanks count. For cutoff at 100 the
    // text follows the depth: 0.31640625 * 8 octaves = 2.53125, which is 2 octaves, 6 semitones
    // and 37 cents, or "+2:06:37".
    const char* text;
};

// x = 64 is amount 0.5 (no modulation), 128 amount 1.0, 28 and 100 the same distance on
// either side of the middle, 65 one step up.
const CurveCase kCurveCases[] = {
    {"standard middle", &M::fMXStandard, 64, 1e-12, "+0.00"},
    {"standard full", &M::fMXStandard, 128, 1.0, "+1.00"},
    {"standard 100", &M::fMXStandard, 100, 0.5625, "+0.56"},
    {"standard 28", &M::fMXStandard, 28, -0.5625, "-0.56"},
    {"standard half", &M::fMXStandardHalf, 128, 0.5, "+1.00"},
    {"spectrum 28", &M::fMXSpektrum, 28, -0.31640625, "-0.3164"},
    {"spectrum full", &M::fMXSpektrum, 128, 1.0, "+1.0000"},
    {"key standard full", &M::fMXPitchStandard, 128, 4.0, "+0.25/Oct"},
    {"key standard middle", &M::fMXPitchStandard, 64, 1e-12, "+0.00/Oct"},
    {"unipolar level full", &M::fMXUnipolarLevel, 128, 1.0, "+60.0 dB"},
    {"key level full", &M::fMXBipolarLevel, 128, 4.0, "+15.0 dB/Oct"},
    {"unipolar time full", &M::fMXUnipolarTime, 128, 1.0, "131072.00 x"},
    {"unipolar time none", &M::fMXUnipolarTime, 0, -1.0, "0.000008 x"},
    {"unipolar time middle", &M::fMXUnipolarTime, 64, 1e-12, "    1.00 x"},
    {"key time full", &M::fMXBipolarTime, 128, 1.0, "19.03 x/Oct"},
    {"random time 28", &M::fMXBipolarTimeAlt, 28, 0.31640625, "56.25 "},
    {"fm full", &M::fMXFM, 128, 1.0, "+16.00"},
    {"key fm full", &M::fMXPitchFM, 128, 4.0, "+4.00/Oct"},
    {"pitch middle", &M::fMXPitch, 64, 1e-12, "+0:00:00"},
    {"pitch one step", &M::fMXPitch, 65, 0.0625 / 1200.0, "+0:00:01"},
    {"pitch 100", &M::fMXPitch, 100, (1.0 + 4.0 / 12.0) * 0.0625, "+1:04:00"},
    {"pitch 28", &M::fMXPitch, 28, -(1.0 + 4.0 / 12.0) * 0.0625, "-1:04:00"},
    {"pitch full", &M::fMXPitch, 128, 10.0 * 0.0625, "+10:00:00"},
    {"pitch 20 steps", &M::fMXPitch, 84, 70.0 / 1200.0 * 0.0625, "+0:00:70"},
    {"key pitch middle", &M::fMXPitchPitch, 64, 1e-12, "+0:00:00/Oct"},
    {"key pitch one step", &M::fMXPitchPitch, 65, 1.0 / 2400.0, "+00:00:005/Oct"},
    {"key pitch one step down", &M::fMXPitchPitch, 63, -1.0 / 2400.0, "-00:00:005/Oct"},
    {"key pitch 100", &M::fMXPitchPitch, 100, 4.0 / 12.0, "+0:04:00/Oct"},
    {"key pitch 101 (odd)", &M::fMXPitchPitch, 101, 4.0 / 12.0 + 50.0 / 1200.0, "+0:04:50/Oct"},
    {"key pitch 28", &M::fMXPitchPitch, 28, -4.0 / 12.0, "-0:04:00/Oct"},
    {"key pitch full", &M::fMXPitchPitch, 128, 2.0, "+2:00:00/Oct"},
    {"cutoff full", &M::fMXCutoff, 128, 1.0, "+8:00:00"},
    {"cutoff 100", &M::fMXCutoff, 100, 0.31640625, "+2:06:37"},
    {"cutoff 28", &M::fMXCutoff, 28, -0.31640625, "-2:06:37"},
    {"key cutoff full", &M::fMXPitchCutoff, 128, 2.4, "+2:00:00/Oct"},
    {"key cutoff 100", &M::fMXPitchCutoff, 100, 0.759375, "+0:07:59/Oct"},
};

TEST(ModMatrixCurves, DepthsAndTextsAtTheBoundaryAmounts) {
    for (const CurveCase& c : kCurveCases) {
        // Filled beforehand so that a curve that writes no text fails the comparison.
        char text[CIModule::kTextSize] = "untouched";
        M::sCurveOverride o;
        const float depth = c.curve(c.x, text, o);
        // The tolerance is relative with a tiny absolute part. For the middle rows it comes to
        // about 1e-13 around 1e-12, so a curve returning exactly 0 there fails: the middle must
        // give that tiny non-zero depth.
        EXPECT_NEAR(depth, c.depth, 1e-6 * std::fabs(c.depth) + 1e-13) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        // A null text pointer is a valid call that asks for the depth alone, and the two results
        // must be bit for bit equal.
        EXPECT_EQ(c.curve(c.x, nullptr, o), depth) << c.name << ": the depth does not depend on the text";
    }
}

TEST(ModMatrixCurves, OnlyTheUnipolarLevelSetsTheOffset) {
    // The first two get one call each; plain is reused for all the other curves, so a flag set by
    // one of them stays set and the first name reported is the one that set it.
    M::sCurveOverride up, down, plain;
    M::fMXUnipolarLevel(128, nullptr, up);
    EXPECT_TRUE(up.setOffset);
    EXPECT_FLOAT_EQ(up.offset, -1.0f);  // a source at its top leaves the level alone
    M::fMXUnipolarLevel(28, nullptr, down);
    // The flag is set for a negative depth too, so the offset of 0 is a value to store, not an
    // absence of one. Without it a slot going from positive to negative would keep its old -1.
    EXPECT_TRUE(down.setOffset);
    EXPECT_EQ(down.offset, 0.0f);
    for (const CurveCase& c : kCurveCases) {
        if (c.curve == &M::fMXUnipolarLevel) continue;
        c.curve(c.x, nullptr, plain);
        EXPECT_FALSE(plain.setOffset) << c.name;
        EXPECT_FALSE(plain.setSource) << c.name;
    }
}

// Pairs the tables must route as the rules say, the exceptions and the chosen open pairs.
struct RouteCase {
    const char* name;
    // Source number and destination number, the same numbers that the ids 2700 + slot and 2900 +
    // slot hold.
    int s, d;
    int source;  // field read
    // Voice record indices for the added and the scaled target. Usually one of them is kSink, but
    // a pair may use both, as MEG2*Vel on the volume does.
    int add, scale;
    float offset;
    M::MXFunc curve;
};
// The first row reads: source 5 on destination 22 takes its value from cADSR1_I, adds to nothing,
// scales cAMP_VOL, has offset 0 and uses the standard curve.
const RouteCase kRouteCases[] = {
    {"ADSR 1 on the volume", 5, 22, VI::cADSR1_I, kSink, VI::cAMP_VOL, 0, &M::fMXStandard},
    {"velocity on the volume", 3, 22, VI::cKB_VELOCITY_I, VI::cAMP_VOL_I, kSink, 0, &M::fMXUnipolarLevel},
    {"keytrack on the volume", 1, 22, VI::cKB_TRACK_I, VI::cAMP_VOL_I, kSink, 0, &M::fMXBipolarLevel},
    {"LFO on the volume", 9, 22, VI::cLFO1_I, kSink, VI::cAMP_VOL, 1, &M::fMXStandard},
    {"MEG2*Vel on the volume", 32, 22, VI::cEG2VV_I, VI::cAMP_VOL_I, VI::cAMP_VOL, 0, &M::fMXStandard},
    {"keytrack on filter 1 cutoff", 1, 13, VI::cKB_TRACK_S, VI::cFLT_CUTOFF, kSink, 0, &M::fMXPitchCutoff},
    {"velocity on formant 2 freq", 3, 32, VI::cKB_VELOCITY_S, VI::cFF2_FRQ, kSink, 0, &M::fMXCutoff},
    {"ADSR 1 on the master pitch", 5, 0, VI::cADSR1R_I, VI::cMASTER_FRQ_I, kSink, 0, &M::fMXPitch},
    {"pitch on oscillator 2 pitch", 2, 3, VI::cKB_PITCH_I, VI::cOSC2_FRQ_I, kSink, 0, &M::fMXPitchPitch},
    {"LFO on oscillator 2 FM", 9, 5, VI::cLFO1_I, kSink, VI::cOSC2_FMA, 1, &M::fMXFM},
    {"keytrack on oscillator 3 FM", 1, 7, VI::cKB_TRACK_I, VI::cOSC3_FMA, kSink, 0, &M::fMXPitchFM},
    {"velocity on ADSR 1 decay", 3, 59, VI::cKB_VELOCITY_I, VI::cEG1_DECAY_I, kSink, 0, &M::fMXUnipolarTime},
    {"key random on ADSR 1 decay", 36, 59, VI::cKB_KEYRAND_I, VI::cEG1_DECAY_I, kSink, 0,
     &M::fMXBipolarTimeAlt},
    {"keytrack on all times", 1, 24, VI::cKB_TRACK_I, VI::cEGX_TIME_I, kSink, 0, &M::fMXBipolarTime},
    {"ADSR 1 on slot amount 11", 5, 45, VI::cADSR1_I, kSink, VI::cMX_AMOUNT11, 0, &M::fMXStandard},
    {"source 20 on filter 1 drive", 20, 16, VI::cSEQU_MODB, VI::cFLT_DRIVE_I, VI::cFLT_DRIVE, 0,
     &M::fMXUnipolarLevel},
    {"LFO4*Tmbr on the overdrive", 15, 77, VI::cLFO4_CC74, VI::cAMP_OVERDRIVE_I, VI::cAMP_OVERDRIVE, 1,
     &M::fMXStandard},
    {"velocity on waveguide detune", 3, 85, VI::cKB_VELOCITY_I, kSink, VI::cWG_DRUM_I, 0, &M::fMXStandard},
    {"LFO4*Tmbr on spectral detune", 15, 56, VI::cLFO4_CC74, VI::cOSC808_DETUNE, kSink, 1, &M::fMXStandard},
    {"keytrack on spectrum cutoff", 1, 57, VI::cKB_TRACK_I, VI::cOSC808_PM, kSink, 0, &M::fMXSpektrum},
    {"key alt on spectrum morph 2", 35, 84, VI::cKB_KEYALT_I, VI::cOSC808_PM2, kSink, 0, &M::fMXStandard},
    {"LFO on wavetable 1 position", 9, 93, VI::cLFO1_I, VI::cWT1_POS, kSink, 0, &M::fMXStandardHalf},
    {"LFO4*Tmbr on wavetable 2 FM", 15, 96, VI::cLFO4_CC74, kSink, VI::cWT2_FMA, 0, &M::fMXStandard},
    {"aftertouch on filter 2 resonance", 4, 42, VI::cKB_AFTRTOUCH_I, VI::cFLT2_RESON, kSink, 0,
     &M::fMXStandard},
    {"MEG 1 on filter 2 resonance", 27, 42, VI::cEG1_V_I, VI::cFLT2_RESON, kSink, 0, &M::fMXCutoff},
    {"keytrack on LFO 2 level", 1, 79, VI::cKB_TRACK_I, VI::cLFO2_LEVEL_I, kSink, 0, &M::fMXBipolarLevel},
    // pairs without a route of their own follow their destination's pattern
    {"source 20 on mixer level 1", 20, 8, VI::cSEQU_MODB, VI::cMIX1_LEVEL, kSink, 0, &M::fMXStandard},
    {"timbre on the volume", 37, 22, VI::cMIDI_CC74_I, VI::cAMP_VOL_I, kSink, 0, &M::fMXUnipolarLevel},
    {"off velocity on waveguide detune", 38, 85, VI::cKB_NOTEOFF_I, kSink, VI::cWG_DRUM_I, 0,
     &M::fMXStandard},
    {"ADSR1*MW on ADSR 1 attack", 39, 58, VI::cEG1_MW, VI::cEG1_ATTACK_I, kSink, 0, &M::fMXStandard},
    {"MEG 2 on wavetable 2 phase", 28, 95, VI::cEG2_V_I, VI::cWT2_PM, kSink, 0, &M::fMXStandard},
};

TEST(ModMatrixTables, RouteEachPairAsItsRuleSays) {
    for (const RouteCase& c : kRouteCases) {
        // This table is indexed source first, while the four below are indexed destination first:
        // for ADSR 1 on the volume that is [5][22] here and [22][5] there. Swapped indices would
        // still compile.
        EXPECT_EQ(M::iaMX_Source[c.s][c.d], c.source) << c.name;
        EXPECT_EQ(M::iaMX_ADest[c.d][c.s], c.add) << c.name;
        EXPECT_EQ(M::iaMX_MDest[c.d][c.s], c.scale) << c.name;
        EXPECT_EQ(M::faMX_Offset[c.d][c.s], c.offset) << c.name;
        EXPECT_EQ(M::faMX_Func[c.d][c.s], c.curve) << c.name;
    }
}

TEST(ModMatrixTables, EveryEntryIndexesTheVoiceRecord) {
    for (int d = 0; d < M::kDestinations; ++d) {
        for (int s = 0; s < M::kSources; ++s) {
            // All three are used as indices into the same record, so one bound serves them all,
            // and kSink has to lie within it as well.
            for (int index : {M::iaMX_Source[s][d], M::iaMX_ADest[d][s], M::iaMX_MDest[d][s]}) {
                ASSERT_GE(index, 0) << d << " " << s;
                ASSERT_LT(index, sVoiceI::kSlotCount) << d << " " << s;
            }
            // Every pair has somewhere to go.
            ASSERT_TRUE(M::iaMX_ADest[d][s] != kSink || M::iaMX_MDest[d][s] != kSink) << d << " " << s;
            // A slot's curve is called through this pointer, so a pair without a special rule
            // still needs one.
            ASSERT_NE(M::faMX_Func[d][s], nullptr);
        }
    }
    // A pair may read the zero field and still have a destination, as the loop above has just
    // required of this one.
    EXPECT_EQ(M::iaMX_Source[0][40], VI::cZERO_I);
}

TEST(ModMatrixTables, ModuleBitsOfTheDestinations) {
    // The bits are those of the mute mask: destination 5 (oscillator 2 FM) gives bit 1 and
    // destination 16 (filter 1 drive) gives bit 9. Destination 12 carries two bits, 5 and 6, and
    // destinations that belong to no module, such as the volume, carry none.
    const std::pair<int, uint32_t> cases[] = {
        {0, 0},      {1, 0x1},     {5, 0x2},     {7, 0x4},     {12, 0x60},   {16, 0x200}, {17, 0x80},
        {86, 0x100}, {40, 0x2000}, {44, 0x1000}, {84, 0x4000}, {89, 0x8000}, {22, 0},     {97, 0}};
    for (auto [d, bits] : cases) EXPECT_EQ(M::iaMX_ModuleBits[d], bits) << d;
}

TEST(ModMatrixTables, SourceNames) {
    char text[CIModule::kTextSize];
    // Sources 19 and 20 lie inside the table but have no name, whereas 47 and 4000000000 lie
    // beyond its end. Both kinds give an empty text.
    const std::pair<unsigned, const char*> cases[] = {
        {0, ""},         {1, "Keytrack"},  {13, "ModWheel"}, {19, ""}, {20, ""},
        {22, "ADSR2*V"}, {38, "Off velo"}, {46, "MEG4*MW"},  {47, ""}, {4000000000u, ""}};
    for (auto [s, name] : cases) {
        // The buffer is shared by all the cases and starts uninitialised, so an empty name must be
        // written as an empty string; leaving the buffer alone would show the name before it.
        M::MXGetSourceText(s, text);
        EXPECT_STREQ(text, name) << s;
    }
}

// ---------------------------------------------------------------- the slots of the synth

class MatrixSlots : public ::testing::Test {
  protected:
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();
    void SetUp() override { synth->newInstrument(); }
    // Index of the edited part, used for both the part records and the raw parameter rows. It is
    // worked out on each call, so it follows a change of program or timbre.
    int partSlot() const { return synth->rrprog + synth->currentTimbre; }
    sPart& part() { return synth->p[partSlot()]; }
    float raw(int index) { return synth->iparam[partSlot()][index]; }
    // Amounts are kept per timbre, so the index is currentTimbre alone and not partSlot().
    CParam& amount(int slot) { return synth->m_pMX_AMOUNT[synth->currentTimbre][slot]; }
    // All three must hold: a slot that reads zero but still has a real destination does not count
    // as off.
    bool slotIsOff(int slot) {
        return part().cMX_SOURCE[slot] == VI::cZERO_I && part().cMX_ADEST[slot] == kSink &&
               part().cMX_MDEST[slot] == kSink;
    }
};

TEST_F(MatrixSlots, LayoutLabelsAndTitles) {
    struct Case {
        int slot, destination;
        const char* label;
        const char* title;
    };
    const Case cases[] = {
        {0, 0, "Pitch", "Master Pitch Modulator #1"},
        {7, 4, "OSC 2 PM", "Osc 1 Phase Modulator"},
        {8, 5, "OSC 2 FM", "Osc 1 FM #1"},
        {45, 22, "Volume", "Amp Volume Modulator #1"},
        {75, 75, "LFO 4 Rate", ""},
        {79, 81, "", ""},
        {81, 17, "Shaper Level", "Shaper Level Modulator #2"},
        {84, 82, "", "Spectrum Morph Modulator #1"},
        {85, 82, "", "Spectrum Morph Modulator #2"},
        {91, 88, "", ""},
        {103, 97, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M::kSlotTable[c.slot].slot, c.slot);
        EXPECT_EQ(M::kSlotTable[c.slot].destination, c.destination) << c.slot;
        // Each slot has three raw parameters: 2500 + slot is its amount, 2700 + slot its source
        // and 2900 + slot its destination. For slot 45 these are 2545, 2745 and 2945.
        EXPECT_EQ(raw(2900 + c.slot), static_cast<float>(c.destination)) << c.slot;
        EXPECT_STREQ(M::kSlotTable[c.slot].label, c.label) << c.slot;
        // Titles exist up to slot 85; from 86 on the title is empty whatever the destination.
        EXPECT_STREQ(synth->getMenuTitle(2700 + c.slot), c.slot <= 85 ? c.title : "") << c.slot;
    }
    // Row i describes slot i, which lets the table be indexed directly by slot number.
    for (int i = 0; i < M::kSlots; ++i) ASSERT_EQ(M::kSlotTable[i].slot, i);
    // The label joins the name of the current source to the slot's own label, with "no source"
    // when the source is 0.
    EXPECT_STREQ(synth->getLabelText(2545), "ADSR 1 >>> Volume");
    EXPECT_STREQ(synth->getLabelText(2581), "no source >>> Shaper Level");
    EXPECT_STREQ(synth->getLabelText(2523), "ADSR2*V >>> Filter 1 Cutoff");
}

TEST_F(MatrixSlots, DefaultSourcesAndAmounts) {
    const std::pair<int, int> sources[] = {{0, 17}, {5, 10}, {12, 29}, {15, 0},  {45, 5},  {46, 3},
                                           {81, 0}, {86, 1}, {91, 27}, {92, 10}, {98, 10}, {103, 11}};
    for (auto [slot, source] : sources) EXPECT_EQ(raw(2700 + slot), static_cast<float>(source)) << slot;
    for (int i = 0; i < M::kSlots; ++i) {
        // Slot 45 starts at full amount and is checked below; slot 81 starts without a source.
        if (i == 45 || i == 81) continue;
        // 0.5 * 128 = 64, the middle of the curves, where the depth is about 1e-12 and passes the
        // 1e-9 limit on the next line.
        ASSERT_EQ(raw(2500 + i), 0.5f) << i;
        ASSERT_NEAR(amount(i).m_fCurrentValue, 0.0f, 1e-9f) << i;  // zero depth, though a source is set
    }
    EXPECT_EQ(raw(2545), 1.0f);
    EXPECT_FLOAT_EQ(amount(45).m_fCurrentValue, 1.0f);
    EXPECT_EQ(part().cMX_SOURCE[45], VI::cADSR1_I);
    EXPECT_EQ(part().cMX_MDEST[45], VI::cAMP_VOL);
    EXPECT_EQ(part().cMX_ADEST[45], kSink);
    EXPECT_EQ(part().cMX_SOURCE[81], VI::cZERO_I);
    EXPECT_STREQ(synth->getValueText(2581), "");  // no source, no text
    EXPECT_STREQ(synth->getValueText(2545), "+1.00");
    EXPECT_STREQ(synth->getValueText(2745), "ADSR 1");
}

TEST_F(MatrixSlots, VelocityOnTheVolumeAddsALevelWithItsOffset) {
    // The amount is set while ADSR 1 is still the source, so the switch to velocity has to
    // recompute the depth, the offset and both targets from the stored amount.
    synth->setValue(2545, 1.0f);
    synth->setValue(2745, 3.0f);
    EXPECT_EQ(part().cMX_ADEST[45], VI::cAMP_VOL_I);
    EXPECT_EQ(part().cMX_MDEST[45], kSink);
    EXPECT_FLOAT_EQ(part().cMX_OFFSET[45], -1.0f);
    EXPECT_STREQ(synth->getValueText(2545), "+60.0 dB");
    // 0.25 * 128 = 32 is below the middle of 64, so the depth turns negative and the offset goes
    // from -1 back to 0.
    synth->setValue(2545, 0.25f);  // a negative depth keeps offset 0
    EXPECT_EQ(part().cMX_OFFSET[45], 0.0f);
}

// A new source or destination brings its curve's depth to the amount at once; a sound saved
// and read back (setMXValue) sounds the same.
TEST_F(MatrixSlots, ANewPairTakesItsCurvesDepthAtOnce) {
    synth->setValue(2523, 1.0f);  // filter 1 cutoff #1, ADSR2*V: cutoff curve, depth 1
    // Brings the current value to its target after a plain amount change. No such call follows the
    // source change below, which must move the current value by itself.
    synth->setAllImmediate();
    EXPECT_NEAR(amount(23).m_fCurrentValue, 1.0f, 1e-6f);
    synth->setValue(2723, 1.0f);  // keytrack: key cutoff curve, depth 2.4
    EXPECT_NEAR(amount(23).m_fValue, 2.4f, 1e-6f);
    // The current value is checked as well as the target: without the jump the new route would run
    // for a while with the depth of the old curve.
    EXPECT_NEAR(amount(23).m_fCurrentValue, 2.4f, 1e-6f);
    EXPECT_EQ(part().cMX_SOURCE[23], VI::cKB_TRACK_S);

    auto reloaded = std::make_unique<CEngineMORV>();
    reloaded->newInstrument();
    // Loads amount, source and destination in one call, as a sound file does, so no mixed state of
    // old source and new destination arises in between.
    reloaded->setMXValue(2523, raw(2523), 1, static_cast<unsigned>(raw(2923)));
    // Exact equality: the edited and the loaded slot must reach the very same float.
    EXPECT_EQ(reloaded->m_pMX_AMOUNT[0][23].m_fCurrentValue, amount(23).m_fCurrentValue);

    synth->setValue(2923, 41.0f);  // moved to filter 2 cutoff: key cutoff again, from the snapshot
    EXPECT_EQ(part().cMX_SOURCE[23], VI::cKB_TRACK_S);
    EXPECT_EQ(part().cMX_ADEST[23], VI::cFLT2_CUTOFF);
    synth->setValue(2923, 22.0f);  // the volume: key level curve, depth 4
    // The raw amount is still 1.0; only the curve has changed, from a full depth of 2.4 to one of
    // 4.
    EXPECT_NEAR(amount(23).m_fCurrentValue, 4.0f, 1e-6f);
    EXPECT_EQ(part().cMX_ADEST[23], VI::cAMP_VOL_I);
}

// Hosts and automation can send amounts outside 0..1: they hold at the ends of the curve.
TEST_F(MatrixSlots, AmountsOutsideTheirRangeHoldAtTheEnds) {
    for (int slot : {0, 10, 23, 45}) {
        synth->setValue(2500 + slot, 1.0f);
        const float top = amount(slot).m_fValue;
        // Held as a string of its own, so that the comparison below is by content and does not
        // depend on what later calls do with the returned text.
        const std::string topText = synth->getValueText(2500 + slot);
        synth->setValue(2500 + slot, 0.0f);
        const float bottom = amount(slot).m_fValue;
        // 1e30 and 3.0e9 are above the largest 32-bit int, about 2.147e9, and converting them to
        // int is undefined in C++. The limit must therefore apply before any such conversion; 40
        // checks an excess that would still convert.
        for (float huge : {1e30f, 3.0e9f, 40.0f}) {
            synth->setValue(2500 + slot, huge);
            EXPECT_EQ(amount(slot).m_fValue, top) << slot << " " << huge;
            EXPECT_EQ(synth->getValueText(2500 + slot), topText) << slot;
            synth->setValue(2500 + slot, -huge);
            EXPECT_EQ(amount(slot).m_fValue, bottom) << slot << " " << -huge;
        }
    }
}

// Sources and destinations from files and hosts outside the tables switch the slot off.
TEST_F(MatrixSlots, OutOfRangeSelectionsIndexNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int id;
        float value;
    };
    // 47 and 98 are the first numbers past the highest source, 46, and the highest destination,
    // 97. -0.5 is the odd one, as it truncates to 0, the entry for no source.
    const Case cases[] = {
        {"source 47", 2710, 47.0f},          {"source -1", 2710, -1.0f},      {"source -0.5", 2710, -0.5f},
        {"source 1e30", 2710, 1e30f},        {"destination 98", 2910, 98.0f}, {"destination -3", 2910, -3.0f},
        {"destination -1e30", 2910, -1e30f},
    };
    for (const Case& c : cases) {
        // A fresh sound for each case: the bad value stays in the raw store, so the slot would
        // otherwise still be off and the check below would stop the test.
        synth->newInstrument();
        synth->setValue(2510, 0.9f);
        // Makes sure the slot is on first, or finding it off afterwards would prove nothing.
        ASSERT_FALSE(slotIsOff(10)) << c.name;
        // The result is 1, the same as for an accepted value: the number is stored and only the
        // route is switched off. A NaN below returns 0 and is not stored.
        EXPECT_EQ(synth->setValue(c.id, c.value), 1) << c.name;
        EXPECT_TRUE(slotIsOff(10)) << c.name;
        EXPECT_EQ(part().cMX_OFFSET[10], 0.0f) << c.name;
        EXPECT_EQ(amount(10).m_fValue, 0.0f) << c.name;
        EXPECT_EQ(raw(c.id), c.value) << c.name;  // the raw store keeps what was sent
        EXPECT_STREQ(synth->getValueText(2510), "") << c.name;
        synth->setValue(2510, 0.2f);  // the amount of an off slot touches no table either
        EXPECT_EQ(amount(10).m_fValue, 0.0f) << c.name;
    }
    synth->setValue(2710, 47.0f);
    EXPECT_STREQ(synth->getValueText(2710), "");
    // The last case left -1e30 as the destination, so this text comes from the slot's fixed label
    // and not from the destination now selected.
    EXPECT_STREQ(synth->getLabelText(2510), "no source >>> OSC 3 Pitch");

    // NaN is refused before it reaches the store.
    EXPECT_EQ(synth->setValue(2711, nan), 0);
    EXPECT_EQ(synth->setValue(2911, nan), 0);
    // The default source of slot 11 survives the refused NaN.
    EXPECT_EQ(raw(2711), 7.0f);

    // A loader's whole slot.
    EXPECT_EQ(synth->setMXValue(2512, 0.9f, 99u, 7u), 1);
    EXPECT_TRUE(slotIsOff(12));
    // As a signed 32-bit int this destination would be -294967296 and would pass a test against
    // the upper bound alone.
    EXPECT_EQ(synth->setMXValue(2512, 0.9f, 3u, 4000000000u), 1);
    EXPECT_TRUE(slotIsOff(12));
    EXPECT_EQ(synth->setMXValue(2512, nan, 3u, 7u), 0);
    // A valid load after bad ones brings the slot back, so being off is not a lasting state.
    EXPECT_EQ(synth->setMXValue(2512, 0.9f, 3u, 7u), 1);
    EXPECT_FALSE(slotIsOff(12));

    // A raw amount that is not a number (a stored row copied in whole) counts as 0.5.
    synth->iparam[partSlot()][2513] = nan;
    // The NaN was written straight into the store, past the check in setValue. Choosing a source
    // makes the slot recompute its depth from that raw amount, and 0.5 in its place gives a depth
    // of about zero.
    synth->setValue(2713, 9.0f);
    EXPECT_TRUE(std::isfinite(amount(13).m_fValue));
    EXPECT_NEAR(amount(13).m_fValue, 0.0f, 1e-9f);
}

TEST_F(MatrixSlots, InitModDefaultsFillsOnlyEmptySlots) {
    synth->setValue(2702, 0.0f);  // slot 2 emptied
    // Set away from 0.5 so that the reset done by the filling can be seen.
    synth->setValue(2502, 0.9f);
    synth->setValue(2705, 0.0f);  // slot 5: default source 10, fill source 9
    synth->setValue(2745, 6.0f);  // slot 45 keeps its own source
    synth->setValue(2786, 0.0f);  // slots 86-91 are never filled
    synth->initModDefaults();
    EXPECT_EQ(raw(2702), 9.0f);
    // Filling also resets the amount, so a newly filled slot starts without modulating anything.
    EXPECT_EQ(raw(2502), 0.5f);
    EXPECT_EQ(raw(2705), 9.0f);
    EXPECT_EQ(raw(2781), 4.0f);
    EXPECT_EQ(raw(2581), 0.5f);
    EXPECT_EQ(raw(2745), 6.0f);
    // A slot with a source keeps its amount too; at 0.5 the volume envelope would have no depth.
    EXPECT_EQ(raw(2545), 1.0f);
    EXPECT_EQ(raw(2786), 0.0f);
    EXPECT_EQ(raw(2715), 0.0f);  // fill source 0
    // The route derived from the new source is updated along with the raw number.
    EXPECT_EQ(part().cMX_SOURCE[2], VI::cLFO1_I);
}

TEST_F(MatrixSlots, ActiveEnvelopeNeedsAnAmountAndAnAudibleDestination) {
    const int slot = partSlot();
    EXPECT_TRUE(synth->_isActiveADSR(slot, 5));   // ADSR 1 on the volume at amount 1.0
    EXPECT_FALSE(synth->_isActiveADSR(slot, 6));  // ADSR 2 only at amount 0.5
    // 0.7 is away from the neutral 0.5, so the amount alone would make the envelope count.
    synth->setValue(2529, 0.7f);                  // filter 2 cutoff #1 ...
    synth->setValue(2729, 7.0f);                  // ... by ADSR 3: filter 2 is muted
    EXPECT_FALSE(synth->_isActiveADSR(slot, 7));
    // Input 255 feeds the amplifier; changing it recomputes the mute mask, which clears the bit of
    // filter 2. Nothing in slot 29 has changed.
    synth->setValue(255, 13.0f);  // filter 2 into the amplifier
    EXPECT_TRUE(synth->_isActiveADSR(slot, 7));
    // Removes the source of slot 45, the one place where ADSR 1 had an effective amount.
    synth->setValue(2745, 0.0f);
    EXPECT_FALSE(synth->_isActiveADSR(slot, 5));
    EXPECT_FALSE(synth->_isActiveADSR(slot, -1));
    EXPECT_FALSE(synth->_isActiveADSR(7, 5));
    // Filter 2 is still audible and the amount still 0.7, so only the lost source can turn the
    // answer to false.
    synth->setValue(2729, 99.0f);  // an out-of-range source is no source
    EXPECT_FALSE(synth->_isActiveADSR(slot, 7));
}

}  // namespace
