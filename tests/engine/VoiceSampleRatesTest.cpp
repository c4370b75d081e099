// The voice at the rates hosts run besides 44.1 kHz: a plucked string keeps its pitch at the
// high rates, and an open filter stays a filter at the low ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/iEngine.h"
#include "support/SampleRateGuard.h"

namespace {

constexpr int kTimbreA = 2 << 20;
constexpr int kAmpInput = 255, kWaveguideInput = 253, kFormantInput = 256;
constexpr float kNoise = 4.0f, kMixer = 7.0f, kKarplus = 10.0f, kFormant = 12.0f;
constexpr int kFilterCutoff = 16, kFilterType = 229, kFormantType = 327;
constexpr int kFormantFrequencies[] = {22, 25, 28}, kFormantResonances[] = {23, 26, 29};

// An engine at `rate`, switched to it as a host does after the engine is built.
std::unique_ptr<CEngine> engineAt(float rate) {
    std::srand(5);
    auto engine = std::make_unique<CEngine>();
    EXPECT_TRUE(engine->setSampleRate(rate));
    return engine;
}

// The left channel of `seconds` of what the engine plays.
std::vector<float> play(CEngine& engine, double seconds) {
    std::vector<float> out;
    float l[kBlockFrames], r[kBlockFrames];
    const int blocks = static_cast<int>(seconds * SAMPLERATE / kBlockFrames);
    for (int b = 0; b < blocks; ++b) {
        engine.renderHostBuffer(l, r, kBlockFrames);
        out.insert(out.end(), l, l + kBlockFrames);
    }
    return out;
}

double rms(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// The period of a string in samples: the shortest lag from a quarter to 1.25 of `expected`
// at which the signal repeats nearly as well as at its best lag.
int periodOf(const std::vector<float>& x, int expected) {
    const int from = expected / 4, to = expected * 5 / 4;
    const size_t n = x.size() - static_cast<size_t>(to);
    std::vector<double> r(static_cast<size_t>(to + 1), 0.0);
    double best = 0.0;
    for (int lag = from; lag <= to; ++lag) {
        double s = 0.0, e = 0.0;
        for (size_t i = 0; i < n; ++i) {
            s += static_cast<double>(x[i]) * x[i + lag];
            e += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[lag] = s / std::sqrt(e + 1e-30);
        best = std::max(best, r[lag]);
    }
    for (int lag = from; lag <= to; ++lag)
        if (r[lag] >= 0.9 * best) return lag;
    return 0;
}

TEST(VoiceSampleRates, APluckedStringKeepsItsPitchAtHighRates) {
    SampleRateGuard restore(44100.0f);
    struct Case {
        float rate;
        int note;
    };
    const Case cases[] = {{44100.0f, 24}, {96000.0f, 24}, {192000.0f, 24}, {192000.0f, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, note " << c.note);
        auto engine = engineAt(c.rate);
        engine->setValue(kTimbreA | kWaveguideInput, kNoise, false);
        engine->setValue(kTimbreA | kAmpInput, kKarplus, false);
        engine->noteOn(0, c.note, 100);
        play(*engine, 0.1);  // the excitation dies down
        const std::vector<float> string = play(*engine, 0.12);
        const double hz = 440.0 * std::pow(2.0, (c.note - 69) / 12.0);
        const int expected = static_cast<int>(std::lround(c.rate / hz));
        EXPECT_NEAR(periodOf(string, expected), expected, expected * 0.02);
    }
}

// Wide open, each two-section type of filter 1 and the formant notch with its bands at the
// top play at about the level they play at 44.1 kHz, where the top lies below Nyquist.
TEST(VoiceSampleRates, OpenFiltersStayStableAtLowRates) {
    SampleRateGuard restore(44100.0f);
    struct Case {
        const char* name;
        bool formant;
        float type;
    };
    const Case cases[] = {{"24 dB low-pass", false, 0.0f}, {"24 dB high-pass", false, 1.0f},
                          {"type 2", false, 2.0f},         {"type 3", false, 3.0f},
                          {"type 4", false, 4.0f},         {"type 5", false, 5.0f},
                          {"formant notch", true, 1.0f}};
    const auto level = [](const Case& c, float rate) {
        auto engine = engineAt(rate);
        const auto set = [&](int id, float v) { engine->setValue(kTimbreA | id, v, false); };
        if (c.formant) {
            set(kFormantInput, kMixer);
            set(kAmpInput, kFormant);
            set(kFormantType, c.type);
            for (int id : kFormantFrequencies) set(id, 1.0f);
            for (int id : kFormantResonances) set(id, 0.0f);
        } else {
            set(kFilterType, c.type);
            set(kFilterCutoff, 1.0f);
        }
        engine->noteOn(0, 60, 100);
        return rms(play(*engine, 0.3));
    };
    for (const Case& c : cases) {
        const double reference = level(c, 44100.0f);
        for (float rate : {22050.0f, 32000.0f}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
            EXPECT_LT(level(c, rate), 1.5 * reference + 0.02);
        }
    }
}

}  // namespace
