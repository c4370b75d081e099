// Cost of the module graph and the default sound: recomputing the mute mask for the default
// routing and for a routing whose every input selects the mixer (the case a search without
// memory takes seconds for), one matrix slot selection, and building the default sound.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/CModuleGraph.h"

namespace {

constexpr int kInputIds[] = {237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247,  248,
                             249, 250, 253, 254, 255, 256, 257, 339, 384, 385, 2430, 2450};

void BM_ProcessModulesDefault(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    synth->newInstrument();
    for (auto _ : state) {
        synth->_ProcessModules();
        benchmark::DoNotOptimize(synth->p[0].cMUTEMODUL);
    }
}
BENCHMARK(BM_ProcessModulesDefault);

void BM_ProcessModulesAllMixer(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    synth->newInstrument();
    for (int id : kInputIds) synth->setValue(id, 7.0f);
    for (auto _ : state) {
        synth->_ProcessModules();
        benchmark::DoNotOptimize(synth->p[0].cMUTEMODUL);
    }
}
BENCHMARK(BM_ProcessModulesAllMixer);

// A source chosen in the editor: table look-ups, the curve and the amount smoother.
void BM_MatrixSelectSource(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    synth->newInstrument();
    int source = 0;
    for (auto _ : state) {
        source = (source + 7) % CModMatrix::kSources;
        benchmark::DoNotOptimize(synth->setValue(2723, static_cast<float>(source)));
    }
}
BENCHMARK(BM_MatrixSelectSource);

void BM_InitPreset(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    for (auto _ : state) synth->initPreset();
}
BENCHMARK(BM_InitPreset)->Unit(benchmark::kMillisecond);

void BM_NewInstrument(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    for (auto _ : state) synth->newInstrument();
}
BENCHMARK(BM_NewInstrument)->Unit(benchmark::kMillisecond);

}  // namespace
