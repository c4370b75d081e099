// The module graph: the source numbers a module input selects, the modules and the inputs each
// one follows, and the walk that computes a part's mute mask.
#include "engine/CModuleGraph.h"

#include <array>

#include "engine/SynthConversions.h"
#include "engine/sPart.h"
#include "engine/sVoiceII.h"

namespace {

constexpr int kNone = -1;
constexpr uint32_t kWavetable1Bit = 1u << 16;
constexpr uint32_t kWavetable2Bit = 1u << 17;

// The mask bits a module clears when it is reached: the mixer's two halves share bits 5 and
// 6; the amplifier and the wavetable FM inputs (17) have none of their own; module 10 is
// never reached (bit 10 belongs to the overdrive rule).
constexpr uint32_t kModuleBits[CModuleGraph::kModules] = {
    1u << 0, 1u << 1,  1u << 2,  1u << 3,  1u << 4,  0x60u,    0u, 1u << 7, 1u << 8,  1u << 9,
    0u,      1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15, 0u, 0u,      1u << 18,
};

// The input ids each module follows (0 ends a list).
constexpr int kModuleInputs[CModuleGraph::kModules][4] = {
    {},                    // 0 oscillator 1
    {238},                 // 1 oscillator 2
    {239},                 // 2 oscillator 3
    {240, 241},            // 3 ring modulator
    {},                    // 4 noise
    {242, 243, 244},       // 5 mixer inputs 1-3
    {245, 246},            // 6 mixer inputs 4-5
    {248},                 // 7 shaper
    {253, 254},            // 8 waveguide
    {250},                 // 9 filter 1
    {},                    // 10 (none)
    {},                    // 11 sub-harmonic oscillator
    {257},                 // 12 filter 2
    {256},                 // 13 formant filter
    {},                    // 14 spectral multi-oscillator
    {237},                 // 15 terrain filter
    {255, 339, 384, 385},  // 16 amplifier: the start of the walk
    {2430, 2450},          // 17 wavetable oscillators' FM
    {},                    // 18 macro-oscillator
};

bool hasInputs(int module) {
    return kModuleInputs[module][0] != 0;
}

}  // namespace

