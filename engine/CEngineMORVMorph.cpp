// The morph renderer of timbral mode 3: each pair (timbre A on voice a, timbre B on voice
// a + 1) is rendered as one voice whose tables, inputs and filter types are crossfaded by the
// wheel position w, and whose output goes to both parts' buffers by equal power, so that the
// pair keeps its loudness while it moves from one timbre to the other.
//
// The modules run on the A voice's audio record; outputs that an input of either timbre may
// select are mirrored into the B voice's record. The B voice's own oscillator phases stand
// still. A voice outside a pair renders alone through the plain voice path.
//
// Render thread only: no allocation, no lock.
#include <cmath>
#include <cstring>

#include "engine/CEngineMORV.h"
#include "engine/ModuleMuteBits.h"
#include "engine/VoiceStepMath.h"

namespace {

using morv::voice::addWrap;
using morv::voice::fmOffset;
using morv::voice::kPhaseMask;
using morv::voice::readTable;

using namespace morv::mod;

constexpr int kFrames = 32;
// Oscilloscope slots of the synth's output.
constexpr int kScopeOutL = 22;
constexpr int kScopeOutR = 23;
constexpr int kSilentAbove = 100;  // a mute counter above this is a silent voice
// A pair whose left and right energy stays below this is quiet (about -80 dB).
constexpr float kSilence = 1e-8f;

inline float lerp(float a, float b, float w) {
    return (1.0f - w) * a + w * b;
}

// The blend of two oscillator tables at a phase; with one table missing the other plays.
struct TablePair {
    const float* a;
    const float* b;
    float w;
    float operator()(uint32_t r) const {
        if (!b) return readTable(a, r);
        if (!a) return readTable(b, r);
        return lerp(readTable(a, r), readTable(b, r), w);
    }
    bool empty() const { return !a && !b; }
};

}  // namespace

// ---------------------------------------------------------------- block

void CEngineMORV::processMorphMORV(float** out, float w) {
    _controlTick();
    _beginBlockTables();
    std::memset(faLROut, 0, sizeof faLROut);
    if (!(w > 0.0f)) w = 0.0f;  // also NaN
    if (w > 1.0f) w = 1.0f;
    // The position glides across the block from where the last one left it: stepped once a
    // block, a quick move of the wheel is heard as a buzz at the block rate.
    const float from = m_morphFrom >= 0.0f ? m_morphFrom : w;
    m_morphFrom = w;

    // The voice count may change while we render (another thread sets it): read it per voice.
    for (int v = 0; v < m_iMaxNumVoices && v < kVoices; ++v) {
        if (iVSVoiceMuteCounter[v] > kSilentAbove) continue;
        // A pair's first block starts where the wheel is: it has nothing to glide on from.
        const bool starts = vi[v].cFIRST_I != 0;
        vi[v].cFIRST_I = 0;
        const int b = morphPartner(v);
        if (b >= 0) {
            _renderMorphPair(v, b, starts ? w : from, w);
        } else if (morphOwner(v) < 0) {
            _renderVoice(v);
        }
    }
    _finishBlock(out, true);
}

