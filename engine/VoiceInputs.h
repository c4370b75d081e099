#pragma once
// The module inputs of a part, checked once per block instead of once per sample. A module
// input is a slot index into the voice's audio record that comes from a sound (file, host,
// morph, editor); the voice path takes it as it stands for a whole block, so the index is
// checked when the block starts and the sample loop reads and writes without a check. An
// index outside the selectable slots reads the always-zero field and writes the discard
// field, which is what the checked access gives (reads 0, writes nowhere).
#include <array>
#include <cstdint>

#include "engine/RecordFields.h"
#include "engine/sPart.h"
#include "engine/sVoiceII.h"

namespace morv::voice {

// The slot an input index reads.
inline int readSlot(int index) {
    return index >= 0 && index < sVoiceII::selectableSlots() ? index : VII::cINPUT_NONE;
}

// The slot an input index writes.
inline int writeSlot(int index) {
    return index >= 0 && index < sVoiceII::selectableSlots() ? index : VII::cINPUT_DISCARD;
}

// Every input the plain voice path reads, resolved (slots that are safe to pass to slotAt), and
// the modes of the part that decide a step's shape.
struct Inputs {
    int osc2Fm, osc3Fm, wt1Fm, wt2Fm;
    int ring1, ring2;
    int mix[5];
    int shaper, string, stringLoop;
    int filter1, filter2, formant;
    int amp, ampWrite, cross, directLeft, directRight;
    // Whether any index of the part selects the mixer's tilted copies (then they are needed
    // sample by sample; otherwise they can follow once per block).
    bool tiltRead;
    // Whether any index of the part selects a level ramp of the mixer or the amplifier (a
    // level or its increment) or the sub-harmonic oscillator's offset: then the ramps step in
    // the record sample by sample, where the input sees them, and the offset is read there
    // (the amplifier's input writes where it reads).
    bool levelsSelected;
    // Whether any index of the part selects an envelope's or an LFO's output (which the voice
    // steps sample by sample).
    bool modulationRead;
    // Whether any index of the part selects the pink noise. Its six filters run only while one
    // does: unheard, they took a third of the noise's steps. They go on from where they stood.
    bool pinkRead;
    // The table oscillators' modes: whether oscillators 2 and 3 have an FM input at all (an
    // index outside the slots still modulates, by the empty input), the pulse (difference)
    // modes, oscillator 1's six detuned copies.
    bool osc2Modulated, osc3Modulated;
    bool osc1Difference, osc2Difference, osc3Difference;
    bool osc1SixFold;
    // Whether the part's voices may run their sources over the whole block before their
    // shaper, waveguide, filters and amplifier, and the slots besides the mixer's output and
    // the empty input that the second half reads of the first, kept per sample across the
    // split (set by the voice loop when the block begins).
    static constexpr int kMostCarried = 3;
    bool splitsBlock = false;
    int carriedCount = 0;
    int carried[kMostCarried] = {};
    // Where the block splits: whether filter 1 is a ladder (of four stages or of three) that
    // may run over the whole block, with its output limiter, before the rest of the outputs
    // (set with splitsBlock).
    bool limitsFilter1Block = false;
    bool filter1FourStages = false;
    // Whether what follows the ladder is the DC blocker and the amplifier alone, on the ladder's
    // output, with the empty input in the amplifier's other inputs: they run over the block too.
    bool ampFollowsLadder = false;
    // Whether two of the part's voices may run side by side in one loop (set by the voice loop
    // when the block begins).
    bool sideBySide = false;
    // Whether the shapers of the part's voices may run side by side over the block, between
    // their sources and the rest of their outputs (set by the voice loop when the block begins).
    bool shaperLanes = false;
    // Whether the shaper runs over the block before the rest of the outputs, for voices side by
    // side or alone as well.
    bool shaperBlock = false;
    // And the ring modulators, with the slots of the sources before the ring modulator that the
    // mixer and the outputs read, kept per sample across it.
    static constexpr int kMostRingHeld = 5 + kMostCarried;
    bool ringLanes = false;
    int ringHeldCount = 0;
    int ringHeld[kMostRingHeld] = {};
    // And filter 1's ladder with its limiter, between the shapers and the rest of the outputs.
    bool ladderLanes = false;
    // And after it filter 2 of a two-section type, with its second and sum inputs, and the
    // formant filter.
    bool filter2Lanes = false;
    int filter2Second = 0, filter2Sum = 0;
    bool formantLanes = false;
    // Whether a split block of the default sound's modules may run its sources module by
    // module over the block (noise, sub-harmonic, oscillators 1-3, mixer), each from rows of
    // what the ones before it wrote; and for oscillator 2's and 3's FM inputs and the mixer's
    // five, where in a voice's rows each reads its first sample: in the row of the source it
    // hears, the sample before where that source steps after the reader (-1: a held slot, read
    // from the record).
    static constexpr int kSourceReaders = 7;
    bool sourcesInRows = false;
    int16_t sourceAt[kSourceReaders] = {};

