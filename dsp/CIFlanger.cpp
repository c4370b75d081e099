/*
 * Mixes each channel with a delayed copy of itself whose delay keeps moving. setValue hands level,
 * depth and feedback to smoothers and sets the base delay and the LFO rate directly. processBlock
 * updates the depth and the sweep range once per block, but level and feedback on every sample.
 * Both channels share one LFO value and one write position, so their lines stay aligned.
 */
#include "dsp/CIFlanger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/FxCommon.h"
#include "dsp/RenderRequest.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

// Indexes 0..5 have defaults. Restoring them leaves index 6 as it is, and index 7 cannot be set.
constexpr int kDefaultCount = 6;
constexpr float kDefaults[kDefaultCount] = {0.0f, 0.5f, 0.5f, 0.5f, 0.2f, 0.5f};
constexpr const char* kLabels[CIFlanger::kValueCount] = {"",      "Dry/Wet", "Depth", "Feedback",
                                                         "Delay", "Rate",    "",      ""};

// Reads a line `f` samples back, between the two samples around it; `p` is the position
// about to be written. f stays at least 1.5 so that the read never reaches p itself, which
// holds the oldest sample of the line.
float readLine(const float* line, unsigned p, float f) {
    f = std::clamp(f, 1.5f, static_cast<float>(CIFlanger::kLineSize - 2));
    // h is the farther of the two samples and a its weight: f = 10.3 gives h = 10 and a = 0.8, so
    // 0.8 of the sample 10 back and 0.2 of the one 9 back. At the lower limit of 1.5, h is 2 and a
    // is 0, which reads p - 1 alone.
    const unsigned h = static_cast<unsigned>(f + 0.5f);
    const float a = f + 0.5f - static_cast<float>(h);
    // The subtraction may wrap below zero; as the line size is a power of two, the mask still
    // finds the right slot: p = 3 and h = 10 give 8185.
    const float r =
        a * line[(p - h) & CIFlanger::kLineMask] + (1.0f - a) * line[(p - h + 1) & CIFlanger::kLineMask];
    // What is read here is fed back into the line, so a NaN let through would keep circulating.
    return std::isnan(r) ? 0.0f : r;
}

}  // namespace

CIFlanger::CIFlanger() {
    // Gives index 6, which has no default, a defined start before the defaults are applied.
    for (int i = 0; i < kValueCount; ++i) setValue(i, 0.0f);
    for (int i = 0; i < kDefaultCount; ++i) setDefault(i);
    m_pLEVEL.setTime(0.5f);
    m_pDEPTH.setTime(0.01f);
}

float CIFlanger::rateOf(float v) {
    // Eight doublings over the range: 0.8 Hz at 0.5.
    return 0.05f * std::exp2(8.0f * v);
}

int CIFlanger::setValue(int id, float value) {
    const int index = paramIndex(id);
    float v;
    if (index >= kValueCount || !morv::fx::acceptValue(value, v)) return 0;
    switch (index) {
        case 0: {
            // Returns before the common store at the end, so the raw v is not written to iparam[0]
            // there.
            morv::fx::switchOnOff(iparam[0], v, m_fFadeDelta);
            return 1;
        }
        case 1:
            m_pLEVEL.set(v, v, false);
            break;
        case 2:
            // The square gives finer control of small depths: 0.5 becomes 0.25, a sweep of 1.75 ms
            // out of 7.
            m_pDEPTH.set(v, v * v, false);
            break;
        case 3:
            // From -0.99 through 0 at 0.5 to 0.99. The size stays below 1, so what circulates in
            // the line dies away.
            m_pFEEDBACK.set(v, 1.98f * v - 0.99f, false);
            break;
        case 4:
            // 0.1 to 3 ms; the default of 0.2 gives 0.68 ms.
            fPMOD_DELAY = 2.9f * v + 0.1f;
            break;
        case 5:
            fPMOD_FREQUENCY = rateOf(v);
            m_LFO.setFreq(fPMOD_FREQUENCY);
            break;
        case 6:
            bPMOD_MIDI = v > 0.0f;
            break;
        default:
            return 0;  // index 7 changes nothing
    }
    iparam[index] = v;
    return 1;
}

float CIFlanger::getValue(int id) {
    return iparam[paramIndex(id)];
}

const char* CIFlanger::getValueText(int id) {
    // Stays empty for the indexes without a case: 0, 6 and 7.
    sValueText[0] = 0;
    switch (paramIndex(id)) {
        case 1:
            std::snprintf(sValueText, kTextSize, "%-5.0f %%", iparam[1] * 100.0f);
            break;
        case 2:
            std::snprintf(sValueText, kTextSize, "%-5.2f ms", m_pDEPTH.m_fValue * 7.0f);
            break;
        case 3:
            std::snprintf(sValueText, kTextSize, "%-5.0f %%", m_pFEEDBACK.m_fValue * 100.0f);
            break;
        case 4:
            std::snprintf(sValueText, kTextSize, "%-5.2f ms", fPMOD_DELAY);
            break;
        // The rate the LFO runs at.
        case 5:
            std::snprintf(sValueText, kTextSize, "%-5.2f Hz", fPMOD_FREQUENCY);
            break;
        default:
            break;
    }
    return sValueText;
}

