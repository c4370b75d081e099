#include "dsp/CIPhaser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/FxCommon.h"
#include "library/CUFile.h"

namespace {

// Indexes 6 and 7 have no default: their values stay as they are.
constexpr int kDefaultCount = 6;
constexpr float kDefaults[kDefaultCount] = {0.0f, 0.5f, 0.98f, 0.7f, 0.5f, 0.5f};
constexpr const char* kLabels[CIPhaser::kValueCount] = {"",      "Dry/Wet", "Depth", "Feedback",
                                                        "Delay", "Rate",    "",      ""};

// Four all-pass stages (z^-1 - k) / (1 - k z^-1) in series on one channel.
float allpassChain(float u, float k, float* state) {
    for (int stage = 0; stage < 4; ++stage) {
        const float w = u + k * state[stage];
        const float y = state[stage] - k * w;
        state[stage] = w;
        u = y;
    }
    return u;
}

}  // namespace

CIPhaser::CIPhaser() {
    for (int i = 0; i < kValueCount; ++i) {
        setValue(i, 0.0f);
        setDefault(i);
    }
    fPMOD_LEVEL_II = fPMOD_LEVEL;
    init();
}

float CIPhaser::rateOf(float v) {
    return 0.05f * std::exp2(8.0f * v);
}

int CIPhaser::setValue(int id, float value) {
    const int index = paramIndex(id);
    float v;
    if (index >= kValueCount || !morv::fx::acceptValue(value, v)) return 0;
    switch (index) {
        case 0: {
            morv::fx::switchOnOff(iparam[0], v, m_fFadeDelta);
            return 1;
        }
        case 1:
            fPMOD_LEVEL = v;
            break;
        case 2:
            fPMOD_DEPTH = v;
            break;
        case 3:
            fPMOD_FEEDBACK = 0.95f * v;
            break;
        case 4:
            fPMOD_DELAY = v;
            break;
        case 5:
            fPMOD_FREQUENCY = rateOf(v);
            m_LFO.setFreq(fPMOD_FREQUENCY);
            break;
        case 6:
            bPMOD_MIDI = v > 0.0f;
            break;
        default:
            return 0;  // index 7 changes nothing, not even its stored value
    }
    iparam[index] = v;
    return 1;
}

float CIPhaser::getValue(int id) {
    return iparam[paramIndex(id)];
}

const char* CIPhaser::getValueText(int id) {
    const int index = paramIndex(id);
    sValueText[0] = 0;
    if (index >= 1 && index <= 4) {
        std::snprintf(sValueText, kTextSize, "%5.0f %%", iparam[index] * 100.0f);
    } else if (index == 5) {
        std::snprintf(sValueText, kTextSize, "%5.2f Hz", fPMOD_FREQUENCY);
    }
    return sValueText;
}

const char* CIPhaser::getLabelText(int id) {
    return morv::fx::labelOf(kLabels, paramIndex(id));
}

void CIPhaser::setDefault(int id) {
    morv::fx::setDefaultOf(*this, kDefaults, paramIndex(id));
}

void CIPhaser::modtick() {
    if (!(m_fSoftSwitch > 0.0f)) return;
    // Coefficient target 0.5 x delay x (1 + depth x triangle): at most 1.0.
    m_LFO.modtick(0.5f, fPMOD_DELAY, fPMOD_DEPTH);
    fPMOD_FEEDBACK_D = (fPMOD_FEEDBACK - fPMOD_FEEDBACK_II) / 32.0f;
}

bool CIPhaser::mayRestOn(float* const* channels, unsigned count) const {
    if (!(m_fSoftSwitch == 1.0f && m_fFadeDelta >= 0.0f)) return false;
    return morv::fx::quietBlock(channels, count, kQuietLevel);
}

bool CIPhaser::stagesQuiet() const {
    float loudest = std::max(std::fabs(fPMOD_OUT_L), std::fabs(fPMOD_OUT_R));
    for (float s : fPMOD_AP) loudest = std::max(loudest, std::fabs(s));
    return loudest <= kQuietLevel && std::isfinite(loudest);
}

