// The synth's parameter interface: what setValue stores, converts and returns, the texts,
// labels, resets and menus of the ids, the timbre switch, and the selections it range-checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/CEngineMORV.h"
#include "engine/SynthConversions.h"
#include "support/SampleRateGuard.h"

namespace {

// Expected pitches below are written as multiples of this, so 48 * s is four octaves in the
// engine's own pitch unit.
constexpr float s = morv::conv::kSemitone;
// An id carries its sub number above the low 12 bits and the parameter index within them. kArp | 5
// is 53248 + 5 = 53253, which still has index 5 but is handled by the arpeggiator.
constexpr int kArp = 13 << 12;  // sub number of the edited part's arpeggiator

// GoogleTest builds a new fixture, and so a new engine, for each test, so nothing set in one test
// reaches the next. Within a test all calls share one engine and earlier settings stay in force.
// The rate guard is declared before the engine, so it is constructed first and destroyed last; the
// expected glide and delay times depend on the 44100 Hz it is given.
class SynthParameters : public ::testing::Test {
protected:
    SampleRateGuard rate{44100.0f};
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();
    // The part is looked up anew on each call as pair base plus timbre, so a reference kept across
    // seamlessSwitch() would still point into the old pair.
    sPart& part() { return synth->p[synth->rrprog + synth->currentTimbre]; }
    // Reads the store directly, because getValue() can answer something else: switch ids read back
    // as 0 or 1, and arpeggiator ids read the arpeggiator.
    float raw(int index) { return synth->iparam[synth->rrprog + synth->currentTimbre][index]; }
    // Copying into a std::string makes EXPECT_EQ compare characters rather than pointers, and
    // keeps the text whatever later calls do.
    std::string text(int id) { return synth->getValueText(id); }
};

// The result tells whether the id's rule reports a change. It is no sign of whether the value was
// stored: id 5 returns 0 and still keeps its value, and ids 7 and 153 convert theirs while
// returning 0.
TEST_F(SynthParameters, ResultOfSetValue) {
    struct Case {
        int id;
        int result;
    };
    const Case cases[] = {
        // handled ids
        {20, 1},
        {21, 1},
        {56, 1},
        {57, 1},
        {145, 1},
        {146, 1},
        {148, 1},
        {149, 1},
        {213, 1},
        {216, 1},
        {217, 1},
        {220, 1},
        {221, 1},
        {224, 1},
        {225, 1},
        {228, 1},
        {260, 1},
        {267, 1},
        {268, 1},
        {296, 1},
        {338, 1},
        {344, 1},
        {2500, 1},
        {2603, 1},
        {2700, 1},
        {2803, 1},
        {2900, 1},
        {3003, 1},
        // ids with a rule that report nothing
        {7, 0},
        {153, 0},
        {229, 0},
        {185, 0},
        {2401, 0},
        {238, 0},
        // stored-only ids and ids without any rule
        {5, 0},
        {190, 0},
        {2418, 0},
        {999, 0},
        {4095, 0},
        // another sub number: the index is stored, the rule of the whole id is none
        {0x1000 | 20, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(synth->setValue(c.id, 0.5f), c.result) << c.id;
}

TEST_F(SynthParameters, StoredOnlyIdKeepsItsRawValueAndNothingElse) {
    unsigned char before[sizeof(sPart)];
    // A byte snapshot of the whole part catches a write to any of its fields, not just to those a
    // test would think of naming.
    std::memcpy(before, &part(), sizeof before);
    EXPECT_EQ(synth->setValue(5, 0.7f), 0);
    EXPECT_EQ(synth->getValue(5), 0.7f);
    EXPECT_EQ(std::memcmp(before, &part(), sizeof before), 0);
}

TEST_F(SynthParameters, ArpeggiatorIdsNeverTouchTheRawStore) {
    // Index 5 is filled through the plain id first, so a write that ignored the sub number would
    // show up as 0.9 in raw(5).
    synth->setValue(5, 0.25f);
    EXPECT_EQ(synth->setValue(kArp | 5, 0.9f), 0);  // the arpeggiator's value operations report 0
    EXPECT_EQ(raw(5), 0.25f);
    EXPECT_EQ(synth->getValue(kArp | 5), 0.9f);
    EXPECT_FLOAT_EQ(synth->m_Arpeggiator[0].fVelocity, 0.9f);
    EXPECT_STREQ(synth->getValueText(kArp | 5), " 90%");
    EXPECT_STREQ(synth->getMenuTitle(kArp | 2410), "");
}

TEST_F(SynthParameters, DefaultTextOfIdsWithoutATextRule) {
    synth->setValue(5, 0.25f);
    EXPECT_EQ(text(5), "25.0 %");
    synth->setValue(2900, 0.25f);  // a matrix destination
    EXPECT_EQ(text(2900), "25.0 %");
}

// --- samples of every group: the converted value and the text ---

struct Sample {
    int id;
    float value;
    // Picks out the engine field that the id converts into. The rows read float fields, integer
    // fields cast to float, and parameter targets, so a callable per row lets one loop check them
    // all.
    std::function<float(CEngineMORV&)> converted;
    float expected;
    const char* text;
};

// Each pair holds one parameter per timbre, and element 0 belongs to timbre A, the one being
// edited. m_fValue is the value aimed at; m_fCurrentValue may still be gliding towards it, so
// reading the target makes the check independent of time.
float target(const CParam (&pair)[2]) { return pair[0].m_fValue; }

TEST_F(SynthParameters, SamplesOfEveryGroup) {
    // Glide of raw 0.5: 80 % of the way after 10^2.5 ms, in control ticks of 32000/44100 ms.
    const float kGlideAtHalf =
        static_cast<float>(1.0 - std::exp(-std::log(5.0) / (std::pow(10.0, 2.5) / (32000.0 / 44100.0))));
    // Raw values mostly run from 0 to 1 and the rows pin the curve at telling points. Coarse pitch
    // is (raw - 0.5) * 96 semitones, so 0.75 on id 324 gives +24. Id 2401 scales by 15 and
    // truncates: 0.99 gives 14.85 and hence engine 14, and only 1.0 reaches 15. List ids such as
    // 155 or 344 take the entry number itself as raw value. In the glide formula, ln 5 leaves one
    // fifth of the distance after the given number of ticks.
    const std::vector<Sample> samples = {
        // pitch, bend and glide
        {148, 1.0f, [](auto& m) { return m.p[0].cMASTER_FRQ_C; }, 0.6470571f + 48 * s, "+48 C6"},
        {148, 0.5f, [](auto& m) { return m.p[0].cMASTER_FRQ_C; }, 0.6470571f, "+0 C2"},
        {149, 0.0f, [](auto& m) { return m.p[0].cMASTER_FRQ_F; }, -700 * 5.20833e-05f, "-50 c"},
        {149, 0.5f, [](auto& m) { return m.p[0].cMASTER_FRQ_F; }, 1e-12f, "0   c"},
        {146, 0.25f, [](auto& m) { return m.p[0].cPBEND_AMOUNT; }, 12 * s, "+-12 half"},
        {145, 0.005f, [](auto& m) { return m.p[0].cPORTAMENTO; }, 1.0f, " 0.8 ms"},
        {145, 0.5f, [](auto& m) { return m.p[0].cPORTAMENTO; }, kGlideAtHalf, "0.240 s"},
        {260, 0.5f, [](auto& m) { return float(m.p[0].cOSC_KEYSYNC); }, 1.0f, "Sync Phase"},
        {260, 0.4f, [](auto& m) { return float(m.p[0].cOSC_KEYSYNC); }, 0.0f, "Free Phase"},
        // oscillators
        {1, 0.75f, [](auto& m) { return target(m.m_pOSC1_PM); }, 0.495f, " 50.00"},
        {4, 0.5f, [](auto& m) { return target(m.m_pOSC2_FMA); }, 0.5f, " 8.00"},
        {153, 0.5f, [](auto& m) { return target(m.m_pOSC1_FRQ_C); }, 1e-12f, "440.0 Hz"},
        {153, 0.75f, [](auto& m) { return target(m.m_pOSC1_FRQ_C); }, 24 * s, "440.0 Hz"},
        {154, 0.25f, [](auto& m) { return m.p[0].cOSC1_FRQ_F; }, -175 * 5.20833e-05f, " -175 cnt"},
        {155, 64.0f, [](auto& m) { return float(m.p[0].cOSC1_WTBASE); }, 64.0f, "CUSTOM WAVE"},
        {163, 5.0f, [](auto& m) { return float(m.p[0].cOSC2_WTBASE); }, 5.0f, "FORMANT 1"},
        {261, 1.0f, [](auto& m) { return m.p[0].cOSC1_CM_C; }, std::log(17.0f) / 11.090354889f, "1:17"},
        {2422, 0.3f, [](auto& m) { return m.m_pWT1_POS[0].m_fSetting; }, 0.3f, "30.0 %"},
        // mixer, shaper, waveguide
        {7, 0.75f, [](auto& m) { return target(m.m_pMIX1_LEVEL); }, 0.75f, "75.0%"},
        {13, 0.5f, [](auto& m) { return target(m.m_pWG_CUTOFF); }, 0.5f, "+50.000"},
        {14, 0.9f, [](auto& m) { return target(m.m_pWG_FEEDBACK); }, 0.8f * 0.984375f, "+0.80"},
        {59, 0.5f, [](auto& m) { return target(m.m_pWG_DETUNE); }, 0.015625f, "50.0 %"},
        {179, 0.5f, [](auto& m) { return target(m.m_pWG_DRUM); }, 0.125f, "50.0 %"},
        {180, 0.5f, [](auto& m) { return m.p[0].cWG_FRQ_C; }, 1e-12f, "+0 C2"},
        {181, 1.0f, [](auto& m) { return m.p[0].cWG_FRQ_F; }, 700 * 5.20833e-05f, " +700 cnt"},
        // filters, formant and terrain filters
        {16, 0.5f, [](auto& m) { return target(m.m_pFLT_CUTOFF); }, 0.5f, "640.0 Hz"},
        {16, 1.0f, [](auto& m) { return target(m.m_pFLT_CUTOFF); }, 1.0f, "20.00 kHz"},
        {17, 0.25f, [](auto& m) { return target(m.m_pFLT_RESON); }, 0.25f, "+0.250"},
        {18, 0.25f, [](auto& m) { return target(m.m_pFLT_DRIVE); }, 1.0f, " +0 dB"},
        {19, 0.5f, [](auto& m) { return target(m.m_pFLT_SHIFT); }, 0.5f, "50.000"},
        {230, 0.5f, [](auto& m) { return m.p[0].cFLT_PFOLLOW; }, 0.5f, "1.00"},
        {23, 0.5f, [](auto& m) { return target(m.m_pFF1_RESON); }, 0.15f, "50.0 %"},
        {24, 1.0f, [](auto& m) { return target(m.m_pFF1_LEVEL); }, 10.0f, "+20 dB"},
        {31, 0.5f, [](auto& m) { return target(m.m_pFF_DEPTH); }, 0.5f, "50.00"},
        {327, 1.0f, [](auto& m) { return float(m.p[0].cFF_TYP); }, 1.0f, "Notch filter"},
        {364, 7.0f, [](auto& m) { return float(m.p[0].cTERRAIN_FLT1); }, 7.0f, "Octave"},
        {365, 12.0f, [](auto& m) { return float(m.p[0].cTERRAIN_FLT2); }, 12.0f, "n/a"},
        // amplifier and spectral oscillator
        {20, 0.00005f, [](auto& m) { return target(m.m_pAMP_VOL); }, 1e-12f, "-100 dB"},
        {20, 0.5f, [](auto& m) { return target(m.m_pAMP_VOL); }, 1.0f, " +0 dB"},
        {21, 0.0f, [](auto& m) { return target(m.m_pAMP_PAN); }, 1.0f, "-64"},
        {60, 1.0f, [](auto& m) { return target(m.m_pCROSSFADE); }, 1.0f, "+1.00"},
        {62, 0.0f, [](auto& m) { return target(m.m_pAMP_OVERDRIVE); }, 0.4999f, "Off"},
        {62, 1.0f, [](auto& m) { return target(m.m_pAMP_OVERDRIVE); }, 792.447f, "+64 dB"},
        {296, 0.5f, [](auto& m) { return m.p[0].cPOVD_DRIVE; }, 13.5f, "50.0 %"},
        {324, 0.75f, [](auto& m) { return m.p[0].cOSC808_FRQ_C; }, 24 * s, "+24 C4"},
        {64, 0.4f, [](auto& m) { return m.p[0].cOSC808_DETUNE; }, 0.01f, "40.0 %"},
        {329, 0.5f, [](auto& m) { return float(m.p[0].cOSC808_PRASTER); }, 16.0f, "1:17"},
        // LFOs, envelopes, voices, controllers, macro-oscillator patch
        {214, 0.6f, [](auto& m) { return m.p[0].cLFO1_LEVEL; }, 0.6f, "60.0 %"},
        {215, 0.5f, [](auto& m) { return m.p[0].cLFO1_FRQ; }, 0.5f, " 2.69 Hz"},
        {185, 0.0f, [](auto& m) { return m.p[0].cADSR1_DLY; }, 0.0f, " 0.0 ms"},
        {185, 0.5f, [](auto& m) { return m.p[0].cADSR1_DLY; }, 435.0f, "0.240 s"},
        {209, 0.8f, [](auto& m) { return m.p[0].cADSR4_SUS; }, 0.8f, "80.000"},
        {318, 1.0f, [](auto& m) { return float(m.p[0].cADSR1_PUNCH); }, 5.0f, "100.0 %"},
        {318, 0.0f, [](auto& m) { return float(m.p[0].cADSR1_PUNCH); }, 1.0f, "0.0 %"},
        {338, 1.0f, [](auto& m) { return m.p[0].cEG_TIME; }, 0.25f, "+0.50"},
        {344, 0.0f, [](auto& m) { return float(m.p[0].cPROG_VOICES); }, 1.0f, "MONO"},
        {344, 8.0f, [](auto& m) { return float(m.p[0].cPROG_VOICES); }, 8.0f, "POLY"},
        {340, 2.0f, [](auto& m) { return float(m.p[0].cMONOPHONIC); }, 2.0f, "2 X"},
        {341, 0.5f, [](auto& m) { return m.p[0].cMONOSPREAD; }, 0.015625f, "3.000"},
        {2311, 0.2f, [](auto& m) { return m.p[0].cVCM_DETUNE; }, 0.2f, "20.0 %"},
        {56, 0.3f, [](auto& m) { return target(m.m_pMODWHEEL); }, 0.3f, "30.0 %"},
        {57, 0.4f, [](auto& m) { return m.m_pPITCHBEND[0].m_fValue; }, 0.4f, "40.0 %"},
        {2400, 1.0f, [](auto& m) { return m.mosc_patch[0].note; }, 24.0f, "+24.00"},
        {2401, 0.0f, [](auto& m) { return float(m.mosc_patch[0].engine); }, 0.0f, "VA"},
        {2401, 1.0f, [](auto& m) { return float(m.mosc_patch[0].engine); }, 15.0f, "HIHAT"},
        {2401, 0.99f, [](auto& m) { return float(m.mosc_patch[0].engine); }, 14.0f, "SNARE"},
        {2407, 0.0f, [](auto& m) { return m.mosc_patch[0].frequency_modulation_amount; }, -1.0f, "-1.00"},
        {2412, 13.0f, [](auto& m) { return float(m.mosc_patch[0].fm_msource); }, 13.0f, "ModWheel"},
    };
    // All rows run on the same engine in list order, so a row sees what earlier rows set. Texts
    // that combine several ids, such as the pitch of 153 with the part's pitch from 148, depend on
    // that order.
    for (const Sample& c : samples) {
        synth->setValue(c.id, c.value);
        // The tolerance is relative with a small absolute floor. An expected 13.5 may be off by
        // about 1.35e-4, while for an expected 1e-12 the floor of 1e-9 rules, so those rows only
        // demand a value that is practically zero.
        EXPECT_NEAR(c.converted(*synth), c.expected, std::fabs(c.expected) * 1e-5 + 1e-9)
            << c.id << " " << c.value;
        EXPECT_EQ(text(c.id), c.text) << c.id << " " << c.value;
        // The read-back is compared exactly, because the raw value is stored as given and not
        // recomputed from the converted one.
        EXPECT_EQ(synth->getValue(c.id), c.value) << c.id;
    }
}

TEST_F(SynthParameters, OscillatorPitchTextFollowsItsMode) {
    // The part's coarse pitch starts at raw 0, not at its centre, and it enters the oscillator's
    // pitch text, so it is centred first.
    synth->setValue(148, 0.5f);
    synth->setValue(153, 0.5f);
    EXPECT_EQ(text(153), "440.0 Hz");  // not following the keyboard: coarse field plus the part's pitch
    // Following the keyboard turns the text from a frequency into an offset with a note name. Raw
    // 0.9 is then (0.9 - 0.5) * 96 = 38.4 semitones, three octaves and a whole tone above C2,
    // hence D5.
    synth->setValue(151, 1.0f);
    EXPECT_EQ(text(153), "+0.0 C2");
    synth->setValue(153, 0.9f);
    EXPECT_EQ(text(153), "+38.4 D5");
    synth->setValue(152, 1.0f);  // ratio mode: the ratio ids show the pitch
    EXPECT_EQ(text(153), "");
    EXPECT_EQ(text(154), "");
}

TEST_F(SynthParameters, RatioPitches) {
    // The fine ratio covers the step from the coarse ratio to the next whole one, so its text
    // depends on the coarse id. With coarse 1:17, full fine gives 18/17 = 1.0588.
    synth->setValue(261, 1.0f);
    EXPECT_EQ(text(261), "1:17");
    synth->setValue(262, 1.0f);
    EXPECT_EQ(text(262), "1:1.0588");
    synth->setValue(2451, 0.0f);
    // Coarse 0 is 1:1, so the step leads to 1:2, and half of it on a logarithmic scale is the
    // square root of 2, 1.4142.
    synth->setValue(2452, 0.5f);
    EXPECT_EQ(text(2452), "1:1.4142");
}

TEST_F(SynthParameters, FilterTypeResetsTheFilterOnlyOnAChange) {
    // cTIMBRE holds the part number counted from 0. The edited part is 0 while this voice plays
    // part 1, so the test also shows that a type change restarts the voices of both timbres in the
    // pair.
    synth->vi[4].cTIMBRE = 1;  // a voice of the current pair
    synth->vi[5].cTIMBRE = 2;  // a voice of the other pair
    synth->setValue(229, 6.0f);
    EXPECT_EQ(synth->vi[4].cFLT_CHANGE_I, 1);
    // The filter memories restart at 1e-12 rather than at zero, so a check against 0.0f would fail
    // here.
    EXPECT_EQ(synth->vii[4].cFLT_OLD1, 1e-12f);
    EXPECT_EQ(synth->vi[5].cFLT_CHANGE_I, 0);
    EXPECT_EQ(text(229), "24dB LP II");
    // The label of id 19 depends on the chosen filter type: type 6 shows GRIT, type 5 shows SHIFT.
    // An editor has to fetch the label again after the type changes.
    EXPECT_STREQ(synth->getLabelText(19), "GRIT");

    // The flag is cleared by hand because setValue() only raises it; otherwise the next check
    // could not tell a new restart from the old one.
    synth->vi[4].cFLT_CHANGE_I = 0;
    synth->setValue(229, 6.0f);
    EXPECT_EQ(synth->vi[4].cFLT_CHANGE_I, 0);  // unchanged type: the filter runs on
    // The raw 6.5 is compared with the stored whole type 6 and differs, so the filter restarts
    // although truncation yields type 6 again.
    synth->setValue(229, 6.5f);
    EXPECT_EQ(synth->vi[4].cFLT_CHANGE_I, 1);  // a fraction always counts as a change
    EXPECT_EQ(part().cFLT_TYP, 6);

    synth->setValue(229, 5.0f);
    EXPECT_STREQ(synth->getLabelText(19), "SHIFT");
    // The second filter and the formant filter each raise a change flag of their own, and id 35 is
    // to the second filter what id 19 is to the first.
    synth->setValue(233, 6.0f);
    EXPECT_EQ(synth->vi[4].cFLT2_CHANGE_I, 1);
    EXPECT_STREQ(synth->getLabelText(35), "GRIT");
    synth->setValue(327, 1.0f);
    EXPECT_EQ(synth->vi[4].cFF_CHANGE_I, 1);
    EXPECT_EQ(synth->vii[4].cFF3_XOLD2, 1e-12f);
}

TEST_F(SynthParameters, LfoWaveOutsideTheListIsIgnored) {
    // A valid wave comes first so that keeping it is visible. Wave 7 is neither taken over nor
    // limited to the nearest entry, yet the call returns 1 and the raw store holds 7. The text is
    // built from the wave in use, so it and getValue() disagree from then on.
    synth->setValue(213, 2.0f);
    EXPECT_EQ(synth->setValue(213, 7.0f), 1);
    EXPECT_EQ(part().cLFO1_WAVE, 2);
    EXPECT_EQ(synth->getValue(213), 7.0f);
    EXPECT_EQ(text(213), "Square");
}

TEST_F(SynthParameters, LfoRateFollowsItsMode) {
    // The mode has to be set before the rate, as the rate is converted according to the mode in
    // force. In tempo mode raw 10/23 selects step 10 of 0 to 23, a quarter note with rate 1/96.
    synth->setValue(216, 1.0f);  // tempo
    synth->setValue(215, 10.0f / 23.0f);
    EXPECT_FLOAT_EQ(part().cLFO1_FRQ, 1.0f / 96.0f);
    EXPECT_EQ(text(215), "1/4    ");
    EXPECT_EQ(text(216), "Tempo");
    // The value 5 is a marker: it survives only if the following call leaves the voice's LFO phase
    // alone.
    synth->vi[17].cLFO1_PHASE_I = 5;
    // Changing the mode converts the stored raw rate again without a new call for id 215, and
    // restarts the LFO phase of the voices.
    synth->setValue(216, 0.0f);  // free-running: the same raw value is a plain rate again
    EXPECT_FLOAT_EQ(part().cLFO1_FRQ, 10.0f / 23.0f);
    EXPECT_EQ(synth->vi[17].cLFO1_PHASE_I, 0x1000000);
    synth->vi[17].cLFO1_PHASE_I = 5;
    synth->setValue(216, 0.0f);  // unchanged mode does nothing
    EXPECT_EQ(synth->vi[17].cLFO1_PHASE_I, 5);
    synth->setValue(228, 4.0f);  // LFO 4 in MIDI mode reads note lengths too
    // The top step gives 1/2304, a period 24 times as long as the quarter note's 1/96.
    synth->setValue(227, 1.0f);
    EXPECT_FLOAT_EQ(part().cLFO4_FRQ, 1.0f / 2304.0f);
}

TEST_F(SynthParameters, TriggerModeChangeRestartsEveryEnvelope) {
    // Phase 1 marks a running envelope. Id 191 is the trigger mode of envelope 1, yet envelopes 2
    // and 4 are watched, because a change restarts all of a voice's envelopes.
    synth->vi[3].cADSR2_PHASE_I = 1;
    synth->setValue(191, 0.0f);  // already 0
    EXPECT_EQ(synth->vi[3].cADSR2_PHASE_I, 1);
    // Unlike a filter type change, which stays within the current pair, this restart reaches
    // voices of every part.
    synth->vi[70].cTIMBRE = 3;  // a voice of another part is restarted as well
    synth->vi[70].cADSR4_PHASE_I = 0;
    synth->setValue(191, 1.0f);
    EXPECT_EQ(synth->vi[3].cADSR2_PHASE_I, 3);
    EXPECT_EQ(synth->vi[70].cADSR4_PHASE_I, 3);
    EXPECT_EQ(synth->vi[70].cADSR4_ZVAL_I, 1e-11f);
    EXPECT_EQ(part().cADSR1_TRGMODE, 1);
}

TEST_F(SynthParameters, WavetableFlagsReadBackAsSwitches) {
    // Any value other than zero switches the flag on. getValue() reports the switch as 1, while
    // the raw store keeps 0.3.
    synth->setValue(2435, 0.3f);
    EXPECT_EQ(synth->getValue(2435), 1.0f);
    EXPECT_EQ(raw(2435), 0.3f);
    EXPECT_EQ(synth->wavetable[0][0].quval, 128.0f);
    // 2453 stands for antialias and 2454 for interpolate in the second table, and setting one
    // leaves the other as it is.
    synth->setValue(2453, 0.2f);
    EXPECT_EQ(synth->getValue(2453), 1.0f);
    synth->setValue(2454, 0.0f);
    EXPECT_EQ(synth->getValue(2454), 0.0f);
    EXPECT_FALSE(synth->wavetable[1][0].interpolate);
    EXPECT_TRUE(synth->wavetable[1][0].antialias);
}

TEST_F(SynthParameters, SampleDivideResetsTheRampsOfAllParts) {
    // Every part gets a marker value first, so a part that the reset skipped would still show 0.5.
    for (sPart& p : synth->p) p.cSMPL_MOD_D = p.cSMPL_PITCH_D = 0.5f;
    synth->setValue(272, 2.0f);
    for (const sPart& p : synth->p) {
        EXPECT_EQ(p.cSMPL_MOD_D, 0.03125f);
        EXPECT_EQ(p.cSMPL_PITCH_D, 0.0f);
    }
    EXPECT_EQ(part().cSMPL_DIVIDE, 2);
}

TEST_F(SynthParameters, ShaperTableSelectsThePartsCurve) {
    synth->setValue(182, 3.0f);
    // Positive selections index the part's own shape table directly, so 3 points at iSHBase[3].
    // Selection 0 is the exception and points at the part's custom shape.
    EXPECT_EQ(part().cWS1_SHBASE_PTR, synth->partTables[0].TLShapes.iSHBase[3]);
    EXPECT_EQ(synth->getValue(182), 3.0f);
    synth->setValue(182, 0.0f);
    EXPECT_EQ(part().cWS1_SHBASE_PTR, synth->partTables[0].TLShapes.customShape());
}

TEST_F(SynthParameters, WaveguideTripleModeClearsEveryVoicesMemories) {
    // Two widely separated voices and several different memories are marked, so a loop that stops
    // early or forgets a field is noticed. These memories are cleared to exactly zero, unlike the
    // filter memories with their 1e-12.
    synth->vii[0].cWG_AP_XOLD = 0.5f;
    synth->vii[127].cWG3_LP_XOLD = 0.5f;
    synth->vii[127].cAC_Z3 = 0.5f;
    synth->setValue(2301, 1.0f);
    EXPECT_EQ(synth->vii[0].cWG_AP_XOLD, 0.0f);
    EXPECT_EQ(synth->vii[127].cWG3_LP_XOLD, 0.0f);
    EXPECT_EQ(synth->vii[127].cAC_Z3, 0.0f);
    EXPECT_EQ(part().cWG_3X, 1);
}

// --- labels, resets, menus, selections ---

TEST_F(SynthParameters, Labels) {
    struct Case {
        int id;
        const char* label;
    };
    const Case cases[] = {
        {148, "PITCH"},
        {149, "FINE"},
        {146, "BEND"},
        {145, "PORTA"},
        {1, "PHASE"},
        {2, ""},
        {4, "FM IDX"},
        {153, "PITCH"},
        {262, "FINE"},
        {357, "SPREAD"},
        {2422, "TBL POS"},
        {2451, "RATIO"},
        {7, "MIX 1"},
        {11, "MIX 5"},
        {15, "INPUT"},
        {14, "FEEDBACK"},
        {59, "SPREAD"},
        {32, "CUTOFF"},
        {234, "TRACK"},
        {25, "FREQU 2"},
        {30, "LEVEL 3"},
        {31, "DEPTH"},
        {363, "MORPH"},
        {20, "VOLUME"},
        {60, "BLEND"},
        {62, "DRIVE"},
        {61, "MORPH A\u21D4B"},
        {329, "SINE RASTER"},
        {214, "LFO 1 level"},
        {227, "LFO 4 rate"},
        {185, "ADSR 1 Delay"},
        {209, "ADSR 4 Sustain"},
        {203, "ADSR 3 Release"},
        {338, "Envelope Times"},
        {344, "# Voices"},
        {341, "RND Spread"},
        {2311, "VINTAGE"},
        {2401, "MODEL"},
        {2409, "TIMBRE_MOD"},
        {5, ""},
        {190, ""},
        {999, ""},
        {kArp | 0, "Arp"},
    };
    // EXPECT_STREQ treats a null pointer and an empty string as different, so ids without a label
    // have to return "" and not null.
    for (const Case& c : cases) EXPECT_STREQ(synth->getLabelText(c.id), c.label) << c.id;
}

TEST_F(SynthParameters, ResetValues) {
    struct Case {
        int id;
        float reset;
    };
    const Case cases[] = {
        {148, 0.5f}, {151, 1.0f},  {2424, 1.0f}, {2444, 1.0f}, {2442, 0.5f}, {12, 1.0f},   {14, 0.5f},
        {18, 0.25f}, {34, 0.25f},  {31, 1.0f},   {63, 1.0f},   {20, 0.5f},   {21, 0.5f},   {215, 0.5f},
        {227, 0.5f}, {338, 0.5f},  {5, 0.5f},    {36, 0.5f},   {55, 0.5f},   {2500, 0.5f}, {2603, 0.5f},
        {56, 0.0f},  {2700, 0.0f}, {2900, 0.0f}, {344, 0.0f},  {4000, 0.0f}, {229, 0.0f},
    };
    // Writing 0.123 first proves that setDefault() really stores the reset value, since several
    // resets equal the 0 that a fresh engine holds anyway.
    for (const Case& c : cases) {
        synth->setValue(c.id, 0.123f);
        synth->setDefault(c.id);
        EXPECT_EQ(synth->getValue(c.id), c.reset) << c.id;
    }
    // The band level resets to its 0 dB point.
    synth->setDefault(24);
    // The raw reset value is not tabled above, so the test checks what it converts to: a gain of
    // 1. A small tolerance is left because the gain comes out of a curve.
    EXPECT_NEAR(synth->m_pFF1_LEVEL[0].m_fValue, 1.0f, 1e-6f);
    EXPECT_EQ(text(24), " +0 dB");
}

TEST_F(SynthParameters, Menus) {
    struct Case {
        int id;
        int menu;
    };
    const Case cases[] = {
        {155, 200},          {163, 200},  {172, 200}, {182, 151},  {213, 153},  {225, 153},  {216, 154},
        {228, 154},          {229, 210},  {233, 210}, {327, 211},  {364, 156},  {365, 156},  {344, 109},
        {340, 322},          {237, 220},  {246, 220}, {248, 220},  {250, 220},  {253, 220},  {257, 220},
        {339, 220},          {384, 220},  {385, 220}, {2430, 220}, {2450, 220}, {2410, 152}, {2417, 152},
        {2700, 152},         {2803, 152}, {247, 0},   {249, 0},    {20, 0},     {2500, 0},   {2900, 0},
        {0x1000 | 155, 200},  // the index decides
        {kArp | 2700, 0},     // the matrix sources only as plain ids
    };
    // Menu number 0 means that the id has no menu.
    for (const Case& c : cases) EXPECT_EQ(synth->getMenu(c.id), c.menu) << c.id;
    EXPECT_STREQ(synth->getMenuTitle(2410), "MOSC engine Modulator");
    EXPECT_STREQ(synth->getMenuTitle(2417), "MOSC cv inp Modulator");
    EXPECT_STREQ(synth->getMenuTitle(20), "");
    EXPECT_EQ(synth->getSelectionDialog(213), -1);
}

TEST_F(SynthParameters, SelectionsOfTheEditor) {
    // Returns 0 even though the selection is applied, while setValue() returns 1 for the same id,
    // so the result must not be read as failure.
    EXPECT_EQ(synth->setSelectionValue(213, 3), 0);
    EXPECT_EQ(synth->getSelectionValue(213), 3);
    EXPECT_EQ(part().cLFO1_WAVE, 3);
    synth->setSelectionValue(198, 2);
    EXPECT_EQ(part().cADSR2_TRGMODE, 2);
    // A distinct raw value is stored first to show that selecting on an id without a list leaves
    // it alone. Its selection reads as 0, which a caller cannot tell from a chosen first entry.
    synth->setValue(20, 0.3f);
    synth->setSelectionValue(20, 1);  // not a selection id
    EXPECT_EQ(raw(20), 0.3f);
    EXPECT_EQ(synth->getSelectionValue(20), 0);
}

TEST_F(SynthParameters, MatrixValuesFromAStoredSound) {
    // One call fills the three ids of a matrix slot: the amount at 2500 + n, the source at 2700 +
    // n and the destination at 2900 + n. Here n is 5, the same index as in m_pMX_AMOUNT.
    EXPECT_EQ(synth->setMXValue(2505, 0.8f, 3, 22), 1);
    EXPECT_EQ(raw(2505), 0.8f);
    EXPECT_EQ(raw(2705), 3.0f);
    EXPECT_EQ(raw(2905), 22.0f);
    EXPECT_EQ(synth->m_pMX_AMOUNT[0][5].m_fSetting, 0.8f);
    EXPECT_EQ(synth->m_pMX_AMOUNT[0][5].m_fCurrentValue, synth->m_pMX_AMOUNT[0][5].m_fValue);  // no glide
    // An id that is not a matrix amount is turned away with 0 before anything is stored.
    EXPECT_EQ(synth->setMXValue(20, 0.3f, 1, 1), 0);
    EXPECT_EQ(raw(20), 0.3f);
}

// --- the timbre switch ---

TEST_F(SynthParameters, TimbreValuesReachTheirPartWithoutSwitchingTheEditedTimbre) {
    // The timbre is counted within the current pair, so timbre 1 lands in part 1 here, with
    // currentTimbre unchanged after the call.
    EXPECT_EQ(synth->setTimbreValue(1, 148, 1.0f), 1);
    EXPECT_EQ(synth->currentTimbre, 0);
    EXPECT_EQ(synth->p[1].cMASTER_FRQ_C, 0.6470571f + 48 * s);
    EXPECT_EQ(synth->getTimbreValue(1, 148), 1.0f);
    EXPECT_EQ(synth->getValue(148), 0.0f);  // timbre A is untouched
    EXPECT_STREQ(synth->getTimbreValueText(1, 148), "+48 C6");

    synth->setTimbreValue(1, 20, 0.5f);
    // Parameter targets are indexed by timbre, not by part: entry 1 takes the new volume and entry
    // 0 keeps its initial 0.
    EXPECT_EQ(synth->m_pAMP_VOL[1].m_fValue, 1.0f);
    EXPECT_EQ(synth->m_pAMP_VOL[0].m_fValue, 0.0f);

    synth->seamlessSwitch();  // the other pair
    // After the switch the pair begins at part 2, so timbre 0 now means p[2].
    synth->setTimbreValue(0, 148, 0.5f);
    EXPECT_NEAR(synth->p[2].cMASTER_FRQ_C, 0.6470571f, 1e-7f);
    // A timbre other than 0 or 1 writes nothing, returns 0 and reads as 0.
    EXPECT_EQ(synth->setTimbreValue(2, 148, 0.5f), 0);  // no third timbre
    EXPECT_EQ(synth->getTimbreValue(-1, 148), 0.0f);
}

// --- faults: selections from outside never index past their tables ---

TEST_F(SynthParameters, SelectionsAreLimitedToTheirTables) {
    struct Case {
        int id;
        float value;
        std::function<int(CEngineMORV&)> field;
        int expected;
    };
    const std::vector<Case> cases = {
        {155, 70.0f, [](auto& m) { return m.p[0].cOSC1_WTBASE; }, 64},
        {163, -3.0f, [](auto& m) { return m.p[0].cOSC2_WTBASE; }, 0},
        {172, 1e9f, [](auto& m) { return m.p[0].cOSC3_WTBASE; }, 64},
        {364, 40.0f, [](auto& m) { return m.p[0].cTERRAIN_FLT1; }, 15},
        {365, -1.0f, [](auto& m) { return m.p[0].cTERRAIN_FLT2; }, 0},
        {340, 64.0f, [](auto& m) { return m.p[0].cMONOPHONIC; }, 8},
        {340, -2.0f, [](auto& m) { return m.p[0].cMONOPHONIC; }, 0},
        {2401, 3.0f, [](auto& m) { return m.mosc_patch[0].engine; }, 15},
        {2401, -1.0f, [](auto& m) { return m.mosc_patch[0].engine; }, 0},
        {229, 12.0f, [](auto& m) { return m.p[0].cFLT_TYP; }, 8},
        {233, -5.0f, [](auto& m) { return m.p[0].cFLT2_TYP; }, 0},
        {327, 4.0f, [](auto& m) { return m.p[0].cFF_TYP; }, 1},
        {272, 9.0f, [](auto& m) { return m.p[0].cSMPL_DIVIDE; }, 5},
        {216, -7.0f, [](auto& m) { return m.p[0].cLFO1_SYNC; }, 0},
        {344, 1e30f, [](auto& m) { return m.p[0].cPROG_VOICES; }, 1000000000},
    };
    // Both ends of the tables are tried, since these fields are used as indexes. Converting a
    // float beyond the int range is undefined in C++, so the limit has to apply before the cast:
    // 1e30 for id 344 becomes 1000000000. As the raw store keeps the unlimited number, code that
    // indexes must use the converted field.
    for (const Case& c : cases) {
        synth->setValue(c.id, c.value);
        EXPECT_EQ(c.field(*synth), c.expected) << c.id << " " << c.value;
        EXPECT_EQ(synth->getValue(c.id), c.value) << c.id;  // the raw store keeps what was written
    }
}

TEST_F(SynthParameters, RatioOutsideItsRangeKeepsThePitchFinite) {
    // The ratio is converted through a logarithm, which has no finite result for zero or negative
    // numbers, so raw -1 has to be limited first. The text then shows the lowest ratio, 1: 1.
    synth->setValue(263, -1.0f);
    synth->setValue(264, 1.0f);
    EXPECT_TRUE(std::isfinite(part().cOSC2_CM_C));
    EXPECT_TRUE(std::isfinite(part().cOSC2_CM_F));
    EXPECT_EQ(text(263), "1: 1");
}

TEST_F(SynthParameters, NotANumberIsRefused) {
    synth->setValue(20, 0.5f);
    // Each refused value has to leave both the raw value and the converted target as the last good
    // call set them, and report 0. The matrix call follows the same rule.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(synth->setValue(20, bad), 0);
        EXPECT_EQ(synth->getValue(20), 0.5f);
        EXPECT_EQ(synth->m_pAMP_VOL[0].m_fValue, 1.0f);
        EXPECT_EQ(synth->setMXValue(2500, bad, 1, 1), 0);
    }
}

// Every synth id, every kind of value a file or host might send: nothing may crash, overflow
// or write past a text buffer, and every read-back is the stored value.
TEST_F(SynthParameters, EveryIdTakesAnyValue) {
    const float values[] = {0.0f,
                            0.3f,
                            0.5f,
                            1.0f,
                            -1.0f,
                            7.0f,
                            65.0f,
                            4095.0f,
                            -1e30f,
                            1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    // The engine is not rebuilt between ids, so each id is also tried on top of whatever state the
    // earlier ones left behind.
    for (int id = 0; id < CIModule::kParamCount; ++id) {
        for (float v : values) {
            // Taken before the call, because a refused value must leave exactly this reading in
            // place.
            const float before = synth->getValue(id);
            synth->setValue(id, v);
            const float after = synth->getValue(id);
            if (std::isfinite(v)) {
                // These six ids answer 0 or 1 whatever number was stored, so comparing them with
                // the written value would fail.
                const bool readsAsSwitch = (id >= 2433 && id <= 2435) || (id >= 2453 && id <= 2455);
                if (!readsAsSwitch) {
                    ASSERT_EQ(after, v) << id;
                }
            } else {
                // Comparing bits demands that the reading has not changed at all; with == a NaN
                // would not even equal itself.
                ASSERT_EQ(std::memcmp(&after, &before, sizeof after), 0) << id;
            }
            // Fewer than 64 characters means that the text and its terminator fit into 64 bytes.
            // The assertion stops the test at the first id that breaks the limit.
            ASSERT_LT(std::strlen(synth->getValueText(id)), 64u) << id;
            ASSERT_LT(std::strlen(synth->getLabelText(id)), 64u) << id;
            // The results of these three calls are dropped: they only have to return without
            // crashing while extreme values are stored.
            synth->getMenu(id);
            synth->getMenuTitle(id);
            synth->getSelectionValue(id);
        }
        // Brings the id back to its reset value, so the last extreme value does not stay in force
        // while the following ids are tried.
        synth->setDefault(id);
    }
}

}  // namespace
