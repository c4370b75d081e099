#pragma once
// mosc::Engine: the interface of the sixteen sound models of a macro-oscillator voice. Each
// renders a block of a main and an auxiliary output from one pitch, three macro controls, an
// accent and the trigger flags.
#include <cstddef>

#include "dsp/mosc/BufferAllocator.h"
#include "dsp/mosc/DspUtil.h"
#include "dsp/mosc/Random.h"

namespace mosc {

// Bits of EngineParameters::trigger.
enum TriggerBits {
    kTriggerRisingEdge = 1,   // a trigger edge arrived in this block
    kTriggerUnpatched = 2,    // no trigger source is connected: run free or sustain
};

struct EngineParameters {
    int trigger = 0;
    float note = 0.0f;       // semitones, MIDI note numbers (69 = 440 Hz at 48 kHz)
    float timbre = 0.0f;     // 0..1
    float morph = 0.0f;      // 0..1
    float harmonics = 0.0f;  // 0..1
    float accent = 0.0f;     // 0..1
};

struct PostProcessingSettings {
    float out_gain = 0.0f;
    float aux_gain = 0.0f;
    bool already_enveloped = false;
};

class Engine {
public:
    // Takes the engine's work memory (the allocator is rewound for every engine) and sets the
    // start state. Tables are touched here, not on the render thread.
    virtual void Init(dspkit::BufferAllocator* allocator) = 0;
    // Restores state that lives in the shared work memory (which another engine of the voice
    // may have used since); a no-op for most engines.
    virtual void Reset() = 0;
    // Writes `size` (at most kMaxBlockSize) samples to out and aux. Only an engine that applies
    // its own envelope writes *already_enveloped.
    virtual void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                        bool* already_enveloped) = 0;

    PostProcessingSettings post_processing_settings;

    // The voice's own generator, for engines that draw random numbers.
    void set_random(dspkit::Random* random) { random_ = random; }

protected:
    Engine() = default;
    ~Engine() = default;
    dspkit::Random& random() { return *random_; }

private:
    dspkit::Random* random_ = nullptr;
};

}  // namespace mosc
