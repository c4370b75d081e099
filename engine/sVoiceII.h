#pragma once
// sVoiceII: the audio record of one voice: the per-sample ramps that the control tick sets up
// once per block (a running value ending in _II and its per-sample increment ending in _D),
// the oscillator phases, the filter and waveguide states and the module outputs.
//
// A module input is an sPart integer holding the slot index of the selected output field
// here (4-byte slots; pointers take two). Index 0 is cZERO_OUT, the empty input. The order
// is free (the record is never saved); every index is generated from the field names below.
#include <cstddef>
#include <cstdint>

#include "engine/RecordFields.h"

// clang-format off
#define MORV_SVOICEII_FIELDS(F, FA)                                                                          \
    /* the empty input: holds only the anti-denormal dither */                                               \
    F(float, cZERO_OUT)                                                                                      \
    /* oscillators 1-3: phase increment and pulse offset (int), FM depth, each with its per-sample change */ \
    F(int32_t, cOSC1_FRQ_II) F(int32_t, cOSC1_FRQ_D) F(int32_t, cOSC1_PM_II) F(int32_t, cOSC1_PM_D)          \
    F(float, cOSC1_FMA_II) F(float, cOSC1_FMA_D) F(int32_t, cOSC2_FRQ_II) F(int32_t, cOSC2_FRQ_D)            \
    F(int32_t, cOSC2_PM_II) F(int32_t, cOSC2_PM_D) F(float, cOSC2_FMA_II) F(float, cOSC2_FMA_D)              \
    F(int32_t, cOSC3_FRQ_II) F(int32_t, cOSC3_FRQ_D) F(int32_t, cOSC3_PM_II) F(int32_t, cOSC3_PM_D)          \
    F(float, cOSC3_FMA_II) F(float, cOSC3_FMA_D)                                                             \
    /* wavetable oscillators 1 and 2: increment and pulse offset (int), FM depth and table position */       \
    F(int32_t, cWT1_FRQ_II) F(int32_t, cWT1_FRQ_D) F(int32_t, cWT1_PM_II) F(int32_t, cWT1_PM_D)              \
    F(float, cWT1_FMA_II) F(float, cWT1_FMA_D) F(float, cWT1_POS_II) F(float, cWT1_POS_D)                    \
    F(int32_t, cWT2_FRQ_II) F(int32_t, cWT2_FRQ_D) F(int32_t, cWT2_PM_II) F(int32_t, cWT2_PM_D)              \
    F(float, cWT2_FMA_II) F(float, cWT2_FMA_D) F(float, cWT2_POS_II) F(float, cWT2_POS_D)                    \
    /* mixer and waveguide input levels; waveguide delay length, all-pass coefficient, damping, feedback */  \
    F(float, cMIX1_LEVEL_II) F(float, cMIX1_LEVEL_D) F(float, cMIX2_LEVEL_II) F(float, cMIX2_LEVEL_D)        \
    F(float, cMIX3_LEVEL_II) F(float, cMIX3_LEVEL_D) F(float, cMIX4_LEVEL_II) F(float, cMIX4_LEVEL_D)        \
    F(float, cMIX5_LEVEL_II) F(float, cMIX5_LEVEL_D) F(float, cWG_LEVEL_II) F(float, cWG_LEVEL_D)            \
    F(int32_t, cWG_FRQ_II) F(float, cWG_FRQ_D) F(float, cWG_CUTOFF_II) F(float, cWG_CUTOFF_D)                \
    F(float, cWG_FEEDBACK_II) F(float, cWG_FEEDBACK_D) F(float, cWS_LEVEL_II) F(float, cWS_LEVEL_D)          \
    /* filter 1: controls, two-stage coefficients, output gain */                                            \
    F(float, cFLT_CUTOFF_II) F(float, cFLT_CUTOFF_D) F(float, cFLT_RESON_II) F(float, cFLT_RESON_D)          \
    F(float, cFLT_DRIVE_II) F(float, cFLT_DRIVE_D) F(float, cFLT_SHIFT_II) F(float, cFLT_SHIFT_D)            \
    F(float, cFLT_IIR_A0_II) F(float, cFLT_IIR_A0_D) F(float, cFLT_IIR_C0_II) F(float, cFLT_IIR_C0_D)        \
    F(float, cFLT_IIR_D0_II) F(float, cFLT_IIR_D0_D) F(float, cFLT_IIR_A1_II) F(float, cFLT_IIR_A1_D)        \
    F(float, cFLT_IIR_C1_II) F(float, cFLT_IIR_C1_D) F(float, cFLT_IIR_D1_II) F(float, cFLT_IIR_D1_D)        \
    F(float, cFLT_GAIN_II) F(float, cFLT_GAIN_D)                                                             \
    /* filter 2: controls, two-stage coefficients, output gain */                                            \
    F(float, cFLT2_CUTOFF_II) F(float, cFLT2_CUTOFF_D) F(float, cFLT2_RESON_II) F(float, cFLT2_RESON_D)      \
    F(float, cFLT2_DRIVE_II) F(float, cFLT2_DRIVE_D) F(float, cFLT2_SHIFT_II) F(float, cFLT2_SHIFT_D)        \
    F(float, cFLT2_IIR_A0_II) F(float, cFLT2_IIR_A0_D) F(float, cFLT2_IIR_C0_II) F(float, cFLT2_IIR_C0_D)    \
    F(float, cFLT2_IIR_D0_II) F(float, cFLT2_IIR_D0_D) F(float, cFLT2_IIR_A1_II) F(float, cFLT2_IIR_A1_D)    \
    F(float, cFLT2_IIR_C1_II) F(float, cFLT2_IIR_C1_D) F(float, cFLT2_IIR_D1_II) F(float, cFLT2_IIR_D1_D)    \
    F(float, cFLT2_GAIN_II) F(float, cFLT2_GAIN_D)                                                           \
    /* formant filter: band levels (not read by the voice path), coefficients, wet/dry */                    \
    F(float, cFF1_LEVEL_II) F(float, cFF1_LEVEL_D) F(float, cFF2_LEVEL_II) F(float, cFF2_LEVEL_D)            \
    F(float, cFF3_LEVEL_II) F(float, cFF3_LEVEL_D) F(float, cFF1_IIR_A_II) F(float, cFF1_IIR_A_D)            \
    F(float, cFF1_IIR_B_II) F(float, cFF1_IIR_B_D) F(float, cFF1_IIR_C_II) F(float, cFF1_IIR_C_D)            \
    F(float, cFF2_IIR_A_II) F(float, cFF2_IIR_A_D) F(float, cFF2_IIR_B_II) F(float, cFF2_IIR_B_D)            \
    F(float, cFF2_IIR_C_II) F(float, cFF2_IIR_C_D) F(float, cFF3_IIR_A_II) F(float, cFF3_IIR_A_D)            \
    F(float, cFF3_IIR_B_II) F(float, cFF3_IIR_B_D) F(float, cFF3_IIR_C_II) F(float, cFF3_IIR_C_D)            \
    F(float, cFF_DEPTH_II) F(float, cFF_DEPTH_D)                                                             \
    /* amplifier controls */                                                                                 \
    F(float, cAMP_OVERDRIVE_II) F(float, cAMP_OVERDRIVE_D) F(float, cAMP_VOL_II) F(float, cAMP_VOL_D)        \
    F(float, cAMP_PAN_L_II) F(float, cAMP_PAN_L_D) F(float, cAMP_PAN_R_II) F(float, cAMP_PAN_R_D)            \
    /* current wave tables of oscillators 1-3 and the 25-bit phases */                                       \
    F(const float*, cOSC1_WT) F(const float*, cOSC2_WT) F(const float*, cOSC3_WT) F(int32_t, cOSC1_PHASE)    \
    F(int32_t, cOSC2_PHASE) F(int32_t, cOSC3_PHASE) F(int32_t, cWT1_PHASE) F(int32_t, cWT2_PHASE)            \
    /* filter states, first-stage outputs, resonance feedback */                                             \
    F(float, cFLT_OLD1) F(float, cFLT_OLD2) F(float, cFLT_OLD3) F(float, cFLT_OLD4) F(float, cFLT_SUBOUT)    \
    F(float, cFLT_RESOINP) F(float, cFLT2_OLD1) F(float, cFLT2_OLD2) F(float, cFLT2_OLD3)                    \
    F(float, cFLT2_OLD4) F(float, cFLT2_SUBOUT) F(float, cFLT2_RESOINP)                                      \
    /* formant filter output and input histories */                                                          \
    F(float, cFF1_OLD1) F(float, cFF1_OLD2) F(float, cFF2_OLD1) F(float, cFF2_OLD2) F(float, cFF3_OLD1)      \
    F(float, cFF3_OLD2) F(float, cFF1_XOLD1) F(float, cFF1_XOLD2) F(float, cFF2_XOLD1)                       \
    F(float, cFF2_XOLD2) F(float, cFF3_XOLD1) F(float, cFF3_XOLD2)                                           \
    /* waveguide string 1 and input state */                                                                 \
    F(float, cWG_DL_YOLD) F(float, cWG_AP_XOLD) F(float, cWG_AP_YOLD) F(float, cWG_LP_XOLD)                  \
    F(int32_t, cWG_DL_WRPOS) F(int32_t, cWG_INDL_WRPOS) F(float, cWG_DC_XOLD) F(float, cWG_DC_YOLD)          \
    F(float, cWG_INDC_XOLD) F(float, cWG_INDC_YOLD)                                                          \
    /* DC blockers of amplifier input, shaper and white noise; spare */                                      \
    F(float, cAC_Z1) F(float, cAC_Z2) F(float, cAC_NOISE) F(float, cMUTE_OUT)                                \
    /* module outputs: the fields that module inputs select by index */                                      \
    F(float, cOSC1_OUT) F(float, cOSC2_OUT) F(float, cOSC3_OUT) F(float, cWT1_OUT) F(float, cWT2_OUT)        \
    F(float, cMOSC_A_OUT) F(float, cMOSC_B_OUT) F(float, cPINKNOISE_OUT) F(float, cNOISE_OUT)                \
    F(float, cRM_OUT) F(float, cMIX_OUT) F(float, cMIX13_OUT) F(float, cMIX45_OUT) F(float, cWS1_OUT)        \
    F(float, cWS2_OUT) F(float, cWS3_OUT) F(float, cFLT_OUT) F(float, cFLT2_OUT) F(float, cFF_OUT)           \
    F(float, cWG_OUT) F(float, cWG_OUT1) F(float, cWG_OUT2) F(float, cWG_OUT3)                               \
    /* not used by the voice path */                                                                         \
    F(float, cAMP_L_OUT) F(float, cAMP_R_OUT) F(int32_t, cWG_CNT) F(float, cWG_ENV) F(float, cWG_DELTA)      \
    F(float, cFUZZ_IN)                                                                                       \
    /* sub-harmonic oscillator: output, counters, periods, high thresholds, offset */                        \
    F(float, cTR808_OUT) F(float, cTR808_1) F(float, cTR808_2) F(float, cTR808_3) F(float, cTR808_4)         \
    F(float, cTR808_5) F(float, cTR808_6) F(float, cTR808_1F) F(float, cTR808_2F) F(float, cTR808_3F)        \
    F(float, cTR808_4F) F(float, cTR808_5F) F(float, cTR808_6F) F(float, cTR808_1H) F(float, cTR808_2H)      \
    F(float, cTR808_3H) F(float, cTR808_4H) F(float, cTR808_5H) F(float, cTR808_6H)                          \
    F(float, cTR808_OFFSET)                                                                                  \
    /* spare; DC blockers of waveguide and filters; tilted mixer outputs; spectral oscillator output */      \
    F(int32_t, cMUTE_II) F(float, cAC_Z3) F(float, cAC_Z4) F(float, cAC_Z5) F(float, cMIX_OUT_LP)            \
    F(float, cMIX_OUT_HP) F(float, cOSC808_OUT) F(float, cNOISE1_OUT) F(float, cNOISE2_OUT)                  \
    F(float, cNOISE3_OUT)                                                                                    \
    /* spectral multi-oscillator partials */                                                                 \
    FA(float, cOSC808_BASE, 6) FA(int32_t, cOSC808_FRQ_II, 6) FA(int32_t, cOSC808_FRQ_D, 6)                  \
    FA(float, cOSC808_PM_II, 6) FA(float, cOSC808_PM_D, 6) FA(float, cOSC808_PM_DD, 6)                       \
    FA(int32_t, cOSC808_PHASE, 6) FA(const float*, cOSC808_WATO, 6) FA(const float*, cOSC808_WATU, 6)        \
    FA(const float*, cOSC808_WBTO, 6) FA(const float*, cOSC808_WBTU, 6) FA(int32_t, cOSC808_TO, 6)           \
    FA(int32_t, cOSC808_TU, 6) FA(int32_t, cOSC808_FLAG, 6) F(float, cOSC808_MORPH_II)                       \
    F(float, cOSC808_MORPH_D) F(int32_t, cOSC808_OSCMUTE)                                                    \
    /* amplifier input crossfade; spare */                                                                   \
    F(float, cCROSSFADE_II) F(float, cCROSSFADE_D) F(float, cLEAKAGE_II)                                     \
    /* waveguide strings 2 and 3 */                                                                          \
    F(int32_t, cWG2_FRQ_II) F(float, cWG2_FRQ_D) F(float, cWG2_DL_YOLD) F(float, cWG2_AP_XOLD)               \
    F(float, cWG2_AP_YOLD) F(float, cWG2_LP_XOLD) F(int32_t, cWG2_DL_WRPOS) F(float, cWG2_INDC_XOLD)         \
    F(float, cWG2_INDC_YOLD) F(int32_t, cWG3_FRQ_II) F(float, cWG3_FRQ_D) F(float, cWG3_DL_YOLD)             \
    F(float, cWG3_AP_XOLD) F(float, cWG3_AP_YOLD) F(float, cWG3_LP_XOLD) F(int32_t, cWG3_DL_WRPOS)           \
    F(float, cWG3_INDC_XOLD) F(float, cWG3_INDC_YOLD)                                                        \
    /* spares */                                                                                             \
    F(float, cWG_FEEDBACK_X) F(float, cWG_ENVELOPE) F(float, cWG_GAIN) F(float, cWG_DRUM_II)                 \
    F(float, cSQR_AMPOUT)                                                                                    \
    /* six-fold oscillator 1: phases and per-copy detune increments */                                       \
    F(int32_t, cOSC1_PHASE1) F(int32_t, cOSC1_PHASE2) F(int32_t, cOSC1_PHASE3) F(int32_t, cOSC1_PHASE4)      \
    F(int32_t, cOSC1_PHASE5) F(int32_t, cOSC1_PHASE6) F(int32_t, cOSC1_DETUNE1) F(int32_t, cOSC1_DETUNE2)    \
    F(int32_t, cOSC1_DETUNE3) F(int32_t, cOSC1_DETUNE4) F(int32_t, cOSC1_DETUNE5)                            \
    F(int32_t, cOSC1_DETUNE6)                                                                                \
    /* spares; terrain filter output */                                                                      \
    F(float, cMIX_LP_P) F(float, cMIX_LP_OLD) F(float, cTERRAIN_OUT) F(float, cVCA_OUT)                      \
    /* modulation source values and their per-sample increments */                                           \
    F(float, cMEG1_OUT) F(float, cMEG2_OUT) F(float, cMEG3_OUT) F(float, cMEG4_OUT) F(float, cEG1_OUT)       \
    F(float, cEG2_OUT) F(float, cEG3_OUT) F(float, cEG4_OUT) F(float, cLFO1_OUT) F(float, cLFO2_OUT)         \
    F(float, cLFO3_OUT) F(float, cLFO4_OUT) F(float, cMEG1_D) F(float, cMEG2_D) F(float, cMEG3_D)            \
    F(float, cMEG4_D) F(float, cEG1_D) F(float, cEG2_D) F(float, cEG3_D) F(float, cEG4_D)                    \
    F(float, cLFO1_D) F(float, cLFO2_D) F(float, cLFO3_D) F(float, cLFO4_D)                                  \
    /* spectral half sums; spares; the sum of both filters */                                                \
    F(float, cOSC808_A_OUT) F(float, cOSC808_B_OUT) F(float, cSOSC1_MOD_II) F(float, cSOSC1_MOD_D)           \
    F(float, cSOSC2_MOD_II) F(float, cSOSC2_MOD_D) F(float, cSOSC3_MOD_II) F(float, cSOSC3_MOD_D)            \
    F(float, cOSC1_OUT_L) F(float, cOSC1_OUT_R) F(float, cOSC2_OUT_L) F(float, cOSC2_OUT_R)                  \
    F(float, cOSC3_OUT_L) F(float, cOSC3_OUT_R) F(float, cFLT12_OUT)                                         \
    /* the played note's phase increment; spare */                                                           \
    F(int32_t, cMASTER_FRQ_II) F(float, cGARBAGE)                                                            \
    /* not selectable: what an input index outside the record reads (always 0) and writes */                 \
    F(float, cINPUT_NONE) F(float, cINPUT_DISCARD)                                                           \
    /* not selectable either (no amplifier write may reach it): bit i set only while all four table */       \
    /* pointers of spectral partial i are set, kept where they are written */                                \
    F(int32_t, cOSC808_TABLED)

