// The modulation matrix: its generated routing tables, the transfer curves with their value
// texts, and the slot operations the parameter interface and the loaders call.
#include "engine/CModMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/CEngineMORV.h"
#include "engine/CModMatrixTables.h"
#include "engine/SynthConversions.h"
#include "engine/VoiceModulation1.h"

namespace {

using morv::mx::Curve;
constexpr morv::mx::Tables kTables = morv::mx::buildTables();
constexpr int kTextSize = CIModule::kTextSize;

// The curves in the order of morv::mx::Curve.
constexpr CModMatrix::MXFunc kCurveFunctions[] = {
    &CModMatrix::fMXStandard,       &CModMatrix::fMXStandardHalf,
    &CModMatrix::fMXSpektrum,       &CModMatrix::fMXPitchStandard,
    &CModMatrix::fMXUnipolarLevel,  &CModMatrix::fMXBipolarLevel,
    &CModMatrix::fMXUnipolarTime,   &CModMatrix::fMXBipolarTime,
    &CModMatrix::fMXBipolarTimeAlt, &CModMatrix::fMXFM,
    &CModMatrix::fMXPitchFM,        &CModMatrix::fMXPitch,
    &CModMatrix::fMXPitchPitch,     &CModMatrix::fMXCutoff,
    &CModMatrix::fMXPitchCutoff,
};
// Checks the number of curves, not their order: an enum entry moved without its row above still
// compiles and picks the wrong function.
static_assert(sizeof kCurveFunctions / sizeof kCurveFunctions[0] == static_cast<size_t>(Curve::Count),
              "one function per curve");

// Resolves the curve number of each pair to a function pointer once, so a slot operation reaches
// its curve with a single lookup by destination, then source.
constexpr std::array<std::array<CModMatrix::MXFunc, CModMatrix::kSources>, CModMatrix::kDestinations>
buildFunctions() {
    std::array<std::array<CModMatrix::MXFunc, CModMatrix::kSources>, CModMatrix::kDestinations> f{};
    for (int d = 0; d < CModMatrix::kDestinations; ++d) {
        for (int s = 0; s < CModMatrix::kSources; ++s)
            f[d][s] = kCurveFunctions[static_cast<int>(kTables.curve[d][s])];
    }
    return f;
}

constexpr const char* kSourceNames[CModMatrix::kSources] = {
    "",         "Keytrack", "Pitch",    "Velocity", "Aftertouch", "ADSR 1",   "ADSR 2",    "ADSR 3",
    "ADSR 4",   "LFO 1",    "LFO 2",    "LFO 3",    "LFO 4",      "ModWheel", "Pitchbend", "LFO4*Tmbr",
    "LFO1*EG2", "LFO2*MW",  "LFO3*AT",  "",         "",           "ADSR1*V",  "ADSR2*V",   "ADSR3*V",
    "ADSR4*V",  "LFO1*Vel", "LFO2*Vel", "MEG 1",    "MEG 2",      "MEG 3",    "MEG 4",     "MEG1*Vel",
    "MEG2*Vel", "MEG3*Vel", "MEG4*Vel", "Key alt",  "Key rand",   "Timbre",   "Off velo",  "ADSR1*MW",
    "ADSR2*MW", "ADSR3*MW", "ADSR4*MW", "MEG1*MW",  "MEG2*MW",    "MEG3*MW",  "MEG4*MW",
};

// An amount that is not a number would make every depth NaN: it counts as no modulation.
// The curves are defined on 0..1 only (hosts and automation can send more), so amounts
// outside hold at the ends instead of overflowing the interval texts' conversions.
float finiteAmount(float amount) {
    // 0.5 becomes x = 64, the middle of every curve. Infinities are caught here too, so they give
    // no modulation instead of being clamped to an end.
    if (!std::isfinite(amount)) return 0.5f;
    return std::clamp(amount, 0.0f, 1.0f);
}

// -1..+1 from x = amount * 128, 0 at amount 0.5 (kept off exact zero).
double bipolar(float x) {
    // For example, x = 96 gives 0.5 and x = 32 gives -0.5. The tiny addend makes the exact middle
    // count as positive where a curve tests the sign.
    return (static_cast<double>(x) - 64.0) / 64.0 + 1e-12;
}

// Whole steps of an amount away from the middle and their sign.
struct Steps {
    int g;
    bool up;
    bool odd;
};
Steps stepsOf(float x) {
    // For x = 70 this gives g = 6, up, even; for x = 57, g = 7, down, odd. The middle counts as up
    // with g = 0, and g reaches 64 at most. As 64 is even, the parity of x is also that of g.
    const int n = morv::conv::toInt(x);
    return {n >= 64 ? n - 64 : 64 - n, n >= 64, (n & 1) != 0};
}

void write(char* text, const char* format, double v) {
    if (text) std::snprintf(text, kTextSize, format, v);
}

// Octaves, semitones and cents of a pitch interval.
struct Interval {
    int octaves = 0;
    int semitones = 0;
    int cents = 0;
    int halfCents = 0;
    // In octaves: 1200 cents, or 2400 half cents, make one.
    double value() const { return octaves + semitones / 12.0 + cents / 1200.0 + halfCents / 2400.0; }
};

// One octave and two semitones upwards reads "+1:02:00". Half cents are not written, so a caller
// that has them must format its own text.
void writeInterval(char* text, bool up, const Interval& v, const char* suffix) {
    if (!text) return;
    std::snprintf(text, kTextSize, "%c%01d:%02d:%02d%s", up ? '+' : '-', v.octaves, v.semitones, v.cents,
                  suffix);
}

// An interval of b octaves split into octaves, semitones and cents.
Interval intervalOfOctaves(double b) {
    // Expects b at or above zero, as the sign is passed to writeInterval separately. Each part is
    // cut off, not rounded: 0.78125 octaves are 9.375 semitones, which gives 9 semitones and 37
    // cents.
    Interval v;
    v.octaves = static_cast<int>(b);
    const double semitones = (b - v.octaves) * 12.0;
    v.semitones = static_cast<int>(semitones);
    v.cents = static_cast<int>((semitones - v.semitones) * 100.0);
    return v;
}

// The pitch curve: coarse steps near the middle, whole semitones and octaves further out.
Interval pitchSteps(int g) {
    Interval v;
    // Each range continues the one before: 10 cents at step 10, 15 at 11, 50 at 18, 60 at 19, 90
    // at 22, one semitone at 23. Moving a bound means changing the formulas on both sides of it,
    // or the curve jumps.
    if (g <= 10) {
        v.cents = g;
    } else if (g <= 18) {
        v.cents = 5 * g - 40;
    } else if (g <= 22) {
        v.cents = 10 * g - 130;
    } else if (g <= 33) {
        v.semitones = g - 22;
    } else if (g <= 39) {
        // Two semitones a step: 34 is exactly one octave, 39 is one octave and 10 semitones.
        v.octaves = 1;
        v.semitones = 2 * g - 68;
    } else {
        // Four semitones a step: 40 is two octaves, 41 is two octaves and 4 semitones, and the
        // last step, 64, is ten octaves.
        v.octaves = (g - 40) / 3 + 2;
        v.semitones = ((g - 40) % 3) * 4;
    }
    return v;
}

// The key pitch curve (octaves of pitch per octave of the key): finer steps.
Interval keyPitchSteps(int g, bool odd) {
    Interval v;
    // Step 0 keeps the zero interval. The cents then run 0.5 at step 1, 1 at 2, 6 at 7, 9 at 8, 19
    // at 13, 20 at 14 and 92 at 23.
    if (g == 0) {
    } else if (g == 1) {
        v.halfCents = 1;
    } else if (g <= 7) {
        v.cents = g - 1;
    } else if (g <= 13) {
        v.cents = 2 * g - 7;
    } else if (g <= 23) {
        v.cents = 8 * g - 92;
    } else if (g <= 35) {
        // Quarter semitones: 24 is one semitone, 25 adds 25 cents, 35 is 3 semitones and 75 cents.
        // The remainder works because the range starts at a multiple of 4.
        v.semitones = (g - 24) / 4 + 1;
        v.cents = (g % 4) * 25;
    } else if (g <= 51) {
        // Half semitones: 36 is 4 semitones, 37 is 4 semitones and 50 cents, 51 is 11 semitones
        // and 50 cents.
        v.semitones = (g - 36) / 2 + 4;
        v.cents = odd ? 50 : 0;
    } else {
        // Whole semitones from one octave at step 52 to two octaves at step 64.
        v.octaves = (g - 52) / 12 + 1;
        v.semitones = (g - 52) % 12;
    }
    return v;
}

}  // namespace

