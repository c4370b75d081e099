// Programs of the desktop predecessor (legacy presets and the programs of legacy banks): the
// old program's values by position are converted into a part of today's synth, through the
// synth's own setters, with the old 20-slot matrix moved into the slots of the 104-slot
// matrix and the old effect settings into the part's effect host.
//
// A program is read whole before anything changes. It is built in the other buffer pair like
// any loaded sound (timbre A, and timbre B as a copy, as for a sound without a timbre B of its
// own), starting from the initial sound so that what the old layout lacks is the same for
// every import; then the pairs switch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/FloatToInt.h"
#include "engine/SynthChunk.h"
#include "engine/SynthConversions.h"
#include "library/CUFile.h"
#include "library/LegacyPreset.h"
#include "platform/core/Log.h"

namespace {

namespace conv = morv::conv;

constexpr int kArpOnOffId = 0xD000;

// How a position becomes the value of the id of the same number (or of position `from`).
enum class Conv : uint8_t {
    kSelection,  // unchanged: a number of a menu, truncated as the synth stores it
    kUnit,       // unchanged: already 0..1
    kDiv128,
    kDiv96,
    kDiv100,
    kDiv127,
    kDiv48,
    kFine,    // an oscillator's fine tune of the older, narrower law
    kAttack,  // the ADSR curves start a little later now
    kDecay,
    kOne,
    kZero,
    kVoicesAndMono,  // voices and mono mode together (ids 344 and 340)
    kMatrix,  // the old matrix (convertMatrix)
    kUnshift,  // ladder filters lose their shift (ids 19 and 35)
};

struct Step {
    int16_t id;
    Conv conv;
    int16_t from;
};
constexpr Step S(int id, Conv c, int from = -1) {
    return {static_cast<int16_t>(id), c, static_cast<int16_t>(from < 0 ? id : from)};
}
constexpr Step V() {
    return S(344, Conv::kVoicesAndMono);
}
constexpr Step M() {
    return S(0, Conv::kMatrix);
}
constexpr Step L() {
    return S(0, Conv::kUnshift);
}

using enum Conv;
// The order in which the values reach the synth: each rule may depend on those before it.
// clang-format off
constexpr Step kSteps[] = {
    S(268, kSelection), S(267, kSelection), V(), S(341, kDiv128), S(152, kSelection), S(160, kSelection),
    S(169, kSelection), S(178, kSelection), S(151, kUnit), S(159, kUnit), S(168, kUnit), S(153, kDiv96),
    S(161, kDiv96), S(170, kDiv96), S(154, kFine), S(162, kFine), S(171, kFine), S(261, kDiv96, 153),
    S(263, kDiv96, 161), S(265, kDiv96, 170), S(262, kDiv100, 154), S(264, kDiv100, 162), S(266, kDiv100, 171),
    S(1, kDiv128), S(3, kDiv128), S(2, kDiv128), S(4, kDiv128), S(6, kDiv128), S(156, kSelection),
    S(164, kSelection), S(173, kSelection), S(155, kSelection), S(163, kSelection), S(172, kSelection),
    S(166, kSelection), S(175, kSelection), S(356, kSelection), S(357, kDiv128), S(59, kDiv128), S(177, kUnit),
    S(12, kDiv128), S(14, kDiv128), S(13, kDiv128), S(179, kDiv128), S(180, kDiv96), S(181, kDiv100),
    S(7, kDiv128), S(8, kDiv128), S(9, kDiv128), S(10, kDiv128), S(11, kDiv128), S(15, kDiv128),
    S(230, kDiv128), S(16, kDiv128), S(17, kDiv128), S(18, kDiv128), S(19, kDiv127), S(234, kDiv128),
    S(32, kDiv128), S(33, kDiv128), S(34, kDiv128), S(35, kDiv127), S(22, kDiv128), S(23, kDiv128),
    S(24, kDiv128), S(25, kDiv128), S(26, kDiv128), S(27, kDiv128), S(28, kDiv128), S(29, kDiv128),
    S(30, kDiv128), S(31, kDiv128), S(60, kDiv128), S(62, kDiv128), S(20, kDiv128), S(21, kDiv128),
    S(324, kDiv96), S(323, kDiv128), S(63, kDiv128), S(58, kDiv128), S(61, kDiv128), S(64, kDiv128),
    S(343, kOne), M(), S(355, kSelection), S(182, kSelection), S(272, kZero), S(271, kZero), S(338, kDiv128),
    S(260, kSelection), S(269, kSelection), S(145, kDiv128), S(191, kSelection), S(318, kSelection),
    S(185, kDiv128), S(186, kAttack), S(187, kDecay), S(188, kDiv128), S(189, kDecay), S(198, kSelection),
    S(319, kSelection), S(192, kDiv128), S(193, kAttack), S(194, kDecay), S(195, kDiv128), S(196, kDecay),
    S(205, kSelection), S(320, kSelection), S(199, kDiv128), S(200, kAttack), S(201, kDecay), S(202, kDiv128),
    S(203, kDecay), S(212, kSelection), S(321, kSelection), S(206, kDiv128), S(207, kAttack), S(208, kDecay),
    S(209, kDiv128), S(210, kDecay), S(214, kOne), S(218, kOne), S(222, kOne), S(226, kOne), S(215, kDiv128),
    S(219, kDiv128), S(223, kDiv128), S(227, kDiv128), S(213, kSelection), S(217, kSelection),
    S(221, kSelection), S(225, kSelection), S(216, kSelection), S(220, kSelection), S(224, kSelection),
    S(228, kSelection), S(229, kSelection), S(233, kSelection), S(327, kSelection), L(), S(361, kDiv128),
    S(362, kDiv128), S(363, kDiv128), S(364, kSelection), S(365, kSelection), S(237, kSelection),
    S(238, kSelection), S(239, kSelection), S(240, kSelection), S(241, kSelection), S(242, kSelection),
    S(243, kSelection), S(244, kSelection), S(245, kSelection), S(246, kSelection), S(247, kSelection),
    S(248, kSelection), S(249, kSelection), S(250, kSelection), S(253, kSelection), S(254, kSelection),
    S(255, kSelection), S(385, kSelection), S(384, kSelection), S(256, kSelection), S(257, kSelection),
    S(339, kSelection), S(148, kDiv96), S(149, kDiv100), S(146, kDiv48)
};
// clang-format on

// Delay times of the tempo-synced old delay, in twelfths of its 0..127 range.
constexpr int kSyncedDelayNotes[15] = {0, 1, 3, 2, 4, 6, 5, 7, 9, 8, 10, 12, 11, 13, 15};

// The old matrix: 20 slots of amount, source and destination.
constexpr int kOldSlots = 20;
constexpr int kOldAmountAt = 36, kOldSourceAt = 65, kOldDestinationAt = 85;
constexpr float kOldNoAmount = 64.0f;
constexpr int kOldLastDestination = 89;

// Names of the old destinations in the log; empty where the number names nothing.
constexpr const char* kOldDestinationNames[kOldLastDestination + 1] = {
    "PITCH", "OSC1_PITCH", "OSC1_WM", "OSC2_PITCH", "OSC2_WM", "OSC2_FM", "OSC3_PITCH", "OSC3_FM", "MIX1",
    "MIX2", "MIX3", "MIX4", "MIX5", "FLT_CUTOFF", "FLT_RESON", "FLT_SHIFT", "FLT_INPUT", "SHAPE_INPUT",
    "WD_INPUT", "WD_PITCH", "WD_CUTOFF", "WD_RESON", "VOLUME", "PAN", "EGX_TIME", "EG1_TIME", "EG1_SUSTAIN",
    "EG2_TIME", "EG2_SUSTAIN", "LFO1_RATE", "LFO2_RATE", "FF_FRQ1", "FF_FRQ2", "FF_FRQ3", "FF_RESO1",
    "FF_RESO2", "FF_RESO3", "FF_LEVEL1", "FF_LEVEL2", "FF_LEVEL3", "FF_DEPTH", "FLT2_CUTOFF", "FLT2_RESON",
    "FLT2_SHIFT", "FLT2_INPUT", "", "", "", "", "", "", "", "", "", "", "", "", "808_PM", "EG1_ATTACK",
    "EG1_DECAY", "EG1_RELEASE", "EG2_ATTACK", "EG2_DECAY", "EG2_RELEASE", "EG3_TIME", "EG3_ATTACK",
    "EG3_DECAY", "EG3_SUSTAIN", "EG3_RELEASE", "EG4_TIME", "EG4_ATTACK", "EG4_DECAY", "EG4_SUSTAIN",
    "EG4_RELEASE", "LFO3_RATE", "LFO4_RATE", "", "AMP_OVD", "LFO1_LEVEL", "LFO2_LEVEL", "LFO3_LEVEL",
    "LFO4_LEVEL", "808_MORPH", "CROSSFADE", "", "", "", "TERRAIN_CUT", "TERRAIN_RESON", "TERRAIN_MORPH",
};
constexpr int kFirstLfoLevelDestination = 78, kLastLfoLevelDestination = 81;
// Old destinations without a slot today: two are dropped silently, the others with a line.
bool droppedSilently(int d) {
    return d == 55 || d == 84;
}

// A converted value as the synth chunk would store it and read it back: selections truncated,
// everything else held to 0..1. Not a number: nothing (the id keeps its initial value).
bool storedValue(Conv c, float raw, float& out) {
    float v = raw;
    switch (c) {
        case kSelection:
            out = static_cast<float>(conv::toInt(raw));
            return std::isfinite(raw);
        case kUnit:
            break;
        case kDiv128:
            v = raw / 128.0f;
            break;
        case kDiv96:
            v = raw / 96.0f;
            break;
        case kDiv100:
            v = raw / 100.0f;
            break;
        case kDiv127:
            v = raw / 127.0f;
            break;
        case kDiv48:
            v = raw / 48.0f;
            break;
        case kFine:
            v = (raw / 100.0f - 0.5f) / 2.6457512f + 0.5f;
            break;
        case kAttack:
            v = raw / 128.0f + 0.029f;
            break;
        case kDecay:
            v = raw / 128.0f + 0.088f;
            break;
        case kOne:
            v = 1.0f;
            break;
        default:
            v = 0.0f;
            break;
    }
    if (!std::isfinite(v)) return false;
    out = std::clamp(v, 0.0f, 1.0f);
    return true;
}

// Integer positions of the old program, saturating (a value from a file may be anything).
int intAt(const float* raw, int position) {
    return conv::toInt(raw[position]);
}

}  // namespace

