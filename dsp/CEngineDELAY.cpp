/*
 * Runs a two-tap stereo echo whose controls arrive as stored values and become tap distances,
 * filter coefficients and smoothed gains. setValue keeps each control in iparam and hands it on
 * directly, except that switching and clearing the rings are only requested through atomics.
 * processBlock picks those requests up first, retargets the synchronised taps, then runs the
 * sample loop or, once the repeats have died away, only the mix. Synchronised distances are note
 * lengths times m_fSample96ppq, so that scale must be current before such a time is applied. save
 * and applyItem move the iparam values to and from a stored item.
 */
#include "dsp/CEngineDELAY.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/FxCommon.h"
#include "dsp/RenderRequest.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

// Indexed by value number, so the order has to match the cases in setValue.
constexpr const char* kLabels[CEngineDELAY::kValueCount] = {
    "", "Cross", "Dry/Wet", "Delay L", "Delay R", "Feedback", "Cutoff", "Sync", "Link"};
constexpr float kLongestFree = 11.8f;  // seconds at a free time value of 1

// The square gives short times finer control: 0.5 is a quarter of the range, 2.95 s, or 130095
// samples at 44.1 kHz. The floor on v keeps the distance above zero.
float freeDistance(float v) {
    const float t = std::max(v, 0.0005f);
    return kLongestFree * t * t * SAMPLERATE;
}

}  // namespace

CEngineDELAY::CEngineDELAY() {
    m_pFEEDBACK.set(0.2f, 0.2f, true);
    m_pFEEDBACK.m_fSetting = 0.2f;
    // The tempo scale comes first, so that the synchronised times below are right from the
    // start instead of gliding up from nothing on the first switch-on.
    m_fSample96ppq = SAMPLERATE * 60.0f / 11520.0f;
    setValue(0, 0.0f);
    setValue(1, 0.0f);
    // Sync goes on before the times are set, so 0.5 selects note 9, a length of 72 (a dotted
    // eighth), and not 2.95 s.
    setValue(7, 1.0f);
    for (int i = 2; i <= 6; ++i) setValue(i, 0.5f);
    iPDLY_TYPE = kCross;
    for (auto& tap : m_TapDelay) tap.setTempo(120.0f);
    m_fSoftSwitch = 0.0f;
    m_fFadeDelta = -1.0f;
    m_pLEVEL.setTime(0.5f);
    m_pFEEDBACK.setTime(0.5f);
    m_Limiter.setThresh(-1.0f);
    m_Limiter.setAttack(5.0f);
    m_Limiter.setRelease(1000.0f);
}

// Notes are stored as k/19. The added 0.4 absorbs rounding in that quotient, so 7/19 gives 7.4 and
// truncates to 7; 0.5 gives 9.9 and selects 9.
int CEngineDELAY::noteIndexOf(float v) {
    return std::clamp(static_cast<int>(std::clamp(19.0f * v + 0.4f, 0.0f, 19.0f)), 0, kNoteCount - 1);
}

int CEngineDELAY::noteTextIndexOf(float v) {
    return std::clamp(static_cast<int>(std::clamp(19.0f * v + 0.01f, 0.0f, 19.0f)), 0, kNoteCount - 1);
}

// Six octaves up from 354 Hz: 0.5 gives 2832 Hz.
float CEngineDELAY::cutoffOf(float v) {
    return 354.0f * std::exp2(6.0f * v);
}

// Expects the new value to be in iparam already. While linked, the tap set last overwrites the
// other's stored value, note length and distance, so the two cannot drift apart. The note lengths
// are left alone in free mode.
void CEngineDELAY::setTapLength(int tap) {
    const float v = iparam[3 + tap];
    float distance;
    float length96 = 0.0f;
    if (bPDLY_MIDI) {
        length96 = static_cast<float>(kNoteLength[noteIndexOf(v)]);
        (tap == 0 ? fPDLY_DELAY_A : fPDLY_DELAY_B) = length96;
        distance = syncedDistance(length96);
    } else {
        distance = freeDistance(v);
    }
    m_TapDelay[tap].setDistance(distance);
    if (iparam[8] > 0.0f) {
        const int other = 1 - tap;
        iparam[3 + other] = v;
        if (bPDLY_MIDI) (other == 0 ? fPDLY_DELAY_A : fPDLY_DELAY_B) = length96;
        m_TapDelay[other].setDistance(distance);
    }
}

