#include "engine/SpectrumPresets.h"

#include <algorithm>
#include <cmath>

namespace morv {

namespace {

constexpr double kLowestHz = 100.0;
constexpr double kHighestHz = 15000.0;

// Recipes of curves 1 to 15, in menu order.
constexpr SpectrumPresetRecipe kRecipes[kSpectrumPresetCurves - 1] = {
    // "String body": the wooden body's low modes over a soft roll-off.
    {40, -4, 0, 0, {{{190, 0.15f, 70}, {280, 0.15f, 60}, {450, 0.2f, 45}, {1000, 0.3f, 35}, {2800, 0.4f, 40}}}},
    // "Combo": a small speaker: one broad band with a presence bump, little bass.
    {20, 0, 0, 0, {{{900, 1.6f, 90}, {2500, 0.25f, 25}, {110, 0.3f, -20}}}},
    // "Resonant": one sharp resonance.
    {30, 0, 0, 0, {{{1200, 0.12f, 97}}}},
    // "Multiband": four separate bands two octaves apart.
    {10, 0, 0, 0, {{{200, 0.35f, 100}, {800, 0.35f, 100}, {3200, 0.35f, 100}, {12000, 0.35f, 100}}}},
    // "HighLow": lows and highs, the middle scooped out.
    {0, 0, 0, 0, {{{100, 1.2f, 127}, {15000, 1.2f, 127}}}},
    // "Metallica": the inharmonic modes of a struck bar (1 : 2.76 : 5.40 : 8.93 : 13.34 : 18.64).
    {15, 0, 0, 0, {{{523, 0.05f, 100}, {1443, 0.05f, 95}, {2824, 0.05f, 90}, {4670, 0.05f, 85},
                    {6977, 0.05f, 80}, {9749, 0.05f, 75}}}},
    // "Dark side": full lows falling to silence around 3 kHz.
    {127, -25, 0, 0, {}},
    // "Unreal": a ripple of one and a half periods per octave, slowly falling.
    {60, -3, 60, 1.5f, {}},
    // "Fancy": a slow ripple rising towards the highs, with a glint at 5 kHz.
    {50, 8, 30, 0.7f, {{{5000, 0.2f, 30}}}},
    // "Peak&Valley": peaks and notches an octave apart.
    {64, 0, 0, 0, {{{300, 0.1f, 60}, {600, 0.1f, -60}, {1200, 0.1f, 60}, {2400, 0.1f, -60},
                    {4800, 0.1f, 60}, {9600, 0.1f, -60}}}},
    // "Vocal A" .. "Vocal U": the first three formants of each vowel.
    {5, -4, 0, 0, {{{800, 0.25f, 120}, {1150, 0.2f, 100}, {2900, 0.2f, 70}}}},
    {5, -4, 0, 0, {{{400, 0.2f, 120}, {1600, 0.2f, 95}, {2700, 0.2f, 75}}}},
    {5, -4, 0, 0, {{{270, 0.2f, 120}, {2140, 0.2f, 95}, {2950, 0.2f, 80}}}},
    {5, -4, 0, 0, {{{450, 0.2f, 120}, {800, 0.2f, 100}, {2830, 0.2f, 60}}}},
    {5, -4, 0, 0, {{{325, 0.2f, 120}, {700, 0.2f, 90}, {2530, 0.2f, 50}}}},
};

SpectrumPresetTable buildTable() {
    SpectrumPresetTable table{};  // curve 0 stays silent
    for (int c = 1; c < kSpectrumPresetCurves; ++c) table[size_t(c)] = spectrumPresetFromRecipe(kRecipes[c - 1]);
    return table;
}

}  // namespace

double spectrumBandHz(int band) {
    return kLowestHz * std::pow(kHighestHz / kLowestHz, double(band) / (kSpectrumPresetBands - 1));
}

SpectrumPresetCurve spectrumPresetFromRecipe(const SpectrumPresetRecipe& recipe) {
    SpectrumPresetCurve curve{};
    for (int j = 0; j < kSpectrumPresetBands; ++j) {
        const double octave = std::log2(spectrumBandHz(j) / kLowestHz);
        double level = recipe.floor + recipe.tiltPerOctave * octave +
                       recipe.rippleDepth * std::cos(2.0 * M_PI * recipe.ripplePerOctave * octave);
        for (const SpectrumPresetPeak& peak : recipe.peaks) {
            if (peak.level == 0 || peak.octaves <= 0) continue;
            const double d = std::log2(spectrumBandHz(j) / peak.hz) / peak.octaves;
            level += peak.level * std::exp(-0.5 * d * d);
        }
        curve[size_t(j)] = float(std::clamp(std::round(level), 0.0, 127.0));
    }
    return curve;
}

}  // namespace morv

const morv::SpectrumPresetTable baSpectrumPresets = morv::buildTable();
