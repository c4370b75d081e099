// Cost of the effect host: each effect alone, the full chain of seven, four idle hosts (the
// synth runs four every block, sounding or not), and the synth's whole per-block host work
// for a typical sound. Figures per frame and as real-time factor (seconds of audio per second
// of CPU).
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/CIEffect.h"
#include "engine/CEngineMORV.h"

namespace {

constexpr int fxId(int sub, int index) {
    return CIModule::makeId(6, sub, index);
}

constexpr int kSubs[] = {0,
                         CIEffect::kSubDistortion,
                         CIEffect::kSubEqualizer,
                         CIEffect::kSubPhaser,
                         CIEffect::kSubFlanger,
                         CIEffect::kSubDelay,
                         CIEffect::kSubChorus,
                         CIEffect::kSubReverb};
constexpr const char* kNames[] = {"",        "distortion", "equalizer", "phaser",
                                  "flanger", "delay",      "chorus",    "reverb"};

// A stereo block of noise that the effects work on; refreshed so that nothing decays away.
struct NoiseBlock {
    float l[kBlockFrames], r[kBlockFrames];
    float* ch[2] = {l, r};
    unsigned state = 1u;
    void refill() {
        for (unsigned i = 0; i < kBlockFrames; ++i) {
            state = state * 1664525u + 1013904223u;
            l[i] = static_cast<float>(state >> 9) / 4194304.0f - 1.0f;
            r[i] = -0.5f * l[i];
        }
    }
};

void reportPerFrame(benchmark::State& state, double framesPerIteration) {
    state.counters["ns_per_frame"] = benchmark::Counter(
        framesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rt_factor"] =
        benchmark::Counter(framesPerIteration / SAMPLERATE, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs about two seconds of blocks: every switched-on effect has faded fully in and every
// delay line has been written round once, as in steady play.
void settle(CIEffect& host, NoiseBlock& block) {
    for (int b = 0; b < 3000; ++b) {
        block.refill();
        host.processBlock(block.ch, kBlockFrames);
    }
}

void BM_EffectAlone(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    auto host = std::make_unique<CIEffect>();
    host->setValue(fxId(kSubs[which], 0), 1.0f);
    NoiseBlock block;
    settle(*host, block);
    for (auto _ : state) {
        block.refill();
        host->processBlock(block.ch, kBlockFrames);
        benchmark::DoNotOptimize(block.l);
    }
    state.SetLabel(kNames[which]);
    reportPerFrame(state, kBlockFrames);
}
BENCHMARK(BM_EffectAlone)->DenseRange(1, 7);

void BM_EffectChainAll(benchmark::State& state) {
    auto host = std::make_unique<CIEffect>();
    for (int which = 1; which <= 7; ++which) host->setValue(fxId(kSubs[which], 0), 1.0f);
    NoiseBlock block;
    settle(*host, block);
    for (auto _ : state) {
        block.refill();
        host->processBlock(block.ch, kBlockFrames);
        benchmark::DoNotOptimize(block.l);
    }
    reportPerFrame(state, kBlockFrames);
}
BENCHMARK(BM_EffectChainAll);

// Four hosts as a new sound leaves them (every effect off), one block each.
void BM_IdleHosts4(benchmark::State& state) {
    std::unique_ptr<CIEffect> hosts[4];
    NoiseBlock blocks[4];
    for (int k = 0; k < 4; ++k) {
        hosts[k] = std::make_unique<CIEffect>();
        hosts[k]->restoreDefault();
        settle(*hosts[k], blocks[k]);
    }
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) hosts[k]->processBlock(blocks[k].ch, kBlockFrames);
        benchmark::DoNotOptimize(blocks[0].l);
    }
    state.counters["ns_per_block"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reportPerFrame(state, kBlockFrames);
}
BENCHMARK(BM_IdleHosts4);

// What the synth adds per block for its hosts: the current pair's tempo and control ticks and
// all four parts' blocks through their hosts, with timbre A playing through delay and reverb
// and the other three parts' hosts idle (the previous sound's pair and an empty timbre B).
void BM_SynthHostsPerBlock(benchmark::State& state) {
    auto synth = std::make_unique<CEngineMORV>();
    for (int slot = 0; slot < CEngineMORV::kParts; ++slot) synth->m_Effects[slot].restoreDefault();
    CIEffect& playing = synth->m_Effects[synth->rrprog];
    playing.setValue(fxId(CIEffect::kSubDelay, 0), 1.0f);
    playing.setValue(fxId(CIEffect::kSubReverb, 0), 1.0f);
    NoiseBlock blocks[CEngineMORV::kParts];
    auto oneBlock = [&] {
        synth->_effectHostTempoAndTick(synth->rrprog, 120.0f);
        synth->_effectHostTempoAndTick(synth->rrprog + 1, 120.0f);
        blocks[0].refill();
        for (int slot = 0; slot < CEngineMORV::kParts; ++slot)
            synth->_processEffectHost(slot, blocks[slot].ch, kBlockFrames);
    };
    for (int b = 0; b < 3000; ++b) oneBlock();
    for (auto _ : state) {
        oneBlock();
        benchmark::DoNotOptimize(blocks[0].l);
    }
    reportPerFrame(state, kBlockFrames);
}
BENCHMARK(BM_SynthHostsPerBlock);

}  // namespace
