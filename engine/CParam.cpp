/*
 * Implements a smoothed control value whose speed is a per-tick factor derived from a time in
 * seconds and SAMPLERATE. The set call chooses the target, the tick code closes part of the
 * remaining gap, and the paired run steps two parameters at once, writing back where they ended so
 * that runs can follow one another. The factor is computed only in the constructor and setTime, so
 * a change of SAMPLERATE reaches it at the next setTime.
 */
#include "engine/CParam.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/EngineGlobals.h"

CParam::CParam() : m_fSetFactor(time2Factor(0.05f)) {}

void CParam::set(float setting, float value, bool immediate) {
    if (immediate) {
        m_fCurrentValue = value;
    } else if (m_bAltInterpolation && m_fTime > 0.0f) {
        // m_fTime * SAMPLERATE is the ramp length in samples, hence the test for a positive time:
        // 0 to 1 over 0.05 s at 44100 Hz gives 1/2205.
        m_fDelta = (value - m_fCurrentValue) / (m_fTime * SAMPLERATE);
    }
    m_fSetting = setting;
    m_fValue = value;
}

namespace {

using Lanes = float __attribute__((vector_size(16)));
constexpr unsigned kLanes = sizeof(Lanes) / sizeof(float);

float afterTick(float current, float target, float factor) {
    return current + factor * (target - current + 1e-12f);
}

void fill(float* values, float value, unsigned count) {
    const Lanes same = {value, value, value, value};
    unsigned i = 0;
    for (; i + kLanes <= count; i += kLanes) std::memcpy(values + i, &same, sizeof same);
    for (; i < count; ++i) values[i] = value;
}

}  // namespace

bool CParam::settled() const {
    const float next = afterTick(m_fCurrentValue, m_fValue, m_fSetFactor);
    // At current 0 and target 0 this is still false: the 1e-12 bias moves the value until it rests
    // near 1e-12.
    return std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(m_fCurrentValue);
}

void CParam::modtickRuns(CParam& a, float* aValues, CParam& b, float* bValues, unsigned count) {
    if (a.settled() && b.settled()) {
        fill(aValues, a.m_fCurrentValue, count);
        fill(bValues, b.m_fCurrentValue, count);
        return;
    }
    // A lane that settles on the way keeps its value from there on by itself.
    const Lanes target = {a.m_fValue, b.m_fValue, 0.0f, 0.0f};
    const Lanes factor = {a.m_fSetFactor, b.m_fSetFactor, 0.0f, 0.0f};
    Lanes current = {a.m_fCurrentValue, b.m_fCurrentValue, 0.0f, 0.0f};
#pragma GCC unroll 4
    for (unsigned i = 0; i < count; ++i) {
        current = current + factor * (target - current + 1e-12f);
        aValues[i] = current[0];
        bValues[i] = current[1];
    }
    a.m_fCurrentValue = current[0];
    b.m_fCurrentValue = current[1];
}

void CParam::setTime(float seconds) {
    m_fTime = seconds;
    m_fSetFactor = time2Factor(seconds);
}

float CParam::time2Factor(float seconds) {
    // ln 5 as the original constant, so factors match to the last bit.
    constexpr float kMinusLn5 = -1.609438f;
    // The divisor is the number of 32-sample ticks: 0.05 s at 44100 Hz is about 68.9 ticks, giving
    // a factor near 0.0231.
    return 1.0f - std::exp(kMinusLn5 / (seconds * 1000.0f / (32000.0f / SAMPLERATE)));
}

float CParam::timeLog2Lin(float a, float b, float c) {
    // Both ends must be positive for the logarithm; a = 1, b = 100, c = 0.5 gives 10.
    const float la = std::log10(a);
    return std::pow(10.0f, la + c * (std::log10(b) - la));
}
