/*
 * Sets up sixteen engines over one shared stretch of memory and renders whichever is asked for.
 * Init builds the lookup tables, registers the engines by index and initialises each over the same
 * rewound allocator. RenderEngine depends on that setup: it clears the memory and resets the
 * engine on a change, cleans the parameters, then renders block by block. All engines share the
 * voice's random generator.
 */
#include "dsp/mosc/Voice.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/IntegratedWaves.h"
#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ResonatorTables.h"
#include "dsp/mosc/LpcSpeechSynth.h"
#include "dsp/mosc/ShapingTables.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {
namespace {

// The order must match the registration order in Init, because one index selects both the name and
// the engine.
constexpr const char* kEngineNames[kNumEngines] = {
    "VA", "WS", "FM", "GR", "ADD", "WT", "CHORD", "SPEAK", "SWARM", "NOISE", "PRTCL", "STRNG", "MODAL", "BD", "SNARE", "HIHAT",
};

// Applied before the clamps below, since std::clamp passes a NaN straight through. Infinities are
// replaced too.
float Finite(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// The tables are built on first use; building them here keeps that off the render thread.
void BuildTables() {
    dspkit::lut_pitch_ratio_high();
    dspkit::lut_pitch_ratio_low();
    lut_sine();
    lookup_table_i16_table();
    lut_fold();
    lut_fm_frequency_quantizer();
    wav_integrated_waves();
    lut_stiffness();
    lut_svf_shift();
    lut_lpc_excitation_pulse();
}

}  // namespace

// Out-of-range indices land on the ends: -1 gives "VA" and 20 gives "HIHAT".
const char* EngineName(int index) { return kEngineNames[std::clamp(index, 0, kNumEngines - 1)]; }

void Voice::Init(dspkit::BufferAllocator* allocator, uint32_t seed) {
    BuildTables();
    random_.Seed(seed);
    // Keeps the voice's own copy of the allocator, so RenderEngine can clear the memory without
    // the caller's object.
    work_memory_ = *allocator;
    engines_.Init();
    // Index order, with each engine's output gains (a negative gain marks an engine whose
    // level the voice's limiter is meant to handle) and whether it shapes its own envelope.
    engines_.RegisterInstance(&virtual_analog_engine_, 0.8f, 0.8f, false);
    engines_.RegisterInstance(&waveshaping_engine_, 0.7f, 0.6f, false);
    engines_.RegisterInstance(&fm_engine_, 0.6f, 0.6f, false);
    engines_.RegisterInstance(&grain_engine_, 0.7f, 0.6f, false);
    engines_.RegisterInstance(&additive_engine_, 0.8f, 0.8f, false);
    engines_.RegisterInstance(&wavetable_engine_, 0.6f, 0.6f, false);
    engines_.RegisterInstance(&chord_engine_, 0.8f, 0.8f, false);
    engines_.RegisterInstance(&speech_engine_, -0.7f, 0.8f, false);
    engines_.RegisterInstance(&swarm_engine_, -3.0f, 1.0f, false);
    engines_.RegisterInstance(&noise_engine_, -1.0f, -1.0f, false);
    engines_.RegisterInstance(&particle_engine_, -2.0f, 1.0f, false);
    engines_.RegisterInstance(&string_engine_, -1.0f, 0.8f, true);
    engines_.RegisterInstance(&modal_engine_, -1.0f, 0.8f, true);
    engines_.RegisterInstance(&bass_drum_engine_, 0.8f, 0.8f, true);
    engines_.RegisterInstance(&snare_drum_engine_, 0.8f, 0.8f, true);
    engines_.RegisterInstance(&hi_hat_engine_, 0.8f, 0.8f, true);

    for (int i = 0; i < engines_.size(); ++i) {
        Engine* e = engines_.get(i);
        e->set_random(&random_);
        // Rewinding before each Init makes the engines' buffers overlap. What one engine stores
        // there does not survive another engine's use.
        allocator->Free();
        e->Init(allocator);
    }

    engine_quantizer_.Init();
    // Matches no valid index, so the first render always clears the memory and resets its engine.
    previous_engine_index_ = -1;
    engine_cv_ = 0.0f;
    previous_note_ = 0.0f;
    trigger_state_ = false;
    decay_envelope_ = DecayEnvelope{};
    lpg_envelope_ = LPGEnvelope{};
    trigger_delay_.write_ptr_ = 0;
    // Points into this same object, one reason a Voice must not be copied.
    trigger_delay_.line_ = trigger_delay_line_;
    out_post_processor_.Init();
    aux_post_processor_.Init();
}

void Voice::RenderEngine(int index, const EngineParameters& parameters, float* out, float* aux, size_t size) {
    index = std::clamp(index, 0, engines_.size() - 1);
    Engine* e = engines_.get(index);
    if (!e) return;
    if (index != previous_engine_index_) {
        work_memory_.ClearMemory();
        e->Reset();
        previous_engine_index_ = index;
    }
    // A local copy, so that clearing the trigger edge below leaves the caller's parameters alone.
    EngineParameters p = parameters;
    // The note is made finite but, unlike the macros, not limited to a range.
    p.note = Finite(p.note, 0.0f);
    p.timbre = std::clamp(Finite(p.timbre, 0.0f), 0.0f, 1.0f);
    p.morph = std::clamp(Finite(p.morph, 0.0f), 0.0f, 1.0f);
    p.harmonics = std::clamp(Finite(p.harmonics, 0.0f), 0.0f, 1.0f);
    p.accent = std::clamp(Finite(p.accent, 0.0f), 0.0f, 1.0f);
    bool enveloped = e->post_processing_settings.already_enveloped;
    for (size_t done = 0; done < size; done += kMaxBlockSize) {
        // The last block takes the remainder. A size of 0 renders nothing, though an engine change
        // has already taken effect by then.
        const size_t n = std::min(kMaxBlockSize, size - done);
        e->Render(p, out + done, aux + done, n, &enveloped);
        // Only the first block of a call carries the trigger edge.
        p.trigger &= ~kTriggerRisingEdge;
    }
}

}  // namespace mosc
