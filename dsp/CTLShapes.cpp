/*
 * Computes the transfer curves for limiting, distortion and wave shaping and stores them as
 * slope/intercept tables over inputs from -2048 upward in steps of 1. The fixed curves are built
 * once per process and instances share them by pointer; an instance has its own custom curve
 * besides. InitWaveShapes must run before the fixed curves sound, and it also loads the default
 * custom curve; RecalcShape then replaces that from editor values. Both hold the same mutex while
 * rebuilding and publish the finished curve through an atomic pointer.
 */
#include "dsp/CTLShapes.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/CTLWaves.h"
#include "engine/FloatToInt.h"

CTLShapes TLShapes;

namespace {

constexpr int kPairs = CTLShapes::kPairs;
constexpr int kCurveFloats = CTLShapes::kCurveFloats;
constexpr int kPoints = CTLShapes::kPoints;
constexpr int kWeights = 256;
constexpr double kPi = 3.14159265358979323846;

double unit(float x) {
    return x * (1.0 / 2048.0);
}

// _cos[m] = cos(pi (m - 2048) / 2048): the FM curves read it at multiples of the input.
const std::vector<float>& cosTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(4096);
        for (int m = 0; m < 4096; ++m) t[m] = static_cast<float>(std::cos(kPi * (m - 2048) / 2048.0));
        return t;
    }();
    return table;
}

// MakeIPTable samples i = 0 to kPairs inclusive, so points must hold kPairs + 1 values.
void tableFromPoints(const float* points, float* out) {
    CTLBase::MakeIPTable([points](float, int i) { return points[i]; }, out, kPairs, -2048.0f, 1.0f);
}

template <typename Fn>
void tableFromFunction(Fn fn, float* out) {
    CTLBase::MakeIPTable([&fn](float x, int) { return fn(x); }, out, kPairs, -2048.0f, 1.0f);
}

void harmonicTable(const float* weights, float* out) {
    std::vector<float> points(kPoints);
    CTLShapes::HarmonicShape(weights, points.data());
    tableFromPoints(points.data(), out);
}

// The curves every instance shares, built once in the order the weights carry over from one
// series to the next (the constant term 0.34 of the fourth limiter stays for the rest).
struct FixedCurves {
    std::vector<float> filterLimiter = std::vector<float>(kCurveFloats);
    std::vector<float> outputLimiter = std::vector<float>(kCurveFloats);
    std::vector<float> distortion[4] = {std::vector<float>(kCurveFloats), std::vector<float>(kCurveFloats),
                                        std::vector<float>(kCurveFloats), std::vector<float>(kCurveFloats)};
    std::vector<float> shapes = std::vector<float>(CTLShapes::kShapes * kCurveFloats);
    std::vector<float> defaultCustom = std::vector<float>(kCurveFloats);

    float* shape(int k) { return shapes.data() + static_cast<size_t>(k) * kCurveFloats; }