int CEngineDELAY::setValue(int64_t id, float value) {
    // The low 12 bits of an id select the value; the bits above them are ignored here.
    const int index = static_cast<int>(id & 0xFFF);
    float v;
    if (index >= kValueCount || !morv::fx::acceptValue(value, v)) return 0;
    switch (index) {
        case 0: {
            const float was = iparam[0];
            iparam[0] = v > 0.5f ? 1.0f : 0.0f;
            // Only a real change posts a request. Setting "on" again while the delay runs would
            // otherwise reset it and cut off its repeats.
            if (iparam[0] != was)
                m_iSwitchRequest.store(iparam[0] > 0.0f ? 1 : -1, std::memory_order_release);
            break;
        }
        case 1:
            iparam[1] = v > 0.5f ? 1.0f : 0.0f;
            iPDLY_TYPE = v > 0.5f ? kCross : kStereo;
            break;
        case 2:
            iparam[2] = v;
            m_pLEVEL.set(v, v, false);
            break;
        case 3:
        case 4:
            iparam[index] = v;
            setTapLength(index - 3);
            break;
        case 5:
            iparam[5] = v;
            m_pFEEDBACK.set(v, 0.99f * v, false);
            break;
        case 6:
            iparam[6] = v;
            setCutoff(cutoffOf(v));
            break;
        case 7:
            iparam[7] = v > 0.5f ? 1.0f : 0.0f;
            bPDLY_MIDI = v > 0.5f;
            // The same stored value means a different distance in each mode, so both times are
            // applied again. With the link on, the left time is copied to the right first, and the
            // second call then repeats it.
            setValue(3, iparam[3]);
            setValue(4, iparam[4]);
            break;
        default:  // 8, link
            iparam[8] = v;
            if (v > 0.0f) {
                iparam[4] = iparam[3];
                if (bPDLY_MIDI) {
                    // The block's tempo update sets the tap from its note length: it must be the
                    // left one's too, or the right tap glides back to its own.
                    fPDLY_DELAY_B = fPDLY_DELAY_A;
                    m_TapDelay[1].setDistance(syncedDistance(fPDLY_DELAY_A));
                } else {
                    m_TapDelay[1].setDistance(kLongestFree * iparam[3] * iparam[3] * SAMPLERATE);
                }
            }
            break;
    }
    return 1;
}

float CEngineDELAY::getValue(int64_t id) {
    return iparam[id & 0xFFF];
}

const char* CEngineDELAY::getValueText(int64_t id) {
    const int index = static_cast<int>(id & 0xFFF);
    // Values without a text of their own, such as the switch, sync and link, return this empty
    // string. The buffer is reused, so a returned text lasts only until the next call.
    sValueText[0] = 0;
    switch (index) {
        case 1:
            std::snprintf(sValueText, kTextSize, "%s", iPDLY_TYPE == kCross ? "Cross" : "Stereo");
            break;
        case 2:
            std::snprintf(sValueText, kTextSize, "%-5.0f%%", iparam[2] * 100.0f);
            break;
        case 3:
        case 4:
            if (bPDLY_MIDI) {
                std::snprintf(sValueText, kTextSize, "%s", kNoteText[noteTextIndexOf(iparam[index])]);
            } else {
                // The time the tap runs at, at any sample rate.
                const float samples =
                    std::clamp(freeDistance(iparam[index]), CTapDelay::kMinDistance, CTapDelay::kMaxDistance);
                std::snprintf(sValueText, kTextSize, "%4.0f ms", samples / SAMPLERATE * 1000.0f);
            }
            break;
        case 5:
            std::snprintf(sValueText, kTextSize, "%-5.2f", iparam[5]);
            break;
        case 6:
            std::snprintf(sValueText, kTextSize, "%-5.0f Hz", fPDLY_CUTOFF);
            break;
        default:
            break;
    }
    return sValueText;
}

const char* CEngineDELAY::getLabelText(int64_t id) {
    return morv::fx::labelOf(kLabels, static_cast<int>(id & 0xFFF));
}

void CEngineDELAY::setDefault(int64_t id) {
    const int index = static_cast<int>(id & 0xFFF);
    // The switch, sync and link keep their present values.
    if (index == 1) setValue(1, 0.0f);
    if (index >= 2 && index <= 6) setValue(index, 0.5f);
}

