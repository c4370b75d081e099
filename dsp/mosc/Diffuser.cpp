/*
 * Diffuses a block in place through seven delay lines held in one circular buffer. write_ptr_
 * steps back one cell per sample, so a value written at a line's first cell is found n cells
 * further on after n samples. The input passes four all-passes, then a damped loop of two more and
 * a long delay, while lfo_[0] slowly shifts two of the taps.
 */
#include "dsp/mosc/Diffuser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mosc {
namespace {

constexpr int kMask = Diffuser::kCells - 1;
constexpr float kToCell = 4096.0f;
constexpr float kFromCell = 1.0f / 4096.0f;
// The tap modulation: cycles per step of the LFO, which steps every 32 samples (about 0.27 Hz).
constexpr float kLfoFrequency = 0.0001815f;

// The lines, as (first cell, length). The long line takes the rest of the memory.
constexpr int kAp1 = 0, kAp1Length = 126;
// Each line starts one cell past the end of the one before; the spare cell after the fourth
// all-pass serves its modulated tap, which also reads the cell after its offset, up to 444.
constexpr int kAp2 = 127, kAp2Length = 180;
constexpr int kAp3 = 308, kAp3Length = 269;
constexpr int kAp4 = 578, kAp4Length = 444;
constexpr int kDap1 = 1023, kDap1Length = 1653;
constexpr int kDap2 = 2677, kDap2Length = 2010;
constexpr int kDel = 4688;
constexpr float kKap = 0.625f;

}  // namespace

void CosineOscillator::InitApproximate(float frequency) {
    // 2 cos(2 pi f), by its series; start on the crest (y1 = cos of one step back).
    const float w = 2.0f * 3.1415927f * frequency;
    iir_coefficient_ = 2.0f - w * w;
    // This is 0.5 cos(w), so the swing is 0.5 and value() stays between about 0 and 1, as the tap
    // offsets assume.
    initial_amplitude_ = iir_coefficient_ * 0.25f;
    y1_ = initial_amplitude_;
    y0_ = 0.5f;
}

float CosineOscillator::Next() {
    const float next = iir_coefficient_ * y0_ - y1_;
    y1_ = y0_;
    y0_ = next;
    return y1_ + 0.5f;
}

void Diffuser::Init(int16_t* memory) {
    buffer_ = memory;
    write_ptr_ = 0;
    lfo_[0].InitApproximate(kLfoFrequency);
    lfo_[1] = CosineOscillator{};
    lp_decay_ = 0.0f;
}

void Diffuser::Clear() {
    if (buffer_) std::memset(buffer_, 0, sizeof(int16_t) * kCells);
    write_ptr_ = 0;
}

float Diffuser::Read(int cell) const { return static_cast<float>(buffer_[(write_ptr_ + cell) & kMask]) * kFromCell; }

float Diffuser::ReadInterpolated(int first_cell, float offset) const {
    const int whole = static_cast<int>(offset);
    const float t = offset - static_cast<float>(whole);
    const float a = Read(first_cell + whole);
    const float b = Read(first_cell + whole + 1);
    return a + (b - a) * t;
}

void Diffuser::Write(int cell, float value) {
    float v = value * kToCell;
    // NaN goes first, since clamp lets it through and converting it to an integer is undefined;
    // stored values then end just short of +-8.
    if (!(v == v)) v = 0.0f;
    v = std::clamp(v, -32768.0f, 32767.0f);
    buffer_[(write_ptr_ + cell) & kMask] = static_cast<int16_t>(v);
}

// The tail was written length - 1 samples ago; feeding k back and -k forward leaves the level
// equal at all frequencies.
float Diffuser::AllPass(int first_cell, int length, float k, float input) {
    const float tail = Read(first_cell + length - 1);
    const float head = input + k * tail;
    Write(first_cell, head);
    return tail - k * head;
}

void Diffuser::Process(float amount, float rt, float* buffer, size_t size) {
    if (!buffer_) return;
    for (size_t i = 0; i < size; ++i) {
        write_ptr_ = (write_ptr_ - 1) & kMask;
        if ((write_ptr_ & 31) == 0) lfo_[0].Next();
        const float v = lfo_[0].value();
        const float x = buffer[i];

        float s = AllPass(kAp1, kAp1Length, kKap, x);
        s = AllPass(kAp2, kAp2Length, kKap, s);
        s = AllPass(kAp3, kAp3Length, kKap, s);
        // The fourth all-pass reads its tail from a modulated tap.
        const float tail = ReadInterpolated(kAp4, 400.0f + 43.0f * v);
        const float head = s + kKap * tail;
        Write(kAp4, head);
        s = tail - kKap * head;

        // The one-pole damps highs on every trip round the loop; rt must stay below 1 for the tail
        // to die away.
        lp_decay_ += 0.75f * (s + rt * ReadInterpolated(kDel, 3070.0f + 340.0f * v) - lp_decay_);
        s = AllPass(kDap1, kDap1Length, -kKap, lp_decay_);
        const float w = AllPass(kDap2, kDap2Length, kKap, s);
        Write(kDel, w);
        buffer[i] = x + amount * (2.0f * w - x);
    }
}

}  // namespace mosc