// clang-format off
const CModuleGraph::sSource CModuleGraph::kSources[kLastSource + 1] = {
    {"", VII::cZERO_OUT, {kNone, kNone}, 0, nullptr},
    {"OSC 1", VII::cOSC1_OUT, {0, kNone}, 0, "OSC1"},
    {"OSC 2", VII::cOSC2_OUT, {1, kNone}, 0, "OSC2"},
    {"OSC 3", VII::cOSC3_OUT, {2, kNone}, 0, "OSC3"},
    {"WHITE", VII::cNOISE_OUT, {4, kNone}, 0, "NOISE"},
    {"PINK", VII::cPINKNOISE_OUT, {4, kNone}, 0, "NOISE"},
    {"RINGMOD", VII::cRM_OUT, {3, kNone}, 0, "RM"},
    {"MIXER", VII::cMIX_OUT, {5, 6}, 0, "MIXER"},
    {"SHAPER", VII::cWS1_OUT, {7, kNone}, 0, "SHAPER"},
    {"FILTER 1", VII::cFLT_OUT, {9, kNone}, 0, "FILTER"},
    {"KARPLUS", VII::cWG_OUT, {8, kNone}, 0, "WG"},
    {"SUBHARM", VII::cTR808_OUT, {11, kNone}, 0, "SUBOSC"},
    {"FORMANT", VII::cFF_OUT, {13, kNone}, 0, "FORMANT"},
    {"FILTER 2", VII::cFLT2_OUT, {12, kNone}, 0, "FILTER2"},
    {"MIX 1-3", VII::cMIX13_OUT, {5, 6}, 0, "MIXER"},
    {"MIX 4-5", VII::cMIX45_OUT, {5, 6}, 0, "MIXER"},
    {"SPEC OSC", VII::cOSC808_OUT, {14, kNone}, 0, "SPECTRUM"},
    {"MIX D", VII::cMIX_OUT_LP, {5, 6}, 0, "MIXER"},
    {"VOCAL", VII::cTERRAIN_OUT, {15, kNone}, 0, "***TERRAIN"},
    {"MIX L", VII::cMIX_OUT_HP, {5, 6}, 0, nullptr},
    {"SPEC L", VII::cOSC808_A_OUT, {14, kNone}, 0, "SPECTRUM"},
    {"SPEC R", VII::cOSC808_B_OUT, {14, kNone}, 0, "SPECTRUM"},
    {"", VII::cZERO_OUT, {kNone, kNone}, 0, nullptr},
    {"", VII::cZERO_OUT, {18, kNone}, 0, nullptr},
    {"WAVES 1", VII::cWT1_OUT, {17, kNone}, kWavetable1Bit, nullptr},
    {"WAVES 2", VII::cWT2_OUT, {17, kNone}, kWavetable2Bit, nullptr},
    {"MULTI A", VII::cMOSC_A_OUT, {18, kNone}, 0, nullptr},
    {"MULTI B", VII::cMOSC_B_OUT, {18, kNone}, 0, nullptr},
    {"", VII::cZERO_OUT, {kNone, kNone}, 0, nullptr},
    {"", VII::cZERO_OUT, {kNone, kNone}, 0, nullptr},
    {"MEG 1", VII::cMEG1_OUT, {kNone, kNone}, 0, nullptr},
    {"MEG 2", VII::cMEG2_OUT, {kNone, kNone}, 0, nullptr},
    {"MEG 3", VII::cMEG3_OUT, {kNone, kNone}, 0, nullptr},
    {"MEG 4", VII::cMEG4_OUT, {kNone, kNone}, 0, nullptr},
    {"ADSR 1", VII::cEG1_OUT, {kNone, kNone}, 0, nullptr},
    {"ADSR 2", VII::cEG2_OUT, {kNone, kNone}, 0, nullptr},
    {"ADSR 3", VII::cEG3_OUT, {kNone, kNone}, 0, nullptr},
    {"ADSR 4", VII::cEG4_OUT, {kNone, kNone}, 0, nullptr},
    {"LFO 1", VII::cLFO1_OUT, {kNone, kNone}, 0, nullptr},
    {"LFO 2", VII::cLFO2_OUT, {kNone, kNone}, 0, nullptr},
    {"LFO 3", VII::cLFO3_OUT, {kNone, kNone}, 0, nullptr},
    {"LFO 4", VII::cLFO4_OUT, {kNone, kNone}, 0, nullptr},
    {"", VII::cOSC1_OUT_L, {0, kNone}, 0, "OSC1"},
    {"", VII::cOSC1_OUT_R, {0, kNone}, 0, "OSC1"},
    {"", VII::cOSC2_OUT_L, {1, kNone}, 0, "OSC2"},
    {"", VII::cOSC2_OUT_R, {1, kNone}, 0, "OSC2"},
    {"", VII::cOSC3_OUT_L, {2, kNone}, 0, "OSC3"},
    {"", VII::cOSC3_OUT_R, {2, kNone}, 0, "OSC3"},
    {"", VII::cZERO_OUT, {kNone, kNone}, 0, nullptr},
    {"", VII::cZERO_OUT, {kNone, kNone}, 0, nullptr},
    {"FILTER 1+2", VII::cFLT12_OUT, {9, 12}, 0, nullptr},
};

namespace {

// By float index of the audio record, whether a source's output lies there; a table, as the
// voice path asks it for a part's inputs every block.
const auto kIsSourceOutput = [] {
    std::array<bool, morv::kRecordSlots<sVoiceII>> table{};
    for (const auto& source : CModuleGraph::kSources) table[source.output] = true;
    return table;
}();

}  // namespace

bool CModuleGraph::isSourceOutput(int slot) {
    return slot >= 0 && slot < static_cast<int>(kIsSourceOutput.size()) && kIsSourceOutput[slot];
}

