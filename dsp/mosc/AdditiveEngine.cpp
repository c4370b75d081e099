/*
 * Turns one set of controls into two weighted harmonic spectra and plays them through fixed banks
 * of 12 harmonics. For each block, Render derives slope and bumps, lets UpdateAmplitudes move the
 * stored amplitudes, then hands these to the oscillators. The 24 main harmonics fill two banks
 * into out, and the organ set fills a third into aux. The amplitudes persist between blocks, so a
 * control change glides in over several calls.
 */
#include "dsp/mosc/AdditiveEngine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {
namespace {

constexpr int kMainIndices[AdditiveEngine::kMainHarmonics] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

}  // namespace

const int AdditiveEngine::kOrganIndices[kOrganHarmonics] = {0, 1, 2, 3, 5, 7, 9, 11};

void AdditiveEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    for (auto& o : harmonic_oscillator_) o.Init();
    std::fill(std::begin(amplitudes_), std::end(amplitudes_), 0.0f);
}

// Indices must be distinct, or an amplitude moves twice per call, and slope must not be zero. The
// peak is placed by list position i, not by harmonic number.
void AdditiveEngine::UpdateAmplitudes(float centroid, float slope, float bumps, float* amplitudes,
                                      const int* harmonic_indices, size_t num_harmonics) {
    const float n = static_cast<float>(num_harmonics) - 1.0f;
    const float margin = (1.0f / slope - 1.0f) / (1.0f + bumps);
    const float center = centroid * (margin + n) - 0.5f * margin;
    // The small starting value keeps the division below finite while all amplitudes are still
    // zero.
    float sum = 0.001f;
    for (size_t i = 0; i < num_harmonics; ++i) {
        const float order = std::fabs(static_cast<float>(i) - center) * slope;
        const float gain = 1.0f - order;
        const float x = 4.0f * std::max(gain, 0.0f) * std::max(gain, 0.0f) * (1.0f + Sine(order * bumps + 0.25f));
        const float target = x * x * x * x;
        float& a = amplitudes[harmonic_indices[i]];
        a += 0.001f * (target - a);
        sum += a;
    }
    const float normalisation = 1.0f / sum;
    for (size_t i = 0; i < num_harmonics; ++i) amplitudes[harmonic_indices[i]] *= normalisation;
}

void AdditiveEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                            bool* /*already_enveloped*/) {
    const float f0 = NoteToFrequency(parameters.note);
    const float h = (1.0f - 0.6f * parameters.harmonics) * parameters.morph;
    const float slope = 0.01f + 1.99f * h * h * h;
    const float bumps = 16.0f * parameters.harmonics * parameters.harmonics;

    UpdateAmplitudes(parameters.timbre, slope, bumps, amplitudes_, kMainIndices, kMainHarmonics);
    harmonic_oscillator_[0].Render(1, f0, amplitudes_, out, size, true);
    harmonic_oscillator_[1].Render(kHarmonicsPerBank + 1, f0, amplitudes_ + kHarmonicsPerBank, out, size, false);

    // The organ set owns slots 24 to 35. Unlisted ones, such as 4 and 6 within the bank, keep the
    // zero from Init and stay silent.
    UpdateAmplitudes(parameters.timbre, slope, bumps, amplitudes_ + kMainHarmonics, kOrganIndices, kOrganHarmonics);
    harmonic_oscillator_[2].Render(1, f0, amplitudes_ + kMainHarmonics, aux, size, true);
}

}  // namespace mosc