int CEngineDELAY::incrValue(int64_t id) {
    const int index = static_cast<int>(id & 0xFFF);
    if (index != 3 && index != 4) return 0;
    const int current =
        std::clamp(static_cast<int>(std::clamp(19.0f * iparam[index] + 0.49f, 0.0f, 19.0f)), 0, 19);
    // Steps through notes 0 to 14: 9 goes to 10, 14 wraps to 0, and a start above the cycle folds
    // back into it, 19 going to 5. The tap itself is not touched here; while synchronised and
    // running, modtick picks up the new length at the next block.
    const int next = (current + 1) % 15;
    iparam[index] = static_cast<float>(next) / 19.0f;
    (index == 3 ? fPDLY_DELAY_A : fPDLY_DELAY_B) = static_cast<float>(kNoteLength[next]);
    return 0;
}

void CEngineDELAY::setTempo(float bpm) {
    if (!std::isfinite(bpm) || bpm < 1.0f) return;
    // Samples per 96th of a quarter note: 120 BPM at 44.1 kHz gives 229.6875, so a quarter note of
    // 96 is 22050 samples, half a second.
    m_fSample96ppq = SAMPLERATE * 60.0f / (bpm * 96.0f);
    for (auto& tap : m_TapDelay) tap.setTempo(bpm);
}

void CEngineDELAY::setCutoff(float f) {
    fPDLY_CUTOFF = f;
    const float sr = SAMPLERATE;
    // With a = 1 and b = 0 the filter passes its input unchanged. At 22.05 kHz this applies above
    // about 20.9 kHz, which the top setting of 22656 Hz exceeds.
    if (0.95f * sr < f) {
        fPDLY_LP_A = 1.0f;
        fPDLY_LP_B = 0.0f;
        return;
    }
    // The top of the range lies past Nyquist at the lowest rates, where a design at the cutoff
    // would mirror back down and darken the echoes as the cutoff rises: it stops at Nyquist.
    const float c = std::cos(6.283185f * std::min(f, 0.5f * sr) / sr);
    // Solves the one-pole y = a x - b y1 for half power at the cutoff. With a = 1 + b the gain at
    // DC is 1, so the filter adds no gain to the loop. At Nyquist c is -1, giving b = -0.172 and a
    // = 0.828.
    const float b = std::sqrt((2.0f - c) * (2.0f - c) - 1.0f) - (2.0f - c);
    fPDLY_LP_A = 1.0f + b;
    fPDLY_LP_B = b;
}

void CEngineDELAY::init() {
    m_bInitRequest.store(true, std::memory_order_release);
}

void CEngineDELAY::reset() {
    fPDLY_LP_A = fPDLY_LP_B = 0.0f;
    // These are the filter memory as well as the last repeats. Left standing, they would feed the
    // old sound back into the emptied rings.
    fPDLY_OUT1 = fPDLY_OUT2 = 0.0f;
    // Synchronised taps start at the present tempo rather than gliding from an older one.
    if (bPDLY_MIDI) {
        m_TapDelay[0].setDistance(syncedDistance(fPDLY_DELAY_A));
        m_TapDelay[1].setDistance(syncedDistance(fPDLY_DELAY_B));
    }
    for (auto& tap : m_TapDelay) {
        // The jump lands on the last target set, so the synchronised distances above must be set
        // before it.
        tap.jumpToTarget();
        tap.clear();
    }
    setCutoff(cutoffOf(iparam[6]));
}

void CEngineDELAY::serviceRequests() {
    if (morv::fx::takeRequest(m_bInitRequest)) reset();
    const int request = morv::fx::takeRequest(m_iSwitchRequest, 0);
    if (request > 0) {
        // The reset precedes the fade-in, so repeats from before the last switch-off are not heard
        // again. Switching off only turns the fade round, and the taps keep running until it
        // reaches zero.
        reset();
        m_fFadeDelta = 1.0f;
    } else if (request < 0) {
        m_fFadeDelta = -1.0f;
    }
}

void CEngineDELAY::restoreDefault() {
    m_pFEEDBACK.set(0.2f, 0.2f, true);
    bPDLY_ONOFF = true;
    bPDLY_MIDI = false;
    setValue(0, 0.0f);
    setValue(1, 0.0f);
    // Free times here, unlike the constructor's choice, so 0.5 now stands for 2.95 s.
    setValue(7, 0.0f);
    for (int i = 2; i <= 6; ++i) setValue(i, 0.5f);
    init();
}

