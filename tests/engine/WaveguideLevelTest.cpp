// An envelope on the waveguide's level (matrix slot 15, "Karplus Level") shapes the string's
// excitation: a decaying envelope lets the string die away, a sustained one keeps it sounding.
// Like the mixer's levels, the level is multiplied by the envelope times the slot's depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/iEngine.h"

namespace {

constexpr int kTimbreA = 2 << 20;
constexpr int kAmpInput = 255, kWaveguideInput = 253;
constexpr float kKarplus = 10.0f, kMixer = 7.0f;
constexpr int kLevelSlotAmount = 2515, kLevelSlotSource = 2715;
constexpr float kAdsr2 = 6.0f;
constexpr int kAdsr2Attack = 193, kAdsr2Decay = 194, kAdsr2Sustain = 195;

// Levels of ten successive stretches of 0.1 s of a held note.
std::vector<double> levels(float excitation, float amount, float sustain) {
    std::srand(5);  // the voices' random sources start alike for every setting compared
    auto engine = std::make_unique<CEngine>();
    const auto set = [&](int id, float v) { engine->setValue(kTimbreA | id, v, false); };
    set(kWaveguideInput, excitation);
    set(kAmpInput, kKarplus);
    set(kLevelSlotAmount, amount);
    set(kLevelSlotSource, kAdsr2);
    set(kAdsr2Attack, 0.0f);
    set(kAdsr2Decay, 0.2f);
    set(kAdsr2Sustain, sustain);
    engine->noteOn(0, 60, 100);
    std::vector<double> out;
    float l[kBlockFrames], r[kBlockFrames];
    const int blocks = static_cast<int>(0.1 * SAMPLERATE / kBlockFrames);
    for (int stretch = 0; stretch < 10; ++stretch) {
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b) {
            engine->renderHostBuffer(l, r, kBlockFrames);
            for (float x : l) sum += static_cast<double>(x) * x;
        }
        out.push_back(std::sqrt(sum / (blocks * kBlockFrames)));
    }
    return out;
}

TEST(WaveguideLevel, AnEnvelopeShapesTheExcitation) {
    for (float excitation : {4.0f, kMixer}) {  // noise, the oscillators
        SCOPED_TRACE(excitation);
        const auto decaying = levels(excitation, 1.0f, 0.0f);
        const auto sustained = levels(excitation, 1.0f, 1.0f);
        EXPECT_GT(decaying.front(), 0.01);
        EXPECT_LT(decaying.back(), 0.9 * decaying[1]);
        EXPECT_GT(sustained.back(), 2.0 * decaying.back());
        // Half the depth, half the excitation.
        const auto half = levels(excitation, 0.75f, 1.0f);
        EXPECT_LT(half.back(), sustained.back());
        EXPECT_GT(half.back(), 0.01);
    }
}

}  // namespace

// A note start silences the strings of the voice's last note, however many notes ago its
// strings last ran; lines the strings never reached stay silent as they are.
TEST(WaveguideLevel, ANoteStartSilencesTheStringsThatRan) {
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& synth = engine->m_MORV;
    engine->setValue(kTimbreA | kWaveguideInput, 4.0f, false);  // noise
    engine->setValue(kTimbreA | kAmpInput, kKarplus, false);
    const auto silent = [&](int v) {
        for (const float* line : {synth.WG1DelayLine[v], synth.WG2DelayLine[v], synth.WG3DelayLine[v]}) {
            if (!std::all_of(line, line + CEngineMORV::kWaveguideLength, [](float x) { return x == 0.0f; }))
                return false;
        }
        const float* input = synth.WGInputDelay[v];
        return std::all_of(input, input + CEngineMORV::kWaveguideInputLength, [](float x) { return x == 0.0f; });
    };
    float l[kBlockFrames], r[kBlockFrames];
    const int v = 3 % synth.voiceCount();
    for (int note = 0; note < 3; ++note) {
        SCOPED_TRACE(note);
        synth.noteChannelOn(0, 0, v, 60 + note, 100, false);
        EXPECT_TRUE(silent(v));
        for (int b = 0; b < 20; ++b) engine->renderHostBuffer(l, r, kBlockFrames);
        EXPECT_FALSE(silent(v));
    }
    if (v + 1 < synth.voiceCount()) {
        EXPECT_TRUE(silent(v + 1));
    }
}
