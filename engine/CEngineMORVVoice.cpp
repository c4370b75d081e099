// The synth's voice path: the per-block render (control tick, every sounding voice sample by
// sample through its module chain, the parts' output stages and effect hosts, the sum of the
// parts), the silence life cycle of a voice, the amplifier and envelope steps, and the display
// taps that the oscilloscope and the spectrum view read.
#include <cmath>
#include <cstring>

#include "engine/CEngineMORV.h"
#include "engine/CTLParameter.h"
#include "engine/FloatToInt.h"
#include "engine/ModuleMuteBits.h"
#include "engine/VoiceInputs.h"

namespace {

using namespace morv::mod;

constexpr int kFrames = 32;
// A voice whose left and right energy stays below this is quiet (about -80 dB).
constexpr float kSilence = 1e-8f;
// Oscilloscope slots of the edited part's output.
constexpr int kScopeOutL = 22;
constexpr int kScopeOutR = 23;

// The amplifier's drive stage: above a drive of 1024 the signal runs through the output
// limiter's 4096-pair curve, below it passes as it is. Inline in the amplifier's step, which
// runs every sample of every voice and would otherwise save and restore its registers around
// a call.
inline float overdriven(const float* curve, float x, float od) {
    if (!(od > 1024.0f)) return x;
    const int pair = morv::truncToIndex(x * od, -2048, 2047) + 2048;
    return 1.5f * x * od * curve[2 * pair] + curve[2 * pair + 1];
}

}  // namespace

// ---------------------------------------------------------------- block

void CEngineMORV::process(float** out) {
    if (timbralMode == 3) {
        m_pMODWHEEL[0].modtick();
        processMorphMORV(out, _morphPosition());
        return;
    }
    processMORV(out);
}

void CEngineMORV::processMORV(float** out) {
    _controlTick();
    _renderBlock(out);
}

void CEngineMORV::_renderBlock(float** out) {
    _beginBlockTables();
    std::memset(faLROut, 0, sizeof faLROut);

    // The voice count may change while we render (another thread sets it): read it per voice.
    for (int v = 0; v < m_iMaxNumVoices && v < kVoices; ++v) {
        if (iVSVoiceMuteCounter[v] > 100) continue;
        _renderVoice(v);
        vi[v].cFIRST_I = 0;
    }
    _finishBlock(out, false);
}

void CEngineMORV::_finishBlock(float** out, bool showAllParts) {
    // Every part runs, sounding or not, so that delays and reverbs ring out.
    for (int k = 0; k < kParts; ++k) {
        float* buffers[2] = {faLROut[k][0], faLROut[k][1]};
        analogStage[k].oversample = false;
        if (p[k].cAMP_LIMITER != 0) analogStage[k].processBlock(buffers, kFrames);
        _processEffectHost(k, buffers, kFrames);
    }

    const int edited = (rrprog + currentTimbre) & 3;
    float* spectrum = fftBuffer.load(std::memory_order_acquire);
    for (int i = 0; i < kFrames; ++i) {
        out[0][i] = faLROut[0][0][i] + faLROut[1][0][i] + faLROut[2][0][i] + faLROut[3][0][i];
        out[1][i] = faLROut[0][1][i] + faLROut[1][1][i] + faLROut[2][1][i] + faLROut[3][1][i];
        // A morphed pair sounds in two parts at once: its displays show the sum.
        outputBuffer[0][i] = showAllParts ? out[0][i] : faLROut[edited][0][i];
        outputBuffer[1][i] = showAllParts ? out[1][i] : faLROut[edited][1][i];
        if (spectrum) _spectrumTap(outputBuffer[0][i] + outputBuffer[1][i]);
    }
}

void CEngineMORV::_beginBlockTables() {
    m_block.filterLimiter = ::TLShapes.FilterLimiter;
    m_block.outputLimiter = ::TLShapes.OutputLimiter;
    m_block.lp6dBA = TLParameter.table(CTLParameter::Table::LP6dBCutoffToA);
    m_block.lp6dBB = TLParameter.table(CTLParameter::Table::LP6dBCutoffToB);
    m_block.reson24cc = TLParameter.table(CTLParameter::Table::CutoffToReson24cc);
    m_block.reson18cc = TLParameter.table(CTLParameter::Table::CutoffToReson18cc);
    for (int k = 0; k < kParts; ++k) {
        // The fixed curves never move; the editable one is republished by every rebuild, so
        // the part's stored pointer to it may be stale.
        const float* curve = p[k].cWS1_SHBASE_PTR;
        if (curve && m_iShaperRow[k] == 0) curve = partTables[k].TLShapes.customShape();
        m_block.shaper[k] = curve;
        m_block.inputs[k] = morv::voice::Inputs::of(p[k]);
    }
}

