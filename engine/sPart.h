#pragma once
// sPart: the settings of one part (one timbre of one buffer pair) in the form the control
// tick and the voice path read them. The parameter interface converts each raw parameter
// value into the field named after it; smoothed settings are written here by the control
// tick from their smoothers. Integer fields hold integer conversions.
//
// The part's own oscillator and shaper tables (TLWaves, TLShapes) join this record when the
// wave and shaper table classes exist; until then the fields that select from them
// (cOSCn_WTBASE, cWS1_SHBASE_PTR) are kept here, range-checked.
#include <cstdint>

struct sPart {
    static constexpr int kMatrixSlots = 104;
    static constexpr int kEnvelopePoints = 64;
    static constexpr int kCustomValues = 80;
    static constexpr int kSpectrumValues = 128;

    // --- part pitch, bend and glide (pitch unit: 1.0 spans 192 semitones) ---
    float cMASTER_FRQ_C = 0.0f;
    float cMASTER_FRQ_F = 0.0f;
    float cMASTER_FRQ = 0.0f;  // derived by the control tick: coarse + fine
    float cPBEND_AMOUNT = 0.0f;
    float cPORTAMENTO = 0.0f;  // per-tick glide factor, 1.0 = no glide
    int32_t cPORTAMODE = 0;
    int32_t cPORTATYP = 0;
    int32_t cOSC_KEYSYNC = 0;

    // --- controllers ---
    float cMODWHEEL = 0.0f;
    float cPITCHBEND[16] = {};  // per MIDI channel

    // --- oscillator 1 ---
    float cOSC1_PM = 0.0f;
    float cOSC1_FMA = 0.0f;
    float cOSC1_PFOLLOW = 0.0f;
    int32_t cOSC1_FRQ_TYP = 0;
    float cOSC1_FRQ_C = 0.0f;
    float cOSC1_FRQ_F = 0.0f;
    float cOSC1_FRQ = 0.0f;  // derived
    int32_t cOSC1_WTBASE = 0;
    int32_t cOSC1_PMTYPS = 0;
    float cOSC1_CM_C = 0.0f;
    float cOSC1_CM_F = 0.0f;
    int32_t cOSC1_X6MODE = 0;
    float cOSC1_SPREAD = 0.0f;
    float cOSC1_CUSTOM[kCustomValues] = {};

    // --- oscillator 2 ---
    float cOSC2_PM = 0.0f;
    float cOSC2_FMA = 0.0f;
    float cOSC2_PFOLLOW = 0.0f;
    int32_t cOSC2_FRQ_TYP = 0;
    float cOSC2_FRQ_C = 0.0f;
    float cOSC2_FRQ_F = 0.0f;
    float cOSC2_FRQ = 0.0f;
    int32_t cOSC2_WTBASE = 0;
    int32_t cOSC2_PMTYPS = 0;
    int32_t cOSC2_SYNC = 0;
    float cOSC2_CM_C = 0.0f;
    float cOSC2_CM_F = 0.0f;
    int32_t cOSC2_FM_INP = 0;
    float cOSC2_CUSTOM[kCustomValues] = {};

    // --- oscillator 3 ---
    float cOSC3_PM = 0.0f;
    float cOSC3_FMA = 0.0f;
    float cOSC3_PFOLLOW = 0.0f;
    int32_t cOSC3_FRQ_TYP = 0;
    float cOSC3_FRQ_C = 0.0f;
    float cOSC3_FRQ_F = 0.0f;
    float cOSC3_FRQ = 0.0f;
    int32_t cOSC3_WTBASE = 0;
    int32_t cOSC3_PMTYPS = 0;
    int32_t cOSC3_SYNC = 0;
    float cOSC3_CM_C = 0.0f;
    float cOSC3_CM_F = 0.0f;
    int32_t cOSC3_FM_INP = 0;
    float cOSC3_CUSTOM[kCustomValues] = {};

