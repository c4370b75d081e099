#pragma once
// Engine 7, "SPEAK": vowels from three synths of rising realism blended by harmonics (formant
// filters, locked formant oscillators, a linear-prediction lattice), then, higher up, five
// banks of spoken words. Timbre shifts the formants, morph picks the vowel or the word; aux
// carries the glottal excitation. A triggered word shapes its own envelope.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/HysteresisQuantizer.h"
#include "dsp/mosc/LpcSpeechController.h"
#include "dsp/mosc/NaiveSpeechSynth.h"
#include "dsp/mosc/SamSpeechSynth.h"

namespace mosc {

class SpeechEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    // Forgets the decoded bank, whose frames live in the shared work memory.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    const LPCSpeechSynthWordBank& word_bank() const { return lpc_speech_synth_word_bank_; }
    const LPCSpeechSynthController& lpc_controller() const { return lpc_speech_synth_controller_; }
    // 0: vowels through the controller; 1..5: word bank 0..4.
    int word_bank_step() const { return word_bank_quantizer_.quantized_value(); }

private:
    HysteresisQuantizer word_bank_quantizer_;
    NaiveSpeechSynth naive_speech_synth_;
    SAMSpeechSynth sam_speech_synth_;
    LPCSpeechSynthController lpc_speech_synth_controller_;
    LPCSpeechSynthWordBank lpc_speech_synth_word_bank_;
    float* temp_buffer_[2] = {};
    float prosody_amount_ = 0.0f;
    float speed_ = 1.0f;
    float fallback_buffer_[2][kMaxBlockSize] = {};
};

}  // namespace mosc
