#include "dsp/mosc/IntegratedWaves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace mosc {
namespace {

constexpr int kMaxHarmonic = 64;  // keeps every wave clear of the table's Nyquist

// The spectrum of one wave: amplitude and phase (cycles) of harmonics 1..kMaxHarmonic.
struct Spectrum {
    std::array<double, kMaxHarmonic + 1> amplitude{};
    std::array<double, kMaxHarmonic + 1> phase{};
};

// A gentle second-order roll-off above harmonic `cutoff`: the one knob of brightness.
double RollOff(int k, double cutoff) {
    const double r = k / cutoff;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

// 0 at or below `from`, 1 at or above `to`, a raised cosine between.
double Ease(double x, double from, double to) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(M_PI * t);
}

bool IsPowerOfTwo(int k) { return (k & (k - 1)) == 0; }

// Bank 0, analog shapes: across, the brightness rises (cut-off from harmonic 5 to 10); down,
// the sawtooth loses its even harmonics and becomes a square.
Spectrum AnalogBank(int ix, int iy) {
    Spectrum s;
    const double cutoff = 5.0 * std::exp2(ix / 7.0);
    const double even = std::pow(std::cos(0.5 * M_PI * iy / 7.0), 2.0);
    for (int k = 1; k <= kMaxHarmonic; ++k)
        s.amplitude[k] = (k % 2 ? 1.0 : even) / k * RollOff(k, cutoff);
    return s;
}

// Bank 1, formants: across, a resonance moves up from harmonic 2 to 16; down, it grows
// stronger and narrower, from a soft tilt to a vocal peak.
Spectrum FormantBank(int ix, int iy) {
    Spectrum s;
    const double centre = 2.0 + 2.0 * ix;
    const double strength = 1.0 + 1.3 * iy;
    const double width = 3.0 - 0.15 * iy;
    for (int k = 1; k <= kMaxHarmonic; ++k) {
        const double d = (k - centre) / width;
        s.amplitude[k] = std::pow(k, -0.7) * (1.0 + strength * std::exp(-d * d)) * RollOff(k, 24.0);
        s.phase[k] = 0.25 * (k % 2);
    }
    return s;
}

// Bank 2, organ to bell, bright to dull: down, octave drawbars give way to harmonics 3, 6,
// 9, ...; rows 0 to 4 are bright and darken across, rows 6 and 7 are soft, nearly sine waves
// with a brighter middle; row 5 is between. Across, the partials also drift in phase (a
// stiffer, more bell-like attack of each cycle).
Spectrum OrganBank(int ix, int iy) {
    Spectrum s;
    const double bright = 32.0 * std::exp2(-1.4 * ix / 7.0) * (0.7 + 0.075 * std::min(iy, 4));
    const double dull = 0.8 + 1.2 * std::exp(-std::pow((ix - 4.3) / 2.2, 2.0));
    const double w = Ease(iy, 4.0, 6.0);
    const double cutoff = (1.0 - w) * bright + w * dull;
    // The drawbar colour fades out with the brightness: the dull rows are plain and soft.
    const double organ = (1.0 - iy / 7.0) * (1.0 - w);
    const double bell = (iy / 7.0) * (1.0 - w);
    for (int k = 1; k <= kMaxHarmonic; ++k) {
        const double emphasis = 1.0 + 2.0 * organ * IsPowerOfTwo(k) + 1.5 * bell * (k % 3 == 0);
        s.amplitude[k] = std::pow(k, -(0.8 + 0.7 * w)) * emphasis * RollOff(k, cutoff);
        s.phase[k] = 0.3 * k * k * ix / 7.0 / kMaxHarmonic;
    }
    return s;
}

Spectrum Design(int n) {
    const int bank = n / 64, ix = n % 8, iy = n / 8 % 8;
    if (bank == 0) return AnalogBank(ix, iy);
    if (bank == 1) return FormantBank(ix, iy);
    return OrganBank(ix, iy);
}

// One cycle from its spectrum, integrated and scaled: the sum is centred on 0, and the wave is
// as loud as kWaveUnitsPerFullScale allows unless its running sum would leave 16 bits.
void Build(int n, int16_t* out) {
    const Spectrum s = Design(n);
    std::array<double, kWaveLength> wave{};
    for (int i = 0; i < kWaveLength; ++i) {
        double v = 0.0;
        for (int k = 1; k <= kMaxHarmonic; ++k)
            if (s.amplitude[k] != 0.0) v += s.amplitude[k] * std::sin(2.0 * M_PI * (k * i / double(kWaveLength) + s.phase[k]));
        wave[i] = v;
    }
    double peak = 0.0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::array<double, kWaveLength> sum{};
    double running = 0.0;
    for (int i = 0; i < kWaveLength; ++i) {
        running += wave[i] / peak;
        sum[i] = running;
    }
    const auto [lo, hi] = std::minmax_element(sum.begin(), sum.end());
    const double centre = 0.5 * (*lo + *hi);
    const double scale = std::min<double>(kWaveUnitsPerFullScale, 65000.0 / (*hi - *lo));
    for (int i = 0; i < kWaveStride; ++i)
        out[i] = static_cast<int16_t>(std::lround((sum[i % kWaveLength] - centre) * scale));
}

struct Waves {
    std::vector<int16_t> data = std::vector<int16_t>(size_t(kWaveCount) * kWaveStride);
    std::array<const int16_t*, kChordWaveCount> chord{};
    Waves() {
        for (int n = 0; n < kWaveCount; ++n) Build(n, data.data() + size_t(n) * kWaveStride);
        // Dull to bright: the dull row of the organ bank, the square row of the analog bank,
        // then the bright organ row from its dark end.
        static constexpr int kChordWaves[kChordWaveCount] = {177, 182, 180, 48,  49,  50,  55, 167,
                                                             166, 165, 164, 163, 162, 161, 160};
        for (int i = 0; i < kChordWaveCount; ++i) chord[i] = data.data() + size_t(kChordWaves[i]) * kWaveStride;
    }
};

const Waves& waves() {
    static const Waves w;
    return w;
}

}  // namespace

const int16_t* wav_integrated_waves() { return waves().data.data(); }
const int16_t* const* wavetable() { return waves().chord.data(); }

}  // namespace mosc
