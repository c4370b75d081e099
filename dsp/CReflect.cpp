#include "dsp/CReflect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "dsp/FxCommon.h"
#include "dsp/RenderRequest.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

constexpr const char* kLabels[CReflect::kValueCount] = {
    "",        "Tail delay",  "Reverb time", "Room size",  "Diffusion", "Absorption", "Tail stereo",
    "Dry/Wet", "Tail cutoff", "Tail tone",   "Modulation", "Lock"};
// setDefault's values; a negative entry means the value has no default.
constexpr float kDefaults[CReflect::kValueCount] = {-1.0f, 0.0f, 0.3f, 0.3f, 0.0f, 0.0f,
                                                    1.0f,  0.5f, 0.5f, 0.5f, 1.0f, -1.0f};
// restoreDefault's order and values: the reverb is off after it.
constexpr int kRestoreOrder[] = {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9};
constexpr float kRestoreValues[CReflect::kValueCount] = {0.0f, 0.1f, 0.3f, 0.35f, 0.3f, 0.3f,
                                                         1.0f, 0.4f, 0.5f, 0.5f,  0.1f, 0.0f};
constexpr int kPreDelayMin = 128;
constexpr int kPreDelayMax = static_cast<int>(CPreDelayBP::kSize);

// The feedback matrix four samples at a time: each element of a row's sum is formed as
// before, the fifteen line outputs added or subtracted in column order from zero, so every
// sample is the same to the bit; only the fifteen rows share their loads of the outputs.
using Lanes = float __attribute__((vector_size(16)));
constexpr unsigned kLanes = sizeof(Lanes) / sizeof(float);

// The largest magnitude of n samples (n a multiple of four); a NaN counts as infinite.
float peakOf(const float* x, unsigned n) {
    const Lanes loudest = Lanes{} + std::numeric_limits<float>::infinity();
    Lanes peak = {};
    for (unsigned i = 0; i < n; i += kLanes) {
        Lanes a;
        std::memcpy(&a, x + i, sizeof a);
        a = a < 0.0f ? -a : a;
        a = a == a ? a : loudest;
        peak = a > peak ? a : peak;
    }
    return std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
}

template <int K, int J>
inline void addColumn(Lanes& acc, const Lanes& o) {
    if constexpr (CReflect::matrix(K, J) > 0) {
        acc += o;
    } else {
        acc -= o;
    }
}

template <int K, int... J>
inline Lanes matrixRow(const Lanes (&o)[CReflect::kLines], std::integer_sequence<int, J...>) {
    Lanes acc = {};
    (addColumn<K, J>(acc, o[J]), ...);
    return acc;
}

// v[k] = 0.25 (row k of the matrix times the outputs) + rel[k] m, at samples i..i+3.
template <int... K>
inline void feedbackRows(const Lanes (&o)[CReflect::kLines], const Lanes& m, const float (&rel)[CReflect::kLines],
                         float (&v)[CReflect::kLines][CReflect::kBlock], unsigned i, std::integer_sequence<int, K...>) {
    constexpr auto columns = std::make_integer_sequence<int, CReflect::kLines>{};
    (
        [&] {
            const Lanes row = 0.25f * matrixRow<K>(o, columns) + rel[K] * m;
            std::memcpy(&v[K][i], &row, sizeof row);
        }(),
        ...);
}

}  // namespace

CReflect::CReflect() {
    for (int k = 0; k < kLines; ++k) m_FDNBlock[k].bind(_fdn_buffer[k]);
    m_PreDelayBlock.m_iLength = 300;
    m_PreDelayBlock.applyLength();
    m_pTAIL_STEREO.setTime(0.1f);
    m_pTAIL_CUTOFF.setTime(0.1f);
    m_pTAIL_TONE.setTime(0.1f);
    m_pTAIL_MODULATION.setTime(0.1f);
    m_pOUTPUT_DRY_WET.setTime(0.1f);
    constexpr int kStartLengths[kDiffusers] = {1051, 337, 113, 113, 113};
    for (auto& chain : m_AllpassBlock)
        for (int k = 0; k < kDiffusers; ++k) {
            chain[k].m_iLength = static_cast<unsigned>(getPrime(kStartLengths[k]));
            chain[k].applyLength();
        }
    restoreDefault();
    // Nothing renders yet: carry out what the defaults asked for now.
    serviceRequests();
}

