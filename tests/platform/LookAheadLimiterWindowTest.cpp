// The limiter's peak hold over its look-ahead window, checked against the plain definition
// (the largest magnitude among the sample entering and the latency() samples before it), and
// its delay line against the plain delay, over runs long enough for every ring to wrap many
// times, at short attacks and at one longer than the delay line holds (held to its length).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "platform/limiter/LookAheadLimiter.h"

namespace {

// The envelope and gain rule of the limiter, driven by a window maximum found by scanning.
class ScanningReference {
  public:
    ScanningReference(float thresh, float attack, float release, int window)
        : thresh(thresh), attack(attack), release(release), window(window) {}

    float gainFor(float peak) {
        peaks.push_back(peak);
        if (static_cast<int>(peaks.size()) > window + 1) peaks.pop_front();
        const float windowPeak = *std::max_element(peaks.begin(), peaks.end());
        const float coef = windowPeak > env ? attack : release;
        env = windowPeak + coef * (env - windowPeak);
        const float level = std::max(env, windowPeak);
        return level > thresh ? thresh / level : 1.0f;
    }

  private:
    float thresh, attack, release;
    int window;
    std::deque<float> peaks;
    float env = 0.0f;
};

// Bit patterns, so that a sign of zero counts too.
std::vector<uint32_t> bits(const std::vector<float>& samples) {
    std::vector<uint32_t> out;
    for (float x : samples) out.push_back(std::bit_cast<uint32_t>(x));
    return out;
}

float coefficient(float ms, float rate) {
    const float samples = ms * 0.001f * rate;
    return samples < 1.0f ? 0.0f : std::exp(-1.0f / samples);
}

struct Setting {
    float attackMs, releaseMs, rate;
};
// The shortest window (two samples), the voices' filter and amplifier settings, an odd window
// length, and an attack longer than the delay line; between them every remainder of the
// segment length by four (the suffix maxima are formed four cells at a time).
constexpr Setting kSettings[] = {{0.0f, 10.0f, 44100.0f},
                                 {0.5f, 25.0f, 44100.0f},
                                 {0.5f, 25.0f, 48000.0f},
                                 {1.0f, 100.0f, 44100.0f},
                                 {2.0f, 50.0f, 96000.0f},
                                 {30.0f, 5.0f, 44100.0f}};

TEST(LookAheadLimiterWindow, GainFollowsTheScannedWindowPeakSampleForSample) {
    for (const Setting& s : kSettings) {
        CLookAheadLimiter limiter;
        limiter.setSampleRate(s.rate);
        limiter.setThresh(-0.5f);
        limiter.setAttack(s.attackMs);
        limiter.setRelease(s.releaseMs);
        ScanningReference ref{std::pow(10.0f, -0.5f / 20.0f), coefficient(s.attackMs, s.rate),
                              coefficient(s.releaseMs, s.rate), limiter.latency()};
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> level(-1.6f, 1.6f);
        for (int n = 0; n < 5000; ++n) {
            // Bursts and quiet stretches, so that peaks both pile up and run out of the window.
            const float x = ((n / 700) % 2 ? 0.1f : 1.0f) * level(rng);
            limiter.process(x);
            ASSERT_EQ(limiter.currentGain(), ref.gainFor(std::fabs(x)))
                << "sample " << n << ", attack " << s.attackMs << " ms";
        }
    }
}

// What leaves is what entered latency() samples before (silence before the first, a sample
// that was not a number as silence) times the gain of the moment, mono and stereo alike, over
// runs that wrap the delay line many times.
TEST(LookAheadLimiterWindow, OutputIsTheInputOfLatencySamplesBeforeTimesTheGain) {
    for (const Setting& s : kSettings) {
        CLookAheadLimiter mono, stereo;
        for (CLookAheadLimiter* limiter : {&mono, &stereo}) {
            limiter->setSampleRate(s.rate);
            limiter->setThresh(-0.5f);
            limiter->setAttack(s.attackMs);
            limiter->setRelease(s.releaseMs);
        }
        const int delay = mono.latency();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> level(-1.6f, 1.6f);
        std::vector<float> left, right;
        for (int n = 0; n < 5000; ++n) {
            float l = ((n / 700) % 2 ? 0.1f : 1.0f) * level(rng);
            float r = level(rng);
            if (n % 997 == 0) l = std::numeric_limits<float>::quiet_NaN();
            if (n % 1009 == 0) r = -std::numeric_limits<float>::infinity();
            left.push_back(std::isfinite(l) ? l : 0.0f);
            right.push_back(std::isfinite(r) ? r : 0.0f);
            const float before = n >= delay ? left[n - delay] : 0.0f;
            const float out = mono.process(l);
            ASSERT_EQ(out, before * mono.currentGain()) << "sample " << n << ", attack " << s.attackMs << " ms";
            stereo.process(l, r);
            ASSERT_EQ(l, before * stereo.currentGain()) << "sample " << n << ", attack " << s.attackMs << " ms";
            ASSERT_EQ(r, (n >= delay ? right[n - delay] : 0.0f) * stereo.currentGain()) << "sample " << n;
        }
    }
}

// In blocks, or in runs of two limiters side by side (one after the other, or as the two lanes
// of one vector), or of four as the lanes of one vector, the limiter gives what it gives sample by sample, and keeps its state from one
// run to the next: blocks of uneven lengths end anywhere in a segment, at its end and past it,
// NaN and infinity among the inputs. The two limiters of a pair have different settings and
// stand at different places in their segments.
TEST(LookAheadLimiterWindow, BlocksAloneAndSideBySideMatchSampleBySample) {
    constexpr int kLengths[] = {1, 32, 7, 47, 2, 64, 33, 5};
    for (size_t k = 0; k < std::size(kSettings); ++k) {
        const size_t settingsCount = std::size(kSettings);
        const Setting settings[4] = {kSettings[k], kSettings[(k + 1) % settingsCount],
                                     kSettings[(k + 2) % settingsCount], kSettings[(k + 3) % settingsCount]};
        // bySample[2] and [3] are the references of quad[2] and [3], which hear other signals.
        CLookAheadLimiter bySample[4], alone, pair[2], lanes[2], quad[4];
        const auto configure = [](CLookAheadLimiter& limiter, const Setting& s) {
            limiter.setSampleRate(s.rate);
            limiter.setThresh(-0.5f);
            limiter.setAttack(s.attackMs);
            limiter.setRelease(s.releaseMs);
        };
        for (CLookAheadLimiter* limiter : {&bySample[0], &alone, &pair[0], &lanes[0], &quad[0]})
            configure(*limiter, settings[0]);
        for (CLookAheadLimiter* limiter : {&bySample[1], &pair[1], &lanes[1], &quad[1]})
            configure(*limiter, settings[1]);
        for (int g = 2; g < 4; ++g)
            for (CLookAheadLimiter* limiter : {&bySample[g], &quad[g]}) configure(*limiter, settings[g]);
        // The second limiters start 13 samples ahead, the fourth 29.
        for (int i = 0; i < 29; ++i) {
            const float x = 0.9f - 0.1f * static_cast<float>(i % 13);
            if (i < 13)
                for (CLookAheadLimiter* limiter : {&bySample[1], &pair[1], &lanes[1], &quad[1]}) limiter->process(x);
            for (CLookAheadLimiter* limiter : {&bySample[3], &quad[3]}) limiter->process(x);
        }
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> level(-1.6f, 1.6f);
        int n = 0;
        for (int b = 0; n < 5000; ++b) {
            const int length = kLengths[b % std::size(kLengths)];
            std::vector<float> x[4];
            for (int i = 0; i < length; ++i, ++n) {
                float a = ((n / 700) % 2 ? 0.1f : 1.0f) * level(rng), c = level(rng);
                if (n % 997 == 0) a = std::numeric_limits<float>::quiet_NaN();
                if (n % 1009 == 0) c = std::numeric_limits<float>::infinity();
                if (n % 1013 == 0) c = -std::numeric_limits<float>::infinity();
                if (n % 331 == 0) a = -0.0f;
                x[0].push_back(a);
                x[1].push_back(c);
                x[2].push_back(-0.7f * c);
                x[3].push_back(n % 5 == 0 ? 2.5f : 0.5f * a);
            }
            std::vector<float> expected[4], single = x[0], side[2] = {x[0], x[1]}, inLanes[2] = {x[0], x[1]};
            std::vector<float> inQuad[4] = {x[0], x[1], x[2], x[3]};
            for (int g = 0; g < 4; ++g)
                for (float v : x[g]) expected[g].push_back(bySample[g].process(v));
            alone.processBlock(single.data(), length);
            {
                // Two runs at once, a sample of each in turn, as a loop of voices side by side runs them.
                CLookAheadLimiter::Run first(pair[0]), second(pair[1]);
                for (int i = 0; i < length; ++i) {
                    side[0][i] = first.process(side[0][i]);
                    side[1][i] = second.process(side[1][i]);
                }
            }
            {
                // The same two as lanes; what goes in the upper lanes must not matter.
                CLookAheadLimiter::PairRun run(lanes[0], lanes[1]);
                for (int i = 0; i < length; ++i) {
                    const __m128 out = run.process(_mm_setr_ps(inLanes[0][i], inLanes[1][i], 5.0f, NAN));
                    inLanes[0][i] = out[0];
                    inLanes[1][i] = out[1];
                }
            }
            {
                // Four as the lanes of one vector.
                CLookAheadLimiter* const four[4] = {&quad[0], &quad[1], &quad[2], &quad[3]};
                CLookAheadLimiter::QuadRun run(four);
                for (int i = 0; i < length; ++i) {
                    const __m128 out =
                        run.process(_mm_setr_ps(inQuad[0][i], inQuad[1][i], inQuad[2][i], inQuad[3][i]));
                    for (int g = 0; g < 4; ++g) inQuad[g][i] = out[g];
                }
            }
            for (int g = 0; g < 4; ++g) {
                ASSERT_EQ(bits(inQuad[g]), bits(expected[g]))
                    << "lane " << g << " of four, block " << b << ", attack " << settings[g].attackMs;
                ASSERT_EQ(quad[g].currentGain(), bySample[g].currentGain());
            }
            for (int g = 0; g < 2; ++g) {
                ASSERT_EQ(bits(side[g]), bits(expected[g]))
                    << "voice " << g << ", block " << b << ", attack " << settings[g].attackMs;
                ASSERT_EQ(bits(inLanes[g]), bits(expected[g]))
                    << "voice " << g << ", block " << b << ", attack " << settings[g].attackMs;
                ASSERT_EQ(pair[g].currentGain(), bySample[g].currentGain());
                ASSERT_EQ(lanes[g].currentGain(), bySample[g].currentGain());
            }
            ASSERT_EQ(bits(single), bits(expected[0]))
                << "block " << b << ", attack " << settings[0].attackMs << " ms";
            ASSERT_EQ(alone.currentGain(), bySample[0].currentGain());
        }
    }
}

}  // namespace
