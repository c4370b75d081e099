/*
 * Builds a chorus by reading delay lines at LFO-swept positions and mixing what they return with
 * the dry signal. The setters turn control values into working values, and changes that touch the
 * lines are only posted as atomic requests. processBlock carries those requests out first, has
 * modtick aim the LFOs and gain ramps for the block, then for each sample reads the lines, writes
 * back input less feedback and blends the output. The running lines share one write position,
 * iPMOD_READ, and the gliding gains carry over from block to block.
 */
#include "dsp/CIChorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/FxCommon.h"
#include "dsp/RenderRequest.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

// Index 7 ("4x") has no default and keeps its state.
constexpr int kDefaultCount = 7;
constexpr float kDefaults[kDefaultCount] = {0.0f, 0.5f, 0.5f, 0.5f, 0.2f, 0.5f, 0.3f};
constexpr const char* kLabels[CIChorus::kValueCount] = {"",      "Dry/Wet", "Depth",  "Feedback",
                                                        "Delay", "Rate",    "Spread", "4x"};
// How far apart the four lines' rates and depths move per unit of spread.
constexpr float kSpreadSteps[4] = {0.0f, 0.34f, 0.73f, 0.97f};

// Reads a line `f` samples back; `p` is the position about to be written. f stays at least
// 1.5 so that the shortest delays read the newest samples, never p itself (the oldest).
float readLine(const float* line, unsigned p, float f) {
    f = std::clamp(f, 1.5f, static_cast<float>(CIChorus::kLineSize - 2));
    // Rounding splits f into a whole step h and a weight a for the older of two neighbouring
    // samples. With f = 2.25, h is 2 and a is 0.75: three quarters of the sample at p - 2 plus one
    // quarter of the one at p - 1.
    const unsigned h = static_cast<unsigned>(f + 0.5f);
    const float a = f + 0.5f - static_cast<float>(h);
    const float r =
        a * line[(p - h) & CIChorus::kLineMask] + (1.0f - a) * line[(p - h + 1) & CIChorus::kLineMask];
    // A NaN would be written back through the feedback and go round the line for good; returning 0
    // ends it here.
    return std::isnan(r) ? 0.0f : r;
}

}  // namespace

CIChorus::CIChorus() {
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
}

float CIChorus::rateOf(float v) {
    // Each eighth of the control doubles the rate: 0 gives 0.05 Hz, 0.5 gives 0.8 Hz.
    return 0.05f * std::exp2(8.0f * v);
}

void CIChorus::setFreq(float rate) {
    fPMOD_FREQUENCY = rate;
    for (int k = 0; k < 4; ++k) m_LFO[k].setFreq(fSpread[k] * rate);
}

int CIChorus::setValue(int id, float value) {
    const int index = paramIndex(id);
    float v;
    if (index >= kValueCount || !morv::fx::acceptValue(value, v)) return 0;
    if (index == 0) {
        const float was = iparam[0];
        iparam[0] = v > 0.5f ? 1.0f : 0.0f;
        // Only a real change posts a request, so setting "on" again while the effect is on does
        // not empty the lines and restart the fade.
        if (iparam[0] != was) m_iSwitchRequest.store(iparam[0] > 0.0f ? 1 : -1, std::memory_order_release);
        return 1;
    }
    iparam[index] = v;
    switch (index) {
        case 1:
            fPMOD_LEVEL = v;
            break;
        case 2:
            // The cube gives fine control at low depths: 0.5 becomes about 0.124. The factor 0.99
            // holds the depth below 1 at the top of the range.
            fPMOD_DEPTH = 0.99f * v * v * v;
            break;
        case 3:
            // The middle of the control means no feedback, and either side gives one sign of it:
            // 0.75 becomes 0.495, 0.25 becomes -0.495. Staying below 1 in size lets the echoes die
            // away.
            fPMOD_FEEDBACK = 2.0f * 0.99f * (v - 0.5f);
            break;
        case 4:
            fPMOD_DELAY = v * v + 0.00002f;
            break;
        case 5:
            setFreq(rateOf(v));
            break;
        case 6:
            fPMOD_SPREAD = v;
            for (int k = 0; k < 4; ++k) fSpread[k] = 1.0f + kSpreadSteps[k] * v;
            // The LFOs hold rates already multiplied by the old factors, so the stored base rate
            // is applied again. At full spread the factors are 1, 1.34, 1.73 and 1.97.
            setFreq(fPMOD_FREQUENCY);
            break;
        default:
            bBIG_CHORUS = v > 0.0f;
            break;
    }
    return 1;
}

