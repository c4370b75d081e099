// Per-sample cost of the table reads and filter steps the voice path is built from, in
// nanoseconds per sample (one voice, one module).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/CTLShapes.h"
#include "dsp/CTLWaves.h"
#include "engine/CBiQuad.h"
#include "engine/CIIR2Order.h"
#include "engine/CIIRFilter.h"
#include "engine/CTerrainFilter.h"

namespace {

constexpr int kFrames = 32;

void perSample(benchmark::State& state) {
    state.counters["ns_per_sample"] = benchmark::Counter(
        kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An oscillator step's table work: phase ramp, mip level by increment, one multiply-add.
void BM_WaveTableRead(benchmark::State& state) {
    auto waves = std::make_unique<CTLWaves>();
    waves->InitWTables();
    const uint32_t inc = static_cast<uint32_t>(440.0 / 44100.0 * 33554432.0);
    uint32_t phase = 0;
    float out[kFrames];
    for (auto _ : state) {
        const float* t = waves->waveTable(0, static_cast<int>(inc >> 16));
        for (int i = 0; i < kFrames; ++i) {
            phase = (phase + inc) & 0x1FFFFFF;
            const uint32_t k = phase >> 16;
            out[i] = -(static_cast<float>(phase) * t[2 * k] + t[2 * k + 1]);
        }
        benchmark::DoNotOptimize(out);
    }
    perSample(state);
}
BENCHMARK(BM_WaveTableRead);

// A saturation-curve lookup as the filter and amplifier steps do it.
void BM_ShaperCurveRead(benchmark::State& state) {
    TLShapes.InitWaveShapes();
    const float* curve = TLShapes.FilterLimiter;
    float x = 0.0f, out[kFrames];
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            x = x > 0.99f ? -0.99f : x + 0.0137f;
            const float u = 2048.0f * x;
            int k = static_cast<int>(u);
            k = k < -2048 ? -2048 : (k > 2047 ? 2047 : k);
            out[i] = u * curve[2 * (k + 2048)] + curve[2 * (k + 2048) + 1];
        }
        benchmark::DoNotOptimize(out);
    }
    perSample(state);
}
BENCHMARK(BM_ShaperCurveRead);

void BM_BiQuadTick(benchmark::State& state) {
    CBiQuad f;
    f.SetFilter(CBiQuad::kHighShelf, 8.5f, 2000.0f, 44100.0f, 0.0f);
    float x = 0.1f;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) x = f.tick(x) * 0.5f + 0.1f;
        benchmark::DoNotOptimize(x);
    }
    perSample(state);
}
BENCHMARK(BM_BiQuadTick);

// One oversampling filter tick (the shaper and ring modulator run five per voice, four times).
void BM_IIRFilterTick(benchmark::State& state) {
    CIIRFilter f;
    f.init(1);
    float x = 0.1f;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) x = f.tick(x) * 0.5f + 0.1f;
        benchmark::DoNotOptimize(x);
    }
    perSample(state);
}
BENCHMARK(BM_IIRFilterTick);

void BM_IIR2OrderTick(benchmark::State& state) {
    CIIR2Order f;
    float x = 0.1f;
    for (auto _ : state) {
        f.setPole(1.0f, 2.5f, 0.99f);  // re-set once per block, as the terrain filter is
        for (int i = 0; i < kFrames; ++i) x = f.tick(x) * 0.5f + 0.1f;
        benchmark::DoNotOptimize(x);
    }
    perSample(state);
}
BENCHMARK(BM_IIR2OrderTick);

// The terrain filter of one voice: its per-block setup and 32 samples.
void BM_TerrainFilterBlock(benchmark::State& state) {
    CTerrainFilter f;
    float x = 0.1f;
    for (auto _ : state) {
        f.setFilter(110.0f, 1.0f / 44100.0f, 3, 9, 1.0f, 0.98f, 0.4f);
        for (int i = 0; i < kFrames; ++i) x = f.tick(x) * 0.5f + 0.1f;
        benchmark::DoNotOptimize(x);
    }
    perSample(state);
}
BENCHMARK(BM_TerrainFilterBlock);

}  // namespace
