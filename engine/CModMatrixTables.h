#pragma once
// The routing tables of the modulation matrix, generated at compile time from the rules by
// which a source meets a destination.
//
// Each destination follows a rule group: a usual route for most sources and a few exception
// rows (a set of sources and the route they take instead). A route names the additive and
// the multiplicative destination field of the voice's control record (either may be the
// sink), a constant offset and a transfer curve. Most groups are patterns shared by many
// destinations, written with the placeholders X and Y for the fields of each destination.
// The generator expands the groups into the five tables the matrix indexes by source and
// destination, and static_asserts that every destination is routed exactly once.
//
// Pairs that no working route was ever given follow their destination's pattern here:
//   source 20 on the mixer levels (8-12) adds like source 19;
//   sources 37 and 38 on the volume (22) add with the unipolar level curve, as they do on
//   the formant levels, and on the waveguide detune (85) scale like its twin, the spectral
//   detune (56);
//   sources 39-46 on ADSR 1 attack (58) add like every other time destination;
//   source 28 on wavetable oscillator 2 (94-97) reads MEG 2 as it does for oscillator 1.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/sVoiceI.h"

namespace morv::mx {

inline constexpr int kSources = 47;
inline constexpr int kDestinations = 98;
inline constexpr int kSink = VI::cMX_DESTWASTE_I;

// The transfer curves of the matrix (the functions fMX... of CModMatrix, in this order).
enum class Curve : uint8_t {
    Standard,        // fMXStandard
    StandardHalf,    // fMXStandardHalf
    Spektrum,        // fMXSpektrum
    PitchStandard,   // fMXPitchStandard: key standard
    UnipolarLevel,   // fMXUnipolarLevel
    BipolarLevel,    // fMXBipolarLevel: key level
    UnipolarTime,    // fMXUnipolarTime
    BipolarTime,     // fMXBipolarTime: key time
    BipolarTimeAlt,  // fMXBipolarTimeAlt: random time
    FM,              // fMXFM
    PitchFM,         // fMXPitchFM: key fm
    Pitch,           // fMXPitch
    PitchPitch,      // fMXPitchPitch: key pitch
    Cutoff,          // fMXCutoff
    PitchCutoff,     // fMXPitchCutoff: key cutoff
    Count
};

// A set of sources or destinations (0..127), written as ranges.
struct Range {
    int first;
    int last;
};
constexpr Range R(int first, int last) {
    return {first, last};
}
constexpr Range R(int only) {
    return {only, only};
}

struct NumberSet {
    uint64_t bits[2] = {0, 0};
    constexpr NumberSet() = default;
    constexpr NumberSet(std::initializer_list<Range> ranges) {
        for (Range r : ranges) {
            for (int n = r.first; n <= r.last; ++n) bits[n / 64] |= uint64_t{1} << (n % 64);
        }
    }
    constexpr bool has(int n) const { return n >= 0 && n < 128 && ((bits[n / 64] >> (n % 64)) & 1u); }
    constexpr bool overlaps(const NumberSet& o) const {
        return (bits[0] & o.bits[0]) != 0 || (bits[1] & o.bits[1]) != 0;
    }
};

// Field placeholders of a rule group: the destination's X and Y field, or the sink.
inline constexpr int16_t X = -1;
inline constexpr int16_t Y = -2;
inline constexpr int16_t None = -3;

struct Route {
    int16_t add = None;
    int16_t scale = None;
    bool offset = false;  // offset 1 instead of 0
    Curve curve = Curve::Standard;
};
constexpr Route add(int16_t field, Curve c) {
    return {field, None, false, c};
}
constexpr Route scale(int16_t field, Curve c) {
    return {None, field, false, c};
}
constexpr Route scaleOffset(int16_t field, Curve c) {
    return {None, field, true, c};
}
constexpr Route addOffset(int16_t field, Curve c) {
    return {field, None, true, c};
}
constexpr Route addScale(int16_t addField, int16_t scaleField, Curve c, bool offset = false) {
    return {addField, scaleField, offset, c};
}

struct Exception {
    NumberSet sources;
    Route route;
};

inline constexpr int kMaxExceptions = 7;
inline constexpr int kMaxMembers = 22;

struct Member {
    int destination;
    int16_t x;
    int16_t y;
};

// A rule group and the destinations that follow it.
struct Group {
    Route usual;
    std::array<Exception, kMaxExceptions> exceptions{};
    int exceptionCount = 0;
    std::array<Member, kMaxMembers> members{};
    int memberCount = 0;

