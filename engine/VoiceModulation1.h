#pragma once
// The pieces of the first per-voice control pass that the single-timbre pass and the morph
// pass share: which part settings a voice's control record takes, the levels that become
// gain factors, the accumulators cleared every tick, the oscillator pitches with their drift
// rows, the glide and the matrix application.
#include <emmintrin.h>
#include <immintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "engine/CVCM.h"
#include "engine/ControlTickTables.h"
#include "engine/ModuleMuteBits.h"
#include "engine/sPart.h"
#include "engine/sVoiceI.h"

namespace morv::mod1 {

using morv::forEachEntry;
using morv::forIndex;

// Part settings copied into the voice's field of the same name, then modulated. A morph
// blends the geometric ones (drives and levels that act as gains) on a log scale.
struct Copy {
    float sVoiceI::*voice;
    float sPart::*part;
    bool geometric;
};
#define MORV_COPY(name)                     \
    Copy {                                  \
        &sVoiceI::name, &sPart::name, false \
    }
#define MORV_COPY_GEO(name)                \
    Copy {                                 \
        &sVoiceI::name, &sPart::name, true \
    }
inline constexpr Copy kCopies[] = {
    MORV_COPY(cOSC1_PM),        MORV_COPY(cOSC1_FMA),          MORV_COPY(cOSC2_PM),
    MORV_COPY(cOSC2_FMA),       MORV_COPY(cOSC3_PM),           MORV_COPY(cOSC3_FMA),
    MORV_COPY(cWT1_PM),         MORV_COPY(cWT1_FMA),           MORV_COPY(cWT1_POS),
    MORV_COPY(cWT2_PM),         MORV_COPY(cWT2_FMA),           MORV_COPY(cWT2_POS),
    MORV_COPY(cMIX1_LEVEL),     MORV_COPY(cMIX2_LEVEL),        MORV_COPY(cMIX3_LEVEL),
    MORV_COPY(cMIX4_LEVEL),     MORV_COPY(cMIX5_LEVEL),        MORV_COPY(cWG_LEVEL),
    MORV_COPY(cWG_CUTOFF),      MORV_COPY(cWG_FEEDBACK),       MORV_COPY(cWS_LEVEL),
    MORV_COPY(cFLT_CUTOFF),     MORV_COPY(cFLT_RESON),         MORV_COPY_GEO(cFLT_DRIVE),
    MORV_COPY(cFLT_SHIFT),      MORV_COPY(cAMP_VOL),           MORV_COPY(cAMP_PAN),
    MORV_COPY(cFF1_FRQ),        MORV_COPY(cFF1_RESON),         MORV_COPY_GEO(cFF1_LEVEL),
    MORV_COPY(cFF2_FRQ),        MORV_COPY(cFF2_RESON),         MORV_COPY_GEO(cFF2_LEVEL),
    MORV_COPY(cFF3_FRQ),        MORV_COPY(cFF3_RESON),         MORV_COPY_GEO(cFF3_LEVEL),
    MORV_COPY(cFF_DEPTH),       MORV_COPY(cFLT2_CUTOFF),       MORV_COPY(cFLT2_RESON),
    MORV_COPY_GEO(cFLT2_DRIVE), MORV_COPY(cFLT2_SHIFT),        MORV_COPY(cMODWHEEL),
    MORV_COPY(cOSC808_PM2),     MORV_COPY(cWG_DETUNE),         MORV_COPY(cCROSSFADE),
    MORV_COPY(cOSC808_MORPH),   MORV_COPY_GEO(cAMP_OVERDRIVE), MORV_COPY(cOSC808_PM),
    MORV_COPY(cOSC808_DETUNE),
};
#undef MORV_COPY
#undef MORV_COPY_GEO

// The 18 levels and their multiplicative matrix destinations.
struct Level {
    float sVoiceI::*level;
    float sVoiceI::*multiplier;
};
#define MORV_LEVEL(name)                   \
    Level {                                \
        &sVoiceI::name, &sVoiceI::name##_I \
    }
inline constexpr Level kLevels[] = {
    MORV_LEVEL(cMIX1_LEVEL),    MORV_LEVEL(cMIX2_LEVEL), MORV_LEVEL(cMIX3_LEVEL), MORV_LEVEL(cMIX4_LEVEL),
    MORV_LEVEL(cMIX5_LEVEL),    MORV_LEVEL(cWS_LEVEL),   MORV_LEVEL(cWG_LEVEL),   MORV_LEVEL(cAMP_VOL),
    MORV_LEVEL(cAMP_OVERDRIVE), MORV_LEVEL(cFF1_LEVEL),  MORV_LEVEL(cFF2_LEVEL),  MORV_LEVEL(cFF3_LEVEL),
    MORV_LEVEL(cFLT_DRIVE),     MORV_LEVEL(cFLT2_DRIVE), MORV_LEVEL(cLFO1_LEVEL), MORV_LEVEL(cLFO2_LEVEL),
    MORV_LEVEL(cLFO3_LEVEL),    MORV_LEVEL(cLFO4_LEVEL),
};
#undef MORV_LEVEL

// Additive destinations that start every tick from 0.
inline constexpr float sVoiceI::*kCleared[] = {
    &sVoiceI::cMASTER_FRQ_I,  &sVoiceI::cEG1_TIME_I,    &sVoiceI::cEG2_TIME_I,   &sVoiceI::cEG1_ATTACK_I,
    &sVoiceI::cEG1_DECAY_I,   &sVoiceI::cEG1_RELEASE_I, &sVoiceI::cEG2_ATTACK_I, &sVoiceI::cEG2_DECAY_I,
    &sVoiceI::cEG2_RELEASE_I, &sVoiceI::cEG3_TIME_I,    &sVoiceI::cEG3_ATTACK_I, &sVoiceI::cEG3_DECAY_I,
    &sVoiceI::cEG3_RELEASE_I, &sVoiceI::cEG4_TIME_I,    &sVoiceI::cEG4_ATTACK_I, &sVoiceI::cEG4_DECAY_I,
    &sVoiceI::cEG4_RELEASE_I,
};

// An oscillator's pitch: the part's pitch sum, the drift row of the vintage model that detunes
// it, and the part's key follow.
struct Pitch {
    float sVoiceI::*voice;
    float sPart::*part;
    int driftRow;
    float sPart::*follow;
};
inline constexpr Pitch kPitches[] = {
    {&sVoiceI::cOSC1_FRQ_I, &sPart::cOSC1_FRQ, 0, &sPart::cOSC1_PFOLLOW},
    {&sVoiceI::cOSC2_FRQ_I, &sPart::cOSC2_FRQ, 1, &sPart::cOSC2_PFOLLOW},
    {&sVoiceI::cWT1_FRQ_I, &sPart::cWT1_FRQ, 1, &sPart::cWT1_PFOLLOW},
    {&sVoiceI::cOSC3_FRQ_I, &sPart::cOSC3_FRQ, 2, &sPart::cOSC3_PFOLLOW},
    {&sVoiceI::cWT2_FRQ_I, &sPart::cWT2_FRQ, 2, &sPart::cWT2_PFOLLOW},
    {&sVoiceI::cOSC808_FRQ_I, &sPart::cOSC808_FRQ, 3, &sPart::cOSC808_PFOLLOW},
};

inline constexpr double kCent = 5.2083333333e-05;  // one cent in pitch units (1/19200)
inline constexpr float kSemitone = 0.00520833f;    // as the keyboard values count semitones
inline constexpr float kFilterKeyFollow = 1.6f;
inline constexpr int kMidiChannels = 16;

// The vintage model's rows by number (0-3 oscillator detunes in cents).
inline const float* driftRow(const CVCM& vcm, int row) {
    const CVCM::Model& m = vcm.model;
    const float* rows[] = {m.detune_osc1, m.detune_osc2, m.detune_osc3, m.detune_multiosc};
    return rows[row];
}

// Gain of an accumulated level multiplier m: 10^(3m - 3), read from the 1024-entry table at
// 512 m (x1 at m = 1, x0.001 at m = 0 and below, x1000 at m = 2 and above).
inline float levelGain(const sSegment* ampLog, float m) {
    return lookup(ampLog, 1024, 0.5f * m);
}

// Glide one tick towards the target. A glissando moves on the semitone grid: the glide itself
// runs on unquantised in the voice's pitch state, so that steps smaller than a semitone add up
// instead of being cut away every tick, and the tick uses the nearest semitone of it, which
// settles on the target's semitone.
inline float glide(sVoiceI& v, const sPart& part, float target) {
    float next = v.cKB_PITCH_I + part.cPORTAMENTO * (target - v.cKB_PITCH_I);
    if (!std::isfinite(next)) next = target;
    v.cKB_PITCH_I = next;
    if (part.cPORTATYP == 0) return next;
    return std::nearbyint(next / kSemitone) * kSemitone;
}

// Applies a part's matrix to `dest`, reading the sources and amounts of `source` (the same
// record in the single-timbre pass; a morph pair reads each timbre's own voice). An additive
// destination gains addWeight x m; a multiplicative one is scaled by (1 - mulWeight) + mulWeight x m,
// so that a weight of 0 leaves it alone and a weight of 1 applies m in full.
//
// Most slots have one destination only and name the sink for the other. Nothing reads the
// sink, so it is left alone: writing it from every slot chains all 104 slots through one
// memory cell, and the products piling up there would soon be denormal, which costs dearly.
inline void applyMatrix(sVoiceI& dest, const sVoiceI& source, const sPart& part, float addWeight,
                        float mulWeight) {
    constexpr int kSink = VI::cMX_DESTWASTE_I;
    const float keep = 1.0f - mulWeight;
    for (int k = 0; k < sPart::kMatrixSlots; ++k) {
        const int from = part.cMX_SOURCE[k];
        if (from == 0) continue;
        const float value = part.cMX_OFFSET[k] + source.slot(from) * source.cMX_AMOUNT[k];
        const int add = part.cMX_ADEST[k];
        if (add != kSink) dest.setSlot(add, dest.slot(add) + addWeight * value);
        const int scale = part.cMX_MDEST[k];
        if (scale != kSink) dest.setSlot(scale, dest.slot(scale) * (keep + mulWeight * value));
    }
}

// The 18 multipliers lie side by side, so that one comparison of four at a time tells whether
// a voice's matrix moved any of them.
inline constexpr int kFirstMultiplier = VI::cMIX1_LEVEL_I;
inline constexpr int kMultipliers = static_cast<int>(std::size(kLevels));
inline constexpr bool multipliersSideBySide() {
    sVoiceI marked{};
    for (const Level& l : kLevels) marked.*l.multiplier = 1.0f;
    const auto slots = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(marked);
    for (int i = 0; i < sVoiceI::kSlotCount; ++i) {
        const bool inside = i >= kFirstMultiplier && i < kFirstMultiplier + kMultipliers;
        if (inside != (slots[i] == 1.0f)) return false;
    }
    return kMultipliers == 18;
}
static_assert(multipliersSideBySide(), "the level multipliers are 18 neighbouring slots");

// The 18 levels lie side by side as well, in the order of their multipliers: the level at
// kFirstLevel + i is scaled by the multiplier at kFirstMultiplier + i.
inline constexpr int kFirstLevel = VI::cMIX1_LEVEL;
inline constexpr bool levelsInTheMultipliersOrder() {
    sVoiceI levels{}, multipliers{};
    float tag = 1.0f;
    for (const Level& l : kLevels) {
        levels.*l.level = multipliers.*l.multiplier = tag;
        tag += 1.0f;
    }
    const auto a = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(levels);
    const auto b = std::bit_cast<std::array<float, sVoiceI::kSlotCount>>(multipliers);
    for (int i = 0; i < kMultipliers; ++i) {
        if (a[kFirstLevel + i] == 0.0f || a[kFirstLevel + i] != b[kFirstMultiplier + i]) return false;
    }
    return true;
}
static_assert(levelsInTheMultipliersOrder(), "the levels side by side in the multipliers' order");

// Whether all 18 multipliers are exactly 1 (four at a time; the last load overlaps).
inline bool multipliersAllOne(const float* m) {
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(m), one);
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 4), one));
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 8), one));
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 12), one));
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 14), one));
    return _mm_movemask_ps(same) == 0xF;
}

