// The synth's value texts: the shared formatting routines, the name lists, and the text rule
// of every parameter id. Texts are printf results limited to the 64-byte text buffer.
#include <cmath>
#include <cstdio>

#include "engine/CEngineMORV.h"
#include "engine/CTLParameter.h"
#include "engine/NoteNames.h"
#include "engine/SynthConversions.h"
#include "engine/SynthParamTable.h"

namespace {

using morv::conv::toInt;
using Rule = morv::TextRule;

// The routines below pass this size to snprintf whatever buffer they are given, so a caller's
// buffer must hold at least this many bytes.
constexpr size_t kBuf = CIModule::kTextSize;

// printf into a text buffer of the module's size.
template <typename... Args>
void format(char* out, const char* fmt, Args... args) {
    // Text that is too long is cut and still ends in a zero. The arguments go through as varargs,
    // so their types must match the format: a float arrives as a double, which %f expects.
    std::snprintf(out, kBuf, fmt, args...);
}

// The text goes through "%s" so that a percent sign in it prints as it stands. It must not be
// null.
void copy(char* out, const char* text) { std::snprintf(out, kBuf, "%s", text); }

// Note lengths of _PPQTime, by index k = 0..23: triplet, plain and dotted of each base.
constexpr const char* kPPQBase[] = {"1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1"};
// Each length divides by 6, so the triplet (2/3) and the dotted length (3/2) come out as whole
// ticks: 12 gives 8 and 18.
constexpr int kPPQBaseTicks[] = {12, 24, 48, 96, 192, 384, 768, 1536};
// In the order of k % 3, which ppqTicks must treat the same way.
constexpr const char* kPPQSuffix[] = {"t", "", "-"};
// Three variants of eight bases: a new base needs an entry in both base tables and three more
// here.
constexpr int kPPQCount = 24;
constexpr int kPPQFallback = 4;  // "1/16"

// Needs k in 0..23, which _PPQTime ensures before it calls. For k = 11 the base is entry 3 (96
// ticks) and the remainder 2 makes it dotted: 144.
constexpr int ppqTicks(int k) {
    const int base = kPPQBaseTicks[k / 3];
    return k % 3 == 0 ? base * 2 / 3 : (k % 3 == 1 ? base : base * 3 / 2);
}

// Oscillator waves: named waves and numbered families.
struct WaveFamily {
    // Both ends belong to the family.
    unsigned first, last;
    const char* prefix;
};
// These ranges fill the hole 5..16 in kNamedWaves and carry on from its end at 31 up to 63, just
// below the custom wave.
constexpr WaveFamily kWaveFamilies[] = {
    {5, 16, "FORMANT"}, {31, 42, "RESOPULSE"}, {43, 54, "SLOPE"}, {55, 63, "NEGSLOPE"}};
// The index is the wave number. The null entries keep places 5..16, which the FORMANT family
// answers for, so that the later names stay at their numbers.
constexpr const char* kNamedWaves[] = {
    "SAWTOOTH", "PARABOLIC", "SQUARE",    "TRIANGLE", "SINE",    nullptr,   nullptr,   nullptr,
    nullptr,    nullptr,     nullptr,     nullptr,    nullptr,   nullptr,   nullptr,   nullptr,
    nullptr,    "VOCSOURCE", "VOCFILTER", "VOCAL A",  "VOCAL E", "VOCAL I", "VOCAL O", "VOCAL U",
    "ADD 3",    "ADD 5",     "OCTAVE",    "QUINT",    "PRIME 1", "PRIME 2", "NO PRIME"};
constexpr unsigned kCustomWave = 64;

constexpr const char* kLfoWaves[] = {"Sine", "Triangle", "Square", "RampUp", "RampDown", "S&H", "Random"};
constexpr const char* kLfoSyncs[] = {"Sync'd", "Tempo", "Random", "Keysync", "MIDI R"};
constexpr const char* kFilterTypes[] = {"24dB LP I", "24dB HP",    "12dB BP", "12dB BS", "12dB LP",
                                        "12dB HP",   "24dB LP II", "18dB LP", "6dB HP"};
constexpr const char* kFormantTypes[] = {"Peak filter", "Notch filter"};
constexpr const char* kTerrainTypes[] = {"Vocal A", "Vocal E", "Vocal I", "Vocal O", "Vocal U", "Notches",
                                         "Peaks",   "Octave",  "Comb I",  "Comb II", "OctNotch"};

// The index is a long long so that int and unsigned callers both fit without wrapping: a negative
// int and a huge unsigned both get `other`. A null entry within the table is returned as null.
template <size_t N>
const char* nameOr(const char* const (&names)[N], long long k, const char* other) {
    return k >= 0 && k < static_cast<long long>(N) ? names[k] : other;
}

}  // namespace