// In the order of the diagnostic listing.
const CModuleGraph::sInput CModuleGraph::kInputs[kInputCount] = {
    {237, "Vocal Filter Input", &sPart::cTERRAIN_INP, "kTERRAIN_INP"},
    {238, "Osc2 FM Input", &sPart::cOSC2_FM_INP, "kOSC2_FM_INP"},
    {239, "Osc3 FM Input", &sPart::cOSC3_FM_INP, "kOSC3_FM_INP"},
    {240, "Ringmodulator Input 1", &sPart::cRM_1_INP, "kRM_1_INP"},
    {241, "Ringmodulator Input 2", &sPart::cRM_2_INP, "kRM_2_INP"},
    {250, "Filter 1 Input", &sPart::cFLT_INP, "kFLT_INP"},
    {255, "Main Amp Input", &sPart::cAMP_INP, "kAMP_INP"},
    {248, "Shaper Input", &sPart::cWS1_INP, "kWS1_INP"},
    {249, "VCA Input 2", &sPart::cVCA_INP2, "kVCA_INP2"},
    {253, "Karplus Input", &sPart::cWG_1_INP, "kWG_1_INP"},
    {254, "Karplus Loop Input", &sPart::cWG_2_INP, "kWG_2_INP"},
    {242, "Mixer Input 1", &sPart::cMIX_1_INP, "kMIX_1_INP"},
    {243, "Mixer Input 2", &sPart::cMIX_2_INP, "kMIX_2_INP"},
    {244, "Mixer Input 3", &sPart::cMIX_3_INP, "kMIX_3_INP"},
    {245, "Mixer Input 4", &sPart::cMIX_4_INP, "kMIX_4_INP"},
    {246, "Mixer Input 5", &sPart::cMIX_5_INP, "kMIX_5_INP"},
    {247, "VCA Input 1", &sPart::cVCA_INP1, "kVCA_INP1"},
    {257, "Filter 2 Input", &sPart::cFLT2_INP, "kFLT2_INP"},
    {256, "Formant Filter Input", &sPart::cFF_INP, "kFF_INP"},
    {339, "Blend Amp Input", &sPart::cCROSS_INP, "kCROSS_INP"},
    {384, "Direct Left Input", &sPart::cAMP_L_INP, "kAMP_L_INP"},
    {385, "Direct Right Input", &sPart::cAMP_R_INP, "kAMP_R_INP"},
    {2430, "WAVES 1 FM Input", &sPart::cWT1_FM_INP, "kWT1_FM_INP"},
    {2450, "WAVES 2 FM Input", &sPart::cWT2_FM_INP, "kWT2_FM_INP"},
};
// clang-format on

int CModuleGraph::sourceNumber(float raw) {
    return morv::conv::toInt(raw);
}

int CModuleGraph::getOutputOffset(int n) {
    return n >= 1 && n <= kLastSource ? kSources[n].output : 0;
}

const char* CModuleGraph::inputText(int n) {
    return n >= 1 && n <= kLastSource ? kSources[n].name : "";
}

const CModuleGraph::sInput* CModuleGraph::input(int id) {
    for (const sInput& in : kInputs) {
        if (in.id == id) return &in;
    }
    return nullptr;
}

uint32_t CModuleGraph::reachedMask(const float* raw) {
    uint32_t mask = 0xFFFFFFFFu;
    int depth[kModules];
    for (int& d : depth) d = -1;
    int queue[kModules];
    int head = 0, tail = 0;
    depth[kAmplifier] = 0;
    queue[tail++] = kAmplifier;

    while (head < tail) {
        const int module = queue[head++];
        for (int id : kModuleInputs[module]) {
            if (id == 0) break;
            const int n = sourceNumber(raw[id]);
            if (n < 1 || n > kLastSource) continue;
            const sSource& source = kSources[n];
            mask &= ~source.bits;
            for (int target : source.modules) {
                if (target == kNone) continue;
                mask &= ~kModuleBits[target];
                if (depth[target] >= 0) continue;
                // Breadth first, so this is the shortest chain to the target.
                depth[target] = depth[module] + 1;
                if (depth[target] <= kMaxDepth && hasInputs(target)) queue[tail++] = target;
            }
        }
    }
    return mask;
}

int32_t CModuleGraph::muteMask(const float* raw, const sPart& part, float overdriveSetting) {
    uint32_t mask = reachedMask(raw);
    const auto reached = [&mask](int bit) { return (mask & (1u << bit)) == 0; };
    const auto unmute = [&mask](int bit) { mask &= ~(1u << bit); };

    // A sub-harmonic oscillator or a synced oscillator needs oscillator 1 running.
    if (reached(11)) unmute(0);
    if (reached(1) && part.cOSC2_SYNC != 0) unmute(0);
    if (reached(2) && part.cOSC3_SYNC != 0) unmute(0);
    if (reached(16) && part.cWT1_SYNC != 0) unmute(0);
    if (reached(17) && part.cWT2_SYNC != 0) unmute(0);
    // The noise generator feeds the random LFO wave.
    constexpr int kRandomWave = 6;
    for (int32_t wave : {part.cLFO1_WAVE, part.cLFO2_WAVE, part.cLFO3_WAVE, part.cLFO4_WAVE}) {
        if (wave == kRandomWave) unmute(4);
    }
    if (overdriveSetting > 0.7f) unmute(10);
    return static_cast<int32_t>(mask);
}

void CModuleGraph::listConnections(const float* raw, std::FILE* out) {
    for (const sInput& in : kInputs) {
        const int n = sourceNumber(raw[in.id]);
        if (n < 1 || n > kLastSource || !kSources[n].listing) continue;
        std::fprintf(out, "%s -> %s\n", kSources[n].listing, in.listing);
    }
}
