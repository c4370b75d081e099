#pragma once
// A look-ahead peak limiter: the input is delayed by the attack time while an envelope
// follower on the undelayed peaks computes the gain, so the gain is already down when a
// peak leaves the delay line. Threshold in dB, attack and release in milliseconds.
//
// The delay line is a fixed array: configuring and running never allocate. The sample
// rate is 44100 Hz unless set; owners that never set it keep time constants for that rate.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

class CLookAheadLimiter {
  public:
    // Longest look-ahead the delay line holds (about 23 ms at 44.1 kHz).
    static constexpr int kMaxDelay = 1024;

    CLookAheadLimiter();

    void setThresh(float dB);
    void setAttack(float ms);
    void setRelease(float ms);
    void setSampleRate(float rate);
    float getThresh() const { return m_threshDb; }
    float getAttack() const { return m_attackMs; }
    float getRelease() const { return m_releaseMs; }
    float getSampleRate() const { return m_sampleRate; }
    int latency() const { return static_cast<int>(m_delay); }

    // Clears the delay line and the envelope.
    void reset();

    // One mono sample in, the delayed and gain-reduced sample out. Inline: voices run one
    // of these per sample.
    float process(float in) {
        const float x = std::isfinite(in) ? in : 0.0f;
        const std::ptrdiff_t at = m_segmentPos;
        m_bufL[at] = x;
        std::ptrdiff_t out;
        const float gain = step(at, std::fabs(x), out);
        return m_bufL[out] * gain;
    }
    // One stereo frame, in place; both channels share one gain.
    void process(float& left, float& right) {
        const float l = std::isfinite(left) ? left : 0.0f;
        const float r = std::isfinite(right) ? right : 0.0f;
        const std::ptrdiff_t at = m_segmentPos;
        m_bufL[at] = l;
        m_bufR[at] = r;
        std::ptrdiff_t out;
        const float gain = step(at, std::max(std::fabs(l), std::fabs(r)), out);
        left = m_bufL[out] * gain;
        right = m_bufR[out] * gain;
    }

    // Mono samples through the limiter as process() takes them, one at a time, from a caller's
    // loop: the running state is held in the run (in registers, where the run is a local of the
    // loop) and kept in the limiter when the run ends. Per sample through the limiter's members,
    // the envelope went through memory, a store and a reload on its own chain. The limiter is
    // not used otherwise while the run lasts.
    class Run;
    // A block of mono samples in place, as process() on each in turn.
    void processBlock(float* samples, int count);

    // The gain applied to the sample that left last (1 = no reduction).
    float currentGain() const { return m_gain; }

