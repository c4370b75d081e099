// The macro-oscillator voice: its registry, its work memory, its generator, and how the synth
// sets up one voice per synth voice without rendering any.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/mosc/BufferAllocator.h"
#include "dsp/mosc/HysteresisQuantizer.h"
#include "dsp/mosc/Random.h"
#include "tests/dsp/MoscTestSupport.h"

namespace {

TEST(MoscBufferAllocator, HandsOutAlignedPiecesAndRefusesWhatDoesNotFit) {
    alignas(16) uint8_t memory[64];
    dspkit::BufferAllocator a(memory, sizeof memory);
    EXPECT_EQ(a.Allocate<uint8_t>(3), memory);
    float* f = a.Allocate<float>(4);  // rounded up to the float's alignment
    EXPECT_EQ(reinterpret_cast<uint8_t*>(f), memory + 4);
    EXPECT_EQ(a.free(), 64u - 20u);
    EXPECT_EQ(a.Allocate<float>(12), nullptr);  // 48 bytes asked, 44 free
    EXPECT_EQ(a.free(), 44u) << "a refused request changes nothing";
    EXPECT_NE(a.Allocate<float>(11), nullptr);
    EXPECT_EQ(a.free(), 0u);
    EXPECT_EQ(a.Allocate<float>(SIZE_MAX / 2), nullptr);
    a.Free();
    EXPECT_EQ(a.free(), 64u);
    EXPECT_EQ(a.Allocate<int16_t>(32), reinterpret_cast<int16_t*>(memory));
}

TEST(MoscHysteresisQuantizer, LeavesAStepOnlyPastTheMargin) {
    mosc::HysteresisQuantizer q;
    q.Init();
    EXPECT_EQ(q.Process(1.7f, 4), 1);  // up from 0: 1.45 rounds to 1
    EXPECT_EQ(q.Process(1.8f, 4), 2);
    EXPECT_EQ(q.Process(1.3f, 4), 2);  // down from 2: 1.55 still rounds to 2
    EXPECT_EQ(q.Process(9.0f, 4), 3);
    EXPECT_EQ(q.Process(-5.0f, 4), 0);
    EXPECT_EQ(q.Process(NAN, 4), 0);
}

TEST(MoscRandom, IsTheLinearCongruentialSequence) {
    dspkit::Random r;
    r.Seed(0);
    EXPECT_EQ(r.GetWord(), 1013904223u);
    EXPECT_EQ(r.GetWord(), 1013904223u * 1664525u + 1013904223u);
    r.Seed(0);
    EXPECT_FLOAT_EQ(r.GetFloat(), 1013904223.0f / 4294967296.0f);
}

TEST(MoscVoice, RegistersTheSixteenEnginesInIndexOrderWithTheirGains) {
    auto f = std::make_unique<mosc_test::VoiceFixture>();
    const auto& registry = f->voice.engines();
    ASSERT_EQ(registry.size(), 16);
    EXPECT_EQ(f->voice.previous_engine_index(), -1);
    const char* names[16] = {"VA",    "WS",    "FM",    "GR",    "ADD",   "WT", "CHORD", "SPEAK",
                             "SWARM", "NOISE", "PRTCL", "STRNG", "MODAL", "BD", "SNARE", "HIHAT"};
    const float out_gain[16] = {0.8f, 0.7f, 0.6f, 0.7f, 0.8f, 0.6f, 0.8f, -0.7f,
                                -3.0f, -1.0f, -2.0f, -1.0f, -1.0f, 0.8f, 0.8f, 0.8f};
    for (int i = 0; i < 16; ++i) {
        EXPECT_STREQ(mosc::EngineName(i), names[i]);
        EXPECT_FLOAT_EQ(registry.get(i)->post_processing_settings.out_gain, out_gain[i]) << i;
        EXPECT_EQ(registry.get(i)->post_processing_settings.already_enveloped, i >= 11) << i;
    }
    EXPECT_EQ(dynamic_cast<mosc::VirtualAnalogEngine*>(registry.get(0)) != nullptr, true);
    EXPECT_EQ(dynamic_cast<mosc::HiHatEngine*>(registry.get(15)) != nullptr, true);
    EXPECT_EQ(dynamic_cast<mosc::ParticleEngine*>(registry.get(10)) != nullptr, true);
    // Out-of-range indexes and names are limited to the sixteen.
    EXPECT_EQ(registry.get(99), registry.get(15));
    EXPECT_EQ(registry.get(-3), registry.get(0));
    EXPECT_STREQ(mosc::EngineName(40), "HIHAT");
    EXPECT_STREQ(mosc::EngineName(-1), "VA");
}

TEST(MoscVoice, EnginesShareTheWholeBufferAndReclaimItWhenTheyPlayAgain) {
    auto f = std::make_unique<mosc_test::VoiceFixture>();
    // The particle engine's diffuser uses every byte; rendering it leaves its traces there.
    auto p = mosc::EngineParameters{};
    p.note = 60.0f;
    p.timbre = 1.0f;
    p.morph = 0.0f;
    p.trigger = mosc::kTriggerUnpatched;
    mosc_test::Render(f->voice, 10, p, 4096);
    // The chord engine keeps its ratios in the same memory: playing it again restores them.
    p.timbre = 0.3f;
    p.harmonics = 0.5f;
    p.morph = 0.7f;
    const auto r = mosc_test::Render(f->voice, 6, p, 1024);
    double energy = 0.0;
    for (float x : r.out) {
        ASSERT_TRUE(std::isfinite(x));
        energy += x * x;
    }
    EXPECT_GT(energy, 1.0);
}

TEST(MoscVoice, ChangingTheEngineClearsTheWorkMemory) {
    auto f = std::make_unique<mosc_test::VoiceFixture>();
    auto p = mosc::EngineParameters{};
    p.note = 60.0f;
    p.timbre = 1.0f;
    p.trigger = mosc::kTriggerUnpatched;
    mosc_test::Render(f->voice, 10, p, 4096);  // the particle engine's echoes fill the row
    const auto used = std::count(std::begin(f->buffer), std::end(f->buffer), 0);
    EXPECT_LT(used, static_cast<long>(mosc::kVoiceBufferBytes / 2));
    // The bass drum takes no work memory: after the change nothing of the echoes is left.
    mosc_test::Render(f->voice, 13, p, 32);
    EXPECT_EQ(std::count(std::begin(f->buffer), std::end(f->buffer), 0), static_cast<long>(mosc::kVoiceBufferBytes));
}

TEST(MoscVoice, EachVoiceDrawsFromItsOwnGenerator) {
    auto a = std::make_unique<mosc_test::VoiceFixture>(5);
    auto b = std::make_unique<mosc_test::VoiceFixture>(5);
    auto other = std::make_unique<mosc_test::VoiceFixture>(6);
    mosc::EngineParameters p;
    p.note = 60.0f;
    p.timbre = 0.7f;
    // Rendering another voice in between does not change what voice b plays.
    const auto first = mosc_test::Render(a->voice, 9, p, 512);
    mosc_test::Render(other->voice, 9, p, 512);
    const auto second = mosc_test::Render(b->voice, 9, p, 512);
    EXPECT_EQ(first.out, second.out);
}

TEST(MoscVoice, RenderEngineMakesUnsafeParametersSafe) {
    auto f = std::make_unique<mosc_test::VoiceFixture>();
    mosc::EngineParameters p;
    p.note = NAN;
    p.timbre = INFINITY;
    p.morph = -7.0f;
    p.harmonics = NAN;
    for (int engine = 0; engine < 16; ++engine) {
        const auto r = mosc_test::Render(f->voice, engine, p, 256);
        for (float x : r.out) ASSERT_TRUE(std::isfinite(x)) << engine;
    }
}

}  // namespace
