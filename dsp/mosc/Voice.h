#pragma once
// mosc::Voice: the sixteen engines of one macro-oscillator voice, held by value, registered in
// their index order, with the voice's envelopes, post-processing state and random generator.
// Every engine works in the voice's one work buffer; only one engine of a voice sounds at a
// time.
//
// The synth initialises a voice per synth voice but renders none of them: RenderEngine exists
// for tools, tests and benchmarks that want to hear or measure an engine.
#include <cstddef>
#include <cstdint>

#include "dsp/mosc/AdditiveEngine.h"
#include "dsp/mosc/BassDrumEngine.h"
#include "dsp/mosc/ChordEngine.h"
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/FMEngine.h"
#include "dsp/mosc/Filters.h"
#include "dsp/mosc/GrainEngine.h"
#include "dsp/mosc/HiHatEngine.h"
#include "dsp/mosc/HysteresisQuantizer.h"
#include "dsp/mosc/NoiseEngine.h"
#include "dsp/mosc/ParticleEngine.h"
#include "dsp/mosc/ModalEngine.h"
#include "dsp/mosc/SnareDrumEngine.h"
#include "dsp/mosc/SpeechEngine.h"
#include "dsp/mosc/StringEngine.h"
#include "dsp/mosc/SwarmEngine.h"
#include "dsp/mosc/VirtualAnalogEngine.h"
#include "dsp/mosc/WaveshapingEngine.h"
#include "dsp/mosc/WavetableEngine.h"

namespace mosc {

inline constexpr int kNumEngines = 16;
inline constexpr size_t kVoiceBufferBytes = 16384;

// Display name of engine `index` (limited to 0..15).
const char* EngineName(int index);

template <int N>
class EngineRegistry {
public:
    void Init() {
        for (Engine*& e : engine_) e = nullptr;
        num_engines_ = 0;
    }
    // Adds an engine with its post-processing settings; ignored once the registry is full.
    void RegisterInstance(Engine* engine, float out_gain, float aux_gain, bool already_enveloped) {
        if (num_engines_ >= N) return;
        engine->post_processing_settings = {out_gain, aux_gain, already_enveloped};
        engine_[num_engines_++] = engine;
    }
    int size() const { return num_engines_; }
    // Engine `index`, limited to the registered ones (nullptr when there are none).
    Engine* get(int index) const {
        if (num_engines_ == 0) return nullptr;
        if (index < 0) index = 0;
        if (index >= num_engines_) index = num_engines_ - 1;
        return engine_[index];
    }

private:
    Engine* engine_[N] = {};
    int num_engines_ = 0;
};

struct DecayEnvelope {
    float value_ = 0.0f;
};

struct LPGEnvelope {
    float vactrol_state_ = 0.0f;
    float gain_ = 1.0f;
    float frequency_ = 0.5f;
    float hf_bleed_ = 0.0f;
    bool ramp_up_ = false;
};

template <typename T, size_t kSize>
struct DelayLine {
    uint64_t write_ptr_ = 0;
    T* line_ = nullptr;
};

struct Limiter {
    float peak_ = 0.5f;
};

struct LowPassGate {
    float previous_gain_ = 0.0f;
    Svf filter_;
};

struct ChannelPostProcessor {
    Limiter limiter_;
    LowPassGate lpg_;
    void Init() {
        limiter_.peak_ = 0.5f;
        lpg_.previous_gain_ = 0.0f;
        lpg_.filter_.Init();
    }
};

class Voice {
public:
    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Registers and initialises the sixteen engines over the allocator's memory (rewound for
    // each engine) and sets the voice's start state. `seed` starts the voice's generator.
    void Init(dspkit::BufferAllocator* allocator, uint32_t seed = 1);

    const EngineRegistry<kNumEngines>& engines() const { return engines_; }
    Engine* engine(int index) const { return engines_.get(index); }
    dspkit::Random& random() { return random_; }
    int previous_engine_index() const { return previous_engine_index_; }

    // Renders engine `index` into out and aux (any length, in blocks of kMaxBlockSize). When the
    // engine differs from the last one rendered, the work memory is cleared and the engine
    // Reset first: the engine that played before has left its own bytes there. Parameters are made safe first: NaN becomes
    // 0, the macros and accent are limited to 0..1.
    void RenderEngine(int index, const EngineParameters& parameters, float* out, float* aux, size_t size);

private:
    AdditiveEngine additive_engine_;
    BassDrumEngine bass_drum_engine_;
    ChordEngine chord_engine_;
    FMEngine fm_engine_;
    GrainEngine grain_engine_;
    HiHatEngine hi_hat_engine_;
    ModalEngine modal_engine_;
    NoiseEngine noise_engine_;
    ParticleEngine particle_engine_;
    SnareDrumEngine snare_drum_engine_;
    SpeechEngine speech_engine_;
    StringEngine string_engine_;
    SwarmEngine swarm_engine_;
    VirtualAnalogEngine virtual_analog_engine_;
    WaveshapingEngine waveshaping_engine_;
    WavetableEngine wavetable_engine_;

    HysteresisQuantizer engine_quantizer_;
    int previous_engine_index_ = -1;
    float engine_cv_ = 0.0f;
    float previous_note_ = 0.0f;
    bool trigger_state_ = false;
    DecayEnvelope decay_envelope_;
    LPGEnvelope lpg_envelope_;
    float trigger_delay_line_[8] = {};
    DelayLine<float, 8> trigger_delay_;
    ChannelPostProcessor out_post_processor_;
    ChannelPostProcessor aux_post_processor_;
    EngineRegistry<kNumEngines> engines_;
    dspkit::BufferAllocator work_memory_;
    dspkit::Random random_;
    float out_buffer_[kMaxBlockSize] = {};
    float aux_buffer_[kMaxBlockSize] = {};
};

}  // namespace mosc
