#pragma once
// sVoiceI: the control record of one voice, rebuilt by the control tick every block from the
// voice's part and then modulated by the matrix. Besides its names the record is addressed as
// 426 four-byte slots: the matrix keeps its sources and destinations as slot indexes (index 0
// the constant zero, index 425 the sink for a destination a slot does not use).
//
// Fields marked int32_t are integer state; all others are floats. The order is free (the
// record is never saved), because every index is generated from the field names below.
#include <cstddef>
#include <cstdint>

#include "engine/RecordFields.h"

// clang-format off
#define MORV_SVOICEI_FIELDS(F, FA)                                                                            \
    /* index 0: always 0, the matrix source "none" */                                                        \
    F(float, cZERO_I)                                                                                        \
    /* the part settings a voice takes over every tick, then modulated: one run of the record, */            \
    /* copied from the part in wide moves. The 18 levels lie in the order of their multipliers. */           \
    F(float, cOSC1_PM) F(float, cOSC1_FMA) F(float, cOSC2_PM) F(float, cOSC2_FMA) F(float, cOSC3_PM)         \
    F(float, cOSC3_FMA) F(float, cWT1_PM) F(float, cWT1_FMA) F(float, cWT1_POS) F(float, cWT2_PM)            \
    F(float, cWT2_FMA) F(float, cWT2_POS)                                                                    \
    F(float, cMIX1_LEVEL) F(float, cMIX2_LEVEL) F(float, cMIX3_LEVEL) F(float, cMIX4_LEVEL)                  \
    F(float, cMIX5_LEVEL) F(float, cWG_LEVEL) F(float, cWS_LEVEL) F(float, cAMP_VOL)                         \
    F(float, cAMP_OVERDRIVE) F(float, cFF1_LEVEL) F(float, cFF2_LEVEL) F(float, cFF3_LEVEL)                  \
    F(float, cFLT_DRIVE) F(float, cFLT2_DRIVE) F(float, cLFO1_LEVEL) F(float, cLFO2_LEVEL)                   \
    F(float, cLFO3_LEVEL) F(float, cLFO4_LEVEL)                                                              \
    F(float, cWG_CUTOFF) F(float, cWG_FEEDBACK) F(float, cFLT_CUTOFF) F(float, cFLT_RESON)                   \
    F(float, cFLT_SHIFT) F(float, cAMP_PAN)                                                                  \
    F(float, cFF1_FRQ) F(float, cFF1_RESON) F(float, cFF2_FRQ) F(float, cFF2_RESON) F(float, cFF3_FRQ)       \
    F(float, cFF3_RESON) F(float, cFF_DEPTH) F(float, cFLT2_CUTOFF) F(float, cFLT2_RESON)                    \
    F(float, cFLT2_SHIFT)                                                                                    \
    F(float, cMODWHEEL) F(float, cOSC808_PM2) F(float, cWG_DETUNE) F(float, cCROSSFADE)                      \
    F(float, cOSC808_MORPH) F(float, cOSC808_PM) F(float, cOSC808_DETUNE)                                    \
    F(float, cLFO1_FRQ_I) F(float, cLFO2_FRQ_I) F(float, cLFO3_FRQ_I) F(float, cLFO4_FRQ_I)                  \
    /* ... its end: sustain and hold factor of each ADSR, the drum amount, the envelope time and */          \
    /* the terrain filter */                                                                                 \
    F(float, cADSR1_SUS_I) F(float, cADSR2_SUS_I) F(float, cADSR3_SUS_I) F(float, cADSR4_SUS_I)              \
    F(float, cADSR1_CUT_I) F(float, cADSR2_CUT_I) F(float, cADSR3_CUT_I) F(float, cADSR4_CUT_I)              \
    F(float, cWG_DRUM_I) F(float, cEGX_TIME_I) F(float, cTERRAIN_CUT_I) F(float, cTERRAIN_RESON_I)           \
    F(float, cTERRAIN_MORPH_I)                                                                               \
    /* not written by the control tick */                                                                    \
    F(float, cWG_RCOEFF) F(float, cWG_DC_A) F(float, cWG_DC_B)                                               \
    /* the smoothed pan and the pitch bend */                                                                \
    F(float, cAMP_PAN_SMOOTHED) F(float, cPITCHBEND)                                                         \
    /* legacy slot amounts (matrix destinations 45-54) */                                                    \
    F(float, cMX_AMOUNT1) F(float, cMX_AMOUNT2) F(float, cMX_AMOUNT3) F(float, cMX_AMOUNT4)                  \
    F(float, cMX_AMOUNT5) F(float, cMX_AMOUNT6) F(float, cMX_AMOUNT7) F(float, cMX_AMOUNT8)                  \
    F(float, cMX_AMOUNT9) F(float, cMX_AMOUNT10) F(float, cMX_AMOUNT11) F(float, cMX_AMOUNT12)               \
    F(float, cMX_AMOUNT13) F(float, cMX_AMOUNT14) F(float, cMX_AMOUNT15) F(float, cMX_AMOUNT16)              \
    F(float, cMX_AMOUNT17) F(float, cMX_AMOUNT18) F(float, cMX_AMOUNT19) F(float, cMX_AMOUNT20)              \
    /* oscillator pitches (1.0 = 192 semitones), in the order of kPitches, and phase increments */           \
    F(float, cOSC1_FRQ_I) F(float, cOSC2_FRQ_I) F(float, cWT1_FRQ_I) F(float, cOSC3_FRQ_I)                   \
    F(float, cWT2_FRQ_I) F(float, cOSC808_FRQ_I) F(int32_t, cOSC1_FRQD_I) F(int32_t, cOSC2_FRQD_I)           \
    F(int32_t, cOSC3_FRQD_I) F(int32_t, cWT1_FRQD_I) F(int32_t, cWT2_FRQD_I) F(float, cWG_FRQ_I)             \
    /* LFO phase increments */                                                                               \
    F(int32_t, cLFO1_FRQD_I) F(int32_t, cLFO2_FRQD_I) F(int32_t, cLFO3_FRQD_I) F(int32_t, cLFO4_FRQD_I)      \
    /* keyboard values of the note */                                                                        \
    F(float, cKB_CHANNEL_I) F(int32_t, cKB_NOTE_I) F(float, cKB_TRACK_I) F(float, cKB_PITCH_I)               \
    F(float, cKB_VELOCITY_I) F(float, cKB_AFTRTOUCH_I) F(float, cMIDI_CC74_I) F(float, cKB_NOTEOFF_I)        \
    F(int32_t, cKB_GATE_I) F(float, cFLT_PITCH_I) F(int32_t, cKB_LEGATO_I)                                   \
    /* ADSR outputs (plain and relative to sustain), LFO outputs, two inputs nothing writes */               \
    F(float, cADSR1_I) F(float, cADSR1R_I) F(float, cADSR2_I) F(float, cADSR2R_I) F(float, cADSR3_I)         \
    F(float, cADSR3R_I) F(float, cADSR4_I) F(float, cADSR4R_I) F(float, cLFO1_I) F(float, cLFO2_I)           \
    F(float, cLFO3_I) F(float, cLFO4_I) F(float, cSEQU_MODA) F(float, cSEQU_MODB)                            \
    /* ADSR state: stage, stage target, delay countdown, spare */                                            \
    F(int32_t, cADSR1_PHASE_I) F(float, cADSR1_ZVAL_I) F(float, cADSR1_VAL_I) F(float, cADSR1_IVAL_I)        \
    F(int32_t, cADSR2_PHASE_I) F(float, cADSR2_ZVAL_I) F(float, cADSR2_VAL_I) F(float, cADSR2_IVAL_I)        \
    F(int32_t, cADSR3_PHASE_I) F(float, cADSR3_ZVAL_I) F(float, cADSR3_VAL_I) F(float, cADSR3_IVAL_I)        \
    F(int32_t, cADSR4_PHASE_I) F(float, cADSR4_ZVAL_I) F(float, cADSR4_VAL_I) F(float, cADSR4_IVAL_I)        \
    /* LFO phases and random steps */                                                                        \
    F(int32_t, cLFO1_PHASE_I) F(int32_t, cLFO2_PHASE_I) F(int32_t, cLFO3_PHASE_I)                            \
    F(int32_t, cLFO4_PHASE_I) F(float, cLFO1_DELTA_I) F(float, cLFO2_DELTA_I) F(float, cLFO3_DELTA_I)        \
    F(float, cLFO4_DELTA_I)                                                                                  \
    /* filter coefficients; the CHANGE flags ask for a jump instead of a ramp */                             \
    F(float, cFLT_IIR_A0_I) F(float, cFLT_IIR_C0_I) F(float, cFLT_IIR_D0_I) F(float, cFLT_IIR_A1_I)          \
    F(float, cFLT_IIR_C1_I) F(float, cFLT_IIR_D1_I) F(float, cFLT_GAIN_I) F(int32_t, cFLT_CHANGE_I)          \
    F(float, cFLT2_IIR_A0_I) F(float, cFLT2_IIR_C0_I) F(float, cFLT2_IIR_D0_I) F(float, cFLT2_IIR_A1_I)      \
    F(float, cFLT2_IIR_C1_I) F(float, cFLT2_IIR_D1_I) F(float, cFLT2_GAIN_I) F(int32_t, cFLT2_CHANGE_I)      \
    F(float, cFF1_IIR_A_I) F(float, cFF1_IIR_B_I) F(float, cFF1_IIR_C_I) F(float, cFF2_IIR_A_I)              \
    F(float, cFF2_IIR_B_I) F(float, cFF2_IIR_C_I) F(float, cFF3_IIR_A_I) F(float, cFF3_IIR_B_I)              \
    F(float, cFF3_IIR_C_I)                                                                                   \
    /* pitch offsets and envelope time offsets */                                                            \
    F(float, cMASTER_FRQ_I) F(float, cWG_FRQ_BASE) F(float, cEG1_TIME_I) F(float, cEG2_TIME_I)               \
    /* ADSR step factors */                                                                                  \
    F(float, cADSR1_ATK_I) F(float, cADSR1_DCY_I) F(float, cADSR1_RLS_I) F(float, cADSR2_ATK_I)              \
    F(float, cADSR2_DCY_I) F(float, cADSR2_RLS_I) F(float, cADSR3_ATK_I) F(float, cADSR3_DCY_I)              \
    F(float, cADSR3_RLS_I) F(float, cADSR4_ATK_I) F(float, cADSR4_DCY_I) F(float, cADSR4_RLS_I)              \
    /* raw LFO waveform values, snapshots and spare keyboard values */                                       \
    F(float, cLFO1_IR) F(float, cLFO2_IR) F(float, cLFO3_IR) F(float, cLFO4_IR) F(float, cKB_TRACK_S)        \
    F(float, cKB_PITCH_S) F(float, cKB_VELOCITY_S) F(float, cKB_VELOCITY_E) F(float, cKB_VELOCITY_N)         \
    F(float, cKB_AFTRTOUCH_E) F(float, cKB_AFTRTOUCH_N) F(float, cSEQU_MODA_S) F(float, cSEQU_MODB_S)        \
    /* punch hold counters */                                                                                \
    F(float, cADSR1_PUNCH_I) F(float, cADSR2_PUNCH_I) F(float, cADSR3_PUNCH_I) F(float, cADSR4_PUNCH_I)      \
    /* spectral multi-oscillator partial increments */                                                       \
    F(int32_t, cOSC808_FRQ1_I) F(int32_t, cOSC808_FRQ2_I)                                                    \
    F(int32_t, cOSC808_FRQ3_I) F(int32_t, cOSC808_FRQ4_I) F(int32_t, cOSC808_FRQ5_I)                         \
    F(int32_t, cOSC808_FRQ6_I)                                                                               \
    /* envelope time destinations, cleared every tick */                                                     \
    F(float, cEG1_ATTACK_I) F(float, cEG1_DECAY_I) F(float, cEG1_RELEASE_I) F(float, cEG2_ATTACK_I)          \
    F(float, cEG2_DECAY_I) F(float, cEG2_RELEASE_I) F(float, cEG3_TIME_I) F(float, cEG3_ATTACK_I)            \
    F(float, cEG3_DECAY_I) F(float, cEG3_RELEASE_I) F(float, cEG4_TIME_I) F(float, cEG4_ATTACK_I)            \
    F(float, cEG4_DECAY_I) F(float, cEG4_RELEASE_I) F(int32_t, cSEQU_TEMPO_I)                                \
    /* the 18 multiplicative level destinations (1.0 every tick), in the order of the levels */             \
    F(float, cMIX1_LEVEL_I) F(float, cMIX2_LEVEL_I) F(float, cMIX3_LEVEL_I) F(float, cMIX4_LEVEL_I)          \
    F(float, cMIX5_LEVEL_I) F(float, cWG_LEVEL_I) F(float, cWS_LEVEL_I) F(float, cAMP_VOL_I)                 \
    F(float, cAMP_OVERDRIVE_I) F(float, cFF1_LEVEL_I) F(float, cFF2_LEVEL_I) F(float, cFF3_LEVEL_I)          \
    F(float, cFLT_DRIVE_I) F(float, cFLT2_DRIVE_I) F(float, cLFO1_LEVEL_I) F(float, cLFO2_LEVEL_I)           \
    F(float, cLFO3_LEVEL_I) F(float, cLFO4_LEVEL_I) F(int32_t, cFF_CHANGE_I)                                 \
    /* product sources */                                                                                    \
    F(float, cLFO1_EG2) F(float, cLFO2_MWHEEL) F(float, cLFO3_AFTER) F(float, cLFO4_CC74)                    \
    F(float, cEG1_VELO) F(float, cEG2_VELO) F(float, cEG3_VELO) F(float, cEG4_VELO) F(float, cLFO1_VELO)     \
    F(float, cLFO2_VELO) F(float, cEG1_MW) F(float, cEG2_MW) F(float, cEG3_MW) F(float, cEG4_MW)             \
    /* the slew state of the filter cutoffs */                                                               \
    F(float, cFLT_CUTOFF_S) F(float, cFLT2_CUTOFF_S)                                                         \
    /* multi-segment envelopes: clock, segment curves, outputs, product sources */                           \
    F(int32_t, cEG_CURSEG_I) F(int32_t, cEG_MODTICK_I) F(int32_t, cEG_MODTICKS_I)                            \
    F(int32_t, cEG_MODTICKE_I) F(float, cEG1_V_I) F(float, cEG1_O_I) F(float, cEG1_A_I) F(float, cEG1_C_I)   \
    F(float, cEG2_V_I) F(float, cEG2_O_I) F(float, cEG2_A_I) F(float, cEG2_C_I) F(float, cEG3_V_I)           \
    F(float, cEG3_O_I) F(float, cEG3_A_I) F(float, cEG3_C_I) F(float, cEG4_V_I) F(float, cEG4_O_I)           \
    F(float, cEG4_A_I) F(float, cEG4_C_I) F(float, cEG1VV_I) F(float, cEG2VV_I) F(float, cEG3VV_I)           \
    F(float, cEG4VV_I) F(float, cMEG1MW_I) F(float, cMEG2MW_I) F(float, cMEG3MW_I) F(float, cMEG4MW_I)       \
    /* raw pressure input and spares */                                                                      \
    F(float, cKB_AFTRTOUCH_RI) F(float, cKB_AFTRTOUCH_RE) F(float, cKB_AFTRTOUCH_RN)                         \
    /* own clocks of free-running multi-segment envelopes 2-4 */                                             \
    F(int32_t, cEG2_CURSEG_I) F(int32_t, cEG2_MODTICKS_I) F(int32_t, cEG2_MODTICKE_I)                        \
    F(int32_t, cEG3_CURSEG_I) F(int32_t, cEG3_MODTICKS_I) F(int32_t, cEG3_MODTICKE_I)                        \
    F(int32_t, cEG4_CURSEG_I) F(int32_t, cEG4_MODTICKS_I) F(int32_t, cEG4_MODTICKE_I)                        \
    /* key sources, first-block flag, spare, oscillator 1 pulse offset */                                    \
    F(float, cKB_KEYALT_I) F(float, cKB_KEYRAND_I) F(int32_t, cFIRST_I) F(int32_t, cMEG_TIME_I)              \
    F(int32_t, cOSC1_PM_I)                                                                                   \
    /* the voice's copy of the 104 matrix amounts, its part slot, and the sink at index 425 */               \
    FA(float, cMX_AMOUNT, 104) F(int32_t, cTIMBRE) F(float, cMX_DESTWASTE_I)

