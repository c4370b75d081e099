#include "engine/CTLParameter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/EngineGlobals.h"

CTLParameter TLParameter;

namespace {

using Conversion = float (*)(float, int);

struct sTableDef {
    CTLParameter::Table table;
    int size;
    Conversion conversion;
};

using T = CTLParameter::Table;
using C = CTLParameter;

// Every table in the order of the enum, with its size and the conversion that fills it.
constexpr sTableDef kTableDefs[] = {
    {T::FrqLogtoIncr, 4096, &C::FrqLogtoIncr},           {T::FrqLogtoIncrAFX, 4096, &C::FrqLogtoIncrAFX},
    {T::FrqLogtoDelay, 4096, &C::FrqLogtoDelay},         {T::AmpLogtoLin, 1024, &C::AmpLogtoLin},
    {T::BLP24dBCutoffToA0, 4096, &C::BLP24dBCutoffToA0}, {T::BLP24dBCutoffToC0, 4096, &C::BLP24dBCutoffToC0},
    {T::BLP24dBCutoffToD0, 4096, &C::BLP24dBCutoffToD0}, {T::BLP24dBCutoffToA1, 4096, &C::BLP24dBCutoffToA1},
    {T::BLP24dBCutoffToC1, 4096, &C::BLP24dBCutoffToC1}, {T::BLP24dBCutoffToD1, 4096, &C::BLP24dBCutoffToD1},
    {T::BHP24dBCutoffToA0, 4096, &C::BHP24dBCutoffToA0}, {T::BHP24dBCutoffToC0, 4096, &C::BHP24dBCutoffToC0},
    {T::BHP24dBCutoffToD0, 4096, &C::BHP24dBCutoffToD0}, {T::BHP24dBCutoffToA1, 4096, &C::BHP24dBCutoffToA1},
    {T::BHP24dBCutoffToC1, 4096, &C::BHP24dBCutoffToC1}, {T::BHP24dBCutoffToD1, 4096, &C::BHP24dBCutoffToD1},
    {T::BLP12dBCutoffToA0, 4096, &C::BLP12dBCutoffToA0}, {T::BLP12dBCutoffToC0, 4096, &C::BLP12dBCutoffToC0},
    {T::BLP12dBCutoffToD0, 4096, &C::BLP12dBCutoffToD0}, {T::BHP12dBCutoffToA0, 4096, &C::BHP12dBCutoffToA0},
    {T::BHP12dBCutoffToC0, 4096, &C::BHP12dBCutoffToC0}, {T::BHP12dBCutoffToD0, 4096, &C::BHP12dBCutoffToD0},
    {T::LP6dBCutoffToA, 4096, &C::LP6dBCutoffToA},       {T::LP6dBCutoffToB, 4096, &C::LP6dBCutoffToB},
    {T::CutoffToReson12, 1024, &C::CutoffToReson12},     {T::CutoffToReson24, 1024, &C::CutoffToReson24},
    {T::CutoffToReson18cc, 1024, &C::CutoffToReson18cc}, {T::CutoffToReson24cc, 1024, &C::CutoffToReson24cc},
    {T::FFCutoffToFX, 4096, &C::FFCutoffToFX},           {T::FFBandwidthToBX, 4096, &C::FFBandwidthToBX},
    {T::FFCutoffToAX, 4096, &C::FFCutoffToAX},           {T::FFBSBandwidthToA0, 4096, &C::FFBSBandwidthToA0},
    {T::FFBSBandwidthToB2, 4096, &C::FFBSBandwidthToB2}, {T::FFBSCutoffToD, 4096, &C::FFBSCutoffToD},
    {T::WDResonToFactor, 128, &C::WDResonToFactor},
};
static_assert(std::size(kTableDefs) == CTLParameter::kTableCount, "one definition per table");

constexpr bool definitionsInEnumOrder() {
    for (int k = 0; k < CTLParameter::kTableCount; ++k) {
        if (static_cast<int>(kTableDefs[k].table) != k) return false;
    }
    return true;
}
static_assert(definitionsInEnumOrder(), "kTableDefs follows the order of CTLParameter::Table");

// Where each table starts in the one block of entries, and the block's length.
constexpr std::array<int, CTLParameter::kTableCount + 1> kOffsets = [] {
    std::array<int, CTLParameter::kTableCount + 1> offsets{};
    for (int k = 0; k < CTLParameter::kTableCount; ++k) offsets[k + 1] = offsets[k] + kTableDefs[k].size;
    return offsets;
}();
constexpr int kTotalEntries = kOffsets[CTLParameter::kTableCount];

// --- shared pieces of the conversions ---

double sampleRate() { return static_cast<double>(SAMPLERATE); }

// The frequency a 4096-position table covers at position x: 20 Hz .. 20480 Hz.
double tableFrequency(float x) { return 20.0 * std::exp2(10.0 * x / 4096.0); }

// Section constants of the 24 dB and 12 dB biquad sections.
constexpr double kQ1Section0 = 0.3826834323650897;
constexpr double kQ1Section1 = 0.3826834323650899;
constexpr double kQ2 = 0.9238795325112867;
constexpr double kQ12 = 0.707106781;

// The corner of a biquad section (and the notch's bandwidth): the table frequency, held below
// Nyquist. At rates under about 41 kHz the top of the table (20480 Hz) lies above it, where
// tan() turns negative and the section's poles leave the unit circle: an open filter would
// howl at full scale.
double sectionFrequency(float x) { return std::min(tableFrequency(x), 0.49 * sampleRate()); }

// b of a section: tan(pi f / fs) for the low-pass, tan(pi/2 - pi f / fs) for the high-pass.
double lowPassB(float x) { return std::tan(std::numbers::pi * sectionFrequency(x) / sampleRate()); }
double highPassB(float x) {
    return std::tan(std::numbers::pi / 2.0 - std::numbers::pi * sectionFrequency(x) / sampleRate());
}

double den(double b, double q) { return b * b + 2.0 * q * b + 1.0; }
double coefA(double b, double q) { return b * b / den(b, q); }
double coefCLowPass(double b, double q) { return 2.0 * (1.0 - b * b) / den(b, q); }
double coefCHighPass(double b, double q) { return 2.0 * (b * b - 1.0) / den(b, q); }
double coefD(double b, double q, double r) {
    const double d = den(b, q);
    const double oneMinusB2 = 1.0 - b * b;
    return (-oneMinusB2 * oneMinusB2 - 4.0 * b * b * r * r) / (d * d);
}

// Resonance breakpoint curves, x from 0 to 1.
constexpr double kR24X[] = {0, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0.9, 1.0};
constexpr double kR24Y[] = {2.0, 2.0, 1.9, 1.8, 1.72, 1.56, 1.4, 1.36, 1.36};
constexpr double kR12X[] = {0,    0.15, 0.25, 0.28, 0.31, 0.34, 0.37, 0.4,  0.43,
                            0.46, 0.5,  0.53, 0.56, 0.59, 0.62, 0.65, 0.68, 0.71,
                            0.75, 0.78, 0.81, 0.84, 0.87, 0.9,  0.93, 0.96, 1.0};
constexpr double kR12Y[] = {51, 50,  49,  48,  47,  46,  37,  30,   23.9, 19.4, 16,   12.9, 10.4, 8.44,
                            7,  5.7, 4.7, 3.9, 3.2, 2.7, 2.3, 1.94, 1.65, 1.44, 1.25, 1.1,  1.0};
constexpr double kR18ccX[] = {0, 0.1, 0.3, 0.4, 0.5, 0.6, 0.7, 0.75, 0.76, 0.82, 0.85, 0.9, 0.94, 1.0};
constexpr double kR18ccY[] = {5, 5, 7.2, 8, 8.4, 10, 14, 17.6, 20, 18.4, 11, 5.4, 3.6, 3};
constexpr double kR24ccX[] = {0, 0.5, 0.7, 0.8, 0.9, 1.0};
constexpr double kR24ccY[] = {5, 5, 6, 9, 6, 4.1};
static_assert(std::size(kR24X) == std::size(kR24Y) && std::size(kR12X) == std::size(kR12Y) &&
                  std::size(kR18ccX) == std::size(kR18ccY) && std::size(kR24ccX) == std::size(kR24ccY),
              "every breakpoint has a value");

template <size_t N>
float curve(float x, const double (&xs)[N], const double (&ys)[N]) {
    return CTLParameter::LinInterpolation(x / 1024.0, xs, ys, static_cast<int>(N));
}

// Samples fn at x = 0, 1, ..., n (the position advanced by repeated float addition) and
// writes n segments: entry 0 the constant first sample, entry n - 1 the constant last sample,
// every other entry k the line through the samples at k and k + 1.
void makeIPTable(Conversion fn, sSegment* out, int n) {
    float x = 0.0f;
    float y = fn(x, 0);
    out[0] = {0.0f, y};
    for (int i = 1; i <= n; ++i) {
        const float nextX = x + 1.0f;
        const float nextY = fn(nextX, i);
        if (i >= 2 && i <= n - 1) {
            // entry i - 1 spans the samples i - 1 and i
            const float slope = (nextY - y) / (nextX - x);
            out[i - 1] = {slope, y - slope * x};
        }
        x = nextX;
        y = nextY;
    }
    out[n - 1] = {0.0f, y};
}

}  // namespace

