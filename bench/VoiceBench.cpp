// Cost of the voice path's module chain, in nanoseconds per voice per sample: sixteen held
// voices rendered block by block from prepared audio records (the control tick is not part
// of the figure), once with every module on and once with only oscillator 1, filter 1 and
// the amplifier (plus the noise and mixer steps, which always run).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/CEngineMORV.h"
#include "engine/EngineGlobals.h"

namespace {

constexpr int kVoices = 16;
constexpr double kCycle = 33554432.0;  // 2^25

// Converts a frequency to a per-sample phase step, where a full cycle is 2^25, and truncates the
// fraction. At 44100 Hz, 110 Hz gives 83695. SAMPLERATE is read at call time, so the rate must be
// set before any voice is prepared.
int32_t increment(double hz) {
    return static_cast<int32_t>(hz / SAMPLERATE * kCycle);
}

// A user wavetable of eight 2048-sample waves, so the wavetable oscillators do real work.
bool loadWavetable(CWavetable& table) {
    // The process id keeps two benchmark processes running at once from writing the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("morv-voicebench-" + std::to_string(::getpid()) + ".wav");
    std::vector<float> samples(8 * 2048);
    // The integer division i / 2048 is the wave number, so wave 0 holds one sine cycle, wave 1
    // two, and wave 7 eight. Each wave ends on a whole cycle and loops without a jump.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            std::sin(6.283185307 * static_cast<double>(i % 2048) / 2048.0 * (1 + i / 2048)));
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) return false;
    sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the WAV on disk; the load below reopens it by name.
    sf_close(out);
    const bool loaded = table.load(file.string(), 2048);
    std::filesystem::remove(file);
    return loaded;
}

// Part 0 with every module routed into the amplifier.
void prepareFullPart(CEngineMORV& synth) {
    sPart& p = synth.p[0];
    // A set bit mutes a module, so zero leaves all of them running.
    p.cMUTEMODUL = 0;
    p.cOSC2_FM_INP = VII::cOSC1_OUT;
    p.cRM_1_INP = VII::cOSC1_OUT;
    p.cRM_2_INP = VII::cOSC2_OUT;
    p.cMIX_1_INP = VII::cOSC1_OUT;
    p.cMIX_2_INP = VII::cOSC2_OUT;
    p.cMIX_3_INP = VII::cWT1_OUT;
    p.cMIX_4_INP = VII::cOSC808_OUT;
    p.cMIX_5_INP = VII::cRM_OUT;
    // The mixer output splits here: one branch runs through cWS1 into cFLT, the other through cWG
    // into cFLT2. Both meet in cFLT12_OUT, which reaches the amplifier through cFF, while cFLT
    // alone also feeds the terrain filter and then cCROSS_INP.
    p.cWS1_INP = VII::cMIX_OUT;
    synth.setValue(182, 3.0f);  // a fixed shaper curve
    p.cWG_1_INP = VII::cMIX_OUT;
    p.cWG_2_INP = VII::cWG_OUT;
    p.cWG_3X = 1;
    p.cFLT_TYP = 6;
    p.cFLT_INP = VII::cWS1_OUT;
    p.cFLT2_TYP = 0;
    p.cFLT2_INP = VII::cWG_OUT;
    p.cFLT2_INP2 = VII::cFLT2_SUBOUT;
    p.cFLT2_IIR_B0 = 2.0f;
    p.cFLT2_IIR_B1 = 2.0f;
    p.cFF_INP = VII::cFLT12_OUT;
    p.cTERRAIN_INP = VII::cFLT_OUT;
    p.cAMP_INP = VII::cFF_OUT;
    p.cCROSS_INP = VII::cTERRAIN_OUT;

    CTLWaves& waves = synth.partTables[0].TLWaves;
    std::vector<float> spectrum(128, 0.8f), partials(80, 0.6f);
    waves.RecalcAFS_TableA(spectrum.data(), partials.data(), 0, 0, 0, 0, 0);
    waves.RecalcAFS_TableB(spectrum.data(), partials.data(), 0, 1, 0, 0, 0);
    loadWavetable(synth.wavetable[0][0]);
}

// Part 0 with oscillator 1 through filter 1 into the amplifier.
void prepareSmallPart(CEngineMORV& synth) {
    sPart& p = synth.p[0];
    // Clears bits 0 and 9 of an 18-bit mask, giving 0x3FDFE, so the other sixteen modules are
    // muted.
    p.cMUTEMODUL = 0x3FFFF & ~(0x1 | 0x200);
    p.cMIX_1_INP = VII::cOSC1_OUT;
    p.cFLT_TYP = 6;
    p.cFLT_INP = VII::cMIX_OUT;
    p.cAMP_INP = VII::cFLT_OUT;
}

