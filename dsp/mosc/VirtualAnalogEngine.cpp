/*
 * Renders four oscillators from one note and mixes them in two passes. The first pass uses out as
 * scratch to form aux as half the difference of the detuned and undetuned synced voices; the
 * second overwrites out with the variable sawtooth and blends in the synced pulse from the
 * temporary buffer. Harmonics detunes, timbre drives sync, and morph sets shapes and widths.
 */
#include "dsp/mosc/VirtualAnalogEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"

namespace mosc {
namespace {
constexpr float kIntervals[5] = {0.0f, 7.01f, 12.01f, 19.01f, 24.01f};
}

void VirtualAnalogEngine::Init(dspkit::BufferAllocator* allocator) {
    primary_.Init();
    auxiliary_.Init();
    sync_.Init();
    variable_saw_.Init();
    auxiliary_amount_ = 0.0f;
    xmod_amount_ = 0.0f;
    temp_buffer_ = allocator->Allocate<float>(kMaxBlockSize);
    // The member array has the same length, so Render has a buffer even when the allocation yields
    // null.
    if (!temp_buffer_) temp_buffer_ = fallback_buffer_;
}

float VirtualAnalogEngine::ComputeDetuning(float harmonics) {
    const float a = Clamp(2.05f * harmonics - 1.025f, -1.0f, 1.0f);
    // The factor just under 4 keeps i at 3 or less, so i + 1 stays inside the table.
    const float x = std::fabs(a) * 3.9999f;
    const int i = static_cast<int>(x);
    float r = x - static_cast<float>(i);
    // Smoothing twice flattens the curve around each interval: harmonics 0.75 gives x of about
    // 2.05, and the result rests at about 12.01.
    r = SmoothStep(SmoothStep(r));
    const float interval = kIntervals[i] + (kIntervals[i + 1] - kIntervals[i]) * r;
    return a < 0.0f ? -interval : interval;
}

void VirtualAnalogEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                                 bool* /*already_enveloped*/) {
    const float note = parameters.note;
    const float timbre = parameters.timbre;
    const float morph = parameters.morph;
    const float detuning = ComputeDetuning(parameters.harmonics);
    const float sync_interval = 48.0f * timbre * timbre;

    const float f = NoteToFrequency(note);
    const float fa = NoteToFrequency(note + detuning);
    const float fs = NoteToFrequency(note + sync_interval);
    const float fsa = NoteToFrequency(note + detuning + sync_interval);

    const float shape = Clamp(1.5f * morph, 0.0f, 1.0f);
    const float pw = Clamp(0.5f + 1.46f * (morph - 0.66f), 0.5f, 0.995f);
    primary_.Render(f, fs, pw, shape, out, size);
    auxiliary_.Render(fa, fsa, pw, shape, aux, size);
    // Must come before the sawtooth is rendered, which replaces the contents of out.
    for (size_t i = 0; i < size; ++i) aux[i] = (aux[i] - out[i]) * 0.5f;

    // No sync up to timbre 0.5, then a square law: 12 semitones at 0.75 and 48 at 1.
    const float sync_up = timbre < 0.5f ? 0.0f : 4.0f * (timbre - 0.5f) * (timbre - 0.5f) * 48.0f;
    sync_.Render(f, NoteToFrequency(note + sync_up), Clamp(1.3f * timbre - 0.15f, 0.005f, 0.5f), 1.0f,
                 temp_buffer_, size);

    const float saw_width = Clamp(1.1f * (morph < 0.5f ? morph + 0.5f : 1.0f - 2.0f * (morph - 0.5f)), 0.005f, 1.0f);
    variable_saw_.Render(fa, saw_width, Clamp(10.0f - 21.0f * morph, 0.0f, 1.0f), out, size);

    const float a = std::min(8.0f * timbre, 1.0f);
    const float b = Clamp(8.0f * (1.0f - morph), 0.02f, 1.0f);
    // Scales the larger amount to 1. The 0.02 floor on b prevents a division by zero: at timbre 0
    // and morph 1, n is 50 and the sawtooth still gets its full 0.5.
    const float n = 1.0f / std::max(a, b);
    BlockRamp auxiliary_amount(&auxiliary_amount_, 0.3f * a * n, size);
    BlockRamp xmod_amount(&xmod_amount_, 0.5f * b * n, size);
    for (size_t i = 0; i < size; ++i) {
        const float xmod = xmod_amount.Next();
        out[i] = out[i] * xmod + temp_buffer_[i] * auxiliary_amount.Next();
    }
}

}  // namespace mosc
