#include "dsp/CIDistortion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "dsp/CTLShapes.h"
#include "dsp/FxCommon.h"
#include "engine/EngineGlobals.h"
#include "library/CUFile.h"

namespace {

constexpr float kDefaults[CIDistortion::kValueCount] = {0.0f, 0.0f, 0.2f, 0.5f, 0.5f, 1.0f};
constexpr const char* kTypeNames[] = {"Hard", "Soft", "Tape", "Tube"};
constexpr const char* kLabels[CIDistortion::kValueCount] = {"", "", "Drive", "Cutoff", "Tone", "Level"};

// Make-up gain per curve type: the hard curve is driven hardest into its knee.
float makeUpGain(unsigned type) {
    switch (type) {
        case CIDistortion::kHard:
            return 8.0f;
        case CIDistortion::kSoft:
            return 1.0f;
        case CIDistortion::kTape:
            return 2.0f;
        default:
            return 4.0f;
    }
}

float cutoffOf(float v) {
    return 40.0f * std::exp2(8.0f * v);
}

// The curves live in the process-wide shaper tables, which the synth builds when it starts.
// An effect built on its own (an editor preview, a test) must not shape with the silent
// placeholders, so the first distortion builds them too; once is enough, as the fixed curves
// never change afterwards.
void ensureCurves() {
    static std::once_flag built;
    std::call_once(built, [] { TLShapes.InitWaveShapes(); });
}

// Value of a curve at table input u: the pair of trunc(u), clamped to the table, on its line,
// so inputs beyond the table continue the end segment. Written so that even a NaN lands on a
// pair inside the table.
float shapeOn(const float* curve, float u) {
    const int i = static_cast<int>(u >= -2048.0f ? (u <= 2047.0f ? u : 2047.0f) : -2048.0f);
    const float* pair = curve + 2 * (i + 2048);
    return u * pair[0] + pair[1];
}

}  // namespace

CIDistortion::CIDistortion() {
    ensureCurves();
    m_Curves[kHard] = TLShapes.DistortionLimiter1;
    m_Curves[kSoft] = TLShapes.DistortionLimiter2;
    m_Curves[kTape] = TLShapes.DistortionLimiter3;
    m_Curves[kTube] = TLShapes.DistortionLimiter4;
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
    init();
}

int CIDistortion::setValue(int id, float value) {
    const int index = paramIndex(id);
    float v;
    if (index == 1) {
        // The type is a selection, not a normalised value; a negative or huge one must not
        // reach the conversion to unsigned.
        if (!std::isfinite(value)) return 0;
        v = std::clamp(value, 0.0f, kMaxType);
    } else if (!morv::fx::acceptValue(value, v)) {
        return 0;
    }
    switch (index) {
        case 0: {
            morv::fx::switchOnOff(iparam[0], v, m_fFadeDelta);
            return 1;
        }
        case 1: {
            iparam[1] = v;
            iPOVD_TYP = static_cast<unsigned>(v);
            // The curve changes at once, so its make-up gain does too: gliding from the Hard
            // curve's eightfold gain on a softer curve would burst.
            const float g = makeUpGain(iPOVD_TYP);
            m_pOUTPUT.set(g, g, true);
            return 1;
        }
        case 2:
            iparam[2] = v;
            fPOVD_DRIVE = std::pow(10.0f, (72.0f * v - 12.0f) / 20.0f) / 32.0f + 1e-12f;
            return 1;
        case 3:
            iparam[3] = v;
            fPOVD_CUTOFF = cutoffOf(v);
            CalculateOverdrive();
            return 1;
        case 4:
            iparam[4] = v;
            m_pTONE.set(v, v, false);
            fPOVD_TONE = v;
            return 1;
        case 5: {
            iparam[5] = v;
            const float l = std::pow(10.0f, (30.0f * v - 30.0f) / 20.0f);
            m_pLEVEL.set(v, l, false);
            fPOVD_LEVEL = l + 1e-12f;
            return 1;
        }
        default:
            return 0;
    }
}

float CIDistortion::getValue(int id) {
    return iparam[paramIndex(id)];
}

const char* CIDistortion::getValueText(int id) {
    const int index = paramIndex(id);
    const float v = iparam[index];
    sValueText[0] = 0;
    switch (index) {
        case 1:
            std::snprintf(sValueText, kTextSize, "%s", iPOVD_TYP <= kTube ? kTypeNames[iPOVD_TYP] : "n/a");
            break;
        // Shows the gain the drive applies: 72 dB over the range, from -12 dB.
        case 2:
            std::snprintf(sValueText, kTextSize, "%+3.0f dB", 72.0f * v - 12.0f);
            break;
        case 3:
            if (fPOVD_CUTOFF < 1000.0f) {
                std::snprintf(sValueText, kTextSize, "%3.0f Hz", fPOVD_CUTOFF);
            } else {
                std::snprintf(sValueText, kTextSize, "%4.1f k", fPOVD_CUTOFF / 1000.0f);
            }
            break;
        case 4:
            std::snprintf(sValueText, kTextSize, "%5.3f", fPOVD_TONE);
            break;
        case 5:
            std::snprintf(sValueText, kTextSize, "%+3.0f dB", 30.0f * v - 30.0f);
            break;
        default:
            break;
    }
    return sValueText;
}

