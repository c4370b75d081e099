#pragma once
// A look-ahead peak limiter: the input is delayed by the attack time while an envelope
// follower on the undelayed peaks computes the gain, so the gain is already down when a
// peak leaves the delay line. Threshold in dB, attack and release in milliseconds.
//
// The delay line is a fixed array: configuring and running never allocate. The sample
// rate is 44100 Hz unless set; owners that never set it keep time constants for that rate.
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

    // One mono sample in, the delayed and gain-reduced sample out.
    float process(float in);
    // One stereo frame, in place; both channels share one gain.
    void process(float& left, float& right);

    // The gain applied to the sample that left last (1 = no reduction).
    float currentGain() const { return m_gain; }

private:
    void recompute();
    float step(float peak);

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
