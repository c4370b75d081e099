#pragma once
// The plainest vowel synth: a band-limited pulse train through five resonant band-passes
// whose frequencies and levels come from a table of five vowels sung in five registers.
#include <cstdint>

#include "dsp/mosc/Filters.h"
#include "dsp/mosc/Oscillator.h"

namespace mosc {

class NaiveSpeechSynth {
public:
    static constexpr int kNumFormants = 5;
    static constexpr int kNumPhonemes = 5;
    static constexpr int kNumRegisters = 5;
    static constexpr uint64_t kClickSamples = 2400;  // 50 ms

    void Init();
    // A click drops the pulse an octave and the first formant with it for 50 ms.
    void Render(bool click, float frequency, float phoneme, float vocal_register, float* temp, float* excitation,
                float* output, size_t size);

private:
    Oscillator pulse_;
    float frequency_ = 0.0f;
    uint64_t click_duration_ = 0;
    Svf filter_[kNumFormants];
    Svf pulse_coloration_;
    float previous_pulse_ = 0.0f;
    float pulse_lp_ = 0.0f;
};

}  // namespace mosc