// Turns the accumulated level multipliers into the levels' gains. A level no slot moved keeps
// its multiplier of exactly 1 and takes `unitGain`, levelGain(ampLog, 1): when the matrix moved
// none, the levels take it four at a time without a comparison each.
inline void applyLevelCurves(sVoiceI& v, const sSegment* ampLog, float unitGain) {
    float* const level = reinterpret_cast<float*>(&v) + kFirstLevel;
    const float* const multiplier = reinterpret_cast<const float*>(&v) + kFirstMultiplier;
    static_assert(kMultipliers == 18);
    if (multipliersAllOne(multiplier)) {
        const __m128 gain = _mm_set1_ps(unitGain);
        forIndex<4>([&](auto q) {
            float* const four = level + 4 * static_cast<int>(q);
            _mm_storeu_ps(four, _mm_mul_ps(_mm_loadu_ps(four), gain));
        });
        level[16] *= unitGain;
        level[17] *= unitGain;
        return;
    }
    for (int i = 0; i < kMultipliers; ++i) {
        const float m = multiplier[i];
        level[i] *= m == 1.0f ? unitGain : levelGain(ampLog, m);
    }
}
inline void applyLevelCurves(sVoiceI& v, const sSegment* ampLog) {
    applyLevelCurves(v, ampLog, levelGain(ampLog, 1.0f));
}