// clang-format on

struct sVoiceII {
    MORV_SVOICEII_FIELDS(MORV_DECLARE_FIELD, MORV_DECLARE_ARRAY)

    // Slot access by module-input index; an index outside the selectable slots reads 0 and
    // writes nowhere.
    float slot(int index) const { return morv::slotGet(*this, index, selectableSlots()); }
    void setSlot(int index, float value) { morv::slotSet(*this, index, value, selectableSlots()); }
    // The slots an input index may select: every field before cINPUT_NONE.
    static constexpr int selectableSlots() { return static_cast<int>(offsetof(sVoiceII, cINPUT_NONE) / 4); }
};

// VII::cFLT_SUBOUT is the slot index of sVoiceII::cFLT_SUBOUT, and so on for every field.
namespace VII {
#define MORV_VII_INDEX(type, name) inline constexpr int name = MORV_INDEX_OF(sVoiceII, name);
#define MORV_VII_INDEX_ARRAY(type, name, n) MORV_VII_INDEX(type, name)
MORV_SVOICEII_FIELDS(MORV_VII_INDEX, MORV_VII_INDEX_ARRAY)
#undef MORV_VII_INDEX
#undef MORV_VII_INDEX_ARRAY
}  // namespace VII

static_assert(VII::cZERO_OUT == 0, "module input 0 selects the empty output");

// Every field of sVoiceII with its slot index, in record order.
extern const morv::sFieldInfo kVoiceIIFields[];
extern const int kVoiceIIFieldCount;
