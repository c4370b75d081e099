// Cost of a user wavetable lookup per output sample (both interpolations, the level picked
// from the increment), of wavetable oscillator 1 in the synth's voice path (per voice and
// sample, with the same voices rendered without it as the baseline to subtract), and of the
// recorder taking one 32-frame block on the render thread.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsp/CWavetable.h"
#include "engine/CEngineMORV.h"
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

// Wavetable oscillator 1 through the mixer into the amplifier of sixteen held voices; with
// `withOscillator` false the oscillator is muted and the rest of the path is what remains.
constexpr int kBenchVoices = 16;
constexpr uint32_t kWavetable1Mute = 1u << 16;
constexpr uint32_t kAllModulesMuted = 0x3FFFF;

void BM_WavetableOscillatorInVoicePath(benchmark::State& state) {
    const bool withOscillator = state.range(0) != 0;
    setGlobalSampleRate(44100.0f);
    auto synth = std::make_unique<CEngineMORV>();
    for (int k = 0; k < CEngineMORV::kParts; ++k)
        synth->effectHost(k)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
    if (!synth->wavetable[0][0].load(writeBenchTable(), 0)) {
        state.SkipWithError("wavetable did not load");
        return;
    }
    sPart& p = synth->p[0];
    p.cMUTEMODUL = withOscillator ? kAllModulesMuted & ~kWavetable1Mute : kAllModulesMuted;
    p.cMIX_1_INP = withOscillator ? VII::cWT1_OUT : 0;
    p.cAMP_INP = VII::cMIX_OUT;
    for (int v = 0; v < kBenchVoices; ++v) {
        synth->vi[v].cTIMBRE = 0;
        synth->vi[v].cKB_GATE_I = 1;
        synth->iVSVoiceMuteCounter[v] = 0;
        sVoiceII& w = synth->vii[v];
        const double hz = 110.0 * (1.0 + v * 0.07);
        w.cWT1_FRQ_II = static_cast<int32_t>(hz / SAMPLERATE * (1u << CWavetable::kPhaseBits));
        w.cWT1_POS_II = 0.05f * v;
        w.cMIX1_LEVEL_II = 0.2f;
        w.cAMP_VOL_II = 0.5f;
        w.cAMP_PAN_L_II = 0.7f;
        w.cAMP_PAN_R_II = 0.7f;
    }
    float left[kBlockFrames], right[kBlockFrames];
    float* out[2] = {left, right};
    for (auto _ : state) {
        synth->_renderBlock(out);
        benchmark::DoNotOptimize(left);
    }
    state.counters["per_voice_sample"] = benchmark::Counter(
        kBenchVoices * kBlockFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WavetableOscillatorInVoicePath)->Arg(1)->Arg(0)->ArgName("oscillator")->Unit(benchmark::kMicrosecond);

}  // namespace