    // One weight array serves all the harmonic series, so these steps cannot be reordered freely:
    // whatever a step leaves in w goes into the next curve.
    FixedCurves() {
        float w[kWeights] = {};
        // Spares w[0], the constant term that the shaper curves share.
        auto clearFrom1 = [&w] {
            for (int k = 1; k < kWeights; ++k) w[k] = 0.0f;
        };

        tableFromFunction([](float x) { return CTLShapes::QuadricShape(CTLShapes::kFilterLimiter, x); },
                          filterLimiter.data());
        tableFromFunction([](float x) { return CTLShapes::QuadricShape(CTLShapes::kOutputLimiter, x); },
                          outputLimiter.data());
        tableFromFunction([](float x) { return CTLShapes::QuadricShape(CTLShapes::kDistortionLimiter1, x); },
                          distortion[0].data());
        tableFromFunction(CTLShapes::SineShape, distortion[1].data());

        const float dist3[] = {0.19f, 1.0f, 0.08f, -0.1f, -0.06f, 0.06f, 0.03f, -0.05f, -0.02f};
        std::memcpy(w, dist3, sizeof dist3);
        harmonicTable(w, distortion[2].data());

        const float dist4[] = {0.34f, 1.0f, 0.1f, 0.0f, -0.08f, 0.0f, 0.06f, 0.0f, -0.05f, 0.0f, 0.05f};
        std::memset(w, 0, sizeof w);
        std::memcpy(w, dist4, sizeof dist4);
        harmonicTable(w, distortion[3].data());

        // Shaper curves 0-6: harmonic series over the constant term 0.34.
        for (int k = 1; k < kWeights; ++k) w[k] = CTLShapes::sigma(k) / k;
        harmonicTable(w, shape(0));
        // Even k get 0 and odd k alternate in sign: w[1] = -1, w[3] = 1/3, w[5] = -1/5.
        for (int k = 1; k < kWeights; ++k) w[k] = (k & 1) ? ((k / 2) % 2 ? 1.0f : -1.0f) / k : 0.0f;
        harmonicTable(w, shape(1));
        // The half keeps the divisor away from zero; harmonics 8 and 9 get the largest factor, 1 /
        // 0.5 = 2.
        for (int k = 1; k < kWeights; ++k) w[k] = CTLShapes::sigma(k) / std::fabs(k - 8.5f);
        harmonicTable(w, shape(2));
        for (int k = 1; k < kWeights; ++k) w[k] = CTLShapes::sigma(k) / std::fabs(k - 20.5f);
        harmonicTable(w, shape(3));
        // setOddSeries writes nine entries and leaves the others alone, so the previous series has
        // to be wiped first. The fundamental, w[1], stays 0 here.
        clearFrom1();
        setOddSeries(w);
        harmonicTable(w, shape(4));
        // SetHarm6: the series starts at the 26th harmonic, over the same odd set.
        for (int k = 1; k < kWeights; ++k) w[k] = k <= 25 ? 0.0f : CTLShapes::sigma(k) / (k - 25);
        // The odd set ends at harmonic 23, below the 26th where the other series starts, so
        // neither overwrites the other.
        setOddSeries(w);
        harmonicTable(w, shape(5));
        // A resonance around harmonic 10: the factor is 1 at k = 10, 1/2 at 9 and 11, and 1/5 at 8
        // and 12.
        for (int k = 1; k < kWeights; ++k) w[k] = CTLShapes::sigma(k) / ((k - 10.0f) * (k - 10.0f) + 1.0f);
        harmonicTable(w, shape(6));

        float (*const fixed[])(float) = {CTLShapes::FMShape3,   CTLShapes::FMShape4,  CTLShapes::FMShape5,
                                         CTLShapes::FMShape6,   CTLShapes::FMShape7,  CTLShapes::FMShape8,
                                         CTLShapes::BuchlaFold, CTLShapes::SergeFold, CTLShapes::FreeShape3};
        // These fill rows 7 to 15. A row number is a position in the list, so reordering the list
        // changes which curve a row selects.
        for (int k = 0; k < 9; ++k) tableFromFunction(fixed[k], shape(7 + k));

        // The same weights as shaper curve 0, constant term 0.34 included, so the default custom
        // curve equals that one.
        for (int k = 1; k < kWeights; ++k) w[k] = CTLShapes::sigma(k) / k;
        harmonicTable(w, defaultCustom.data());
    }

    // The nine odd harmonics of shaper curve 4.
    static void setOddSeries(float* w) {
        const int harmonic[] = {3, 5, 7, 9, 11, 13, 17, 19, 23};
        const float sign[] = {-1, 1, -1, 1, -1, 1, 1, -1, -1};
        for (int i = 0; i < 9; ++i) w[harmonic[i]] = sign[i];
    }
};

const FixedCurves& fixedCurves() {
    // A function-local static: the first caller pays for the whole build, and threads arriving
    // meanwhile wait for it to finish.
    static const FixedCurves curves;
    return curves;
}

// Read until InitWaveShapes: silent, and never a null pointer.
const float kSilentCurve[kCurveFloats] = {};

// Clamps to 0..1. The comparison is written so that NaN fails it and becomes 0.
float editorValue(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

}  // namespace

