/*
 * Turns the settings into the values the per-sample code uses; an accepted setting goes through
 * recompute(), which also clears the running state, so a change drops the audio still in the delay
 * line.
 */
#include "platform/limiter/LookAheadLimiter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

CLookAheadLimiter::CLookAheadLimiter() {
    recompute();
}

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
        // At 0 the envelope jumps straight to its target; 1 ms at 44100 Hz is 44.1 samples, giving
        // about 0.978.
        return samples < 1.0f ? 0.0f : std::exp(-1.0f / samples);
    };
    m_attackCoef = coefficient(m_attackMs);
    m_releaseCoef = coefficient(m_releaseMs);
    // The rings use m_delay + 1 cells, hence the upper limit; 44.1 samples become 44.
    m_delay = std::clamp(static_cast<int>(m_attackMs * 0.001f * m_sampleRate), 1, kMaxDelay - 1);
    // Positions and maxima kept for the old segment length would not fit a new one.
    reset();
}

void CLookAheadLimiter::reset() {
    std::fill(std::begin(m_bufL), std::end(m_bufL), 0.0f);
    std::fill(std::begin(m_bufR), std::end(m_bufR), 0.0f);
    std::fill(std::begin(m_segment), std::end(m_segment), 0.0f);
    m_segmentPos = 0;
    m_headPeak = 0.0f;
    m_env = 0.0f;
    m_gain = 1.0f;
}
