#pragma once
// A look-ahead peak limiter: the input is delayed by the attack time while an envelope
// follower on the undelayed peaks computes the gain, so the gain is already down when a
// peak leaves the delay line. Threshold in dB, attack and release in milliseconds.
//
// The delay line is a fixed array: configuring and running never allocate. The sample
// rate is 44100 Hz unless set; owners that never set it keep time constants for that rate.
#include <algorithm>
#include <cmath>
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
    int latency() const { return m_delay; }

    // Clears the delay line and the envelope.
    void reset();

    // One mono sample in, the delayed and gain-reduced sample out. Inline: voices run one
    // of these per sample.
    float process(float in) {
        const float x = std::isfinite(in) ? in : 0.0f;
        const float gain = step(std::fabs(x));
        const float delayed = m_bufL[delayedSlot()];
        m_bufL[m_pos] = x;
        m_pos = (m_pos + 1) & kMask;
        return delayed * gain;
    }
    // One stereo frame, in place; both channels share one gain.
    void process(float& left, float& right) {
        const float l = std::isfinite(left) ? left : 0.0f;
        const float r = std::isfinite(right) ? right : 0.0f;
        const float gain = step(std::max(std::fabs(l), std::fabs(r)));
        const int out = delayedSlot();
        left = m_bufL[out] * gain;
        right = m_bufR[out] * gain;
        m_bufL[m_pos] = l;
        m_bufR[m_pos] = r;
        m_pos = (m_pos + 1) & kMask;
    }

    // The gain applied to the sample that left last (1 = no reduction).
    float currentGain() const { return m_gain; }

  private:
    // Ring positions wrap with a mask: the length is a power of two.
    static constexpr int kMask = kMaxDelay - 1;
    static_assert((kMaxDelay & kMask) == 0, "the rings wrap with a mask");

    void recompute();
    int delayedSlot() const { return (m_pos - m_delay) & kMask; }
    // Feeds the newest peak into the window and returns the gain for the sample leaving now.
    float step(float peak) {
        pushPeak(peak);
        const float windowPeak = m_peakValue[m_peakFront];
        const float coef = windowPeak > m_env ? m_attackCoef : m_releaseCoef;
        m_env = windowPeak + coef * (m_env - windowPeak);
        // The envelope lags a rising peak; never let the gain exceed what the window peak allows.
        const float level = std::max(m_env, windowPeak);
        m_gain = level > m_threshLin ? m_threshLin / level : 1.0f;
        return m_gain;
    }
    // The window holds this sample and the m_delay before it: the one leaving now included.
    void pushPeak(float peak) {
        // A newcomer at least as large as the back makes it useless: it leaves.
        while (m_peakCount > 0 && !(m_peakValue[(m_peakFront + m_peakCount - 1) & kMask] > peak))
            --m_peakCount;
        const int slot = (m_peakFront + m_peakCount) & kMask;
        m_peakValue[slot] = peak;
        m_peakTime[slot] = m_time;
        ++m_peakCount;
        while (m_time - m_peakTime[m_peakFront] > static_cast<uint32_t>(m_delay)) {
            m_peakFront = (m_peakFront + 1) & kMask;
            --m_peakCount;
        }
        ++m_time;
    }

    float m_threshDb = 0.0f;
    float m_attackMs = 1.0f;
    float m_releaseMs = 10.0f;
    float m_sampleRate = 44100.0f;

    float m_threshLin = 1.0f;
    float m_attackCoef = 0.0f;
    float m_releaseCoef = 0.0f;
    int m_delay = 1;

    float m_env = 0.0f;
    float m_gain = 1.0f;
    float m_bufL[kMaxDelay] = {};
    float m_bufR[kMaxDelay] = {};
    // Peak hold over the look-ahead window, so a peak is seen for as long as it waits: a
    // queue of falling peaks (a larger newcomer evicts smaller ones from the back), whose
    // front is the window's maximum. Constant time per sample whatever the attack.
    float m_peakValue[kMaxDelay] = {};
    uint32_t m_peakTime[kMaxDelay] = {};
    int m_peakFront = 0;
    int m_peakCount = 0;
    uint32_t m_time = 0;
    int m_pos = 0;
};
