// The synth's parameter interface: every id of the edited part (or of a timbre of the current
// pair) is stored raw, then converted by its rule into the part record, a smoother or another
// target. Labels, resets, menus and texts come from the id table (SynthParamTable).
#include <cmath>
#include <cstdio>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"
#include "engine/SynthConversions.h"
#include "engine/SynthParamTable.h"

namespace conv = morv::conv;
using morv::synthParamInfo;

namespace {

// An id whose sub number is 13 belongs to the part's arpeggiator. The set, get and text calls test
// for it first and pass the id on whole, so such a value is not written to iparam by _setValue.
constexpr int kArpSub = 13;
// Bits above the low 20 do not change which rule applies. The mask serves only to choose a rule;
// the slot in the store comes from paramIndex(id).
constexpr int kKeyMask = 0xFFFFF;  // sub number and index: what decides an id's meaning

// Highest entries the readers of integer selections have.
constexpr int kLastOscWave = 64;                 // 64 stored waves and the custom wave
constexpr int kLastShaperRow = 15;               // the custom curve and 15 fixed curves
constexpr int kLastTerrainRow = 15;              // the terrain filter's table holds 16 rows
constexpr int kLastFilterType = 8;               // "6dB HP"
constexpr int kLastFormantType = 1;              // "Notch filter"
constexpr int kLastMoscEngine = 15;              // 16 macro-oscillator engines
constexpr int kMaxVoicesPerNote = 8;             // a timbre's fixed voice slots
constexpr int kLastSampleDivide = 5;             // the ramps shift by 5 - divide bits
constexpr int32_t kLfoRestartPhase = 0x1000000;  // where a free-running part LFO restarts

// Smoothers are indexed by timbre (0 or 1), the part record by part slot (0 to 3). The two numbers
// of a Slots value must not be swapped. The smoother keeps the raw value beside the converted
// target it moves to.
void setSmoothed(CParam* pair, int timbre, float raw, float target) { pair[timbre].set(raw, target, false); }

// Both ends belong to the range, so a block of n ids from a base ends at base + n - 1.
bool inRange(int key, int first, int last) { return key >= first && key <= last; }

// applyRule asks this before it tries any rule group. Ids 2430 and 2450 lie inside the wavetable
// oscillators' block 2420-2455 but choose an input, so they have to be taken out first.
bool isModuleInput(int key) {
    return inRange(key, 237, 250) || inRange(key, 253, 257) || key == 339 || key == 384 || key == 385 ||
           key == 2430 || key == 2450;
}
// Three rows of 104 ids each, for the amount, source and destination of a matrix slot. The same
// offset in each row means the same slot: 2510, 2710 and 2910 all belong to slot 10.
bool isMatrixId(int key) {
    return inRange(key, 2500, 2603) || inRange(key, 2700, 2803) || inRange(key, 2900, 3003);
}

// What the rules of one oscillator write. Ids that an oscillator lacks are 0.
struct Oscillator {
    // The rows of kOscillators fill this struct by position, so a field added, removed or moved
    // here needs the same change in all five rows.
    int phase, fma, pfollow, frqTyp, coarse, fine, wave, pmTyps, sync, ratio, ratioFine;
    // Member pointers to smoother pairs of the synth, indexed by timbre once resolved. One is null
    // where the oscillator has no such id.
    CEngineMORV::SmootherPair pmS, fmaS, coarseS;
    float sPart::*pfollowF;
    int32_t sPart::*frqTypF;
    float sPart::*fineF;
    int32_t sPart::*waveF;
    int32_t sPart::*pmTypsF;
    int32_t sPart::*syncF;
    float sPart::*cmCF;
    float sPart::*cmFF;
};

using E = CEngineMORV;
using P = sPart;
// Three table oscillators, then the two wavetable oscillators. Every 0 among the ids goes with a
// nullptr among the targets: the first row has no sync, the third no phase, the last two no wave.
// applyOscillatorId does not test the pointers, so this pairing must be kept.
const Oscillator kOscillators[] = {
    {1,
     2,
     151,
     152,
     153,
     154,
     155,
     156,
     0,
     261,
     262,
     &E::m_pOSC1_PM,
     &E::m_pOSC1_FMA,
     &E::m_pOSC1_FRQ_C,
     &P::cOSC1_PFOLLOW,
     &P::cOSC1_FRQ_TYP,
     &P::cOSC1_FRQ_F,
     &P::cOSC1_WTBASE,
     &P::cOSC1_PMTYPS,
     nullptr,
     &P::cOSC1_CM_C,
     &P::cOSC1_CM_F},
    {3,
     4,
     159,
     160,
     161,
     162,
     163,
     164,
     166,
     263,
     264,
     &E::m_pOSC2_PM,
     &E::m_pOSC2_FMA,
     &E::m_pOSC2_FRQ_C,
     &P::cOSC2_PFOLLOW,
     &P::cOSC2_FRQ_TYP,
     &P::cOSC2_FRQ_F,
     &P::cOSC2_WTBASE,
     &P::cOSC2_PMTYPS,
     &P::cOSC2_SYNC,
     &P::cOSC2_CM_C,
     &P::cOSC2_CM_F},
    // Oscillator 3 has no phase of its own (id 5 is stored only).
    {0,
     6,
     168,
     169,
     170,
     171,
     172,
     173,
     175,
     265,
     266,
     nullptr,
     &E::m_pOSC3_FMA,
     &E::m_pOSC3_FRQ_C,
     &P::cOSC3_PFOLLOW,
     &P::cOSC3_FRQ_TYP,
     &P::cOSC3_FRQ_F,
     &P::cOSC3_WTBASE,
     &P::cOSC3_PMTYPS,
     &P::cOSC3_SYNC,
     &P::cOSC3_CM_C,
     &P::cOSC3_CM_F},
    {2420,
     2421,
     2424,
     2425,
     2426,
     2427,
     0,
     2428,
     2429,
     2431,
     2432,
     &E::m_pWT1_PM,
     &E::m_pWT1_FMA,
     &E::m_pWT1_FRQ_C,
     &P::cWT1_PFOLLOW,
     &P::cWT1_FRQ_TYP,
     &P::cWT1_FRQ_F,
     nullptr,
     &P::cWT1_PMTYPS,
     &P::cWT1_SYNC,
     &P::cWT1_CM_C,
     &P::cWT1_CM_F},
    {2440,
     2441,
     2444,
     2445,
     2446,
     2447,
     0,
     2448,
     2449,
     2451,
     2452,
     &E::m_pWT2_PM,
     &E::m_pWT2_FMA,
     &E::m_pWT2_FRQ_C,
     &P::cWT2_PFOLLOW,
     &P::cWT2_FRQ_TYP,
     &P::cWT2_FRQ_F,
     nullptr,
     &P::cWT2_PMTYPS,
     &P::cWT2_SYNC,
     &P::cWT2_CM_C,
     &P::cWT2_CM_F},
};

// Applies an id of oscillator o; false when the id is none of its own.
bool applyOscillatorId(CEngineMORV& synth, const Oscillator& o, int partSlot, int timbre, int key, float x) {
    // Without this test, key 0 would match the absent sync of the first row and write through its
    // null member pointer.
    if (key == 0) return false;  // ids an oscillator lacks are 0
    sPart& part = synth.p[partSlot];
    if (key == o.phase) {
        setSmoothed(synth.*o.pmS, timbre, x, conv::phase(x));
    } else if (key == o.fma) {
        // The FM amount is used as sent; raw value and target are the same number.
        setSmoothed(synth.*o.fmaS, timbre, x, x);
    } else if (key == o.coarse) {
        setSmoothed(synth.*o.coarseS, timbre, x, conv::coarseSmooth(x));
    } else if (key == o.pfollow) {
        part.*o.pfollowF = conv::switchOn(x) ? 1.0f : 0.0f;
    } else if (key == o.frqTyp) {
        part.*o.frqTypF = conv::toInt(x);
    } else if (key == o.fine) {
        part.*o.fineF = conv::fine(x);
    } else if (key == o.wave) {
        // Bounded to 0..64 because the number selects a stored wave, with 64 as the highest entry.
        part.*o.waveF = conv::toSelection(x, 0, kLastOscWave);
    } else if (key == o.pmTyps) {
        part.*o.pmTypsF = conv::toInt(x);
    } else if (key == o.sync) {
        part.*o.syncF = conv::toInt(x);
    } else if (key == o.ratio) {
        part.*o.cmCF = conv::ratioCoarse(x);
    } else if (key == o.ratioFine) {
        // The fine ratio is converted relative to the coarse one, whose raw value is taken from
        // the store of the same part. The coarse id therefore has to be in the store before the
        // fine id is applied.
        part.*o.cmFF = conv::ratioFine(x, synth.iparam[partSlot][o.ratio]);
    } else {
        // Not an id of this row; applyOscillatorRule goes on to the next oscillator and then to
        // the rules outside the table.
        return false;
    }
    return true;
}

// The fields of LFO n and ADSR n.
struct Lfo {
    // Wave, level, rate and sync are fields of the part record and so shared by the voices that
    // play the part.
    int32_t sPart::*wave;
    float sPart::*level;
    float sPart::*rate;
    int32_t sPart::*sync;
    // The phase is a field of the voice record, which is why a restart has to loop over the
    // voices.
    int32_t sVoiceI::*phase;
};
const Lfo kLfos[] = {
    {&P::cLFO1_WAVE, &P::cLFO1_LEVEL, &P::cLFO1_FRQ, &P::cLFO1_SYNC, &sVoiceI::cLFO1_PHASE_I},
    {&P::cLFO2_WAVE, &P::cLFO2_LEVEL, &P::cLFO2_FRQ, &P::cLFO2_SYNC, &sVoiceI::cLFO2_PHASE_I},
    {&P::cLFO3_WAVE, &P::cLFO3_LEVEL, &P::cLFO3_FRQ, &P::cLFO3_SYNC, &sVoiceI::cLFO3_PHASE_I},
    {&P::cLFO4_WAVE, &P::cLFO4_LEVEL, &P::cLFO4_FRQ, &P::cLFO4_SYNC, &sVoiceI::cLFO4_PHASE_I},
};
// Ids 213 to 228 form four groups of four, in the order wave, level, rate, sync.
// applyModulatorRule finds LFO and field by division and remainder, so the groups must stay
// contiguous.
constexpr int kLfoBase = 213, kLfoStride = 4;

struct Adsr {
    float sPart::*dly;
    float sPart::*atk;
    float sPart::*dcy;
    float sPart::*sus;
    float sPart::*rls;
    int32_t sPart::*trgMode;
    int32_t sPart::*punch;
};
const Adsr kAdsrs[] = {
    {&P::cADSR1_DLY, &P::cADSR1_ATK, &P::cADSR1_DCY, &P::cADSR1_SUS, &P::cADSR1_RLS, &P::cADSR1_TRGMODE,
     &P::cADSR1_PUNCH},
    {&P::cADSR2_DLY, &P::cADSR2_ATK, &P::cADSR2_DCY, &P::cADSR2_SUS, &P::cADSR2_RLS, &P::cADSR2_TRGMODE,
     &P::cADSR2_PUNCH},
    {&P::cADSR3_DLY, &P::cADSR3_ATK, &P::cADSR3_DCY, &P::cADSR3_SUS, &P::cADSR3_RLS, &P::cADSR3_TRGMODE,
     &P::cADSR3_PUNCH},
    {&P::cADSR4_DLY, &P::cADSR4_ATK, &P::cADSR4_DCY, &P::cADSR4_SUS, &P::cADSR4_RLS, &P::cADSR4_TRGMODE,
     &P::cADSR4_PUNCH},
};
// Ids 185 to 212 form four groups of seven: delay, attack, decay, sustain, release, one id that is
// stored only, and the trigger mode. The punch switches stand apart, one id per envelope from 318
// to 321.
constexpr int kAdsrBase = 185, kAdsrStride = 7, kPunchBase = 318;

// Selection ids the editor sets and reads as integers.
constexpr int kSelectionIds[] = {191, 198, 205, 212, 213, 216, 217, 220, 221, 224, 225, 228};
// The list holds the four envelope trigger modes (191 and every seventh id after it) and the wave
// and sync ids of the four LFOs (213 and 216, and every fourth after them). For an id outside it,
// setSelectionValue changes nothing and getSelectionValue gives 0.
bool isSelectionId(int key) {
    for (int id : kSelectionIds) {
        if (id == key) return true;
    }
    return false;
}

// Menu titles of the macro-oscillator's modulation sources (ids 2410-2417).
constexpr const char* kMoscSourceTitles[] = {
    "MOSC engine Modulator",    "MOSC timbre Modulator",  "MOSC fm Modulator",    "MOSC morph Modulator",
    "MOSC harmonics Modulator", "MOSC trigger Modulator", "MOSC level Modulator", "MOSC cv inp Modulator"};

// Rate-dependent ids whose converted value lives in the part record, and the one (the
// waveguide cutoff) whose converted value is a smoother target.
constexpr int kRateDependentPartIds[] = {145, 185, 192, 199, 206};
// A rule that begins to use SAMPLERATE or fModTimeIncr needs its id in one of these two lists.
// Otherwise its converted value stays at the old rate until the parameter is set again.
constexpr int kRateDependentSmoothedIds[] = {13};

}  // namespace