// A held voice with every field it may use set to something that sounds.
void prepareVoice(CEngineMORV& synth, int v) {
    synth.vi[v].cTIMBRE = 0;
    synth.vi[v].cKB_GATE_I = 1;
    synth.vi[v].cFLT_CUTOFF = 0.5f;
    synth.vi[v].cFLT_RESON = 0.3f;
    // Zero marks the voice as sounding; runVoices counts the voices still at zero when it ends.
    synth.iVSVoiceMuteCounter[v] = 0;
    sVoiceII& w = synth.vii[v];
    // Voice 0 plays 110 Hz and voice 15 plays 225.5 Hz, so the voices step through their tables at
    // different speeds.
    const double f = 110.0 * (1.0 + v * 0.07);
    CTLWaves& waves = synth.partTables[0].TLWaves;

    w.cOSC1_FRQ_II = increment(f);
    w.cOSC2_FRQ_II = increment(f * 1.5);
    w.cOSC3_FRQ_II = increment(f * 2.01);
    // The top bits of the phase step pick the table for that pitch. For voice 0, 83695 >> 16 is 1,
    // and oscillator 3 at 2.01 times the pitch gets 168228 >> 16, which is 2.
    w.cOSC1_WT = waves.waveTable(0, w.cOSC1_FRQ_II >> 16);
    w.cOSC2_WT = waves.waveTable(2, w.cOSC2_FRQ_II >> 16);
    w.cOSC3_WT = waves.waveTable(30, w.cOSC3_FRQ_II >> 16);
    w.cOSC2_FMA_II = 2.0e6f;
    w.cWT1_FRQ_II = increment(f);
    w.cWT1_POS_II = 0.3f;
    w.cWT2_FRQ_II = increment(f * 0.5);
    w.cWT2_POS_II = 0.6f;
    w.cOSC808_OSCMUTE = 0x3F;
    w.cOSC808_MORPH_II = 0.4f;
    for (int i = 0; i < 6; ++i) {
        const double partial = f * (i + 1);
        // Eight tables per octave, counted from SAMPLERATE / 1024, about 43 Hz. A partial at 110
        // Hz gives 10.8 and so k = 10, and its octave gives 18. The partials used here stay above
        // 43 Hz, which keeps k from going negative; the neighbour k + 1 is fetched as well.
        const int k = static_cast<int>(std::log2(partial * 1024.0 / SAMPLERATE) * 8.0);
        w.cOSC808_FRQ_II[i] = increment(partial) >> 1;  // 24-bit phases
        w.cOSC808_WATU[i] = waves.afsTableA(k);
        w.cOSC808_WATO[i] = waves.afsTableA(k + 1);
        w.cOSC808_WBTU[i] = waves.afsTableB(k);
        w.cOSC808_WBTO[i] = waves.afsTableB(k + 1);
        w.cOSC808_PM_II[i] = 0.5f;
    }
    float* counter[6] = {&w.cTR808_1F, &w.cTR808_2F, &w.cTR808_3F, &w.cTR808_4F, &w.cTR808_5F, &w.cTR808_6F};
    float* high[6] = {&w.cTR808_1H, &w.cTR808_2H, &w.cTR808_3H, &w.cTR808_4H, &w.cTR808_5H, &w.cTR808_6H};
    // Each period is a multiple of the voice's cycle in samples, with the high part half as long.
    // At 110 Hz a cycle is 400.9 samples, so the first counter is 801.8 and its high part 400.9.
    for (int k = 0; k < 6; ++k) {
        *counter[k] = static_cast<float>(SAMPLERATE / f * (k + 2));
        *high[k] = *counter[k] * 0.5f;
    }
    w.cMIX1_LEVEL_II = w.cMIX2_LEVEL_II = w.cMIX3_LEVEL_II = w.cMIX4_LEVEL_II = w.cMIX5_LEVEL_II = 0.2f;
    w.cWS_LEVEL_II = 0.5f;
    w.cWG_LEVEL_II = 0.3f;
    // One cycle in whole samples, 400 for voice 0; the other two lengths are one and two samples
    // longer.
    w.cWG_FRQ_II = static_cast<int32_t>(SAMPLERATE / f);
    w.cWG2_FRQ_II = w.cWG_FRQ_II + 1;
    w.cWG3_FRQ_II = w.cWG_FRQ_II + 2;
    w.cWG_FRQ_D = w.cWG2_FRQ_D = w.cWG3_FRQ_D = 0.2f;
    w.cWG_CUTOFF_II = 0.3f;
    w.cWG_FEEDBACK_II = 0.9f;
    w.cFLT_CUTOFF_II = 0.5f;
    w.cFLT_RESON_II = 0.3f;
    w.cFLT_DRIVE_II = 1024.0f;
    w.cFLT_GAIN_II = 1.0f;
    w.cFLT2_DRIVE_II = 1024.0f;
    w.cFLT2_IIR_A0_II = 0.1f;
    w.cFLT2_IIR_C0_II = 0.5f;
    w.cFLT2_IIR_D0_II = -0.1f;
    w.cFLT2_IIR_A1_II = 0.1f;
    w.cFLT2_IIR_C1_II = 0.5f;
    w.cFLT2_IIR_D1_II = -0.1f;
    w.cFLT2_GAIN_II = 1.0f;
    // Pole radius of three two-pole resonators tuned to 700, 1400 and 2100 Hz. It has to stay
    // below 1 or their ringing would grow instead of decaying. With 0.99, a is 0.00995 and c is
    // 0.9801.
    const double r = 0.99;
    float* a[3] = {&w.cFF1_IIR_A_II, &w.cFF2_IIR_A_II, &w.cFF3_IIR_A_II};
    float* b[3] = {&w.cFF1_IIR_B_II, &w.cFF2_IIR_B_II, &w.cFF3_IIR_B_II};
    float* c[3] = {&w.cFF1_IIR_C_II, &w.cFF2_IIR_C_II, &w.cFF3_IIR_C_II};
    for (int k = 0; k < 3; ++k) {
        *a[k] = static_cast<float>((1 - r * r) / 2);
        *b[k] = static_cast<float>(2 * r * std::cos(6.283185307 * 700.0 * (k + 1) / SAMPLERATE));
        *c[k] = static_cast<float>(r * r);
    }
    w.cFF_DEPTH_II = 0.7f;
    synth.pTerrain[v].setFilter(static_cast<float>(f), 1.0f / SAMPLERATE, 3, 7, 1.0f, 0.9f, 0.4f);
    w.cCROSSFADE_II = 0.3f;
    w.cAMP_VOL_II = 0.5f;
    w.cAMP_PAN_L_II = 0.7f;
    w.cAMP_PAN_R_II = 0.7f;
}

