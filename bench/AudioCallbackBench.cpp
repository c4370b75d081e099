// The app's audio callback for 64-frame periods at 48 kHz: the engine rendered straight, the
// same engine behind the app's callback (FIFO, tempo-sync step, 32-frame steps), and the FIFO
// with the tempo-sync step alone around a renderer that only clears. The difference of the
// first two is what the app's callback adds; the real-time factor is audio time / CPU time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "app/AudioEngine.h"
#include "app/AudioFifo.h"
#include "engine/CTLParameter.h"
#include "engine/iEngine.h"

namespace {

constexpr uint32_t kPeriod = 64;
constexpr double kRate = 48000.0;

std::unique_ptr<CEngine> engineWithVoices() {
    setGlobalSampleRate(static_cast<float>(kRate));
    TLParameter.InitTransTables();
    auto engine = std::make_unique<CEngine>();
    for (int k = 0; k < 8; ++k) engine->noteOn(0, 40 + k * 5, 100);
    return engine;
}

void report(benchmark::State& state) {
    state.counters["period_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPeriod / kRate, benchmark::Counter::kIsRate);
}

void BM_Callback64_EngineDirect(benchmark::State& state) {
    auto engine = engineWithVoices();
    float left[kPeriod], right[kPeriod];
    for (auto _ : state) {
        engine->renderHostBuffer(left, right, kPeriod);
        benchmark::DoNotOptimize(left[0]);
    }
    report(state);
}
BENCHMARK(BM_Callback64_EngineDirect);

struct EngineDelegate : AudioEngineDelegate {
    void processBuffer(float* left, float* right, uint32_t count, double, double, bool) override {
        engine->renderHostBuffer(left, right, count);
    }
    void setSamplerate(double) override {}
    CEngine* engine = nullptr;
};

void BM_Callback64_AppCallback(benchmark::State& state) {
    auto engine = engineWithVoices();
    EngineDelegate delegate;
    delegate.engine = engine.get();
    auto audio = std::make_unique<AudioEngine>();
    audio->initWithTempo(120.0);
    audio->setDelegate(&delegate);
    float left[kPeriod], right[kPeriod];
    for (auto _ : state) {
        audio->renderAudio(left, right, kPeriod);
        benchmark::DoNotOptimize(left[0]);
    }
    report(state);
}
BENCHMARK(BM_Callback64_AppCallback);

struct ClearingDelegate : AudioEngineDelegate {
    void processBuffer(float* left, float* right, uint32_t count, double, double, bool) override {
        std::memset(left, 0, count * sizeof(float));
        std::memset(right, 0, count * sizeof(float));
    }
    void setSamplerate(double) override {}
};

void BM_Callback64_FifoAndTempoSyncOnly(benchmark::State& state) {
    ClearingDelegate delegate;
    auto audio = std::make_unique<AudioEngine>();
    audio->initWithTempo(120.0);
    audio->setDelegate(&delegate);
    float left[kPeriod], right[kPeriod];
    for (auto _ : state) {
        audio->renderAudio(left, right, kPeriod);
        benchmark::DoNotOptimize(left[0]);
    }
    report(state);
}
BENCHMARK(BM_Callback64_FifoAndTempoSyncOnly);

}  // namespace