void CEngineDELAY::updateSamplerate() {
    morv::fx::retimeSmoothers({&m_pFEEDBACK, &m_pLEVEL});
    for (auto& tap : m_TapDelay) morv::fx::retimeSmoothers({&tap.m_LoopDelay, &tap.m_Tempo});
    // The taps hold the last tempo the effect was given.
    const float bpm = m_TapDelay[0].m_Tempo.m_fSetting;
    // Must come before sync is applied again, because the synchronised distances are computed from
    // this scale.
    m_fSample96ppq = SAMPLERATE * 60.0f / (bpm * 96.0f);
    // The times as loading the stored values applies them: sync (which sets both taps), then link.
    setValue(7, iparam[7]);
    setValue(8, iparam[8]);
    setCutoff(cutoffOf(iparam[6]));
    init();
}

void CEngineDELAY::randomize(morv::RandomDraws& random) {
    using morv::fx::randomUnit;
    setValue(0, 0.7f * randomUnit(random));
    setValue(7, randomUnit(random));
    for (int i = 1; i <= 6; ++i) setValue(i, randomUnit(random));
    setValue(8, randomUnit(random));
}

void CEngineDELAY::modtick() {
    // A delay that is fully off does not follow the tempo; reset catches up when it is switched
    // on. The negated test also stops on a NaN.
    if (!(m_fSoftSwitch > 0.0f) || !bPDLY_MIDI) return;
    m_TapDelay[0].setDistance(syncedDistance(fPDLY_DELAY_A));
    m_TapDelay[1].setDistance(syncedDistance(fPDLY_DELAY_B));
}

bool CEngineDELAY::mayRestOn(float* const* channels, unsigned count) const {
    if (!(m_fSoftSwitch == 1.0f && m_fFadeDelta >= 0.0f)) return false;
    // A resting block does not advance the glides, so one still moving would freeze part way.
    if (!m_pFEEDBACK.settled() || !m_pLEVEL.settled() || !m_TapDelay[0].m_LoopDelay.settled() ||
        !m_TapDelay[1].m_LoopDelay.settled())
        return false;
    return morv::fx::quietBlock(channels, count, kQuietLevel);
}