// For knee l the constants are 2 / (1 + l) and 1 / (1 - l^2); the distortion limiter's
// quadratic constant is kept as it has always sounded.
const CTLShapes::Quadric CTLShapes::kFilterLimiter = {2.0, 1638.4, 1.111111111111111, 2.777777777777778,
                                                      0.9000000000000001};
const CTLShapes::Quadric CTLShapes::kOutputLimiter = {1.0, 1024.0, 1.3333333333333333, 1.3333333333333333,
                                                      1.0};
const CTLShapes::Quadric CTLShapes::kDistortionLimiter1 = {1.0, 2027.52, 1.0050251256281406,
                                                           50.33165828842932, 1.0};

CTLShapes::CTLShapes() : m_custom(kCurveFloats), m_tempShape(new float[kCurveFloats]()) {
    for (const float*& s : iSHBase) s = kSilentCurve;
    FilterLimiter = OutputLimiter = kSilentCurve;
    DistortionLimiter1 = DistortionLimiter2 = DistortionLimiter3 = DistortionLimiter4 = kSilentCurve;
    // The silent array is a single curve long, so until InitWaveShapes has run this pointer must
    // not be indexed beyond row 0.
    fWaveShapes = kSilentCurve;
    iSHBaseCustom.store(m_custom.get(), std::memory_order_release);
}

// The fixed pointers are set on the first call alone, but every call puts the custom curve back to
// the default, dropping an edited one.
void CTLShapes::InitWaveShapes() {
    const FixedCurves& c = fixedCurves();
    // Called for its side effect: the cosine table is built now and not during the first FM edit.
    cosTable();
    std::call_once(m_fixedSet, [this, &c] {
        FilterLimiter = c.filterLimiter.data();
        OutputLimiter = c.outputLimiter.data();
        DistortionLimiter1 = c.distortion[0].data();
        DistortionLimiter2 = c.distortion[1].data();
        DistortionLimiter3 = c.distortion[2].data();
        DistortionLimiter4 = c.distortion[3].data();
        fWaveShapes = c.shapes.data();
        for (int k = 0; k < kShapes; ++k) iSHBase[k] = fWaveShapes + static_cast<size_t>(k) * kCurveFloats;
    });
    std::lock_guard<std::mutex> lock(m_rebuild);
    const float* fresh = m_custom.rebuild(
        [&c](float* curve) { std::memcpy(curve, c.defaultCustom.data(), kCurveFloats * sizeof(float)); });
    iSHBaseCustom.store(fresh, std::memory_order_release);
}

// Builds the new curve in m_tempShape and then copies it into the custom curve. A mode that
// matches no branch leaves m_tempShape as it was, so the last edited curve is published again, or
// a silent one if there was none.
void CTLShapes::RecalcShape(const float* values, int mode) {
    std::lock_guard<std::mutex> lock(m_rebuild);
    float w[kWeights] = {};
    if (mode == kHarmonic || mode == kFM) {
        for (int k = 1; k <= 254; ++k) {
            const float v = editorValue(values[CTLWaves::_Harmonics2Group(k)]) * 128.0f;
            // An exponential slider law: a value of 0.5 gives v = 64 and a weight of about 0.032,
            // and v = 127 gives 1.0. Sliders at v = 2 or less are cut to exactly 0, since the
            // exponential alone would never reach silence.
            w[k] = v > 2.0f ? static_cast<float>(-sigma(k) * std::exp(v / 18.385133067) / 1000.0) : 0.0f;
        }
        std::vector<float> points(kPoints);
        if (mode == kHarmonic)
            HarmonicShape(w, points.data());
        else
            FMShape(w, points.data());
        tableFromPoints(points.data(), m_tempShape.get());
    } else if (mode == kDirect) {
        // Maps 0..1 to -1..1. Entry 0 is skipped because DirectShape reads from weights[1] on.
        for (int k = 1; k < kCustomValues; ++k) w[k] = 2.0f * editorValue(values[k]) - 1.0f;
        tableFromFunction([&w](float x) { return DirectShape(w, x); }, m_tempShape.get());
    }
    const float* fresh = m_custom.rebuild(
        [this](float* curve) { std::memcpy(curve, m_tempShape.get(), kCurveFloats * sizeof(float)); });
    // Stored after the copy is complete, with release order, so a reader that acquires the pointer
    // sees the whole curve.
    iSHBaseCustom.store(fresh, std::memory_order_release);
}