// ---------------------------------------------------------------- entries

bool CEngineMORV::loadOrgPreset(CUFile* file, int /*version*/, const std::function<void()>& beforeSwitch) {
    std::string why;
    if (!file || !morv::readLegacyPresetHeader(*file, &why)) {
        morv::logLine("legacy preset refused: %s\n", why.c_str());
        return false;
    }
    if (!_loadLegacyPreset(file, 0, beforeSwitch)) return false;
    timbralMode = 0;
    timbralSplitPoint = 60;
    return true;
}

bool CEngineMORV::loadOrgPresetIntoTimbre(CUFile& file, int timbre) {
    std::string why;
    if (timbre != 0 && timbre != 1) return false;
    if (!morv::readLegacyPresetHeader(file, &why)) {
        morv::logLine("legacy preset refused: %s\n", why.c_str());
        return false;
    }
    auto program = std::make_unique<morv::LegacyProgram>();
    if (!morv::readLegacyProgram(file, *program)) return false;
    _takeLegacyName(*program, 0);
    const Slots s = timbreSlots(timbre);
    _importLegacyProgram(s, *program);
    m_Arpeggiator[s.part].restoreDefault();
    m_Arpeggiator[s.part].setValue(kArpOnOffId, 0.0f);
    return true;
}

int CEngineMORV::_loadLegacyPreset(CUFile* file, int program, const std::function<void()>& beforeSwitch) {
    auto read = std::make_unique<morv::LegacyProgram>();
    if (!file || !morv::readLegacyProgram(*file, *read)) {
        morv::logLine("legacy program %03d is cut short: not loaded\n", program);
        return 0;
    }
    _takeLegacyName(*read, program);

    const int target = (rrprog + 2) % 4;
    initState(target);
    for (int t = 0; t < kTimbres; ++t) {
        _importLegacyProgram({target + t, t}, *read);
        m_Arpeggiator[target + t].restoreDefault();
        m_Arpeggiator[target + t].setValue(kArpOnOffId, 0.0f);
    }
    if (beforeSwitch) beforeSwitch();
    seamlessSwitch();
    return 1;
}

