#pragma once
// Pitch conversions of the macro-oscillator engines: semitones to a frequency ratio and MIDI
// note to a frequency in cycles per sample. The engines are tuned as if the sample rate were
// 48 kHz whatever the host runs at, so note 69 is 440 Hz only at 48 kHz.
#include <cmath>

namespace dspkit {

inline constexpr int kPitchTableSize = 256;

// Entry i = 2^((i - 128) / 12): whole semitones from -128 to +127.
const float* lut_pitch_ratio_high();
// Entry i = 2^(i / 3072): 256 steps of a semitone.
const float* lut_pitch_ratio_low();

// Ratio of s semitones. s is limited to the tables' range (-128 .. just under +128); NaN
// counts as 0 semitones (ratio 1).
inline float SemitonesToRatio(float semitones) {
    float m = semitones + 128.0f;
    if (!(m >= 0.0f)) m = std::isnan(m) ? 128.0f : 0.0f;
    if (m > 255.99f) m = 255.99f;
    const int i = static_cast<int>(m);
    const int j = static_cast<int>((m - static_cast<float>(i)) * 256.0f);
    return lut_pitch_ratio_high()[i] * lut_pitch_ratio_low()[j];
}

}  // namespace dspkit

namespace mosc {

// 440 Hz at 48 kHz, in cycles per sample: the frequency of note 69.
inline constexpr float kA4Frequency = 0.00028645832f * 32.0f;

// Frequency of a MIDI note in cycles per sample (note 69: 0.0091667). Notes outside -119..136
// are limited to it; NaN plays note 9 + 0 (the tables' middle).
inline float NoteToFrequency(float note) {
    float m = note - 9.0f;
    if (std::isnan(m)) m = 0.0f;
    if (m < -128.0f) m = -128.0f;
    if (m > 127.0f) m = 127.0f;
    m += 128.0f;
    const int i = static_cast<int>(m);
    const int j = static_cast<int>((m - static_cast<float>(i)) * 256.0f);
    return dspkit::lut_pitch_ratio_high()[i] * dspkit::lut_pitch_ratio_low()[j] * 0.00028645832f;
}

}  // namespace mosc