void CEngineDELAY::processBlock(float** channels, unsigned count) {
    serviceRequests();
    // Runs before the rest test, so a tempo change has moved the tap targets by the time mayRestOn
    // looks at their glides.
    modtick();
    float* left = channels[0];
    float* right = channels[1];
    // Repeats that have ended under a quiet input: the rings would only turn samples far below
    // hearing. With every glide settled the loop below would change no state that the
    // samples after the rest depend on, so the block is its mix with silent repeats.
    if (m_bResting && mayRestOn(channels, count)) {
        fPDLY_FEEDBACK = m_pFEEDBACK.m_fCurrentValue;
        fPDLY_LEVEL = m_pLEVEL.m_fCurrentValue;
        const bool mixed = iPDLY_TYPE == kStereo || iPDLY_TYPE == kCross;
        const float mix = fPDLY_LEVEL, s = m_fSoftSwitch;
        for (unsigned i = 0; i < count; ++i) {
            const float xl = morv::fx::finiteOr0(left[i]);
            const float xr = morv::fx::finiteOr0(right[i]);
            // The same arithmetic as in the loop below, with the wet signal at zero.
            const float ml = mixed ? mix * 0.0f + (1.0f - mix) * xl : 0.0f;
            const float mr = mixed ? mix * 0.0f + (1.0f - mix) * xr : 0.0f;
            left[i] = (1.0f - s) * xl + s * ml;
            right[i] = (1.0f - s) * xr + s * mr;
        }
        return;
    }
    // The quiet count is kept. A block woken only by a moving glide can therefore return to rest
    // at its end, provided its own writes were quiet.
    m_bResting = false;
    float loudest = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        m_pFEEDBACK.modtick();
        fPDLY_FEEDBACK = m_pFEEDBACK.m_fCurrentValue;
        m_pLEVEL.modtick();
        fPDLY_LEVEL = m_pLEVEL.m_fCurrentValue;
        // A NaN or infinity let into a ring would come back through the feedback on every pass.
        const float xl = morv::fx::finiteOr0(left[i]);
        const float xr = morv::fx::finiteOr0(right[i]);
        left[i] = xl;
        right[i] = xr;
        const float s = m_fSoftSwitch;
        if (s > 0.0f) {
            const float fb = fPDLY_FEEDBACK, a = fPDLY_LP_A, b = fPDLY_LP_B;
            float wetL = 0.0f, wetR = 0.0f;
            bool mixed = true;
            if (iPDLY_TYPE == kStereo) {
                // The filter sits inside the loop, so each repeat passes it once more and grows
                // duller. Reading comes before writing because the written sample contains the
                // filtered read.
                fPDLY_OUT1 = a * m_TapDelay[0].readLoop() - b * fPDLY_OUT1;
                const float w0 = xl + fb * fPDLY_OUT1;
                m_TapDelay[0].write(w0);
                fPDLY_OUT2 = a * m_TapDelay[1].readLoop() - b * fPDLY_OUT2;
                const float w1 = xr + fb * fPDLY_OUT2;
                m_TapDelay[1].write(w1);
                loudest = std::max(loudest, std::max(std::fabs(w0), std::fabs(w1)));
                wetL = fPDLY_OUT1;
                wetR = fPDLY_OUT2;
            } else if (iPDLY_TYPE == kCross) {
                // Ping-pong: the input enters only through tap 1, scaled by the feedback.
                fPDLY_OUT1 = m_TapDelay[0].readLoop();
                fPDLY_OUT2 = a * m_TapDelay[1].readLoop() - b * fPDLY_OUT2;
                // Filter aside, an impulse of 1 at feedback 0.5 enters tap 1 as 0.5. It sounds on
                // the left after the right time B, on the right after A + B, and on the left again
                // at A + 2B as 0.25. At zero feedback there are no repeats at all.
                m_TapDelay[0].write(fPDLY_OUT2);
                const float w1 = fb * (fPDLY_OUT1 + xl + xr);
                m_TapDelay[1].write(w1);
                loudest = std::max(loudest, std::max(std::fabs(fPDLY_OUT2), std::fabs(w1)));
                wetL = fPDLY_OUT2;
                wetR = fPDLY_OUT1;
            } else {
                mixed = false;
            }
            const float mix = fPDLY_LEVEL;
            const float ml = mixed ? mix * wetL + (1.0f - mix) * xl : 0.0f;
            const float mr = mixed ? mix * wetR + (1.0f - mix) * xr : 0.0f;
            left[i] = (1.0f - s) * xl + s * ml;
            right[i] = (1.0f - s) * xr + s * mr;
        }
        m_fSoftSwitch = morv::fx::stepSoftSwitch(m_fSoftSwitch, m_fFadeDelta);
    }
    // Quiet once every sample in both rings was written quietly (an infinity never is). A
    // routing that writes nothing leaves the rings as they were, so it never counts.
    const bool writes = iPDLY_TYPE == kStereo || iPDLY_TYPE == kCross;
    if (writes && loudest <= kQuietLevel && m_fSoftSwitch == 1.0f) {
        // Capping at the ring size keeps the unsigned count from wrapping during long silences.
        m_uQuietSamples = std::min(m_uQuietSamples + count, CTapDelay::kRingSize);
        m_bResting = m_uQuietSamples >= CTapDelay::kRingSize && m_bMayRest;
    } else {
        m_uQuietSamples = 0;
    }
}

int CEngineDELAY::save(CUFile* file) {
    bool ok = file->writeItem(kTag);
    // The write stands before "&& ok", so the remaining values are still attempted after one has
    // failed.
    for (int i = 0; i < kValueCount; ++i) ok = file->writeFloat(iparam[i]) && ok;
    ok = file->writeFloat(0.0f) && ok;
    return ok ? 1 : 0;
}

void CEngineDELAY::applyItem(const float* values, int version) {
    if (version != 0) {
        // The link still set from the sound before would copy each time onto the other tap as
        // it arrives; the item's own link comes last.
        setValue(8, 0.0f);
        // Times arrive before sync, which then applies them again in the stored mode. Link comes
        // last and, if set, copies the left time to the right.
        for (int i = 0; i < kValueCount; ++i) setValue(i, values[i]);
        if (std::isfinite(values[9])) iparam[9] = values[9];
        return;
    }
    setValue(8, 0.0f);
    for (int i = 0; i < 8; ++i) {
        float v = values[i];
        if ((i == 3 || i == 4) && std::isfinite(v)) {
            // This layout spreads 15 notes over 0 to 1: 0.6 gives 8.4, entry 8, which maps to note
            // 9 and is stored as 9/19. The finite check above matters because converting a NaN to
            // int is undefined.
            const int k = static_cast<int>(std::clamp(14.0f * v, 0.0f, 14.0f));
            v = static_cast<float>(kVersion0NoteRemap[k]) / 19.0f;
        }
        setValue(i, v);
    }
}

int CEngineDELAY::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
