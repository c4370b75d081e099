// Cost of notes through the engine: a burst of 128 note-ons followed by their 128 note-offs
// (a chord smashed onto a full keyboard, or a MIDI file's dense passage), in single, stack
// and morph mode, and with a scale that folds keys together. Reported per note event and as
// the number of note-on/note-off pairs that fit into the real time of one 32-frame block.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/iEngine.h"

namespace {

constexpr int kBurst = 128;

void polyParts(CEngine& engine, int perNote) {
    for (sPart& part : engine.m_MORV.p) {
        part.cPROG_VOICES = 16;
        part.cMONOPHONIC = perNote;
    }
}

// Args: timbral mode, voices per note, scale index.
void BM_NoteBurst128(benchmark::State& state) {
    auto engine = std::make_unique<CEngine>();
    polyParts(*engine, static_cast<int>(state.range(1)));
    engine->m_MORV.timbralMode = static_cast<int>(state.range(0));
    engine->setValue(CIModule::makeId(7, 0, 0), static_cast<float>(state.range(2)), false);
    for (auto _ : state) {
        for (int note = 0; note < kBurst; ++note) benchmark::DoNotOptimize(engine->noteOn(0, note, 100));
        for (int note = 0; note < kBurst; ++note) engine->noteOff(0, note, 64);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kBurst);
    // How many note-on/note-off pairs fit into the real time of one block.
    const double blockSeconds = static_cast<double>(kBlockFrames) / SAMPLERATE;
    state.counters["pairs_per_block"] =
        benchmark::Counter(kBurst * blockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NoteBurst128)
    ->ArgNames({"mode", "perNote", "scale"})
    ->Args({0, 1, 0})
    ->Args({0, 4, 0})
    ->Args({1, 1, 0})
    ->Args({3, 1, 0})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
