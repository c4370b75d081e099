// Reading the synth chunk "SYNT" aside: layout, version gates, defaults for what older
// chunks lack, and the ranges of the fields that go into the part record directly.
#include "engine/SynthChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/CUFile.h"
#include "library/LibraryPaths.h"

namespace morv {

namespace {

using G = SynthEntryGroup;
constexpr SynthChunkEntry F(int id, G g = G::kAlways) {
    return {static_cast<int16_t>(id), false, g};
}
constexpr SynthChunkEntry I(int id, G g = G::kAlways) {
    return {static_cast<int16_t>(id), true, g};
}

}  // namespace

// The value list in stored order (entry 1 first), grouped by module as it is stored.
// clang-format off
const SynthChunkEntry kSynthChunkList[kSynthChunkEntries] = {
    I(345, G::kFrom202),
    F(148, G::kFrom201), F(149, G::kFrom201), I(340, G::kFrom201), F(341, G::kFrom201),
    // pitch modes, key follow, coarse, fine, ratio of oscillators 1 to 3 (and the waveguide)
    I(152), I(160), I(169), I(178), F(151), F(159), F(168), F(153), F(161), F(170), F(154), F(162), F(171),
    F(261), F(263), F(265), F(262), F(264), F(266),
    // phase and FM
    F(1), F(3), F(2), F(4), F(6), I(156), I(164), I(173), I(155), I(163), I(172), I(166), I(175), I(356),
    F(357),
    // waveguide
    F(59), F(177), F(12), F(14), F(13), F(179), F(180), F(181), I(2300), I(2301),
    // mixer, shaper, filters, formant filter
    F(7), F(8), F(9), F(10), F(11), F(15), F(230), F(16), F(17), F(18), F(19), F(234), F(32), F(33), F(34),
    F(35), F(22), F(23), F(24), F(25), F(26), F(27), F(28), F(29), F(30), F(31),
    // amplifier and voice
    F(60), F(20), F(21), F(62), F(338), I(355), I(182), F(2311), I(271), I(260), F(146), F(145), I(268),
    I(344),
    // ADSRs: trigger modes, punch, delay, attack, decay, sustain, release
    I(191), I(198), I(205), I(212), I(318), I(319), I(320), I(321), F(185), F(192), F(199), F(206), F(186),
    F(193), F(200), F(207), F(187), F(194), F(201), F(208), F(188), F(195), F(202), F(209), F(189), F(196),
    F(203), F(210),
    // LFOs: level, rate, wave, sync
    F(214), F(218), F(222), F(226), F(215), F(219), F(223), F(227), I(213), I(217), I(221), I(225), I(216),
    I(220), I(224), I(228),
    // filter types, spectral oscillator
    I(229), I(233), I(327), F(324), F(323), F(63), F(58), F(61), F(64),
    // terrain filter and module inputs
    F(361), F(362), F(363), I(364), I(365), I(237), I(238), I(239),
    I(2430, G::kFrom300), I(2450, G::kFrom301),
    I(240), I(241), I(242), I(243), I(244), I(245), I(246), I(247), I(248), I(249), I(250), I(253), I(254),
    I(255), I(385), I(384), I(256), I(257), I(339),
    // macro-oscillator patch
    F(2400, G::kFrom300), F(2401, G::kFrom300), F(2402, G::kFrom300), F(2403, G::kFrom300),
    F(2404, G::kFrom300), F(2405, G::kFrom300), F(2406, G::kFrom300), F(2407, G::kFrom300),
    F(2408, G::kFrom300), F(2409, G::kFrom300),
    I(2410, G::kMoscSources), I(2411, G::kMoscSources), I(2412, G::kMoscSources), I(2413, G::kMoscSources),
    I(2414, G::kMoscSources), I(2415, G::kMoscSources), I(2416, G::kMoscSources), I(2417, G::kMoscSources),
    // wavetable oscillator 1
    I(2425, G::kFrom300), F(2424, G::kFrom300), F(2426, G::kFrom300), F(2427, G::kFrom300),
    F(2431, G::kFrom300), F(2432, G::kFrom300), F(2420, G::kFrom300), F(2421, G::kFrom300),
    F(2422, G::kFrom300), I(2428, G::kFrom300), I(2429, G::kFrom300),
    // wavetable oscillator 2
    I(2445, G::kFrom301), F(2444, G::kFrom301), F(2446, G::kFrom301), F(2447, G::kFrom301),
    F(2451, G::kFrom301), F(2452, G::kFrom301), F(2440, G::kFrom301), F(2441, G::kFrom301),
    F(2442, G::kFrom301), I(2448, G::kFrom301), I(2449, G::kFrom301),
};
// clang-format on

const DefaultMatrixSlot kDefaultMatrixSlots[12] = {
    {9, 90}, {7, 90}, {10, 91}, {28, 92}, {6, 93}, {11, 93},
    {9, 94}, {7, 94}, {10, 95}, {28, 96}, {6, 97}, {11, 97},
};

namespace {

constexpr int kIdPmSync = 343;  // cOSC808_PMSYNC: always on after a load, never stored
// cPOVD_DRIVE is not stored either: a loaded part gets the value a new sound has, instead of
// whatever the buffer pair held before.
constexpr int kIdOutputDrive = 296;
constexpr float kOutputDriveDefault = 0.0f;

struct IdValue {
    int id;
    float value;
};

bool present(SynthEntryGroup group, int version, int outer) {
    switch (group) {
        case G::kAlways:
            return true;
        case G::kFrom201:
            return version >= 201;
        case G::kFrom202:
            return version >= 202;
        case G::kFrom300:
            return version >= 300;
        case G::kFrom301:
            return version >= 301;
        case G::kMoscSources:
            return version >= 301 && outer > 301;
    }
    return false;
}

int matrixSlotsStored(int version) {
    return version < 300 ? 92 : (version == 300 ? 98 : 104);
}
int wavetableRowsStored(int version) {
    return version < 300 ? 0 : (version == 300 ? 1 : 2);
}

constexpr unsigned kPathBytes = 256;
constexpr float kQuantisationSteps = 128.0f;
constexpr unsigned kWavetableRowBytes = kPathBytes + 12;
constexpr unsigned kRowsBytes = 4 * 7 * 4 + 64 * 12 * 4 + 128 * 2 * 4 + 80 * 5 * 4 + 7 * 4 + 80 * 4;

// --- rows 9 to 14 as data: the part fields in stored order ---

using FloatRow64 = float (sPart::*)[sPart::kEnvelopePoints];
using FloatRow80 = float (sPart::*)[sPart::kCustomValues];
using FloatRow128 = float (sPart::*)[sPart::kSpectrumValues];

struct EnvelopeFields {
    int32_t sPart::*free;
    int32_t sPart::*fix;
    int32_t sPart::*segments;
    int32_t sPart::*sync;
    float sPart::*loop;
    float sPart::*end;
    float sPart::*loopSlope;
    FloatRow64 time;
    FloatRow64 level;
    FloatRow64 slope;
};

const EnvelopeFields kEnvelopes[4] = {
    {&sPart::cMENV_FREERUN, &sPart::cENV_FIX, &sPart::cENV_SEGMENTS, &sPart::cENV_SYNC, &sPart::cENV_LOOP,
     &sPart::cENV_END, &sPart::cENV1_LSLOPE, &sPart::cENV_TIME, &sPart::cENV1_LEVEL, &sPart::cENV1_SLOPE},
    {&sPart::cENV2_FREE, &sPart::cENV2_FIX, &sPart::cENV2_SEGMENTS, &sPart::cENV2_SYNC, &sPart::cENV2_LOOP,
     &sPart::cENV2_END, &sPart::cENV2_LSLOPE, &sPart::cENV2_TIME, &sPart::cENV2_LEVEL, &sPart::cENV2_SLOPE},
    {&sPart::cENV3_FREE, &sPart::cENV3_FIX, &sPart::cENV3_SEGMENTS, &sPart::cENV3_SYNC, &sPart::cENV3_LOOP,
     &sPart::cENV3_END, &sPart::cENV3_LSLOPE, &sPart::cENV3_TIME, &sPart::cENV3_LEVEL, &sPart::cENV3_SLOPE},
    {&sPart::cENV4_FREE, &sPart::cENV4_FIX, &sPart::cENV4_SEGMENTS, &sPart::cENV4_SYNC, &sPart::cENV4_LOOP,
     &sPart::cENV4_END, &sPart::cENV4_LSLOPE, &sPart::cENV4_TIME, &sPart::cENV4_LEVEL, &sPart::cENV4_SLOPE},
};
const FloatRow128 kSpectra[2] = {&sPart::cAFSPARAM_A, &sPart::cAFSPARAM_B};
const FloatRow80 kCustomWaves[5] = {&sPart::cOSC1_CUSTOM, &sPart::cOSC2_CUSTOM, &sPart::cOSC3_CUSTOM,
                                    &sPart::cOSC808_CUSTOM_A, &sPart::cOSC808_CUSTOM_B};
int32_t sPart::*const kSpectralInts[7] = {
    &sPart::cOSC808_PARTIAL, &sPart::cOSC808_WAVE_A, &sPart::cOSC808_WAVE_B, &sPart::cOSC808_PRASTER,
    &sPart::cOSC808_FRASTER, &sPart::cOSC808_PMTYPS, &sPart::cOSC808_PHASE};

// Visits every field of rows 9 to 14 in stored order: f(int32_t&) or f(float&).
template <typename Part, typename FInt, typename FFloat>
void forEachRowField(Part& part, FInt&& onInt, FFloat&& onFloat) {
    for (const EnvelopeFields& e : kEnvelopes) {
        onInt(part.*e.free);
        onInt(part.*e.fix);
        onInt(part.*e.segments);
        onInt(part.*e.sync);
        onFloat(part.*e.loop);
        onFloat(part.*e.end);
        onFloat(part.*e.loopSlope);
    }
    for (int k = 0; k < sPart::kEnvelopePoints; ++k) {
        for (const EnvelopeFields& e : kEnvelopes) {
            onFloat((part.*e.time)[k]);
            onFloat((part.*e.level)[k]);
            onFloat((part.*e.slope)[k]);
        }
    }
    for (int k = 0; k < sPart::kSpectrumValues; ++k)
        for (FloatRow128 row : kSpectra) onFloat((part.*row)[k]);
    for (int k = 0; k < sPart::kCustomValues; ++k)
        for (FloatRow80 row : kCustomWaves) onFloat((part.*row)[k]);
    for (int32_t sPart::*field : kSpectralInts) onInt(part.*field);
    for (auto& v : part.cSHAPE_CUSTOM) onFloat(v);
}

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
// Levels, slopes and harmonic values live in -1..1 (the default sound stores negative
// slopes and levels); beyond, the curves' powers overflow to infinities.
float unitRange(float v) {
    return std::clamp(finiteOr(v, 0.0f), -1.0f, 1.0f);
}

// The fields that the envelopes, spectral tables and custom curves index or raise to a
// power with, brought into the range their readers are built for.
void clampRows(sPart& rows) {
    constexpr float kLastBreakpoint = sPart::kEnvelopePoints - 1;
    for (const EnvelopeFields& e : kEnvelopes) {
        // The last level is read at segments - 1. Loop and end may stand on the last
        // breakpoint, as the editor puts them on a full envelope: a loop or a release
        // continuing past it ends the envelope without reading beyond the list.
        rows.*e.segments = std::clamp(rows.*e.segments, 1, sPart::kEnvelopePoints);
        rows.*e.loop = std::clamp(finiteOr(rows.*e.loop, 0.0f), 0.0f, kLastBreakpoint);
        rows.*e.end = std::clamp(finiteOr(rows.*e.end, 0.0f), 0.0f, kLastBreakpoint);
        rows.*e.loopSlope = unitRange(rows.*e.loopSlope);
        for (float& t : rows.*e.time) t = finiteOr(t, 0.0f);
        for (float& v : rows.*e.level) v = unitRange(v);
        for (float& v : rows.*e.slope) v = unitRange(v);
    }
    // Spectrum points above 1 are cut to 1; those below 0 stay (they read as silence).
    for (FloatRow128 row : kSpectra)
        for (float& v : rows.*row) v = std::min(finiteOr(v, 0.0f), 1.0f);
    for (FloatRow80 row : kCustomWaves)
        for (float& v : rows.*row) v = unitRange(v);
    for (float& v : rows.cSHAPE_CUSTOM) v = unitRange(v);
    // The spectral rebuild steps through harmonics by raster + 1: it must move forward.
    rows.cOSC808_PRASTER = std::clamp(rows.cOSC808_PRASTER, 0, 32);
}

void readRows(CUFile& file, sPart& rows) {
    forEachRowField(
        rows, [&](int32_t& v) { v = file.readInt(); }, [&](float& v) { v = file.readFloat(); });
}

// A stored wavetable path: the text up to its first zero, kept only when it stays below
// the wavetables folder.
std::string readWavetablePath(CUFile& file) {
    char buffer[kPathBytes + 1];
    file.readFixedString(buffer, sizeof buffer, kPathBytes);
    if (buffer[0] == 0) return {};
    return normalizeRelativeName(buffer).value_or(std::string());
}

void readWavetableRow(CUFile& file, SynthChunk::Wavetable& table) {
    table.present = true;
    table.path = readWavetablePath(file);
    table.antialias = file.readInt() != 0;
    table.interpolate = file.readInt() != 0;
    // The output's quantisation steps: 128 when on, 0 when off.
    table.quval = std::clamp(finiteOr(file.readFloat(), 0.0f), 0.0f, kQuantisationSteps);
}

void setDefaultWavetable(SynthChunk::Wavetable& table) {
    table.present = true;
    table.path = kDefaultWavetable;
    table.antialias = true;
    table.interpolate = true;
    table.quval = 0.0f;
}

// A value of the list as the synth is to receive it: ints become floats again (the rules
// bring selections into range themselves); a float that is not a number leaves the list (the
// id keeps what the part held), and the others are held to 0..1, the range of every float
// parameter of the list, beyond which the conversions' powers and tables overflow.
void readEntry(CUFile& file, const SynthChunkEntry& entry, SynthChunk& chunk) {
    if (entry.isInt) {
        chunk.add(entry.id, static_cast<float>(file.readInt()));
        return;
    }
    const float v = file.readFloat();
    if (std::isfinite(v)) chunk.add(entry.id, std::clamp(v, 0.0f, 1.0f));
}

void readEntries(CUFile& file, int first, int last, int outer, SynthChunk& chunk) {
    for (int n = first; n <= last; ++n) {
        const SynthChunkEntry& entry = kSynthChunkList[n];
        if (n == kPmSyncBeforeEntry) {
            chunk.add(kIdPmSync, 1.0f);
            chunk.add(kIdOutputDrive, kOutputDriveDefault);
        }
        if (present(entry.group, chunk.version, outer)) readEntry(file, entry, chunk);
    }
}

void readMatrix(CUFile& file, int slots, SynthChunk& chunk) {
    for (int i = 0; i < slots; ++i) {
        const float amount = file.readFloat();
        const int source = file.readInt();
        const int destination = file.readInt();
        // Amounts are 0..1 (0.5 no modulation): beyond, the transfer curves overflow. Negative
        // numbers would wrap to huge ones; the matrix checks the rest itself.
        chunk.matrix[i] = {std::clamp(finiteOr(amount, 0.5f), 0.0f, 1.0f),
                           static_cast<unsigned>(std::max(source, 0)),
                           static_cast<unsigned>(std::max(destination, 0))};
    }
    for (int i = std::max(slots, kFirstDefaultMatrixSlot); i < SynthChunk::kMatrixSlots; ++i) {
        const DefaultMatrixSlot& d = kDefaultMatrixSlots[i - kFirstDefaultMatrixSlot];
        chunk.matrix[i] = {0.5f, d.source, d.destination};
    }
}

// Entries 1 to 5 and what chunks without them get instead.
void readHeader(CUFile& file, int outer, SynthChunk& chunk) {
    const int v = chunk.version;
    if (v >= 202) {
        readEntries(file, 0, 0, outer, chunk);
        for (int i = 0; i < kReservedFloats; ++i) file.readFloat();
    } else {
        chunk.add(345, 0.0f);
    }
    if (v >= 201) {
        readEntries(file, 1, 4, outer, chunk);
    } else {
        for (IdValue d : {IdValue{148, 0.5f}, {149, 0.5f}, {340, 0.0f}, {341, 0.0f}})
            chunk.add(d.id, d.value);
    }
}

// Entries 172 to 211, the matrix and the wavetable rows.
void readTail(CUFile& file, int outer, SynthChunk& chunk) {
    const int v = chunk.version;
    // List positions of entry 172 (the macro-oscillator patch) and 182 (its sources).
    constexpr int kPatch = 171, kSources = 181, kLast = kSynthChunkEntries - 1;
    if (v < 300) {
        // The wavetable oscillators did not exist yet: they start from their defaults.
        chunk.wavetableOscDefaultsAt = chunk.writeCount;
        chunk.add(2400, 0.5f);
        for (int id = 2401; id <= 2404; ++id) chunk.add(id, 0.0f);
        for (int id = 2405; id <= 2409; ++id) chunk.add(id, 0.5f);
    } else {
        readEntries(file, kPatch, kSources - 1, outer, chunk);
        if (v >= 301 && outer <= 301) {
            for (int id = 2410; id <= 2416; ++id) chunk.add(id, 0.0f);
            chunk.add(2417, 2.0f);
        }
        readEntries(file, kSources, kLast, outer, chunk);
    }
    readMatrix(file, matrixSlotsStored(v), chunk);
    const int stored = wavetableRowsStored(v);
    for (int slot = 0; slot < 2; ++slot) {
        if (slot < stored) {
            readWavetableRow(file, chunk.wavetable[slot]);
        } else {
            setDefaultWavetable(chunk.wavetable[slot]);
        }
    }
}

// ---- the first layout (version 100) ----

// How a value of the first layout's list reaches its id.
enum class FirstKind : uint8_t {
    kInt,
    kFloat,
    kFine,    // an oscillator's fine tune of the older, narrower law
    kZeroed,  // the id is set to 0 before the value, which is read over
};
struct FirstLayoutValue {
    int16_t id;
    FirstKind kind;
};

constexpr FirstLayoutValue FI(int id) {
    return {static_cast<int16_t>(id), FirstKind::kInt};
}
constexpr FirstLayoutValue FF(int id) {
    return {static_cast<int16_t>(id), FirstKind::kFloat};
}
constexpr FirstLayoutValue FT(int id) {
    return {static_cast<int16_t>(id), FirstKind::kFine};
}
constexpr FirstLayoutValue FZ(int id) {
    return {static_cast<int16_t>(id), FirstKind::kZeroed};
}

// clang-format off
constexpr FirstLayoutValue kFirstLayoutList[kFirstLayoutValues] = {
    FI(152), FI(160), FI(169), FI(178), FF(151), FF(159), FF(168), FF(153), FF(161), FF(170),
    FT(154), FT(162), FT(171), FF(261), FF(263), FF(265), FF(262), FF(264), FF(266),
    FF(1), FF(3), FF(2), FF(4), FF(6),
    FI(156), FI(164), FI(173), FI(155), FI(163), FI(172), FI(166), FI(175), FI(356),
    FF(357), FF(59), FF(177), FF(12), FF(14), FF(13), FF(179), FF(180), FF(181), FF(7), FF(8), FF(9),
    FF(10), FF(11), FF(15), FF(230), FF(16), FF(17), FF(18), FZ(19), FF(234), FF(32), FF(33), FF(34), FZ(35),
    FF(22), FF(23), FF(24), FF(25), FF(26), FF(27), FF(28), FF(29), FF(30), FF(31), FF(60), FF(20), FF(21),
    FF(62), FF(338), FI(355), FI(182), FI(272), FI(271), FI(260), FF(146), FF(145),
    FI(268), FI(344), FI(191), FI(198), FI(205), FI(212), FI(318), FI(319), FI(320), FI(321),
    FF(185), FF(192), FF(199), FF(206), FF(186), FF(193), FF(200), FF(207), FF(187), FF(194), FF(201),
    FF(208), FF(188), FF(195), FF(202), FF(209), FF(189), FF(196), FF(203), FF(210), FF(214), FF(218),
    FF(222), FF(226), FF(215), FF(219), FF(223), FF(227),
    FI(213), FI(217), FI(221), FI(225), FI(216), FI(220), FI(224), FI(228), FI(229), FI(233), FI(327),
    FI(237), FI(238), FI(239), FI(240), FI(241), FI(242), FI(243), FI(244), FI(245), FI(246), FI(247),
    FI(248), FI(249), FI(250), FI(253), FI(254), FI(255), FI(385), FI(384), FI(256), FI(257), FI(339),
};
// clang-format on

// The fine tune of the first layout spans a narrower range around the centre.
float firstLayoutFine(float v) {
    return (v - 0.5f) / 2.6457512f + 0.5f;
}

void readFirstLayoutValue(CUFile& file, const FirstLayoutValue& entry, SynthChunk& chunk) {
    switch (entry.kind) {
        case FirstKind::kInt:
            chunk.add(entry.id, static_cast<float>(file.readInt()));
            return;
        case FirstKind::kZeroed:
            chunk.add(entry.id, 0.0f);
            file.readFloat();
            return;
        case FirstKind::kFloat:
        case FirstKind::kFine: {
            float v = file.readFloat();
            if (!std::isfinite(v)) return;
            if (entry.kind == FirstKind::kFine) v = firstLayoutFine(v);
            chunk.add(entry.id, std::clamp(v, 0.0f, 1.0f));
            return;
        }
    }
}

// Slots 0 to 79 as source, destination, amount; the source number 15 of that time is 21 now.
void readFirstLayoutMatrix(CUFile& file, SynthChunk& chunk) {
    constexpr int kOldSource = 15, kNewSource = 21;
    for (int i = 0; i < kFirstLayoutMatrixSlots; ++i) {
        int source = file.readInt();
        const int destination = file.readInt();
        const float amount = file.readFloat();
        if (source == kOldSource) source = kNewSource;
        chunk.matrix[i] = {std::clamp(finiteOr(amount, 0.5f), 0.0f, 1.0f), static_cast<unsigned>(std::max(source, 0)),
                           static_cast<unsigned>(std::max(destination, 0))};
    }
    chunk.matrixSlots = kFirstLayoutMatrixSlots;
}

// Envelopes as rows 9 and 10 of the current layout, then 80 harmonics of oscillators 1 to 3.
void readFirstLayoutRows(CUFile& file, sPart& rows) {
    for (const EnvelopeFields& e : kEnvelopes) {
        for (int32_t sPart::*field : {e.free, e.fix, e.segments, e.sync}) rows.*field = file.readInt();
        for (float sPart::*field : {e.loop, e.end, e.loopSlope}) rows.*field = file.readFloat();
    }
    for (int k = 0; k < sPart::kEnvelopePoints; ++k) {
        for (const EnvelopeFields& e : kEnvelopes) {
            (rows.*e.time)[k] = file.readFloat();
            (rows.*e.level)[k] = file.readFloat();
            (rows.*e.slope)[k] = file.readFloat();
        }
    }
    for (int k = 0; k < sPart::kCustomValues; ++k)
        for (int w = 0; w < 3; ++w) (rows.*kCustomWaves[w])[k] = file.readFloat();
}

void readFirstLayout(CUFile& file, SynthChunk& chunk) {
    chunk.firstLayout = true;
    for (const FirstLayoutValue& entry : kFirstLayoutList) readFirstLayoutValue(file, entry, chunk);
    readFirstLayoutMatrix(file, chunk);
    readFirstLayoutRows(file, chunk.rows);
    // The closing values of the layout: tuning centred, one mono voice, no spread, and the
    // settings that came later off.
    for (IdValue d : {IdValue{2311, 0.0f}, {2301, 0.0f}, {2300, 0.0f}, {148, 0.5f}, {149, 0.5f}, {340, 1.0f},
                      {341, 0.0f}})
        chunk.add(d.id, d.value);
    // Sounds of that time had no user wavetables: they get the one older sounds get.
    setDefaultWavetable(chunk.wavetable[0]);
    setDefaultWavetable(chunk.wavetable[1]);
}

}  // namespace

unsigned synthChunkBodyBytes(int version, int outer) {
    unsigned values = 0;
    for (const SynthChunkEntry& entry : kSynthChunkList)
        if (present(entry.group, version, outer)) ++values;
    const unsigned reserved = version >= 202 ? kReservedFloats : 0;
    return (values + reserved) * 4 + matrixSlotsStored(version) * 12 +
           wavetableRowsStored(version) * kWavetableRowBytes + kRowsBytes;
}

ChunkRead readSynthChunk(CUFile& file, int outer, SynthChunk& chunk) {
    if (!file.takeItem("SYNT")) return ChunkRead::kMissing;
    if (file.remaining() < 4) return ChunkRead::kBroken;
    const int version = file.readInt();
    chunk.version = version;
    chunk.firstLayout = false;
    chunk.matrixSlots = SynthChunk::kMatrixSlots;
    chunk.writeCount = 0;
    chunk.wavetableOscDefaultsAt = -1;
    if (version == kLegacySynthChunkVersion) {
        if (file.remaining() < kLegacySynthChunkBodyBytes) return ChunkRead::kBroken;
        readFirstLayout(file, chunk);
        clampRows(chunk.rows);
        return ChunkRead::kRead;
    }
    if (file.remaining() < synthChunkBodyBytes(version, outer)) return ChunkRead::kBroken;

    readHeader(file, outer, chunk);
    readEntries(file, 5, 170, outer, chunk);
    readTail(file, outer, chunk);
    readRows(file, chunk.rows);
    clampRows(chunk.rows);
    return ChunkRead::kRead;
}

bool writeSynthChunkRows(CUFile& file, const sPart& part) {
    bool ok = true;
    forEachRowField(
        part, [&](const int32_t& v) { ok = file.writeInt(v) && ok; },
        [&](const float& v) { ok = file.writeFloat(v) && ok; });
    return ok;
}

namespace {

template <typename Row>
void copyRow(const sPart& from, sPart& to, Row row) {
    std::copy(std::begin(from.*row), std::end(from.*row), std::begin(to.*row));
}

void copyEnvelopes(const sPart& from, sPart& to) {
    for (const EnvelopeFields& e : kEnvelopes) {
        for (int32_t sPart::*field : {e.free, e.fix, e.segments, e.sync}) to.*field = from.*field;
        for (float sPart::*field : {e.loop, e.end, e.loopSlope}) to.*field = from.*field;
        for (FloatRow64 row : {e.time, e.level, e.slope}) copyRow(from, to, row);
    }
}

}  // namespace

void copySynthChunkRows(const sPart& from, sPart& to) {
    copyEnvelopes(from, to);
    for (FloatRow128 row : kSpectra) copyRow(from, to, row);
    for (FloatRow80 row : kCustomWaves) copyRow(from, to, row);
    for (int32_t sPart::*field : kSpectralInts) to.*field = from.*field;
    copyRow(from, to, &sPart::cSHAPE_CUSTOM);
}

void sanitizeSynthChunkRows(sPart& rows) {
    clampRows(rows);
}

void copyFirstLayoutRows(const sPart& from, sPart& to) {
    copyEnvelopes(from, to);
    for (int w = 0; w < 3; ++w) copyRow(from, to, kCustomWaves[w]);
}

}  // namespace morv
