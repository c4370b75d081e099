// Cost of morph mode next to the plain voice path: whole synth blocks (control tick and
// parts included, effect hosts off) with the default sound in both timbres and sixteen held
// notes. Morph mode reports nanoseconds per voice pair per sample, the plain path
// nanoseconds per voice per sample; each note is one pair in morph mode and one voice in
// single-timbre mode.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"

namespace {

constexpr int kNotes = 16;

std::unique_ptr<CEngineMORV> holdNotes(int mode) {
    setGlobalSampleRate(44100.0f);
    auto synth = std::make_unique<CEngineMORV>();
    synth->newInstrument();
    synth->timbralMode = mode;
    for (int k = 0; k < CEngineMORV::kParts; ++k)
        synth->effectHost(k)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
    for (CParam& wheel : synth->m_pMODWHEEL) wheel.set(0.5f, 0.5f, true);
    for (int n = 0; n < kNotes; ++n) {
        const int note = 48 + n;
        if (mode == 3) {
            synth->noteChannelOn(0, 0, 2 * n, note, 100, false);
            synth->noteChannelOn(1, 0, 2 * n + 1, note, 100, false);
            synth->linkMorphPair(2 * n);
        } else {
            synth->noteChannelOn(0, 0, n, note, 100, false);
        }
    }
    return synth;
}

void renderBlocks(benchmark::State& state, CEngineMORV& synth, const char* counter) {
    float left[32], right[32];
    float* out[2] = {left, right};
    for (auto _ : state) {
        synth.process(out);
        benchmark::DoNotOptimize(left[0]);
    }
    state.counters[counter] = benchmark::Counter(
        kNotes * 32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MorphPairs(benchmark::State& state) {
    auto synth = holdNotes(3);
    renderBlocks(state, *synth, "per_pair_sample");
}
BENCHMARK(BM_MorphPairs)->Unit(benchmark::kMicrosecond);

void BM_PlainVoices(benchmark::State& state) {
    auto synth = holdNotes(0);
    renderBlocks(state, *synth, "per_voice_sample");
}
BENCHMARK(BM_PlainVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