// Flattened: the envelope and amplifier steps of this file run inline in the sample loop.
[[gnu::flatten]] void CEngineMORV::_renderVoice(int v) {
    sVoiceII& w = vii[v];
    const sPart& part = p[vi[v].cTIMBRE & 3];
    const int flags = part.cMUTEMODUL;
    // The part's input indexes as checked when the block began.
    const morv::voice::Inputs inputs = m_block.inputs[vi[v].cTIMBRE & 3];
    const morv::voice::Inputs* in = &inputs;
    float mixed[kFrames];
    int rendered = 0;

    for (int j = 1; j <= kFrames; ++j) {
        if (v == m_iLastVoice) _scopeTimeBase();
        if (iVSVoiceMuteCounter[v] > 100) break;

        _ENVELOPES(v);
        if (!(flags & kMuteTerrain)) _TERRAIN(v);
        if (!(flags & kMuteOSC1)) _OSC1(v);
        if (!(flags & kMuteOSC2)) _OSC2(v, in);
        if (!(flags & kMuteOSC3)) _OSC3(v, in);
        if (!(flags & kMuteWTOSC1)) _WTOSC1(v, in);
        if (!(flags & kMuteWTOSC2)) _WTOSC2(v, in);
        if (!(flags & kMuteMultiOsc)) {
            _MULTIOSC(v);
        } else if (flags & kMuteOSC1) {
            oscSync = true;  // nothing restarts the scope's waveform: frames end on length alone
        }
        if (!(flags & kMuteTR808)) _TR808(v);
        if (!(flags & kMuteRM)) _RM(v, in);
        _NOISE(v);
        _MIX(v, in);
        mixed[j - 1] = w.cMIX_OUT;
        if (!(flags & kMuteShaper)) _SHAPER(v, in);
        if (!(flags & kMuteWaveguide)) _WGMorv3(v, in);
        if (!(flags & kMuteFilter1)) _FILTER1(v, in);
        if (!(flags & kMuteFilter2)) _FILTER2(v, in);
        w.cFLT12_OUT = w.cFLT_OUT + w.cFLT2_OUT;
        if (!(flags & kMuteFormant)) _FORMANT(v, in);

        // DC blocker on the amplifier input, written back into the selected field.
        const float x = morv::voice::input(w, in->amp) + w.cZERO_OUT;
        const float z = 0.998f * w.cAC_Z1 + 0.002f * (x + 1e-12f);
        w.cAC_Z1 = z;
        morv::setSlotAt(w, in->ampWrite, x - z);

        _AMP(v, j, in);
        if (v == m_iLastVoice && nextBucket) _scopeFrameAdvance();
        rendered = j;
    }

    // The mixer's tilted copies (a -11 dB shelf above 500 Hz, doubled; a +8.5 dB shelf above
    // 2 kHz, halved) over the samples rendered, when nothing needed them sample by sample.
    if (inputs.tiltRead || rendered == 0) return;
    float darker = 0.0f, brighter = 0.0f;
    CBiQuad::tickPair(lowpass[v], highpass[v], mixed, rendered, darker, brighter);
    w.cMIX_OUT_LP = 2.0f * darker;
    w.cMIX_OUT_HP = 0.5f * brighter;
}

// ---------------------------------------------------------------- envelopes and amplifier

// The twelve modulation sources lie side by side in the record, their increments right after
// them: stepped four at a time (plain float adds, the same sums as one by one).
constexpr int kModSources = 12;
using Float4 = float __attribute__((vector_size(16)));
static_assert(VII::cLFO4_OUT == VII::cMEG1_OUT + kModSources - 1 && VII::cMEG1_D == VII::cMEG1_OUT + kModSources &&
                  VII::cLFO4_D == VII::cMEG1_D + kModSources - 1,
              "the modulation sources and their increments form two rows");

void CEngineMORV::_ENVELOPES(int v) {
    sVoiceII& w = vii[v];
    unsigned char* const row = reinterpret_cast<unsigned char*>(&w) + VII::cMEG1_OUT * sizeof(float);
    for (int k = 0; k < kModSources; k += 4) {
        Float4 value, step;
        std::memcpy(&value, row + k * sizeof(float), sizeof value);
        std::memcpy(&step, row + (kModSources + k) * sizeof(float), sizeof step);
        value += step;
        std::memcpy(row + k * sizeof(float), &value, sizeof value);
    }
}