void CEngineMORV::_renderMorphPair(int a, int b, float from, float to) {
    const int partA = vi[a].cTIMBRE & 3;
    const int partB = vi[b].cTIMBRE & 3;
    const int flagsA = p[partA].cMUTEMODUL;
    const int flagsB = p[partB].cMUTEMODUL;
    const int both = flagsA & flagsB;  // modules neither timbre uses
    sVoiceII& A = vii[a];
    sVoiceII& B = vii[b];
    // The displays follow the pair whichever of its timbres is edited.
    const bool followed = a == m_iLastVoice || b == m_iLastVoice;

    const float glide = to - from;  // 0 for a resting wheel: then every sample reads `from` exactly
    for (int j = 1; j <= kFrames; ++j) {
        if (followed) _scopeTimeBase();
        if (iVSVoiceMuteCounter[a] > kSilentAbove) break;
        const float w = j == kFrames ? to : from + glide * (static_cast<float>(j) * (1.0f / kFrames));

        _MorphENVELOPES(a);
        _MorphENVELOPES(b);

        float terrainA = 0.0f;
        float terrainB = 0.0f;
        if (!(flagsA & kMuteTerrain)) {
            _MorphTERRAIN(a);
            terrainA = A.cTERRAIN_OUT;
        }
        if (!(flagsB & kMuteTerrain)) {
            _MorphTERRAIN(b);
            terrainB = B.cTERRAIN_OUT;
        }
        A.cTERRAIN_OUT = lerp(terrainA, terrainB, w);
        B.cTERRAIN_OUT = terrainB;

        if (!(both & kMuteOSC1)) _MorphOSC1(a, b, w);
        if (!(both & kMuteOSC2)) _MorphOSC2(a, b, w);
        if (!(both & kMuteOSC3)) _MorphOSC3(a, b, w);
        if (!(both & kMuteWTOSC1)) _MorphWTOSC1(a, b, w);
        if (!(both & kMuteWTOSC2)) _MorphWTOSC2(a, b, w);

        // A side that does not use the spectral oscillator adds silence, not a stale value.
        for (sVoiceII* r : {&A, &B}) r->cOSC808_OUT = r->cOSC808_A_OUT = r->cOSC808_B_OUT = 0.0f;
        if (!(flagsA & kMuteMultiOsc)) _MorphMULTIOSC(a);
        if (!(flagsB & kMuteMultiOsc)) _MorphMULTIOSC(b);
        A.cOSC808_OUT = B.cOSC808_OUT = lerp(A.cOSC808_OUT, B.cOSC808_OUT, w);
        A.cOSC808_A_OUT = B.cOSC808_A_OUT = lerp(A.cOSC808_A_OUT, B.cOSC808_A_OUT, w);
        A.cOSC808_B_OUT = B.cOSC808_B_OUT = lerp(A.cOSC808_B_OUT, B.cOSC808_B_OUT, w);
        if (followed && (flagsA & kMuteMultiOsc) && (flagsA & kMuteOSC1)) oscSync = true;

        if (!(both & kMuteTR808)) {
            _TR808(a);
            B.cTR808_OUT = A.cTR808_OUT;
        }
        if (!(both & kMuteRM)) _MorphRM(a, b, w);
        _NOISE(a);
        B.cPINKNOISE_OUT = A.cPINKNOISE_OUT;
        B.cNOISE_OUT = A.cNOISE_OUT;
        _MorphMIX(a, b, w);
        if (!(both & kMuteShaper)) {
            _MorphSHAPER(a, b, w);
            B.cWS1_OUT = A.cWS1_OUT;
        }
        if (!(both & kMuteWaveguide)) _MorphWG(a, w);

        // Filters: one filter when both timbres use the same type, two crossfaded when they
        // differ, and only the using side's when one timbre leaves it out. The input is
        // always formed from the A voice's fields, which hold every module's output.
        const sPart& pa = p[partA];
        const sPart& pb = p[partB];
        const auto input = [&](int inA, int inB) { return lerp(A.slot(inA), A.slot(inB), w); };
        const auto crossfade = [&](int bit, int typeA, int typeB, float x, auto run, float sVoiceII::*out) {
            const bool useA = !(flagsA & bit);
            const bool useB = !(flagsB & bit);
            if (useA && useB) {
                run(a, partA, x);
                if (typeA != typeB) {
                    run(b, partB, x);
                    A.*out = lerp(A.*out, B.*out, w);
                }
                B.*out = A.*out;
            } else if (useA) {
                run(a, partA, x);
                B.*out = A.*out;
            } else if (useB) {
                run(b, partB, x);
                A.*out = B.*out;
            }
        };
        crossfade(
            kMuteFilter1, pa.cFLT_TYP, pb.cFLT_TYP, input(pa.cFLT_INP, pb.cFLT_INP),
            [this](int v, int k, float x) { _MorphFILTER1(v, k, x); }, &sVoiceII::cFLT_OUT);
        crossfade(
            kMuteFilter2, pa.cFLT2_TYP, pb.cFLT2_TYP, input(pa.cFLT2_INP, pb.cFLT2_INP),
            [this](int v, int k, float x) { _MorphFILTER2(v, k, x); }, &sVoiceII::cFLT2_OUT);
        A.cFLT12_OUT = B.cFLT12_OUT = A.cFLT_OUT + A.cFLT2_OUT;
        crossfade(
            kMuteFormant, pa.cFF_TYP, pb.cFF_TYP, input(pa.cFF_INP, pb.cFF_INP),
            [this](int v, int k, float x) { _MorphFORMANT(v, k, x); }, &sVoiceII::cFF_OUT);

        _MorphAMP(a, b, w, j);
        iVSVoiceMuteCounter[b] = iVSVoiceMuteCounter[a];
        if (followed) {
            const int i = (j - 1) & (kFrames - 1);
            _scopeCapture(kScopeOutL, outputBuffer[0][i]);
            _scopeCapture(kScopeOutR, outputBuffer[1][i]);
            if (nextBucket) _scopeFrameAdvance();
        }
    }
}

