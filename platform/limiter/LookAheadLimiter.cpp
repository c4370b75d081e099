#include "platform/limiter/LookAheadLimiter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

CLookAheadLimiter::CLookAheadLimiter() { recompute(); }

void CLookAheadLimiter::setThresh(float dB) {
    if (!std::isfinite(dB)) return;
    m_threshDb = dB;
    recompute();
}

void CLookAheadLimiter::setAttack(float ms) {
    if (!std::isfinite(ms) || ms < 0.0f) return;
    m_attackMs = ms;
    recompute();
}

void CLookAheadLimiter::setRelease(float ms) {
    if (!std::isfinite(ms) || ms < 0.0f) return;
    m_releaseMs = ms;
    recompute();
}

void CLookAheadLimiter::setSampleRate(float rate) {
    if (!std::isfinite(rate) || rate <= 0.0f) return;
    m_sampleRate = rate;
    recompute();
}

void CLookAheadLimiter::recompute() {
    m_threshLin = std::pow(10.0f, m_threshDb / 20.0f);
    auto coefficient = [this](float ms) {
        const float samples = ms * 0.001f * m_sampleRate;
        return samples < 1.0f ? 0.0f : std::exp(-1.0f / samples);
    };
    m_attackCoef = coefficient(m_attackMs);
    m_releaseCoef = coefficient(m_releaseMs);
    m_delay = std::clamp(static_cast<int>(m_attackMs * 0.001f * m_sampleRate), 1, kMaxDelay - 1);
    reset();
}

void CLookAheadLimiter::reset() {
    std::fill(std::begin(m_bufL), std::end(m_bufL), 0.0f);
    std::fill(std::begin(m_bufR), std::end(m_bufR), 0.0f);
    m_peakFront = 0;
    m_peakCount = 0;
    m_time = 0;
    m_env = 0.0f;
    m_gain = 1.0f;
    m_pos = 0;
}

float CLookAheadLimiter::step(float peak) {
    // The window holds this sample and the m_delay before it: the one leaving now included.
    while (m_peakCount > 0) {
        const int back = (m_peakFront + m_peakCount - 1) % kMaxDelay;
        if (m_peakValue[back] > peak) break;
        --m_peakCount;
    }
    const int slot = (m_peakFront + m_peakCount) % kMaxDelay;
    m_peakValue[slot] = peak;
    m_peakTime[slot] = m_time;
    ++m_peakCount;
    while (m_time - m_peakTime[m_peakFront] > static_cast<uint32_t>(m_delay)) {
        m_peakFront = (m_peakFront + 1) % kMaxDelay;
        --m_peakCount;
    }
    ++m_time;
    const float windowPeak = m_peakValue[m_peakFront];
    const float coef = windowPeak > m_env ? m_attackCoef : m_releaseCoef;
    m_env = windowPeak + coef * (m_env - windowPeak);
    // The envelope lags a rising peak; never let the gain exceed what the window peak allows.
    const float level = std::max(m_env, windowPeak);
    m_gain = level > m_threshLin ? m_threshLin / level : 1.0f;
    return m_gain;
}

float CLookAheadLimiter::process(float in) {
    const float x = std::isfinite(in) ? in : 0.0f;
    const float gain = step(std::fabs(x));
    const int out = (m_pos - m_delay + kMaxDelay) % kMaxDelay;
    const float delayed = m_bufL[out];
    m_bufL[m_pos] = x;
    m_pos = (m_pos + 1) % kMaxDelay;
    return delayed * gain;
}

void CLookAheadLimiter::process(float& left, float& right) {
    const float l = std::isfinite(left) ? left : 0.0f;
    const float r = std::isfinite(right) ? right : 0.0f;
    const float gain = step(std::max(std::fabs(l), std::fabs(r)));
    const int out = (m_pos - m_delay + kMaxDelay) % kMaxDelay;
    left = m_bufL[out] * gain;
    right = m_bufR[out] * gain;
    m_bufL[m_pos] = l;
    m_bufR[m_pos] = r;
    m_pos = (m_pos + 1) % kMaxDelay;
}