float CIChorus::getValue(int id) {
    return iparam[paramIndex(id)];
}

const char* CIChorus::getValueText(int id) {
    sValueText[0] = 0;
    switch (paramIndex(id)) {
        case 1:
            std::snprintf(sValueText, kTextSize, "%-5.2f", iparam[1]);
            break;
        case 2:
            std::snprintf(sValueText, kTextSize, "%-5.2f %%", fPMOD_DEPTH);
            break;
        case 3:
            std::snprintf(sValueText, kTextSize, "%-5.2f %%", fPMOD_FEEDBACK * 100.0f);
            break;
        case 4:
            std::snprintf(sValueText, kTextSize, "%-5.2f ms", fPMOD_DELAY * 4096.0f * 1000.0f / SAMPLERATE);
            break;
        case 5:
            std::snprintf(sValueText, kTextSize, "%-5.2f Hz", fPMOD_FREQUENCY);
            break;
        case 6:
            std::snprintf(sValueText, kTextSize, "%-5.2f %%", iparam[6] * 100.0f);
            break;
        case 7:
            std::snprintf(sValueText, kTextSize, "4x");
            break;
        default:
            break;
    }
    return sValueText;
}

const char* CIChorus::getLabelText(int id) {
    return morv::fx::labelOf(kLabels, paramIndex(id));
}

void CIChorus::setDefault(int id) {
    morv::fx::setDefaultOf(*this, kDefaults, paramIndex(id));
}

// The switch request comes last, so after an init it still decides the fade's direction. An init
// by itself leaves m_fFadeDelta alone, so an effect that was on fades in again from 0.
void CIChorus::serviceRequests() {
    if (morv::fx::takeRequest(m_bInitRequest)) {
        clearLines();
        m_fSoftSwitch = 0.0f;
        m_fBigMix = bBIG_CHORUS ? 1.0f : 0.0f;
    }
    if (morv::fx::takeRequest(m_bLinesRequest)) clearLines();
    if (morv::fx::takeRequest(m_bBigJumpRequest)) m_fBigMix = bBIG_CHORUS ? 1.0f : 0.0f;
    const int request = morv::fx::takeRequest(m_iSwitchRequest, 0);
    if (request > 0) {
        // A switch-on restarts the crossfade from 0 with empty lines, even mid fade-out; as it
        // fades in from silence, "4x" takes its state at once.
        clearLines();
        m_fSoftSwitch = 0.0f;
        m_fFadeDelta = 1.0f;
        m_fBigMix = bBIG_CHORUS ? 1.0f : 0.0f;
    } else if (request < 0) {
        // Only the direction changes: the lines keep running so that the fade-out still has a wet
        // signal.
        m_fFadeDelta = -1.0f;
    }
}

void CIChorus::modtick() {
    if (!(m_fSoftSwitch > 0.0f)) return;
    const int lines = m_bFourLinesRun ? 4 : 2;
    // Each output is the line's delay in samples: 2047 x delay / spread x (1 + depth x triangle).
    for (int k = 0; k < lines; ++k) m_LFO[k].modtick(2047.0f, fPMOD_DELAY / fSpread[k], fPMOD_DEPTH);
    // The tiny bias keeps the ramps from settling into denormals.
    fPMOD_FEEDBACK_D = (fPMOD_FEEDBACK - fPMOD_FEEDBACK_II) / 32.0f + 1e-9f;
    // The step is a 32nd of the remaining distance, so the gain arrives after 32 samples: from 0
    // to 0.32 it moves about 0.01 a sample. A shorter block stops part way, and the next modtick
    // starts from there.
    fPMOD_LEVEL_D = (fPMOD_LEVEL - fPMOD_LEVEL_II) / 32.0f + 1e-9f;
}