const std::array<std::array<int, CModMatrix::kDestinations>, CModMatrix::kSources> CModMatrix::iaMX_Source =
    kTables.source;
const std::array<std::array<int, CModMatrix::kSources>, CModMatrix::kDestinations> CModMatrix::iaMX_ADest =
    kTables.adest;
const std::array<std::array<int, CModMatrix::kSources>, CModMatrix::kDestinations> CModMatrix::iaMX_MDest =
    kTables.mdest;
const std::array<std::array<float, CModMatrix::kSources>, CModMatrix::kDestinations> CModMatrix::faMX_Offset =
    kTables.offset;
// The initializer is a constant expression, so the table is filled before any constructor of a
// static object could use it.
const std::array<std::array<CModMatrix::MXFunc, CModMatrix::kSources>, CModMatrix::kDestinations>
    CModMatrix::faMX_Func = buildFunctions();
const std::array<uint32_t, CModMatrix::kDestinations> CModMatrix::iaMX_ModuleBits = kTables.moduleBits;

// Constructor and destructor are defined here because the header only declares MatrixCache, and
// unique_ptr needs the complete type to delete it.
CModMatrix::CModMatrix() : tickMatrices_(std::make_unique<morv::mod1::MatrixCache>()) {}
CModMatrix::~CModMatrix() = default;