// Slot access for indexes already checked against the record (see compileMatrix).
inline float at(const sVoiceI& v, int index) {
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&v) + index * sizeof(float), sizeof value);
    return value;
}
inline void put(sVoiceI& v, int index, float value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + index * sizeof(float), &value, sizeof value);
}

// One matrix slot as the tick applies it, with its indexes checked once per part and tick
// instead of per voice: a destination that is the sink or outside the record is -1 (written
// nowhere, as slot-by-slot), and a slot without any destination is left out (it changes
// nothing). Every voice of the part starts the tick with the part's amounts, so a step whose
// amount no earlier step can have changed carries it as a constant.
struct MatrixStep {
    int from;    // source slot, 1..425
    int amount;  // slot of the step's amount in the source record, or -1: amountValue
    int add;     // additive destination, or -1
    int scale;   // multiplicative destination, or -1
    float offset;
    float amountValue;
    int lane;  // the source's place among the matrix's unwritten sources, or -1 (see below)
};

// The slots (`known`) that every voice of a part holds the same value in when the matrix
// begins, and those values (`values`, read on the known slots only): a destination program
// (see CompiledMatrix) on such a slot starts from the part's value instead of each voice's copy.
struct PartStart {
    const sVoiceI* values;
    const std::array<bool, sVoiceI::kSlotCount>* known;
};

// One step of a destination program: the destination gains (or is scaled by 0 + ) the value
// offset + source x amount, the source being the program's `lane` among the unwritten sources.
struct DestinationOp {
    int16_t lane;
    bool scale;
    int16_t next;  // the program's next op, or -1
    float amount;
    float offset;
};
// The ops on one destination slot, from ops[first] on in slot order, and where the slot starts:
// the part's value `start` when every voice holds it (`known`), else each voice's own.
struct DestinationProgram {
    int16_t slot;
    int16_t first;
    bool known;
    float start;
};

// A part's matrix for one tick, in slot order (a slot may read what an earlier one wrote).
// A source outside the record (only a damaged part can hold one) leaves the whole matrix to
// the checked slot-by-slot form.
//
// Many steps read the same source, and most sources are slots no step writes: those are read
// once per run of voices, four voices to a vector (`sources`, in order of first use), and a
// step with a constant amount reading one of them has its `lane`.
//
// When every step reads an unwritten source with a constant amount (`byDestination`), no step
// sees what another wrote, so the steps on one destination depend on that destination alone:
// the matrix can also be kept as one program per destination (compilePrograms), which a full
// run works through one destination at a time, keeping its value for four voices in a vector
// from its start to the one store per voice at the end.
struct CompiledMatrix {
    int count = 0;
    bool checkedSlots = false;
    int sourceCount = 0;
    MatrixStep steps[sPart::kMatrixSlots];
    int sources[sPart::kMatrixSlots];
    int16_t stepSlot[sPart::kMatrixSlots];  // the matrix slot each step came from
    bool byDestination = false;
    int programCount = -1;  // -1 until compilePrograms built them
    // Whether the matrix reads the voices' copies of the amounts: it reads or writes an amount
    // slot, or goes slot by slot.
    bool readsAmounts = true;
    DestinationProgram programs[2 * sPart::kMatrixSlots];
    DestinationOp ops[2 * sPart::kMatrixSlots];
    int opCount = 0;
    int16_t opSlot[2 * sPart::kMatrixSlots];  // the matrix slot each op came from
};

// Record slots that only one module reads after the matrix: the passes that prepare the module
// and its voice-path step, all of which skip it where the part leaves it unprepared (see
// morv::mod::unpreparedModules). Each is set again from the part by every tick's rebuild, so a
// value the matrix leaves unmodulated in a tick reaches no later tick either.
struct ModuleSlot {
    int32_t module;
    int slot;
};
inline constexpr ModuleSlot kModuleSlots[] = {
    {mod::kMuteWTOSC1, VI::cWT1_FRQ_I},        {mod::kMuteWTOSC1, VI::cWT1_PM},
    {mod::kMuteWTOSC1, VI::cWT1_FMA},          {mod::kMuteWTOSC1, VI::cWT1_POS},
    {mod::kMuteWTOSC2, VI::cWT2_FRQ_I},        {mod::kMuteWTOSC2, VI::cWT2_PM},
    {mod::kMuteWTOSC2, VI::cWT2_FMA},          {mod::kMuteWTOSC2, VI::cWT2_POS},
    {mod::kMuteWaveguide, VI::cWG_FRQ_I},      {mod::kMuteWaveguide, VI::cWG_LEVEL},
    {mod::kMuteWaveguide, VI::cWG_LEVEL_I},    {mod::kMuteWaveguide, VI::cWG_CUTOFF},
    {mod::kMuteWaveguide, VI::cWG_FEEDBACK},   {mod::kMuteWaveguide, VI::cWG_DETUNE},
    {mod::kMuteWaveguide, VI::cWG_DRUM_I},     {mod::kMuteFilter2, VI::cFLT2_CUTOFF},
    {mod::kMuteFilter2, VI::cFLT2_RESON},      {mod::kMuteFilter2, VI::cFLT2_DRIVE},
    {mod::kMuteFilter2, VI::cFLT2_DRIVE_I},    {mod::kMuteFilter2, VI::cFLT2_SHIFT},
    {mod::kMuteFormant, VI::cFF1_FRQ},         {mod::kMuteFormant, VI::cFF1_RESON},
    {mod::kMuteFormant, VI::cFF1_LEVEL},       {mod::kMuteFormant, VI::cFF1_LEVEL_I},
    {mod::kMuteFormant, VI::cFF2_FRQ},         {mod::kMuteFormant, VI::cFF2_RESON},
    {mod::kMuteFormant, VI::cFF2_LEVEL},       {mod::kMuteFormant, VI::cFF2_LEVEL_I},
    {mod::kMuteFormant, VI::cFF3_FRQ},         {mod::kMuteFormant, VI::cFF3_RESON},
    {mod::kMuteFormant, VI::cFF3_LEVEL},       {mod::kMuteFormant, VI::cFF3_LEVEL_I},
    {mod::kMuteFormant, VI::cFF_DEPTH},        {mod::kMuteMultiOsc, VI::cOSC808_FRQ_I},
    {mod::kMuteMultiOsc, VI::cOSC808_PM},      {mod::kMuteMultiOsc, VI::cOSC808_PM2},
    {mod::kMuteMultiOsc, VI::cOSC808_MORPH},   {mod::kMuteMultiOsc, VI::cOSC808_DETUNE},
    {mod::kMuteTerrain, VI::cTERRAIN_CUT_I},   {mod::kMuteTerrain, VI::cTERRAIN_RESON_I},
    {mod::kMuteTerrain, VI::cTERRAIN_MORPH_I},
};
// The module of each record slot (0: a slot of none).
inline constexpr std::array<int32_t, sVoiceI::kSlotCount> kSlotModule = [] {
    std::array<int32_t, sVoiceI::kSlotCount> module{};
    for (const ModuleSlot& s : kModuleSlots) module[s.slot] = s.module;
    return module;
}();

