/*
 * Turns settings into three filter designs and runs stereo audio through them in series. setValue
 * stores a setting, derives its gain, frequency or Q, and redesigns the one band it belongs to.
 * processBlock does not filter with a design directly: once per block it moves the running
 * coefficients toward the designs, then filters with those. On/off works beside this, as a fade
 * level that blends the filtered signal with the input. Loaded and random settings go through
 * setValue too, so stored values, derived values and designs stay in step.
 */
#include "dsp/CIEqualizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/FxCommon.h"
#include "dsp/RenderRequest.h"
#include "engine/CParam.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

// At 0.5 the three gains are 0 dB, so the default bands are flat; the frequencies come out near
// 141 Hz, 2 kHz and 894 Hz, with a Q of 1.
constexpr float kDefaults[CIEqualizer::kValueCount] = {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr const char* kLabels[CIEqualizer::kValueCount] = {"",        "Lo Gain",  "Lo Freq",  "Hi Gain",
                                                           "Hi Freq", "Mid Gain", "Mid Freq", "Mid Q"};

// The top corners (8 kHz) lie at or past Nyquist at the lowest rates. A section designed that
// close to Nyquist has a pole all but on the unit circle and rings on there for seconds after
// its input stops, so corners stop a little below it; at 22.05 kHz and above none reaches it.
float designCorner(float hz) {
    // At 16 kHz an 8 kHz corner is designed at 7.2 kHz. Only the design is limited: the frequency
    // members keep the chosen value, and getValueText shows that.
    return std::min(hz, 0.45f * SAMPLERATE);
}

}  // namespace

CIEqualizer::CIEqualizer() {
    m_fGlideFactor = CParam::time2Factor(0.01f);
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
    // Starts fully off: the fade level is already 0 and its direction is down, so nothing is left
    // to fade out.
    bBYPASS = true;
    m_fSoftSwitch = 0.0f;
    m_fFadeDelta = -1.0f;
}

float CIEqualizer::gainOf(float v) {
    // Doubling before the truncation makes the steps half a dB: 0.76 gives 10.4 dB, doubled 20.8,
    // cut to 20, so 10 dB. Values from just above 0.4875 to just below 0.5125 all give 0 dB.
    return std::trunc(2.0f * (40.0f * v - 20.0f)) / 2.0f;
}

void CIEqualizer::designLow() {
    m_Lopass[0].SetFilter(CBiQuad::kLowShelf, fLopassGain, designCorner(fLopassFreq), SAMPLERATE, 0.0f);
    m_Lopass[1].CopyParamFrom(&m_Lopass[0]);
}

void CIEqualizer::designHigh() {
    m_Hipass[0].SetFilter(CBiQuad::kHighShelf, fHipassGain, designCorner(fHipassFreq), SAMPLERATE, 0.0f);
    m_Hipass[1].CopyParamFrom(&m_Hipass[0]);
}

void CIEqualizer::designMid() {
    // The last argument is the reciprocal of Q, 10 at a Q of 0.1 and 0.1 at a Q of 10. setValue
    // keeps Q in that range, so the division never meets zero.
    m_MidFilter[0].SetFilter(CBiQuad::kPeak, fMidFilterGain, designCorner(fMidFilterFreq), SAMPLERATE,
                             1.0f / fMidFilterQ);
    m_MidFilter[1].CopyParamFrom(&m_MidFilter[0]);
}

