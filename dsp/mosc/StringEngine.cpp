#include "dsp/mosc/StringEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ResonatorTables.h"

namespace mosc {

// ---------------------------------------------------------------- string

bool String::Init(dspkit::BufferAllocator* allocator) {
    float* line = allocator->Allocate<float>(kDelayLineSize);
    float* stretch = allocator->Allocate<float>(kStretchLineSize);
    string_.Init(line);
    stretch_.Init(stretch);
    Reset();
    return line && stretch;
}

void String::Reset() {
    // Whatever the shared memory held (another engine's bytes, or a NaN the loop's clamps
    // would pass on) must not ring in the loop.
    string_.Clear();
    stretch_.Clear();
    string_.Reset();
    stretch_.Reset();
    iir_damping_filter_.Init();
    dc_blocker_.Init(0.9995833f);
    delay_ = 100.0f;
    dispersion_noise_ = curved_bridge_ = src_phase_ = 0.0f;
    out_sample_[0] = out_sample_[1] = 0.0f;
}

float String::LoopSample(float delay, float non_linearity, float brightness, float input, dspkit::Random& random) {
    float v;
    if (non_linearity <= 0.0f) {
        // The bridge shortens the loop while the string presses on it.
        const float amount = -non_linearity;
        const float d = Clamp(delay_ * (1.0f - curved_bridge_ * amount * amount * 0.01f), 1.0f, kMaxReadDelay);
        v = string_.ReadHermite(d);
        curved_bridge_ = (v > 0.0f ? 1.0f : -1.5f) * 2.0f * std::max(std::fabs(v) - 0.025f, 0.0f);
    } else {
        const float d = non_linearity;
        dispersion_noise_ += (0.06f + 0.94f * brightness * brightness) * (random.GetFloat() - 0.5f - dispersion_noise_);
        const float noise_amount = d > 0.75f ? 4.0f * (d - 0.75f) : 0.0f;
        const float e = delay_ * (1.0f + dispersion_noise_ * 0.1f * noise_amount * noise_amount);
        const float stiffness = 0.225f * d * (2.0f - d);
        const float stretch_length = std::min(stiffness * e, static_cast<float>(kStretchLineSize - 1));
        const float all_pass_gain = -0.618f * d / (std::fabs(d) + 0.15f);
        const float stretch_point = Clamp(delay * 0.0033333334f, 1.0f, 2.1f);
        const float shortened = e - stretch_length * (0.408f - 0.308f * stiffness) * stretch_point;
        if (stretch_length >= 4.0f && shortened >= 4.0f) {
            // An all-pass in the loop: high partials take longer around it than low ones.
            const float k = string_.ReadLinear(std::min(shortened, kMaxReadDelay));
            const float tail = stretch_.Read(static_cast<size_t>(stretch_length));
            const float head = k + all_pass_gain * tail;
            stretch_.Write(head);
            v = tail - all_pass_gain * head;
        } else {
            v = string_.ReadHermite(Clamp(e, 1.0f, kMaxReadDelay));
        }
    }
    const float x = Clamp(v + input, -20.0f, 20.0f);
    const float s = iir_damping_filter_.LowPass(dc_blocker_.Process(x));
    string_.Write(s);
    return s;
}

void String::Process(float f0, float non_linearity, float brightness, float damping, const float* in, float* out,
                     size_t size, dspkit::Random& random) {
    if (!string_.valid() || !stretch_.valid() || !(f0 > 0.0f)) return;
    const float delay = Clamp(1.0f / f0, kMinDelay, 1020.0f);
    // Notes too low for the line run the loop slower than the output and interpolate.
    float src_ratio = delay * f0;
    if (src_ratio >= 0.9999f) {
        src_ratio = 1.0f;
        src_phase_ = 1.0f;
    }
    const float cutoff = std::min(12.0f + 60.0f * damping * damping + 24.0f * brightness, 84.0f);
    float damping_f = std::min(f0 * dspkit::SemitonesToRatio(cutoff), 0.499f);
    if (damping >= 0.95f) {
        // The last stretch of damping opens the loop filter fully: an almost endless ring.
        const float x = 20.0f * (damping - 0.95f);
        damping_f += x * (0.4999f - damping_f);
        if (non_linearity > 0.0f) brightness += x * (1.0f - brightness);
    }
    const float g = ThreeTermTangent(damping_f);
    iir_damping_filter_.set_g_r(g, 2.0f);
    // The damping filter delays the loop too; the table takes that share off. It is read at
    // the filter's interval above the note as the filter's frequency warping makes it, not at
    // the nominal one: with a cut-off far up the band the nominal interval would leave high
    // notes several cents sharp.
    const float warped_interval = 12.0f * std::log2(g / ThreeTermTangent(std::min(f0, 0.25f)));
    const float target = delay * InterpolateLinear(lut_svf_shift(), Clamp(warped_interval, 0.0f, 127.999f));
    BlockRamp loop_delay(&delay_, target, size);
    for (size_t i = 0; i < size; ++i) {
        loop_delay.Next();
        delay_ = loop_delay.value();
        src_phase_ += src_ratio;
        if (src_phase_ > 1.0f) {
            src_phase_ -= 1.0f;
            out_sample_[1] = out_sample_[0];
            out_sample_[0] = LoopSample(delay, non_linearity, brightness, in[i], random);
        }
        out[i] += out_sample_[1] + (out_sample_[0] - out_sample_[1]) * src_phase_;
    }
}

// ---------------------------------------------------------------- voice

bool StringVoice::Init(dspkit::BufferAllocator* allocator) {
    excitation_filter_.Init();
    remaining_noise_samples_ = 0;
    return string_.Init(allocator);
}

void StringVoice::Reset() {
    excitation_filter_.Init();
    remaining_noise_samples_ = 0;
    string_.Reset();
}

float StringVoice::NonLinearity(float structure) {
    if (structure < 0.24f) return 4.166f * (structure - 0.24f);
    if (structure > 0.26f) return 1.35135f * (structure - 0.26f);
    return 0.0f;
}

void StringVoice::Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness,
                         float damping, float* temp, float* out, float* aux, size_t size, dspkit::Random& random) {
    const float b = brightness + 0.25f * accent * (1.0f - brightness);
    if ((sustain || trigger) && f0 > 0.0f) {
        // A burst of noise one period long plucks the string.
        remaining_noise_samples_ = static_cast<size_t>(std::min(1.0f / f0, 1e6f));
        const float f = std::min(4.0f * f0 * dspkit::SemitonesToRatio(72.0f * (b * (2.0f - b) - 0.5f)), 0.499f);
        excitation_filter_.set_g_r(FastTangent(f), sustain ? 1.0f : 2.0f);
    }
    if (sustain) {
        const float density = 5e-5f + 0.99995f * brightness * brightness * brightness * brightness;
        const float scale = (8.0f - 6.0f * density) * accent;
        for (size_t i = 0; i < size; ++i) {
            const float r = random.GetFloat();
            temp[i] = scale * (r < density ? r / density : 0.0f);
        }
    } else {
        const size_t noise = std::min(remaining_noise_samples_, size);
        for (size_t i = 0; i < noise; ++i) temp[i] = random.GetSample();
        std::fill(temp + noise, temp + size, 0.0f);
        remaining_noise_samples_ -= noise;
    }
    for (size_t i = 0; i < size; ++i) {
        temp[i] = excitation_filter_.LowPass(temp[i]);
        aux[i] += temp[i];
    }
    string_.Process(f0, NonLinearity(structure), b, damping + 0.25f * accent * (1.0f - damping), temp, out, size,
                    random);
}