// A slot's amount and offset so close to nothing that its step would change no destination
// audibly: an amount this small, with an offset of 0 on an additive destination or of 1 on a
// multiplicative one. An amount set to 0 never reaches 0 on its own: its smoother settles
// about 2e-12 above it (see CParam::modtick), and such a slot would otherwise cost every voice
// a step each tick. The kept matrix compiles again when a slot crosses the limit.
inline constexpr float kNegligibleAmount = 1e-9f;
inline bool negligibleAdd(float amount, float offset) {
    return std::fabs(amount) <= kNegligibleAmount && std::fabs(offset) <= kNegligibleAmount;
}
inline bool negligibleScale(float amount, float offset) {
    return std::fabs(amount) <= kNegligibleAmount && std::fabs(offset - 1.0f) <= kNegligibleAmount;
}

// The steps are laid out by the slots' sources and destinations (`routing`: an sPart or a
// MatrixRouting) and take their offsets and amounts from `values` (an sPart or MatrixValues).
// A step on one kind of destination whose amount no earlier step writes is left out when its
// amount and offset are negligible there.
//
// `unprepared`: modules the tick leaves unprepared for the part's voices. Their slots (see
// kModuleSlots) are written nowhere, as the sink: nothing reads them before the next tick sets
// them again. A module whose slot a step reads as its source keeps its writes.
template <typename Routing, typename Values>
inline void compileMatrix(CompiledMatrix& m, const Routing& routing, const Values& values,
                          int32_t unprepared = 0) {
    constexpr int kSink = VI::cMX_DESTWASTE_I;
    static_assert(VI::cMX_AMOUNT + sPart::kMatrixSlots <= sVoiceI::kSlotCount,
                  "the amounts lie in the record");
    int32_t skipped = unprepared;
    for (int k = 0; k < sPart::kMatrixSlots && skipped != 0; ++k) {
        const int from = routing.cMX_SOURCE[k];
        if (static_cast<unsigned>(from) < static_cast<unsigned>(sVoiceI::kSlotCount))
            skipped &= ~kSlotModule[from];
    }
    const auto destination = [skipped](int d) {
        return static_cast<unsigned>(d) < static_cast<unsigned>(sVoiceI::kSlotCount) && d != kSink &&
                       (kSlotModule[d] & skipped) == 0
                   ? d
                   : -1;
    };
    // Which slots earlier steps write (the record's amounts among them), and where each
    // unwritten source went among `sources`.
    bool written[sVoiceI::kSlotCount] = {};
    int16_t laneOf[sVoiceI::kSlotCount];
    std::memset(laneOf, 0xFF, sizeof laneOf);
    // The counts stay in locals: the compiler cannot tell that the stores into the arrays
    // leave the members alone.
    int count = 0, sourceCount = 0;
    bool byDestination = true;
    bool readsAmounts = false;
    m.checkedSlots = false;
    m.programCount = -1;
    for (int k = 0; k < sPart::kMatrixSlots; ++k) {
        const int from = routing.cMX_SOURCE[k];
        if (from == 0) continue;
        if (static_cast<unsigned>(from) >= static_cast<unsigned>(sVoiceI::kSlotCount)) {
            m.checkedSlots = true;
            byDestination = false;
            readsAmounts = true;
            break;
        }
        const int add = destination(routing.cMX_ADEST[k]);
        const int scale = destination(routing.cMX_MDEST[k]);
        if (add < 0 && scale < 0) continue;
        const int amount = written[VI::cMX_AMOUNT + k] ? VI::cMX_AMOUNT + k : -1;
        if (amount < 0 &&
            (scale < 0 ? negligibleAdd(values.cMX_AMOUNT[k], values.cMX_OFFSET[k])
                       : add < 0 && negligibleScale(values.cMX_AMOUNT[k], values.cMX_OFFSET[k])))
            continue;
        int lane = -1;
        if (amount < 0 && !written[from]) {
            if (laneOf[from] < 0) {
                laneOf[from] = static_cast<int16_t>(sourceCount);
                m.sources[sourceCount++] = from;
            }
            lane = laneOf[from];
        } else {
            byDestination = false;
        }
        m.stepSlot[count] = static_cast<int16_t>(k);
        m.steps[count++] = {from, amount, add, scale, values.cMX_OFFSET[k], values.cMX_AMOUNT[k], lane};
        if (add >= 0) written[add] = true;
        if (scale >= 0) written[scale] = true;
    }
    // An amount slot is read as an unwritten source (it has a lane), or is written (and then
    // read by its step, or as a source like any written slot).
    for (int k = 0; k < sPart::kMatrixSlots && !readsAmounts; ++k)
        readsAmounts = written[VI::cMX_AMOUNT + k] || laneOf[VI::cMX_AMOUNT + k] >= 0;
    m.count = count;
    m.sourceCount = sourceCount;
    m.byDestination = byDestination;
    m.readsAmounts = readsAmounts;
}
inline void compileMatrix(CompiledMatrix& m, const sPart& part) {
    compileMatrix(m, part, part);
}

