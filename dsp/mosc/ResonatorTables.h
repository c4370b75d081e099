#pragma once
// Tables of the resonator engines (string and modal): the stiffness curve of the modal
// structure control and the loop-delay correction for the string's damping filter.
namespace mosc {

inline constexpr int kStiffnessTableSize = 65;  // indexed by structure x 64
inline constexpr int kSvfShiftTableSize = 257;  // indexed by the damping cut-off in semitones

// From -0.0625 at entry 0, rising slowly through negative values, then steeply to 2.0 at
// entries 63 and 64.
const float* lut_stiffness();
// Entry i = 1 - atan(2^(-i / 12)) / pi: the share of the loop delay left after the damping
// filter's own delay at a cut-off i semitones above the note.
const float* lut_svf_shift();

}  // namespace mosc
