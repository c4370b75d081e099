#pragma once
// CStoredWaves: the 64 stored oscillator waveforms (rows 0-63 of the oscillator table set),
// each with 16 band-limited levels of 512 segment pairs read at a 25-bit phase.
//
// The waves are synthesised, not shipped: each row is a harmonic spectrum, summed with
// sine phases and cut to H(L) harmonics at level L so that the oscillator's level choice
// keeps every partial below the Nyquist frequency. Every level is normalised to peak 1,
// except the second sawtooth (0.67 down to 0.5) and the plain square at level 0 (0.75).
// Tables hold the waveform with inverted sign (the oscillators negate what they read).
// The generator is deterministic; the tables are built once per process on first use.
#include <cstdint>

class CStoredWaves {
  public:
    static constexpr int kWaves = 64;
    static constexpr int kLevels = 16;
    static constexpr int kPoints = 512;               // samples of one cycle
    static constexpr int kLevelFloats = 2 * kPoints;  // 512 pairs
    static constexpr int kWaveFloats = kLevels * kLevelFloats;
    static constexpr int kMaxHarmonic = 255;

    // H(L): the most harmonics level L may hold.
    static constexpr int kLevelHarmonics[kLevels] = {255, 192, 128, 96, 64, 48, 32, 24,
                                                     16,  12,  8,   6,  4,  3,  2,  1};

    // First level of stored wave `row` (0..63); null for other rows.
    static const float* wave(int row);
    // The wave's name in the table set ("fSawtooth1", "fWave00", ...).
    static const char* name(int row);
    // Amplitude of harmonic h (1..255) in the spectrum of `row`, before the level cut.
    static double amplitude(int row, int h);
};