const float* CTLShapes::shape(int row) const {
    // Row 0 is the custom curve here, although iSHBase[0] holds the fixed shaper curve 0.
    if (row == 0) return customShape();
    if (row > 0 && row < kShapes) return iSHBase[row];
    return nullptr;
}

float CTLShapes::getShapeValue(unsigned row, float x) const {
    const float* curve = row < static_cast<unsigned>(kShapes) ? shape(static_cast<int>(row)) : nullptr;
    // NaN has to be caught before the conversion to an integer, which has no defined result for
    // it.
    if (!curve || std::isnan(x)) return 0.0f;
    const float X = x * 2048.0f;
    int k = morv::truncToInt(X);
    if (k < -2048) k = -2048;
    // Inputs from X = 2046 up share pair 4094 (2046 + 2048), so x = 1, where X = 2048, extends
    // that segment's line. Inputs below -1 use pair 0, which MakeIPTable made constant.
    const int pair = k > 2045 ? 4094 : k + 2048;
    return curve[2 * pair] * X + curve[2 * pair + 1];
}

// Linear up to the knee, then a parabola that reaches full scale at u = 1. For kOutputLimiter the
// pieces meet at u = 0.5: 1.3333 * 0.5 = 0.6667 and 1 - 1.3333 * 0.25 = 0.6667. Gain and asym then
// scale both halves alike, so kFilterLimiter ends at 2.0 * 0.9 = 1.8.
float CTLShapes::QuadricShape(const Quadric& q, float x) {
    const double u = unit(x);
    double y;
    if (x >= 0.0f) {
        y = x < q.limit ? q.linConst * u : 1.0 - q.quadrConst * (1.0 - u) * (1.0 - u);
    } else {
        y = -x < q.limit ? q.linConst * u : q.quadrConst * (1.0 + u) * (1.0 + u) - 1.0;
    }
    return static_cast<float>(y * q.gain * q.asym);
}

// The factor in front makes the curve lopsided: it ends at 0.8 for u = 1 but at -1.0 for u = -1.
float CTLShapes::SineShape(float x) {
    const double u = unit(x);
    return static_cast<float>((0.9 - 0.1 * u) * std::sin(3.14159265359 * u / 2.0));
}

// A sum of straight lines, each joining in at its own threshold, where its term is close to 0, so
// the curve bends without jumping. It climbs to 0.75 at v = 0.6, then folds back: at v = 1, d is
// about -4 and the result (5 - 4) / 4 = 0.25.
float CTLShapes::BuchlaFold(float x) {
    const double v = 10.0 * unit(x);
    const double s = v > 0.0 ? 1.0 : -1.0;
    const double a = std::fabs(v);
    double d = 0.0;
    // This term assigns d and the later ones add to it, so it must stay first.
    if (a > 0.6) d = -12.0 * (0.8333 * v - 0.5 * s);
    if (a > 2.994) d += -27.777 * (0.3768 * v - 1.1281 * s);
    if (a > 5.46) d += -21.428 * (0.2829 * v - 1.5446 * s);
    if (a > 1.8) d += 17.647 * (0.5743 * v - 1.0338 * s);
    if (a > 4.08) d += 36.363 * (0.2673 * v - 1.0907 * s);
    return static_cast<float>((5.0 * v + d) / 4.0);
}

// Averages BuchlaFold over 128 neighbouring inputs, from x - 64 to x + 63, which rounds off its
// corners.
float CTLShapes::SergeFold(float x) {
    double sum = 0.0;
    for (int j = 0; j < 128; ++j) sum += BuchlaFold(x - 64.0f + static_cast<float>(j));
    return static_cast<float>(sum / 128.0);
}