struct CTLParameter::sTableSet {
    float rate = 0.0f;
    sSegment entries[kTotalEntries];
};

CTLParameter::CTLParameter() { InitTransTables(); }

void CTLParameter::InitTransTables() {
    std::lock_guard<std::mutex> lock(m_rebuild);
    auto next = std::make_unique<sTableSet>();
    next->rate = SAMPLERATE;
    for (const sTableDef& def : kTableDefs) {
        makeIPTable(def.conversion, next->entries + kOffsets[static_cast<int>(def.table)], def.size);
    }
    // Pitch 0 means no increment at all.
    next->entries[kOffsets[static_cast<int>(Table::FrqLogtoIncr)]] = {0.0f, 0.0f};
    next->entries[kOffsets[static_cast<int>(Table::FrqLogtoIncrAFX)]] = {0.0f, 0.0f};

    m_live.store(next.get(), std::memory_order_release);
    // The set replaced last time has been out of use for a whole rebuild; the one replaced
    // now stays until the next rebuild, in case a reader still holds it.
    m_previous = std::move(m_current);
    m_current = std::move(next);
}

int CTLParameter::size(Table table) {
    const int k = static_cast<int>(table);
    return k >= 0 && k < kTableCount ? kTableDefs[k].size : 0;
}

const sSegment* CTLParameter::table(Table table) const {
    const int k = std::clamp(static_cast<int>(table), 0, kTableCount - 1);
    return m_live.load(std::memory_order_acquire)->entries + kOffsets[k];
}

