// What the engine costs when nothing plays: a chord is played and let go, every voice and
// every effect tail is left to end, and then blocks of silence are rendered through the host
// render call in runs of 256 frames at 48 kHz, as the app's audio thread does all day and as a
// plugin sitting silent in a host's session does. Shown as milliseconds of CPU per second of
// audio, for the default sound and for factory sounds whose effects are on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/CTLParameter.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kRun = 256;

const char* const kSounds[] = {
    "default",
    "Factory/Pad/Glass Choir",             // reverb
    "Factory/Pad/Dark Matter",             // phaser, reverb
    "Factory/Morvaline Stack #001",        // chorus, reverb
    "Factory/Keys/Electric Tines #030",    // phaser, chorus, delay
};

void useScratchContainer() {
    if (std::getenv("MORVALINE_HOME")) return;
    static const std::string home = (std::filesystem::temp_directory_path() / "morv-rest-bench").string();
    setenv("MORVALINE_HOME", home.c_str(), 1);
}

// An engine with `sound` loaded, its chord played for a second and let go, and rendered on for
// `restSeconds` after.
std::unique_ptr<CEngine> atRest(const std::string& sound, double restSeconds) {
    setGlobalSampleRate(kRate);
    TLParameter.InitTransTables();
    std::srand(1234);
    auto engine = std::make_unique<CEngine>();
    if (sound != "default") {
        useScratchContainer();
        CEngineLibraryHost host{*engine};
        CInstrumentLibrary library{host};
        host.setInstrumentLibrary(&library);
        library.initAfterFirstStart(morv::bundleContentFolder());
        if (!library.loadInstrument(sound)) std::abort();
        morv::MainQueue::shared().clear();
    }
    float left[kRun], right[kRun];
    const int chord[] = {48, 55, 64, 67};
    for (int n : chord) engine->noteOn(0, n, 100);
    const int runsPerSecond = static_cast<int>(kRate / kRun);
    for (int r = 0; r < runsPerSecond; ++r) engine->renderHostBuffer(left, right, kRun);
    for (int n : chord) engine->noteOff(0, n, 0);
    for (int r = 0; r < static_cast<int>(restSeconds * runsPerSecond); ++r)
        engine->renderHostBuffer(left, right, kRun);
    return engine;
}

void BM_RestSound(benchmark::State& state) {
    const std::string sound = kSounds[state.range(0)];
    auto engine = atRest(sound, 60.0);
    float left[kRun], right[kRun];
    float peak = 0.0f;
    for (auto _ : state) {
        engine->renderHostBuffer(left, right, kRun);
        benchmark::DoNotOptimize(left);
        for (uint32_t i = 0; i < kRun; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    state.SetLabel(sound);
    // Seconds of CPU per second of audio (shown in ms).
    state.counters["cpu_per_s"] = benchmark::Counter(kRun / kRate, benchmark::Counter::kIsIterationInvariantRate |
                                                                                     benchmark::Counter::kInvert);
    state.counters["peak_dbfs"] = peak > 0.0f ? 20.0 * std::log10(peak) : -999.0;
}
BENCHMARK(BM_RestSound)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
