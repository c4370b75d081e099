#pragma once
// Engine 10, "PRTCL": random impulses (density from timbre) ringing six band-passes tuned
// around the note (spread from harmonics, resonance from morph above the middle), low-passed
// and, for morph below the middle, diffused. Aux is the raw impulses.
#include "dsp/mosc/Diffuser.h"
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"

namespace mosc {

class Particle {
public:
    void Init();
    // Adds to out (filtered) and aux (raw impulses).
    void Render(bool sync, float density, float gain, float frequency, float spread, float q, float* out,
                float* aux, size_t size, dspkit::Random& random);

private:
    float pre_gain_ = 0.0f;
    Svf filter_;
};

class ParticleEngine : public Engine {
public:
    static constexpr int kNumParticles = 6;

    void Init(dspkit::BufferAllocator* allocator) override;
    // Clears the diffuser's memory (the voice's work buffer, which other engines share).
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    static float Density(float timbre);
    const Diffuser& diffuser() const { return diffuser_; }

private:
    Particle particle_[kNumParticles];
    Diffuser diffuser_;
    Svf post_filter_;
};

}  // namespace mosc
