/*
 * Turns harmonics into a position c and picks the sound source from it. Up to 2, two synths are
 * rendered and crossfaded, one of them the SAM model; above 2 the LPC controller renders alone,
 * with a word bank chosen through a quantizer. Init must run before Render, since it also provides
 * the scratch buffers.
 */
#include "dsp/mosc/SpeechEngine.h"

#include <algorithm>

#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/SpeechWordBanks.h"

namespace mosc {

void SpeechEngine::Init(dspkit::BufferAllocator* allocator) {
    word_bank_quantizer_.Init();
    naive_speech_synth_.Init();
    sam_speech_synth_.Init();
    lpc_speech_synth_word_bank_.Init(word_banks_, kNumWordBanks, allocator);
    lpc_speech_synth_controller_.Init(&lpc_speech_synth_word_bank_);
    // When the allocator has no room, the engine's own array steps in, so Render needs no null
    // check. Both kinds hold kMaxBlockSize floats, which size must not exceed.
    for (int i = 0; i < 2; ++i) {
        temp_buffer_[i] = allocator->Allocate<float>(kMaxBlockSize);
        if (!temp_buffer_[i]) temp_buffer_[i] = fallback_buffer_[i];
    }
    prosody_amount_ = 0.0f;
    speed_ = 1.0f;
}

void SpeechEngine::Reset() { lpc_speech_synth_word_bank_.Reset(); }

void SpeechEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                          bool* already_enveloped) {
    const float f0 = NoteToFrequency(parameters.note);
    const float c = 6.0f * parameters.harmonics;
    const bool edge = parameters.trigger & kTriggerRisingEdge;
    const bool unpatched = parameters.trigger & kTriggerUnpatched;
    // The plainer synths click only on a lone edge, not on one flagged as free running.
    const bool click = parameters.trigger == kTriggerRisingEdge;

    if (c <= 2.0f) {
        if (already_enveloped) *already_enveloped = false;
        float blend;
        if (c <= 1.0f) {
            naive_speech_synth_.Render(click, f0, parameters.morph, parameters.timbre, temp_buffer_[0], aux, out, size);
            blend = c;
        } else {
            lpc_speech_synth_controller_.Render(unpatched, edge, -1, f0, 0.0f, 0.0f, parameters.morph,
                                                parameters.timbre, 1.0f, aux, out, size, random());
            blend = 2.0f - c;
        }
        // Has to follow the naive synth, which is lent temp_buffer_[0] too. blend is this synth's
        // share: 1 at c = 1, falling to 0 at c = 0 and c = 2.
        sam_speech_synth_.Render(click, f0, parameters.morph, parameters.timbre, temp_buffer_[0], temp_buffer_[1], size);
        blend = SmoothStep(SmoothStep(blend));
        for (size_t i = 0; i < size; ++i) {
            aux[i] += (temp_buffer_[0][i] - aux[i]) * blend;
            out[i] += (temp_buffer_[1][i] - out[i]) * blend;
        }
        return;
    }

    // Maps c from 2 to 6 onto 0 to 5.5. Blocks at or below 2 skip this call, so the quantizer
    // keeps its last step.
    const int step = word_bank_quantizer_.Process(1.375f * (c - 2.0f), kNumWordBanks + 1);
    if (already_enveloped) *already_enveloped = step > 0 && !unpatched;
    // Accent is applied here just for the blocks reported as already enveloped.
    const float gain = step < 1 || unpatched ? 1.0f : parameters.accent;
    lpc_speech_synth_controller_.Render(unpatched, edge, step - 1, f0, prosody_amount_, speed_, parameters.morph,
                                        parameters.timbre, gain, aux, out, size, random());
}

}  // namespace mosc