    // --- wavetable oscillators 1 and 2 ---
    float cWT1_PM = 0.0f;
    float cWT1_FMA = 0.0f;
    float cWT1_POS = 0.0f;
    float cWT1_PFOLLOW = 0.0f;
    int32_t cWT1_FRQ_TYP = 0;
    float cWT1_FRQ_C = 0.0f;
    float cWT1_FRQ_F = 0.0f;
    float cWT1_FRQ = 0.0f;
    int32_t cWT1_PMTYPS = 0;
    int32_t cWT1_SYNC = 0;
    int32_t cWT1_FM_INP = 0;
    float cWT1_CM_C = 0.0f;
    float cWT1_CM_F = 0.0f;

    float cWT2_PM = 0.0f;
    float cWT2_FMA = 0.0f;
    float cWT2_POS = 0.0f;
    float cWT2_PFOLLOW = 0.0f;
    int32_t cWT2_FRQ_TYP = 0;
    float cWT2_FRQ_C = 0.0f;
    float cWT2_FRQ_F = 0.0f;
    float cWT2_FRQ = 0.0f;
    int32_t cWT2_PMTYPS = 0;
    int32_t cWT2_SYNC = 0;
    int32_t cWT2_FM_INP = 0;
    float cWT2_CM_C = 0.0f;
    float cWT2_CM_F = 0.0f;

    // --- mixer and ring modulator ---
    float cMIX1_LEVEL = 0.0f;
    float cMIX2_LEVEL = 0.0f;
    float cMIX3_LEVEL = 0.0f;
    float cMIX4_LEVEL = 0.0f;
    float cMIX5_LEVEL = 0.0f;
    int32_t cRM_MODE = 0;
    int32_t cMIX_1_INP = 0;
    int32_t cMIX_2_INP = 0;
    int32_t cMIX_3_INP = 0;
    int32_t cMIX_4_INP = 0;
    int32_t cMIX_5_INP = 0;
    int32_t cRM_1_INP = 0;
    int32_t cRM_2_INP = 0;

    // --- shaper ---
    float cWS_LEVEL = 0.0f;
    const float* cWS1_SHBASE_PTR = nullptr;  // the selected shaper table; null until tables exist
    int32_t cWS_MODE = 0;
    int32_t cWS1_INP = 0;
    float cSHAPE_CUSTOM[kCustomValues] = {};

    // --- waveguide ---
    float cWG_LEVEL = 0.0f;
    float cWG_CUTOFF = 0.0f;
    float cWG_FEEDBACK = 0.0f;
    float cWG_DETUNE = 0.0f;
    float cWG_PFOLLOW = 0.0f;
    int32_t cWG_FRQ_TYP = 0;
    float cWG_DRUM = 0.0f;
    float cWG_FRQ_C = 0.0f;
    float cWG_FRQ_F = 0.0f;
    float cWG_FRQ = 0.0f;  // derived
    int32_t cWG_DAMPER = 0;
    int32_t cWG_3X = 0;
    int32_t cWG_1_INP = 0;
    int32_t cWG_2_INP = 0;

    // --- filter 1 ---
    float cFLT_CUTOFF = 0.0f;
    float cFLT_RESON = 0.0f;
    float cFLT_DRIVE = 0.0f;
    float cFLT_SHIFT = 0.0f;
    int32_t cFLT_TYP = 0;
    float cFLT_PFOLLOW = 0.0f;
    int32_t cFLT_INP = 0;
    float cFLT_IIR_B0 = 0.0f;  // routing constants written by the control tick
    float cFLT_IIR_B1 = 0.0f;
    int32_t cFLT_INP2 = 0;
    int32_t cFLT_INPSUM = 0;

    // --- filter 2 ---
    float cFLT2_CUTOFF = 0.0f;
    float cFLT2_RESON = 0.0f;
    float cFLT2_DRIVE = 0.0f;
    float cFLT2_SHIFT = 0.0f;
    int32_t cFLT2_TYP = 0;
    float cFLT2_PFOLLOW = 0.0f;
    int32_t cFLT2_INP = 0;
    float cFLT2_IIR_B0 = 0.0f;
    float cFLT2_IIR_B1 = 0.0f;
    int32_t cFLT2_INP2 = 0;
    int32_t cFLT2_INPSUM = 0;