const char* CIFlanger::getLabelText(int id) {
    return morv::fx::labelOf(kLabels, paramIndex(id));
}

void CIFlanger::setDefault(int id) {
    morv::fx::setDefaultOf(*this, kDefaults, paramIndex(id));
}

void CIFlanger::modtick() {
    if (!(m_fSoftSwitch > 0.0f)) return;
    const float sr = SAMPLERATE;
    // The sweep limits in samples: at 48 kHz, a delay of 0.68 ms and a depth of 0.25 give about
    // 32.6 to 116.6.
    const float low = fPMOD_DELAY * sr / 1000.0f;
    const float high = (7.0f * fPMOD_DEPTH + fPMOD_DELAY) * sr / 1000.0f;
    // The depth is smoothed after the limits are computed, so a new step of it reaches the sweep
    // in the next block.
    m_pDEPTH.modtick();
    fPMOD_DEPTH = m_pDEPTH.m_fCurrentValue;
    m_LFO.modtick2(low, high);
}

void CIFlanger::serviceClear() {
    if (!morv::fx::takeRequest(m_bClearRequest)) return;
    std::memset(faPModDL1, 0, sizeof(faPModDL1));
    std::memset(faPModDL3, 0, sizeof(faPModDL3));
    iPMOD_READ = 0;
}

void CIFlanger::processBlock(float** channels, unsigned count) {
    serviceClear();
    modtick();
    float* left = channels[0];
    float* right = channels[1];
    for (unsigned i = 0; i < count; ++i) {
        // Level and feedback are smoothed even while the flanger is off, so changes made then have
        // already moved on when it is turned on.
        m_pLEVEL.modtick();
        fPMOD_LEVEL = m_pLEVEL.m_fCurrentValue;
        m_pFEEDBACK.modtick();
        fPMOD_FEEDBACK = m_pFEEDBACK.m_fCurrentValue;
        const float xl = morv::fx::finiteOr0(left[i]);
        const float xr = morv::fx::finiteOr0(right[i]);
        // Stores the cleaned input first: while the switch is at 0 this is the output.
        left[i] = xl;
        right[i] = xr;
        const float s = m_fSoftSwitch;
        if (s > 0.0f) {
            const float f = m_LFO.tick();
            const unsigned p = iPMOD_READ;
            const float rl = readLine(faPModDL1, p, f);
            const float rr = readLine(faPModDL3, p, f);
            // Written only after both reads; subtracting the product makes a positive setting
            // invert the returning signal.
            faPModDL1[p] = xl - fPMOD_FEEDBACK * rl;
            faPModDL3[p] = xr - fPMOD_FEEDBACK * rr;
            // Despite its name this is the write position. Once advanced, it points at the oldest
            // sample, the next to be overwritten.
            iPMOD_READ = (p + 1) & kLineMask;
            const float mix = fPMOD_LEVEL;
            // Two blends in one: mix sets wet against dry, then s fades the result in. With s = 1
            // and mix = 0.5, the output is half rl and half xl.
            left[i] = (1.0f - s) * xl + s * (mix * rl + (1.0f - mix) * xl);
            right[i] = (1.0f - s) * xr + s * (mix * rr + (1.0f - mix) * xr);
        }
        m_fSoftSwitch = morv::fx::stepSoftSwitch(m_fSoftSwitch, m_fFadeDelta);
    }
}

void CIFlanger::init() {
    m_bClearRequest.store(true, std::memory_order_release);
}

void CIFlanger::restoreDefault() {
    for (int i = 0; i < kDefaultCount; ++i) setDefault(i);
    m_pLEVEL.setTime(0.5f);
    m_pDEPTH.setTime(0.01f);
}

void CIFlanger::updateSamplerate() {
    morv::fx::retimeSmoothers({&m_pLEVEL, &m_pDEPTH, &m_pFEEDBACK});
    // The rate in Hz is unchanged; it is set again so that the LFO follows the new sample rate.
    m_LFO.setFreq(fPMOD_FREQUENCY);
    init();
}

void CIFlanger::randomize(morv::RandomDraws& random) {
    setValue(0, 0.7f * morv::fx::randomUnit(random));
    // Stops at 6 because setValue refuses index 7. For index 6, a draw above 0 already turns the
    // flag on.
    for (int i = 1; i <= 6; ++i) setValue(i, morv::fx::randomUnit(random));
}

int CIFlanger::save(CUFile* file) {
    return morv::fx::writeItem(file, kTag, iparam, kValueCount) ? 1 : 0;
}

void CIFlanger::applyItem(const float* values, int /*version*/) {
    // All eight floats are offered, but the last is refused by setValue, so the stored value of
    // index 7 does not change.
    for (int i = 0; i < kValueCount; ++i) setValue(i, values[i]);
}

int CIFlanger::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
