#pragma once
// The shaping tables of the waveshaping and FM engines, computed once from their rules (or,
// where only a shape and a few values are fixed, from a smooth curve through those values).
#include <cstdint>

namespace mosc {

inline constexpr int kWsTableSize = 257;      // entry i is the input (i - 128) / 128
inline constexpr int kFoldTableSize = 516;    // entry 257 is the input 0
inline constexpr int kFmQuantizerSize = 129;  // entry i is harmonics i / 128

// The five waveshapes the waveshaping engine blends between, in its order: inverse tangent,
// inverse sine, linear, bump, double bump, and the double bump again (so that the blend of
// shape 4 with its neighbour stays inside the list).
const int16_t* const* lookup_table_i16_table();
enum WsTable { kWsInverseTan, kWsInverseSin, kWsLinear, kWsBump, kWsDoubleBump };
inline constexpr int kWsTableCount = 6;

// The wavefolders of the main and auxiliary outputs.
const float* lut_fold();
const float* lut_fold_2();

// Frequency ratio of the FM modulator in semitones, by harmonics: plateaus on musical ratios
// joined by short ramps.
const float* lut_fm_frequency_quantizer();

}  // namespace mosc
