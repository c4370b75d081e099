#pragma once
// A three-formant vowel synth: each formant is a sine that restarts at every glottal pulse
// and fades with the pulse's phase, so the formants stay locked to the pitch. Triggers play
// short consonant-like sounds.
#include <cstddef>
#include <cstdint>

namespace mosc {

class SAMSpeechSynth {
public:
    static constexpr int kNumFormants = 3;
    static constexpr int kNumVowels = 9;
    static constexpr int kNumConsonants = 8;
    static constexpr uint64_t kConsonantSamples = 2400;

    void Init();
    void Render(bool consonant, float frequency, float vowel, float formant_shift, float* excitation, float* output,
                size_t size);
    // Phase increments (one cycle = 2^32) and levels of the three formants at a position in
    // the phoneme table (0..16).
    static void InterpolatePhonemeData(float phoneme, float formant_shift, uint32_t* formant_frequency,
                                       float* formant_amplitude);

private:
    float phase_ = 0.0f;
    float frequency_ = 0.0f;
    float pulse_next_sample_ = 0.0f;
    float pulse_lp_ = 0.0f;
    uint32_t formant_phase_[kNumFormants] = {};
    uint64_t consonant_samples_ = 0;
    float consonant_index_ = 0.0f;
};

}  // namespace mosc
