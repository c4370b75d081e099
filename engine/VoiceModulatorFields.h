/*
 * Maps a modulator number to the record fields that belong to it, so that one loop body can serve
 * all four LFOs, ADSRs or multi-segment envelopes. The rows hold pointers to members, not
 * addresses: number - 1 picks a row, and its entries are then applied to whichever sPart, sVoiceI
 * or sVoiceII object is at hand. Settings are reached through sPart, control state through
 * sVoiceI, and the values for the audio side through sVoiceII. The tables are compile-time
 * constants without state of their own. Rows are filled by position, so a struct's member order
 * and its four rows must change together.
 */
#pragma once
// The fields of the numbered modulators of a part (LFO 1-4, ADSR 1-4, multi-segment envelope
// 1-4) in the part record and the voice's control record, as tables indexed by number - 1.
// The control tick's passes walk these tables instead of repeating each step four times.
#include <cstdint>

#include "engine/ModuleMuteBits.h"
#include "engine/sPart.h"
#include "engine/sVoiceI.h"
#include "engine/sVoiceII.h"

namespace morv::mod {

// Rate and depth exist twice: as set in the part (rate, level) and as the voice works with them
// (rateI, levelI), so a modulated value need not overwrite the setting.
struct LfoFields {
    // part settings
    int32_t sPart::*wave;
    float sPart::*level;
    float sPart::*rate;
    int32_t sPart::*sync;
    // voice (or part-wide) state
    float sVoiceI::*rateI;  // rate as the matrix left it
    // Signed, as is the phase. A sum of the two that may wrap has to be formed in unsigned
    // arithmetic, because signed overflow is undefined.
    int32_t sVoiceI::*increment;
    int32_t sVoiceI::*phase;
    float sVoiceI::*raw;     // waveform value -1..1
    float sVoiceI::*delta;   // random slope per tick
    float sVoiceI::*out;     // smoothed output
    // Leads to a member with the same name as the one behind level, but in the other record. The
    // class is part of the pointer type, so mixing up the two does not compile.
    float sVoiceI::*levelI;  // depth, level curve applied
    // audio record: the output the voice path interpolates
    float sVoiceII::*audio;
    float sVoiceII::*audioD;
};

// LFO 3 is kLfo[2], so voice.*kLfo[2].phase is voice.cLFO3_PHASE_I. Neighbours such as raw, delta
// and out share one pointer type: swapped entries, or an entry with the wrong LFO number, still
// compile and quietly cross two fields. A row cut short would leave its last pointers null.
inline constexpr LfoFields kLfo[4] = {
    {&sPart::cLFO1_WAVE, &sPart::cLFO1_LEVEL, &sPart::cLFO1_FRQ, &sPart::cLFO1_SYNC, &sVoiceI::cLFO1_FRQ_I,
     &sVoiceI::cLFO1_FRQD_I, &sVoiceI::cLFO1_PHASE_I, &sVoiceI::cLFO1_IR, &sVoiceI::cLFO1_DELTA_I,
     &sVoiceI::cLFO1_I, &sVoiceI::cLFO1_LEVEL, &sVoiceII::cLFO1_OUT, &sVoiceII::cLFO1_D},
    {&sPart::cLFO2_WAVE, &sPart::cLFO2_LEVEL, &sPart::cLFO2_FRQ, &sPart::cLFO2_SYNC, &sVoiceI::cLFO2_FRQ_I,
     &sVoiceI::cLFO2_FRQD_I, &sVoiceI::cLFO2_PHASE_I, &sVoiceI::cLFO2_IR, &sVoiceI::cLFO2_DELTA_I,
     &sVoiceI::cLFO2_I, &sVoiceI::cLFO2_LEVEL, &sVoiceII::cLFO2_OUT, &sVoiceII::cLFO2_D},
    {&sPart::cLFO3_WAVE, &sPart::cLFO3_LEVEL, &sPart::cLFO3_FRQ, &sPart::cLFO3_SYNC, &sVoiceI::cLFO3_FRQ_I,
     &sVoiceI::cLFO3_FRQD_I, &sVoiceI::cLFO3_PHASE_I, &sVoiceI::cLFO3_IR, &sVoiceI::cLFO3_DELTA_I,
     &sVoiceI::cLFO3_I, &sVoiceI::cLFO3_LEVEL, &sVoiceII::cLFO3_OUT, &sVoiceII::cLFO3_D},
    {&sPart::cLFO4_WAVE, &sPart::cLFO4_LEVEL, &sPart::cLFO4_FRQ, &sPart::cLFO4_SYNC, &sVoiceI::cLFO4_FRQ_I,
     &sVoiceI::cLFO4_FRQD_I, &sVoiceI::cLFO4_PHASE_I, &sVoiceI::cLFO4_IR, &sVoiceI::cLFO4_DELTA_I,
     &sVoiceI::cLFO4_I, &sVoiceI::cLFO4_LEVEL, &sVoiceII::cLFO4_OUT, &sVoiceII::cLFO4_D},
};

// A stage time passes through three fields: the part's setting (attack), the matrix offset
// (attackI) and the factor for the running stage (attackFactor). Sustain and hold have just a
// setting and a voice value.
struct AdsrFields {
    // part settings
    float sPart::*delay;  // control ticks
    float sPart::*attack;
    float sPart::*decay;
    float sPart::*sustain;
    float sPart::*release;
    float sPart::*hold;  // hold-stage factor
    int32_t sPart::*trigger;
    // The setting is itself a stage number, equal to kStagePunch or kStageDecay, so those
    // constants cannot be renumbered without converting the settings too.
    int32_t sPart::*punch;  // stage after the attack: 5 with punch, 1 without
    // voice state
    float sVoiceI::*out;
    // An output of 0.75 over a sustain of 0.5 is 0.25 here. When the sustain moves, this and the
    // output no longer agree until one of them is recomputed.
    float sVoiceI::*relative;  // output minus sustain
    // Takes the kStage values below. The delay is -1, so the type must stay signed.
    int32_t sVoiceI::*stage;
    float sVoiceI::*target;
    // A float, so it may never meet 0 exactly: 2.5 counted down by 1 gives 1.5, 0.5, -0.5. The end
    // of the delay is a threshold, not an equality.
    float sVoiceI::*countdown;  // delay ticks left
    float sVoiceI::*punchLeft;
    float sVoiceI::*attackFactor;
    float sVoiceI::*decayFactor;
    float sVoiceI::*releaseFactor;
    float sVoiceI::*sustainI;
    float sVoiceI::*holdI;
    // matrix time offsets: the envelope's own time and its three stage times
    float sVoiceI::*timeI;
    float sVoiceI::*attackI;
    float sVoiceI::*decayI;
    float sVoiceI::*releaseI;
    // product sources
    float sVoiceI::*velocityProduct;
    float sVoiceI::*wheelProduct;
    // audio record
    float sVoiceII::*audio;
    float sVoiceII::*audioD;
};

// The names change within a row: settings and stage state are cADSRn, while matrix offsets,
// products and audio output are cEGn. The target is the ZVAL member and the countdown the VAL
// member; both are floats, so the compiler would not notice a swap.
inline constexpr AdsrFields kAdsr[4] = {
    {&sPart::cADSR1_DLY,      &sPart::cADSR1_ATK,       &sPart::cADSR1_DCY,       &sPart::cADSR1_SUS,
     &sPart::cADSR1_RLS,      &sPart::cADSR1_CUT,       &sPart::cADSR1_TRGMODE,   &sPart::cADSR1_PUNCH,
     &sVoiceI::cADSR1_I,      &sVoiceI::cADSR1R_I,      &sVoiceI::cADSR1_PHASE_I, &sVoiceI::cADSR1_ZVAL_I,
     &sVoiceI::cADSR1_VAL_I,  &sVoiceI::cADSR1_PUNCH_I, &sVoiceI::cADSR1_ATK_I,   &sVoiceI::cADSR1_DCY_I,
     &sVoiceI::cADSR1_RLS_I,  &sVoiceI::cADSR1_SUS_I,   &sVoiceI::cADSR1_CUT_I,   &sVoiceI::cEG1_TIME_I,
     &sVoiceI::cEG1_ATTACK_I, &sVoiceI::cEG1_DECAY_I,   &sVoiceI::cEG1_RELEASE_I, &sVoiceI::cEG1_VELO,
     &sVoiceI::cEG1_MW,       &sVoiceII::cEG1_OUT,      &sVoiceII::cEG1_D},
    {&sPart::cADSR2_DLY,      &sPart::cADSR2_ATK,       &sPart::cADSR2_DCY,       &sPart::cADSR2_SUS,
     &sPart::cADSR2_RLS,      &sPart::cADSR2_CUT,       &sPart::cADSR2_TRGMODE,   &sPart::cADSR2_PUNCH,
     &sVoiceI::cADSR2_I,      &sVoiceI::cADSR2R_I,      &sVoiceI::cADSR2_PHASE_I, &sVoiceI::cADSR2_ZVAL_I,
     &sVoiceI::cADSR2_VAL_I,  &sVoiceI::cADSR2_PUNCH_I, &sVoiceI::cADSR2_ATK_I,   &sVoiceI::cADSR2_DCY_I,
     &sVoiceI::cADSR2_RLS_I,  &sVoiceI::cADSR2_SUS_I,   &sVoiceI::cADSR2_CUT_I,   &sVoiceI::cEG2_TIME_I,
     &sVoiceI::cEG2_ATTACK_I, &sVoiceI::cEG2_DECAY_I,   &sVoiceI::cEG2_RELEASE_I, &sVoiceI::cEG2_VELO,
     &sVoiceI::cEG2_MW,       &sVoiceII::cEG2_OUT,      &sVoiceII::cEG2_D},
    {&sPart::cADSR3_DLY,      &sPart::cADSR3_ATK,       &sPart::cADSR3_DCY,       &sPart::cADSR3_SUS,
     &sPart::cADSR3_RLS,      &sPart::cADSR3_CUT,       &sPart::cADSR3_TRGMODE,   &sPart::cADSR3_PUNCH,
     &sVoiceI::cADSR3_I,      &sVoiceI::cADSR3R_I,      &sVoiceI::cADSR3_PHASE_I, &sVoiceI::cADSR3_ZVAL_I,
     &sVoiceI::cADSR3_VAL_I,  &sVoiceI::cADSR3_PUNCH_I, &sVoiceI::cADSR3_ATK_I,   &sVoiceI::cADSR3_DCY_I,
     &sVoiceI::cADSR3_RLS_I,  &sVoiceI::cADSR3_SUS_I,   &sVoiceI::cADSR3_CUT_I,   &sVoiceI::cEG3_TIME_I,
     &sVoiceI::cEG3_ATTACK_I, &sVoiceI::cEG3_DECAY_I,   &sVoiceI::cEG3_RELEASE_I, &sVoiceI::cEG3_VELO,
     &sVoiceI::cEG3_MW,       &sVoiceII::cEG3_OUT,      &sVoiceII::cEG3_D},
    {&sPart::cADSR4_DLY,      &sPart::cADSR4_ATK,       &sPart::cADSR4_DCY,       &sPart::cADSR4_SUS,
     &sPart::cADSR4_RLS,      &sPart::cADSR4_CUT,       &sPart::cADSR4_TRGMODE,   &sPart::cADSR4_PUNCH,
     &sVoiceI::cADSR4_I,      &sVoiceI::cADSR4R_I,      &sVoiceI::cADSR4_PHASE_I, &sVoiceI::cADSR4_ZVAL_I,
     &sVoiceI::cADSR4_VAL_I,  &sVoiceI::cADSR4_PUNCH_I, &sVoiceI::cADSR4_ATK_I,   &sVoiceI::cADSR4_DCY_I,
     &sVoiceI::cADSR4_RLS_I,  &sVoiceI::cADSR4_SUS_I,   &sVoiceI::cADSR4_CUT_I,   &sVoiceI::cEG4_TIME_I,
     &sVoiceI::cEG4_ATTACK_I, &sVoiceI::cEG4_DECAY_I,   &sVoiceI::cEG4_RELEASE_I, &sVoiceI::cEG4_VELO,
     &sVoiceI::cEG4_MW,       &sVoiceII::cEG4_OUT,      &sVoiceII::cEG4_D},
};

// A multi-segment envelope's breakpoint list and its own schedule (used when it runs free;
// envelope 1's list and schedule are the shared ones).
struct MegFields {
    // part settings
    float (sPart::*time)[sPart::kEnvelopePoints];
    // Points to a whole array, so use needs parentheses: (part.*kMeg[1].level)[k] is point k of
    // envelope 2. The length is part of the type: an array of another size does not compile, and k
    // must stay below kEnvelopePoints.
    float (sPart::*level)[sPart::kEnvelopePoints];
    float (sPart::*slope)[sPart::kEnvelopePoints];
    float sPart::*loopSlope;
    int32_t sPart::*segments;
    float sPart::*end;
    float sPart::*loop;
    int32_t sPart::*sync;
    // Compare with nullptr before applying it to a part, since using a null member pointer is
    // undefined behaviour.
    int32_t sPart::*free;  // null for envelope 1, which always runs on its own list
    // voice state: schedule, then curve and output
    int32_t sVoiceI::*cursor;
    int32_t sVoiceI::*start;
    int32_t sVoiceI::*stop;
    float sVoiceI::*value;
    float sVoiceI::*offset;
    float sVoiceI::*curveA;
    float sVoiceI::*curveC;
    // product sources
    float sVoiceI::*velocityProduct;
    float sVoiceI::*wheelProduct;
    // audio record
    float sVoiceII::*audio;
    float sVoiceII::*audioD;
};

// Row 0 mixes two kinds of names: times, segment count, end, loop, sync and schedule are the
// unnumbered shared fields, while levels, slopes and curve state carry a 1. The cEGn prefix also
// occurs in kAdsr: cEG1_V_I belongs to this envelope, cEG1_VELO to ADSR 1.
inline constexpr MegFields kMeg[4] = {
    {&sPart::cENV_TIME,      &sPart::cENV1_LEVEL,      &sPart::cENV1_SLOPE,
     &sPart::cENV1_LSLOPE,   &sPart::cENV_SEGMENTS,    &sPart::cENV_END,
     &sPart::cENV_LOOP,      &sPart::cENV_SYNC,        nullptr,
     &sVoiceI::cEG_CURSEG_I, &sVoiceI::cEG_MODTICKS_I, &sVoiceI::cEG_MODTICKE_I,
     &sVoiceI::cEG1_V_I,     &sVoiceI::cEG1_O_I,       &sVoiceI::cEG1_A_I,
     &sVoiceI::cEG1_C_I,     &sVoiceI::cEG1VV_I,       &sVoiceI::cMEG1MW_I,
     &sVoiceII::cMEG1_OUT,   &sVoiceII::cMEG1_D},
    {&sPart::cENV2_TIME,     &sPart::cENV2_LEVEL,     &sPart::cENV2_SLOPE,       &sPart::cENV2_LSLOPE,
     &sPart::cENV2_SEGMENTS, &sPart::cENV2_END,       &sPart::cENV2_LOOP,        &sPart::cENV2_SYNC,
     &sPart::cENV2_FREE,     &sVoiceI::cEG2_CURSEG_I, &sVoiceI::cEG2_MODTICKS_I, &sVoiceI::cEG2_MODTICKE_I,
     &sVoiceI::cEG2_V_I,     &sVoiceI::cEG2_O_I,      &sVoiceI::cEG2_A_I,        &sVoiceI::cEG2_C_I,
     &sVoiceI::cEG2VV_I,     &sVoiceI::cMEG2MW_I,     &sVoiceII::cMEG2_OUT,      &sVoiceII::cMEG2_D},
    {&sPart::cENV3_TIME,     &sPart::cENV3_LEVEL,     &sPart::cENV3_SLOPE,       &sPart::cENV3_LSLOPE,
     &sPart::cENV3_SEGMENTS, &sPart::cENV3_END,       &sPart::cENV3_LOOP,        &sPart::cENV3_SYNC,
     &sPart::cENV3_FREE,     &sVoiceI::cEG3_CURSEG_I, &sVoiceI::cEG3_MODTICKS_I, &sVoiceI::cEG3_MODTICKE_I,
     &sVoiceI::cEG3_V_I,     &sVoiceI::cEG3_O_I,      &sVoiceI::cEG3_A_I,        &sVoiceI::cEG3_C_I,
     &sVoiceI::cEG3VV_I,     &sVoiceI::cMEG3MW_I,     &sVoiceII::cMEG3_OUT,      &sVoiceII::cMEG3_D},
    {&sPart::cENV4_TIME,     &sPart::cENV4_LEVEL,     &sPart::cENV4_SLOPE,       &sPart::cENV4_LSLOPE,
     &sPart::cENV4_SEGMENTS, &sPart::cENV4_END,       &sPart::cENV4_LOOP,        &sPart::cENV4_SYNC,
     &sPart::cENV4_FREE,     &sVoiceI::cEG4_CURSEG_I, &sVoiceI::cEG4_MODTICKS_I, &sVoiceI::cEG4_MODTICKE_I,
     &sVoiceI::cEG4_V_I,     &sVoiceI::cEG4_O_I,      &sVoiceI::cEG4_A_I,        &sVoiceI::cEG4_C_I,
     &sVoiceI::cEG4VV_I,     &sVoiceI::cMEG4MW_I,     &sVoiceII::cMEG4_OUT,      &sVoiceII::cMEG4_D},
};

// ADSR stages.
inline constexpr int kStageDelay = -1;
// A stage field cleared to 0 therefore reads as attack, not as idle.
inline constexpr int kStageAttack = 0;
inline constexpr int kStageDecay = 1;
// The values 2 and 4 have no name here, so the following stage cannot be found by adding 1.
inline constexpr int kStageRelease = 3;
// Follows the attack although its number lies above the release, so a test such as stage >=
// kStageRelease would catch it too.
inline constexpr int kStagePunch = 5;

}  // namespace morv::mod
