#pragma once
// Engine 5, "WT": a 8 x 8 x 4 cube of single-cycle waves scanned by timbre (x), morph (y) and
// harmonics (z: the three designed banks, there and back, then the scattered one). High
// harmonics values also snap the coordinates towards whole waves. Aux is the same signal at
// 5-bit resolution.
#include "dsp/mosc/Differentiator.h"
#include "dsp/mosc/Engine.h"

namespace mosc {

class WavetableEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    // Number of the wave at grid cell (x, y) of bank 0..3 (bank 3 visits all 192 in a
    // scattered order).
    static int WaveNumber(int bank, int x, int y);

private:
    float ReadLayer(int bank, int ix, int iy, float fx, float fy, float position) const;

    float phase_ = 0.0f;
    float x_pre_lp_ = 0.0f, y_pre_lp_ = 0.0f, z_pre_lp_ = 0.0f;
    float x_lp_ = 0.0f, y_lp_ = 0.0f, z_lp_ = 0.0f;
    float previous_x_ = 0.0f, previous_y_ = 0.0f, previous_z_ = 0.0f;
    float previous_f0_ = 0.0f;
    Differentiator diff_out_;
};

}  // namespace mosc