int CIEqualizer::setValue(int id, float value) {
    const int index = paramIndex(id);
    float v;
    // A refused index or value returns before anything is stored or redesigned.
    if (index >= kValueCount || !morv::fx::acceptValue(value, v)) return 0;
    if (index == 0) {
        // One threshold for what runs and what is stored: exactly 0.5 is off for both.
        const bool on = v > 0.5f;
        iparam[0] = on ? 1.0f : 0.0f;
        if (!on && !bBYPASS) m_fFadeDelta = -1.0f;
        // Only a change from off to on clears the filter history and starts a fade-in. Sending
        // "on" again to a running equalizer must not clear it, as that would cut into the sound.
        if (on && bBYPASS) {
            init();
            m_fFadeDelta = 1.0f;
        }
        bBYPASS = !on;
        return 1;
    }
    iparam[index] = v;
    switch (index) {
        case 1:
            fLopassGain = gainOf(v);
            designLow();
            break;
        case 2:
            // Equal steps of v multiply the frequency equally: 20 Hz at 0, about 141 Hz at 0.5, 1
            // kHz at 1.
            fLopassFreq = std::pow(10.0f, 1.69897f * v + 1.30103f);
            designLow();
            break;
        case 3:
            fHipassGain = gainOf(v);
            designHigh();
            break;
        case 4:
            // 500 Hz to 8 kHz, four octaves, so each quarter of the range doubles the frequency.
            fHipassFreq = std::pow(10.0f, 1.2041199f * v + 2.69897f);
            designHigh();
            break;
        case 5:
            fMidFilterGain = gainOf(v);
            designMid();
            break;
        case 6:
            // 100 Hz to 8 kHz, about 894 Hz in the middle.
            fMidFilterFreq = std::pow(10.0f, 1.90309f * v + 2.0f);
            designMid();
            break;
        default:
            // Only index 7 gets here, as larger ones were refused above. Q runs from 0.1 through 1
            // at 0.5 to 10.
            fMidFilterQ = 0.1f * std::pow(100.0f, v);
            designMid();
            break;
    }
    return 1;
}

float CIEqualizer::getValue(int id) {
    return iparam[paramIndex(id)];
}

const char* CIEqualizer::getValueText(int id) {
    // The text shows the derived values, so a gain reads as the stepped one in use. The buffer is
    // reused: the next call overwrites the text returned here.
    sValueText[0] = 0;
    switch (paramIndex(id)) {
        case 0:
            std::snprintf(sValueText, kTextSize, "%s", bBYPASS ? "off" : "on");
            break;
        case 1:
            std::snprintf(sValueText, kTextSize, "%4.1f dB", fLopassGain);
            break;
        case 2:
            std::snprintf(sValueText, kTextSize, "%5.0f Hz", fLopassFreq);
            break;
        case 3:
            std::snprintf(sValueText, kTextSize, "%4.1f dB", fHipassGain);
            break;
        case 4:
            std::snprintf(sValueText, kTextSize, "%5.0f Hz", fHipassFreq);
            break;
        case 5:
            std::snprintf(sValueText, kTextSize, "%4.1f dB", fMidFilterGain);
            break;
        case 6:
            std::snprintf(sValueText, kTextSize, "%5.0f Hz", fMidFilterFreq);
            break;
        case 7:
            std::snprintf(sValueText, kTextSize, "%5.2f", fMidFilterQ);
            break;
        default:
            break;
    }
    return sValueText;
}

const char* CIEqualizer::getLabelText(int id) {
    return morv::fx::labelOf(kLabels, paramIndex(id));
}

void CIEqualizer::setDefault(int id) {
    morv::fx::setDefaultOf(*this, kDefaults, paramIndex(id));
}

int CIEqualizer::incrValue(int id) {
    if (paramIndex(id) != 0) return 0;
    const bool wasBypassed = bBYPASS;
    bBYPASS = !bBYPASS;
    // setValue is not involved here, so the stored value, the bypass flag and the fade direction
    // must be changed together by hand.
    iparam[0] = wasBypassed ? 1.0f : 0.0f;
    m_fFadeDelta = wasBypassed ? 1.0f : -1.0f;
    return 0;
}

void CIEqualizer::init() {
    for (int c = 0; c < 2; ++c) {
        m_Lopass[c].init();
        m_Hipass[c].init();
        m_MidFilter[c].init();
    }
    // Empty sections start with the designs as they are.
    m_bTakeDesigns.store(true, std::memory_order_release);
}