// ---------------------------------------------------------------- shared routines

void CEngineMORV::_PrintValue(float v, ValueUnit unit, char* buf) {
    // The ranges are chosen by magnitude, so a negative value gets as many decimals as its
    // positive twin.
    const float a = std::fabs(v);
    switch (unit) {
        case kUnitPlain:
        case kUnitPercent: {
            // Decimals drop as the value grows, keeping the text about equally wide: 0.05 gives
            // 0.0500, 12.5 gives 12.50 and 250 gives 250.0. The range is picked before rounding,
            // so 99.999 prints as 100.00.
            const bool pct = unit == kUnitPercent;
            if (a >= 10000.0f) return format(buf, pct ? "%5.0f %%" : "%5.0f", v);
            if (a >= 1000.0f) return format(buf, pct ? "%4.0f %%" : "%4.0f", v);
            if (a >= 100.0f) return format(buf, pct ? "%5.1f %%" : "%5.1f", v);
            if (a >= 10.0f) return format(buf, pct ? "%5.2f %%" : "%5.2f", v);
            if (a >= 0.1f) return format(buf, pct ? "%5.3f %%" : "%5.3f", v);
            return format(buf, pct ? "%6.4f %%" : "%6.4f", v);
        }
        case kUnitFrequency:
            if (a >= 20000.0f) return format(buf, "%5.2f kHz", 20.0);  // never more than 20 kHz
            if (a >= 1000.0f) return format(buf, "%5.2f kHz", v / 1000.0f);
            if (a >= 100.0f) return format(buf, "%5.1f Hz", v);
            if (a >= 10.0f) return format(buf, "%5.2f Hz", v);
            return format(buf, "%5.3f Hz", v);
        case kUnitLevel:
            return format(buf, "%+5.1f dB", v);
        case kUnitTime:
            if (a >= 100.0f) return format(buf, "%3.0f s", v);
            if (a >= 10.0f) return format(buf, "%4.1f s", v);
            if (a >= 1.0f) return format(buf, "%4.2f s", v);
            if (a >= 0.1f) return format(buf, "%4.3f s", v);
            // Below a tenth of a second the text changes to milliseconds: 0.025 gives 25.0 ms.
            return format(buf, "%4.1f ms", v * 1000.0f);
    }
    // Any other unit leaves the buffer as it is.
}

void CEngineMORV::_FineTuneText(float c, char* buf) {
    // A square law around the middle, fine near 50 and coarse at the ends: c = 60 gives 28 cents,
    // 75 gives 175 and 100 gives 700.
    double a = (c - 50.0) * (c - 50.0) / 50.0 * 14.0;
    // Squaring lost the side of the middle; this puts it back, so c = 0 gives -700.
    if (c < 50.0f) a = -a;
    if (std::fabs(a) >= 100.0) return format(buf, "%+5.0f cnt", a);
    if (std::fabs(a) >= 10.0) return format(buf, "%+5.1f cnt", a);
    format(buf, "%+5.2f cnt", a);
}

int CEngineMORV::_PPQTime(float x, char* buf) {
    int k = toInt(static_cast<double>(x + 0.4f));
    // An index outside the table takes the fallback, not the nearest end, which also keeps the
    // reads below within their arrays.
    if (k < 0 || k >= kPPQCount) k = kPPQFallback;
    // A null buffer is allowed, for a caller that wants only the ticks.
    if (buf) {
        char name[8];
        std::snprintf(name, sizeof name, "%s%s", kPPQBase[k / 3], kPPQSuffix[k % 3]);
        // Padded on the right to seven characters, so a shorter name also overwrites what a longer
        // one left.
        format(buf, "%-7s", name);
    }
    return ppqTicks(k);
}