// ---------------------------------------------------------------- oscillators

void CEngineMORV::_MorphOSC1(int a, int b, float w) {
    sVoiceII& A = vii[a];
    const TablePair read{A.cOSC1_WT, vii[b].cOSC1_WT, w};
    if (read.empty()) return;
    const sPart& pa = p[vi[a].cTIMBRE & 3];
    const bool difference = pa.cOSC1_PMTYPS != 0;
    const morv::voice::Osc1 o{A.cOSC1_FRQ_II, A.cOSC1_FRQ_D, A.cOSC1_PHASE, A.cOSC1_PM_II, A.cOSC1_PM_D};
    // The displays follow the pair whichever of its timbres is edited.
    const bool followed = a == m_iLastVoice || b == m_iLastVoice;

    if (pa.cOSC1_X6MODE == 0) {
        A.cOSC1_OUT = morv::voice::runOsc1(o, read, difference, [&](uint32_t n, int32_t inc) {
            // Each timbre's slaves follow its own sync settings; the B side scales by the B
            // voice's own increment.
            _syncSlaves(a, n, inc);
            _syncSlaves(b, n, vii[b].cOSC1_FRQ_II);
            if (followed) oscSync = true;
        });
    } else {
        // Six-fold mode syncs no slaves, as in the single voice.
        int32_t* const phase[6] = {&A.cOSC1_PHASE1, &A.cOSC1_PHASE2, &A.cOSC1_PHASE3,
                                   &A.cOSC1_PHASE4, &A.cOSC1_PHASE5, &A.cOSC1_PHASE6};
        const int32_t detune[6] = {A.cOSC1_DETUNE1, A.cOSC1_DETUNE2, A.cOSC1_DETUNE3,
                                   A.cOSC1_DETUNE4, A.cOSC1_DETUNE5, A.cOSC1_DETUNE6};
        A.cOSC1_OUT = morv::voice::runOsc1SixFold(o, phase, detune, read, difference, [&] {
            if (followed) oscSync = true;
        });
    }
    vii[b].cOSC1_OUT = A.cOSC1_OUT;
}

void CEngineMORV::_MorphOSC2(int a, int b, float w) {
    sVoiceII& A = vii[a];
    const TablePair read{A.cOSC2_WT, vii[b].cOSC2_WT, w};
    if (read.empty()) return;
    const sPart& pa = p[vi[a].cTIMBRE & 3];
    const sPart& pb = p[vi[b].cTIMBRE & 3];
    const bool fm = pa.cOSC2_FM_INP != 0;
    const float fmInput = fm ? lerp(A.slot(pa.cOSC2_FM_INP), A.slot(pb.cOSC2_FM_INP), w) : 0.0f;
    A.cOSC2_OUT = morv::voice::runTableOsc({A.cOSC2_FRQ_II, A.cOSC2_FRQ_D, A.cOSC2_PM_II, A.cOSC2_PM_D,
                                            A.cOSC2_FMA_II, A.cOSC2_FMA_D, A.cOSC2_PHASE},
                                           read, fm, fmInput, pa.cOSC2_PMTYPS != 0);
    vii[b].cOSC2_OUT = A.cOSC2_OUT;
}

void CEngineMORV::_MorphOSC3(int a, int b, float w) {
    sVoiceII& A = vii[a];
    const TablePair read{A.cOSC3_WT, vii[b].cOSC3_WT, w};
    if (read.empty()) return;
    const sPart& pa = p[vi[a].cTIMBRE & 3];
    const sPart& pb = p[vi[b].cTIMBRE & 3];
    const bool fm = pa.cOSC3_FM_INP != 0;
    const float fmInput = fm ? lerp(A.slot(pa.cOSC3_FM_INP), A.slot(pb.cOSC3_FM_INP), w) : 0.0f;
    A.cOSC3_OUT = morv::voice::runTableOsc({A.cOSC3_FRQ_II, A.cOSC3_FRQ_D, A.cOSC3_PM_II, A.cOSC3_PM_D,
                                            A.cOSC3_FMA_II, A.cOSC3_FMA_D, A.cOSC3_PHASE},
                                           read, fm, fmInput, pa.cOSC3_PMTYPS != 0);
    vii[b].cOSC3_OUT = A.cOSC3_OUT;
}

void CEngineMORV::_MorphWTOSC1(int a, int b, float w) {
    _morphWavetableOsc(a, b, w, 0);
}

void CEngineMORV::_MorphWTOSC2(int a, int b, float w) {
    _morphWavetableOsc(a, b, w, 1);
}

