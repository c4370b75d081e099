// The plugin's run() as a host pays for it, loaded through lilv: nanoseconds per held note
// per sample for the engine's initial sound at 16 and 64 held notes, in runs of 256 frames
// at 48 kHz, and the real-time factor of the whole run (how many times faster than real
// time one instance plays).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/iEngine.h"
#include "tests/auhost/LilvTestHost.h"

namespace {

constexpr uint32_t kRun = 256;
constexpr double kRate = 48000.0;

// The plugin's library goes to a scratch container unless one is set.
void useScratchContainer() {
    if (std::getenv("MORVALINE_HOME")) return;
    static const std::string home = (std::filesystem::temp_directory_path() / "morv-plugin-bench").string();
    setenv("MORVALINE_HOME", home.c_str(), 1);
}

// The engine's initial sound as a state the plugin restores.
std::map<LV2_URID, morvtest::PluginInstance::Property> initialSoundState(morvtest::PluginInstance& p) {
    auto engine = std::make_unique<CEngine>();
    const std::vector<unsigned char> blob = engine->savePresetToNSData();
    auto state = p.saveState();
    state[morvtest::UridMap::shared().map(morv::lv2::kStateBinary)].value.assign(blob.begin(), blob.end());
    return state;
}

void BM_PluginRun(benchmark::State& state) {
    useScratchContainer();
    const int notes = static_cast<int>(state.range(0));
    morvtest::PluginInstance p(kRate);
    p.steadyLoad = false;
    p.restoreState(initialSoundState(p));
    for (int i = 0; i < notes; ++i) p.noteOn(p.frame(), 36 + i % 64, 100, 0);
    p.render(kRun * 8, kRun);  // every note sounding
    for (auto _ : state) {
        p.runOnce(kRun);
    }
    // Seconds of CPU per note and sample (shown in ns), and seconds of audio per second of CPU.
    const double perRun = static_cast<double>(kRun);
    state.counters["ns_per_note_sample"] = benchmark::Counter(
        perRun * notes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rt_factor"] = benchmark::Counter(perRun / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PluginRun)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