// The custom wave and the families are tried before the names; from 65 on the text is "n/a".
void CEngineMORV::_OSCWaveText(unsigned n, char* buf) {
    if (n == kCustomWave) return copy(buf, "CUSTOM WAVE");
    for (const WaveFamily& f : kWaveFamilies) {
        // The number within a family counts from 1: wave 33 is RESOPULSE 3.
        if (n >= f.first && n <= f.last) return format(buf, "%s %u", f.prefix, n - f.first + 1);
    }
    const char* name = nameOr(kNamedWaves, n, nullptr);
    // The name is null past the end of the table or at one of its holes.
    copy(buf, name ? name : "n/a");
}

void CEngineMORV::_LFOWaveText(unsigned n, char* buf) { copy(buf, nameOr(kLfoWaves, n, "n/a")); }
void CEngineMORV::_LFOSyncText(unsigned n, char* buf) { copy(buf, nameOr(kLfoSyncs, n, "n/a")); }
// An unknown filter or formant type gives an empty text, where the terrain types give "n/a".
const char* CEngineMORV::filterTypeName(int type) { return nameOr(kFilterTypes, type, ""); }
const char* CEngineMORV::formantTypeName(int type) { return nameOr(kFormantTypes, type, ""); }
const char* CEngineMORV::terrainTypeName(int type) { return nameOr(kTerrainTypes, type, "n/a"); }

// ---------------------------------------------------------------- text rules of the ids

namespace {

// The part fields an oscillator's pitch texts read.
struct OscTextFields {
    // Pointers to members, so that one table serves whichever part is being shown.
    int32_t sPart::*frqTyp;
    float sPart::*pfollow;
    float sPart::*frqC;
    float sPart::*cmF;
    int32_t sPart::*wtbase;  // null for the wavetable oscillators
};
// Indexed by a rule's arg: 0..2 are the oscillators, 3 and 4 the wavetable oscillators. The
// OscWave rule reads wtbase unchecked, so its arg must stay within 0..2.
constexpr OscTextFields kOscTextFields[] = {
    {&sPart::cOSC1_FRQ_TYP, &sPart::cOSC1_PFOLLOW, &sPart::cOSC1_FRQ_C, &sPart::cOSC1_CM_F,
     &sPart::cOSC1_WTBASE},
    {&sPart::cOSC2_FRQ_TYP, &sPart::cOSC2_PFOLLOW, &sPart::cOSC2_FRQ_C, &sPart::cOSC2_CM_F,
     &sPart::cOSC2_WTBASE},
    {&sPart::cOSC3_FRQ_TYP, &sPart::cOSC3_PFOLLOW, &sPart::cOSC3_FRQ_C, &sPart::cOSC3_CM_F,
     &sPart::cOSC3_WTBASE},
    {&sPart::cWT1_FRQ_TYP, &sPart::cWT1_PFOLLOW, &sPart::cWT1_FRQ_C, &sPart::cWT1_CM_F, nullptr},
    {&sPart::cWT2_FRQ_TYP, &sPart::cWT2_PFOLLOW, &sPart::cWT2_FRQ_C, &sPart::cWT2_CM_F, nullptr},
};

constexpr int32_t sPart::*kLfoWaveFields[] = {&sPart::cLFO1_WAVE, &sPart::cLFO2_WAVE, &sPart::cLFO3_WAVE,
                                              &sPart::cLFO4_WAVE};
constexpr int32_t sPart::*kLfoSyncFields[] = {&sPart::cLFO1_SYNC, &sPart::cLFO2_SYNC, &sPart::cLFO3_SYNC,
                                              &sPart::cLFO4_SYNC};

// "note": semitones from the middle with the note name where there is one.
void noteText(float r, char* out) {
    // r = 0.5 gives n = 48, shown as +0 with note 36. Below n = 12 there is no note number, so r =
    // 0 shows just -48.
    const int n = toInt(96.0 * r);
    if (n - 12 >= 0 && n - 12 <= 127) return format(out, "%+d %s", n - 48, morv::noteName(n - 12));
    format(out, "%+d", n - 48);
}

// "time": the logarithmic time scale of the envelope and glide ids.
void timeText(float r, char* out) {
    // The formula would still give about 0.8 ms at r = 0; the tiny value prints as 0.0 ms instead.
    if (r <= 0.0001f) return format(out, "%4.1f ms", 1e-9);
    // Five decades over the range: r = 0.5 gives 0.240 s and r = 1 gives 75.8 s.
    CEngineMORV::_PrintValue(static_cast<float>(std::pow(10.0, 5.0 * r) / 1320.0), CEngineMORV::kUnitTime,
                             out);
}

// The %+5.2f text of a macro-oscillator patch field.
float moscFieldValue(const sMoscPatch& patch, int field) {
    // Any field number without a case, 1 among them, yields the engine number.
    switch (field) {
        case 0:
            return patch.note;
        case 2:
            return patch.timbre;
        case 3:
            return patch.harmonics;
        case 4:
            return patch.morph;
        case 5:
            return patch.decay;
        case 6:
            return patch.lpg_colour;
        case 7:
            return patch.frequency_modulation_amount;
        case 8:
            return patch.morph_modulation_amount;
        case 9:
            return patch.timbre_modulation_amount;
        default:
            return static_cast<float>(patch.engine);
    }
}

}  // namespace

