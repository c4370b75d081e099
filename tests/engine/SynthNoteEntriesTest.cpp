// The synth's note and controller entries: what a voice start keeps and restarts, the
// release with and without the pedal, controllers, pressure, pitch bend, the timbral-mode
// menu, the display helpers and the checks on arguments from MIDI and hosts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"
#include "support/SampleRateGuard.h"

namespace {

// One semitone in the synth's pitch unit, 1/192: a pitch of 1.0 spans 16 octaves, or 192
// semitones, so an octave is 12 * kSemitone = 0.0625.
constexpr float kSemitone = 0.00520833f;

// Drives CEngineMORV directly, without the engine around it: a test writes part and voice records
// by hand, calls a note or controller entry and reads the same records back.
class SynthNotes : public ::testing::Test {
  protected:
    void SetUp() override {
        sPart& a = synth->p[0];
        a.cPROG_VOICES = 16;
        a.cMONOPHONIC = 1;
        // Copied once both fields are set, so the two timbres of the first pair start from equal
        // records. What a test later changes in p[0] does not reach p[1].
        synth->p[1] = a;
    }
    sVoiceI& vi(int v) { return synth->vi[v]; }
    sVoiceII& vii(int v) { return synth->vii[v]; }

    // Declared ahead of the synth, so the rate is already 48000 when the synth is built; the
    // expected values below are worked out at that rate.
    SampleRateGuard rate{48000.0f};
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();
};

TEST_F(SynthNotes, AVoiceNumberIsTakenModuloTheVoicesInUse) {
    // With the default count 130 wraps to voice 2. With 16 voices in use, 37 = 2 * 16 + 5 wraps to
    // voice 5.
    synth->noteChannelOn(0, 0, 130, 60, 100, false);
    EXPECT_EQ(synth->iVSVoiceMuteCounter[2], 0);
    EXPECT_EQ(vi(2).cKB_NOTE_I, 60);
    synth->m_iMaxNumVoices = 16;
    synth->noteChannelOn(1, 0, 37, 62, 100, false);
    EXPECT_EQ(vi(5).cKB_NOTE_I, 62);
    EXPECT_EQ(vi(5).cTIMBRE, 1);
    EXPECT_EQ(synth->m_iLastVoice, 2) << "the displays follow the edited timbre only";
}

TEST_F(SynthNotes, ArgumentsOutsideTheirRangesStartNothing) {
    // Each row puts one argument outside its range and leaves the others valid. A voice number
    // above the count is not among them, because it wraps instead of being refused.
    const struct {
        int timbre, channel, voice, note;
    } cases[] = {{2, 0, 0, 60},  {-1, 0, 0, 60}, {0, 16, 0, 60}, {0, -1, 0, 60},
                 {0, 0, -1, 60}, {0, 0, 0, 128}, {0, 0, 0, -2}};
    for (const auto& c : cases) {
        synth->noteChannelOn(c.timbre, c.channel, c.voice, c.note, 100, false);
        // Scans the whole voice array after each call, so a refused note that started on some
        // other voice would be noticed too.
        for (int v = 0; v < CEngineMORV::kVoices; ++v)
            ASSERT_EQ(synth->iVSVoiceMuteCounter[v], CEngineMORV::kVoiceSilent) << c.timbre << " " << c.note;
    }
    synth->noteChannelOff(-3, 0, 0);  // nothing to release, nothing written
    synth->m_iMaxNumVoices = 0;       // a count nobody should store: still one voice, no division by 0
    synth->noteChannelOn(0, 0, 77, 60, 100, false);
    EXPECT_EQ(synth->iVSVoiceMuteCounter[0], 0);
}

TEST_F(SynthNotes, KeyValuesOfANote) {
    // The second figure is the complement of the first (1 - velocity / 127). Velocity 300 has to
    // give the same three figures as 127, so it is clamped and not scaled.
    const struct {
        int velocity;
        float v, n, e;
    } cases[] = {{127, 1.0f, 0.0f, 0.0f}, {0, 0.0f, 1.0f, 0.999f}, {300, 1.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        synth->noteChannelOn(0, 5, 0, 81, c.velocity, false);
        EXPECT_EQ(vi(0).cKB_CHANNEL_I, 5.0f);
        // Key tracking counts from note 69: note 81 lies 12 semitones above it, which gives
        // 0.0625.
        EXPECT_FLOAT_EQ(vi(0).cKB_TRACK_I, 12 * kSemitone);
        EXPECT_EQ(vi(0).cKB_GATE_I, 1);
        EXPECT_EQ(vi(0).cKB_NOTEOFF_I, 0.0f);
        EXPECT_FLOAT_EQ(vi(0).cKB_VELOCITY_I, c.v) << c.velocity;
        EXPECT_FLOAT_EQ(vi(0).cKB_VELOCITY_N, c.n) << c.velocity;
        EXPECT_NEAR(vi(0).cKB_VELOCITY_E, c.e, 1e-6) << c.velocity;
    }
}

TEST_F(SynthNotes, SuccessiveVoicesOfAPartAlternate) {
    synth->noteChannelOn(0, 0, 0, 60, 100, false);
    synth->noteChannelOn(0, 0, 1, 62, 100, false);
    synth->noteChannelOn(1, 0, 2, 62, 100, false);
    EXPECT_EQ(vi(0).cKB_KEYALT_I, -1.0f);
    EXPECT_EQ(vi(1).cKB_KEYALT_I, 1.0f);
    EXPECT_EQ(vi(2).cKB_KEYALT_I, -1.0f) << "each part slot alternates on its own";
    // The per-note variation is looked up by voice number, so voice 1 takes entry 1 of the table.
    EXPECT_EQ(vi(1).cKB_KEYRAND_I, synth->polyVariationValue[1]);
}

TEST_F(SynthNotes, ALegatoStartKeepsPhasesSegmentsAndHeldEnvelopes) {
    sPart& a = synth->p[0];
    a.cOSC_KEYSYNC = 1;
    a.cPORTAMODE = 1;
    a.cADSR2_TRGMODE = 2;  // held through legato
    a.cPROG_VOICES = 1;    // mono: a legato start does not clear the voice
    synth->noteChannelOn(0, 0, 0, 60, 100, false);
    EXPECT_EQ(vii(0).cOSC1_PHASE, 0) << "key sync starts the oscillators at 0";
    EXPECT_EQ(vi(0).cADSR2_PHASE_I, -1);

    // Values that a restart would overwrite: phase 12345 would become 0, segment 3 would become 0
    // and envelope phase 2 would become -1. That they survive shows the legato start left them
    // alone.
    vii(0).cOSC1_PHASE = 12345;
    vi(0).cEG_CURSEG_I = 3;
    vi(0).cADSR2_PHASE_I = 2;
    synth->noteChannelOn(0, 0, 0, 64, 100, true);
    EXPECT_EQ(vii(0).cOSC1_PHASE, 12345);
    EXPECT_EQ(vi(0).cEG_CURSEG_I, 3);
    EXPECT_EQ(vi(0).cADSR2_PHASE_I, 2);
    EXPECT_EQ(vi(0).cADSR1_PHASE_I, -1) << "a gated envelope restarts from its delay";
    EXPECT_EQ(vi(0).cKB_LEGATO_I, 1);
    EXPECT_EQ(vi(0).cFIRST_I, 0);

    // Without legato everything restarts.
    synth->noteChannelOn(0, 0, 0, 67, 100, false);
    EXPECT_EQ(vii(0).cOSC1_PHASE, 0);
    EXPECT_EQ(vi(0).cEG_CURSEG_I, 0);
    EXPECT_EQ(vi(0).cADSR2_PHASE_I, -1);
}

TEST_F(SynthNotes, AFreshVoiceGlidesFromItsLastPitch) {
    sPart& a = synth->p[0];
    a.cPORTAMENTO = 0.25f;
    a.cPITCHBEND[3] = 0.01f;
    const float previous = 0.1f;
    const float target = 0.0f * kSemitone + 0.01f;  // note 69, channel 3's bend
    // A fresh voice in mode 0 takes two glide steps within its start: from 0.1 towards 0.01 by a
    // quarter gives 0.0775, and a quarter of the rest gives 0.060625. In mode 1 a start without
    // legato goes straight to 0.01.
    const float once = previous + (target - previous) * 0.25f;
    const struct {
        int portaMode;
        float pitch;
    } cases[] = {{0, once + (target - once) * 0.25f}, {1, target}};
    for (const auto& c : cases) {
        a.cPORTAMODE = c.portaMode;
        // At 101 the start counts the voice as fresh (cFIRST_I becomes 1). This and the old pitch
        // are set again in each pass, because the start before has overwritten them.
        synth->iVSVoiceMuteCounter[0] = 101;
        vi(0).cKB_PITCH_I = previous;
        synth->noteChannelOn(0, 3, 0, 69, 100, false);
        EXPECT_FLOAT_EQ(vi(0).cKB_PITCH_I, c.pitch) << c.portaMode;
        EXPECT_EQ(vi(0).cFIRST_I, 1);
    }
}

TEST_F(SynthNotes, AdsrTriggerModes) {
    sPart& a = synth->p[0];
    a.cADSR1_TRGMODE = 0;
    a.cADSR2_TRGMODE = 1;  // restarts from 0
    a.cADSR3_TRGMODE = 4;  // waits for LFO 2 when that one syncs
    a.cADSR4_TRGMODE = 6;  // LFO 4 runs free: restarts like a gated one
    a.cLFO2_SYNC = 3;
    a.cADSR1_DLY = 7.0f;
    synth->iVSVoiceMuteCounter[0] = 0;  // sounding: the outputs are not cleared as a fresh voice
    // Not 0, and phase 1 below is not 3, so the values checked afterwards can only come from the
    // start itself.
    vi(0).cADSR2_I = 0.5f;
    vi(0).cADSR3_PHASE_I = 1;
    synth->noteChannelOn(0, 0, 0, 60, 100, true);
    EXPECT_EQ(vi(0).cADSR1_PHASE_I, -1);
    EXPECT_FLOAT_EQ(vi(0).cADSR1_ZVAL_I, 1.1f);
    EXPECT_EQ(vi(0).cADSR1_VAL_I, 7.0f);
    EXPECT_EQ(vi(0).cADSR1_PUNCH_I, 10.0f);
    EXPECT_EQ(vi(0).cADSR2_I, 0.0f);
    // An envelope that waits for its LFO is parked in phase 3, the release, with nothing left to
    // decay, until the LFO triggers it.
    EXPECT_EQ(vi(0).cADSR3_PHASE_I, 3);
    EXPECT_EQ(vi(0).cADSR3_ZVAL_I, 0.0f);
    EXPECT_EQ(vi(0).cADSR4_PHASE_I, -1);
}

TEST_F(SynthNotes, RestartFromLfoTable) {
    // An envelope follows its LFO only in trigger modes 3 to 6, and only when that LFO's sync is 1
    // or 3. Modes 2 and 7 lie just outside and must not restart even with a sync of 1.
    const struct {
        int trigger, lfoSync;
        bool restarts;
    } cases[] = {{2, 1, false}, {3, 1, true}, {3, 3, true}, {3, 2, false}, {5, 1, true}, {7, 1, false}};
    for (const auto& c : cases) {
        sPart& part = synth->p[2];
        // Cleared for each row, so that a sync mode set for an earlier row cannot trigger this
        // one.
        part = sPart{};
        part.cADSR3_TRGMODE = c.trigger;
        // Trigger mode m listens to LFO m - 2.
        int32_t* syncs[] = {&part.cLFO1_SYNC, &part.cLFO2_SYNC, &part.cLFO3_SYNC, &part.cLFO4_SYNC};
        // Modes 2 and 7 name no LFO and would index outside the array.
        if (c.trigger >= 3 && c.trigger <= 6) *syncs[c.trigger - 3] = c.lfoSync;
        EXPECT_EQ(synth->_restartADSRFromLFO(2, 3), c.restarts) << c.trigger << " " << c.lfoSync;
    }
    // Part slots run from 0 to 3 and envelopes are numbered from 1 to 4, so slot 4 and envelope 5
    // are refused.
    EXPECT_FALSE(synth->_restartADSRFromLFO(4, 1));
    EXPECT_FALSE(synth->_restartADSRFromLFO(0, 5));
}

TEST_F(SynthNotes, LfoPhasesBySyncMode) {
    sPart& a = synth->p[0];
    a.cLFO1_SYNC = 3;
    a.cLFO2_SYNC = 2;
    a.cLFO3_SYNC = 0;
    std::srand(7);
    for (int k = 0; k < 200; ++k) {
        // A marker, renewed in each pass: with sync 0 the start must leave the voice's LFO phase
        // untouched.
        vi(0).cLFO3_PHASE_I = 99;
        synth->noteChannelOn(0, 0, 0, 60, 100, false);
        ASSERT_EQ(vi(0).cLFO1_PHASE_I, 0x1000000);
        // A random number moved up by 8 bits (unsigned, so no overflow whatever the draw).
        ASSERT_EQ(vi(0).cLFO2_PHASE_I & 0xFF, 0);
        ASSERT_EQ(vi(0).cLFO3_PHASE_I, 99);
    }
}

TEST_F(SynthNotes, WaveguideCoefficientsOfTheNote) {
    for (int note : {0, 36, 69, 100, 127}) {
        for (int velocity : {0, 64, 127}) {
            synth->noteChannelOn(0, 0, 0, note, velocity, false);
            ASSERT_LT(std::fabs(vi(0).cWG_RCOEFF), 1.0f) << note;
        }
        // The filter figures depend on the note alone. For note 69, z = exp(-pi * 440 / 48000) =
        // 0.9716, so B is 0.9716 and A is 0.9858.
        const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const float z = std::exp(-3.14159265f * static_cast<float>(f) / 48000.0f);
        EXPECT_NEAR(vi(0).cWG_DC_B, z, 1e-6) << note;
        EXPECT_NEAR(vi(0).cWG_DC_A, (z + 1.0f) * 0.5f, 1e-6) << note;
    }
    synth->WG2DelayLine[0][100] = 0.3f;  // as a string that ran leaves it
    // Set by hand because this test renders nothing. The next start must then clear both the delay
    // line and the last output, or the old string would sound into the new note.
    synth->m_bWaveguideRan[0] = true;
    vii(0).cWG_OUT1 = 0.2f;
    synth->noteChannelOn(0, 0, 0, 60, 100, false);
    EXPECT_EQ(synth->WG2DelayLine[0][100], 0.0f);
    EXPECT_EQ(vii(0).cWG_OUT1, 0.0f);
}

// Voices draw their start phases, spreads and random LFO steps from generators of their own:
// the render thread leaves the C library's generator (and the lock around it) alone, and the
// voices of a chord still start apart.
TEST_F(SynthNotes, VoicesDrawFromGeneratorsOfTheirOwn) {
    sPart& a = synth->p[0];
    a.cOSC_KEYSYNC = 0;
    a.cLFO1_WAVE = 6;  // random steps, one LFO per voice starting at a random phase
    a.cLFO1_SYNC = 2;
    a.cLFO2_WAVE = 6;  // random steps, one LFO for the part
    a.cLFO2_SYNC = 0;
    // Takes the C generator's first number after seed 99, then seeds it again. If the starts or
    // the rendering drew even one number, the rand() after them would return a later one.
    std::srand(99);
    const int expected = std::rand();
    std::srand(99);
    float left[32], right[32];
    float* out[2] = {left, right};
    for (int k = 0; k < 8; ++k) synth->noteChannelOn(0, 0, k, 60, 100, false);
    for (int b = 0; b < 400; ++b) synth->process(out);
    EXPECT_EQ(std::rand(), expected);

    std::set<int32_t> phases, lfoPhases;
    for (int k = 8; k < 16; ++k) {
        synth->noteChannelOn(0, 0, k, 60, 100, false);
        phases.insert(vii(k).cOSC1_PHASE);
        lfoPhases.insert(vi(k).cLFO1_PHASE_I);
    }
    // A set drops duplicates, so a size of 8 means that no two of the eight voices share a start
    // phase.
    EXPECT_EQ(phases.size(), 8u);
    EXPECT_EQ(lfoPhases.size(), 8u);
}

// The window shows four periods of the note, with the semitone ratio 2^(1/12).
TEST_F(SynthNotes, OscilloscopeWindowFollowsTheNote) {
    const struct {
        int note;
        double hz;
    } cases[] = {{69, 440.0}, {81, 880.0}, {57, 220.0}, {60, 261.6255653}, {0, 8.1757989}};
    for (const auto& c : cases) {
        synth->noteChannelOn(0, 0, 0, c.note, 100, false);
        // For note 69 the window is 4 / 440 = 9.09 ms. Divided into 100 points at 48000 Hz, that
        // is a step of 4.36 samples.
        EXPECT_NEAR(synth->oscXTime, 4.0 / c.hz, 4.0 / c.hz * 1e-6) << c.note;
        EXPECT_FLOAT_EQ(synth->oscXDelta, 48000.0f * synth->oscXTime / 100.0f);
    }
}

TEST_F(SynthNotes, ReleaseWithAndWithoutThePedal) {
    sPart& a = synth->p[0];
    a.cADSR3_TRGMODE = 3;  // runs on through the release
    synth->noteChannelOn(0, 0, 4, 60, 100, false);
    synth->setPedal(true);
    synth->noteChannelOff(4, 60, 127);
    // Under the pedal the gate falls and the release velocity is stored at once, while the
    // envelopes stay where they are. Lifting the pedal then sends voices whose gate is down into
    // phase 3.
    EXPECT_EQ(vi(4).cKB_GATE_I, 0);
    EXPECT_FLOAT_EQ(vi(4).cKB_NOTEOFF_I, 1.0f);
    EXPECT_EQ(vi(4).cADSR1_PHASE_I, -1) << "the pedal holds the envelopes";

    synth->setPedal(false);
    EXPECT_EQ(synth->pii.cPART_SUSTAIN, 0);
    EXPECT_EQ(vi(4).cADSR1_PHASE_I, 3);
    EXPECT_EQ(vi(4).cADSR1_ZVAL_I, 1e-12f);
    EXPECT_EQ(vi(4).cADSR3_PHASE_I, -1);

    synth->noteChannelOn(0, 0, 5, 60, 100, false);
    // Without the pedal the release is immediate. The voice number alone picks the voice: the 0
    // passed here does not match the note 60 it plays.
    synth->noteChannelOff(5, 0, 0);
    EXPECT_EQ(vi(5).cADSR2_PHASE_I, 3);
}

TEST_F(SynthNotes, ControllersSetTheirSmoothers) {
    // Voice 0 plays on channel 2 and voice 1 on channel 3. Controller 74 and the pressure
    // smoothers are kept per voice, so the checks below use voice numbers as indices.
    synth->noteChannelOn(0, 2, 0, 60, 100, false);
    synth->noteChannelOn(0, 3, 1, 62, 100, false);
    synth->setController(0, 7, 0.9f, true);  // volume is not a synth controller
    EXPECT_EQ(synth->m_pMODWHEEL[0].m_fValue, 0.0f);
    synth->setController(0, 1, 0.6f, true);
    EXPECT_EQ(synth->m_pMODWHEEL[1].m_fCurrentValue, 0.6f);
    synth->setController(0, 2, 0.3f, false);
    // Without the immediate flag only the target moves and the current value stays behind to glide
    // there. With the flag set, as for the wheel above, both take the value at once.
    EXPECT_EQ(synth->m_pBREATH.m_fValue, 0.3f);
    EXPECT_EQ(synth->m_pBREATH.m_fCurrentValue, 0.0f);
    synth->setController(3, 74, 0.8f, true);
    EXPECT_EQ(synth->m_pCC74[1].m_fValue, 0.8f);
    EXPECT_EQ(synth->m_pCC74[1].m_fCurrentValue, 0.0f) << "controller 74 always glides";
    EXPECT_EQ(synth->m_pCC74[0].m_fValue, 0.0f) << "another channel";
    synth->setController(0, 11, NAN, true);
    EXPECT_EQ(synth->m_pEXPRESSION.m_fValue, 0.0f);

    synth->setChannelAftertouch(2, 0.4f);
    EXPECT_EQ(synth->m_pAFTERTOUCH[0].m_fValue, 0.4f);
    EXPECT_EQ(synth->m_pAFTERTOUCH[1].m_fValue, 0.0f);
    synth->setPolyAftertouch(62, 0.7f);
    EXPECT_EQ(synth->m_pAFTERTOUCH[1].m_fValue, 0.7f);
}

TEST_F(SynthNotes, PitchBend) {
    synth->p[0].cPBEND_AMOUNT = 2 * kSemitone;
    synth->p[1].cPBEND_AMOUNT = 12 * kSemitone;
    synth->setPitchbendFromMIDI(3, 1.0f);
    // Channels other than 0 bend by a fixed 48 semitones (48 / 192 = 0.25), whatever the timbres'
    // ranges. The smoothers lie 16 to a timbre, so timbre 1's channel 3 is entry 19.
    EXPECT_NEAR(synth->m_pPITCHBEND[3].m_fValue, 0.25f, 1e-6);
    EXPECT_NEAR(synth->m_pPITCHBEND[16 + 3].m_fValue, 0.25f, 1e-6);
    EXPECT_EQ(synth->m_pPITCHBEND[4].m_fValue, 0.0f);
    EXPECT_EQ(synth->m_pPITCHBENDMOD[19].m_fValue, 1.0f);

    // Channel 0 bends every channel by each timbre's own range.
    synth->setPitchbendFromMIDI(0, -0.5f);
    // Half a bend down is -1 semitone for timbre 0 with its range of 2, and -6 for timbre 1 with
    // its range of 12.
    EXPECT_NEAR(synth->m_pPITCHBEND[7].m_fValue, -1 * kSemitone, 1e-7);
    EXPECT_NEAR(synth->m_pPITCHBEND[16 + 7].m_fValue, -6 * kSemitone, 1e-7);

    // Outside the MIDI range: clamped, or refused.
    synth->setPitchbendFromMIDI(5, 40.0f);
    EXPECT_NEAR(synth->m_pPITCHBEND[5].m_fValue, 0.25f, 1e-6);
    synth->setPitchbendFromMIDI(5, NAN);
    synth->setPitchbendFromMIDI(16, 0.5f);
    synth->setPitchbend(2, 99, 1.0f);
    EXPECT_NEAR(synth->m_pPITCHBEND[5].m_fValue, 0.25f, 1e-6);

    // This form takes semitones and gives both timbres the same bend, without regard to their
    // ranges.
    synth->setPitchbend(9, 2.0f);
    EXPECT_NEAR(synth->m_pPITCHBEND[9].m_fValue, 2 * kSemitone, 1e-7);
    EXPECT_NEAR(synth->m_pPITCHBEND[25].m_fValue, 2 * kSemitone, 1e-7);
}

TEST_F(SynthNotes, TimbralModeMenu) {
    // A row is 2 * mode + timbre, so row 6 is mode 3, timbre 0. The steps build on each other: a
    // new mode reports a change, and in mode 0 a new timbre does too (row 1 to row 0), but not in
    // mode 1 (row 3 to row 2). Row 8 would be mode 4 and changes nothing.
    const struct {
        unsigned row;
        bool changed;
        int mode, timbre;
        unsigned shown;
    } steps[] = {
        {3, true, 1, 1, 3}, {3, false, 1, 1, 3}, {2, false, 1, 0, 2}, {6, true, 3, 0, 6},
        {1, true, 0, 1, 1}, {1, false, 0, 1, 1}, {0, true, 0, 0, 0},  {8, false, 0, 0, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(synth->setUITimbralMode(s.row), s.changed) << s.row;
        EXPECT_EQ(synth->timbralMode, s.mode) << s.row;
        EXPECT_EQ(synth->currentTimbre, s.timbre) << s.row;
        EXPECT_EQ(synth->getUITimbralMode(), s.shown) << s.row;
    }
    synth->timbralMode = 9;
    EXPECT_EQ(synth->getUITimbralMode(), 0u);
}

TEST_F(SynthNotes, EnvelopeValuesForTheDisplays) {
    // Markers that show which outputs a call writes. The result is 0 for a voice number out of
    // range, -1 for a silent voice and 1 for a sounding one; the first two write nothing.
    float level = -5.0f;
    int segment = -5;
    float fraction = -5.0f;
    EXPECT_EQ(synth->getMEGValue(0, 128, &level, &segment, &fraction), 0);
    EXPECT_EQ(synth->getMEGValue(0, 3, &level, &segment, &fraction), -1) << "a silent voice";
    EXPECT_EQ(level, -5.0f);
    EXPECT_EQ(segment, -5);

    synth->noteChannelOn(0, 0, 3, 60, 100, false);
    EXPECT_EQ(synth->getMEGValue(4, 3, &level, &segment, &fraction), 1);
    // Index 4 succeeds but reports no segment, so the marker stays.
    EXPECT_EQ(segment, -5);
    vi(3).cEG2_V_I = 0.7f;
    vi(3).cEG2_CURSEG_I = 2;
    vi(3).cEG2_MODTICKS_I = 10;
    vi(3).cEG2_MODTICKE_I = 20;
    vi(3).cEG_MODTICK_I = 15;
    EXPECT_EQ(synth->getMEGValue(1, 3, &level, &segment, &fraction), 1);
    EXPECT_EQ(level, 0.7f);
    EXPECT_EQ(segment, 2);
    // Tick 15 in a segment from 10 to 20 is 5 ticks in. The length is taken as 10.1, so a segment
    // of no length does not divide by 0.
    EXPECT_FLOAT_EQ(fraction, 5.0f / 10.1f);
}

TEST_F(SynthNotes, SmallHelpers) {
    EXPECT_FLOAT_EQ(CEngineMORV::_MIDINoteToSpread(60), 5.0213842f);
    EXPECT_FLOAT_EQ(CEngineMORV::_MIDINoteToSpread(0), 0.25f);
    const double t = 0.2;
    const double expected = 1.0 - std::exp(std::log(0.5) / (std::pow(10.0, 1.0) / 1320.0 * MODRATE + 1.0));
    EXPECT_FLOAT_EQ(synth->_EGTimeToFactor(t, 0.5), static_cast<float>(expected));
    // A remainder of 0 would need the logarithm of 0, and a time that is not a number has no
    // factor; both give 1, which arrives in a single step.
    EXPECT_EQ(synth->_EGTimeToFactor(t, 0.0), 1.0f);
    EXPECT_EQ(synth->_EGTimeToFactor(NAN, 0.5), 1.0f);

    synth->currentTimbre = 1;
    // The tables come from the edited timbre's part, so with timbre 1 of the first pair they are
    // those of p[1]. Indices outside 0 to 3 give a null pointer.
    EXPECT_EQ(synth->getSpectrumData(0), synth->p[1].cAFSPARAM_A);
    EXPECT_EQ(synth->getSpectrumData(3), synth->p[1].cOSC808_CUSTOM_B);
    EXPECT_EQ(synth->getSpectrumData(4), nullptr);
    EXPECT_EQ(synth->getSpectrumData(-1), nullptr);
}

TEST_F(SynthNotes, PanicResetsAndReleasesEveryVoice) {
    for (int v = 0; v < 10; ++v) synth->noteChannelOn(0, 0, v, 60 + v, 100, false);
    synth->panic();
    // Checks every voice and not just the ten started, since panic has to leave the whole array
    // silent with its gates down.
    for (int v = 0; v < CEngineMORV::kVoices; ++v) {
        ASSERT_EQ(synth->iVSVoiceMuteCounter[v], CEngineMORV::kVoiceSilent) << v;
        ASSERT_EQ(vi(v).cKB_GATE_I, 0) << v;
    }
}

}  // namespace
