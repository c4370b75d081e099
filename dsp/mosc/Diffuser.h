#pragma once
// Diffuser: a chain of all-pass filters around a slowly modulated feedback loop, smearing
// impulses into a short, dense tail. Its delay memory (8,192 cells of 16 bits, samples stored
// as x 4,096) is the voice's whole work buffer.
#include <cstddef>
#include <cstdint>

namespace mosc {

// A sine oscillator by the recurrence y[n+1] = 2 cos(w) y[n] - y[n-1], centred on 0.5.
class CosineOscillator {
public:
    void InitApproximate(float frequency);
    float Next();
    float value() const { return y1_ + 0.5f; }

    float y1() const { return y1_; }
    float y0() const { return y0_; }
    float iir_coefficient() const { return iir_coefficient_; }

private:
    float y1_ = 0.0f;
    float y0_ = 0.0f;
    float iir_coefficient_ = 0.0f;
    float initial_amplitude_ = 0.0f;
};

class Diffuser {
public:
    static constexpr int kCells = 8192;

    // `memory` is kCells cells (16,384 bytes), or nullptr to run dry.
    void Init(int16_t* memory);
    void Clear();
    // Processes `buffer` in place: amount is the wet share, rt the loop gain.
    void Process(float amount, float rt, float* buffer, size_t size);

    const CosineOscillator& lfo() const { return lfo_[0]; }

private:
    float Read(int cell) const;
    float ReadInterpolated(int first_cell, float offset) const;
    void Write(int cell, float value);
    float AllPass(int first_cell, int length, float k, float input);

    int write_ptr_ = 0;
    int16_t* buffer_ = nullptr;
    CosineOscillator lfo_[2];
    float lp_decay_ = 0.0f;
};

}  // namespace mosc