void CEngineMORV::writeOscPitchText(Slots s, int osc, float r, char* out) const {
    const sPart& part = p[s.part];
    const OscTextFields& f = kOscTextFields[osc];
    // The buffer is left untouched here, so the caller must not count on a new text.
    if (part.*f.frqTyp != 0) return;  // ratio mode: the ratio ids show the pitch
    if (part.*f.pfollow > 0.0f) {
        const float v = 96.0f * r - 48.0f;
        // Offset 36 maps the named range onto notes 0..127, the same mapping as in noteText: v = 0
        // is note 36.
        if (v >= -36.0f && v < 92.0f) return format(out, "%+0.1f %s", v, morv::noteName(toInt(v) + 36));
        return format(out, "%+0.1f", v);
    }
    // Without pitch follow the frequency comes from the part's fields, not from r. The master
    // offset is added on the logarithmic scale, before the conversion.
    _PrintValue(CTLParameter::FrqLogToLin(part.*f.frqC + part.cMASTER_FRQ_C), kUnitFrequency, out);
}

void CEngineMORV::writeText(Slots s, int index, char* out) {
    const morv::sSynthParamInfo& info = morv::synthParamInfo(index);
    // The table lookup takes the whole index, the stored value only its low 12 bits.
    const float r = iparam[s.part][index & 0xFFF];
    const sPart& part = p[s.part];
    // Its meaning depends on the rule: an oscillator, filter, LFO or patch field number.
    const int arg = info.arg;
    // Some rules format r, others read the part's own fields, which must be up to date before the
    // text is asked for. There is no default: a rule without a case leaves the buffer as it is.
    switch (info.text) {
        case Rule::Default:
            return format(out, "%-3.1f %%", r * 100.0f);
        case Rule::Pct:
            return format(out, "%3.1f%%", r * 100.0f);
        case Rule::Pct3:
            return format(out, "%5.3f", r * 100.0f);
        case Rule::Bipolar:
            return format(out, "%+5.2f", 2.0f * r - 1.0f);
        case Rule::Phase:
            return format(out, "%6.2f", (r - 0.5f) * 200.0f);
        case Rule::Fm:
            return format(out, "%5.2f", r * 16.0f);
        case Rule::Freq:
            // Ten octaves up from 20 Hz: r = 0.5 gives 640 Hz, and r = 1 gives 20480 Hz, which
            // _PrintValue shows as 20.00 kHz.
            return _PrintValue(std::exp2(10.0f * r) * 20.0f, kUnitFrequency, out);
        case Rule::Time:
            return timeText(r, out);
        case Rule::Note:
            return noteText(r, out);
        case Rule::OscPitch:
            return writeOscPitchText(s, arg, r, out);
        case Rule::OscFine:
            // As for the pitch text, ratio mode leaves the buffer alone.
            if (part.*kOscTextFields[arg].frqTyp != 0) return;
            return _FineTuneText(100.0f * r, out);
        case Rule::Ratio:
            return format(out, "1:%2d", morv::conv::ratioNumber(r));
        case Rule::RatioFine:
            // Taken from the part's field rather than r: 0 gives 1:1.0000 and 0.0625 gives
            // 1:2.0000.
            return format(out, "1:%5.4f", std::exp2(16.0 * (part.*kOscTextFields[arg].cmF)));
        case Rule::MasterFine:
            // Linear, from -50 to 50 cents, unlike the square law of _FineTuneText.
            return format(out, "%-3.0f c", (r - 0.5f) * 100.0f);
        case Rule::BendRange:
            return format(out, "+-%d half", toInt(48.0 * r));
        case Rule::KeySync:
            return copy(out, part.cOSC_KEYSYNC != 0 ? "Sync Phase" : "Free Phase");
        case Rule::OscWave:
            // A negative wave number becomes a huge unsigned one and so reads "n/a".
            return _OSCWaveText(static_cast<unsigned>(part.*kOscTextFields[arg].wtbase), out);
        case Rule::WaveguideCutoff:
            return format(out, "%+5.3f", r * 100.0f);
        case Rule::FineTune:
            return _FineTuneText(100.0f * r, out);
        case Rule::Resonance:
            return format(out, "%+5.3f", r);
        case Rule::Drive:
            // Runs from -10 dB to +30 dB, with 0 dB at r = 0.25.
            return format(out, "%+3.0f dB", 40.0f * r - 10.0f);
        case Rule::FilterType:
            return copy(out, filterTypeName(arg == 0 ? part.cFLT_TYP : part.cFLT2_TYP));
        case Rule::Track:
            return format(out, "%4.2f", 2.0f * r);
        case Rule::FormantLevel:
            return format(out, "%+3.0f dB", 70.0f * r - 50.0f);
        case Rule::FormantDepth:
            return format(out, "%3.2f", r * 100.0f);
        case Rule::FormantType:
            return copy(out, formantTypeName(part.cFF_TYP));
        case Rule::TerrainType:
            return copy(out, terrainTypeName(arg == 0 ? part.cTERRAIN_FLT1 : part.cTERRAIN_FLT2));
        case Rule::Volume:
            // The bottom of the range has a text of its own, since the formula would stop at -40
            // dB there.
            if (r < 0.0001f) return copy(out, "-100 dB");
            return format(out, "%+3d dB", toInt(80.0 * r - 40.0));
        case Rule::Pan:
            // Rounding down makes the range -64 to +63, with r = 0.5 at +0.
            return format(out, "%+2.0f", std::floor((r - 0.5f) * 127.0f));
        case Rule::Overdrive:
            if (r < 0.0001f) return copy(out, "Off");
            return format(out, "%+3d dB", toInt(64.0 * r));
        case Rule::SineRaster:
            return format(out, "1:%d", part.cOSC808_PRASTER + 1);
        case Rule::LfoWave:
            return _LFOWaveText(static_cast<unsigned>(part.*kLfoWaveFields[arg]), out);
        case Rule::LfoRate: {
            const int mode = part.*kLfoSyncFields[arg];
            // In the modes named "Tempo" and "MIDI R" the rate is a note length: 23 * r spans the
            // indexes 0..23 of _PPQTime, whose tick count is not needed here.
            if (mode == 1 || mode == 4) {
                _PPQTime(23.0f * r, out);
                return;
            }
            // The pitch scale's conversion divided by 32.
            return format(out, "%5.2f Hz", CTLParameter::FrqLogToLin(r) * 0.03125f);
        }
        case Rule::LfoSync:
            return _LFOSyncText(static_cast<unsigned>(part.*kLfoSyncFields[arg]), out);
        case Rule::EnvelopeTimes:
            return format(out, "%+5.2f", 2.0f * part.cEG_TIME);
        case Rule::VoiceMode:
            return copy(out, part.cPROG_VOICES > 1 ? "POLY" : "MONO");
        case Rule::Unison:
            return format(out, "%1d X", part.cMONOPHONIC);
        case Rule::UnisonSpread:
            return format(out, "%5.3f", part.cMONOSPREAD * 12.0f * 16.0f);
        case Rule::MoscField:
            return format(out, "%+5.2f", moscFieldValue(mosc_patch[s.part], arg));
        case Rule::MoscEngine:
            return format(out, "%s", _moscEngineName(mosc_patch[s.part].engine));
        case Rule::MoscSource:
            // The stored value is itself a list index here, not a fraction of a range.
            return copy(out, _matrixSourceName(toInt(r)));
        case Rule::ModuleInput:
            return copy(out, _moduleInputName(toInt(r)));
        case Rule::MatrixAmount:
            // The matrix amounts start at id 2500, so id 2503 passes 3.
            return _matrixAmountText(s, (index & 0xFFF) - 2500, r, out);
        case Rule::MatrixSource:
            return copy(out, _matrixSourceName(toInt(r)));
    }
}