// clang-format on

struct sVoiceI {
    MORV_SVOICEI_FIELDS(MORV_DECLARE_FIELD, MORV_DECLARE_ARRAY)

    static constexpr int kSlotCount = 426;

    // Slot access by matrix index; an index outside the record reads 0 and writes nowhere.
    float slot(int index) const { return morv::slotGet(*this, index); }
    void setSlot(int index, float value) { morv::slotSet(*this, index, value); }
};

// VI::cKB_TRACK_I is the slot index of sVoiceI::cKB_TRACK_I, and so on for every field; for
// an array field, the index of its first element.
namespace VI {
#define MORV_VI_INDEX(type, name) inline constexpr int name = MORV_INDEX_OF(sVoiceI, name);
#define MORV_VI_INDEX_ARRAY(type, name, n) MORV_VI_INDEX(type, name)
MORV_SVOICEI_FIELDS(MORV_VI_INDEX, MORV_VI_INDEX_ARRAY)
#undef MORV_VI_INDEX
#undef MORV_VI_INDEX_ARRAY
}  // namespace VI

static_assert(sizeof(sVoiceI) == sVoiceI::kSlotCount * sizeof(float),
              "every field of sVoiceI is one 4-byte slot");
static_assert(VI::cZERO_I == 0, "the matrix reads slot 0 as the constant zero");
static_assert(VI::cMX_DESTWASTE_I == 425, "the matrix sink is the last slot");

// Every field of sVoiceI with its slot index, in record order.
extern const morv::sFieldInfo kVoiceIFields[];
extern const int kVoiceIFieldCount;