float CTLParameter::lookupAt(Table which, float x) const {
    const int n = size(which);
    // A NaN or huge position reads an end entry instead of an undefined index.
    int k = 0;
    if (x >= static_cast<float>(n - 1)) {
        k = n - 1;
    } else if (x > 0.0f) {
        k = static_cast<int>(x);
    }
    const sSegment& s = table(which)[k];
    return s.slope * x + s.intercept;
}

float CTLParameter::builtForRate() const { return m_live.load(std::memory_order_acquire)->rate; }

float CTLParameter::FrqLogToLin(float v) {
    return static_cast<float>(std::exp2(16.0 * v) * sampleRate() * 7.62939453125e-6);
}

float CTLParameter::LinInterpolation(double x, const double* xs, const double* ys, int n) {
    if (n <= 0) return 0.0f;
    for (int k = 0; k + 1 < n; ++k) {
        if (xs[k + 1] >= x) {
            return static_cast<float>(ys[k] + (ys[k + 1] - ys[k]) * (x - xs[k]) / (xs[k + 1] - xs[k]));
        }
    }
    return static_cast<float>(ys[n - 1]);
}

// --- the conversions ---

float CTLParameter::FrqLogtoIncr(float x, int) {
    return static_cast<float>(std::exp2(x / 256.0) * 256.0 * 44100.0 / sampleRate());
}
float CTLParameter::FrqLogtoIncrAFX(float x, int) {
    return static_cast<float>(std::exp2(x / 256.0) * 128.0 * 44100.0 / sampleRate());
}
float CTLParameter::FrqLogtoDelay(float x, int) {
    // The longest string reaches as low at the higher rates as at 44.1 kHz (2047 samples, about
    // 21.5 Hz), as far as the strings' delay lines of 8192 samples reach: a limit of 2047
    // samples at any rate played every lower note at 47 Hz at 96 kHz and at 94 Hz at 192 kHz.
    const double ratio = sampleRate() / 44100.0;
    const double longest = std::min(2047.0 * std::max(ratio, 1.0), 8191.0);
    return static_cast<float>(std::min(ratio * 131072.0 / std::exp2(x / 256.0) - 0.5, longest));
}
float CTLParameter::AmpLogtoLin(float x, int) {
    return static_cast<float>(std::pow(10.0, 6.0 * x / 1024.0 - 3.0));
}