// The destination programs of a matrix compiled `byDestination` (a step with both
// destinations is one op in each program, add first).
inline void compilePrograms(CompiledMatrix& m, const PartStart* start) {
    int16_t programOf[sVoiceI::kSlotCount];
    std::memset(programOf, 0xFF, sizeof programOf);
    // Each program's last op so far, kept here: the compiler cannot tell that the stores into
    // the ops leave the programs alone.
    int16_t lastOp[2 * sPart::kMatrixSlots];
    int programCount = 0, opCount = 0;
    const auto append = [&](int slot, const MatrixStep& s, int16_t matrixSlot, bool scale) {
        const int16_t op = static_cast<int16_t>(opCount++);
        m.opSlot[op] = matrixSlot;
        m.ops[op] = {static_cast<int16_t>(s.lane), scale, -1, s.amountValue, s.offset};
        int16_t& program = programOf[slot];
        if (program < 0) {
            program = static_cast<int16_t>(programCount++);
            const bool known = start != nullptr && (*start->known)[slot];
            m.programs[program] = {static_cast<int16_t>(slot), op, known,
                                   known ? at(*start->values, slot) : 0.0f};
        } else {
            m.ops[lastOp[program]].next = op;
        }
        lastOp[program] = op;
    };
    for (int i = 0; i < m.count; ++i) {
        const MatrixStep s = m.steps[i];
        if (s.add >= 0) append(s.add, s, m.stepSlot[i], false);
        if (s.scale >= 0) append(s.scale, s, m.stepSlot[i], true);
    }
    m.programCount = programCount;
    m.opCount = opCount;
}

// The starts of the programs on slots every voice holds the part's value in, taken again from
// this tick's values: a matrix kept from an earlier tick was compiled with that tick's values.
inline void takeProgramStarts(CompiledMatrix& m, const sVoiceI& values) {
    for (int k = 0; k < m.programCount; ++k) {
        DestinationProgram& p = m.programs[k];
        if (p.known) p.start = at(values, p.slot);
    }
}

// The steps' offsets and amounts, and those of the destination programs' ops, taken again
// from the part (or a copy of its slots' values): they are constants of the compiled matrix,
// but only the layout of the steps and programs depends on the routing.
template <typename Values>
inline void takeStepValues(CompiledMatrix& m, const Values& part) {
    for (int i = 0; i < m.count; ++i) {
        const int k = m.stepSlot[i];
        m.steps[i].offset = part.cMX_OFFSET[k];
        m.steps[i].amountValue = part.cMX_AMOUNT[k];
    }
    if (m.programCount < 0) return;
    for (int o = 0; o < m.opCount; ++o) {
        const int k = m.opSlot[o];
        m.ops[o].amount = part.cMX_AMOUNT[k];
        m.ops[o].offset = part.cMX_OFFSET[k];
    }
}

// The sources and destinations of a part's slots, kept to tell whether its routing has changed
// since its matrix was compiled.
struct MatrixRouting {
    int32_t cMX_SOURCE[sPart::kMatrixSlots];
    int32_t cMX_ADEST[sPart::kMatrixSlots];
    int32_t cMX_MDEST[sPart::kMatrixSlots];

    bool sameAs(const sPart& part) const {
        return std::memcmp(cMX_SOURCE, part.cMX_SOURCE, sizeof cMX_SOURCE) == 0 &&
               std::memcmp(cMX_ADEST, part.cMX_ADEST, sizeof cMX_ADEST) == 0 &&
               std::memcmp(cMX_MDEST, part.cMX_MDEST, sizeof cMX_MDEST) == 0;
    }
    void take(const sPart& part) {
        std::memcpy(cMX_SOURCE, part.cMX_SOURCE, sizeof cMX_SOURCE);
        std::memcpy(cMX_ADEST, part.cMX_ADEST, sizeof cMX_ADEST);
        std::memcpy(cMX_MDEST, part.cMX_MDEST, sizeof cMX_MDEST);
    }
};

// The offsets and amounts of a part's slots as its matrix last took them. The amounts come from
// smoothers that settle within a second of a change, and the offsets change only with an edit,
// so most ticks find them the same to the bit and the matrix keeps its constants.
struct MatrixValues {
    float cMX_OFFSET[sPart::kMatrixSlots];
    float cMX_AMOUNT[sPart::kMatrixSlots];

    // Which slots' values are negligible: slot k's bit in `add` as negligibleAdd finds it (on
    // an additive destination), in `scale` as negligibleScale does (on a multiplicative one).
    struct Negligible {
        std::array<uint64_t, 2> add{}, scale{};
        bool operator==(const Negligible&) const = default;
    };
    // Four slots at a time, with the same comparisons as negligibleAdd and negligibleScale (a
    // NaN is never negligible): while amounts glide, for a second after each change, this runs
    // every tick for both timbres.
    Negligible negligible() const {
        static_assert(sPart::kMatrixSlots % 4 == 0 && sPart::kMatrixSlots <= 128, "slots in two words");
        Negligible bits;
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 limit = _mm_set1_ps(kNegligibleAmount);
        const __m128 one = _mm_set1_ps(1.0f);
        for (int k = 0; k < sPart::kMatrixSlots; k += 4) {
            const __m128 offset = _mm_loadu_ps(cMX_OFFSET + k);
            const __m128 small = _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(cMX_AMOUNT + k), magnitude), limit);
            const __m128 add = _mm_and_ps(small, _mm_cmple_ps(_mm_and_ps(offset, magnitude), limit));
            const __m128 scale =
                _mm_and_ps(small, _mm_cmple_ps(_mm_and_ps(_mm_sub_ps(offset, one), magnitude), limit));
            const int shift = k % 64;
            bits.add[k / 64] |= static_cast<uint64_t>(_mm_movemask_ps(add)) << shift;
            bits.scale[k / 64] |= static_cast<uint64_t>(_mm_movemask_ps(scale)) << shift;
        }
        return bits;
    }

    bool sameAs(const sPart& part) const {
        return std::memcmp(cMX_AMOUNT, part.cMX_AMOUNT, sizeof cMX_AMOUNT) == 0 &&
               std::memcmp(cMX_OFFSET, part.cMX_OFFSET, sizeof cMX_OFFSET) == 0;
    }
    void take(const sPart& part) {
        std::memcpy(cMX_OFFSET, part.cMX_OFFSET, sizeof cMX_OFFSET);
        std::memcpy(cMX_AMOUNT, part.cMX_AMOUNT, sizeof cMX_AMOUNT);
    }
};

