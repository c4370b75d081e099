#include "engine/CParam.h"

#include <cmath>

#include "engine/EngineGlobals.h"

CParam::CParam() : m_fSetFactor(time2Factor(0.05f)) {}

void CParam::set(float setting, float value, bool immediate) {
    if (immediate) {
        m_fCurrentValue = value;
    } else if (m_bAltInterpolation && m_fTime > 0.0f) {
        m_fDelta = (value - m_fCurrentValue) / (m_fTime * SAMPLERATE);
    }
    m_fSetting = setting;
    m_fValue = value;
}

void CParam::setTime(float seconds) {
    m_fTime = seconds;
    m_fSetFactor = time2Factor(seconds);
}

float CParam::time2Factor(float seconds) {
    // ln 5 as the original constant, so factors match to the last bit.
    constexpr float kMinusLn5 = -1.609438f;
    return 1.0f - std::exp(kMinusLn5 / (seconds * 1000.0f / (32000.0f / SAMPLERATE)));
}

float CParam::timeLog2Lin(float a, float b, float c) {
    const float la = std::log10(a);
    return std::pow(10.0f, la + c * (std::log10(b) - la));
}
