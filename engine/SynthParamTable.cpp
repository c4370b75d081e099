/*
 * Builds a table, indexed by parameter id, that gives the synth's parameters their label, reset
 * value, text rule with its argument, and editor menu. The whole table is computed at compile
 * time: buildTable starts from default entries and hands them through one function per section of
 * the synth, then adjusts single fields of some entries. At run time nothing changes it, and
 * synthParamInfo is the one way out of this code to an entry. An id that no function fills keeps
 * the default entry.
 */
#include "engine/SynthParamTable.h"

#include <array>

namespace morv {
namespace {

using R = TextRule;
using Table = std::array<sSynthParamInfo, kSynthParamCount>;

// Menu numbers of the editor.
constexpr int16_t kMenuModuleInput = 220;
// Shared by the matrix sources and ids 2410 to 2417, so a change here moves both to another menu.
constexpr int16_t kMenuModSource = 152;
constexpr int16_t kMenuOscWave = 200;
constexpr int16_t kMenuFilterType = 210;
constexpr int16_t kMenuFormantType = 211;
constexpr int16_t kMenuLfoWave = 153;
constexpr int16_t kMenuLfoSync = 154;
constexpr int16_t kMenuTerrainType = 156;
constexpr int16_t kMenuShaper = 151;
constexpr int16_t kMenuVoiceMode = 109;
constexpr int16_t kMenuUnison = 322;

// Returns a complete entry, so assigning it to an id replaces every field already there. Fields
// without a parameter here, such as returnsOne, go back to their defaults and have to be set after
// the assignment.
constexpr sSynthParamInfo info(const char* label, float reset, R text, uint8_t arg = 0, int16_t menu = 0) {
    sSynthParamInfo i;
    i.label = label;
    i.reset = reset;
    i.text = text;
    i.arg = arg;
    i.menu = menu;
    return i;
}

constexpr void pitchAndGlide(Table& t) {
    t[148] = info("PITCH", 0.5f, R::Note);
    t[149] = info("FINE", 0.5f, R::MasterFine);
    t[146] = info("BEND", 0.0f, R::BendRange);
    t[145] = info("PORTA", 0.0f, R::Time);
    t[260] = info("", 0.0f, R::KeySync);
}

// Ids of one classic oscillator; ids that do not exist for it are 0.
struct OscIds {
    uint8_t osc;
    // Only phase is tested for 0. A 0 in another of these fields would overwrite entry 0 of the
    // table.
    int phase, fma, pfollow, coarse, fine, wave, ratio, ratioFine;
    bool fmText;
};

// The pitch, fine, wave and ratio-fine entries carry the oscillator number as their rule's
// argument, since the three oscillators share those rules. The remaining rules get no argument and
// cannot tell the oscillators apart.
constexpr void classicOscillator(Table& t, const OscIds& o) {
    if (o.phase) t[o.phase] = info("PHASE", 0.5f, R::Phase);
    t[o.fma] = info(o.fmText ? "FM IDX" : "", 0.0f, o.fmText ? R::Fm : R::Default);
    t[o.pfollow] = info("", 1.0f, R::Default);
    t[o.coarse] = info("PITCH", 0.5f, R::OscPitch, o.osc);
    t[o.fine] = info("FINE", 0.5f, R::OscFine, o.osc);
    t[o.wave] = info("", 0.0f, R::OscWave, o.osc, kMenuOscWave);
    t[o.ratio] = info("RATIO", 0.0f, R::Ratio);
    t[o.ratioFine] = info("FINE", 0.0f, R::RatioFine, o.osc);
}

constexpr void oscillators(Table& t) {
    classicOscillator(t, {kOsc1, 1, 2, 151, 153, 154, 155, 261, 262, false});
    classicOscillator(t, {kOsc2, 3, 4, 159, 161, 162, 163, 263, 264, true});
    classicOscillator(t, {kOsc3, 0, 6, 168, 170, 171, 172, 265, 266, true});
    t[357] = info("SPREAD", 0.0f, R::Default);
    t[5] = info("", 0.5f, R::Default);  // stored only: oscillator 3 has no phase of its own

    // Wavetable oscillator 2 repeats oscillator 1's ids 20 higher.
    for (int w = 0; w < 2; ++w) {
        // Blocks start at 2420 and 2440, so the second oscillator's PITCH is 2446. Offset 10 (2430
        // and 2450) is left to moduleInputs.
        const int b = 2420 + 20 * w;
        const uint8_t osc = w == 0 ? kWT1 : kWT2;
        t[b + 0] = info("PHASE", 0.5f, R::Phase);
        t[b + 1] = info("FM IDX", 0.0f, R::Fm);
        t[b + 2] = info("TBL POS", 0.5f, R::Default);
        t[b + 4] = info("", 1.0f, R::Default);
        t[b + 6] = info("PITCH", 0.5f, R::OscPitch, osc);
        t[b + 7] = info("FINE", 0.5f, R::OscFine, osc);
        t[b + 11] = info("RATIO", 0.0f, R::Ratio);
        t[b + 12] = info("FINE", 0.0f, R::RatioFine, osc);
    }
}

constexpr void mixerShaperWaveguide(Table& t) {
    constexpr const char* kMixLabels[] = {"MIX 1", "MIX 2", "MIX 3", "MIX 4", "MIX 5"};
    for (int i = 0; i < 5; ++i) t[7 + i] = info(kMixLabels[i], 0.5f, R::Pct);
    t[15] = info("INPUT", 0.5f, R::Pct);
    t[182] = info("", 0.0f, R::Default, 0, kMenuShaper);

    t[12] = info("LEVEL", 1.0f, R::Pct);
    t[13] = info("CUTOFF", 0.0f, R::WaveguideCutoff);
    t[14] = info("FEEDBACK", 0.5f, R::Bipolar);
    t[59] = info("SPREAD", 0.0f, R::Default);
    t[180] = info("PITCH", 0.5f, R::Note);
    t[181] = info("FINE", 0.5f, R::FineTune);
}

constexpr void filters(Table& t) {
    for (int f = 0; f < 2; ++f) {
        const int d = 16 * f;  // filter 2's ids are 16 higher, its type and tracking 4 higher
        t[16 + d] = info("CUTOFF", 0.5f, R::Freq);
        t[17 + d] = info("RESON", 0.0f, R::Resonance);
        t[18 + d] = info("DRIVE", 0.25f, R::Drive);
        t[19 + d] = info("SHIFT", 0.0f, R::Pct3);  // the label follows the filter type
        t[229 + 4 * f] = info("", 0.0f, R::FilterType, static_cast<uint8_t>(f), kMenuFilterType);
        t[230 + 4 * f] = info("TRACK", 0.5f, R::Track);
    }

    // The band level's 0 dB point (0.7142857): 70 x - 50 = 0 exactly, so the reset shows +0 dB.
    constexpr float kZeroDbLevel = 50.0f / 70.0f;
    // Only the array of pointers is local. The string literals live as long as the program, so the
    // labels stay valid in the finished table.
    constexpr const char* kFreq[] = {"FREQU 1", "FREQU 2", "FREQU 3"};
    constexpr const char* kReson[] = {"RESON 1", "RESON 2", "RESON 3"};
    constexpr const char* kLevel[] = {"LEVEL 1", "LEVEL 2", "LEVEL 3"};
    for (int band = 0; band < 3; ++band) {
        // Three ids per band: band 0 takes 22 to 24, band 1 25 to 27 and band 2 28 to 30, which
        // ends just before DEPTH at 31.
        t[22 + 3 * band] = info(kFreq[band], 0.5f, R::Freq);
        t[23 + 3 * band] = info(kReson[band], 0.5f, R::Default);
        t[24 + 3 * band] = info(kLevel[band], kZeroDbLevel, R::FormantLevel);
    }
    t[31] = info("DEPTH", 1.0f, R::FormantDepth);
    t[327] = info("", 0.0f, R::FormantType, 0, kMenuFormantType);

    t[361] = info("CUTOFF", 0.0f, R::Default);
    t[362] = info("RESON", 0.0f, R::Default);
    t[363] = info("MORPH", 0.0f, R::Default);
    // Ids 364 and 365 share rule and menu; only the argument, 0 or 1, tells them apart.
    t[364] = info("", 0.0f, R::TerrainType, 0, kMenuTerrainType);
    t[365] = info("", 0.0f, R::TerrainType, 1, kMenuTerrainType);
}

constexpr void amplifierAndSpectral(Table& t) {
    t[20] = info("VOLUME", 0.5f, R::Volume);
    t[21] = info("PAN", 0.5f, R::Pan);
    t[60] = info("BLEND", 0.0f, R::Bipolar);
    t[62] = info("DRIVE", 0.0f, R::Overdrive);

    t[324] = info("PITCH", 0.5f, R::Note);
    t[63] = info("CUTOFF", 1.0f, R::Default);
    t[58] = info("SPEC B", 0.0f, R::Default);
    t[61] = info("MORPH A\u21D4B", 0.0f, R::Default);
    t[64] = info("DETUNE", 0.0f, R::Default);
    t[329] = info("SINE RASTER", 0.0f, R::SineRaster);
}

constexpr void modulators(Table& t) {
    constexpr const char* kLevel[] = {"LFO 1 level", "LFO 2 level", "LFO 3 level", "LFO 4 level"};
    constexpr const char* kRate[] = {"LFO 1 rate", "LFO 2 rate", "LFO 3 rate", "LFO 4 rate"};
    for (int n = 0; n < 4; ++n) {
        // Four ids per LFO: LFO 3 (n = 2) starts at 221, so its rate is 223 and its sync 224.
        const int b = 213 + 4 * n;
        const uint8_t lfo = static_cast<uint8_t>(n);
        t[b + 0] = info("", 0.0f, R::LfoWave, lfo, kMenuLfoWave);
        t[b + 1] = info(kLevel[n], 0.0f, R::Default);
        t[b + 2] = info(kRate[n], 0.5f, R::LfoRate, lfo);
        t[b + 3] = info("", 0.0f, R::LfoSync, lfo, kMenuLfoSync);
    }

    constexpr const char* kAdsr[4][5] = {
        {"ADSR 1 Delay", "ADSR 1 Attack", "ADSR 1 Decay", "ADSR 1 Sustain", "ADSR 1 Release"},
        {"ADSR 2 Delay", "ADSR 2 Attack", "ADSR 2 Decay", "ADSR 2 Sustain", "ADSR 2 Release"},
        {"ADSR 3 Delay", "ADSR 3 Attack", "ADSR 3 Decay", "ADSR 3 Sustain", "ADSR 3 Release"},
        {"ADSR 4 Delay", "ADSR 4 Attack", "ADSR 4 Decay", "ADSR 4 Sustain", "ADSR 4 Release"},
    };
    for (int n = 0; n < 4; ++n) {
        // Envelopes are seven ids apart but fill only the first five, in the order of the label
        // columns. ADSR 2 takes 192 to 196, while 197 and 198 keep default entries.
        const int b = 185 + 7 * n;
        t[b + 0] = info(kAdsr[n][0], 0.0f, R::Time);
        t[b + 1] = info(kAdsr[n][1], 0.0f, R::Time);
        t[b + 2] = info(kAdsr[n][2], 0.0f, R::Time);
        // Sustain is a level, not a duration, hence a percentage rule between the time rules.
        t[b + 3] = info(kAdsr[n][3], 0.0f, R::Pct3);
        t[b + 4] = info(kAdsr[n][4], 0.0f, R::Time);
    }
    t[338] = info("Envelope Times", 0.5f, R::EnvelopeTimes);
}

constexpr void voiceAndPatch(Table& t) {
    t[344] = info("# Voices", 0.0f, R::VoiceMode, 0, kMenuVoiceMode);
    t[340] = info("", 0.0f, R::Unison, 0, kMenuUnison);
    t[341] = info("RND Spread", 0.0f, R::UnisonSpread);
    t[2311] = info("VINTAGE", 0.0f, R::Default);

    constexpr const char* kPatch[] = {"PITCH", "MODEL",      "TIMBRE", "HARMONIC",  "MORPH",
                                      "DECAY", "LPG COLOUR", "FM MOD", "MORPH MOD", "TIMBRE_MOD"};
    for (int k = 0; k < 10; ++k) t[2400 + k] = info(kPatch[k], 0.0f, R::MoscField, static_cast<uint8_t>(k));
    // Has to follow the loop, which would put MoscField back. Only the rule changes; the label
    // MODEL and argument 1 remain.
    t[2401].text = R::MoscEngine;
    for (int k = 0; k < 8; ++k) {
        t[2410 + k] = info("", 0.0f, R::MoscSource, static_cast<uint8_t>(k), kMenuModSource);
    }
}

constexpr void moduleInputs(Table& t) {
    constexpr int kInputs[] = {237, 238, 239, 240, 241, 242, 243, 244, 245, 246,  248,
                               250, 253, 254, 255, 256, 257, 339, 384, 385, 2430, 2450};
    for (int id : kInputs) t[id] = info("", 0.0f, R::ModuleInput, 0, kMenuModuleInput);
    // 247 and 249 are stored and walk the graph, but no module reads them: default text, no menu.
}

// A slot's amount, source and destination lie 200 ids apart: slot 5 is 2505, 2705 and 2905. The
// last slot, 103, reaches id 3003, so the table needs at least 3004 entries.
constexpr void matrix(Table& t) {
    for (int i = 0; i < 104; ++i) {
        t[2500 + i] = info("", 0.5f, R::MatrixAmount);
        t[2700 + i] = info("", 0.0f, R::MatrixSource, 0, kMenuModSource);
        t[2900 + i] = info("", 0.0f, R::Default);
        // Comes after the three info() assignments, which would otherwise clear the flag.
        t[2500 + i].returnsOne = t[2700 + i].returnsOne = t[2900 + i].returnsOne = true;
    }
}

// Changes the reset value alone; no other function here fills ids 36 to 55, so label, rule and
// menu stay at their defaults.
constexpr void storedOnlyWithMidReset(Table& t) {
    for (int id = 36; id <= 55; ++id) t[id].reset = 0.5f;
}

// Sets one flag and leaves the rest of each entry as it is. Some ids, such as 56, 57 and 296, are
// filled nowhere else and are default entries apart from this flag.
constexpr void handledIds(Table& t) {
    constexpr int kReturnOne[] = {20,  21,  56,  57,  145, 146, 148, 149, 213, 216, 217,
                                  220, 221, 224, 225, 228, 260, 267, 268, 296, 338, 344};
    for (int id : kReturnOne) t[id].returnsOne = true;
}

// handledIds has to stay behind every function that assigns through info(): if voiceAndPatch ran
// after it, for example, id 344 would lose its returnsOne. A new section belongs before the last
// two calls.
constexpr Table buildTable() {
    Table t{};
    pitchAndGlide(t);
    oscillators(t);
    mixerShaperWaveguide(t);
    filters(t);
    amplifierAndSpectral(t);
    modulators(t);
    voiceAndPatch(t);
    moduleInputs(t);
    matrix(t);
    storedOnlyWithMidReset(t);
    handledIds(t);
    return t;
}

// Being constexpr, this forces the build into compilation, where an id outside the table is a
// compile error rather than a stray write.
constexpr Table kSynthParams = buildTable();
constexpr sSynthParamInfo kNoRule{};

}  // namespace

// Accepts any int: a negative key or one past the end yields kNoRule, whose contents equal those
// of an unfilled id, so callers cannot tell the two apart by the fields. The reference points to
// static data and stays valid for the whole run.
const sSynthParamInfo& synthParamInfo(int key) {
    return key >= 0 && key < kSynthParamCount ? kSynthParams[key] : kNoRule;
}

}  // namespace morv