// Times _renderBlock alone on voice records filled in by hand, without _modtick. preparePart is
// the one difference between the two benchmarks. It runs before the voices are prepared because
// the full part calculates the tables that prepareVoice looks up.
void runVoices(benchmark::State& state, void (*preparePart)(CEngineMORV&)) {
    setGlobalSampleRate(44100.0f);
    auto synth = std::make_unique<CEngineMORV>();
    for (int k = 0; k < CEngineMORV::kParts; ++k) {
        // Switches off each part's effect host, so that effects don't add to the voice figure.
        synth->effectHost(k)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
    }
    preparePart(*synth);
    for (int v = 0; v < kVoices; ++v) prepareVoice(*synth, v);

    float left[32], right[32];
    float* out[2] = {left, right};
    for (auto _ : state) {
        synth->_renderBlock(out);
        benchmark::DoNotOptimize(left);
    }
    // Time per voice and sample (shown with its SI prefix, "n" for nanoseconds).
    state.counters["per_voice_sample"] = benchmark::Counter(
        kVoices * 32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The per-voice figure divides by all 16 voices times 32 frames, so a 51.2 microsecond block
    // shows as 100 ns. That holds only while every voice sounds: a "voices" value below 16 means
    // some fell mute and the figure is too low.
    int sounding = 0;
    for (int v = 0; v < kVoices; ++v) sounding += synth->iVSVoiceMuteCounter[v] == 0;
    state.counters["voices"] = sounding;
}

void BM_VoiceChainAllModules(benchmark::State& state) {
    runVoices(state, prepareFullPart);
}
BENCHMARK(BM_VoiceChainAllModules)->Unit(benchmark::kMicrosecond);

// The voice records are the same as in the full chain, so the gap between the two results comes
// from the part's routing and mute mask.
void BM_VoiceChainOsc1Filter1Amp(benchmark::State& state) {
    runVoices(state, prepareSmallPart);
}
BENCHMARK(BM_VoiceChainOsc1Filter1Amp)->Unit(benchmark::kMicrosecond);

}  // namespace
