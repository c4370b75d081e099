#pragma once
// Engine 12, "MODAL": an exciter (a filtered click, or sparse noise when sustaining) into a
// bank of up to 24 tuned band-pass modes. Harmonics sets the structure (how far the modes
// stretch from a harmonic series), timbre the brightness, morph the damping; aux carries the
// excitation.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"

namespace mosc {

// N state-variable filters run side by side; the coefficients come with each call.
template <int N>
class ResonatorSvf {
public:
    void Init() {
        for (int i = 0; i < N; ++i) state_1_[i] = state_2_[i] = 0.0f;
    }
    // Adds sum(gain[k] * band-pass_k(in)) to out.
    void ProcessBandPass(const float* g, const float* r, const float* gain, const float* in, float* out, size_t size) {
        float h[N], rg[N];
        for (int k = 0; k < N; ++k) {
            rg[k] = r[k] + g[k];
            h[k] = 1.0f / (1.0f + r[k] * g[k] + g[k] * g[k]);
        }
        for (size_t i = 0; i < size; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < N; ++k) {
                const float hp = (in[i] - rg[k] * state_1_[k] - state_2_[k]) * h[k];
                const float bp = g[k] * hp + state_1_[k];
                state_1_[k] = g[k] * hp + bp;
                const float lp = g[k] * bp + state_2_[k];
                state_2_[k] = g[k] * bp + lp;
                sum += gain[k] * bp;
            }
            out[i] += sum;
        }
    }
    // One low-pass filter in place.
    void ProcessLowPass(float g, float r, float* in_out, size_t size) {
        static_assert(N == 1);
        const float h = 1.0f / (1.0f + r * g + g * g);
        for (size_t i = 0; i < size; ++i) {
            const float hp = (in_out[i] - (r + g) * state_1_[0] - state_2_[0]) * h;
            const float bp = g * hp + state_1_[0];
            state_1_[0] = g * hp + bp;
            const float lp = g * bp + state_2_[0];
            state_2_[0] = g * bp + lp;
            in_out[i] = lp;
        }
    }

private:
    float state_1_[N] = {};
    float state_2_[N] = {};
};

class Resonator {
public:
    static constexpr int kMaxModes = 24;

    struct Modes {
        int count = 0;
        float frequency[kMaxModes] = {};
        float q[kMaxModes] = {};
        float gain[kMaxModes] = {};
    };

    // `position` is where the body is struck (0..1): it weights the modes like a cosine over
    // their numbers.
    void Init(float position, int resolution);
    // The modes for a fundamental f0 and the three controls.
    Modes ComputeModes(float f0, float structure, float brightness, float damping) const;
    // Adds the resonator's response to `in` to out.
    void Process(float f0, float structure, float brightness, float damping, const float* in, float* out, size_t size);
    float mode_amplitude(int i) const { return mode_amplitude_[i]; }

private:
    int resolution_ = kMaxModes;
    float mode_amplitude_[kMaxModes] = {};
    ResonatorSvf<4> mode_filters_[kMaxModes / 4];
};

class ModalVoice {
public:
    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness, float damping,
                float* temp, float* out, float* aux, size_t size, dspkit::Random& random);
    const Resonator& resonator() const { return resonator_; }

private:
    ResonatorSvf<1> excitation_filter_;
    Resonator resonator_;
};

class ModalEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    // Back to the start state: exciter silent, resonator at rest.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;
    const ModalVoice& voice() const { return voice_; }
    float structure() const { return harmonics_lp_; }

private:
    ModalVoice voice_;
    float* temp_buffer_ = nullptr;
    float harmonics_lp_ = 0.0f;
    float fallback_buffer_[kMaxBlockSize] = {};
};

}  // namespace mosc
