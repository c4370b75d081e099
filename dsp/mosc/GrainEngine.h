#pragma once
// Engine 3, "GR": two grainlet oscillators (a formant burst per period, the second formant at
// a ratio set by harmonics) on out, a Z oscillator on aux; both DC-blocked.
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"
#include "dsp/mosc/GrainletOscillator.h"
#include "dsp/mosc/ZOscillator.h"

namespace mosc {

class GrainEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

private:
    GrainletOscillator grainlet_[2];
    ZOscillator z_oscillator_;
    OnePole dc_blocker_[2];
};

}  // namespace mosc