int CReflect::getPrime(int a) {
    if (a > 50000) return morv::fx::kLargestPrime;
    int i = std::max(a, 0) / 10;
    if (iaPrimes[i] < a) {
        while (iaPrimes[i] != 0 && iaPrimes[i] <= a) ++i;
        return iaPrimes[i];
    }
    while (i > 0 && iaPrimes[i] >= a) --i;
    return iaPrimes[i] < a ? iaPrimes[i] : 2;
}

void CReflect::setTAIL_SIZE() {
    const float rt = m_pTAIL_REVERB_TIME.m_fCurrentValue;
    if (rt < 0.001f) return;
    const float s = m_pTAIL_REVERB_TIME.m_fSetting;
    const float c = -2.0f * (2.5f * s + 1.0f);
    const float e = s < 0.7f ? c : (s + 0.3f) * c;
    const float d = std::exp2(e * m_pTAIL_ABSORPTION.m_fValue);
    const float z = m_pTAIL_SIZE.m_fCurrentValue + 0.01f;
    const float sr = SAMPLERATE;
    const float mod = m_pTAIL_MODULATION.m_fValue;
    float g = z * sr;
    for (auto& line : m_FDNBlock) {
        line.set(static_cast<unsigned>(getPrime(static_cast<int>(g))), rt, rt * d, mod, 1.0f);
        g *= 0.8333333f;
    }
    const float starts[2] = {z * 0.0272f * sr, z * 0.025f * sr};
    const float factors[2] = {0.7692308f, 0.78125f};
    for (int side = 0; side < 2; ++side) {
        float l = starts[side];
        for (auto& diffuser : m_AllpassBlock[side]) {
            diffuser.m_iLength = static_cast<unsigned>(getPrime(static_cast<int>(l)));
            l *= factors[side];
        }
    }
    m_bDiffuserRequest.store(true, std::memory_order_release);
    announceRequest();  // after the lines' new lengths too
}

int CReflect::setValue(int id, float value) {
    const int index = paramIndex(id);
    float val;
    if (index >= kValueCount || !morv::fx::acceptValue(value, val)) return 0;
    iparam[index] = val;
    switch (index) {
        case 0: {
            const bool on = val > 0.5f;
            if (on != bREFLECT.load(std::memory_order_relaxed)) {
                // The clear is asked for first: a render thread that sees the new state also
                // sees the request, and clears before it reads. Switched off, the tail fades out
                // and the next switch-on clears it.
                if (on) {
                    m_bClearRequest.store(true, std::memory_order_release);
                    announceRequest();
                }
                m_iSwitchRequest.store(on ? 1 : -1, std::memory_order_release);
                bREFLECT.store(on, std::memory_order_release);
            }
            break;
        }
        case 1: {
            const float seconds = 0.18f * val;
            m_pTAIL_DELAY.set(val, seconds, true);
            m_PreDelayBlock.m_iLength = static_cast<unsigned>(
                std::clamp(static_cast<int>(seconds * SAMPLERATE), kPreDelayMin, kPreDelayMax));
            m_bPreDelayRequest.store(true, std::memory_order_release);
            announceRequest();
            break;
        }
        case 2:
            m_pTAIL_REVERB_TIME.set(val, CParam::timeLog2Lin(0.05f, 1000.0f, val), true);
            setTAIL_SIZE();
            break;
        case 3: {
            const float s = std::max((0.9f * val + 0.1f) * (0.9f * val + 0.1f), 0.01f);
            m_pTAIL_SIZE.set(s, s, true);
            setTAIL_SIZE();
            break;
        }
        case 4: {
            m_pTAIL_DIFFUSION.set(val, std::sqrt(val), true);
            const float gain = 0.7f * std::sqrt(val);
            for (unsigned side = 0; side < m_numOutputs && side < 2; ++side)
                for (auto& diffuser : m_AllpassBlock[side]) diffuser.m_g = gain;
            break;
        }
        case 5:
            m_pTAIL_ABSORPTION.set(val, val, true);
            setTAIL_SIZE();
            break;
        case 6:
            m_pTAIL_STEREO.set(val, val, false);
            break;
        case 7:
            m_pOUTPUT_DRY_WET.set(val, val * val, false);
            break;
        case 8:
            m_pTAIL_CUTOFF.set(val, 40.0f * std::exp2(8.0f * val), false);
            break;
        case 9:
            m_pTAIL_TONE.set(val, val, false);
            break;
        case 10:
            m_pTAIL_MODULATION.set(val, val, false);
            setTAIL_SIZE();
            break;
        default:
            bGlobalReverb = val > 0.5f;
            break;
    }
    return 1;
}

