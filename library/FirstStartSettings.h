#pragma once
// The settings both programs share, and the one rule for a first start. The app and the plugin
// both apply it before reading their settings, so whichever runs first, the shared suite ends
// up the same: a missing key gets its first-start value, a stored one is never overwritten.
namespace morv {
class SettingsSuite;

// "max_polyphony" 0 (never stored) is the first start: it becomes 128. Every other key of the
// set is written only when missing. Returns true when this was the first start.
bool applyFirstStartSettings(SettingsSuite& settings);

// Concert pitch in Hz: values outside 415..450 are replaced by 440.
int correctedPitchStandard(int hz);
// Bend range in semitones: 0 (unset) and negative values become 48.
int correctedBendRange(int semitones);

}  // namespace morv