// ---------------------------------------------------------------- transfer curves

float CModMatrix::fMXStandard(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    write(text, "%+03.2f", a);
    return static_cast<float>(a);
}

// The text shows the full -1..+1 while the depth is half of that.
float CModMatrix::fMXStandardHalf(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    write(text, "%+03.2f", a);
    return static_cast<float>(a / 2.0);
}

float CModMatrix::fMXSpektrum(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    // Squares the size but keeps the sign, for finer control near the middle: x = 96 gives 0.25, x
    // = 32 gives -0.25.
    const double depth = a * std::fabs(a);
    write(text, "%+05.4f", depth);
    return static_cast<float>(depth);
}

float CModMatrix::fMXPitchStandard(float x, char* text, sCurveOverride&) {
    // Runs from -4 to +4; the text shows a sixteenth of the depth, so x = 128 reads "+0.25/Oct".
    const double depth = (static_cast<double>(x) - 64.0) * 0.0625 + 1e-12;
    write(text, "%+03.2f/Oct", depth * 0.0625);
    return static_cast<float>(depth);
}

// Adds a level that is full at the source's top: value = a * (source - 1) for a positive a.
float CModMatrix::fMXUnipolarLevel(float x, char* text, sCurveOverride& o) {
    const double a = bipolar(x);
    // Set for negative amounts as well, so that turning an amount from positive to negative clears
    // the offset left in the slot. With x = 96 the depth is 0.5 and the offset -0.5: a source at 1
    // adds nothing, a source at 0 takes away 0.5.
    o.setOffset = true;
    o.offset = a > 0.0 ? static_cast<float>(-a) : 0.0f;
    write(text, "%+3.1f dB", a * 60.0);
    return static_cast<float>(a);
}

float CModMatrix::fMXBipolarLevel(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    write(text, "%+3.1f dB/Oct", a * 15.0);
    // At full amount the depth is 4 and the text reads 15 dB per octave.
    return static_cast<float>(4.0 * a);
}

float CModMatrix::fMXUnipolarTime(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    // The factor is for the text only; the depth stays linear. It spans 2^-17 to 2^17, and factors
    // below 0.01 get six decimals because two would lose them.
    const double f = std::pow(2.0, 17.0 * a);
    write(text, f < 0.01 ? "%8.6f x" : "%8.2f x", f);
    return static_cast<float>(a);
}

float CModMatrix::fMXBipolarTime(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    // A quarter of the exponent used for unipolar sources: full amount reads about 19 times per
    // octave.
    write(text, "%5.2f x/Oct", std::pow(2.0, 17.0 * a / 4.0));
    return static_cast<float>(a);
}