// ---------------------------------------------------------------- engine

void StringEngine::Init(dspkit::BufferAllocator* allocator) {
    temp_buffer_ = allocator->Allocate<float>(kMaxBlockSize);
    bool ok = temp_buffer_ != nullptr;
    for (StringVoice& v : voice_) ok = v.Init(allocator) && ok;
    float* pitch_history = allocator->Allocate<float>(16);
    f0_delay_.Init(pitch_history);
    have_memory_ = ok && pitch_history;
    for (float& f : f0_) f = 0.01f;
    active_string_ = 2;
}

void StringEngine::Reset() {
    f0_delay_.Clear();
    f0_delay_.Reset();
    for (StringVoice& v : voice_) v.Reset();
}

void StringEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                          bool* /*already_enveloped*/) {
    std::fill(out, out + size, 0.0f);
    std::fill(aux, aux + size, 0.0f);
    if (!have_memory_) return;
    const bool trigger = parameters.trigger & kTriggerRisingEdge;
    const bool sustain = parameters.trigger & kTriggerUnpatched;
    if (trigger) {
        // Nothing was written that long ago straight after a reset: the string keeps its pitch.
        const float earlier = f0_delay_.Read(kPitchDelayBlocks);
        if (earlier > 0.0f) f0_[active_string_] = earlier;
        active_string_ = (active_string_ + 1) % kNumStrings;
    }
    const float f = NoteToFrequency(parameters.note);
    f0_[active_string_] = f;
    f0_delay_.Write(f);
    for (int i = 0; i < kNumStrings; ++i) {
        const bool active = i == active_string_;
        voice_[i].Render(sustain && active, trigger && active, parameters.accent, f0_[i], parameters.harmonics,
                         parameters.timbre * parameters.timbre, parameters.morph, temp_buffer_, out, aux, size,
                         random());
    }
}

}  // namespace mosc
