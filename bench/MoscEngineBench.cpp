// Cost of each macro-oscillator engine, in nanoseconds per sample of one voice at note 60 with
// every macro at its middle. The engines are not on the synth's render path; these figures
// are for the day a voice render step uses them.
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/mosc/Voice.h"

namespace {

struct BenchVoice {
    alignas(16) unsigned char buffer[mosc::kVoiceBufferBytes] = {};
    mosc::Voice voice;
    BenchVoice() {
        dspkit::BufferAllocator allocator(buffer, sizeof buffer);
        voice.Init(&allocator, 1);
    }
};

void BM_MoscEngine(benchmark::State& state) {
    const int engine = static_cast<int>(state.range(0));
    auto v = std::make_unique<BenchVoice>();
    mosc::EngineParameters p;
    p.note = 60.0f;
    p.timbre = p.morph = p.harmonics = 0.5f;
    p.trigger = mosc::kTriggerUnpatched;
    float out[mosc::kMaxBlockSize], aux[mosc::kMaxBlockSize];
    for (auto _ : state) {
        v->voice.RenderEngine(engine, p, out, aux, mosc::kMaxBlockSize);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(aux);
    }
    state.SetLabel(mosc::EngineName(engine));
    state.counters["ns_per_sample"] = benchmark::Counter(
        mosc::kMaxBlockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoscEngine)->DenseRange(0, 15);

}  // namespace