const char* CIDistortion::getLabelText(int id) {
    return morv::fx::labelOf(kLabels, paramIndex(id));
}

void CIDistortion::setDefault(int id) {
    morv::fx::setDefaultOf(*this, kDefaults, paramIndex(id));
}

void CIDistortion::CalculateOverdrive() {
    const double sr = SAMPLERATE;
    // The cutoff reaches 10.24 kHz: at the lowest rates that lies past the rate itself, where
    // the high-pass pole leaves the unit circle and the tone filter runs away to infinity.
    // Above Nyquist a cutoff means nothing more, so the design stops there.
    const double f = std::min<double>(fPOVD_CUTOFF, 0.5 * sr);
    const double c = std::cos(6.283185 * f / sr);
    const double b = std::sqrt((2.0 - c) * (2.0 - c) - 1.0) - (2.0 - c);
    fPOVD_LP_A_I = static_cast<float>(1.0 + b);
    fPOVD_LP_B_I = static_cast<float>(b);
    const double d = 1.0 + f / (-0.5 * sr);
    fPOVD_HP_A_I = static_cast<float>(2.0 - d);
    fPOVD_HP_B_I = static_cast<float>(d);
}

void CIDistortion::updateSamplerate() {
    morv::fx::retimeSmoothers({&m_pLEVEL, &m_pTONE, &m_pOUTPUT});
    CalculateOverdrive();
}

void CIDistortion::modtick() {
    if (!(m_fSoftSwitch > 0.0f)) {
        // Off at the block's start: a fade-in that begins within the block must not step the
        // glides on by the steps of some earlier block; they hold until the next block.
        fPOVD_LP_A_D = fPOVD_LP_B_D = fPOVD_HP_A_D = fPOVD_HP_B_D = 0.0f;
        fPOVD_DRIVE_D = 0.0f;
        return;
    }
    // The output level rides on the input coefficients of both tone filters.
    const float level = fPOVD_LEVEL;
    fPOVD_LP_A_D = (level * fPOVD_LP_A_I - fPOVD_LP_A_II) / 32.0f;
    fPOVD_LP_B_D = (fPOVD_LP_B_I - fPOVD_LP_B_II) / 32.0f;
    fPOVD_HP_A_D = (level * fPOVD_HP_A_I - fPOVD_HP_A_II) / 32.0f;
    fPOVD_HP_B_D = (fPOVD_HP_B_I - fPOVD_HP_B_II) / 32.0f;
    fPOVD_DRIVE_D = (fPOVD_DRIVE - fPOVD_DRIVE_II) / 32.0f;
}

void CIDistortion::shapePasses(float (&l)[4], float (&r)[4]) const {
    // Scale, curve and boost hold for the sample: looked up once for its eight shapings.
    const float scale = (iPOVD_TYP <= kSoft ? 16384.0f : 2048.0f) * fPOVD_DRIVE_II;
    const float* curve = m_Curves[std::min<unsigned>(iPOVD_TYP, kTube)];
    for (int pass = 0; pass < 4; ++pass) {
        l[pass] = shapeOn(curve, l[pass] * scale);
        r[pass] = shapeOn(curve, r[pass] * scale);
    }
    // Soft, Tape and Tube lose level at low drive; the boost gives it back. It is taken from
    // the drive as it glides: a boost gliding on its own would still be a low drive's while
    // the drive is already high, and burst.
    if (iPOVD_TYP != kHard) {
        const float drive = fPOVD_DRIVE_II;
        const float boost = drive < 1.0f ? 1.0f / (drive + 0.01f) : 1.0f;
        for (int pass = 0; pass < 4; ++pass) {
            l[pass] *= boost;
            r[pass] *= boost;
        }
    }
}

