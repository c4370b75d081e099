/*
 * Sings vowels by sending one pulse train through five band-passes in parallel. Render first makes
 * the excitation from a differenced sawtooth, then looks up each formant's note and level between
 * neighbouring phonemes and registers, and sums the filtered results. Filter settings are fixed
 * for a block while oscillator, smoothing and filter states carry on into the next, so Init must
 * come before the first Render. The excitation and output buffers must be distinct, as the output
 * is cleared before the excitation is read.
 */
#include "dsp/mosc/NaiveSpeechSynth.h"

#include <algorithm>
#include <cmath>

namespace mosc {
namespace {

struct Formant {
    uint8_t note;       // semitones, 33 = 55 Hz at 48 kHz
    uint8_t amplitude;  // /256
};

// [phoneme][register][formant]
constexpr Formant kPhonemes[5][5][5] = {
    {{{74, 255}, {83, 114}, {97, 90}, {98, 90}, {100, 25}},
     {{75, 255}, {84, 128}, {100, 114}, {101, 101}, {103, 20}},
     {{76, 255}, {85, 128}, {100, 18}, {102, 16}, {104, 3}},
     {{79, 255}, {85, 161}, {101, 25}, {104, 4}, {110, 0}},
     {{79, 255}, {85, 128}, {101, 6}, {106, 25}, {110, 0}}},
    {{{67, 255}, {91, 64}, {98, 90}, {101, 64}, {102, 32}},
     {{67, 255}, {92, 51}, {99, 64}, {103, 51}, {105, 25}},
     {{69, 255}, {93, 51}, {100, 32}, {102, 25}, {103, 25}},
     {{67, 255}, {91, 16}, {100, 8}, {103, 4}, {110, 0}},
     {{65, 255}, {95, 25}, {101, 45}, {105, 2}, {110, 0}}},
    {{{59, 255}, {92, 8}, {99, 40}, {102, 20}, {104, 10}},
     {{61, 255}, {94, 45}, {101, 32}, {103, 25}, {105, 8}},
     {{60, 255}, {93, 16}, {101, 16}, {104, 4}, {105, 4}},
     {{65, 255}, {92, 25}, {100, 8}, {105, 4}, {110, 0}},
     {{60, 255}, {96, 64}, {101, 12}, {106, 12}, {110, 1}}},
    {{{67, 255}, {78, 72}, {98, 22}, {99, 25}, {101, 2}},
     {{67, 255}, {79, 80}, {99, 64}, {101, 64}, {102, 12}},
     {{68, 255}, {79, 80}, {100, 12}, {102, 20}, {103, 5}},
     {{69, 255}, {79, 90}, {101, 40}, {104, 10}, {110, 0}},
     {{69, 255}, {79, 72}, {101, 20}, {106, 20}, {110, 0}}},
    {{{65, 255}, {74, 25}, {98, 6}, {100, 10}, {101, 4}},
     {{65, 255}, {74, 25}, {100, 36}, {101, 51}, {103, 12}},
     {{66, 255}, {75, 25}, {100, 18}, {102, 8}, {104, 5}},
     {{63, 255}, {77, 64}, {99, 8}, {104, 2}, {110, 0}},
     {{63, 255}, {77, 40}, {100, 4}, {106, 2}, {110, 0}}},
};

}  // namespace

void NaiveSpeechSynth::Init() {
    pulse_.Init();
    frequency_ = 0.0f;
    click_duration_ = 0;
    for (Svf& f : filter_) f.Init();
    pulse_coloration_.Init();
    // At 48 kHz this centres the colouring filter on 800 Hz.
    pulse_coloration_.set_f_q(1.0f / 60.0f, 0.5f);
    previous_pulse_ = pulse_lp_ = 0.0f;
}

void NaiveSpeechSynth::Render(bool click, float frequency, float phoneme, float vocal_register, float* temp,
                              float* excitation, float* output, size_t size) {
    if (click) click_duration_ = kClickSamples;
    // The minimum keeps the unsigned counter from wrapping below zero. A new click during an old
    // one starts the count afresh.
    click_duration_ -= std::min<uint64_t>(click_duration_, size);
    if (click_duration_ > size) frequency *= 0.5f;

    // The derivative of a sawtooth is a train of pulses, one per period; smoothed and coloured
    // it stands for the glottis.
    pulse_.Render<OscillatorShape::kSaw>(frequency, 0.5f, temp, size);
    for (size_t i = 0; i < size; ++i) {
        // The last sample is kept across blocks; otherwise each block would begin with a false
        // jump, heard as a click.
        const float d = previous_pulse_ - temp[i];
        previous_pulse_ = temp[i];
        pulse_lp_ += 0.25f * (d - pulse_lp_);
        excitation[i] = 4.0f * pulse_coloration_.BandPass(4.0f * pulse_lp_);
    }

    // Scaling by 3.999 instead of 4 keeps the whole part at 3 or less, so the neighbour at index +
    // 1 stays inside the five rows even when the control is 1.
    const float p = Clamp(phoneme, 0.0f, 1.0f) * 3.999f;
    const float r = Clamp(vocal_register, 0.0f, 1.0f) * 3.999f;
    const int pi = static_cast<int>(p), ri = static_cast<int>(r);
    const float pf = p - static_cast<float>(pi), rf = r - static_cast<float>(ri);
    std::fill(output, output + size, 0.0f);
    for (int k = 0; k < kNumFormants; ++k) {
        auto at = [&](int ph, int reg, bool note) {
            const Formant& f = kPhonemes[ph][reg][k];
            return static_cast<float>(note ? f.note : f.amplitude);
        };
        // Blends across registers first, then across phonemes. For the first formant at phoneme 0,
        // a register of 0.125 lies about halfway between notes 74 and 75 and gives about 74.5.
        auto blend = [&](bool note) {
            const float low = at(pi, ri, note) + (at(pi, ri + 1, note) - at(pi, ri, note)) * rf;
            const float high = at(pi + 1, ri, note) + (at(pi + 1, ri + 1, note) - at(pi + 1, ri, note)) * rf;
            return low + (high - low) * pf;
        };
        const float note = blend(true);
        const float amplitude = blend(false) / 256.0f;
        // The factor is 55 / 48000, so note 69 gives eight times that, 440 Hz at 48 kHz. Blending
        // notes rather than frequencies makes the formants glide in even musical steps.
        float f = 0.0011458333f * std::exp2((std::min(note, 160.0f) - 33.0f) / 12.0f);
        if (k == 0 && click_duration_) f *= 0.5f;
        // The second value is the inverse of Q, so every formant has a Q of 20 whatever its
        // frequency.
        filter_[k].set_g_r(FastTangent(std::min(f, 0.49f)), 0.05f);
        for (size_t i = 0; i < size; ++i) output[i] += amplitude * filter_[k].BandPass(excitation[i]);
    }
}

}  // namespace mosc
