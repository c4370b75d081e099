// Cost of the engine's block loop: one 32-frame block (control tick and audio), and a
// host buffer of 100 frames served through the carry buffer.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/iEngine.h"

namespace {

void BM_EngineBlock(benchmark::State& state) {
    auto engine = std::make_unique<CEngine>();
    float left[kBlockFrames], right[kBlockFrames];
    for (auto _ : state) {
        engine->modtick();
        engine->sampletick(left, right, kBlockFrames);
        benchmark::DoNotOptimize(left);
    }
    // Real-time factor: seconds of audio rendered per second of CPU.
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(kBlockFrames) / SAMPLERATE,
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(kBlockFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineBlock);

void BM_EngineHostBuffer100(benchmark::State& state) {
    auto engine = std::make_unique<CEngine>();
    float left[100], right[100];
    for (auto _ : state) {
        engine->renderHostBuffer(left, right, 100);
        benchmark::DoNotOptimize(left);
    }
    state.counters["rt_factor"] =
        benchmark::Counter(100.0 / SAMPLERATE, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineHostBuffer100);

}  // namespace
