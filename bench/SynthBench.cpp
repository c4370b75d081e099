// Cost of the synth's parameter model: building the synth, a setValue sweep over every synth
// id (what loading a sound or a host restoring its state costs), reading every value text
// back, the sample-rate update, and the per-block step the engine calls.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/CTLParameter.h"
#include "engine/EngineGlobals.h"

namespace {

void BM_SynthConstruction(benchmark::State& state) {
    for (auto _ : state) {
        auto synth = std::make_unique<CEngineMORV>();
        benchmark::DoNotOptimize(synth.get());
    }
}
BENCHMARK(BM_SynthConstruction)->Unit(benchmark::kMillisecond);

// Every id 0..4095 once, with values that walk through 0..1; reported per id.
void BM_SynthSetValueSweep(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    for (auto _ : state) {
        for (int id = 0; id < CIModule::kParamCount; ++id) {
            benchmark::DoNotOptimize(synth->setValue(id, static_cast<float>(id % 97) / 96.0f));
        }
    }
    state.SetItemsProcessed(state.iterations() * CIModule::kParamCount);
}
BENCHMARK(BM_SynthSetValueSweep)->Unit(benchmark::kMicrosecond);

void BM_SynthValueTextSweep(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    for (int id = 0; id < CIModule::kParamCount; ++id)
        synth->setValue(id, static_cast<float>(id % 97) / 96.0f);
    for (auto _ : state) {
        for (int id = 0; id < CIModule::kParamCount; ++id) benchmark::DoNotOptimize(synth->getValueText(id));
    }
    state.SetItemsProcessed(state.iterations() * CIModule::kParamCount);
}
BENCHMARK(BM_SynthValueTextSweep)->Unit(benchmark::kMicrosecond);

// A host switching between two rates: tables, per-voice state and rate-dependent values.
void BM_SynthUpdateSamplerate(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    const float original = SAMPLERATE;
    bool high = false;
    for (auto _ : state) {
        high = !high;
        setGlobalSampleRate(high ? 48000.0f : 44100.0f);
        synth->updateSamplerate();
    }
    setGlobalSampleRate(original);
    TLParameter.InitTransTables();
}
BENCHMARK(BM_SynthUpdateSamplerate)->Unit(benchmark::kMillisecond);

void BM_SynthModtick(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    for (auto _ : state) synth->modtick();
}
BENCHMARK(BM_SynthModtick);

}  // namespace