void CEngineMORV::_takeLegacyName(const morv::LegacyProgram& program, int number) {
    static_assert(sizeof m_Name > morv::kLegacyNameBytes);
    std::memset(m_Name, 0, sizeof m_Name);
    std::memcpy(m_Name, program.name, morv::kLegacyNameBytes);
    morv::logLine("import legacy preset: %03d %s\n", number, m_Name);
}

// ---------------------------------------------------------------- conversion

void CEngineMORV::_importLegacyProgram(Slots s, const morv::LegacyProgram& program) {
    // What the old layout lacks starts as in a new sound.
    _initPreset(s);
    _initMatrixDestinations(s);

    std::fill(std::begin(rawprogram), std::end(rawprogram), 0.0f);
    std::copy(std::begin(program.values), std::end(program.values), rawprogram);
    float* raw = rawprogram;
    sPart& part = p[s.part];
    part.cMASTER_FRQ_C = conv::kPitchOf440Hz;
    part.cMASTER_FRQ_F = 0.0f;
    raw[271] = raw[272] = 0.0f;
    // The four multi-segment envelopes share the old synth's step times.
    constexpr int kTimes = 1024, kCopies = 2080, kPoints = sPart::kEnvelopePoints;
    for (int c = 0; c < 3; ++c) std::copy(raw + kTimes, raw + kTimes + kPoints, raw + kCopies + c * kPoints);

    for (const Step& step : kSteps) {
        switch (step.conv) {
            case Conv::kVoicesAndMono:
                _legacyVoices(s);
                break;
            case Conv::kMatrix:
                convertMatrix(s);
                break;
            case Conv::kUnshift:
                // Ladder filters (types 6 and on) have no shift.
                if (part.cFLT_TYP >= 6) _setValue(s, 19, 0.0f);
                if (part.cFLT2_TYP >= 6) _setValue(s, 35, 0.0f);
                break;
            default: {
                float v;
                if (storedValue(step.conv, raw[step.from], v)) _setValue(s, step.id, v);
                break;
            }
        }
    }
    _legacyRows(s);
    _legacyWavetables(s);
    _rebuildPartTables(s);
    _knobsFromRows(s);
    _ProcessModules(s);
    setFXParameter(s);
    for (int id : {2311, 2301, 2300}) _setValue(s, id, 0.0f);
    _unshiftLadderFilters(s);
    _initModDefaults(s);
    setAllImmediate(s.part);
}