float CReflect::getValue(int id) {
    switch (paramIndex(id)) {
        case 0:
            return iparam[0] > 0.5f ? 1.0f : 0.0f;
        case 1:
            return m_pTAIL_DELAY.m_fSetting;
        case 2:
            return m_pTAIL_REVERB_TIME.m_fSetting;
        case 3:
            return iparam[3];
        case 4:
            return m_pTAIL_DIFFUSION.m_fSetting;
        case 5:
            return m_pTAIL_ABSORPTION.m_fSetting;
        case 6:
            return m_pTAIL_STEREO.m_fSetting;
        case 7:
            return m_pOUTPUT_DRY_WET.m_fSetting;
        case 8:
            return m_pTAIL_CUTOFF.m_fSetting;
        case 9:
            return m_pTAIL_TONE.m_fSetting;
        case 10:
            return m_pTAIL_MODULATION.m_fSetting;
        case 11:
            return iparam[11];
        default:
            return 0.0f;
    }
}

const char* CReflect::getValueText(int id) {
    // Texts show where each value is going, not how far its glide has got: the glides move
    // only while the host runs the reverb, and a knob must read what it was set to.
    sValueText[0] = 0;
    auto percent = [this](float x) { std::snprintf(sValueText, kTextSize, "%5.0f %%", x * 100.0f); };
    switch (paramIndex(id)) {
        case 1:
            std::snprintf(sValueText, kTextSize, "%3.0f ms", m_pTAIL_DELAY.m_fValue * 1000.0f);
            break;
        case 2:
            std::snprintf(sValueText, kTextSize, "%5.2f s", m_pTAIL_REVERB_TIME.m_fValue * 0.3f);
            break;
        case 3:
            percent(m_pTAIL_SIZE.m_fSetting);
            break;
        case 4:
            percent(m_pTAIL_DIFFUSION.m_fValue);
            break;
        case 5:
            percent(m_pTAIL_ABSORPTION.m_fSetting);
            break;
        case 6:
            percent(m_pTAIL_STEREO.m_fValue);
            break;
        case 7:
            percent(m_pOUTPUT_DRY_WET.m_fValue);
            break;
        case 8: {
            const float f = m_pTAIL_CUTOFF.m_fValue;
            if (f < 1000.0f) {
                std::snprintf(sValueText, kTextSize, "%3.0f Hz", f);
            } else {
                std::snprintf(sValueText, kTextSize, "%4.1f k", f / 1000.0f);
            }
            break;
        }
        case 9:
            std::snprintf(sValueText, kTextSize, "%5.3f", m_pTAIL_TONE.m_fValue);
            break;
        case 10:
            percent(m_pTAIL_MODULATION.m_fValue);
            break;
        default:
            break;
    }
    return sValueText;
}

const char* CReflect::getLabelText(int id) {
    return morv::fx::labelOf(kLabels, paramIndex(id));
}

void CReflect::setDefault(int id) {
    const int index = paramIndex(id);
    if (index < kValueCount && kDefaults[index] >= 0.0f) setValue(index, kDefaults[index]);
}

void CReflect::restoreDefault() {
    for (int index : kRestoreOrder) setValue(index, kRestoreValues[index]);
}

void CReflect::randomize(morv::RandomDraws& random) {
    // Starts off (0.2 r never passes 0.5); dry/wet and lock are kept.
    setValue(0, 0.2f * morv::fx::randomUnit(random));
    for (int index : {1, 2, 3, 4, 5, 6, 10, 8, 9, 8, 10}) setValue(index, morv::fx::randomUnit(random));
}

void CReflect::updateSamplerate() {
    morv::fx::retimeSmoothers({&m_pINPUT_GAIN, &m_pTAIL_DELAY, &m_pTAIL_REVERB_TIME, &m_pTAIL_SIZE,
                               &m_pTAIL_DIFFUSION, &m_pTAIL_ABSORPTION, &m_pTAIL_STEREO, &m_pTAIL_CUTOFF,
                               &m_pTAIL_TONE, &m_pTAIL_MODULATION, &m_pOUTPUT_DRY_WET});
    // The pre-delay, the lines and the diffusers are counted in samples.
    setValue(1, iparam[1]);
    setTAIL_SIZE();
    clear();
}