void CEngineMORV::_morphWavetableOsc(int a, int b, float w, int osc) {
    sVoiceII& A = vii[a];
    sVoiceII& B = vii[b];
    const int ka = vi[a].cTIMBRE & 3;
    const int kb = vi[b].cTIMBRE & 3;
    const sPart& pa = p[ka];
    const sPart& pb = p[kb];
    const bool first = osc == 0;
    int32_t& frq = first ? A.cWT1_FRQ_II : A.cWT2_FRQ_II;
    int32_t& phase = first ? A.cWT1_PHASE : A.cWT2_PHASE;
    int32_t& pm = first ? A.cWT1_PM_II : A.cWT2_PM_II;
    float& fma = first ? A.cWT1_FMA_II : A.cWT2_FMA_II;
    const int fmA = first ? pa.cWT1_FM_INP : pa.cWT2_FM_INP;
    const int fmB = first ? pb.cWT1_FM_INP : pb.cWT2_FM_INP;

    frq = addWrap(frq, first ? A.cWT1_FRQ_D : A.cWT2_FRQ_D);
    const uint32_t inc = static_cast<uint32_t>(frq);
    const uint32_t s = inc + static_cast<uint32_t>(phase);
    phase = static_cast<int32_t>(s & kPhaseMask);
    uint32_t r = static_cast<uint32_t>(phase);
    if (fmA != 0) {
        r = (s + fmOffset(fma, lerp(A.slot(fmA), A.slot(fmB), w))) & kPhaseMask;
        fma += first ? A.cWT1_FMA_D : A.cWT2_FMA_D;
    }
    // Each timbre moves through its own wavetable at its own position.
    float& posA = first ? A.cWT1_POS_II : A.cWT2_POS_II;
    float& posB = first ? B.cWT1_POS_II : B.cWT2_POS_II;
    posA += first ? A.cWT1_POS_D : A.cWT2_POS_D;
    posB += first ? B.cWT1_POS_D : B.cWT2_POS_D;

    CWavetable& tableA = wavetable[osc][ka];
    CWavetable& tableB = wavetable[osc][kb];
    const auto sample = [&](uint32_t at) {
        return lerp(tableA.getInterpolatedSample(inc, at, posA, false),
                    tableB.getInterpolatedSample(inc, at, posB, false), w);
    };
    float y = sample(r);
    if ((first ? pa.cWT1_PMTYPS : pa.cWT2_PMTYPS) != 0) {
        y -= sample((r + static_cast<uint32_t>(pm)) & kPhaseMask);
        pm = addWrap(pm, first ? A.cWT1_PM_D : A.cWT2_PM_D);
    }
    (first ? A.cWT1_OUT : A.cWT2_OUT) = y;
    (first ? B.cWT1_OUT : B.cWT2_OUT) = y;
}

// ---------------------------------------------------------------- ring modulator, mixer, shaper

void CEngineMORV::_MorphRM(int a, int b, float w) {
    sVoiceII& A = vii[a];
    const sPart& pa = p[vi[a].cTIMBRE & 3];
    const sPart& pb = p[vi[b].cTIMBRE & 3];
    const float x = lerp(A.slot(pa.cRM_1_INP), A.slot(pb.cRM_1_INP), w);
    const float y = lerp(A.slot(pa.cRM_2_INP), A.slot(pb.cRM_2_INP), w);
    A.cRM_OUT = _ringModulate(a, x, y, pa.cRM_MODE != 0);
    vii[b].cRM_OUT = A.cRM_OUT;
}

void CEngineMORV::_MorphMIX(int a, int b, float w) {
    sVoiceII& A = vii[a];
    sVoiceII& B = vii[b];
    const sPart& pa = p[vi[a].cTIMBRE & 3];
    const sPart& pb = p[vi[b].cTIMBRE & 3];
    const float in[5] = {
        lerp(A.slot(pa.cMIX_1_INP), A.slot(pb.cMIX_1_INP), w),
        lerp(A.slot(pa.cMIX_2_INP), A.slot(pb.cMIX_2_INP), w),
        lerp(A.slot(pa.cMIX_3_INP), A.slot(pb.cMIX_3_INP), w),
        lerp(A.slot(pa.cMIX_4_INP), A.slot(pb.cMIX_4_INP), w),
        lerp(A.slot(pa.cMIX_5_INP), A.slot(pb.cMIX_5_INP), w),
    };
    _mixInputs(a, in);
    B.cMIX_OUT = A.cMIX_OUT;
    B.cMIX13_OUT = A.cMIX13_OUT;
    B.cMIX45_OUT = A.cMIX45_OUT;
    B.cMIX_OUT_LP = A.cMIX_OUT_LP;
    B.cMIX_OUT_HP = A.cMIX_OUT_HP;
}