void CEngineMORV::_legacyVoices(Slots s) {
    const float* raw = rawprogram;
    const int voices = intAt(raw, 344), mono = intAt(raw, 340);
    if (voices == 1) {
        _setValue(s, 344, 1.0f);
        _setValue(s, 340, 1.0f);
        return;
    }
    const int v = voices == 0 ? 8 : voices;
    const int monoValue = mono == 1 ? v : mono;
    _setValue(s, 344, static_cast<float>(mono == 1 ? 1 : v));
    _setValue(s, 340, static_cast<float>(std::clamp(monoValue, 1, 4)));
}

// The fields without ids: envelopes, spectral settings, spectra and custom partials, brought
// into the ranges the synth chunk holds them to.
void CEngineMORV::_legacyRows(Slots s) {
    const float* raw = rawprogram;
    auto rows = std::make_unique<sPart>();
    sPart& r = *rows;
    r.cMENV_FREERUN = intAt(raw, 396);
    struct Envelope {
        int32_t sPart::*free;
        int32_t sPart::*fix;
        int32_t sPart::*segments;
        int32_t sPart::*sync;
        float sPart::*loop;
        float sPart::*end;
        float sPart::*loopSlope;
        float (sPart::*time)[sPart::kEnvelopePoints];
        float (sPart::*level)[sPart::kEnvelopePoints];
        float (sPart::*slope)[sPart::kEnvelopePoints];
    };
    static constexpr Envelope kEnvelopes[4] = {
        {nullptr, &sPart::cENV_FIX, &sPart::cENV_SEGMENTS, &sPart::cENV_SYNC, &sPart::cENV_LOOP, &sPart::cENV_END,
         &sPart::cENV1_LSLOPE, &sPart::cENV_TIME, &sPart::cENV1_LEVEL, &sPart::cENV1_SLOPE},
        {&sPart::cENV2_FREE, &sPart::cENV2_FIX, &sPart::cENV2_SEGMENTS, &sPart::cENV2_SYNC, &sPart::cENV2_LOOP,
         &sPart::cENV2_END, &sPart::cENV2_LSLOPE, &sPart::cENV2_TIME, &sPart::cENV2_LEVEL, &sPart::cENV2_SLOPE},
        {&sPart::cENV3_FREE, &sPart::cENV3_FIX, &sPart::cENV3_SEGMENTS, &sPart::cENV3_SYNC, &sPart::cENV3_LOOP,
         &sPart::cENV3_END, &sPart::cENV3_LSLOPE, &sPart::cENV3_TIME, &sPart::cENV3_LEVEL, &sPart::cENV3_SLOPE},
        {&sPart::cENV4_FREE, &sPart::cENV4_FIX, &sPart::cENV4_SEGMENTS, &sPart::cENV4_SYNC, &sPart::cENV4_LOOP,
         &sPart::cENV4_END, &sPart::cENV4_LSLOPE, &sPart::cENV4_TIME, &sPart::cENV4_LEVEL, &sPart::cENV4_SLOPE},
    };
    constexpr int kTimes = 1024, kLevels = 1088, kSlopes = 1152, kEnvelopeStride = 128;
    for (int n = 0; n < 4; ++n) {
        const Envelope& e = kEnvelopes[n];
        if (e.free) r.*e.free = 1;
        r.*e.fix = intAt(raw, 346);
        r.*e.segments = intAt(raw, 347);
        r.*e.sync = intAt(raw, 348);
        r.*e.loop = raw[349];
        r.*e.end = raw[350];
        r.*e.loopSlope = raw[351];
        for (int j = 0; j < sPart::kEnvelopePoints; ++j) {
            (r.*e.time)[j] = raw[kTimes + j];
            (r.*e.level)[j] = raw[kLevels + kEnvelopeStride * n + j];
            (r.*e.slope)[j] = raw[kSlopes + kEnvelopeStride * n + j];
        }
    }
    r.cOSC808_WAVE_B = intAt(raw, 342);
    r.cOSC808_PARTIAL = intAt(raw, 328);
    r.cOSC808_PRASTER = intAt(raw, 329);
    r.cOSC808_WAVE_A = intAt(raw, 330);
    r.cOSC808_FRASTER = intAt(raw, 331);
    r.cOSC808_PMTYPS = intAt(raw, 326);
    r.cOSC808_PHASE = intAt(raw, 332);
    constexpr int kSpectrumA = 768, kSpectrumB = 896;
    for (int j = 0; j < sPart::kSpectrumValues; ++j) {
        r.cAFSPARAM_A[j] = raw[kSpectrumA + j];
        r.cAFSPARAM_B[j] = raw[kSpectrumB + j];
    }
    constexpr int kCustom = 1600, kCustomStride = 80;
    float (sPart::*const custom[6])[sPart::kCustomValues] = {
        &sPart::cOSC1_CUSTOM,     &sPart::cOSC2_CUSTOM,     &sPart::cOSC3_CUSTOM,
        &sPart::cOSC808_CUSTOM_A, &sPart::cOSC808_CUSTOM_B, &sPart::cSHAPE_CUSTOM};
    for (int w = 0; w < 6; ++w)
        for (int k = 0; k < sPart::kCustomValues; ++k) (r.*custom[w])[k] = raw[kCustom + kCustomStride * w + k];

    morv::sanitizeSynthChunkRows(r);
    morv::copySynthChunkRows(r, p[s.part]);
}