void CIDistortion::tick(float& left, float& right) {
    const float xl = morv::fx::finiteOr0(left);
    const float xr = morv::fx::finiteOr0(right);
    left = xl;
    right = xr;
    const float s = m_fSoftSwitch;
    if (s > 0.0f) {
        fPOVD_LP_A_II += fPOVD_LP_A_D;
        fPOVD_LP_B_II += fPOVD_LP_B_D;
        fPOVD_HP_A_II += fPOVD_HP_A_D;
        fPOVD_HP_B_II += fPOVD_HP_B_D;
        fPOVD_DRIVE_II += fPOVD_DRIVE_D;
        m_pOUTPUT.modtick();
        const float g = m_pOUTPUT.m_fCurrentValue;
        m_pLEVEL.modtick();
        fPOVD_LEVEL = m_pLEVEL.m_fCurrentValue;
        m_pTONE.modtick();
        fPOVD_TONE = m_pTONE.m_fCurrentValue;
        const float t = fPOVD_TONE;

        // Four times oversampled: the sample, then three zeros, each shaped and decimated.
        // Left and right filter as the two lanes of one vector, four ticks in one go, and the
        // input filter skips the products of the stuffed zeros (nothing else ticks it); the
        // shaper still sees the passes in order.
        float ul[4], ur[4];
        m_Up.interpolate(xl, xr, ul, ur);
        shapePasses(ul, ur);
        float yl, yr;
        m_Down.decimate(ul, ur, yl, yr);

        fPOVD_LP_LOUT = fPOVD_LP_A_II * yl - fPOVD_LP_B_II * fPOVD_LP_LOUT;
        fPOVD_HP_LOUT = fPOVD_HP_B_II * fPOVD_HP_LOUT + fPOVD_HP_A_II * (yl - fPOVD_HP_LXOLD);
        fPOVD_HP_LXOLD = yl;
        const float ml = (1.0f - t) * fPOVD_LP_LOUT + 2.0f * t * fPOVD_HP_LOUT + 1e-12f;
        fPOVD_LP_ROUT = fPOVD_LP_A_II * yr - fPOVD_LP_B_II * fPOVD_LP_ROUT;
        fPOVD_HP_ROUT = fPOVD_HP_B_II * fPOVD_HP_ROUT + fPOVD_HP_A_II * (yr - fPOVD_HP_RXOLD);
        fPOVD_HP_RXOLD = yr;
        const float mr = (1.0f - t) * fPOVD_LP_ROUT + 2.0f * t * fPOVD_HP_ROUT + 1e-12f;

        fDC_LZ1 = 0.9995f * fDC_LZ1 + 0.0005f * ml;
        fDC_RZ1 = 0.9995f * fDC_RZ1 + 0.0005f * mr;
        left = (1.0f - s) * xl + s * g * (ml - fDC_LZ1);
        right = (1.0f - s) * xr + s * g * (mr - fDC_RZ1);
    }
    m_fSoftSwitch = morv::fx::stepSoftSwitch(m_fSoftSwitch, m_fFadeDelta);
}

void CIDistortion::processBlock(float** channels, unsigned count) {
    modtick();
    float* left = channels[0];
    float* right = channels[1];
    for (unsigned i = 0; i < count; ++i) tick(left[i], right[i]);
}

void CIDistortion::init() {
    m_Up.init(0);
    m_Down.init(0);
    m_pLEVEL.setTime(0.5f);
    m_pTONE.setTime(0.5f);
    m_pOUTPUT.setTime(0.5f);
    fPOVD_LP_A_II = fPOVD_LP_A_D = fPOVD_LP_B_II = fPOVD_LP_B_D = 0.0f;
    fPOVD_HP_A_II = fPOVD_HP_A_D = fPOVD_HP_B_II = fPOVD_HP_B_D = 0.0f;
    fPOVD_DRIVE_II = fPOVD_DRIVE_D = 0.0f;
    fPOVD_LP_LOUT = fPOVD_LP_ROUT = fPOVD_HP_LOUT = fPOVD_HP_ROUT = 0.0f;
    fPOVD_HP_LXOLD = fPOVD_HP_RXOLD = 0.0f;
    fDC_LZ1 = fDC_RZ1 = 0.0f;
}

void CIDistortion::restoreDefault() {
    for (int i = 0; i < kValueCount; ++i) setDefault(i);
    init();
}

void CIDistortion::randomize(morv::RandomDraws& random) {
    using morv::fx::randomUnit;
    setValue(0, 0.7f * randomUnit(random));
    setValue(1, 4.0f * randomUnit(random));
    setValue(4, randomUnit(random));
    setValue(3, randomUnit(random));
    const float drive = randomUnit(random);
    setValue(2, drive);
    // Loud drive, lower level: the random sound stays in range.
    setValue(5, 1.0f - drive);
}

int CIDistortion::save(CUFile* file) {
    return morv::fx::writeItem(file, kTag, iparam, kValueCount) ? 1 : 0;
}

void CIDistortion::applyItem(const float* values, int /*version*/) {
    for (int i = 0; i < kValueCount; ++i) setValue(i, values[i]);
}

int CIDistortion::load(CUFile* file, int version) {
    return morv::fx::loadItem(*this, file, version);
}