    static Inputs of(const sPart& part) {
        const int uses = usesOf(part);
        return {readSlot(part.cOSC2_FM_INP),
                readSlot(part.cOSC3_FM_INP),
                readSlot(part.cWT1_FM_INP),
                readSlot(part.cWT2_FM_INP),
                readSlot(part.cRM_1_INP),
                readSlot(part.cRM_2_INP),
                {readSlot(part.cMIX_1_INP), readSlot(part.cMIX_2_INP), readSlot(part.cMIX_3_INP),
                 readSlot(part.cMIX_4_INP), readSlot(part.cMIX_5_INP)},
                readSlot(part.cWS1_INP),
                readSlot(part.cWG_1_INP),
                readSlot(part.cWG_2_INP),
                readSlot(part.cFLT_INP),
                readSlot(part.cFLT2_INP),
                readSlot(part.cFF_INP),
                readSlot(part.cAMP_INP),
                writeSlot(part.cAMP_INP),
                readSlot(part.cCROSS_INP),
                readSlot(part.cAMP_L_INP),
                readSlot(part.cAMP_R_INP),
                (uses & kSlotTilt) != 0,
                (uses & kSlotHeld) != 0,
                (uses & kSlotModulation) != 0,
                (uses & kSlotPink) != 0,
                part.cOSC2_FM_INP != 0,
                part.cOSC3_FM_INP != 0,
                part.cOSC1_PMTYPS != 0,
                part.cOSC2_PMTYPS != 0,
                part.cOSC3_PMTYPS != 0,
                part.cOSC1_X6MODE != 0};
    }

    // What the voice loop does with a slot that an input selects: the mixer's tilted copies
    // are formed sample by sample, the mixer's and the amplifier's level ramps and the
    // sub-harmonic oscillator's offset are kept outside the record for the block, the
    // envelopes' and LFOs' outputs may step a whole block at once, the pink noise runs.
    enum SlotUse : uint8_t { kSlotTilt = 1, kSlotHeld = 2, kSlotModulation = 4, kSlotPink = 8 };
    static constexpr auto kSlotUses = [] {
        std::array<uint8_t, kRecordSlots<sVoiceII>> uses{};
        uses[VII::cMIX_OUT_LP] = uses[VII::cMIX_OUT_HP] = kSlotTilt;
        for (int slot = VII::cMIX1_LEVEL_II; slot <= VII::cMIX5_LEVEL_D; ++slot) uses[slot] = kSlotHeld;
        for (int slot = VII::cAMP_OVERDRIVE_II; slot <= VII::cAMP_PAN_R_D; ++slot) uses[slot] = kSlotHeld;
        uses[VII::cCROSSFADE_II] = uses[VII::cCROSSFADE_D] = uses[VII::cTR808_OFFSET] = kSlotHeld;
        for (int slot = VII::cMEG1_OUT; slot <= VII::cLFO4_OUT; ++slot) uses[slot] = kSlotModulation;
        uses[VII::cPINKNOISE_OUT] = kSlotPink;
        return uses;
    }();

    // The uses of every slot that a module input index of the part selects.
    static int usesOf(const sPart& part) {
        const int32_t sPart::*const indexes[] = {
            &sPart::cOSC2_FM_INP, &sPart::cOSC3_FM_INP, &sPart::cWT1_FM_INP,  &sPart::cWT2_FM_INP,
            &sPart::cRM_1_INP,    &sPart::cRM_2_INP,    &sPart::cMIX_1_INP,   &sPart::cMIX_2_INP,
            &sPart::cMIX_3_INP,   &sPart::cMIX_4_INP,   &sPart::cMIX_5_INP,   &sPart::cWS1_INP,
            &sPart::cWG_1_INP,    &sPart::cWG_2_INP,    &sPart::cFLT_INP,     &sPart::cFLT2_INP,
            &sPart::cFF_INP,      &sPart::cAMP_INP,     &sPart::cCROSS_INP,   &sPart::cAMP_L_INP,
            &sPart::cAMP_R_INP,   &sPart::cTERRAIN_INP, &sPart::cFLT_INP2,    &sPart::cFLT_INPSUM,
            &sPart::cFLT2_INP2,   &sPart::cFLT2_INPSUM, &sPart::cVCA_INP1,    &sPart::cVCA_INP2};
        int uses = 0;
        for (const auto index : indexes) uses |= kSlotUses[readSlot(part.*index)];
        return uses;
    }
};

// A resolved input's value.
inline float input(const sVoiceII& w, int slot) {
    return morv::slotAt(w, slot);
}

}  // namespace morv::voice
