/*
 * Supplies the two metallic sources and the engine that runs both hi-hats on the same trigger,
 * pitch and control values. The hats render one after the other because they share two scratch
 * buffers and one random generator; nothing in the scratch buffers has to survive between them.
 */
#include "dsp/mosc/HiHatEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"

namespace mosc {

// ---------------------------------------------------------------- metallic noises

void SquareNoise::Init() {
    for (uint32_t& p : phase_) p = 0;
}

void SquareNoise::Render(float f0, float* /*temp_1*/, float* /*temp_2*/, float* out, size_t size) {
    static constexpr float kRatios[6] = {1.0f, 1.304f, 1.466f, 1.787f, 1.932f, 2.536f};
    uint32_t increment[6];
    for (int k = 0; k < 6; ++k) {
        // Below 0.5 cycles per sample, the product with 2^32 fits the 32-bit increment, and
        // unsigned overflow of the phase is the wrap at the end of a cycle.
        const float f = std::min(f0 * kRatios[k], 0.499f);
        increment[k] = static_cast<uint32_t>(f * 4294967296.0f);
    }
    for (size_t i = 0; i < size; ++i) {
        int high = 0;
        for (int k = 0; k < 6; ++k) {
            phase_[k] += increment[k];
            high += static_cast<int>(phase_[k] >> 31);
        }
        // The count of high squares, 0 to 6, maps to -1 .. 0.98, with three high landing at -0.01.
        out[i] = 0.33f * static_cast<float>(high) - 1.0f;
    }
}

void RingModNoise::Init() {
    for (Oscillator& o : oscillator_) o.Init();
}

void RingModNoise::Render(float f0, float* temp_1, float* temp_2, float* out, size_t size) {
    // Three pairs tuned for 200 Hz x 7,530 Hz, 510 x 8,075 and 730 x 10,500 at 48 kHz, pulled
    // down together for low notes.
    static constexpr float kPairs[3][2] = {
        {0.004166667f, 0.156875f}, {0.010625f, 0.16822916f}, {0.015208334f, 0.21875f}};
    // Approaches 1 for high notes, so the pairs never exceed the listed tuning; at f0 = 0.01 it is
    // 0.5 and each pair sits an octave lower.
    const float k = f0 / (f0 + 0.01f);
    std::fill(out, out + size, 0.0f);
    for (int pair = 0; pair < 3; ++pair) {
        oscillator_[2 * pair].Render<OscillatorShape::kSquare>(kPairs[pair][0] * k, 0.5f, temp_1, size);
        oscillator_[2 * pair + 1].Render<OscillatorShape::kSaw>(kPairs[pair][1] * k, 0.5f, temp_2, size);
        // temp_1, temp_2 and out must be separate buffers, since out accumulates while the other
        // two are rewritten for each pair.
        for (size_t i = 0; i < size; ++i) out[i] += temp_1[i] * temp_2[i];
    }
}

// ---------------------------------------------------------------- engine

void HiHatEngine::Init(dspkit::BufferAllocator* allocator) {
    hi_hat_1_.Init();
    hi_hat_2_.Init();
    for (int i = 0; i < 2; ++i) {
        temp_buffer_[i] = allocator->Allocate<float>(kMaxBlockSize);
        // Without allocator memory the engine uses its own arrays, so Render needs no null check;
        // either way a block may hold at most kMaxBlockSize samples.
        if (!temp_buffer_[i]) temp_buffer_[i] = fallback_buffer_[i];
    }
}

void HiHatEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                         bool* /*already_enveloped*/) {
    const bool sustain = parameters.trigger & kTriggerUnpatched;
    const bool trigger = parameters.trigger & kTriggerRisingEdge;
    const float f0 = NoteToFrequency(parameters.note);
    hi_hat_1_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph, parameters.harmonics,
                     temp_buffer_[0], temp_buffer_[1], out, size, random());
    hi_hat_2_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph, parameters.harmonics,
                     temp_buffer_[0], temp_buffer_[1], aux, size, random());
}

}  // namespace mosc
