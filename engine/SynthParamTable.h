#pragma once
// What the synth knows about each of its parameter ids besides the conversion: the label,
// the reset value of setDefault, the editor menu, how its value is shown, and whether
// setValue reports it as handled. One entry per index 0..4095 of sub number 0, generated from
// the module groups (the LFO, envelope and wavetable groups repeat with a stride).
#include <cstdint>

namespace morv {

// How an id's value text is made. Rules with an argument (which oscillator, LFO, filter ...)
// take it from sSynthParamInfo::arg.
enum class TextRule : uint8_t {
    Default,     // raw x 100, "%-3.1f %%"
    Pct,         // raw x 100, "%3.1f%%"
    Pct3,        // raw x 100, "%5.3f"
    Bipolar,     // 2 raw - 1, "%+5.2f"
    Phase,       // (raw - 0.5) x 200, "%6.2f"
    Fm,          // raw x 16, "%5.2f"
    Freq,        // 20 Hz .. 20 kHz
    Time,        // seconds on a logarithmic scale
    Note,        // semitones and note name
    OscPitch,    // arg: oscillator
    OscFine,     // arg: oscillator
    Ratio,       // "1:%2d"
    RatioFine,   // arg: oscillator
    MasterFine,  // (raw - 0.5) x 100, "%-3.0f c"
    BendRange,   // "+-%d half"
    KeySync,     // "Sync Phase" / "Free Phase"
    OscWave,     // arg: oscillator
    WaveguideCutoff,
    FineTune,      // _FineTuneText
    Resonance,     // raw, "%+5.3f"
    Drive,         // 40 raw - 10 dB
    FilterType,    // arg: filter
    Track,         // 2 raw, "%4.2f"
    FormantLevel,  // 70 raw - 50 dB
    FormantDepth,  // raw x 100, "%3.2f"
    FormantType,
    TerrainType,  // arg: row 0 or 1
    Volume,
    Pan,
    Overdrive,
    SineRaster,
    LfoWave,  // arg: LFO
    LfoRate,  // arg: LFO
    LfoSync,  // arg: LFO
    EnvelopeTimes,
    VoiceMode,
    Unison,
    UnisonSpread,
    MoscField,  // arg: patch field
    MoscEngine,
    MoscSource,  // arg: patch source field
    ModuleInput,
    MatrixAmount,
    MatrixSource,
};

struct sSynthParamInfo {
    const char* label = "";
    float reset = 0.0f;
    int16_t menu = 0;
    TextRule text = TextRule::Default;
    uint8_t arg = 0;
    bool returnsOne = false;  // setValue reports the id as handled
};

inline constexpr int kSynthParamCount = 4096;

// The entry of a synth id key (the id masked with 0xFFFFF); keys outside 0..4095 have no rule.
const sSynthParamInfo& synthParamInfo(int key);

// Oscillator numbers used as rule arguments.
enum OscNumber : uint8_t { kOsc1 = 0, kOsc2 = 1, kOsc3 = 2, kWT1 = 3, kWT2 = 4 };

}  // namespace morv
