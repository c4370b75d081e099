// Cost of making sound at 48 kHz through the whole engine (control tick, voices, parts, output
// stage): nanoseconds per voice per sample and the real-time factor for 1, 8, 32 and 128 held
// voices, of the default sound and of a patch with every module of the voice on; and the
// control tick's share of the synth's block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/CTLParameter.h"
#include "engine/iEngine.h"

namespace {

constexpr float kRate = 48000.0f;

// The engine at 48 kHz for the life of one benchmark; the rate before is put back after.
class At48k {
  public:
    At48k() : m_old(SAMPLERATE) { use(kRate); }
    ~At48k() { use(m_old); }
    At48k(const At48k&) = delete;
    At48k& operator=(const At48k&) = delete;

  private:
    static void use(float rate) {
        setGlobalSampleRate(rate);
        TLParameter.InitTransTables();
    }
    float m_old;
};

// An engine with `voices` held notes spread over the keyboard, past their attack.
std::unique_ptr<CEngine> heldVoices(int voices, bool everyModule) {
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& synth = engine->m_MORV;
    if (everyModule) {
        for (int t = 0; t < CEngineMORV::kTimbres; ++t) synth.p[synth.rrprog + t].cMUTEMODUL = 0;
    }
    for (int k = 0; k < voices; ++k) engine->noteOn(0, voices == 128 ? k : 36 + (k * 7) % 60, 100);
    float left[kBlockFrames], right[kBlockFrames];
    for (int b = 0; b < 200; ++b) engine->renderHostBuffer(left, right, kBlockFrames);
    return engine;
}

// Seconds per voice per sample (shown with its prefix, e.g. 170n) and seconds of audio per
// second of CPU.
void counters(benchmark::State& state, int voices) {
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(voices) * kBlockFrames,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(kBlockFrames) / kRate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void render(benchmark::State& state, bool everyModule) {
    At48k rate;
    const int voices = static_cast<int>(state.range(0));
    auto engine = heldVoices(voices, everyModule);
    float left[kBlockFrames], right[kBlockFrames];
    for (auto _ : state) {
        engine->renderHostBuffer(left, right, kBlockFrames);
        benchmark::DoNotOptimize(left);
    }
    counters(state, voices);
}

void BM_RenderDefaultSound(benchmark::State& state) {
    render(state, false);
}
BENCHMARK(BM_RenderDefaultSound)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_RenderEveryModule(benchmark::State& state) {
    render(state, true);
}
BENCHMARK(BM_RenderEveryModule)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

// The synth's block split in two: the control tick and the voices after it.
void BM_ControlTickShare(benchmark::State& state) {
    At48k rate;
    const int voices = static_cast<int>(state.range(0));
    auto engine = heldVoices(voices, false);
    CEngineMORV& synth = engine->m_MORV;
    float left[kBlockFrames], right[kBlockFrames];
    float* out[2] = {left, right};
    using Clock = std::chrono::steady_clock;
    Clock::duration tick{}, rest{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        synth._modtick();
        const auto t1 = Clock::now();
        synth._renderBlock(out);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(left);
        tick += t1 - t0;
        rest += t2 - t1;
    }
    const double tickNs = std::chrono::duration<double, std::nano>(tick).count();
    const double restNs = std::chrono::duration<double, std::nano>(rest).count();
    state.counters["tick_share"] = tickNs / (tickNs + restNs);
    state.counters["tick_ns"] = benchmark::Counter(tickNs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ControlTickShare)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