    // --- formant filter ---
    float cFF1_FRQ = 0.0f;
    float cFF1_RESON = 0.0f;
    float cFF1_LEVEL = 0.0f;
    float cFF2_FRQ = 0.0f;
    float cFF2_RESON = 0.0f;
    float cFF2_LEVEL = 0.0f;
    float cFF3_FRQ = 0.0f;
    float cFF3_RESON = 0.0f;
    float cFF3_LEVEL = 0.0f;
    float cFF_DEPTH = 0.0f;
    int32_t cFF_TYP = 0;
    int32_t cFF_INP = 0;

    // --- terrain filter ---
    float cTERRAIN_CUT = 0.0f;
    float cTERRAIN_RESON = 0.0f;
    float cTERRAIN_MORPH = 0.0f;
    int32_t cTERRAIN_FLT1 = 0;
    int32_t cTERRAIN_FLT2 = 0;
    int32_t cTERRAIN_INP = 0;

    // --- amplifier ---
    float cAMP_VOL = 0.0f;
    float cAMP_PAN = 0.0f;
    float cCROSSFADE = 0.0f;
    float cAMP_OVERDRIVE = 0.0f;
    int32_t cAMP_LIMITER = 0;
    float cPOVD_DRIVE = 0.0f;
    int32_t cAMP_INP = 0;
    int32_t cCROSS_INP = 0;
    int32_t cAMP_L_INP = 0;
    int32_t cAMP_R_INP = 0;
    int32_t cVCA_INP1 = 0;
    int32_t cVCA_INP2 = 0;

    // --- spectral multi-oscillator ---
    float cOSC808_PFOLLOW = 0.0f;
    float cOSC808_FRQ_C = 0.0f;
    float cOSC808_FRQ = 0.0f;  // derived
    float cOSC808_PM = 0.0f;
    float cOSC808_PM2 = 0.0f;
    float cOSC808_MORPH = 0.0f;
    float cOSC808_DETUNE = 0.0f;
    int32_t cOSC808_PMTYPS = 0;
    int32_t cOSC808_PRASTER = 0;
    int32_t cOSC808_WAVE_A = 0;
    int32_t cOSC808_FRASTER = 0;
    int32_t cOSC808_WAVE_B = 0;
    int32_t cOSC808_PMSYNC = 0;
    int32_t cOSC808_PARTIAL = 0;
    int32_t cOSC808_PHASE = 0;
    float cAFSPARAM_A[kSpectrumValues] = {};
    float cAFSPARAM_B[kSpectrumValues] = {};
    float cOSC808_CUSTOM_A[kCustomValues] = {};
    float cOSC808_CUSTOM_B[kCustomValues] = {};

    // --- sample divide: the ramp factor and shift of the audio preparation ---
    int32_t cSMPL_DIVIDE = 0;
    float cSMPL_MOD_D = 0.0f;
    float cSMPL_PITCH_D = 0.0f;
    float cSMPL_CUTOFF_D = 0.0f;

    // --- LFOs ---
    int32_t cLFO1_WAVE = 0;
    float cLFO1_LEVEL = 0.0f;
    float cLFO1_FRQ = 0.0f;
    int32_t cLFO1_SYNC = 0;
    int32_t cLFO2_WAVE = 0;
    float cLFO2_LEVEL = 0.0f;
    float cLFO2_FRQ = 0.0f;
    int32_t cLFO2_SYNC = 0;
    int32_t cLFO3_WAVE = 0;
    float cLFO3_LEVEL = 0.0f;
    float cLFO3_FRQ = 0.0f;
    int32_t cLFO3_SYNC = 0;
    int32_t cLFO4_WAVE = 0;
    float cLFO4_LEVEL = 0.0f;
    float cLFO4_FRQ = 0.0f;
    int32_t cLFO4_SYNC = 0;