void CReflect::clear() {
    m_bSwitchJumpRequest.store(true, std::memory_order_release);
    m_bClearRequest.store(true, std::memory_order_release);
    announceRequest();
}

void CReflect::serviceRequests() {
    if (!morv::fx::takeRequest(m_bAnyRequest)) return;
    for (auto& line : m_FDNBlock) line.service();
    if (morv::fx::takeRequest(m_bPreDelayRequest)) m_PreDelayBlock.applyLength();
    if (morv::fx::takeRequest(m_bDiffuserRequest))
        for (auto& chain : m_AllpassBlock)
            for (auto& diffuser : chain) diffuser.applyLength();
    if (morv::fx::takeRequest(m_bClearRequest)) {
        // Everything that still holds the old tail goes, filter memories included: a
        // switched-on reverb starts from silence.
        m_PreDelayBlock.clear();
        for (auto& line : m_FDNBlock) line.clear();
        for (auto& chain : m_AllpassBlock)
            for (auto& diffuser : chain) diffuser.clear();
        fTAIL_LP_LOUT = fTAIL_LP_ROUT = fTAIL_HP_LOUT = fTAIL_HP_ROUT = 0.0f;
        fTAIL_HP_LXOLD = fTAIL_HP_RXOLD = 0.0f;
    }
}

void CReflect::CalculateTailFilter() {
    const float f = m_pTAIL_CUTOFF.m_fCurrentValue;
    const float sr = SAMPLERATE;
    // Compared by their bits: a settled cutoff (and a NaN) is the same input as last block.
    if (!m_bTailFilterKnown || std::bit_cast<uint32_t>(f) != std::bit_cast<uint32_t>(m_fTailFilterCutoff) ||
        std::bit_cast<uint32_t>(sr) != std::bit_cast<uint32_t>(m_fTailFilterRate)) {
        // As the distortion's tone filter: a cutoff past Nyquist (10.24 kHz at the lowest
        // rates) would put the high-pass pole outside the unit circle, so the design stops there.
        const float fc = std::min(f, 0.5f * sr);
        const float c = std::cos(6.283185f * fc / sr);
        const float b = std::sqrt((2.0f - c) * (2.0f - c) - 1.0f) - (2.0f - c);
        const float k = 1.0f + fc / (-0.5f * sr);
        fTAIL_LP_A_I = 1.0f + b;
        fTAIL_LP_B_I = b;
        fTAIL_HP_A_I = 2.0f - k;
        fTAIL_HP_B_I = k;
        m_bTailFilterKnown = true;
        m_fTailFilterCutoff = f;
        m_fTailFilterRate = sr;
    }
    fTAIL_LP_A_D = (fTAIL_LP_A_I - fTAIL_LP_A_II) / 32.0f;
    fTAIL_LP_B_D = (fTAIL_LP_B_I - fTAIL_LP_B_II) / 32.0f;
    fTAIL_HP_A_D = (fTAIL_HP_A_I - fTAIL_HP_A_II) / 32.0f;
    fTAIL_HP_B_D = (fTAIL_HP_B_I - fTAIL_HP_B_II) / 32.0f;
}

void CReflect::tickClocks() {
    ++m_iModTicks;
    for (CParam* p : {&m_pINPUT_GAIN, &m_pTAIL_REVERB_TIME, &m_pTAIL_SIZE, &m_pTAIL_DELAY, &m_pTAIL_STEREO,
                      &m_pTAIL_CUTOFF, &m_pTAIL_TONE, &m_pTAIL_DIFFUSION, &m_pTAIL_ABSORPTION,
                      &m_pOUTPUT_DRY_WET, &m_pTAIL_MODULATION})
        p->modtick();
    for (auto& line : m_FDNBlock) line.advanceModulation();
}

void CReflect::modtick() {
    tickClocks();
    CalculateTailFilter();
    for (auto& line : m_FDNBlock) line.aimModulation();
    const float w = m_pOUTPUT_DRY_WET.m_fCurrentValue;
    dry_value = std::sqrt(std::max(1.0f - w, 0.0f));
    wet_value = 0.1f * w;
}

