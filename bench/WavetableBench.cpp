// Cost of a user wavetable lookup per output sample (both interpolations, the level picked
// from the increment) and of the recorder taking one 32-frame block on the render thread.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsp/CWavetable.h"
#include "engine/EngineGlobals.h"
#include "library/CIWaveRecorder.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for the benchmark's files; the recorder's temporary folder goes there too
// instead of into the user's shared container.
const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "morv-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("MORVALINE_HOME", pattern.c_str(), 1);
        return fs::path(pattern);
    }();
    // Registered once the path exists, so it runs before the path is destroyed.
    static const bool cleanup = std::atexit([] {
                                    std::error_code ec;
                                    fs::remove_all(folder, ec);
                                }) == 0;
    (void)cleanup;
    return folder;
}

// 64 waves of 2048 samples, each a sawtooth-like sum with a different brightness.
std::string writeBenchTable() {
    const fs::path path = scratchFolder() / "bench.wav";
    constexpr unsigned n = 2048, waves = 64;
    std::vector<float> samples(n * waves);
    for (unsigned w = 0; w < waves; ++w) {
        for (unsigned i = 0; i < n; ++i) {
            float v = 0.0f;
            for (unsigned h = 1; h <= 8 + w; ++h)
                v += std::sin(6.2831853f * h * i / n) / static_cast<float>(h);
            samples[w * n + i] = 0.5f * v;
        }
    }
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return path.string();
}

void BM_WavetableSample(benchmark::State& state) {
    CWavetable table;
    if (!table.load(writeBenchTable(), 0)) {
        state.SkipWithError("wavetable did not load");
        return;
    }
    table.interpolate = state.range(0) != 0;
    // 440 Hz at 44.1 kHz in 25-bit phase units.
    const uint32_t increment = static_cast<uint32_t>(440.0 / 44100.0 * (1u << CWavetable::kPhaseBits));
    uint32_t phase = 0;
    float position = 0.0f;
    float out[kBlockFrames];
    for (auto _ : state) {
        for (unsigned i = 0; i < kBlockFrames; ++i) {
            out[i] = table.getInterpolatedSample(increment, phase, position, i == 0);
            phase = (phase + increment) & ((1u << CWavetable::kPhaseBits) - 1);
        }
        position += 0.0001f;
        if (position > 1.0f) position = 0.0f;
        benchmark::DoNotOptimize(out);
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(kBlockFrames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WavetableSample)->Arg(1)->Arg(0)->ArgName("interpolate");

void BM_RecorderPutSamples(benchmark::State& state) {
    scratchFolder();
    auto recorder = std::make_unique<CIWaveRecorder>();
    recorder->autoRecord("", -1);
    float left[kBlockFrames], right[kBlockFrames];
    for (unsigned i = 0; i < kBlockFrames; ++i) {
        left[i] = std::sin(0.1f * i);
        right[i] = -left[i];
    }
    for (auto _ : state) {
        // The ring simply laps here: the drain is the main thread's cost, not this one.
        recorder->putSamples(left, right, kBlockFrames, 1.0, false);
        benchmark::ClobberMemory();
    }
    recorder->stop();
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(kBlockFrames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecorderPutSamples);

}  // namespace
