/*
 * Render picks a place in the phoneme table, has InterpolatePhonemeData turn it into three sine
 * increments and levels, and runs one pulse phase that restarts those sines at each wrap. The same
 * phase yields the excitation, a band-limited saw with its low end removed. Phases, the saw's
 * pending sample and the consonant countdown persist between calls, so blocks join without a
 * break.
 */
#include "dsp/mosc/SamSpeechSynth.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {
namespace {

constexpr float kFormantAmplitude[16] = {0.03125f,  0.037563f, 0.045151f, 0.054273f, 0.065237f, 0.078415f,
                                         0.094256f, 0.113298f, 0.136186f, 0.163697f, 0.196767f, 0.236517f,
                                         0.284297f, 0.341729f, 0.410764f, 0.493745f};

struct Formant {
    uint8_t frequency;  // x 8 / 48,000 cycles per sample
    uint8_t amplitude;  // index into kFormantAmplitude
};

constexpr int kNumPhonemes = SAMSpeechSynth::kNumVowels + SAMSpeechSynth::kNumConsonants;
constexpr Formant kPhonemes[kNumPhonemes][SAMSpeechSynth::kNumFormants] = {
    {{60, 15}, {90, 13}, {200, 1}},  {{40, 13}, {114, 12}, {139, 6}}, {{33, 14}, {155, 12}, {209, 7}},
    {{22, 13}, {189, 10}, {247, 8}}, {{51, 15}, {99, 12}, {195, 1}},  {{29, 13}, {65, 8}, {180, 0}},
    {{13, 12}, {103, 3}, {182, 0}},  {{20, 15}, {114, 3}, {213, 0}},  {{13, 7}, {164, 3}, {222, 14}},
    {{13, 9}, {121, 9}, {254, 0}},   {{40, 12}, {112, 10}, {114, 5}}, {{24, 13}, {54, 8}, {157, 0}},
    {{33, 14}, {155, 12}, {166, 7}}, {{36, 14}, {83, 8}, {249, 1}},   {{40, 14}, {114, 12}, {139, 6}},
    {{13, 5}, {58, 5}, {182, 5}},    {{13, 7}, {164, 10}, {222, 14}},
};

}  // namespace

void SAMSpeechSynth::Init() {
    phase_ = frequency_ = pulse_next_sample_ = pulse_lp_ = 0.0f;
    for (uint32_t& p : formant_phase_) p = 0;
    consonant_samples_ = 0;
    consonant_index_ = 0.0f;
}

void SAMSpeechSynth::InterpolatePhonemeData(float phoneme, float formant_shift, uint32_t* formant_frequency,
                                            float* formant_amplitude) {
    phoneme = Clamp(phoneme, 0.0f, static_cast<float>(kNumPhonemes - 1));
    const int n = static_cast<int>(phoneme);
    // The last row blends with itself, so phoneme 16 reads nothing past the table.
    const int m = std::min(n + 1, kNumPhonemes - 1);
    const float t = phoneme - static_cast<float>(n);
    // Converts table units to 32-bit phase steps: 60 with no shift is 60 x 8 / 48,000 = 0.01
    // cycles, about 42.9 million. The cap below is half a cycle per sample.
    const float scale = (1.0f + 2.5f * formant_shift) * 8.0f * 4294967296.0f / 48000.0f;
    for (int k = 0; k < kNumFormants; ++k) {
        const float f = kPhonemes[n][k].frequency + (kPhonemes[m][k].frequency - kPhonemes[n][k].frequency) * t;
        formant_frequency[k] = static_cast<uint32_t>(std::min(scale * f, 2147483648.0f));
        const float a = kFormantAmplitude[kPhonemes[n][k].amplitude];
        const float b = kFormantAmplitude[kPhonemes[m][k].amplitude];
        formant_amplitude[k] = a + (b - a) * t;
    }
}

void SAMSpeechSynth::Render(bool consonant, float frequency, float vowel, float formant_shift, float* excitation,
                            float* output, size_t size) {
    frequency = std::min(frequency, 0.0625f);
    if (consonant) {
        const int index = static_cast<int>((7.0f * formant_shift + 3.0f * frequency + vowel) * 8.0f);
        // The double remainder keeps a negative index within 0..7. Shift 0.5, frequency 0.01 and
        // vowel 0.3 give 30, hence consonant 6, table row 15.
        consonant_index_ = static_cast<float>(((index % kNumConsonants) + kNumConsonants) % kNumConsonants);
        consonant_samples_ = kConsonantSamples;
    }
    // A block that would use up the countdown already plays the vowel: with blocks of 24, a
    // trigger sounds for 99 blocks, not 100. The factor 7.9999 keeps vowel 1 between rows 7 and 8,
    // short of the consonants.
    const float phoneme = consonant_samples_ > size ? consonant_index_ + kNumVowels : 7.9999f * vowel;
    consonant_samples_ -= std::min<uint64_t>(consonant_samples_, size);

    uint32_t increment[kNumFormants];
    float amplitude[kNumFormants];
    InterpolatePhonemeData(phoneme, formant_shift, increment, amplitude);

    BlockRamp f(&frequency_, frequency, size);
    float next_sample = pulse_next_sample_;
    for (size_t i = 0; i < size; ++i) {
        const float fi = f.Next();
        float this_sample = next_sample;
        next_sample = 0.0f;
        phase_ += fi;
        if (phase_ >= 1.0f) {
            phase_ -= 1.0f;
            // Fraction of a sample since the wrap: 0.995 + 0.01 leaves 0.005, so 0.5. Starting the
            // sines that far in keeps them locked to the pulse between samples.
            const float ago = fi > 0.0f ? std::min(phase_ / fi, 0.999999f) : 0.0f;
            for (int k = 0; k < kNumFormants; ++k) formant_phase_[k] = static_cast<uint32_t>(ago * increment[k]);
            // The saw falls by 1 here, so both corrections are subtracted; the one for this sample
            // is why the excitation runs a sample late.
            this_sample -= BlepThis(ago);
            next_sample -= BlepNext(ago);
        } else {
            for (int k = 0; k < kNumFormants; ++k) formant_phase_[k] += increment[k];
        }
        next_sample += phase_;

        const float pulse = this_sample - 0.5f;
        excitation[i] = pulse - pulse_lp_;
        pulse_lp_ += std::min(16.0f * fi, 1.0f) * (pulse - pulse_lp_);
        float s = 0.0f;
        for (int k = 0; k < kNumFormants; ++k) s += amplitude[k] * SineRaw(formant_phase_[k]);
        // The fade nears zero just before the wrap, which hides the jump when the sines restart.
        output[i] = s * (1.0f - phase_);
    }
    pulse_next_sample_ = next_sample;
}

}  // namespace mosc