void CReflect::diffuse(int side, float* block) {
    float diffused[kBlock];
    const float* in = block;
    for (auto& diffuser : m_AllpassBlock[side]) {
        diffuser.process(in, diffused, kBlock);
        in = diffused;
    }
    const float d = m_pTAIL_DIFFUSION.m_fCurrentValue;
    for (unsigned i = 0; i < kBlock; ++i) block[i] = (1.0f - d) * block[i] + d * diffused[i];
}

void CReflect::feedback(const float (&o)[kLines][kBlock], const float* m, const float (&rel)[kLines],
                        float (&v)[kLines][kBlock]) {
    for (unsigned i = 0; i < kBlock; i += kLanes) {
        Lanes column[kLines], mi;
        for (int j = 0; j < kLines; ++j) std::memcpy(&column[j], &o[j][i], sizeof(Lanes));
        std::memcpy(&mi, &m[i], sizeof mi);
        feedbackRows(column, mi, rel, v, i, std::make_integer_sequence<int, kLines>{});
    }
}

void CReflect::process(float** in, float** out) {
    // The switch is read before the requests: whoever switched on asked for the clear first.
    const bool on = bREFLECT.load(std::memory_order_acquire);
    serviceRequests();
    // A switch-on fades in from silence over empty lines, even mid fade-out.
    if (morv::fx::takeRequest(m_iSwitchRequest, 0) > 0) m_fSoftSwitch = 0.0f;
    if (morv::fx::takeRequest(m_bSwitchJumpRequest)) m_fSoftSwitch = on ? 1.0f : 0.0f;
    if (!on && m_fSoftSwitch == 0.0f) {
        tickClocks();
        return;
    }
    // The host passes the same arrays in and out: a fade keeps the dry block apart.
    const bool fading = !(on && m_fSoftSwitch == 1.0f);
    float dryBlock[2][kBlock];
    if (fading)
        for (int side = 0; side < 2; ++side) std::copy(in[side], in[side] + kBlock, dryBlock[side]);
    modtick();

    for (unsigned i = 0; i < kBlock; ++i) inputsum[i] = morv::fx::finiteOr0(in[0][i] + in[1][i]);
    // A reverb whose tail has ended and whose input stays quiet rests: the network would only
    // go on turning samples far below hearing. Fades always run in full.
    const bool inputQuiet = peakOf(inputsum, kBlock) <= kQuietLevel;
    if (m_bResting && inputQuiet && !fading) {
        restBlock(in, out);
        return;
    }
    m_bResting = false;
    std::memset(fdn_sum, 0, sizeof(fdn_sum));
    std::memset(fdn_out, 0, sizeof(fdn_out));
    // Four lines at a time; each group starts at an even line, so a line's parity picks its side.
    for (int k = 0; k < kLines; k += 4)
        CFDNDelayBP::readLines(&m_FDNBlock[k], std::min(4, kLines - k), &ov[k], fdn_out, fdn_sum);

    m_PreDelayBlock.read(delayed_input, kBlock);
    m_PreDelayBlock.write(inputsum, kBlock);

    // The feedback matrix, with the pre-delayed input less a little of the network's sum.
    float* m = delayed_input;
    for (unsigned i = 0; i < kBlock; ++i) m[i] -= 0.0125f * fdn_sum[i];
    float rel[kLines];
    for (int k = 0; k < kLines; ++k) rel[k] = m_FDNBlock[k].m_fRelVolume;
    feedback(ov, m, rel, v);
    for (int k = 0; k < kLines; ++k) m_FDNBlock[k].write(v[k]);
    if (inputQuiet && peakOf(&v[0][0], kLines * kBlock) <= kQuietLevel) {
        m_uQuietFrames = std::min(m_uQuietFrames + kBlock, kRestAfterFrames);
        m_bResting = m_uQuietFrames >= kRestAfterFrames && !fading && m_bMayRest;
    } else {
        m_uQuietFrames = 0;
    }

    if (m_pTAIL_DIFFUSION.m_fCurrentValue > 0.0f) {
        diffuse(0, fdn_out[0]);
        diffuse(1, fdn_out[1]);
    }

    // The tail filters run in locals for the block (the output rows might alias the members
    // as far as the compiler knows), left and right side by side in two lanes of a vector:
    // per lane the same float operations as one side alone.
    const float st = m_pTAIL_STEREO.m_fCurrentValue;
    const float t = m_pTAIL_TONE.m_fCurrentValue;
    const float dry = dry_value, wet = wet_value;
    const float lpAD = fTAIL_LP_A_D, lpBD = fTAIL_LP_B_D, hpAD = fTAIL_HP_A_D, hpBD = fTAIL_HP_B_D;
    float lpA = fTAIL_LP_A_II, lpB = fTAIL_LP_B_II, hpA = fTAIL_HP_A_II, hpB = fTAIL_HP_B_II;
    Lanes lp = {fTAIL_LP_LOUT, fTAIL_LP_ROUT, 0.0f, 0.0f};
    Lanes hp = {fTAIL_HP_LOUT, fTAIL_HP_ROUT, 0.0f, 0.0f};
    Lanes old = {fTAIL_HP_LXOLD, fTAIL_HP_RXOLD, 0.0f, 0.0f};
    for (unsigned i = 0; i < kBlock; ++i) {
        lpA += lpAD;
        lpB += lpBD;
        hpA += hpAD;
        hpB += hpBD;

        const Lanes network = {fdn_out[0][i], fdn_out[1][i], 0.0f, 0.0f};
        const Lanes x = st * network + (1.0f - st) * fdn_sum[i];
        lp = lpA * x - lpB * lp;
        hp = hpA * (x - old) + hpB * hp;
        old = x;
        const Lanes tail = (1.0f - t) * lp + 2.0f * t * hp;

        const Lanes input = {morv::fx::finiteOr0(in[0][i]), morv::fx::finiteOr0(in[1][i]), 0.0f, 0.0f};
        const Lanes mixed = dry * input + wet * tail;
        out[0][i] = mixed[0];
        out[1][i] = mixed[1];
    }
    fTAIL_LP_A_II = lpA;
    fTAIL_LP_B_II = lpB;
    fTAIL_HP_A_II = hpA;
    fTAIL_HP_B_II = hpB;
    fTAIL_LP_LOUT = lp[0];
    fTAIL_HP_LOUT = hp[0];
    fTAIL_HP_LXOLD = old[0];
    fTAIL_LP_ROUT = lp[1];
    fTAIL_HP_ROUT = hp[1];
    fTAIL_HP_RXOLD = old[1];
    if (!fading) return;
    morv::fx::crossfadeWithDry(out[0], out[1], dryBlock[0], dryBlock[1], kBlock, m_fSoftSwitch,
                               on ? 1.0f : -1.0f);
}