// ---------------------------------------------------------------- store and dispatch

int CEngineMORV::setValue(int id, float value) { return _setValue(editedSlots(), id, value); }

// Returns 1 for either timbre whatever _setValue answers, so a refused non-finite value is not
// reported here. 0 means that the timbre number was out of range.
int CEngineMORV::setTimbreValue(int timbre, int id, float value) {
    if (timbre != 0 && timbre != 1) return 0;
    _setValue(timbreSlots(timbre), id, value);
    return 1;
}

// The common path of setValue and setTimbreValue: arpeggiator ids leave first, then the value is
// checked, stored raw and converted by applyRule.
int CEngineMORV::_setValue(Slots s, int id, float x) {
    if (subOf(id) == kArpSub) {
        CIModule* arp = _arpeggiator(s.part);
        return arp ? arp->setValue(id, x) : 0;
    }
    // A value that is not a number (or infinite) would reach every conversion and text;
    // it is refused before it touches the store.
    if (!std::isfinite(x)) return 0;
    const int key = id & kKeyMask;
    // Stored even when no rule knows the id. Besides getValue, the fine ratio, a change of LFO
    // sync and reapplyRateDependentValues read raw values back from here, so the stored number
    // must stay unconverted.
    iparam[s.part][paramIndex(id)] = x;
    applyRule(s, key, x);
    // The answer comes from the id table and does not tell whether a rule took the value.
    return synthParamInfo(key).returnsOne ? 1 : 0;
}