// Sounds of that time had no user wavetables: they get the one older sounds get.
void CEngineMORV::_legacyWavetables(Slots s) {
    morv::SynthChunk::Wavetable table;
    table.present = true;
    table.path = morv::kDefaultWavetable;
    table.antialias = table.interpolate = true;
    for (int slot = 0; slot < 2; ++slot) _applyStoredWavetable(s, slot, table);
}

int CEngineMORV::convertMatrix(Slots s) {
    constexpr int kAmount = 2500, kSource = 2700, kDestination = 2900;
    for (int i = 0; i < kMatrixSlots; ++i) {
        _setValue(s, kAmount + i, 0.5f);
        _setValue(s, kSource + i, 0.0f);
        _setValue(s, kDestination + i, 0.0f);
    }
    _initMatrixDestinations(s);

    const float* raw = rawprogram;
    bool used[kMatrixSlots] = {};
    for (int k = 0; k < kOldSlots; ++k) {
        const float amount = raw[kOldAmountAt + k];
        int source = intAt(raw, kOldSourceAt + k);
        const int d = intAt(raw, kOldDestinationAt + k);
        if (source == 0 || amount == kOldNoAmount || d > kOldLastDestination) continue;
        if (!std::isfinite(amount) || source < 0 || source >= CModMatrix::kSources) {
            morv::logLine("invalid source %d\n", source);
            continue;
        }
        if (d < 0 || droppedSilently(d)) continue;
        if (kOldDestinationNames[d][0] == 0) {
            morv::logLine("invalid destination %d\n", d);
            continue;
        }
        if (source == 15) source = 21;
        int slot = 0;
        while (slot < kMatrixSlots && (used[slot] || CModMatrix::kSlotTable[slot].destination != d)) ++slot;
        if (slot == kMatrixSlots) {
            morv::logLine("too many kDST_%s\n", kOldDestinationNames[d]);
            continue;
        }
        used[slot] = true;
        _setValue(s, kSource + slot, static_cast<float>(source));
        _setValue(s, kAmount + slot, std::clamp(amount / 128.0f, 0.0f, 1.0f));
        if (d >= kFirstLfoLevelDestination && d <= kLastLfoLevelDestination)
            morv::logLine("kMX_LFO%d_LEVEL used\n", d - kFirstLfoLevelDestination + 1);
    }
    return 1;
}