float CTLParameter::BLP24dBCutoffToA0(float x, int) { return static_cast<float>(coefA(lowPassB(x), kQ2)); }
float CTLParameter::BLP24dBCutoffToC0(float x, int) {
    return static_cast<float>(coefCLowPass(lowPassB(x), kQ1Section0));
}
float CTLParameter::BLP24dBCutoffToD0(float x, int) {
    return static_cast<float>(coefD(lowPassB(x), kQ1Section0, kQ2));
}
float CTLParameter::BLP24dBCutoffToA1(float x, int) {
    return static_cast<float>(coefA(lowPassB(x), kQ1Section1));
}
float CTLParameter::BLP24dBCutoffToC1(float x, int) {
    return static_cast<float>(coefCLowPass(lowPassB(x), kQ2));
}
float CTLParameter::BLP24dBCutoffToD1(float x, int) {
    return static_cast<float>(coefD(lowPassB(x), kQ2, kQ1Section1));
}
float CTLParameter::BHP24dBCutoffToA0(float x, int) { return static_cast<float>(coefA(highPassB(x), kQ2)); }
float CTLParameter::BHP24dBCutoffToC0(float x, int) {
    return static_cast<float>(coefCHighPass(highPassB(x), kQ1Section0));
}
float CTLParameter::BHP24dBCutoffToD0(float x, int) {
    return static_cast<float>(coefD(highPassB(x), kQ1Section0, kQ2));
}
float CTLParameter::BHP24dBCutoffToA1(float x, int) {
    return static_cast<float>(coefA(highPassB(x), kQ1Section1));
}
float CTLParameter::BHP24dBCutoffToC1(float x, int) {
    return static_cast<float>(coefCHighPass(highPassB(x), kQ2));
}
float CTLParameter::BHP24dBCutoffToD1(float x, int) {
    return static_cast<float>(coefD(highPassB(x), kQ2, kQ1Section1));
}
float CTLParameter::BLP12dBCutoffToA0(float x, int) { return static_cast<float>(coefA(lowPassB(x), kQ12)); }
float CTLParameter::BLP12dBCutoffToC0(float x, int) {
    return static_cast<float>(coefCLowPass(lowPassB(x), kQ12));
}
float CTLParameter::BLP12dBCutoffToD0(float x, int) {
    return static_cast<float>(coefD(lowPassB(x), kQ12, kQ12));
}
float CTLParameter::BHP12dBCutoffToA0(float x, int) { return static_cast<float>(coefA(highPassB(x), kQ12)); }
float CTLParameter::BHP12dBCutoffToC0(float x, int) {
    return static_cast<float>(coefCHighPass(highPassB(x), kQ12));
}
float CTLParameter::BHP12dBCutoffToD0(float x, int) {
    return static_cast<float>(coefD(highPassB(x), kQ12, kQ12));
}

namespace {
// p of the one-pole low-pass at the table frequency.
double onePoleP(float x) {
    const double w = std::cos(2.0 * std::numbers::pi * tableFrequency(x) / sampleRate());
    const double m = 2.0 - w;
    return m - std::sqrt(m * m - 1.0);
}
}  // namespace

float CTLParameter::LP6dBCutoffToA(float x, int) { return static_cast<float>(1.0 - onePoleP(x)); }
float CTLParameter::LP6dBCutoffToB(float x, int) { return static_cast<float>(onePoleP(x)); }

float CTLParameter::CutoffToReson12(float x, int) { return curve(x, kR12X, kR12Y); }
float CTLParameter::CutoffToReson24(float x, int) { return curve(x, kR24X, kR24Y); }
float CTLParameter::CutoffToReson18cc(float x, int) { return curve(x, kR18ccX, kR18ccY); }
float CTLParameter::CutoffToReson24cc(float x, int) { return curve(x, kR24ccX, kR24ccY); }

float CTLParameter::FFCutoffToFX(float x, int) {
    return static_cast<float>(std::cos(2.0 * std::numbers::pi * tableFrequency(x) / sampleRate()));
}
float CTLParameter::FFBandwidthToBX(float x, int) {
    return static_cast<float>(std::exp(-std::numbers::pi * tableFrequency(x) / sampleRate()));
}
float CTLParameter::FFCutoffToAX(float x, int) { return static_cast<float>(660.0 / tableFrequency(x)); }
float CTLParameter::FFBSBandwidthToA0(float x, int) {
    return static_cast<float>(1.0 / (std::tan(std::numbers::pi * sectionFrequency(x) / sampleRate()) + 1.0));
}
float CTLParameter::FFBSBandwidthToB2(float x, int) {
    const double t = std::tan(std::numbers::pi * sectionFrequency(x) / sampleRate());
    return static_cast<float>((1.0 - t) / (1.0 + t));
}
float CTLParameter::FFBSCutoffToD(float x, int) {
    return static_cast<float>(2.0 * std::cos(2.0 * std::numbers::pi * tableFrequency(x) / sampleRate()));
}

float CTLParameter::WDResonToFactor(float x, int) {
    const double time = std::exp2(x / 10.666666666666666) * 0.005 / std::sqrt(sampleRate() / 44100.0) * 441.0;
    return static_cast<float>(std::exp(-std::log(5.0) / time));
}
