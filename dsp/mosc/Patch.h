#pragma once
// The settings a part gives its macro-oscillator voices (ids 2400 to 2417), the per-voice
// modulation inputs and the per-voice output frames. The synth stores the patch with the
// sound; no render step reads any of them yet.
#include <cstdint>

namespace mosc {

struct Patch {
    float note = 0.0f;  // semitones, (value - 0.5) * 48
    float harmonics = 0.0f;
    float timbre = 0.0f;
    float morph = 0.0f;
    float frequency_modulation_amount = 0.0f;  // -1..1
    float timbre_modulation_amount = 0.0f;     // -1..1
    float morph_modulation_amount = 0.0f;      // -1..1
    int32_t engine = 0;                        // 0..15
    float decay = 0.0f;
    float lpg_colour = 0.0f;
    int32_t engine_msource = 0;
    int32_t timbre_msource = 0;
    int32_t fm_msource = 0;
    int32_t morph_msource = 0;
    int32_t harmonics_msource = 0;
    int32_t trigger_msource = 0;
    int32_t level_msource = 0;
    int32_t cvinp_msource = 0;
};

struct Modulations {
    float engine = 0.0f;
    float note = 0.0f;
    float frequency = 0.0f;
    float harmonics = 0.0f;
    float timbre = 0.0f;
    float morph = 0.0f;
    float trigger = 0.0f;
    float level = 0.0f;
    bool frequency_patched = false;
    bool timbre_patched = false;
    bool morph_patched = false;
    bool trigger_patched = false;
    bool level_patched = false;
};

struct Frame {
    int16_t out = 0;
    int16_t aux = 0;
};

}  // namespace mosc