void CEngineMORV::setFXParameter(Slots s) {
    CIEffect* host = effectHost(s.part);
    if (!host) return;
    host->restoreDefault();
    float* raw = rawprogram;
    const auto set = [host](int sub, int index, float value) { host->setValue((sub << 12) | index, value); };

    constexpr int kDelay = CIEffect::kSubDelay;
    const bool synced = raw[291] > 0.0f;
    set(kDelay, 0, raw[316]);
    set(kDelay, 1, raw[285] == 2.0f ? 2.0f : 1.0f);
    set(kDelay, 8, 0.0f);
    set(kDelay, 7, raw[291] / 127.0f);
    // The old dry/wet is halved in place and then scaled like every other 0..127 value, as
    // the chorus and phaser dry/wet below: the old maximum is an even mix.
    raw[289] /= 2.0f;
    set(kDelay, 2, raw[289] / 127.0f);
    const auto freeTime = [](float v) { return std::sqrt((v * 0.99f / 127.0f) * (v * 0.99f / 127.0f) / 11.92f); };
    const int note = morv::truncToIndex(std::floor(raw[286] * 10.0f / 127.0f), 0, 14);
    set(kDelay, 3, synced ? static_cast<float>(kSyncedDelayNotes[note]) / 19.0f : freeTime(raw[286]));
    set(kDelay, 4, synced ? raw[287] / 127.0f / 1.4f : freeTime(raw[287]));
    set(kDelay, 5, raw[288] / 127.0f);
    set(kDelay, 6, raw[290] / 127.0f);

    // The old synth had one modulation effect: a chorus or a phaser.
    set(CIEffect::kSubChorus, 0, 0.0f);
    set(CIEffect::kSubPhaser, 0, 0.0f);
    const bool chorus = raw[278] != 0.0f;
    const int modulation = chorus ? CIEffect::kSubChorus : CIEffect::kSubPhaser;
    set(modulation, 0, raw[317] != 0.0f ? 1.0f : 0.0f);
    set(modulation, 1, raw[284] / 2.0f / 127.0f);
    set(modulation, 2, raw[282] / 127.0f);
    set(modulation, 3, raw[283] / 127.0f);
    set(modulation, 4, raw[281] / 127.0f);
    set(modulation, 5, raw[279] / 127.0f);
    if (chorus) {
        set(modulation, 6, raw[280] / 127.0f);
        set(modulation, 7, 1.0f);
    }

    set(CIEffect::kSubEqualizer, 0, 0.0f);
    for (int band : {2, 1, 4, 3}) set(CIEffect::kSubEqualizer, band, 0.5f);

    constexpr int kDistortion = CIEffect::kSubDistortion;
    set(kDistortion, 0, raw[315]);
    set(kDistortion, 1, raw[292]);
    set(kDistortion, 5, raw[295] / 127.0f);
    set(kDistortion, 2, raw[296] / 127.0f);
    set(kDistortion, 3, raw[293] / 127.0f);
    set(kDistortion, 4, raw[294] / 127.0f);
}
