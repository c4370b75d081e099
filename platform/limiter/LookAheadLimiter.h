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
    // Two limiters' runs as the two low lanes of one vector: each lane gives what its limiter's
    // process() gives. Only the delay rings and the peak windows, addressed by each limiter's own
    // position, are read and written lane by lane.
    class PairRun;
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

class CLookAheadLimiter::PairRun {
  public:
    PairRun(CLookAheadLimiter& first, CLookAheadLimiter& second)
        : m_first(first),
          m_second(second),
          m_at0(first.m_segmentPos),
          m_at1(second.m_segmentPos),
          m_delay0(first.m_delay),
          m_delay1(second.m_delay),
          m_attack(_mm_setr_ps(first.m_attackCoef, second.m_attackCoef, 0.0f, 0.0f)),
          m_release(_mm_setr_ps(first.m_releaseCoef, second.m_releaseCoef, 0.0f, 0.0f)),
          m_thresh(_mm_setr_ps(first.m_threshLin, second.m_threshLin, 1.0f, 1.0f)),
          m_headPeak(_mm_setr_ps(first.m_headPeak, second.m_headPeak, 0.0f, 0.0f)),
          m_env(_mm_setr_ps(first.m_env, second.m_env, 0.0f, 0.0f)),
          m_gain(_mm_setr_ps(first.m_gain, second.m_gain, 1.0f, 1.0f)) {}
    ~PairRun() {
        m_first.keep({m_at0, _mm_cvtss_f32(m_headPeak), _mm_cvtss_f32(m_env)}, _mm_cvtss_f32(m_gain));
        m_second.keep({m_at1, lane1(m_headPeak), lane1(m_env)}, lane1(m_gain));
    }
    PairRun(const PairRun&) = delete;
    PairRun& operator=(const PairRun&) = delete;

    // The first limiter's sample in lane 0, the second's in lane 1 (lanes 2 and 3 are ignored,
    // and come back as 0). The same operations as step() lane by lane: max(a, b) as std::max
    // takes it is maxps(b, a), the choices are masks.
    __m128 process(__m128 in) {
        const __m128 magnitude = _mm_and_ps(in, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        const __m128 finite = _mm_cmplt_ps(magnitude, _mm_set1_ps(INFINITY));
        const __m128 x = _mm_and_ps(in, finite);
        const __m128 peak = _mm_and_ps(magnitude, finite);
        const std::ptrdiff_t at0 = m_at0, at1 = m_at1;
        m_first.m_bufL[at0] = _mm_cvtss_f32(x);
        m_second.m_bufL[at1] = lane1(x);
        const __m128 head = _mm_max_ps(peak, m_headPeak);
        const __m128 tail = _mm_unpacklo_ps(_mm_load_ss(&m_first.m_segment[at0 + 1]),
                                            _mm_load_ss(&m_second.m_segment[at1 + 1]));
        const __m128 held = _mm_max_ps(tail, head);
        m_first.m_segment[at0] = _mm_cvtss_f32(peak);
        m_second.m_segment[at1] = lane1(peak);
        std::ptrdiff_t out0 = at0 + 1, out1 = at1 + 1;
        m_headPeak = head;
        if (at0 >= m_delay0 || at1 >= m_delay1) [[unlikely]] {
            // A segment ends: it turns into suffix maxima and the next one starts empty.
            if (at0 >= m_delay0) {
                out0 = 0;
                m_first.closeSegment();
                m_headPeak = _mm_move_ss(m_headPeak, _mm_setzero_ps());
            }
            if (at1 >= m_delay1) {
                out1 = 0;
                m_second.closeSegment();
                m_headPeak = _mm_and_ps(m_headPeak, _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, -1)));
            }
        }
        m_at0 = out0;
        m_at1 = out1;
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
        if (_mm_movemask_ps(over) & 3) [[unlikely]]
            m_gain = _mm_or_ps(_mm_and_ps(over, _mm_div_ps(m_thresh, level)), _mm_andnot_ps(over, one));
        const __m128 delayed =
            _mm_unpacklo_ps(_mm_load_ss(&m_first.m_bufL[out0]), _mm_load_ss(&m_second.m_bufL[out1]));
        return _mm_mul_ps(delayed, m_gain);
    }

  private:
    static float lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }

    CLookAheadLimiter& m_first;
    CLookAheadLimiter& m_second;
    std::ptrdiff_t m_at0, m_at1;
    const std::ptrdiff_t m_delay0, m_delay1;
    const __m128 m_attack, m_release, m_thresh;
    __m128 m_headPeak, m_env, m_gain;
};

inline void CLookAheadLimiter::processBlock(float* samples, int count) {
    Run run(*this);
    for (int i = 0; i < count; ++i) samples[i] = run.process(samples[i]);
}