void CReflect::restBlock(float** in, float** out) {
    for (auto& line : m_FDNBlock) line.stepUnread();
    float lpA = fTAIL_LP_A_II, lpB = fTAIL_LP_B_II, hpA = fTAIL_HP_A_II, hpB = fTAIL_HP_B_II;
    for (unsigned i = 0; i < kBlock; ++i) {
        lpA += fTAIL_LP_A_D;
        lpB += fTAIL_LP_B_D;
        hpA += fTAIL_HP_A_D;
        hpB += fTAIL_HP_B_D;
    }
    fTAIL_LP_A_II = lpA;
    fTAIL_LP_B_II = lpB;
    fTAIL_HP_A_II = hpA;
    fTAIL_HP_B_II = hpB;
    const float dry = dry_value;
    for (int side = 0; side < 2; ++side)
        for (unsigned i = 0; i < kBlock; ++i) out[side][i] = dry * morv::fx::finiteOr0(in[side][i]);
}

int CReflect::save(CUFile* file) {
    return morv::fx::writeItem(file, kTag, iparam, kValueCount) ? 1 : 0;
}

void CReflect::applyItem(const float* values, int version) {
    // A loaded sound starts with its switch as stored, unfaded.
    m_bSwitchJumpRequest.store(true, std::memory_order_release);
    if (version != 0) {
        // The lock is looked at before each value: the item's own lock value can set it.
        for (int i = 0; i < kValueCount; ++i)
            if (!bGlobalReverb) setValue(i, values[i]);
        return;
    }
    if (bGlobalReverb) return;
    for (int i = 0; i < 8; ++i) setValue(i, i == 3 ? values[i] * 0.34f : values[i]);
    setValue(10, 0.2f);
    setValue(8, 0.5f);
    setValue(9, 0.5f);
}

int CReflect::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