void CEngineMORV::_MorphSHAPER(int a, int b, float w) {
    sVoiceII& A = vii[a];
    const int ka = vi[a].cTIMBRE & 3;
    const int kb = vi[b].cTIMBRE & 3;
    const float level = (A.cWS_LEVEL_II += A.cWS_LEVEL_D);
    const float x = 4.0f * level * lerp(A.slot(p[ka].cWS1_INP), A.slot(p[kb].cWS1_INP), w);
    _shapeOversampled(a, x, 0.0f, m_block.shaper[ka], m_block.shaper[kb], w);
}

// ---------------------------------------------------------------- waveguide, filters, amplifier

void CEngineMORV::_MorphWG(int a, float w) {
    const int b = a + 1;
    if (b >= kVoices) return;
    const sVoiceII& A = vii[a];
    const sPart& pa = p[vi[a].cTIMBRE & 3];
    const sPart& pb = p[vi[b].cTIMBRE & 3];
    const bool ownOutput = pa.cWG_2_INP == VII::cWG_OUT || pb.cWG_2_INP == VII::cWG_OUT;
    _waveguideStep(a, lerp(A.slot(pa.cWG_1_INP), A.slot(pb.cWG_1_INP), w), pa.cWG_DAMPER != 0, ownOutput,
                   lerp(A.slot(pa.cWG_2_INP), A.slot(pb.cWG_2_INP), w), pa.cWG_3X != 0 || pb.cWG_3X != 0);
}

void CEngineMORV::_MorphFILTER1(int voice, int part, float input) {
    _filter1Step(voice, p[part & 3], input, true);
}

void CEngineMORV::_MorphFILTER2(int voice, int part, float input) {
    _filter2Step(voice, p[part & 3], input, true);
}

void CEngineMORV::_MorphFORMANT(int voice, int part, float input) {
    _formantStep(voice, p[part & 3].cFF_TYP, input);
}

void CEngineMORV::_MorphAMP(int a, int b, float w, int j) {
    sVoiceII& A = vii[a];
    const int ka = vi[a].cTIMBRE & 3;
    const int kb = vi[b].cTIMBRE & 3;
    const sPart& pa = p[ka];
    const sPart& pb = p[kb];

    // DC blocker on the amplifier input (the input fields stay as the modules left them).
    const float x1 = lerp(A.slot(pa.cAMP_INP), A.slot(pb.cAMP_INP), w);
    const float z = 0.998f * A.cAC_Z1 + 0.002f * (x1 + 1e-12f);
    A.cAC_Z1 = z;
    const float x2 = lerp(A.slot(pa.cCROSS_INP), A.slot(pb.cCROSS_INP), w);

    const float xf = (A.cCROSSFADE_II += A.cCROSSFADE_D);
    const float vol = (A.cAMP_VOL_II += A.cAMP_VOL_D);
    const float pl = (A.cAMP_PAN_L_II += A.cAMP_PAN_L_D);
    const float pr = (A.cAMP_PAN_R_II += A.cAMP_PAN_R_D);
    const float od = (A.cAMP_OVERDRIVE_II += A.cAMP_OVERDRIVE_D);
    const float x = _overdrive((1.0f - xf) * (x1 - z) + xf * x2, od);

    const float left = pl * vol * x;
    const float right = pr * vol * x;
    // Equal power: each part at sqrt of its weight, so the sum keeps its loudness.
    const float gainA = std::sqrt(1.0f - w);
    const float gainB = std::sqrt(w);
    const int i = (j - 1) & (kFrames - 1);
    faLROut[ka][0][i] += gainA * (vol * A.slot(pa.cAMP_L_INP) + left);
    faLROut[ka][1][i] += gainA * (vol * A.slot(pa.cAMP_R_INP) + right);
    faLROut[kb][0][i] += gainB * (vol * A.slot(pb.cAMP_L_INP) + left);
    faLROut[kb][1][i] += gainB * (vol * A.slot(pb.cAMP_R_INP) + right);

    // As for a single voice, the energy of both channels decides.
    int& counter = iVSVoiceMuteCounter[a];
    if (left * left + right * right > kSilence) {
        counter = 0;
    } else if (counter <= kSilentAbove && vi[a].cKB_GATE_I == 0) {
        counter += 1;
    }
}