float CModMatrix::fMXBipolarTimeAlt(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    write(text, "%5.2f ", std::fabs(a) * 100.0);
    // The square drops the sign, so x = 32 and x = 96 both give 0.25; the text likewise shows only
    // the size, here 50.00.
    return static_cast<float>(a * a);
}

float CModMatrix::fMXFM(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    write(text, "%+03.2f", 16.0 * a);
    return static_cast<float>(a);
}

float CModMatrix::fMXPitchFM(float x, char* text, sCurveOverride&) {
    // The same depth as fMXPitchStandard, but the text shows it unscaled: x = 128 reads
    // "+4.00/Oct".
    const double depth = (static_cast<double>(x) - 64.0) * 0.0625 + 1e-12;
    write(text, "%+03.2f/Oct", depth);
    return static_cast<float>(depth);
}

float CModMatrix::fMXPitch(float x, char* text, sCurveOverride&) {
    const Steps st = stepsOf(x);
    const Interval v = pitchSteps(st.g);
    writeInterval(text, st.up, v, "");
    // The depth is a sixteenth of the interval in octaves, so the ten octaves at x = 128 give
    // 0.625.
    return static_cast<float>((st.up ? v.value() : -v.value()) * 0.0625 + 1e-12);
}

float CModMatrix::fMXPitchPitch(float x, char* text, sCurveOverride&) {
    const Steps st = stepsOf(x);
    const Interval v = keyPitchSteps(st.g, st.odd);
    if (text) {
        // Half a cent has no place in the usual interval format, so this one step gets a text of
        // its own.
        if (v.halfCents != 0)
            std::snprintf(text, kTextSize, "%c00:00:005/Oct", st.up ? '+' : '-');
        else
            writeInterval(text, st.up, v, "/Oct");
    }
    // Octaves per octave, without the sixteenth of fMXPitch: x = 116 is step 52, one octave, and
    // gives 1.
    return static_cast<float>((st.up ? v.value() : -v.value()) + 1e-12);
}

float CModMatrix::fMXCutoff(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    const double curved = a * std::fabs(a);
    // Full amount stands for 8 octaves. At x = 96 the squared amount is 0.25, which reads
    // "+2:00:00".
    writeInterval(text, morv::conv::toInt(x) >= 64, intervalOfOctaves(std::fabs(curved) * 8.0), "");
    return static_cast<float>(curved + 1e-12);
}

float CModMatrix::fMXPitchCutoff(float x, char* text, sCurveOverride&) {
    const double a = bipolar(x);
    const double curved = a * std::fabs(a) * 0.25;
    writeInterval(text, morv::conv::toInt(x) >= 64, intervalOfOctaves(std::fabs(curved) * 8.0), "/Oct");
    // The text and the depth use different scales: x = 128 reads two octaves per octave and gives
    // a depth of 2.4.
    return static_cast<float>(curved * 9.6 + 1e-12);
}

// ---------------------------------------------------------------- numbers and names

int CModMatrix::sourceNumber(float raw) {
    // Written as a negated range test so that NaN fails it too. The test comes before the
    // conversion because converting a float that does not fit an int is undefined; 46.9 passes and
    // becomes 46.
    if (!(raw >= 0.0f && raw < static_cast<float>(kSources))) return -1;
    return static_cast<int>(raw);
}

int CModMatrix::destinationNumber(float raw) {
    if (!(raw >= 0.0f && raw < static_cast<float>(kDestinations))) return -1;
    return static_cast<int>(raw);
}

const char* CModMatrix::sourceName(int source) {
    return source >= 0 && source < kSources ? kSourceNames[source] : "";
}

// The buffer must hold kTextSize bytes.
void CModMatrix::MXGetSourceText(unsigned source, char* out) {
    std::snprintf(out, kTextSize, "%s", source < static_cast<unsigned>(kSources) ? kSourceNames[source] : "");
}

// ---------------------------------------------------------------- slot operations

