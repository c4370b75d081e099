#include "engine/CILFO.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/CFastMath.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// The fastest sweep the effects use: 0.5 rad per tick, about 110 Hz at 44.1 kHz.
constexpr float kMaxStep = 0.5f;
}  // namespace

CILFO::CILFO() {
    iparam[0] = 0.5f;
}

float CILFO::rateOf(float x) {
    return static_cast<float>(std::pow(10.0, 4.0 * x) * 0.01);
}

float CILFO::phaseStep(float hz) const {
    const float step = static_cast<float>(2.0 * kPi * hz / MODRATE);
    // A negative or NaN rate would run the phase away below -pi, where nothing wraps it.
    if (!(step > 0.0f)) return 0.0f;
    return step < kMaxStep ? step : kMaxStep;
}

float CILFO::tick() {
    output_II = static_cast<float>(output_II + 0.005 * (static_cast<double>(output) - output_II));
    return output_II;
}

int CILFO::setValue(int id, float x) {
    if (paramIndex(id) != 0 || std::isnan(x)) return 0;
    iparam[0] = x;
    m_frequency = rateOf(x);
    dp = phaseStep(m_frequency);
    return 0;
}

float CILFO::getValue(int id) {
    return iparam[paramIndex(id)];
}

const char* CILFO::getValueText(int id) {
    if (paramIndex(id) != 0) return "";
    std::snprintf(sValueText, sizeof sValueText, "%-8.2f Hz", m_frequency);
    return sValueText;
}

const char* CILFO::getLabelText(int id) {
    return paramIndex(id) == 0 ? "Rate" : "";
}

int CILFO::load(CUFile* file) {
    if (!file->takeItem("LFO ")) return 0;
    const float x = file->readFloat();
    setValue(0, x);  // a NaN from the file is refused and the rate stays
    return 1;
}

int CILFO::save(CUFile* file) {
    file->writeItem("LFO ");
    file->writeFloat(iparam[0]);
    return 1;
}

void CILFO::setFreq(float hz) {
    m_frequency = hz;
    dp = phaseStep(hz);
}

void CILFO::advancePhase() {
    p += dp;
    if (static_cast<double>(p) > kPi) p = static_cast<float>(p - 2.0 * kPi);
}

void CILFO::modtick(float a, float b, float c) {
    advancePhase();
    float raw = 0.0f;
    if (m_waveform == kCosine) {
        raw = CFastMath::fastCos(p);
    } else if (m_waveform == kTriangle) {
        // Rises from 0 at -pi to 1 at -pi/2, falls through 0 at 0 to -1 at pi/2, back to 0 at pi.
        constexpr float kHalfPi = static_cast<float>(kPi / 2.0);
        if (p < 0.0f) {
            const float t = (p + static_cast<float>(kPi)) / kHalfPi;
            raw = t <= 1.0f ? t : 2.0f - t;
        } else {
            const float t = p / kHalfPi;
            raw = -(t <= 1.0f ? t : 2.0f - t);
        }
    }
    raw_output = raw;
    output = a * (b + b * c * raw);
    output_D = (output - output_II) * 0.03125f;
}

void CILFO::modtick2(float low, float high) {
    advancePhase();
    const float raw = CFastMath::fastCos(p);
    output = low + (high - low) * 0.5f * (raw + 1.0f);
    output_D = (output - output_II) * 0.03125f;
    raw_output = raw;
}