void CIChorus::processBlock(float** channels, unsigned count) {
    serviceRequests();
    // Lines 3 and 4 run while "4x" is on or fading; they start from silence, faded in with it.
    const bool big = bBIG_CHORUS;
    const bool fourLines = big || m_fBigMix > 0.0f;
    if (fourLines && !m_bFourLinesRun) {
        std::memset(faPModDL[2], 0, sizeof(faPModDL[2]));
        std::memset(faPModDL[3], 0, sizeof(faPModDL[3]));
    }
    m_bFourLinesRun = fourLines;
    modtick();
    float* left = channels[0];
    float* right = channels[1];
    for (unsigned i = 0; i < count; ++i) {
        const float xl = morv::fx::finiteOr0(left[i]);
        const float xr = morv::fx::finiteOr0(right[i]);
        left[i] = xl;
        right[i] = xr;
        const float s = m_fSoftSwitch;
        if (s > 0.0f) {
            fPMOD_FEEDBACK_II += fPMOD_FEEDBACK_D;
            fPMOD_LEVEL_II += fPMOD_LEVEL_D;
            const float fb = fPMOD_FEEDBACK_II;
            const float mix = fPMOD_LEVEL_II;
            const unsigned p = iPMOD_READ;
            const float r1 = readLine(faPModDL[0], p, m_LFO[0].tick());
            const float r2 = readLine(faPModDL[1], p, m_LFO[1].tick());
            // The line is written only after its read, and the feedback is subtracted, so a
            // positive setting returns each echo inverted.
            faPModDL[0][p] = xl - fb * r1;
            faPModDL[1][p] = xl - fb * r2;
            float wetL = r1, wetR = r2;
            if (fourLines) {
                const float r3 = readLine(faPModDL[2], p, m_LFO[2].tick());
                const float r4 = readLine(faPModDL[3], p, m_LFO[3].tick());
                faPModDL[2][p] = xr - fb * r3;
                faPModDL[3][p] = xr - fb * r4;
                // "4x" fades between one line a side and the sums of the pairs.
                const float g = m_fBigMix;
                if (g == 1.0f) {
                    wetL = r1 + r2;
                    wetR = r3 + r4;
                } else if (g > 0.0f) {
                    // The second line moves from the right side to the left as g rises. At g =
                    // 0.25 the left is r1 + 0.25 r2 and the right 0.75 r2 + 0.25 (r3 + r4).
                    wetL = r1 + g * r2;
                    wetR = (1.0f - g) * r2 + g * (r3 + r4);
                }
                m_fBigMix = morv::fx::stepSoftSwitch(g, big ? 1.0f : -1.0f);
            }
            iPMOD_READ = (p + 1) & kLineMask;
            left[i] = (1.0f - s) * xl + s * (mix * wetL + (1.0f - mix) * xl);
            right[i] = (1.0f - s) * xr + s * (mix * wetR + (1.0f - mix) * xr);
        }
        // This stands outside the test on s because a fade-in starts at 0: stepped inside, it
        // could never begin.
        m_fSoftSwitch = morv::fx::stepSoftSwitch(m_fSoftSwitch, m_fFadeDelta);
    }
}

void CIChorus::init() {
    m_bInitRequest.store(true, std::memory_order_release);
}

void CIChorus::updateSamplerate() {
    setFreq(fPMOD_FREQUENCY);
    m_bLinesRequest.store(true, std::memory_order_release);
}

void CIChorus::restoreDefault() {
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
}

void CIChorus::randomize(morv::RandomDraws& random) {
    // Scaling by 0.7 makes "on" the rarer result, as the draw must exceed about 0.71 to pass the
    // 0.5 threshold.
    setValue(0, 0.7f * morv::fx::randomUnit(random));
    for (int i = 1; i < kValueCount; ++i) setValue(i, morv::fx::randomUnit(random));
}

int CIChorus::save(CUFile* file) {
    return morv::fx::writeItem(file, kTag, iparam, kValueCount) ? 1 : 0;
}

void CIChorus::applyItem(const float* values, int version) {
    // A loaded sound starts with "4x" as stored, unfaded.
    m_bBigJumpRequest.store(true, std::memory_order_release);
    // An item of version 0 ends before index 7, so "4x" then keeps its present state.
    for (int i = 0; i < itemFloats(version); ++i) setValue(i, values[i]);
}

int CIChorus::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
