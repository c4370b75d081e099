/*
 * Sums two grainlet oscillators into out and puts a Z oscillator on aux, both pitched at the note
 * and passed through high-passes that follow it. Aux doubles as scratch space for the second
 * grainlet, which fixes the order of the steps in Render.
 */
#include "dsp/mosc/GrainEngine.h"

#include <algorithm>

#include "dsp/mosc/PitchTables.h"

namespace mosc {

void GrainEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    for (GrainletOscillator& g : grainlet_) g.Init();
    z_oscillator_.Init();
    for (OnePole& f : dc_blocker_) f.Init();
}

void GrainEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                         bool* /*already_enveloped*/) {
    const float f0 = NoteToFrequency(parameters.note);
    const float formant = NoteToFrequency(24.0f + 84.0f * parameters.timbre);
    const float ratio = dspkit::SemitonesToRatio(48.0f * parameters.harmonics - 24.0f);
    // Low notes keep the carrier shape asked for; high ones drift towards the smooth 0.33.
    const float carrier_shape = 0.33f + (parameters.morph - 0.33f) * std::max(1.0f - 24.0f * f0, 0.0f);
    float bleed = parameters.harmonics < 0.5f ? 1.0f - 2.0f * parameters.harmonics : 0.0f;
    // Bends the fall so that it starts gently: harmonics 0.25 gives 0.5, then 0.75; from 0.5 up it
    // is 0.
    bleed = bleed * (2.0f - bleed);

    grainlet_[0].Render(f0, formant, carrier_shape, bleed, out, size);
    grainlet_[1].Render(f0, formant * ratio, carrier_shape, bleed, aux, size);
    const float g = FastTangent(0.3f * f0);
    dc_blocker_[0].set_g(g);
    // The second grainlet must be added before the Z oscillator renders into aux.
    for (size_t i = 0; i < size; ++i) out[i] = dc_blocker_[0].HighPass(out[i] + aux[i]);

    z_oscillator_.Render(f0, NoteToFrequency(parameters.note + 96.0f * parameters.timbre), parameters.morph,
                         parameters.harmonics, aux, size);
    dc_blocker_[1].set_g(g);
    for (size_t i = 0; i < size; ++i) aux[i] = dc_blocker_[1].HighPass(aux[i]);
}

}  // namespace mosc
