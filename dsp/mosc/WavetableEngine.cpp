/*
 * Smooths harmonics, timbre and morph into a position in a grid of waves, blends the running sums
 * of the waves around it and differentiates the result into sound. Controls pass a per-block
 * low-pass, a ramp across the block and a per-sample low-pass. Phase and filter state carry over
 * between blocks, and Init must run first because it gives the frequency ramp a non-zero start.
 */
#include "dsp/mosc/WavetableEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/IntegratedWaves.h"
#include "dsp/mosc/PitchTables.h"

namespace mosc {
namespace {

// Just under 7, so a truncated cell is at most 6 and its upper neighbour at most 7.
constexpr float kGridMax = 6.9999f;

// Pulls a coordinate towards the nearest whole value by `amount` (0..1) with a steep ramp
// half-way between.
float Quantize(float v, float amount) {
    const float i = std::floor(v);
    const float r = v - i;
    // With amount 1 a fraction of 0.25 becomes 0, 0.5 stays and 0.53 becomes 0.98; amount 0
    // changes nothing.
    return i + r + amount * (Clamp(16.0f * (r - 0.5f), -0.5f, 0.5f) + 0.5f - r);
}

float ReadWave(int n, float position) {
    const int16_t* w = IntegratedWave(n);
    const int i = static_cast<int>(position);
    const float t = position - static_cast<float>(i);
    return Hermite4(w[i], w[i + 1], w[i + 2], w[i + 3], t);
}

}  // namespace

void WavetableEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    phase_ = 0.0f;
    x_pre_lp_ = y_pre_lp_ = z_pre_lp_ = 0.0f;
    x_lp_ = y_lp_ = z_lp_ = 0.0f;
    previous_x_ = previous_y_ = previous_z_ = 0.0f;
    previous_f0_ = 0.0011458333f;
    diff_out_.Init();
    wav_integrated_waves();
}

int WavetableEngine::WaveNumber(int bank, int x, int y) {
    // With 192 waves, x = 0, 1, 2 in row 0 give waves 0, 101 and 10.
    if (bank == 3) return ((x + 8 * y + 192) * 101) % kWaveCount;
    return (x + 8 * y + 64 * bank) % kWaveCount;
}

float WavetableEngine::ReadLayer(int bank, int ix, int iy, float fx, float fy, float position) const {
    const float a = ReadWave(WaveNumber(bank, ix, iy), position);
    const float b = ReadWave(WaveNumber(bank, ix + 1, iy), position);
    const float c = ReadWave(WaveNumber(bank, ix, iy + 1), position);
    const float d = ReadWave(WaveNumber(bank, ix + 1, iy + 1), position);
    const float top = a + (b - a) * fx;
    const float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

void WavetableEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                             bool* /*already_enveloped*/) {
    const float f0 = NoteToFrequency(parameters.note);
    z_pre_lp_ += 0.05f * (kGridMax * parameters.harmonics - z_pre_lp_);
    x_pre_lp_ += 0.2f * (kGridMax * parameters.timbre - x_pre_lp_);
    y_pre_lp_ += 0.2f * (kGridMax * parameters.morph - y_pre_lp_);

    // Snapping fades in while z goes from 3 to 4, which is harmonics from about 0.43 to 0.57.
    const float quantization = Clamp(z_pre_lp_ - 3.0f, 0.0f, 1.0f);
    BlockRamp x_ramp(&previous_x_, Quantize(x_pre_lp_, quantization), size);
    BlockRamp y_ramp(&previous_y_, Quantize(y_pre_lp_, quantization), size);
    BlockRamp z_ramp(&previous_z_, Quantize(z_pre_lp_, quantization), size);
    BlockRamp f0_ramp(&previous_f0_, f0, size);
    const float lp_coefficient = Clamp(2.0f * f0 * (4.0f - 3.0f * quantization), 0.01f, 0.1f);

    for (size_t i = 0; i < size; ++i) {
        const float f = f0_ramp.Next();
        x_lp_ += lp_coefficient * (x_ramp.Next() - x_lp_);
        y_lp_ += lp_coefficient * (y_ramp.Next() - y_lp_);
        z_lp_ += lp_coefficient * (z_ramp.Next() - z_lp_);
        phase_ += f;
        if (phase_ >= 1.0f) phase_ -= 1.0f;

        // Full snapping can round 6.9999 up to 7, so the limit is applied again before truncating.
        const float x = Clamp(x_lp_, 0.0f, kGridMax);
        const float y = Clamp(y_lp_, 0.0f, kGridMax);
        const float z = Clamp(z_lp_, 0.0f, kGridMax);
        const int ix = static_cast<int>(x), iy = static_cast<int>(y), iz = static_cast<int>(z);
        const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy), fz = z - static_cast<float>(iz);
        // As iz runs from 0 to 6 the pairs are 0-1, 1-2, 2-3, 3-3, 3-2, 2-1 and 1-0.
        const int bank_a = iz < 4 ? iz : 7 - iz;
        const int bank_b = iz < 3 ? iz + 1 : 6 - iz;
        const float position = phase_ * static_cast<float>(kWaveLength);
        const float a = ReadLayer(bank_a, ix, iy, fx, fy, position);
        const float b = ReadLayer(bank_b, ix, iy, fx, fy, position);
        const float s = a + (b - a) * fz;

        const float derivative = diff_out_.Process(std::min(256.0f * f, 1.0f), s);
        // The slope of a running sum grows with f, so dividing by f keeps the level roughly even
        // across pitch.
        const float gain = (0.95f - f) / (131072.0f * f);
        out[i] = derivative * gain;
        aux[i] = std::trunc(out[i] * 32.0f) * (1.0f / 32.0f);
    }
}

}  // namespace mosc