float CModMatrix::depthOf(sPart& part, int i, float amount, int s, int d) {
    if (s < 0 || d < 0) return 0.0f;
    sCurveOverride o;
    o.source = iaMX_Source[s][d];
    const float depth = faMX_Func[d][s](finiteAmount(amount) * 128.0f, nullptr, o);
    // Written only when the curve asks for it; otherwise the slot keeps the offset it has, which
    // applyPair took from the table.
    if (o.setOffset) part.cMX_OFFSET[i] = o.offset;
    if (o.setSource) part.cMX_SOURCE[i] = o.source;
    return depth;
}

float CModMatrix::applyPair(sPart& part, int i, float amount, int s, int d) {
    if (s < 0 || d < 0) {
        // All four fields are replaced, so nothing of the previous pair stays active in a slot
        // that is switched off.
        part.cMX_SOURCE[i] = VI::cZERO_I;
        part.cMX_MDEST[i] = VI::cMX_DESTWASTE_I;
        part.cMX_ADEST[i] = VI::cMX_DESTWASTE_I;
        part.cMX_OFFSET[i] = 0.0f;
        return 0.0f;
    }
    part.cMX_SOURCE[i] = iaMX_Source[s][d];
    part.cMX_MDEST[i] = iaMX_MDest[d][s];
    part.cMX_ADEST[i] = iaMX_ADest[d][s];
    part.cMX_OFFSET[i] = faMX_Offset[d][s];
    // Comes last because the curve may replace the offset just copied from the table.
    return depthOf(part, i, amount, s, d);
}

namespace {
bool validSlot(int part, int i) {
    return part >= 0 && part < CEngineMORV::kParts && i >= 0 && i < CModMatrix::kSlots;
}
}  // namespace

float CModMatrix::MXSelectSource(CEngineMORV* synth, int part, int i, float source) const {
    if (!validSlot(part, i)) return 0.0f;
    // The new source comes from the argument; amount and destination come from the stored
    // parameters, one block of slots each at 2500 and 2900. The depth is only returned, so storing
    // it is up to the caller.
    const float* raw = synth->iparam[part];
    return applyPair(synth->p[part], i, raw[2500 + i], sourceNumber(source),
                     destinationNumber(raw[2900 + i]));
}

float CModMatrix::MXSelectDestination(CEngineMORV* synth, int part, int i, float destination) const {
    if (!validSlot(part, i)) return 0.0f;
    const float* raw = synth->iparam[part];
    return applyPair(synth->p[part], i, raw[2500 + i], sourceNumber(raw[2700 + i]),
                     destinationNumber(destination));
}

float CModMatrix::MXSetAmount(CEngineMORV* synth, int part, int i, float amount) const {
    if (!validSlot(part, i)) return 0.0f;
    const float* raw = synth->iparam[part];
    // Leaves the slot's destinations as they are, so it fits only while the pair is unchanged; a
    // new pair has to go through one of the select operations.
    return depthOf(synth->p[part], i, amount, sourceNumber(raw[2700 + i]), destinationNumber(raw[2900 + i]));
}

float CModMatrix::MXSetAmountSourceDest(CEngineMORV* synth, int part, int i, float amount, unsigned source,
                                        unsigned destination) const {
    if (!validSlot(part, i)) return 0.0f;
    // The arguments are unsigned, so a negative number arrives as a huge one and fails the same
    // test. The stored parameters are not read here, so a loader may set them before or after.
    const int s = source < static_cast<unsigned>(kSources) ? static_cast<int>(source) : -1;
    const int d = destination < static_cast<unsigned>(kDestinations) ? static_cast<int>(destination) : -1;
    return applyPair(synth->p[part], i, amount, s, d);
}

void CModMatrix::MXGetAmountText(CEngineMORV* synth, int part, int i, float amount, char* out) const {
    // Emptied first, so each early return below leaves a valid empty text.
    out[0] = 0;
    if (!validSlot(part, i)) return;
    const float* raw = synth->iparam[part];
    const int s = sourceNumber(raw[2700 + i]);
    const int d = destinationNumber(raw[2900 + i]);
    // Source 0 is a valid table index and still gets a depth elsewhere, but it shows no text.
    if (s <= 0 || d < 0) return;
    // The curve's overrides are dropped here: asking for a text must not change the part.
    sCurveOverride ignored;
    faMX_Func[d][s](finiteAmount(amount) * 128.0f, out, ignored);
}