// A part slot's matrix kept from tick to tick: a part's routing rarely changes, and comparing
// it costs a fraction of compiling it. The amounts and offsets glide and are taken again every
// tick where they differ from the kept copy of them. Layout and constants are taken from the
// kept copies, never from the part, so that a store from another thread between a comparison
// and the take cannot leave a matrix that no longer matches its copies.
struct KeptMatrix {
    // Once per tick: compiles the part's matrix again when its routing differs from the one it
    // was compiled from or a slot's values have come to be negligible or ceased to be, else
    // takes its current offsets and amounts where they changed.
    [[gnu::noinline]] void update(const sPart& part, int32_t unprepared = 0) {
        const bool sameLayout = valid && unprepared == compiledUnprepared && routing.sameAs(part);
        if (sameLayout && values.sameAs(part)) return;
        values.take(part);
        const MatrixValues::Negligible nowNegligible = values.negligible();
        if (sameLayout && nowNegligible == negligible) {
            takeStepValues(matrix, values);
            return;
        }
        routing.take(part);
        compileMatrix(matrix, routing, values, unprepared);
        negligible = nowNegligible;
        compiledUnprepared = unprepared;
        fullRuns = 0;
        valid = true;
    }
    bool valid = false;
    int32_t compiledUnprepared = 0;  // the modules whose slots the matrix skips (see compileMatrix)
    int fullRuns = 0;                // full runs of voices since the compile (see _Modulation1CPP)
    MatrixRouting routing;
    MatrixValues values;
    MatrixValues::Negligible negligible;  // values.negligible() at the compile
    CompiledMatrix matrix;
};
struct MatrixCache {
    KeptMatrix part[4];
};

// The step's value m for a voice whose record holds the part's amounts as the tick began.
inline float stepValue(const sVoiceI& source, const MatrixStep& s) {
    const float amount = s.amount < 0 ? s.amountValue : at(source, s.amount);
    return s.offset + at(source, s.from) * amount;
}

// One step on one voice, with the weights of applyMatrix (keep = 1 - mulWeight).
inline void applyStep(sVoiceI& dest, const sVoiceI& source, const MatrixStep& s, float addWeight, float keep,
                      float mulWeight) {
    const float value = stepValue(source, s);
    if (s.add >= 0) put(dest, s.add, at(dest, s.add) + addWeight * value);
    if (s.scale >= 0) put(dest, s.scale, at(dest, s.scale) * (keep + mulWeight * value));
}

// applyMatrix with a compiled matrix. The source record holds its part's amounts as the tick
// began (`m` is the matrix of the source's part).
inline void applyCompiled(sVoiceI& dest, const sVoiceI& source, const CompiledMatrix& m, const sPart& part,
                          float addWeight, float mulWeight) {
    if (m.checkedSlots) {
        applyMatrix(dest, source, part, addWeight, mulWeight);
        return;
    }
    const float keep = 1.0f - mulWeight;
    for (int i = 0; i < m.count; ++i) applyStep(dest, source, m.steps[i], addWeight, keep, mulWeight);
}

// A compiled matrix on `count` consecutive voice records of its part, each its own source,
// step by step: a step is decoded once per run, and the voices stay independent of each
// other, so the result is that of applying the matrix to one voice after the other. Each
// kind of step has its own loop; a run of kRun voices is unrolled into fixed offsets.
inline constexpr int kRun = 16;            // 16 records (27 KB) still fit the first-level data cache
inline constexpr int kPairRun = 2 * kRun;  // two full runs side by side (see applyCompiledToPairRun)

template <int N, typename F>
inline void forVoices(int count, F&& f) {
    if constexpr (N > 0) {
        [&]<int... I>(std::integer_sequence<int, I...>) {
            (f(I), ...);
        }
        (std::make_integer_sequence<int, N>{});
    } else {
        for (int n = 0; n < count; ++n) f(n);
    }
}

// A slot of the n-th record after one whose slot is at `p`.
inline float atRun(const unsigned char* p, int n) {
    float value;
    std::memcpy(&value, p + n * sizeof(sVoiceI), sizeof value);
    return value;
}
inline void putRun(unsigned char* p, int n, float value) {
    std::memcpy(p + n * sizeof(sVoiceI), &value, sizeof value);
}

// One step on `count` consecutive records (N of them when N > 0).
template <int N>
inline void applyStepToRun(sVoiceI* first, int count, const MatrixStep& s) {
    unsigned char* const base = reinterpret_cast<unsigned char*>(first);
    if (s.amount < 0) {
        const float amount = s.amountValue;
        const unsigned char* from = base + s.from * sizeof(float);
        if (s.scale < 0) {
            unsigned char* add = base + s.add * sizeof(float);
            forVoices<N>(count, [&](int n) {
                putRun(add, n, atRun(add, n) + 1.0f * (s.offset + atRun(from, n) * amount));
            });
            return;
        }
        if (s.add < 0) {
            unsigned char* scale = base + s.scale * sizeof(float);
            forVoices<N>(count, [&](int n) {
                putRun(scale, n, atRun(scale, n) * (0.0f + 1.0f * (s.offset + atRun(from, n) * amount)));
            });
            return;
        }
    }
    forVoices<N>(count, [&](int n) { applyStep(first[n], first[n], s, 1.0f, 0.0f, 1.0f); });
}

template <int N>
inline void applyCompiledToRun(sVoiceI* first, int count, const CompiledMatrix& m) {
    for (int i = 0; i < m.count; ++i) applyStepToRun<N>(first, count, m.steps[i]);
}

// The value of a lane of v as a scalar (the integer shuffle leaves v in its register; the
// bits are moved, not converted).
template <int j>
inline float laneValue(__m128 v) {
    if constexpr (j == 0) return _mm_cvtss_f32(v);
    return _mm_cvtss_f32(_mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(j, j, j, j))));
}