void CIEqualizer::restoreDefault() {
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
}

void CIEqualizer::updateSamplerate() {
    m_fGlideFactor = CParam::time2Factor(0.01f);
    // Only the designs change at once; the running coefficients are not told to take them, so they
    // glide there from the old rate's values.
    designLow();
    designHigh();
    designMid();
}

void CIEqualizer::randomize(morv::RandomDraws& random) {
    // On with probability 1/11: a random sound rarely gets the equalizer.
    setValue(0, 0.55f * morv::fx::randomUnit(random));
    // One draw per index in a fixed order, so the same draws give the same settings.
    for (int i = 1; i < kValueCount; ++i) setValue(i, morv::fx::randomUnit(random));
}

void CIEqualizer::glideCoefficients() {
    // This order is also the index order of m_fRun and the order processBlock relies on: 0 high
    // shelf, 1 low shelf, 2 mid. Change them together.
    const CBiQuad* const designs[3] = {&m_Hipass[0], &m_Lopass[0], &m_MidFilter[0]};
    // Fetched once, before the loop, so that one request serves all three bands.
    const bool take = morv::fx::takeRequest(m_bTakeDesigns);
    for (int band = 0; band < 3; ++band) {
        const CBiQuad& d = *designs[band];
        const float target[5] = {d.m_a0, d.m_a1, d.m_a2, d.m_a3, d.m_a4};
        for (int k = 0; k < 5; ++k) {
            float& run = m_fRun[band][k];
            // Each block covers the same fraction of the distance left: with a factor of 0.25, a
            // value going from 1 to 2 passes 1.25, then 1.4375.
            const float next = run + m_fGlideFactor * (target[k] - run);
            // A step too small to move the value lands it.
            run = take || next == run ? target[k] : next;
        }
    }
}

// CBiQuad::Compute with the running coefficients `a`.
[[gnu::always_inline]] inline float CIEqualizer::runSection(const float (&a)[5], CBiQuad& section, float x) {
    // The tiny constant keeps a decaying feedback path from sinking into denormal numbers, which
    // can be slow to compute.
    const float y = a[0] * x + a[1] * section.m_x1 + a[2] * section.m_x2 - a[3] * section.m_y1 -
                    a[4] * section.m_y2 + 1e-11f;
    section.m_x2 = section.m_x1;
    section.m_x1 = x;
    section.m_y2 = section.m_y1;
    section.m_y1 = y;
    return y;
}

void CIEqualizer::processBlock(float** channels, unsigned count) {
    modtick();
    glideCoefficients();
    // Held in locals for the block: the sections' stores could otherwise alias the members.
    float run[3][5];
    std::memcpy(run, m_fRun, sizeof run);
    for (unsigned i = 0; i < count; ++i) {
        // Read once per frame and stepped after both channels, so left and right are always
        // blended alike.
        const float s = m_fSoftSwitch;
        for (int c = 0; c < 2; ++c) {
            const float x = morv::fx::finiteOr0(channels[c][i]);
            float out = x;
            // At level 0 the sections do not run: their history stands still and the input passes
            // through.
            if (s > 0.0f) {
                const float y =
                    runSection(run[2], m_MidFilter[c],
                               runSection(run[1], m_Lopass[c], runSection(run[0], m_Hipass[c], x)));
                out = (1.0f - s) * x + s * y;
            }
            channels[c][i] = out;
        }
        m_fSoftSwitch = morv::fx::stepSoftSwitch(m_fSoftSwitch, m_fFadeDelta);
    }
}

int CIEqualizer::save(CUFile* file) {
    return morv::fx::writeItem(file, kTag, iparam, kValueCount) ? 1 : 0;
}

void CIEqualizer::applyItem(const float* values, int version) {
    // A version 0 item holds indexes 0..4 only, so the mid band keeps its current settings.
    for (int i = 0; i < itemFloats(version); ++i) setValue(i, values[i]);
}

int CIEqualizer::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
