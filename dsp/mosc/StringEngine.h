#pragma once
// Engine 11, "STRNG": three plucked (or, sustaining, bowed) strings that take turns, each a
// delay loop with damping and either a curved bridge (structure below a quarter: a buzzing,
// pitch-bending contact) or dispersion (above: stiffer, inharmonic). A trigger moves to the
// next string, so earlier notes ring on. Aux carries the excitation.
#include <cstdint>

#include "dsp/mosc/Engine.h"
#include "dsp/mosc/Filters.h"

namespace mosc {

// A delay line over memory from the work buffer. A write stores at the write position and
// moves it down one place; a read at delay d takes position write + d, so delay 1 is the last
// sample written. Positions wrap.
template <typename T, size_t N>
class StringDelayLine {
public:
    static_assert((N & (N - 1)) == 0, "a power of two, so positions wrap by a mask");
    void Init(T* line) {
        line_ = line;
        write_ptr_ = 0;
        Clear();
    }
    void Reset() { write_ptr_ = 0; }
    void Clear() {
        if (line_) std::fill(line_, line_ + N, T{});
    }
    void Write(T value) {
        line_[write_ptr_] = value;
        write_ptr_ = (write_ptr_ - 1) & (N - 1);
    }
    T Read(size_t delay) const { return line_[(write_ptr_ + delay) & (N - 1)]; }
    T ReadLinear(float delay) const {
        const size_t i = static_cast<size_t>(delay);
        const T t = delay - static_cast<T>(i);
        const T a = Read(i), b = Read(i + 1);
        return a + (b - a) * t;
    }
    T ReadHermite(float delay) const {
        const size_t i = static_cast<size_t>(delay);
        const T t = delay - static_cast<T>(i);
        return Hermite4(Read(i - 1), Read(i), Read(i + 1), Read(i + 2), t);
    }
    bool valid() const { return line_ != nullptr; }

private:
    uint64_t write_ptr_ = 0;
    T* line_ = nullptr;
};

class DCBlocker {
public:
    void Init(float pole) {
        pole_ = pole;
        x_ = y_ = 0.0f;
    }
    float Process(float x) {
        const float y = x - x_ + pole_ * y_;
        x_ = x;
        y_ = y;
        return y;
    }

private:
    float pole_ = 0.0f;
    float x_ = 0.0f;
    float y_ = 0.0f;
};

class String {
public:
    static constexpr size_t kDelayLineSize = 1024;
    static constexpr size_t kStretchLineSize = 256;
    // Loop delays are kept inside the line, with room for the four-point read around them.
    static constexpr float kMinDelay = 4.0f;
    static constexpr float kMaxReadDelay = static_cast<float>(kDelayLineSize) - 3.0f;

    // Takes the two lines from the allocator (false when they do not fit) and clears them.
    bool Init(dspkit::BufferAllocator* allocator);
    // The start state, with both lines cleared.
    void Reset();
    // Adds the string's response to `in` to out. non_linearity < 0: curved bridge of that
    // amount; > 0: dispersion.
    void Process(float f0, float non_linearity, float brightness, float damping, const float* in, float* out,
                 size_t size, dspkit::Random& random);
    float delay() const { return delay_; }

private:
    float LoopSample(float delay, float non_linearity, float brightness, float input, dspkit::Random& random);

    StringDelayLine<float, kDelayLineSize> string_;
    StringDelayLine<float, kStretchLineSize> stretch_;
    Svf iir_damping_filter_;
    DCBlocker dc_blocker_;
    float delay_ = 100.0f;
    float dispersion_noise_ = 0.0f;
    float curved_bridge_ = 0.0f;
    float src_phase_ = 0.0f;
    float out_sample_[2] = {};
};

class StringVoice {
public:
    bool Init(dspkit::BufferAllocator* allocator);
    void Reset();
    void Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness, float damping,
                float* temp, float* out, float* aux, size_t size, dspkit::Random& random);
    // The loop's non-linearity for a structure value: a dead zone around 0.25 gives a plain
    // string.
    static float NonLinearity(float structure);

private:
    Svf excitation_filter_;
    String string_;
    size_t remaining_noise_samples_ = 0;
};

class StringEngine : public Engine {
public:
    static constexpr int kNumStrings = 3;
    // A string that is left keeps the pitch it had this many blocks before the trigger: the
    // new note's pitch may arrive a little before its trigger.
    static constexpr size_t kPitchDelayBlocks = 14;

    void Init(dspkit::BufferAllocator* allocator) override;
    // Clears the strings and the pitch history, which live in the shared work memory.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    int active_string() const { return active_string_; }
    float string_f0(int i) const { return f0_[i]; }

private:
    StringVoice voice_[kNumStrings];
    float f0_[kNumStrings] = {};
    StringDelayLine<float, 16> f0_delay_;
    int active_string_ = 2;
    float* temp_buffer_ = nullptr;
    bool have_memory_ = false;
};

}  // namespace mosc