    // --- ADSR envelopes (delay in control ticks) ---
    float cADSR1_DLY = 0.0f;
    float cADSR1_ATK = 0.0f;
    float cADSR1_DCY = 0.0f;
    float cADSR1_SUS = 0.0f;
    float cADSR1_RLS = 0.0f;
    float cADSR1_CUT = 0.0f;
    int32_t cADSR1_TRGMODE = 0;
    int32_t cADSR1_PUNCH = 0;
    float cADSR2_DLY = 0.0f;
    float cADSR2_ATK = 0.0f;
    float cADSR2_DCY = 0.0f;
    float cADSR2_SUS = 0.0f;
    float cADSR2_RLS = 0.0f;
    float cADSR2_CUT = 0.0f;
    int32_t cADSR2_TRGMODE = 0;
    int32_t cADSR2_PUNCH = 0;
    float cADSR3_DLY = 0.0f;
    float cADSR3_ATK = 0.0f;
    float cADSR3_DCY = 0.0f;
    float cADSR3_SUS = 0.0f;
    float cADSR3_RLS = 0.0f;
    float cADSR3_CUT = 0.0f;
    int32_t cADSR3_TRGMODE = 0;
    int32_t cADSR3_PUNCH = 0;
    float cADSR4_DLY = 0.0f;
    float cADSR4_ATK = 0.0f;
    float cADSR4_DCY = 0.0f;
    float cADSR4_SUS = 0.0f;
    float cADSR4_RLS = 0.0f;
    float cADSR4_CUT = 0.0f;
    int32_t cADSR4_TRGMODE = 0;
    int32_t cADSR4_PUNCH = 0;
    float cEG_TIME = 0.0f;

    // --- voice settings ---
    int32_t cPROG_VOICES = 0;
    int32_t cMONOPHONIC = 0;
    float cMONOSPREAD = 0.0f;
    float cVCM_DETUNE = 0.0f;

    // --- multi-segment envelopes (edited in place, stored with the sound) ---
    float cENV_TIME[kEnvelopePoints] = {};
    float cENV2_TIME[kEnvelopePoints] = {};
    float cENV3_TIME[kEnvelopePoints] = {};
    float cENV4_TIME[kEnvelopePoints] = {};
    float cENV1_LEVEL[kEnvelopePoints] = {};
    float cENV2_LEVEL[kEnvelopePoints] = {};
    float cENV3_LEVEL[kEnvelopePoints] = {};
    float cENV4_LEVEL[kEnvelopePoints] = {};
    float cENV1_SLOPE[kEnvelopePoints] = {};
    float cENV2_SLOPE[kEnvelopePoints] = {};
    float cENV3_SLOPE[kEnvelopePoints] = {};
    float cENV4_SLOPE[kEnvelopePoints] = {};
    float cENV1_LSLOPE = 0.0f;
    float cENV2_LSLOPE = 0.0f;
    float cENV3_LSLOPE = 0.0f;
    float cENV4_LSLOPE = 0.0f;
    int32_t cMENV_FREERUN = 0;
    int32_t cENV_FIX = 0;
    int32_t cENV_SEGMENTS = 0;
    int32_t cENV_SYNC = 0;
    float cENV_LOOP = 0.0f;
    float cENV_END = 0.0f;
    int32_t cENV2_FREE = 0;
    int32_t cENV2_FIX = 0;
    int32_t cENV2_SEGMENTS = 0;
    int32_t cENV2_SYNC = 0;
    float cENV2_LOOP = 0.0f;
    float cENV2_END = 0.0f;
    int32_t cENV3_FREE = 0;
    int32_t cENV3_FIX = 0;
    int32_t cENV3_SEGMENTS = 0;
    int32_t cENV3_SYNC = 0;
    float cENV3_LOOP = 0.0f;
    float cENV3_END = 0.0f;
    int32_t cENV4_FREE = 0;
    int32_t cENV4_FIX = 0;
    int32_t cENV4_SEGMENTS = 0;
    int32_t cENV4_SYNC = 0;
    float cENV4_LOOP = 0.0f;
    float cENV4_END = 0.0f;

    // --- modulation matrix: slot indexes into sVoiceI, offsets, smoothed amounts ---
    int32_t cMX_SOURCE[kMatrixSlots] = {};
    int32_t cMX_ADEST[kMatrixSlots] = {};
    int32_t cMX_MDEST[kMatrixSlots] = {};
    float cMX_OFFSET[kMatrixSlots] = {};
    float cMX_AMOUNT[kMatrixSlots] = {};

    // --- module graph: one bit per module, set when no amplifier input reaches it ---
    int32_t cMUTEMODUL = 0;
};
