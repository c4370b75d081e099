#pragma once
// Helpers for the macro-oscillator tests: a voice over its own work buffer, block rendering,
// and a period measurement precise to a fraction of a cent.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "dsp/mosc/Voice.h"

namespace mosc_test {

struct VoiceFixture {
    alignas(16) unsigned char buffer[mosc::kVoiceBufferBytes] = {};
    mosc::Voice voice;
    explicit VoiceFixture(uint32_t seed = 1) {
        dspkit::BufferAllocator allocator(buffer, sizeof buffer);
        voice.Init(&allocator, seed);
    }
};

// A standalone engine over its own work memory and generator.
template <class E>
struct Standalone {
    alignas(16) unsigned char buffer[mosc::kVoiceBufferBytes] = {};
    dspkit::Random random;
    E engine;
    Standalone() {
        random.Seed(7);
        engine.set_random(&random);
        dspkit::BufferAllocator allocator(buffer, sizeof buffer);
        engine.Init(&allocator);
        engine.Reset();
    }
    bool enveloped = false;  // what the engine last reported, when it reports
    void Render(const mosc::EngineParameters& p, float* out, float* aux, size_t size) {
        engine.Render(p, out, aux, size, &enveloped);
    }
};

struct Rendered {
    std::vector<float> out, aux;
};

// Renders `samples` (a multiple of 32) of engine `engine`; the trigger edge, when asked for,
// arrives with the first block only.
inline Rendered Render(mosc::Voice& voice, int engine, mosc::EngineParameters p, size_t samples) {
    Rendered r;
    r.out.resize(samples);
    r.aux.resize(samples);
    for (size_t at = 0; at < samples; at += mosc::kMaxBlockSize) {
        voice.RenderEngine(engine, p, r.out.data() + at, r.aux.data() + at, mosc::kMaxBlockSize);
        p.trigger &= ~mosc::kTriggerRisingEdge;
    }
    return r;
}

// Mean squared difference of the signal and itself `lag` samples later (linear interpolation
// between whole lags), relative to twice its variance: 0 for a signal periodic at `lag`,
// about 1 for one that is unrelated to itself there.
inline double PeriodicityError(const std::vector<float>& x, double lag, size_t length) {
    auto at = [&](size_t l) {
        double d = 0.0;
        for (size_t j = 0; j < length; ++j) {
            const double e = x[j] - x[j + l];
            d += e * e;
        }
        return d / length;
    };
    const size_t whole = static_cast<size_t>(lag);
    const double t = lag - whole;
    double mean = 0.0, var = 0.0;
    for (size_t j = 0; j < length; ++j) mean += x[j];
    mean /= length;
    for (size_t j = 0; j < length; ++j) var += (x[j] - mean) * (x[j] - mean);
    var /= length;
    return ((1 - t) * at(whole) + t * at(whole + 1)) / (2.0 * var + 1e-30);
}

// Lag of least difference of the signal with itself within [lo, hi], refined by a parabola.
inline double LeastDifferenceLag(const std::vector<float>& x, double lo, double hi) {
    const size_t length = 4096;
    const size_t first = static_cast<size_t>(std::max(2.0, lo)), last = static_cast<size_t>(hi) + 1;
    std::vector<double> d(last + 2, 0.0);
    for (size_t lag = first - 1; lag <= last + 1; ++lag)
        for (size_t j = 0; j < length; ++j) {
            const double e = x[j] - x[j + lag];
            d[lag] += e * e;
        }
    size_t best = first;
    for (size_t lag = first; lag <= last; ++lag)
        if (d[lag] < d[best]) best = lag;
    const double a = d[best - 1], b = d[best], c = d[best + 1];
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator > 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return best + offset;
}

// The period near `expected` (within 3 %): found over one period, then measured over as many
// whole periods as fit in about 4,000 samples.
inline double MeasurePeriod(const std::vector<float>& x, double expected) {
    const double coarse = LeastDifferenceLag(x, expected * 0.97, expected * 1.03);
    const int periods = std::max(1, static_cast<int>(4000.0 / coarse));
    return LeastDifferenceLag(x, periods * coarse - 0.4 * coarse, periods * coarse + 0.4 * coarse) / periods;
}

inline double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

}  // namespace mosc_test
