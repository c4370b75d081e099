/*
 * Turns speech frames into sound: a pitched pulse and noise of random sign are summed and sent
 * through a ten-stage lattice filter. PlayFrame sets pitch, energies and filter coefficients, and
 * Render holds them for its whole block, so PlayFrame comes before the Render it should affect.
 * Phase, pulse position, the pending sample and the lattice state carry over between blocks until
 * Init clears them.
 */
#include "dsp/mosc/LpcSpeechSynth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/mosc/DspUtil.h"

namespace mosc {
namespace {

// The pulse's shape at fixed points: (index, value). Between them a monotone cubic, which
// passes through every point without overshooting, so the peak (127 at 61) and the trough
// (-73 at 245) stay where they are; after the last point the pulse fades to 0 at its end.
constexpr int kPulsePoints = 23;
// The indices must rise strictly, as each gap is a divisor, and the last must not lie below 639,
// or the segment search would run past the end.
constexpr int kPulseIndex[kPulsePoints] = {0,   32,  61,  64,  96,  128, 160, 192, 224, 245, 256, 288,
                                           320, 352, 384, 416, 448, 480, 512, 544, 576, 608, 640};
constexpr double kPulseValue[kPulsePoints] = {0,  48, 127, 127, 1,  -30, -35, -25, -29, -73, -64, -19,
                                              -13, 21, 13,  34,  21, 26,  11,  6,   -7,  -2,  0};

std::array<int8_t, kLpcExcitationPulseSize> BuildExcitationPulse() {
    // Fritsch-Carlson slopes.
    double delta[kPulsePoints - 1], slope[kPulsePoints];
    for (int i = 0; i + 1 < kPulsePoints; ++i)
        delta[i] = (kPulseValue[i + 1] - kPulseValue[i]) / (kPulseIndex[i + 1] - kPulseIndex[i]);
    slope[0] = delta[0];
    slope[kPulsePoints - 1] = delta[kPulsePoints - 2];
    for (int i = 1; i + 1 < kPulsePoints; ++i) {
        // A turning point or a flat side gets slope 0, which prevents overshoot. Elsewhere a
        // weighted harmonic mean is used: at index 32 the sides slope 1.5 and about 2.72, giving
        // about 1.94.
        if (delta[i - 1] * delta[i] <= 0.0) {
            slope[i] = 0.0;
        } else {
            const double h0 = kPulseIndex[i] - kPulseIndex[i - 1], h1 = kPulseIndex[i + 1] - kPulseIndex[i];
            const double w0 = 2.0 * h1 + h0, w1 = h1 + 2.0 * h0;
            slope[i] = (w0 + w1) / (w0 / delta[i - 1] + w1 / delta[i]);
        }
    }
    std::array<int8_t, kLpcExcitationPulseSize> pulse{};
    int segment = 0;
    for (int x = 0; x < kLpcExcitationPulseSize; ++x) {
        while (x > kPulseIndex[segment + 1]) ++segment;
        const double h = kPulseIndex[segment + 1] - kPulseIndex[segment];
        const double t = (x - kPulseIndex[segment]) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * kPulseValue[segment] + (t3 - 2 * t2 + t) * h * slope[segment] +
                         (-2 * t3 + 3 * t2) * kPulseValue[segment + 1] + (t3 - t2) * h * slope[segment + 1];
        pulse[x] = static_cast<int8_t>(std::clamp(std::lround(v), -128L, 127L));
    }
    return pulse;
}

}  // namespace

// Built once, on the first call, which therefore takes longer than later ones.
const int8_t* lut_lpc_excitation_pulse() {
    static const std::array<int8_t, kLpcExcitationPulseSize> pulse = BuildExcitationPulse();
    return pulse.data();
}

void LPCSpeechSynth::Init() {
    phase_ = 0.0f;
    frequency_ = 0.0125f;
    noise_energy_ = pulse_energy_ = next_sample_ = 0.0f;
    excitation_pulse_sample_index_ = 0;
    std::fill(k_, k_ + kLpcOrder, 0.0f);
    std::fill(s_, s_ + kLpcOrder + 1, 0.0f);
}

void LPCSpeechSynth::PlayFrame(const Frame& a, const Frame& b, float blend) {
    auto lerp = [blend](float x, float y) { return x + (y - x) * blend; };
    // Period 0 marks an unvoiced frame; it borrows the current pitch, so the pitch does not jump.
    // A period of 80 gives 0.0125.
    const float fa = a.period ? 1.0f / a.period : frequency_;
    const float fb = b.period ? 1.0f / b.period : frequency_;
    frequency_ = lerp(fa, fb);
    // A frame feeds either noise or pulse, so a change of voicing crossfades: from voiced energy
    // 128 to unvoiced 64, blend 0.5 gives noise 0.125 and pulse 0.25.
    noise_energy_ = lerp(a.period ? 0.0f : a.energy / 256.0f, b.period ? 0.0f : b.energy / 256.0f);
    pulse_energy_ = lerp(a.period ? a.energy / 256.0f : 0.0f, b.period ? b.energy / 256.0f : 0.0f);
    k_[0] = lerp(a.k0 / 32768.0f, b.k0 / 32768.0f);
    k_[1] = lerp(a.k1 / 32768.0f, b.k1 / 32768.0f);
    for (int i = 2; i < kLpcOrder; ++i) k_[i] = lerp(a.k[i - 2] / 128.0f, b.k[i - 2] / 128.0f);
}

void LPCSpeechSynth::Render(float prosody_amount, float pitch_shift, float* excitation, float* output, size_t size,
                            dspkit::Random& random) {
    // The cap of 0.5 means the phase wraps at most once per sample, so subtracting 1 once is
    // enough.
    const float f = Clamp((0.0125f + (frequency_ - 0.0125f) * prosody_amount) * pitch_shift, 0.0f, 0.5f);
    const int8_t* pulse = lut_lpc_excitation_pulse();
    constexpr int kStep = 32;
    for (size_t i = 0; i < size; ++i) {
        float this_sample = next_sample_;
        next_sample_ = 0.0f;
        phase_ += f;
        if (phase_ >= 1.0f) {
            phase_ -= 1.0f;
            // The part of a sample elapsed since the wrap: phase 0.005 at f 0.0125 gives 0.4, so
            // the new pulse starts at entry 12 of the 32 per sample.
            const float ago = f > 0.0f ? std::min(phase_ / f, 0.999999f) : 0.0f;
            const int restart = static_cast<int>(kStep * ago);
            // Where the old pulse would stand now, to take its cut-off tail away smoothly.
            const int old = excitation_pulse_sample_index_ - restart;
            const float cut = old >= 0 && old < kLpcExcitationPulseSize ? pulse_energy_ * pulse[old] / 128.0f : 0.0f;
            this_sample -= cut * BlepThis(ago);
            next_sample_ -= cut * BlepNext(ago);
            excitation_pulse_sample_index_ = restart;
        }
        const int32_t word = static_cast<int32_t>(random.GetWord());
        const float noise = (word >> 16) > 0 ? noise_energy_ : -noise_energy_;
        if (excitation_pulse_sample_index_ < kLpcExcitationPulseSize) {
            // The pulse is written one sample ahead, so a restart found in the next step can still
            // correct it before it is used. A pulse lasts 20 samples, then stays silent until the
            // next wrap.
            next_sample_ += pulse_energy_ * pulse[excitation_pulse_sample_index_] / 128.0f;
            excitation_pulse_sample_index_ += kStep;
        }

        const float input = 1.5f * (this_sample + noise);
        float x[kLpcOrder + 1];
        x[kLpcOrder] = input;
        for (int k = kLpcOrder - 1; k >= 0; --k) x[k] = x[k + 1] - k_[k] * s_[k];
        x[0] = Clamp(x[0], -2.0f, 2.0f);
        // Runs downwards so that each s_[k] is read before the next step overwrites it. The clamp
        // comes first, so the limited output is what enters the state.
        for (int k = kLpcOrder - 2; k >= 0; --k) s_[k + 1] = s_[k] + k_[k] * x[k];
        s_[0] = x[0];
        excitation[i] = input;
        output[i] = x[0];
    }
}

}  // namespace mosc