// The four lanes of v into the slot at `p` of the records n..n+3 after it.
inline void putLanes(unsigned char* p, int n, __m128 v) {
    forIndex<4>([&](auto j) { putRun(p, n + static_cast<int>(j), laneValue<decltype(j)::value>(v)); });
}

// A full run's destination programs (see CompiledMatrix), with the sources read four voices to
// a vector: each destination's four voices at a time from its start through its ops (the same
// operations on each lane as slot by slot on one voice) to the store of each voice's lane.
template <int kVectors>
inline void applyPrograms(unsigned char* base, const CompiledMatrix& m, const __m128 (*sources)[kVectors]) {
    for (int k = 0; k < m.programCount; ++k) {
        const DestinationProgram& p = m.programs[k];
        unsigned char* const slot = base + p.slot * sizeof(float);
        __m128 value[kVectors];
        forVoices<kVectors>(kVectors, [&](int q) {
            value[q] = p.known ? _mm_set1_ps(p.start)
                               : _mm_setr_ps(atRun(slot, 4 * q), atRun(slot, 4 * q + 1),
                                             atRun(slot, 4 * q + 2), atRun(slot, 4 * q + 3));
        });
        for (int o = p.first; o >= 0; o = m.ops[o].next) {
            const DestinationOp* const op = &m.ops[o];
            const __m128 amount = _mm_set1_ps(op->amount);
            const __m128 offset = _mm_set1_ps(op->offset);
            const __m128* const x = sources[op->lane];
            if (op->scale) {
                forVoices<kVectors>(kVectors, [&](int q) {
                    value[q] = _mm_mul_ps(
                        value[q], _mm_add_ps(_mm_setzero_ps(), _mm_add_ps(_mm_mul_ps(x[q], amount), offset)));
                });
            } else {
                forVoices<kVectors>(kVectors, [&](int q) {
                    value[q] = _mm_add_ps(value[q], _mm_add_ps(_mm_mul_ps(x[q], amount), offset));
                });
            }
        }
        forVoices<kVectors>(kVectors, [&](int q) { putLanes(slot, 4 * q, value[q]); });
    }
}

// putLanes for the AVX2 build: each lane stored straight from its vector (one extract to memory
// each, where putLanes shuffles the lane down and stores it).
[[gnu::target("avx2")]] inline void putLanesWide(unsigned char* p, int n, __m128 v) {
    const int bits[4] = {_mm_extract_ps(v, 0), _mm_extract_ps(v, 1), _mm_extract_ps(v, 2),
                         _mm_extract_ps(v, 3)};
    for (int j = 0; j < 4; ++j) std::memcpy(p + (n + j) * sizeof(sVoiceI), &bits[j], sizeof bits[j]);
}

// applyPrograms eight voices to a vector, for processors with AVX2 (called only where the synth
// runs its AVX2 build): half the vector operations per op, the same operations on each lane.
// kVoices is a full run or a pair of them (kPairRun): a pair decodes each program and op once
// for twice the voices. No lambdas: a lambda's body would not be built for AVX2.
template <int kVoices>
[[gnu::target("avx2")]] inline void applyProgramsWide(unsigned char* base, const CompiledMatrix& m,
                                                      const __m128 (*sources)[kVoices / 4]) {
    // Eight voices to each named vector: an array of them would be kept in memory.
    static_assert(kVoices == 16 || kVoices == 32);
    constexpr bool kPair = kVoices == 32;
    for (int k = 0; k < m.programCount; ++k) {
        const DestinationProgram& p = m.programs[k];
        unsigned char* const slot = base + p.slot * sizeof(float);
        __m256 v0, v1, v2 = _mm256_setzero_ps(), v3 = _mm256_setzero_ps();
        if (p.known) {
            v0 = v1 = v2 = v3 = _mm256_set1_ps(p.start);
        } else {
            v0 = _mm256_setr_ps(atRun(slot, 0), atRun(slot, 1), atRun(slot, 2), atRun(slot, 3),
                                atRun(slot, 4), atRun(slot, 5), atRun(slot, 6), atRun(slot, 7));
            v1 = _mm256_setr_ps(atRun(slot, 8), atRun(slot, 9), atRun(slot, 10), atRun(slot, 11),
                                atRun(slot, 12), atRun(slot, 13), atRun(slot, 14), atRun(slot, 15));
            if constexpr (kPair) {
                v2 = _mm256_setr_ps(atRun(slot, 16), atRun(slot, 17), atRun(slot, 18), atRun(slot, 19),
                                    atRun(slot, 20), atRun(slot, 21), atRun(slot, 22), atRun(slot, 23));
                v3 = _mm256_setr_ps(atRun(slot, 24), atRun(slot, 25), atRun(slot, 26), atRun(slot, 27),
                                    atRun(slot, 28), atRun(slot, 29), atRun(slot, 30), atRun(slot, 31));
            }
        }
        for (int o = p.first; o >= 0; o = m.ops[o].next) {
            const DestinationOp* const op = &m.ops[o];
            const __m256 amount = _mm256_set1_ps(op->amount);
            const __m256 offset = _mm256_set1_ps(op->offset);
            // The lane's vectors of four voices lie side by side: eight voices to each load.
            const float* const x = reinterpret_cast<const float*>(sources[op->lane]);
            const __m256 step0 = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(x), amount), offset);
            const __m256 step1 = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(x + 8), amount), offset);
            __m256 step2 = step0, step3 = step1;
            if constexpr (kPair) {
                step2 = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(x + 16), amount), offset);
                step3 = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(x + 24), amount), offset);
            }
            if (op->scale) {
                v0 = _mm256_mul_ps(v0, _mm256_add_ps(_mm256_setzero_ps(), step0));
                v1 = _mm256_mul_ps(v1, _mm256_add_ps(_mm256_setzero_ps(), step1));
                if constexpr (kPair) {
                    v2 = _mm256_mul_ps(v2, _mm256_add_ps(_mm256_setzero_ps(), step2));
                    v3 = _mm256_mul_ps(v3, _mm256_add_ps(_mm256_setzero_ps(), step3));
                }
            } else {
                v0 = _mm256_add_ps(v0, step0);
                v1 = _mm256_add_ps(v1, step1);
                if constexpr (kPair) {
                    v2 = _mm256_add_ps(v2, step2);
                    v3 = _mm256_add_ps(v3, step3);
                }
            }
        }
        putLanesWide(slot, 0, _mm256_castps256_ps128(v0));
        putLanesWide(slot, 4, _mm256_extractf128_ps(v0, 1));
        putLanesWide(slot, 8, _mm256_castps256_ps128(v1));
        putLanesWide(slot, 12, _mm256_extractf128_ps(v1, 1));
        if constexpr (kPair) {
            putLanesWide(slot, 16, _mm256_castps256_ps128(v2));
            putLanesWide(slot, 20, _mm256_extractf128_ps(v2, 1));
            putLanesWide(slot, 24, _mm256_castps256_ps128(v3));
            putLanesWide(slot, 28, _mm256_extractf128_ps(v3, 1));
        }
    }
}

