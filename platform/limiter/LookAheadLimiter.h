#pragma once
// A look-ahead peak limiter: the input is delayed by the attack time while an envelope
// follower on the undelayed peaks computes the gain, so the gain is already down when a
// peak leaves the delay line. Threshold in dB, attack and release in milliseconds.
//
// The delay line is a fixed array: configuring and running never allocate. The sample
// rate is 44100 Hz unless set; owners that never set it keep time constants for that rate.
#include <emmintrin.h>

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
    // Two limiters' runs as the two low lanes of one vector, or four as its four lanes: each lane
    // gives what its limiter's process() gives. Only the delay rings and the peak windows,
    // addressed by each limiter's own position, are read and written lane by lane.
    template <int N>
    class LaneRun;
    using PairRun = LaneRun<2>;
    using QuadRun = LaneRun<4>;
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

template <int N>
class CLookAheadLimiter::LaneRun {
    static_assert(N == 2 || N == 4, "two limiters or four");

  public:
    explicit LaneRun(CLookAheadLimiter* const (&limiters)[N])
        : m_attack(lanes(limiters, &CLookAheadLimiter::m_attackCoef, 0.0f)),
          m_release(lanes(limiters, &CLookAheadLimiter::m_releaseCoef, 0.0f)),
          m_thresh(lanes(limiters, &CLookAheadLimiter::m_threshLin, 1.0f)),
          m_headPeak(lanes(limiters, &CLookAheadLimiter::m_headPeak, 0.0f)),
          m_env(lanes(limiters, &CLookAheadLimiter::m_env, 0.0f)),
          m_gain(lanes(limiters, &CLookAheadLimiter::m_gain, 1.0f)) {
        for (int k = 0; k < N; ++k) {
            m_limiter[k] = limiters[k];
            m_at[k] = limiters[k]->m_segmentPos;
            m_delay[k] = limiters[k]->m_delay;
        }
    }
    LaneRun(CLookAheadLimiter& first, CLookAheadLimiter& second)
        requires(N == 2)
        : LaneRun({&first, &second}) {}
    ~LaneRun() {
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
            m_limiter[k]->keep({m_at[k], lane(m_headPeak, k), lane(m_env, k)}, lane(m_gain, k));
    }
    LaneRun(const LaneRun&) = delete;
    LaneRun& operator=(const LaneRun&) = delete;

    // Limiter k's sample in lane k (where N is 2, lanes 2 and 3 are ignored and come back as 0).
    // The same operations as step() lane by lane: max(a, b) as std::max takes it is maxps(b, a),
    // the choices are masks.
    __m128 process(__m128 in) {
        const __m128 magnitude = _mm_and_ps(in, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        const __m128 finite = _mm_cmplt_ps(magnitude, _mm_set1_ps(INFINITY));
        const __m128 x = _mm_and_ps(in, finite);
        const __m128 peak = _mm_and_ps(magnitude, finite);
        float tails[4] = {};
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            m_limiter[k]->m_bufL[m_at[k]] = lane(x, k);
            tails[k] = m_limiter[k]->m_segment[m_at[k] + 1];
        }
        const __m128 head = _mm_max_ps(peak, m_headPeak);
        const __m128 held = _mm_max_ps(_mm_setr_ps(tails[0], tails[1], tails[2], tails[3]), head);
        bool ends = false;
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            m_limiter[k]->m_segment[m_at[k]] = lane(peak, k);
            ends = ends || m_at[k] >= m_delay[k];
            m_at[k] += 1;
        }
        m_headPeak = head;
        if (ends) [[unlikely]] {
            // A segment ends: it turns into suffix maxima and the next one starts empty.
            alignas(16) int32_t keepPeak[4] = {-1, -1, -1, -1};
            for (int k = 0; k < N; ++k) {
                if (m_at[k] <= m_delay[k]) continue;
                m_at[k] = 0;
                m_limiter[k]->closeSegment();
                keepPeak[k] = 0;
            }
            m_headPeak = _mm_and_ps(m_headPeak, _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<__m128i*>(keepPeak))));
        }
        const __m128 env = m_env;
        const __m128 rising = _mm_cmpgt_ps(held, env);
        const __m128 coef = _mm_or_ps(_mm_and_ps(rising, m_attack), _mm_andnot_ps(rising, m_release));
        const __m128 next = _mm_add_ps(held, _mm_mul_ps(coef, _mm_sub_ps(env, held)));
        m_env = next;
        const __m128 level = _mm_max_ps(held, next);
        const __m128 over = _mm_cmpgt_ps(level, m_thresh);
        const __m128 one = _mm_set1_ps(1.0f);
        // Most samples pass unlimited: the division only when a lane needs it.
        m_gain = one;
        if (_mm_movemask_ps(over) & ((1 << N) - 1)) [[unlikely]]
            m_gain = _mm_or_ps(_mm_and_ps(over, _mm_div_ps(m_thresh, level)), _mm_andnot_ps(over, one));
        float delayed[4] = {};
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) delayed[k] = m_limiter[k]->m_bufL[m_at[k]];
        return _mm_mul_ps(_mm_setr_ps(delayed[0], delayed[1], delayed[2], delayed[3]), m_gain);
    }

  private:
    static float lane(__m128 v, int k) {
        switch (k) {
            case 0:
                return _mm_cvtss_f32(v);
            case 1:
                return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
            case 2:
                return _mm_cvtss_f32(_mm_movehl_ps(v, v));
            default:
                return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    // A field of each limiter in its lane, `fill` in the lanes of none.
    static __m128 lanes(CLookAheadLimiter* const (&l)[N], float CLookAheadLimiter::*field, float fill) {
        if constexpr (N == 2) return _mm_setr_ps(l[0]->*field, l[1]->*field, fill, fill);
        else return _mm_setr_ps(l[0]->*field, l[1]->*field, l[2]->*field, l[3]->*field);
    }

    CLookAheadLimiter* m_limiter[N];
    std::ptrdiff_t m_at[N];
    std::ptrdiff_t m_delay[N];
    const __m128 m_attack, m_release, m_thresh;
    __m128 m_headPeak, m_env, m_gain;
};

inline void CLookAheadLimiter::processBlock(float* samples, int count) {
    Run run(*this);
    for (int i = 0; i < count; ++i) samples[i] = run.process(samples[i]);
}