// Converts without writing the store, so reapplyRateDependentValues can run the same rules on raw
// values already held there.
void CEngineMORV::applyRule(Slots s, int key, float x) {
    if (isModuleInput(key)) return _setModuleInput(s, key, x);
    if (isMatrixId(key)) return _setMatrixValue(s, key, x);
    // The chain stops at the first group that returns true. A rule must therefore return true once
    // it has handled its id, and false for an id it leaves to a later group. An id that no group
    // takes is stored only.
    applyPitchRule(s, key, x) || applyOscillatorRule(s, key, x) || applyWavetableOscRule(s, key, x) ||
        applyMixerShaperWaveguideRule(s, key, x) || applyFilterRule(s, key, x) ||
        applyAmpAndSpectralRule(s, key, x) || applyModulatorRule(s, key, x) ||
        applyVoiceAndPatchRule(s, key, x);
}

// ---------------------------------------------------------------- pitch and oscillators

bool CEngineMORV::applyPitchRule(Slots s, int key, float x) {
    sPart& part = p[s.part];
    switch (key) {
        case 148:
            part.cMASTER_FRQ_C = conv::coarseStep(x) + conv::kPitchOf440Hz;
            return true;
        case 149:
            part.cMASTER_FRQ_F = conv::fine(x);
            return true;
        case 146:
            // The bend range is whole semitones up to 48: a raw 0.25 gives 12 semitones, turned
            // into pitch units by kSemitone.
            part.cPBEND_AMOUNT = static_cast<float>(conv::toInt(48.0 * x)) * conv::kSemitone;
            return true;
        case 145:
            // The factor depends on fModTimeIncr, so id 145 is among the ids converted again after
            // a rate change.
            part.cPORTAMENTO = conv::glideFactor(x, fModTimeIncr);
            return true;
        case 267:
            part.cPORTAMODE = conv::switchAtLeast(x);
            return true;
        case 268:
            part.cPORTATYP = conv::switchAtLeast(x);
            return true;
        case 260:
            part.cOSC_KEYSYNC = conv::switchAtLeast(x);
            return true;
        default:
            return false;
    }
}

bool CEngineMORV::applyOscillatorRule(Slots s, int key, float x) {
    // The table is searched first. What follows in the switch belongs to the first oscillator
    // alone and has no column in the table.
    for (const Oscillator& o : kOscillators) {
        if (applyOscillatorId(*this, o, s.part, s.timbre, key, x)) return true;
    }
    sPart& part = p[s.part];
    switch (key) {
        case 356:
            part.cOSC1_X6MODE = conv::toInt(x);
            return true;
        case 357:
            part.cOSC1_SPREAD = x;
            // Done for every voice, whichever timbre it plays, and after the part field is
            // written. The call receives only the voice number, so it has no other way to get the
            // new spread.
            for (int v = 0; v < kVoices; ++v) _setOSC1Spread(v);
            return true;
        default:
            return false;
    }
}

bool CEngineMORV::applyWavetableOscRule(Slots s, int key, float x) {
    if (!inRange(key, 2420, 2455)) return false;
    const int osc = key < 2440 ? 0 : 1;
    // Brings both blocks to the same offsets. Id 2453 gives osc 1 and k = 2453 - 2420 - 20 = 13,
    // the anti-alias switch, just as 2433 does for osc 0.
    const int k = key - 2420 - 20 * osc;
    // There is one table object for each oscillator and part slot, while the position smoother
    // below is indexed by timbre.
    CWavetable& table = wavetable[osc][s.part];
    switch (k) {
        case 2:  // table position: no glide to a new position
            (osc == 0 ? m_pWT1_POS : m_pWT2_POS)[s.timbre].set(x, x, false);
            _setVisibleWavetable(s, osc, x);
            return true;
        case 13:
            // This switch and the two after it live in the table object; _getValue reads them from
            // there and not from the raw store.
            table.antialias = conv::flag(x);
            return true;
        case 14:
            table.interpolate = conv::flag(x);
            return true;
        case 15:
            // Only 0 or 128 is written. Any raw value above 0 switches it on, and _getValue
            // reports it back as 1.
            table.quval = x > 0.0f ? 128.0f : 0.0f;
            return true;
        default:
            return false;  // the shared oscillator ids are done by applyOscillatorRule
    }
}