// The matrix's unwritten sources of kVoices consecutive records, four voices to a vector.
template <int kVoices>
inline void loadSources(const unsigned char* base, const CompiledMatrix& m, __m128 (*sources)[kVoices / 4]) {
    constexpr int kVectors = kVoices / 4;
    for (int k = 0; k < m.sourceCount; ++k) {
        const unsigned char* from = base + m.sources[k] * sizeof(float);
        forVoices<kVectors>(kVectors, [&](int q) {
            sources[k][q] = _mm_setr_ps(atRun(from, 4 * q), atRun(from, 4 * q + 1), atRun(from, 4 * q + 2),
                                        atRun(from, 4 * q + 3));
        });
    }
}

// A full run with the unwritten sources read once: a step's value m = offset + source x amount
// is worked out four voices at a time, the same operations on each lane as on one voice, and
// each voice's destination takes its lane. `wide`: the processor has AVX2 and the synth runs
// its AVX2 build.
inline void applyCompiledToFullRun(sVoiceI* first, const CompiledMatrix& m, bool wide = false) {
    constexpr int kVectors = kRun / 4;
    unsigned char* const base = reinterpret_cast<unsigned char*>(first);
    __m128 sources[sPart::kMatrixSlots][kVectors];
    loadSources<kRun>(base, m, sources);
    if (m.programCount >= 0) {
        if (wide) {
            applyProgramsWide<kRun>(base, m, sources);
        } else {
            applyPrograms(base, m, sources);
        }
        return;
    }
    for (int i = 0; i < m.count; ++i) {
        const MatrixStep s = m.steps[i];
        if (s.lane >= 0 && (s.add < 0 || s.scale < 0)) {
            const __m128 amount = _mm_set1_ps(s.amountValue);
            const __m128 offset = _mm_set1_ps(s.offset);
            const __m128* const x = sources[s.lane];
            if (s.scale < 0) {
                unsigned char* add = base + s.add * sizeof(float);
                forVoices<kVectors>(kVectors, [&](int q) {
                    const __m128 value = _mm_add_ps(_mm_mul_ps(x[q], amount), offset);
                    forIndex<4>([&](auto j) {
                        const int n = 4 * q + static_cast<int>(j);
                        putRun(add, n, atRun(add, n) + laneValue<decltype(j)::value>(value));
                    });
                });
            } else {
                unsigned char* scale = base + s.scale * sizeof(float);
                forVoices<kVectors>(kVectors, [&](int q) {
                    const __m128 factor =
                        _mm_add_ps(_mm_setzero_ps(), _mm_add_ps(_mm_mul_ps(x[q], amount), offset));
                    forIndex<4>([&](auto j) {
                        const int n = 4 * q + static_cast<int>(j);
                        putRun(scale, n, atRun(scale, n) * laneValue<decltype(j)::value>(factor));
                    });
                });
            }
            continue;
        }
        applyStepToRun<kRun>(first, kRun, s);
    }
}

// Two full runs back to back. With destination programs they go as one: each program and op
// is decoded once for both, and a program touches one slot of each record, so that the pair
// not fitting the first-level cache at once costs little.
inline void applyCompiledToPairRun(sVoiceI* first, const CompiledMatrix& m, bool wide) {
    if (m.programCount < 0) {
        applyCompiledToFullRun(first, m, wide);
        applyCompiledToFullRun(first + kRun, m, wide);
        return;
    }
    unsigned char* const base = reinterpret_cast<unsigned char*>(first);
    __m128 sources[sPart::kMatrixSlots][kPairRun / 4];
    loadSources<kPairRun>(base, m, sources);
    if (wide) {
        applyProgramsWide<kPairRun>(base, m, sources);
    } else {
        applyPrograms(base, m, sources);
    }
}

// `count` consecutive records of a part: a pair of full runs, a full run and what follows it,
// or fewer.
inline void applyCompiledToRun(sVoiceI* first, int count, const CompiledMatrix& m, bool wide = false) {
    if (count == kPairRun) {
        applyCompiledToPairRun(first, m, wide);
    } else if (count >= kRun) {
        applyCompiledToFullRun(first, m, wide);
        if (count > kRun) applyCompiledToRun<0>(first + kRun, count - kRun, m);
    } else {
        applyCompiledToRun<0>(first, count, m);
    }
}

// What the first pass computes once per tick for every voice: the level table, and each
// part's matrix, compiled (or, with a cache, checked against the kept one) when a voice of the
// part first needs it.
struct TickContext {
    explicit TickContext(const sSegment* table) : ampLog(table), unitGain(levelGain(table, 1.0f)) {
        for (int t = 0; t < 4; ++t) of[t] = &matrix[t];
    }
    TickContext(const sSegment* table, MatrixCache& cache)
        : ampLog(table), unitGain(levelGain(table, 1.0f)), kept(&cache) {
        for (int t = 0; t < 4; ++t) of[t] = &cache.part[t].matrix;
    }
    // `unprepared`: see compileMatrix.
    CompiledMatrix& matrixOf(int t, const sPart& part, int32_t unprepared = 0) {
        if (!compiled[t]) {
            if (kept) {
                kept->part[t].update(part, unprepared);
            } else {
                compileMatrix(matrix[t], part, part, unprepared);
            }
            compiled[t] = true;
        }
        return *of[t];
    }

    const sSegment* ampLog;
    float unitGain;  // levelGain(ampLog, 1)
    MatrixCache* kept = nullptr;
    bool compiled[4] = {};
    CompiledMatrix* of[4];  // each part's matrix: kept from tick to tick, or compiled here
    CompiledMatrix matrix[4];
};

}  // namespace morv::mod1