    constexpr Group(Route u, std::initializer_list<Exception> ex, std::initializer_list<Member> m)
        : usual(u) {
        for (const Exception& e : ex) exceptions[exceptionCount++] = e;
        for (const Member& d : m) members[memberCount++] = d;
    }
    constexpr Route routeFor(int source) const {
        for (int k = 0; k < exceptionCount; ++k) {
            if (exceptions[k].sources.has(source)) return exceptions[k].route;
        }
        return usual;
    }
};

using C = Curve;

// Sources 1 and 2 ("Keytrack", "Pitch") take the key curves in every pattern.
inline constexpr NumberSet kKeySources{R(1, 2)};
// The LFO-like sources, which scale around 1 instead of adding.
inline constexpr NumberSet kLfoLike{R(9, 12), R(15, 18), R(25, 26)};

// clang-format off
inline constexpr Group kGroups[] = {
    // pitch
    {add(X, C::Pitch), {{kKeySources, add(X, C::PitchPitch)}},
     {{0, VI::cMASTER_FRQ_I, None}, {1, VI::cOSC1_FRQ_I, None}, {3, VI::cOSC2_FRQ_I, None},
      {6, VI::cOSC3_FRQ_I, None}, {19, VI::cWG_FRQ_I, None}, {29, VI::cLFO1_FRQ_I, None},
      {30, VI::cLFO2_FRQ_I, None}, {55, VI::cOSC808_FRQ_I, None}, {74, VI::cLFO3_FRQ_I, None},
      {75, VI::cLFO4_FRQ_I, None}, {90, VI::cWT1_FRQ_I, None}, {94, VI::cWT2_FRQ_I, None}}},
    // standard
    {add(X, C::Standard), {{kKeySources, add(X, C::PitchStandard)}},
     {{2, VI::cOSC1_PM, None}, {4, VI::cOSC2_PM, None}, {14, VI::cFLT_RESON, None},
      {20, VI::cWG_CUTOFF, None}, {21, VI::cWG_FEEDBACK, None}, {23, VI::cAMP_PAN, None},
      {26, VI::cADSR1_SUS_I, None}, {28, VI::cADSR2_SUS_I, None}, {34, VI::cFF1_RESON, None},
      {35, VI::cFF2_RESON, None}, {36, VI::cFF3_RESON, None}, {40, VI::cFF_DEPTH, None},
      {67, VI::cADSR3_SUS_I, None}, {72, VI::cADSR4_SUS_I, None}, {76, VI::cSEQU_TEMPO_I, None},
      {82, VI::cOSC808_MORPH, None}, {83, VI::cCROSSFADE, None}, {86, VI::cWG_DRUM_I, None},
      {88, VI::cTERRAIN_RESON_I, None}, {89, VI::cTERRAIN_MORPH_I, None}, {91, VI::cWT1_PM, None},
      {95, VI::cWT2_PM, None}}},
    // cutoff
    {add(X, C::Cutoff), {{kKeySources, add(X, C::PitchCutoff)}},
     {{13, VI::cFLT_CUTOFF, None}, {15, VI::cFLT_SHIFT, None}, {31, VI::cFF1_FRQ, None},
      {32, VI::cFF2_FRQ, None}, {33, VI::cFF3_FRQ, None}, {41, VI::cFLT2_CUTOFF, None},
      {43, VI::cFLT2_SHIFT, None}, {87, VI::cTERRAIN_CUT_I, None}}},
    // time
    {add(X, C::Standard),
     {{kKeySources, add(X, C::BipolarTime)},
      {{R(3, 4), R(9, 14), R(16, 20), R(25, 26), R(37, 38)}, add(X, C::UnipolarTime)},
      {{R(35, 36)}, add(X, C::BipolarTimeAlt)}},
     {{24, VI::cEGX_TIME_I, None}, {25, VI::cEG1_TIME_I, None}, {27, VI::cEG2_TIME_I, None},
      {58, VI::cEG1_ATTACK_I, None}, {59, VI::cEG1_DECAY_I, None}, {60, VI::cEG1_RELEASE_I, None},
      {61, VI::cEG2_ATTACK_I, None}, {62, VI::cEG2_DECAY_I, None}, {63, VI::cEG2_RELEASE_I, None},
      {64, VI::cEG3_TIME_I, None}, {65, VI::cEG3_ATTACK_I, None}, {66, VI::cEG3_DECAY_I, None},
      {68, VI::cEG3_RELEASE_I, None}, {69, VI::cEG4_TIME_I, None}, {70, VI::cEG4_ATTACK_I, None},
      {71, VI::cEG4_DECAY_I, None}, {73, VI::cEG4_RELEASE_I, None}}},
    // fm
    {add(X, C::FM),
     {{kKeySources, add(X, C::PitchFM)}, {{R(9, 12), R(14, 18), R(25, 26)}, scaleOffset(X, C::FM)}},
     {{5, VI::cOSC2_FMA, None}, {7, VI::cOSC3_FMA, None}}},
    // amount: the voice record's legacy slot amounts
    {scale(X, C::Standard), {{kKeySources, scale(X, C::PitchStandard)}},
     {{45, VI::cMX_AMOUNT11, None}, {46, VI::cMX_AMOUNT12, None}, {47, VI::cMX_AMOUNT13, None},
      {48, VI::cMX_AMOUNT14, None}, {49, VI::cMX_AMOUNT15, None}, {50, VI::cMX_AMOUNT16, None},
      {51, VI::cMX_AMOUNT17, None}, {52, VI::cMX_AMOUNT18, None}, {53, VI::cMX_AMOUNT19, None},
      {54, VI::cMX_AMOUNT20, None}}},
    // mixer levels (X the level, Y its multiplier); source 20 adds like 19
    {scale(X, C::Standard),
     {{kLfoLike, scaleOffset(X, C::Standard)},
      {{R(3, 4), R(14), R(19, 20), R(37, 38)}, add(X, C::Standard)},
      {kKeySources, add(Y, C::BipolarLevel)},
      {{R(0)}, add(Y, C::Standard)}},
     {{8, VI::cMIX1_LEVEL, VI::cMIX1_LEVEL_I}, {9, VI::cMIX2_LEVEL, VI::cMIX2_LEVEL_I},
      {10, VI::cMIX3_LEVEL, VI::cMIX3_LEVEL_I}, {11, VI::cMIX4_LEVEL, VI::cMIX4_LEVEL_I},
      {12, VI::cMIX5_LEVEL, VI::cMIX5_LEVEL_I}}},
    // filter 1 drive
    {scale(X, C::Standard),
     {{kLfoLike, scaleOffset(X, C::Standard)},
      {{R(3, 4), R(13, 14), R(19)}, add(Y, C::UnipolarLevel)},
      {{R(0), R(37, 38)}, add(Y, C::Standard)},
      {kKeySources, add(Y, C::BipolarLevel)},
      {{R(20)}, addScale(Y, X, C::UnipolarLevel)}},
     {{16, VI::cFLT_DRIVE, VI::cFLT_DRIVE_I}}},
    // shaper level
    {add(X, C::Standard), {{kLfoLike, scaleOffset(X, C::Standard)}}, {{17, VI::cWS_LEVEL, None}}},
    // waveguide level
    {scale(X, C::Standard),
     {{{R(0, 4), R(13, 14), R(19, 20), R(37, 38)}, add(X, C::Standard)},
      {kLfoLike, scaleOffset(X, C::Standard)}},
     {{18, VI::cWG_LEVEL, None}}},
    // volume; sources 37 and 38 add with the unipolar level curve, as on the formant levels
    {scale(X, C::Standard),
     {{kLfoLike, scaleOffset(X, C::Standard)},
      {{R(3, 4), R(13, 14), R(19, 20), R(37, 38)}, add(Y, C::UnipolarLevel)},
      {kKeySources, add(Y, C::BipolarLevel)},
      {{R(32, 33)}, addScale(Y, X, C::Standard)},
      {{R(0)}, add(Y, C::Standard)}},
     {{22, VI::cAMP_VOL, VI::cAMP_VOL_I}}},
    // formant band levels
    {scale(X, C::Standard),
     {{{R(9, 12), R(15, 18), R(25, 26), R(35, 36)}, scaleOffset(X, C::Standard)},
      {{R(3, 4), R(13, 14), R(19, 20), R(37, 38)}, add(Y, C::UnipolarLevel)},
      {kKeySources, add(Y, C::BipolarLevel)},
      {{R(0)}, add(Y, C::Standard)}},
     {{37, VI::cFF1_LEVEL, VI::cFF1_LEVEL_I}, {38, VI::cFF2_LEVEL, VI::cFF2_LEVEL_I},
      {39, VI::cFF3_LEVEL, VI::cFF3_LEVEL_I}}},
    // filter 2 resonance
    {add(X, C::Cutoff),
     {{{R(0), R(3, 20), R(37, 38)}, add(X, C::Standard)}, {kKeySources, add(X, C::PitchStandard)}},
     {{42, VI::cFLT2_RESON, None}}},
    // filter 2 drive
    {scale(X, C::Standard),
     {{kLfoLike, scaleOffset(X, C::Standard)},
      {{R(3, 4), R(13, 14), R(19, 20)}, add(Y, C::UnipolarLevel)},
      {{R(0), R(37, 38)}, add(Y, C::Standard)},
      {kKeySources, add(Y, C::BipolarLevel)}},
     {{44, VI::cFLT2_DRIVE, VI::cFLT2_DRIVE_I}}},
    // detunes (X the detune, Y what the scaling sources act on); 37 and 38 scale on both
    {add(X, C::Standard),
     {{{R(4), R(9, 12), R(14), R(16, 18), R(25, 26)}, scaleOffset(Y, C::Standard)},
      {{R(3), R(37, 38)}, scale(Y, C::Standard)},
      {kKeySources, scaleOffset(Y, C::PitchStandard)},
      {{R(15)}, addOffset(X, C::Standard)}},
     {{56, VI::cOSC808_DETUNE, VI::cOSC808_DETUNE}, {85, VI::cWG_DETUNE, VI::cWG_DRUM_I}}},
    // spectral cutoffs
    {add(X, C::Spektrum), {}, {{57, VI::cOSC808_PM, None}}},
    {add(X, C::Spektrum), {{{R(35, 36), R(39, 46)}, add(X, C::Standard)}}, {{84, VI::cOSC808_PM2, None}}},
    // amplifier overdrive
    {scale(X, C::Standard),
     {{{R(9, 12), R(16, 18), R(25, 26)}, scaleOffset(X, C::Standard)},
      {{R(3, 4), R(13, 14), R(19, 20), R(37, 38)}, add(Y, C::UnipolarLevel)},
      {kKeySources, add(Y, C::BipolarLevel)},
      {{R(0)}, add(Y, C::Standard)},
      {{R(15)}, addScale(Y, X, C::Standard, true)}},
     {{77, VI::cAMP_OVERDRIVE, VI::cAMP_OVERDRIVE_I}}},
    // LFO levels
    {scale(X, C::Standard),
     {{{R(0), R(3, 4), R(14), R(19, 20), R(35, 38)}, add(Y, C::Standard)},
      {kLfoLike, scaleOffset(X, C::Standard)},
      {kKeySources, add(Y, C::BipolarLevel)}},
     {{78, VI::cLFO1_LEVEL, VI::cLFO1_LEVEL_I}, {79, VI::cLFO2_LEVEL, VI::cLFO2_LEVEL_I},
      {80, VI::cLFO3_LEVEL, VI::cLFO3_LEVEL_I}, {81, VI::cLFO4_LEVEL, VI::cLFO4_LEVEL_I}}},
    // wavetable oscillators' FM
    {add(X, C::Standard),
     {{{R(9, 12), R(14), R(16, 18), R(25, 26)}, scaleOffset(X, C::Standard)},
      {kKeySources, add(X, C::PitchStandard)},
      {{R(15)}, scale(X, C::Standard)}},
     {{92, VI::cWT1_FMA, None}, {96, VI::cWT2_FMA, None}}},
    // wavetable positions
    {add(X, C::Standard), {{kLfoLike, add(X, C::StandardHalf)}},
     {{93, VI::cWT1_POS, None}, {97, VI::cWT2_POS, None}}},
};
// clang-format on

// The field each source reads (its float index in sVoiceI).
inline constexpr int16_t kSourceField[kSources] = {
    VI::cZERO_I,      VI::cKB_TRACK_I,   VI::cKB_PITCH_I,  VI::cKB_VELOCITY_I, VI::cKB_AFTRTOUCH_I,
    VI::cADSR1_I,     VI::cADSR2_I,      VI::cADSR3_I,     VI::cADSR4_I,       VI::cLFO1_I,
    VI::cLFO2_I,      VI::cLFO3_I,       VI::cLFO4_I,      VI::cMODWHEEL,      VI::cPITCHBEND,
    VI::cLFO4_CC74,   VI::cLFO1_EG2,     VI::cLFO2_MWHEEL, VI::cLFO3_AFTER,    VI::cSEQU_MODA,
    VI::cSEQU_MODB,   VI::cEG1_VELO,     VI::cEG2_VELO,    VI::cEG3_VELO,      VI::cEG4_VELO,
    VI::cLFO1_VELO,   VI::cLFO2_VELO,    VI::cEG1_V_I,     VI::cEG2_V_I,       VI::cEG3_V_I,
    VI::cEG4_V_I,     VI::cEG1VV_I,      VI::cEG2VV_I,     VI::cEG3VV_I,       VI::cEG4VV_I,
    VI::cKB_KEYALT_I, VI::cKB_KEYRAND_I, VI::cMIDI_CC74_I, VI::cKB_NOTEOFF_I,  VI::cEG1_MW,
    VI::cEG2_MW,      VI::cEG3_MW,       VI::cEG4_MW,      VI::cMEG1MW_I,      VI::cMEG2MW_I,
    VI::cMEG3MW_I,    VI::cMEG4MW_I,
};

// Destinations on which a source reads another field: keyboard snapshots on the filter and
// formant cutoffs, ADSR outputs relative to sustain on the pitches and rates.
struct SourceFieldException {
    NumberSet destinations;
    int source;
    int16_t field;
};
inline constexpr NumberSet kSnapshotDestinations{R(13), R(31, 33), R(41)};
inline constexpr NumberSet kRelativeAdsrDestinations{R(0, 1), R(3),      R(6),  R(19), R(29, 30),
                                                     R(55),   R(74, 76), R(90), R(94)};
inline constexpr SourceFieldException kSourceFieldExceptions[] = {
    {kSnapshotDestinations, 1, VI::cKB_TRACK_S},    {kSnapshotDestinations, 2, VI::cKB_PITCH_S},
    {kSnapshotDestinations, 3, VI::cKB_VELOCITY_S}, {kSnapshotDestinations, 19, VI::cSEQU_MODA_S},
    {kSnapshotDestinations, 20, VI::cSEQU_MODB_S},  {kRelativeAdsrDestinations, 5, VI::cADSR1R_I},
    {kRelativeAdsrDestinations, 6, VI::cADSR2R_I},  {kRelativeAdsrDestinations, 7, VI::cADSR3R_I},
    {kRelativeAdsrDestinations, 8, VI::cADSR4R_I},
};

// Module bits of the destinations (bits of the part's mute mask); 0 = always audible.
struct ModuleBits {
    NumberSet destinations;
    uint32_t bits;
};
inline constexpr ModuleBits kDestinationModules[] = {
    {{R(1, 2)}, 0x1},
    {{R(3, 5)}, 0x2},
    {{R(6, 7)}, 0x4},
    {{R(8, 12)}, 0x60},
    {{R(13, 16)}, 0x200},
    {{R(17)}, 0x80},
    {{R(18, 21), R(85, 86)}, 0x100},
    {{R(31, 40)}, 0x2000},
    {{R(41, 44)}, 0x1000},
    {{R(55, 57), R(82), R(84)}, 0x4000},
    {{R(87, 89)}, 0x8000},
};

template <typename T>
using BySourceDest = std::array<std::array<T, kDestinations>, kSources>;
template <typename T>
using ByDestSource = std::array<std::array<T, kSources>, kDestinations>;

struct Tables {
    BySourceDest<int> source{};  // [s][d]
    ByDestSource<int> adest{};   // [d][s]
    ByDestSource<int> mdest{};   // [d][s]
    ByDestSource<float> offset{};
    ByDestSource<Curve> curve{};
    std::array<uint32_t, kDestinations> moduleBits{};
};

constexpr int16_t resolve(int16_t field, const Member& m) {
    if (field == X) return m.x;
    if (field == Y) return m.y;
    if (field == None) return kSink;
    return field;
}

// How many groups route each destination (1 for every destination of a sound table).
constexpr std::array<int, kDestinations> routeCounts() {
    std::array<int, kDestinations> count{};
    for (const Group& g : kGroups) {
        for (int k = 0; k < g.memberCount; ++k) {
            const int d = g.members[k].destination;
            if (d >= 0 && d < kDestinations) ++count[d];
        }
    }
    return count;
}

constexpr bool everyDestinationRoutedOnce() {
    for (int c : routeCounts()) {
        if (c != 1) return false;
    }
    return true;
}

// No source may fall into two exception rows of one group (the rows are read in order, so
// an overlap would silently drop a route).
constexpr bool exceptionRowsAreDisjoint() {
    for (const Group& g : kGroups) {
        for (int a = 0; a < g.exceptionCount; ++a) {
            for (int b = a + 1; b < g.exceptionCount; ++b) {
                if (g.exceptions[a].sources.overlaps(g.exceptions[b].sources)) return false;
            }
        }
    }
    return true;
}

static_assert(everyDestinationRoutedOnce(), "each matrix destination belongs to exactly one rule group");
static_assert(exceptionRowsAreDisjoint(), "exception rows of a rule group name disjoint sources");

constexpr Tables buildTables() {
    Tables t{};
    for (int s = 0; s < kSources; ++s) {
        for (int d = 0; d < kDestinations; ++d) t.source[s][d] = kSourceField[s];
    }
    for (const SourceFieldException& e : kSourceFieldExceptions) {
        for (int d = 0; d < kDestinations; ++d) {
            if (e.destinations.has(d)) t.source[e.source][d] = e.field;
        }
    }
    for (const Group& g : kGroups) {
        for (int k = 0; k < g.memberCount; ++k) {
            const Member& m = g.members[k];
            for (int s = 0; s < kSources; ++s) {
                const Route r = g.routeFor(s);
                t.adest[m.destination][s] = resolve(r.add, m);
                t.mdest[m.destination][s] = resolve(r.scale, m);
                t.offset[m.destination][s] = r.offset ? 1.0f : 0.0f;
                t.curve[m.destination][s] = r.curve;
            }
        }
    }
    for (const ModuleBits& mb : kDestinationModules) {
        for (int d = 0; d < kDestinations; ++d) {
            if (mb.destinations.has(d)) t.moduleBits[d] |= mb.bits;
        }
    }
    return t;
}

}  // namespace morv::mx