float CTLShapes::FMShape3(float x) {
    return static_cast<float>(std::cos(5.0 * kPi * unit(x)));
}
float CTLShapes::FMShape4(float x) {
    const double u = unit(x);
    return static_cast<float>((std::cos(14.0 * kPi * u) + std::cos(5.0 * kPi * u)) / 2.0);
}
float CTLShapes::FMShape5(float x) {
    const double u = unit(x);
    return static_cast<float>((std::cos(14.0 * kPi * u) + std::cos(20.0 * kPi * u)) / 2.0);
}
float CTLShapes::FMShape6(float x) {
    const double u = unit(x);
    return static_cast<float>((std::cos(2.0 * kPi * u) + std::cos(4.0 * kPi * u) + std::cos(8.0 * kPi * u) +
                               std::cos(16.0 * kPi * u)) /
                              4.0);
}
float CTLShapes::FMShape7(float x) {
    const double u = unit(x);
    return static_cast<float>((std::cos(3.0 * kPi * u) + std::cos(5.0 * kPi * u) + std::cos(7.0 * kPi * u) +
                               std::cos(9.0 * kPi * u)) /
                              4.0);
}
// The phase runs from 10 pi in the middle to about 27 pi at either end, so the folds crowd
// together towards the ends.
float CTLShapes::FMShape8(float x) {
    const double u = unit(x);
    return static_cast<float>(std::cos(10.0 * kPi * std::exp(u * u)));
}
// Near the ends the phase turns several times between neighbouring inputs, so the stored curve
// depends on the exact sampling points; another step would give a different curve.
float CTLShapes::FreeShape3(float x) {
    const double u = unit(x);
    return static_cast<float>(std::cos(kPi * std::exp(8.0 * u * u)));
}

// Tj turns a full-scale cosine into its j-th harmonic, so weights[j] sets the level of harmonic j.
// Weights are read up to index 254.
void CTLShapes::HarmonicShape(const float* weights, float* points) {
    double peak = 0.0;
    std::vector<double> c(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const double u = (k - 2048) / 2048.0;
        // Chebyshev recursion: T0 = 1, T1 = u, T(j+1) = 2u Tj - T(j-1).
        double tPrev = 1.0, t = u;
        double sum = weights[0] * tPrev + weights[1] * t;
        for (int j = 2; j <= 254; ++j) {
            const double tNext = 2.0 * u * t - tPrev;
            tPrev = t;
            t = tNext;
            sum += weights[j] * t;
        }
        c[k] = sum;
        peak = std::fmax(peak, std::fabs(sum));
    }
    // Scales the largest magnitude to 1, constant term included. All-zero weights keep a scale of
    // 1 and give a silent curve instead of a division by zero.
    const double scale = peak > 0.0 ? 1.0 / peak : 1.0;
    for (int k = 0; k < kPoints; ++k) points[k] = static_cast<float>(c[k] * scale);
}

// Unlike HarmonicShape this does not normalise, so several strong weights can add up beyond 1. It
// ignores weights[0].
void CTLShapes::FMShape(const float* weights, float* points) {
    const std::vector<float>& cs = cosTable();
    for (int n = 0; n < kPoints; ++n) {
        double sum = 0.0;
        // Weight j adds j + 1 cosine cycles per 4096 points, the modulo wrapping the index: for j
        // = 1, n = 1024 reads entry 2048, which is cos 0 = 1.
        for (int j = 1; j <= 254; ++j) sum += weights[j] * cs[((j + 1) * n) % 4096];
        points[n] = static_cast<float>(sum);
    }
}

float CTLShapes::DirectShape(const float* weights, float x) {
    // Spreads the input over 79 intervals: x = 0 gives a = 39.5, halfway between weights[40] and
    // weights[41].
    const double a = (x + 2048.0) * 79.0 / 4096.0;
    const int i = static_cast<int>(std::floor(a));
    if (i <= 77) {
        const double t = a - i;
        const int lo = i < 0 ? 0 : i;
        return static_cast<float>(weights[lo + 1] + t * (weights[lo + 2] - weights[lo + 1]));
    }
    // The 79 values span 78 intervals, so the last one carries on the slope before it: 0.5
    // followed by 0.7 heads for 0.9 at x = 2048.
    return static_cast<float>(weights[79] + (a - 78.0) * (weights[79] - weights[78]));
}