void CEngineMORV::_AMP(int v, int j, const morv::voice::Inputs* in) {
    sVoiceII& w = vii[v];
    const int k = vi[v].cTIMBRE & 3;
    const sPart& part = p[k];
    const float xf = (w.cCROSSFADE_II += w.cCROSSFADE_D);
    const float vol = (w.cAMP_VOL_II += w.cAMP_VOL_D);
    const float pl = (w.cAMP_PAN_L_II += w.cAMP_PAN_L_D);
    const float pr = (w.cAMP_PAN_R_II += w.cAMP_PAN_R_D);
    const float od = (w.cAMP_OVERDRIVE_II += w.cAMP_OVERDRIVE_D);

    using morv::voice::input;
    const float a = in ? input(w, in->amp) : w.slot(part.cAMP_INP);
    const float b = in ? input(w, in->cross) : w.slot(part.cCROSS_INP);
    const float directL = in ? input(w, in->directLeft) : w.slot(part.cAMP_L_INP);
    const float directR = in ? input(w, in->directRight) : w.slot(part.cAMP_R_INP);
    const float x = overdriven(m_block.outputLimiter, (1.0f - xf) * a + xf * b, od);
    const float left = pl * vol * x + vol * directL;
    const float right = pr * vol * x + vol * directR;
    const int i = (j - 1) & (kFrames - 1);
    faLROut[k][0][i] += left;
    faLROut[k][1][i] += right;

    // The energy of both channels decides: a loud voice in anti-phase between left and right
    // (left + right near 0) still sounds.
    int& counter = iVSVoiceMuteCounter[v];
    if (left * left + right * right > kSilence) {
        counter = 0;
    } else if (counter <= 100 && vi[v].cKB_GATE_I == 0) {
        counter += 1;
    }

    if (v == m_iLastVoice) {
        _scopeCapture(kScopeOutL, outputBuffer[0][i]);
        _scopeCapture(kScopeOutR, outputBuffer[1][i]);
    }
}

float CEngineMORV::_overdrive(float x, float od) const {
    return overdriven(m_block.outputLimiter, x, od);
}

// ---------------------------------------------------------------- display taps

void CEngineMORV::_scopeTimeBase() {
    oscSync = false;
    // The view sets the bucket width; before it has (or with a width that is no width) a
    // bucket is one sample, so the capture never divides by zero.
    const float delta = oscXDelta;
    const float width = (delta > 0.0f && std::isfinite(delta)) ? delta : 1.0f;
    if (oscSampletick < static_cast<float>(oscSampletickInt)) {
        nextBucket = true;
        fractionalBucket = oscSampletick - static_cast<float>(oscSampletickInt);
        oscSampletick += width;
        m_fBucketWidth = width;
    } else {
        oscSampletickInt += 1;
        nextBucket = false;
    }
}

void CEngineMORV::_scopeCloseBucket(int slot, float value) {
    const int frame = (readBufferNo + 1) & 1;
    const int bucket = moduleOutBufferTick;
    if (bucket >= 0 && bucket < kScopeBuckets) {
        moduleOutBuffer[frame][slot][bucket] =
            (fractionalBucket * value + moduleOutBucket[slot]) / m_fBucketWidth;
    }
    moduleOutBucket[slot] = (1.0f - fractionalBucket) * value;
}

void CEngineMORV::_scopeFrameAdvance() {
    // A view may ask for a longer frame than the buffers hold: the frame ends at their end.
    int length = oscXSamples;
    length = length < 1 ? 1 : (length > kScopeBuckets ? kScopeBuckets : length);
    const int previous = moduleOutBufferTick;
    moduleOutBufferTick += 1;
    if (moduleOutBufferTick < length) {
        moduleOutTick += 1;
        return;
    }
    if (oscSync) {
        // The frame is complete at a restart of the waveform: the display takes it.
        totalRetraceTicks = moduleOutTick;
        moduleOutBufferTick = 0;
        oscSampletick = 0.0f;
        oscSampletickInt = 0;
        moduleOutTick = 0;
        readBufferNo = (readBufferNo + 1) & 1;
        oscSync = false;
        m_iLastVoice = m_iNewVoice;
    } else {
        // Wait for the restart on the last bucket.
        moduleOutBufferTick = previous < kScopeBuckets ? previous : kScopeBuckets - 1;
        moduleOutTick += 1;
    }
}

void CEngineMORV::_spectrumTap(float sample) {
    if (fftBufferIndex < 0 || fftBufferIndex >= kFftFrame) fftBufferIndex = 0;
    inpBuffer[fftBufferIndex] = sample;
    if (++fftBufferIndex < kFftFrame) return;

    // A triangular window over the frame (rising by 1/512 per sample, then falling).
    constexpr float kStep = 1.0f / 512.0f;
    float m = kStep;
    for (int n = 0; n < kFftFrame / 2; ++n, m += kStep) fftFrame[n] = m * inpBuffer[n];
    for (int n = kFftFrame / 2; n < kFftFrame; ++n, m -= kStep) fftFrame[n] = m * inpBuffer[n];
    fftBufferIndex = 0;
}