void CIPhaser::processBlock(float** channels, unsigned count) {
    modtick();
    float* left = channels[0];
    float* right = channels[1];
    // A turned dry/wet moves over the block, landing on its value, as the chorus's does.
    const float fromLevel = fPMOD_LEVEL_II, toLevel = fPMOD_LEVEL;
    const float levelStep = count > 0 ? (toLevel - fromLevel) / static_cast<float>(count) : 0.0f;
    // Stages rung out under a quiet input would only turn numbers far below hearing: the block
    // is its mix with a silent wet part. The sweep's smoothing and the feedback glide step on
    // as in full, so that a louder input resumes in phase.
    if (m_bResting && mayRestOn(channels, count)) {
        for (unsigned i = 0; i < count; ++i) {
            const float xl = morv::fx::finiteOr0(left[i]);
            const float xr = morv::fx::finiteOr0(right[i]);
            fPMOD_FEEDBACK_II += fPMOD_FEEDBACK_D;
            m_LFO.tick();
            const float mix =
                fromLevel == toLevel || i + 1 == count ? toLevel : fromLevel + levelStep * static_cast<float>(i + 1);
            left[i] = mix * 0.0f + (1.0f - mix) * xl;
            right[i] = mix * 0.0f + (1.0f - mix) * xr;
        }
        fPMOD_LEVEL_II = toLevel;
        return;
    }
    m_bResting = false;
    for (unsigned i = 0; i < count; ++i) {
        const float xl = morv::fx::finiteOr0(left[i]);
        const float xr = morv::fx::finiteOr0(right[i]);
        left[i] = xl;
        right[i] = xr;
        const float s = m_fSoftSwitch;
        if (s > 0.0f) {
            fPMOD_FEEDBACK_II += fPMOD_FEEDBACK_D;
            const float fb = fPMOD_FEEDBACK_II;
            const float k = m_LFO.tick();
            fPMOD_OUT_L = allpassChain(xl + fb * fPMOD_OUT_L, k, &fPMOD_AP[0]);
            fPMOD_OUT_R = allpassChain(xr + fb * fPMOD_OUT_R, k, &fPMOD_AP[4]);
            const float mix =
                fromLevel == toLevel || i + 1 == count ? toLevel : fromLevel + levelStep * static_cast<float>(i + 1);
            left[i] = (1.0f - s) * xl + s * (mix * fPMOD_OUT_L + (1.0f - mix) * xl);
            right[i] = (1.0f - s) * xr + s * (mix * fPMOD_OUT_R + (1.0f - mix) * xr);
        }
        m_fSoftSwitch = morv::fx::stepSoftSwitch(m_fSoftSwitch, m_fFadeDelta);
    }
    fPMOD_LEVEL_II = toLevel;
    // The stages hold one sample each: quiet at the end of a block, they stay far below hearing
    // for as long as the input stays quiet.
    if (m_fSoftSwitch == 1.0f && stagesQuiet()) {
        m_uQuietFrames = std::min(m_uQuietFrames + count, kRestAfterFrames);
        m_bResting = m_uQuietFrames >= kRestAfterFrames && m_bMayRest;
    } else {
        m_uQuietFrames = 0;
    }
}

void CIPhaser::init() {
    fPMOD_FEEDBACK_II = fPMOD_FEEDBACK_D = 0.0f;
    for (float& s : fPMOD_AP) s = 0.0f;
    fPMOD_OUT_L = fPMOD_OUT_R = 0.0f;
}

void CIPhaser::restoreDefault() {
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
}

void CIPhaser::updateSamplerate() {
    m_LFO.setFreq(fPMOD_FREQUENCY);
}

void CIPhaser::randomize(morv::RandomDraws& random) {
    setValue(0, 0.7f * morv::fx::randomUnit(random));
    for (int i = 1; i <= 6; ++i) setValue(i, morv::fx::randomUnit(random));
}

int CIPhaser::save(CUFile* file) {
    return morv::fx::writeItem(file, kTag, iparam, kValueCount) ? 1 : 0;
}

void CIPhaser::applyItem(const float* values, int version) {
    for (int i = 0; i < itemFloats(version); ++i) setValue(i, values[i]);
}

int CIPhaser::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
