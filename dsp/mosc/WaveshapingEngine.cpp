/*
 * Shapes a slope wave through a pair of blended lookup tables and then a wavefolder to make out,
 * while aux blends a sine with a second fold of the same shaped signal. Both buffers first hold
 * the raw oscillators and are then rewritten in place, sample by sample. The shaping amounts ramp
 * from the previous block's values, and ComputeTargets reduces them as the note rises to limit
 * harmonics.
 */
#include "dsp/mosc/WaveshapingEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ShapingTables.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {
namespace {

// Linear read of a 257-entry shaper at index 1..255 (integer part modulo 256), scaled to +-1.
float ReadShaper(const int16_t* table, float index) {
    const int whole = static_cast<int>(index);
    const float t = index - static_cast<float>(whole);
    // The mask keeps i at 255 or less, so i + 1 reaches at most the last of the 257 entries.
    const int i = whole & 255;
    return (static_cast<float>(table[i]) + (static_cast<float>(table[i + 1]) - table[i]) * t) * (1.0f / 32768.0f);
}

}  // namespace

void WaveshapingEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    slope_.Init();
    triangle_.Init();
    previous_shape_ = previous_wavefolder_gain_ = previous_overtone_gain_ = 0.0f;
    lookup_table_i16_table();
    lut_fold();
}

WaveshapingEngine::Targets WaveshapingEngine::ComputeTargets(float f, float harmonics, float timbre, float morph) {
    const float e = 3.0f + 5.0f * std::fabs(morph - 0.5f);
    // k is 1 while f * e is below 0.03125 and reaches 0 at 0.5, pulling the shape back to its
    // centre. With f 0.1, morph 0.5 and harmonics 1, the cubed k is about 0.078 and the shape
    // about 0.539.
    float k = Clamp(1.0f - (f * e - 0.03125f) / 0.46875f, 0.0f, 1.0f);
    k = k * k * k;
    const float g = Clamp(1.0f - (f * e * (3.0f + 10.0f * std::fabs(harmonics - 0.5f) * k) - 0.041666668f) / 0.45833334f,
                          0.0f, 1.0f);
    const float o = timbre * (2.0f - timbre);
    // The fold gain peaks at 0.49, so a full-scale value of +-1 maps to 0.01 to 0.99 of the fold
    // table. The overtone curve rises early: timbre 0.5 gives 0.9375.
    return {0.5f + (harmonics - 0.5f) * k, 0.03f + 0.46f * timbre * g * g * g, o * (2.0f - o)};
}

void WaveshapingEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                               bool* /*already_enveloped*/) {
    const float f = NoteToFrequency(parameters.note);
    slope_.Render(f, 0.5f + 0.45f * parameters.morph, out, size);
    triangle_.Render(f, 0.5f, aux, size);

    const Targets targets = ComputeTargets(f, parameters.harmonics, parameters.timbre, parameters.morph);
    BlockRamp shape(&previous_shape_, targets.shape, size);
    BlockRamp folder_gain(&previous_wavefolder_gain_, targets.wavefolder_gain, size);
    BlockRamp overtone_gain(&previous_overtone_gain_, targets.overtone_gain, size);
    const int16_t* const* shapers = lookup_table_i16_table();
    const float* fold = lut_fold();
    const float* fold_2 = lut_fold_2();
    for (size_t i = 0; i < size; ++i) {
        // Staying just below 4 leaves table + 1 as a valid index at shape 1.
        const float x = shape.Next() * 3.9999f;
        const int table = static_cast<int>(x);
        const float blend = x - static_cast<float>(table);
        // Maps -1..1 to 1..255, the range ReadShaper expects.
        const float index = out[i] * 127.0f + 128.0f;
        const float a = ReadShaper(shapers[table], index);
        const float b = ReadShaper(shapers[table + 1], index);
        const float value = a + (b - a) * blend;

        // The folders hold 516 entries; the clamp only matters for overshoots past full scale.
        const float y = Clamp((value * folder_gain.Next() + 0.5f) * 512.0f, 0.0f, 512.0f);
        // Bends the triangle into an inverted sine: 1 becomes Sine(0.75) = -1. The second fold is
        // negated as well before the blend.
        const float s = Sine(0.5f + aux[i] * 0.25f);
        out[i] = InterpolateHermite(fold, y);
        aux[i] = s + (-InterpolateHermite(fold_2, y) - s) * overtone_gain.Next();
    }
}

}  // namespace mosc