  private:
    void recompute();
    // What changes from sample to sample besides the rings and the window.
    struct Running {
        std::ptrdiff_t at;  // the segment position of the sample entering
        float headPeak;     // the current segment's running maximum
        float env;
    };
    Running running() const {
        return {m_segmentPos, m_headPeak, m_env};
    }
    // What the settings make of each sample: the window's length past the sample entering, the
    // envelope's coefficients and the threshold.
    struct Rule {
        std::ptrdiff_t delay;
        float attack, release, thresh;
    };
    Rule rule() const {
        return {m_delay, m_attackCoef, m_releaseCoef, m_threshLin};
    }
    void keep(const Running& r, float gain) {
        m_segmentPos = r.at;
        m_headPeak = r.headPeak;
        m_env = r.env;
        m_gain = gain;
    }
    // Feeds the newest peak, the one at segment position `at`, into the window and returns the
    // gain for the sample leaving now, and in `out` the delay rings' cell that holds it. The
    // state is read once into locals and written back once: inlined into a long voice loop,
    // member by member it was reloaded (and the object's address recomputed) at every use.
    float step(std::ptrdiff_t at, float peak, std::ptrdiff_t& out) {
        Running r{at, m_headPeak, m_env};
        const float gain = step(r, rule(), peak, out);
        keep(r, gain);
        return gain;
    }
    float step(Running& r, const Rule& rule, float peak, std::ptrdiff_t& out) {
        // The window holds this sample and the m_delay before it: the one leaving now included.
        // Time runs in segments as long as the window, so a window is the tail of the previous
        // segment and the head of the current one: its maximum is the larger of the suffix
        // maximum of the one (kept from when it ended) and the running maximum of the other.
        // The peaks are magnitudes, never NaN, so the maximum is exact and cells before the
        // first sample count as 0.
        const std::ptrdiff_t at = r.at;
        const float head = std::max(r.headPeak, peak);
        const float held = std::max(head, m_segment[at + 1]);
        m_segment[at] = peak;
        // The delay rings are as long as a segment and written at the segment position: the
        // sample m_delay before the one at `at` sits one cell further on, or at the first cell
        // when `at` is the segment's last (written apart from the one at `at`: m_delay >= 1).
        if (at < rule.delay) {
            out = at + 1;
            r.at = at + 1;
            r.headPeak = head;
        } else {
            out = 0;
            closeSegment();
            r.at = 0;
            r.headPeak = 0.0f;
        }
        const float env = r.env;
        const float coef = held > env ? rule.attack : rule.release;
        const float next = held + coef * (env - held);
        r.env = next;
        // The envelope lags a rising peak; never let the gain exceed what the window peak allows.
        const float level = std::max(next, held);
        return level > rule.thresh ? rule.thresh / level : 1.0f;
    }
    // Turns the segment just filled into its suffix maxima, read by the next segment's windows.
    void closeSegment() {
        // Unrolled: the maximum carries from cell to cell in a register, so the loop's own
        // count, compare and branch were most of its instructions.
#pragma GCC unroll 4
        for (std::ptrdiff_t i = m_delay - 1; i >= 0; --i)
            m_segment[i] = std::max(m_segment[i], m_segment[i + 1]);
    }

    float m_threshDb = 0.0f;
    float m_attackMs = 1.0f;
    float m_releaseMs = 10.0f;
    float m_sampleRate = 44100.0f;

    float m_threshLin = 1.0f;
    float m_attackCoef = 0.0f;
    float m_releaseCoef = 0.0f;
    // Pointer wide, as the segment position it is compared with every sample.
    std::ptrdiff_t m_delay = 1;

    float m_env = 0.0f;
    float m_gain = 1.0f;
    // The input delayed by m_delay samples: rings of m_delay + 1 cells at the segment position.
    float m_bufL[kMaxDelay] = {};
    float m_bufR[kMaxDelay] = {};
    // Peak hold over the look-ahead window, so a peak is seen for as long as it waits: the
    // current segment's peaks up to m_segmentPos, the previous segment's suffix maxima after
    // it, and a cell past the longest segment that stays 0 (no tail left at a segment's end).
    // Constant time per sample on average whatever the attack.
    float m_segment[kMaxDelay + 1] = {};
    // Pointer wide: it addresses the rings, which an int position sign-extended on every sample.
    std::ptrdiff_t m_segmentPos = 0;
    float m_headPeak = 0.0f;
};

class CLookAheadLimiter::Run {
  public:
    explicit Run(CLookAheadLimiter& limiter)
        : m_limiter(limiter), m_rule(limiter.rule()), m_running(limiter.running()), m_gain(limiter.m_gain) {}
    ~Run() { m_limiter.keep(m_running, m_gain); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    float process(float in) {
        const float x = std::isfinite(in) ? in : 0.0f;
        m_limiter.m_bufL[m_running.at] = x;
        std::ptrdiff_t out;
        m_gain = m_limiter.step(m_running, m_rule, std::fabs(x), out);
        return m_limiter.m_bufL[out] * m_gain;
    }

  private:
    CLookAheadLimiter& m_limiter;
    // The rule in the run too: a store through the caller's pointers might change any float
    // member of the limiter.
    const Rule m_rule;
    Running m_running;
    float m_gain;
};

inline void CLookAheadLimiter::processBlock(float* samples, int count) {
    Run run(*this);
    for (int i = 0; i < count; ++i) samples[i] = run.process(samples[i]);
}