// ---------------------------------------------------------------- mixer, shaper, waveguide

bool CEngineMORV::applyMixerShaperWaveguideRule(Slots s, int key, float x) {
    sPart& part = p[s.part];
    const int t = s.timbre;
    switch (key) {
        case 7:
            setSmoothed(m_pMIX1_LEVEL, t, x, x);
            return true;
        case 8:
            setSmoothed(m_pMIX2_LEVEL, t, x, x);
            return true;
        case 9:
            setSmoothed(m_pMIX3_LEVEL, t, x, x);
            return true;
        case 10:
            setSmoothed(m_pMIX4_LEVEL, t, x, x);
            return true;
        case 11:
            setSmoothed(m_pMIX5_LEVEL, t, x, x);
            return true;
        case 345:
            part.cRM_MODE = conv::toInt(x);
            return true;

        case 15:
            setSmoothed(m_pWS_LEVEL, t, x, x);
            return true;
        case 182:
            // Bounded to 0..15 first, since the number picks a row among the custom curve and the
            // 15 fixed ones.
            _selectShaperTable(s, conv::toSelection(x, 0, kLastShaperRow));
            return true;
        case 355:
            part.cWS_MODE = conv::toInt(x);
            return true;

        case 12:
            setSmoothed(m_pWG_LEVEL, t, x, x);
            return true;
        case 13: {
            // The loop damping table is built for 44.1 kHz; other rates shift the cutoff.
            const double cutoff = x + 1e-12 + std::log(SAMPLERATE / 44100.0) * 0.0625;
            // At 44.1 kHz the logarithm is 0 and the cutoff stays as sent. At 88.2 kHz it adds ln
            // 2 * 0.0625, about 0.043; at 22.05 kHz it takes the same amount away, so a raw 0.02
            // would turn negative and is held at 0.
            setSmoothed(m_pWG_CUTOFF, t, x, static_cast<float>(cutoff < 0.0 ? 0.0 : cutoff));
            return true;
        }
        case 14:
            // The control is bipolar with 0 in the middle: raw 0 gives -0.984375, 0.5 gives 0 and
            // 1 gives 0.984375. For raw values from 0 to 1 the magnitude stays below 1, so this
            // factor alone never sustains or builds up the loop.
            setSmoothed(m_pWG_FEEDBACK, t, x, (2.0f * x - 1.0f) * 0.984375f);
            return true;
        case 59:
            // A square law with a ceiling of 1/16, which gives fine control near zero: raw 0.5
            // gives 0.015625, raw 1 gives 0.0625.
            setSmoothed(m_pWG_DETUNE, t, x, x * 0.0625f * x);
            return true;
        case 177:
            part.cWG_PFOLLOW = conv::switchOn(x) ? 1.0f : 0.0f;
            return true;
        case 178:
            part.cWG_FRQ_TYP = conv::toInt(x);
            return true;
        case 179:
            // The cube spreads out the low end: raw 0.5 gives 0.125.
            setSmoothed(m_pWG_DRUM, t, x, x * x * x);
            return true;
        case 180:
            part.cWG_FRQ_C = conv::coarseStep(x);
            return true;
        case 181:
            part.cWG_FRQ_F = conv::fine(x);
            return true;
        case 2300:
            part.cWG_DAMPER = conv::switchOn(x);
            return true;
        case 2301:
            // The memories are cleared before the switch changes, and on every set of this id,
            // even when the switch keeps its value.
            clearWaveguideMemories(s.part);
            part.cWG_3X = conv::switchOn(x);
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- filters

bool CEngineMORV::applyFilterRule(Slots s, int key, float x) {
    const int t = s.timbre;
    switch (key) {
        case 16:
            setSmoothed(m_pFLT_CUTOFF, t, x, x);
            return true;
        case 17:
            setSmoothed(m_pFLT_RESON, t, x, x);
            return true;
        case 18:
            setSmoothed(m_pFLT_DRIVE, t, x, conv::dB(40.0, -10.0, x));
            return true;
        case 19:
            setSmoothed(m_pFLT_SHIFT, t, x, x);
            return true;
        case 229:
            // The type goes through setFilterType, because a change also has to reset the filter's
            // state in the voices.
            setFilterType(s, 0, x);
            return true;
        case 230:
            p[s.part].cFLT_PFOLLOW = x;
            return true;
        case 32:
            setSmoothed(m_pFLT2_CUTOFF, t, x, x);
            return true;
        case 33:
            setSmoothed(m_pFLT2_RESON, t, x, x);
            return true;
        case 34:
            setSmoothed(m_pFLT2_DRIVE, t, x, conv::dB(40.0, -10.0, x));
            return true;
        case 35:
            setSmoothed(m_pFLT2_SHIFT, t, x, x);
            return true;
        case 233:
            setFilterType(s, 1, x);
            return true;
        case 234:
            p[s.part].cFLT2_PFOLLOW = x;
            return true;

        case 22:
            setSmoothed(m_pFF1_FRQ, t, x, x);
            return true;
        case 25:
            setSmoothed(m_pFF2_FRQ, t, x, x);
            return true;
        case 28:
            setSmoothed(m_pFF3_FRQ, t, x, x);
            return true;
        case 23:
            // The target runs from -0.1 to 0.9 and is negative below a raw value of about 0.316,
            // so whatever reads it must accept negative values. The other two formants use the
            // same curve.
            setSmoothed(m_pFF1_RESON, t, x, x * x - 0.1f);
            return true;
        case 26:
            setSmoothed(m_pFF2_RESON, t, x, x * x - 0.1f);
            return true;
        case 29:
            setSmoothed(m_pFF3_RESON, t, x, x * x - 0.1f);
            return true;
        case 24:
            setSmoothed(m_pFF1_LEVEL, t, x, conv::dB(70.0, -50.0, x));
            return true;
        case 27:
            setSmoothed(m_pFF2_LEVEL, t, x, conv::dB(70.0, -50.0, x));
            return true;
        case 30:
            setSmoothed(m_pFF3_LEVEL, t, x, conv::dB(70.0, -50.0, x));
            return true;
        case 31:
            setSmoothed(m_pFF_DEPTH, t, x, x);
            return true;
        case 327:
            setFormantType(s, x);
            return true;

        case 361:
            setSmoothed(m_pTERRAIN_CUT, t, x, x);
            return true;
        case 362:
            setSmoothed(m_pTERRAIN_RESON, t, x, x);
            return true;
        case 363:
            setSmoothed(m_pTERRAIN_MORPH, t, x, x);
            return true;
        case 364:
            // Bounded to 0..15, since the number is a row of the terrain filter's table. The
            // second row choice follows the same rule.
            p[s.part].cTERRAIN_FLT1 = conv::toSelection(x, 0, kLastTerrainRow);
            return true;
        case 365:
            p[s.part].cTERRAIN_FLT2 = conv::toSelection(x, 0, kLastTerrainRow);
            return true;
        default:
            return false;
    }
}

// Shared by both filters, with filter 0 the first and anything else the second. The type is
// written to the part record, then the filter's voice state is reset for that part's pair.
void CEngineMORV::setFilterType(Slots s, int filter, float x) {
    int32_t& type = filter == 0 ? p[s.part].cFLT_TYP : p[s.part].cFLT2_TYP;
    // An unchanged type keeps the filter running; a fractional value always counts as a change.
    if (static_cast<float>(type) == x) return;
    // The stored type never exceeds 8, so a larger raw value cannot equal it in the test above and
    // resets the filter each time it is sent.
    type = conv::toSelection(x, 0, kLastFilterType);
    if (filter == 0) {
        _ResetFilter(s.part);
    } else {
        _ResetFilter2(s.part);
    }
}

void CEngineMORV::setFormantType(Slots s, float x) {
    int32_t& type = p[s.part].cFF_TYP;
    // The same test as in setFilterType: sending the current type again leaves the formant
    // memories alone, and a fractional value always leads to a reset.
    if (static_cast<float>(type) == x) return;
    type = conv::toSelection(x, 0, kLastFormantType);
    _ResetFF(s.part);
}

// ---------------------------------------------------------------- amplifier, spectral oscillator

bool CEngineMORV::applyAmpAndSpectralRule(Slots s, int key, float x) {
    sPart& part = p[s.part];
    const int t = s.timbre;
    switch (key) {
        case 20:
            // The target never becomes exactly 0. Below a raw 0.0001 it is the floor of 1e-12
            // itself, and above that the same amount is added to the curve.
            setSmoothed(m_pAMP_VOL, t, x, x < 0.0001f ? 1e-12f : conv::dB(80.0, -40.0, x) + 1e-12f);
            return true;
        case 21:
            // The direction is reversed for the smoother: raw 0 becomes 1, raw 1 becomes 0, and
            // the centre 0.5 stays.
            setSmoothed(m_pAMP_PAN, t, x, 1.0f - x);
            return true;
        case 60:
            setSmoothed(m_pCROSSFADE, t, x, x);
            return true;
        case 62:
            setSmoothed(m_pAMP_OVERDRIVE, t, x, x <= 0.001f ? 0.4999f : conv::dB(64.0, 0.0, x) * 0.5f);
            return true;
        case 271:
            part.cAMP_LIMITER = conv::toInt(x);
            return true;
        case 296:
            // Runs from 1 to 51 along a square law, with raw 0.5 giving 13.5. It cannot fall below
            // 1.
            part.cPOVD_DRIVE = 50.0f * x * x + 1.0f;
            return true;

        case 323:
            part.cOSC808_PFOLLOW = conv::flag(x) ? 1.0f : 0.0f;
            return true;
        case 324:
            part.cOSC808_FRQ_C = conv::coarseStep(x);
            return true;
        case 63:
            part.cOSC808_PM = x;
            return true;
        case 58:
            part.cOSC808_PM2 = x;
            return true;
        case 61:
            part.cOSC808_MORPH = x;
            return true;
        case 64:
            // The same x * x / 16 law as the waveguide's detune.
            part.cOSC808_DETUNE = static_cast<float>(x * 0.0625 * x);
            return true;
        // Ids 326 and 332 write the same field while each keeps its own raw value in the store.
        // The one set last decides.
        case 326:
        case 332:
            part.cOSC808_PMTYPS = conv::flag(x);
            return true;
        case 329:
            // Raw 0..1 becomes 0..32, for instance 0.5 becomes 16. The field is written before the
            // update is called, since that call is given only the slots and no value.
            part.cOSC808_PRASTER = conv::toInt(32.0 * x);
            _updateSpectralTablesOutsideRender(s);
            return true;
        case 330:
            part.cOSC808_WAVE_A = conv::toInt(x);
            return true;
        case 331:
            // The value 8 has a meaning of its own: _MULTIOSC compares this field with 8 to choose
            // its single-partial path.
            part.cOSC808_FRASTER = conv::toInt(x);
            return true;
        case 342:
            part.cOSC808_WAVE_B = conv::toInt(x);
            return true;
        case 343:
            part.cOSC808_PMSYNC = conv::flag(x);
            return true;

        case 272:
            // The ramps of the audio preparation shift by 5 - divide bits: more than 5 would
            // shift by a negative count.
            part.cSMPL_DIVIDE = conv::toSelection(x, 0, kLastSampleDivide);
            // Runs over all parts and not only s.part, so the three step fields are put back to
            // these start values in every part record whenever the divide is set. 0.03125 is 1/32.
            for (sPart& each : p) {
                each.cSMPL_MOD_D = 0.03125f;
                each.cSMPL_PITCH_D = 0.0f;
                each.cSMPL_CUTOFF_D = 0.0f;
            }
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- LFOs and envelopes

bool CEngineMORV::applyModulatorRule(Slots s, int key, float x) {
    sPart& part = p[s.part];
    if (inRange(key, kLfoBase, kLfoBase + 4 * kLfoStride - 1)) {
        // For key 218 the distance from 213 is 5: 5 / 4 = 1 picks LFO 2, and the remainder 1 picks
        // its level.
        const int n = (key - kLfoBase) / kLfoStride;
        const Lfo& lfo = kLfos[n];
        switch ((key - kLfoBase) % kLfoStride) {
            case 0:
                // Waves outside the list are ignored; the raw value keeps what was sent.
                if (x >= 0.0f && x <= 6.0f) {
                    // _ProcessModules is given only the slots, so the wave has to be in the part
                    // record before it is called.
                    part.*lfo.wave = conv::toInt(x);
                    _ProcessModules(s);
                }
                return true;
            case 1:
                part.*lfo.level = x;
                return true;
            case 2:
                setLfoRate(s, n, x);
                return true;
            default: {
                const int mode = conv::toUnsigned(x);
                // Sending the current mode again must not restart phases that are running.
                if (mode == part.*lfo.sync) return true;
                // The new mode has to be in the record before setLfoRate runs, because that reads
                // the mode from there. The raw rate it is given sits one id below the sync id: for
                // key 220, the sync of LFO 2, that is 219.
                part.*lfo.sync = mode;
                if (mode == 0) {
                    // Every voice is set to the same phase, whichever part it plays.
                    for (sVoiceI& v : vi) v.*lfo.phase = kLfoRestartPhase;
                }
                // The rate's conversion depends on the mode.
                setLfoRate(s, n, iparam[s.part][key - 1]);
                return true;
            }
        }
    }
    if (inRange(key, kAdsrBase, kAdsrBase + 4 * kAdsrStride - 1)) {
        // For key 201 the distance from 185 is 16: 16 / 7 = 2 picks the third envelope, and the
        // remainder 2 picks its decay.
        const Adsr& env = kAdsrs[(key - kAdsrBase) / kAdsrStride];
        switch ((key - kAdsrBase) % kAdsrStride) {
            case 0:
                // The delay is converted with fModTimeIncr here, so the four delay ids stand in
                // kRateDependentPartIds.
                part.*env.dly = conv::timeTicks(x, fModTimeIncr);
                return true;
            case 1:
                // Attack, decay, sustain and release are kept as sent. They hold nothing derived
                // from the sample rate, so a rate change does not need to apply them again.
                part.*env.atk = x;
                return true;
            case 2:
                part.*env.dcy = x;
                return true;
            case 3:
                part.*env.sus = x;
                return true;
            case 4:
                part.*env.rls = x;
                return true;
            case 5:
                return false;  // stored only
            default: {
                const int mode = conv::toUnsigned(x);
                // Returning here keeps a repeated value from cutting the envelopes that are
                // sounding.
                if (mode == part.*env.trgMode) return true;
                part.*env.trgMode = mode;
                // Envelopes of every voice start over from a released state.
                for (sVoiceI& v : vi) {
                    // All four envelopes of each voice are set, not only the one whose trigger
                    // mode changed. Voices of the other parts are included.
                    v.cADSR1_PHASE_I = v.cADSR2_PHASE_I = v.cADSR3_PHASE_I = v.cADSR4_PHASE_I = 3;
                    v.cADSR1_ZVAL_I = v.cADSR2_ZVAL_I = v.cADSR3_ZVAL_I = v.cADSR4_ZVAL_I = 1e-11f;
                }
                return true;
            }
        }
    }
    if (inRange(key, kPunchBase, kPunchBase + 3)) {
        // The switch picks between the two values 5 and 1. Key 320 is index 2, the third envelope.
        part.*kAdsrs[key - kPunchBase].punch = x > 0.0f ? 5 : 1;
        return true;
    }
    if (key == 338) {
        // Centred on 0: raw 0 gives -0.25, 0.5 gives 0 and 1 gives 0.25.
        part.cEG_TIME = (2.0f * x - 1.0f) * 0.25f;
        return true;
    }
    return false;
}

// The sync mode must already be in the part record, as it chooses the formula. In modes 1 and 4
// the raw rate spans note lengths 0 to 23 and the result is the reciprocal of the length in ticks;
// a quarter of 96 ticks gives 1/96. In the other modes the raw value is the rate.
void CEngineMORV::setLfoRate(Slots s, int lfo, float x) {
    sPart& part = p[s.part];
    const int mode = part.*kLfos[lfo].sync;
    // In the tempo modes the rate is one cycle per note length (ticks of 96 per quarter).
    part.*kLfos[lfo].rate =
        mode == 1 || mode == 4 ? 1.0f / static_cast<float>(_PPQTime(23.0f * x, nullptr)) : x;
}

// ---------------------------------------------------------------- voices, controllers, patch

bool CEngineMORV::applyVoiceAndPatchRule(Slots s, int key, float x) {
    sPart& part = p[s.part];
    sMoscPatch& patch = mosc_patch[s.part];
    switch (key) {
        case 344:
            // Zero and negative values mean one voice.
            part.cPROG_VOICES = x > 0.0f ? conv::toInt(x) : 1;
            return true;
        case 340:
            // The upper bound is the number of voice slots a timbre has.
            part.cMONOPHONIC = conv::toSelection(x, 0, kMaxVoicesPerNote);
            return true;
        case 341:
            part.cMONOSPREAD = x * 0.0625f * x;
            return true;
        case 2311:
            part.cVCM_DETUNE = x;
            _setVintageAmount(s, x);
            return true;
        case 56:
            m_pMODWHEEL[s.timbre].set(x, x, false);
            return true;
        case 57:
            // Index 0 is used whatever the timbre, so the bend has a single smoother, unlike the
            // mod wheel above with one per timbre.
            m_pPITCHBEND[0].set(x, x, false);
            return true;

        case 2400:
            // Gives -24 to 24, with 0 at the centre.
            patch.note = (x - 0.5f) * 48.0f;
            return true;
        case 2401:
            // Raw n/15 selects engine n. The added 0.1 makes up for a product that lands just
            // under a whole number: 7/15 gives about 7.1 and so engine 7, not 6.
            patch.engine = conv::toSelection(15.0 * x + 0.1, 0, kLastMoscEngine);
            return true;
        case 2402:
            patch.timbre = x;
            return true;
        case 2403:
            patch.harmonics = x;
            return true;
        case 2404:
            patch.morph = x;
            return true;
        case 2405:
            patch.decay = x;
            return true;
        case 2406:
            patch.lpg_colour = x;
            return true;
        case 2407:
            // The three modulation amounts are bipolar: raw 0.5 is no modulation and the ends are
            // -1 and 1.
            patch.frequency_modulation_amount = 2.0f * x - 1.0f;
            return true;
        case 2408:
            patch.morph_modulation_amount = 2.0f * x - 1.0f;
            return true;
        case 2409:
            patch.timbre_modulation_amount = 2.0f * x - 1.0f;
            return true;
        case 2410:
            // These eight source ids run in the same order as kMoscSourceTitles, which
            // getMenuTitle indexes with key - 2410. A change of order here needs the same change
            // there.
            patch.engine_msource = conv::toInt(x);
            return true;
        case 2411:
            patch.timbre_msource = conv::toInt(x);
            return true;
        case 2412:
            patch.fm_msource = conv::toInt(x);
            return true;
        case 2413:
            patch.morph_msource = conv::toInt(x);
            return true;
        case 2414:
            patch.harmonics_msource = conv::toInt(x);
            return true;
        case 2415:
            patch.trigger_msource = conv::toInt(x);
            return true;
        case 2416:
            patch.level_msource = conv::toInt(x);
            return true;
        case 2417:
            patch.cvinp_msource = conv::toInt(x);
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- voice-state resets
// Only the voices of the pair that holds the changed part are reset: a sound is built in the
// other pair while the voices of the current one ring on, and must not click them.

bool CEngineMORV::voiceInPairOf(int voice, int part) const {
    // Bit 1 of a part slot names its pair: slots 0 and 1 are one pair, 2 and 3 the other. A voice
    // of timbre 3 belongs with part 2 (both give 2); a voice of timbre 1 does not (0 against 2).
    return (vi[voice].cTIMBRE & 2) == (part & 2);
}

// Both timbres of the pair are reset, not only the one whose filter type changed, because
// voiceInPairOf compares pairs.
void CEngineMORV::_ResetFilter(int part) {
    constexpr float kRest = 1e-12f;
    for (int i = 0; i < kVoices; ++i) {
        if (!voiceInPairOf(i, part)) continue;
        sVoiceII& w = vii[i];
        w.cFLT_OLD1 = w.cFLT_OLD2 = w.cFLT_OLD3 = w.cFLT_OLD4 = kRest;
        w.cFLT_SUBOUT = w.cFLT_RESOINP = w.cFLT_OUT = w.cAC_Z2 = kRest;
        vi[i].cFLT_CHANGE_I = 1;
    }
}

void CEngineMORV::_ResetFilter2(int part) {
    constexpr float kRest = 1e-12f;
    for (int i = 0; i < kVoices; ++i) {
        if (!voiceInPairOf(i, part)) continue;
        sVoiceII& w = vii[i];
        w.cFLT2_OLD1 = w.cFLT2_OLD2 = w.cFLT2_OLD3 = w.cFLT2_OLD4 = kRest;
        // cAC_Z2 is reset here as well as in _ResetFilter, so a type change of either filter
        // clears it.
        w.cFLT2_SUBOUT = w.cFLT2_RESOINP = w.cFLT2_OUT = w.cAC_Z2 = kRest;
        vi[i].cFLT2_CHANGE_I = 1;
    }
}

void CEngineMORV::_ResetFF(int part) {
    constexpr float kRest = 1e-12f;
    for (int i = 0; i < kVoices; ++i) {
        if (!voiceInPairOf(i, part)) continue;
        sVoiceII& w = vii[i];
        // Each of the three formants has two OLD and two XOLD memories. A memory added to a
        // formant also has to join this list.
        for (float* f :
             {&w.cFF1_OLD1, &w.cFF1_OLD2, &w.cFF2_OLD1, &w.cFF2_OLD2, &w.cFF3_OLD1, &w.cFF3_OLD2,
              &w.cFF1_XOLD1, &w.cFF1_XOLD2, &w.cFF2_XOLD1, &w.cFF2_XOLD2, &w.cFF3_XOLD1, &w.cFF3_XOLD2}) {
            *f = kRest;
        }
        vi[i].cFF_CHANGE_I = 1;
    }
}

void CEngineMORV::clearWaveguideMemories(int part) {
    for (int i = 0; i < kVoices; ++i) {
        if (!voiceInPairOf(i, part)) continue;
        sVoiceII& w = vii[i];
        // The groups of all three waveguides are zeroed whether or not cWG_3X is on, so switching
        // it on does not bring back what WG2 and WG3 last held.
        for (float* f : {&w.cWG_DL_YOLD, &w.cWG_AP_XOLD, &w.cWG_AP_YOLD, &w.cWG_LP_XOLD, &w.cWG_DC_XOLD,
                         &w.cWG_DC_YOLD, &w.cWG_INDC_XOLD, &w.cWG_INDC_YOLD, &w.cWG2_AP_XOLD, &w.cWG2_AP_YOLD,
                         &w.cWG2_LP_XOLD, &w.cWG3_AP_XOLD, &w.cWG3_AP_YOLD, &w.cWG3_LP_XOLD, &w.cAC_Z3}) {
            *f = 0.0f;
        }
    }
}

// To be called once SAMPLERATE and fModTimeIncr hold the new values. It converts the stored raw
// values again and leaves the store as it is.
void CEngineMORV::reapplyRateDependentValues() {
    // All four part slots are converted, including the pair that is not playing. The timbre is the
    // low bit of the slot, so slot 3 is timbre 1.
    for (int part = 0; part < kParts; ++part) {
        for (int id : kRateDependentPartIds) applyRule({part, part & 1}, id, iparam[part][id]);
    }
    // Smoothers belong to the current pair only.
    for (int t = 0; t < kTimbres; ++t) {
        const Slots s = timbreSlots(t);
        for (int id : kRateDependentSmoothedIds) applyRule(s, id, iparam[s.part][id]);
    }
}

// ---------------------------------------------------------------- reading

float CEngineMORV::getValue(int id) { return _getValue(editedSlots(), id); }
float CEngineMORV::getTimbreValue(int timbre, int id) {
    if (timbre != 0 && timbre != 1) return 0.0f;
    return _getValue(timbreSlots(timbre), id);
}

// Returns the raw value as it was sent, not the converted one, except for the arpeggiator and the
// six wavetable switches.
float CEngineMORV::_getValue(Slots s, int id) {
    if (subOf(id) == kArpSub) {
        CIModule* arp = _arpeggiator(s.part);
        return arp ? arp->getValue(id) : 0.0f;
    }
    const int key = id & kKeyMask;
    if (inRange(key, 2433, 2435) || inRange(key, 2453, 2455)) {
        const CWavetable& table = wavetable[key < 2440 ? 0 : 1][s.part];
        // The distance from 2433 modulo 20 is the same for both oscillators: 2454 gives 21 % 20 =
        // 1, the interpolation switch. The answer is 0 or 1 even if the raw value sent was 0.3.
        switch ((key - 2433) % 20) {
            case 0:
                return table.antialias ? 1.0f : 0.0f;
            case 1:
                return table.interpolate ? 1.0f : 0.0f;
            default:
                return table.quval > 0.0f ? 1.0f : 0.0f;
        }
    }
    return iparam[s.part][paramIndex(id)];
}

const char* CEngineMORV::getValueText(int id) { return _getValueText(editedSlots(), id); }
const char* CEngineMORV::getTimbreValueText(int timbre, int id) {
    if (timbre != 0 && timbre != 1) return "";
    return _getValueText(timbreSlots(timbre), id);
}

// Formats into a local buffer and copies from there, so the caller owns the text and no later call
// changes it. A text longer than the buffer is cut and still ends in a zero.
void CEngineMORV::writeValueText(int id, char* buf, size_t capacity) {
    if (!buf || capacity == 0) return;
    buf[0] = 0;
    if (subOf(id) == kArpSub) return;  // the arpeggiators format into their own buffers only
    char text[kTextSize] = {};
    writeText(editedSlots(), id & kKeyMask, text);
    text[kTextSize - 1] = 0;
    std::snprintf(buf, capacity, "%s", text);
}

// Returns the synth's own sValueText, shared by getValueText and getTimbreValueText. The next call
// overwrites it, so a caller who needs the text longer has to copy it.
const char* CEngineMORV::_getValueText(Slots s, int id) {
    if (subOf(id) == kArpSub) {
        CIModule* arp = _arpeggiator(s.part);
        return arp ? arp->getValueText(id) : "";
    }
    sValueText[0] = 0;
    writeText(s, id & kKeyMask, sValueText);
    return sValueText;
}

// Labels come from the id table, except those that depend on state. A matrix amount label is built
// in sLabelText and lasts only until the next one is built.
const char* CEngineMORV::getLabelText(int id) {
    const Slots s = editedSlots();
    if (subOf(id) == kArpSub) {
        CIModule* arp = _arpeggiator(s.part);
        return arp ? arp->getLabelText(id) : "";
    }
    const int key = id & kKeyMask;
    // Filter types 6 and up use the shift control as grit.
    if (key == 19) return getValue(229) < 6.0f ? "SHIFT" : "GRIT";
    if (key == 35) return getValue(233) < 6.0f ? "SHIFT" : "GRIT";
    if (inRange(key, 2500, 2603)) {
        sLabelText[0] = 0;
        _matrixAmountLabel(s, key - 2500, sLabelText);
        return sLabelText;
    }
    return synthParamInfo(key).label;
}

const char* CEngineMORV::getMenuTitle(int id) {
    if (subOf(id) == kArpSub) return "";
    const int key = id & kKeyMask;
    if (isModuleInput(key)) return _moduleInputTitle(key);
    if (inRange(key, 2410, 2417)) return kMoscSourceTitles[key - 2410];
    // Titles exist for slots 0 to 85 only; the source ids from 2786 to 2803 get the empty title.
    if (inRange(key, 2700, 2785)) return _matrixSourceTitle(key - 2700);
    return "";
}

void CEngineMORV::setDefault(int id) {
    if (subOf(id) == kArpSub) {
        if (CIModule* arp = _arpeggiator(editedSlots().part)) arp->setDefault(id);
        return;
    }
    // Goes through setValue, so the reset value is stored and converted like any other.
    setValue(id, synthParamInfo(id & kKeyMask).reset);
}

// Only the arpeggiator steps its values here. For the synth's own ids nothing changes and the
// result is 0.
int CEngineMORV::incrValue(int id) {
    if (subOf(id) == kArpSub) {
        CIModule* arp = _arpeggiator(editedSlots().part);
        return arp ? arp->incrValue(id) : 0;
    }
    return 0;
}

int CEngineMORV::getMenu(int id) {
    // The index alone is looked up in the table. Comparing it with the full id below shows whether
    // the id carried anything more, in which case a matrix source gets no menu.
    const int index = paramIndex(id);
    // The source menus of the matrix slots belong to the plain synth ids only.
    if (inRange(index, 2700, 2803) && id != index) return 0;
    return synthParamInfo(index).menu;
}

// For the synth's own ids the result is 0 whether or not the value was set.
int CEngineMORV::setSelectionValue(int id, int value) {
    if (subOf(id) == kArpSub) return _arpSetSelectionValue(editedSlots().part, id, value);
    if (isSelectionId(id & kKeyMask)) setValue(id, static_cast<float>(value));
    return 0;
}

int CEngineMORV::getSelectionValue(int id) {
    if (subOf(id) == kArpSub) return _arpGetSelectionValue(editedSlots().part, id);
    if (isSelectionId(id & kKeyMask)) return conv::toInt(getValue(id));
    return 0;
}

int CEngineMORV::getSelectionDialog(int /*id*/) { return -1; }

int CEngineMORV::setMXValue(int id, float amount, unsigned source, unsigned destination) {
    return _setMXValue(editedSlots(), id, amount, source, destination);
}

// Sets amount, source and destination of a matrix slot in one step, without going through
// _setValue and applyRule. It therefore repeats the check for a finite amount and writes the store
// itself.
int CEngineMORV::_setMXValue(Slots s, int id, float amount, unsigned source, unsigned destination) {
    if (!std::isfinite(amount)) return 0;
    const int key = id & kKeyMask;
    iparam[s.part][paramIndex(id)] = amount;
    // An id outside the amount row has its raw value stored but gets no conversion, and the caller
    // receives 0.
    if (!inRange(key, 2500, 2603)) return 0;
    // Id 2510 is slot 10, whose source and destination are then stored under 2710 and 2910 to keep
    // the three rows in step.
    const int slot = key - 2500;
    iparam[s.part][2700 + slot] = static_cast<float>(source);
    iparam[s.part][2900 + slot] = static_cast<float>(destination);
    // The matrix takes the new routing first and answers with the converted depth. The smoother
    // needs that depth as its target, beside the raw amount.
    const float depth = _matrixSetAmountSourceDest(s, slot, amount, source, destination);
    m_pMX_AMOUNT[s.timbre][slot].set(amount, depth, true);  // a loaded sound does not glide
    return 1;
}

float CEngineMORV::getShapeValue(unsigned row, float x) { return _shaperValue(editedSlots(), row, x); }
