#pragma once
// The wave presets of the spectrum editor's partial pages: 65 rows of partial levels, each
// computed from the rule of its waveform (sawtooth, square, formants, vowels, slopes ...).
//
// A row holds 81 levels 0..1: value j is the level of harmonic group j + 1 (values 79 and 80
// are not used). A group's level is its mean harmonic amplitude in decibels against the
// loudest group, 0 dB at 1 and -100 dB at 0.
#include <array>

namespace spectrum_presets {

inline constexpr int kWavePresets = 65;
inline constexpr int kRowValues = 81;
inline constexpr int kSine = 4;
inline constexpr int kImpulse = 64;
inline constexpr float kImpulseLevel = 0.88f;

using WavePresetRow = std::array<float, kRowValues>;
using WavePresetTable = std::array<WavePresetRow, kWavePresets>;

// The amplitude of harmonic k (1..256) in preset row `row`; 0 where the rule gives none.
// Rows 4 ("Sine") and 64 ("Impulse") are written directly and have no amplitudes.
double amplitudeOf(int row, int k);

// Every row, levels held to 0..1.
WavePresetTable computeWavePresets();

}  // namespace spectrum_presets
