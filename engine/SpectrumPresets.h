#pragma once
// The spectral filter presets of the spectrum editor: 16 curves of 128 band levels 0..127
// over the spectral filter's bands (log-spaced from 100 Hz to 15 kHz). Curve 0 is silent;
// curves 1 to 15 are the menu's "String body" .. "Vocal U".
//
// Each curve is made from a short recipe (a floor, a tilt per octave, a ripple and a few
// resonances or notches), so the table reads as what it sounds like rather than as 2048
// numbers. The table is built once, before main, and only read afterwards.
#include <array>

namespace morv {

inline constexpr int kSpectrumPresetCurves = 16;
inline constexpr int kSpectrumPresetBands = 128;

using SpectrumPresetCurve = std::array<float, kSpectrumPresetBands>;
using SpectrumPresetTable = std::array<SpectrumPresetCurve, kSpectrumPresetCurves>;

// One resonance (positive level) or notch (negative level), bell-shaped over octaves.
struct SpectrumPresetPeak {
    float hz;
    float octaves;  // the bell's width (one standard deviation)
    float level;
};

struct SpectrumPresetRecipe {
    float floor;           // level at 100 Hz before the tilt and ripple
    float tiltPerOctave;   // added per octave above 100 Hz
    float rippleDepth;     // a cosine ripple over octaves ...
    float ripplePerOctave; // ... of this many periods per octave
    std::array<SpectrumPresetPeak, 6> peaks;  // unused entries have level 0
};

// The centre frequency of a band.
double spectrumBandHz(int band);
// A curve from its recipe, rounded to whole levels and held to 0..127.
SpectrumPresetCurve spectrumPresetFromRecipe(const SpectrumPresetRecipe& recipe);

}  // namespace morv

// The 16 curves (0..127); the spectrum editor divides them by 127.
extern const morv::SpectrumPresetTable baSpectrumPresets;
