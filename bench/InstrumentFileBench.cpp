// Time to save and load one instrument (both timbres: synth chunks, arpeggiators, effect
// hosts), in memory and through a ".morv" file written aside and renamed. A load includes
// applying the sound: every parameter through the synth's setters and the rebuilt custom
// waves, spectral tables and shaper curve.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/iEngine.h"
#include "library/CUFile.h"
#include "library/EngineLibraryHost.h"
#include "library/TaggedFileSave.h"
#include "platform/core/MainQueue.h"

namespace {

namespace fs = std::filesystem;

// An engine with a new instrument, plus the host and memory to save it. `engine` must stay
// declared before `host`, whose initialiser dereferences it.
struct Bench {
    Bench() { engine->m_MORV.newInstrument(); }
    ~Bench() {
        // The engine goes first, so the clear also drops anything queued up to the end of its
        // destruction and the next benchmark starts with an empty queue.
        engine.reset();
        morv::MainQueue::shared().clear();
    }
    // Tag, version, then instrument, the order read() expects; the chain stops at the first
    // failure.
    bool write(CUFile& f) { return f.writeItem("mMRV") && f.writeInt(302) && host.writeInstrument(f); }
    bool read(CUFile& f) {
        if (!f.takeItem("mMRV")) return false;
        const int version = f.readInt();
        return host.readInstrument(f, version, InstrumentLibraryHost::Target::Sound);
    }
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    CEngineLibraryHost host{*engine};
    std::string buffer = std::string(1 << 16, '\0');
};

fs::path benchFile() {
    return fs::temp_directory_path() / "morv-bench-instrument.morv";
}

void BM_InstrumentSaveToMemory(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        CUFile f;
        f.setMemory(b.buffer.data(), static_cast<unsigned>(b.buffer.size()));
        benchmark::DoNotOptimize(b.write(f));
        // A fresh file starts each pass, so its position is the size of one save, added to the
        // running total.
        state.SetBytesProcessed(state.bytes_processed() + f.position());
    }
}
BENCHMARK(BM_InstrumentSaveToMemory)->Unit(benchmark::kMicrosecond);

void BM_InstrumentLoadFromMemory(benchmark::State& state) {
    Bench b;
    CUFile out;
    out.setMemory(b.buffer.data(), static_cast<unsigned>(b.buffer.size()));
    b.write(out);
    // Only the bytes written are offered to the reader, not the whole 65536-byte buffer.
    const unsigned size = out.position();
    for (auto _ : state) {
        CUFile f;
        f.setMemory(b.buffer.data(), size);
        // SkipWithError marks the run as failed and ends the loop.
        if (!b.read(f)) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_InstrumentLoadFromMemory)->Unit(benchmark::kMillisecond);

void BM_InstrumentSaveToFile(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        if (!morv::saveTaggedFile(benchFile(), [&](CUFile& f) { return b.write(f); }))
            state.SkipWithError("save failed");
    }
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ec;
    fs::remove(benchFile(), ec);
}
BENCHMARK(BM_InstrumentSaveToFile)->Unit(benchmark::kMicrosecond);

void BM_InstrumentLoadFromFile(benchmark::State& state) {
    Bench b;
    // Saved once before the loop, so the timing covers opening and reading only.
    morv::saveTaggedFile(benchFile(), [&](CUFile& f) { return b.write(f); });
    for (auto _ : state) {
        CUFile f;
        // The read is tried only after a successful open; either failure ends the run.
        if (!f.open4read(benchFile().c_str()) || !b.read(f)) state.SkipWithError("load failed");
    }
    std::error_code ec;
    fs::remove(benchFile(), ec);
}
BENCHMARK(BM_InstrumentLoadFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
