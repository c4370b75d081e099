// The default sound: what a new instrument, and every timbre that has to start from scratch,
// sounds like. It is built through the synth's own setValue, id by id, so that every
// conversion and side effect (module graph, matrix fields, filter resets) happens as in a
// live edit; the few fields without ids (spectra, custom partials, multi-segment envelopes)
// are written directly. Three oscillators through the mixer into filter 1 and the amplifier,
// ADSR 1 on the volume, and a source in almost every matrix slot at zero depth.
#include <cstring>

#include "engine/CEngineMORV.h"
#include "engine/DefaultSoundTables.h"

namespace {

// One step of the default sound: a parameter id and its value, or a matrix slot, which gets
// its default amount first and then its default source (so that selecting the source
// computes the slot with the default amount).
struct Step {
    int id;
    float value;
    bool slot;
};
constexpr Step P(int id, float value) {
    return {id, value, false};
}
constexpr Step M(int slot) {
    return {slot, 0.0f, true};
}

// clang-format off
// The envelope time scale (338) and the amplifier's drive curve (296) are set through their
// rules too: a raw value left at 0 would disagree with the field it drives. The spectral
// oscillator's modulation sync (343) is on, as every loaded sound has it. Otherwise the sound
// would change on its first save and reload.
constexpr Step kCommon[] = {
    P(344, 2.0f), P(2311, 0.01f), P(260, 0.0f), P(148, 0.5f), P(149, 0.5f), P(267, 0.0f), P(145, 0.0f),
    P(146, 0.25f), M(0), M(1), M(51), P(340, 1.0f), P(341, 0.0f), P(338, 0.5f), P(296, 0.0f),
    P(343, 1.0f)};

// Oscillators: wave, pitch, fine, ratio pair, matrix slots, keyboard follow, pitch mode, phase
// type, phase and FM.
constexpr Step kOsc1[] = {
    P(155, 0.0f), P(153, 0.5f), P(154, 0.5f), P(261, 0.0f), P(262, 0.0f), M(2), M(3), M(4),
    P(151, 1.0f), P(152, 0.0f), P(156, 0.0f), P(1, 0.5f), P(356, 0.0f), P(357, 0.0f)};
constexpr Step kOsc2[] = {
    P(163, 0.0f), P(161, 0.5f), P(162, 0.5f), P(263, 0.0f), P(264, 0.0f), M(5), M(6), M(7), M(8), M(9),
    P(159, 1.0f), P(160, 0.0f), P(164, 0.0f), P(3, 0.5f), P(4, 0.0f), P(238, 1.0f)};
constexpr Step kOsc3[] = {
    P(172, 0.0f), P(170, 0.5f), P(171, 0.5f), P(265, 0.0f), P(266, 0.0f), M(10), M(11), M(12), M(13),
    P(168, 1.0f), P(169, 0.0f), P(173, 0.0f), P(5, 0.5f), P(6, 0.0f), P(239, 2.0f)};

// Wavetable oscillator 1; oscillator 2 uses ids 20 and slots 6 higher.
constexpr Step kWavetableOsc[] = {
    P(2426, 0.5f), P(2427, 0.5f), P(2431, 0.0f), P(2432, 0.0f), M(92), P(2424, 1.0f), P(2425, 0.0f), M(93),
    P(2428, 0.0f), P(2420, 0.5f), M(94), M(95), P(2430, 1.0f), P(2421, 0.0f), P(2422, 0.0f), M(96), M(97)};
constexpr int kWavetableIdStep = 20;
constexpr int kWavetableSlotStep = 6;

constexpr Step kMultiOsc[] = {
    P(323, 1.0f), P(324, 0.5f), P(64, 0.01f), M(82), M(83), M(84), M(85), P(63, 1.0f), P(61, 0.0f)};

constexpr Step kRingModulator[] = {P(240, 1.0f), P(241, 2.0f)};

// Mixer inputs and levels alternately: oscillators 1-3 at full level, noise and the
// sub-harmonic oscillator at 0.
constexpr Step kMixer[] = {
    P(242, 1.0f), P(7, 1.0f), P(243, 2.0f), P(8, 1.0f), P(244, 3.0f), P(9, 1.0f), P(245, 4.0f), P(10, 0.0f),
    P(246, 11.0f), P(11, 0.0f), M(18), M(19), M(20), M(21), M(22)};

constexpr Step kShaper[] = {P(182, 0.0f), P(248, 1.0f), P(15, 1.0f), M(80)};

constexpr Step kWaveguide[] = {
    P(177, 1.0f), P(180, 0.5f), P(181, 0.5f), M(14), P(253, 4.0f), P(12, 1.0f), M(15), P(254, 10.0f),
    P(14, 0.9f), M(17), P(2301, 0.0f), P(2300, 0.0f), P(59, 0.01f), P(13, 0.5f), M(16)};

// Filter 1: "24dB LP II" at half cutoff; filter 2 a "12dB HP" fed by filter 1.
constexpr Step kFilter1[] = {
    P(229, 6.0f), P(17, 0.0f), P(16, 0.5f), M(23), M(24), M(25), P(230, 0.5f), P(250, 7.0f), P(18, 0.2f),
    M(28), M(26), P(19, 0.0f), M(27)};
constexpr Step kFilter2[] = {
    P(233, 5.0f), P(33, 0.0f), P(32, 0.05f), M(29), M(30), M(31), P(234, 0.5f), P(257, 9.0f), P(34, 0.2f),
    M(34), M(32), P(35, 0.0f), M(33)};

// Formant filter: type, depth, the three band frequencies, input; then per band its level,
// resonance and their slots.
constexpr Step kFormant[] = {
    P(327, 0.0f), P(31, 1.0f), P(22, 0.2f), P(25, 0.4f), P(28, 0.6f), P(256, 4.0f),
    P(24, 0.7f), M(36), P(23, 0.5f), M(38), M(37),
    P(27, 0.7f), M(39), P(26, 0.5f), M(41), M(40),
    P(30, 0.7f), M(42), P(29, 0.5f), M(44), M(43),
    M(35)};

constexpr Step kAmplifier[] = {
    P(255, 9.0f), P(339, 0.0f), P(60, 0.0f), M(48), P(62, 0.0f), M(49), M(45), M(46), M(47), P(21, 0.5f),
    P(20, 0.5f), M(50), P(384, 0.0f), P(385, 0.0f)};

constexpr Step kTerrain[] = {P(361, 0.5f), P(363, 0.0f), P(362, 0.5f), M(86), M(87), M(88), M(89), M(90), M(91)};

// Macro-oscillator patch: pitch centred, engine 0, the mod wheel on every modulation input.
constexpr Step kMacroOsc[] = {
    P(2400, 0.5f), P(2401, 0.0f), P(2402, 0.0f), P(2403, 0.0f), P(2404, 0.0f), P(2405, 0.5f), P(2406, 0.5f),
    P(2407, 0.5f), P(2408, 0.5f), P(2409, 0.5f), P(2410, 13.0f), P(2411, 13.0f), P(2412, 13.0f),
    P(2413, 13.0f), P(2414, 13.0f), P(2415, 13.0f), P(2416, 13.0f), P(2417, 13.0f)};
// clang-format on

// LFOs: wave, rate, mode "Keysync" and full level; LFO 3 is a sample and hold.
constexpr float kLfoWave[4] = {0.0f, 0.0f, 5.0f, 0.0f};
constexpr float kLfoRate[4] = {0.58f, 0.58f, 0.6f, 0.5f};
constexpr int kLfoBase = 213, kLfoStride = 4, kLfoRateSlot = 72, kLfoLevelSlot = 76;

// ADSR envelopes: attack 0.1, decay 0.5, release 0.5; only ADSR 1 sustains (0.8).
constexpr int kAdsrBase = 185, kAdsrStride = 7, kPunchBase = 318, kAdsrSlotBase = 52, kAdsrSlots = 5;

constexpr float kCustomPartial = 0.88f;

}  // namespace

// ---------------------------------------------------------------- new sound

void CEngineMORV::newInstrument() {
    initMatrixDestinations();
    initState(-1);
    for (int t = 0; t < kTimbres; ++t) {
        const Slots s = timbreSlots(t);
        _initPreset(s);
        m_Arpeggiator[s.part].restoreDefault();
        m_Effects[s.part].restoreDefault();
    }
}

void CEngineMORV::initPreset() {
    _initPreset(editedSlots());
}
void CEngineMORV::initWT1() {
    _initWT(editedSlots(), 0);
}
void CEngineMORV::initWT2() {
    _initWT(editedSlots(), 1);
}

namespace {

// Runs steps through `set(id, value)`; wavetable oscillator 2 reuses oscillator 1's steps
// with its ids and slots offset.
template <typename Set, size_t N>
void run(const Set& set, const Step (&steps)[N], int idOffset = 0, int slotOffset = 0) {
    for (const Step& step : steps) {
        if (!step.slot) {
            set(step.id + idOffset, step.value);
            continue;
        }
        const CModMatrix::sSlot& slot = CModMatrix::kSlotTable[step.id + slotOffset];
        if (slot.initialSource < 0) continue;
        set(2500 + slot.slot, slot.initialAmount);
        set(2700 + slot.slot, static_cast<float>(slot.initialSource));
    }
}

template <typename Set>
void setSlot(const Set& set, int slot) {
    const Step step[] = {M(slot)};
    run(set, step);
}

void setEnvelopes(sPart& part) {
    using morv::defaults::kEnvelopes;
    using morv::defaults::kPoints;
    struct Fields {
        int32_t sPart::*fix;
        int32_t sPart::*segments;
        int32_t sPart::*sync;
        float sPart::*loop;
        float sPart::*end;
        float sPart::*levelSlope;
        float (sPart::*time)[kPoints];
        float (sPart::*level)[kPoints];
        float (sPart::*slope)[kPoints];
    };
    static constexpr Fields kFields[4] = {
        {&sPart::cENV_FIX, &sPart::cENV_SEGMENTS, &sPart::cENV_SYNC, &sPart::cENV_LOOP, &sPart::cENV_END,
         &sPart::cENV1_LSLOPE, &sPart::cENV_TIME, &sPart::cENV1_LEVEL, &sPart::cENV1_SLOPE},
        {&sPart::cENV2_FIX, &sPart::cENV2_SEGMENTS, &sPart::cENV2_SYNC, &sPart::cENV2_LOOP, &sPart::cENV2_END,
         &sPart::cENV2_LSLOPE, &sPart::cENV2_TIME, &sPart::cENV2_LEVEL, &sPart::cENV2_SLOPE},
        {&sPart::cENV3_FIX, &sPart::cENV3_SEGMENTS, &sPart::cENV3_SYNC, &sPart::cENV3_LOOP, &sPart::cENV3_END,
         &sPart::cENV3_LSLOPE, &sPart::cENV3_TIME, &sPart::cENV3_LEVEL, &sPart::cENV3_SLOPE},
        {&sPart::cENV4_FIX, &sPart::cENV4_SEGMENTS, &sPart::cENV4_SYNC, &sPart::cENV4_LOOP, &sPart::cENV4_END,
         &sPart::cENV4_LSLOPE, &sPart::cENV4_TIME, &sPart::cENV4_LEVEL, &sPart::cENV4_SLOPE},
    };
    for (int n = 0; n < 4; ++n) {
        const Fields& f = kFields[n];
        const morv::defaults::Envelope& e = kEnvelopes[n];
        part.*f.fix = e.fix;
        part.*f.segments = e.segments;
        part.*f.sync = e.sync;
        part.*f.loop = e.loop;
        part.*f.end = e.end;
        part.*f.levelSlope = e.levelSlope;
        std::memcpy(part.*f.time, e.time.data(), sizeof(float) * kPoints);
        std::memcpy(part.*f.level, e.level.data(), sizeof(float) * kPoints);
        std::memcpy(part.*f.slope, e.slope.data(), sizeof(float) * kPoints);
    }
}

}  // namespace

void CEngineMORV::_initWT(Slots s, int oscillator) {
    run([this, s](int id, float x) { _setValue(s, id, x); }, kWavetableOsc, oscillator * kWavetableIdStep,
        oscillator * kWavetableSlotStep);
}

void CEngineMORV::_initPreset(Slots s) {
    const auto set = [this, s](int id, float x) { _setValue(s, id, x); };
    sPart& part = p[s.part];
    _clearSound(s);

    _initMatrixDestinations(s);
    run(set, kCommon);
    run(set, kOsc1);
    run(set, kOsc2);
    run(set, kOsc3);
    _initWT(s, 0);
    _initWT(s, 1);

    run(set, kMultiOsc);
    for (int h = 0; h < morv::defaults::kHarmonics; ++h) {
        part.cAFSPARAM_A[h] = morv::defaults::kSpectrumPreset1[h] / 127.0f;
        part.cAFSPARAM_B[h] = morv::defaults::kSpectrumPreset2[h] / 127.0f;
    }
    for (int k = 0; k < sPart::kCustomValues; ++k) {
        part.cOSC808_CUSTOM_A[k] = kCustomPartial;
        part.cOSC808_CUSTOM_B[k] = kCustomPartial;
    }
    _updateSpectralTables(s);

    run(set, kRingModulator);
    run(set, kMixer);
    run(set, kShaper);
    run(set, kWaveguide);
    run(set, kFilter1);
    run(set, kFilter2);
    run(set, kFormant);
    run(set, kAmplifier);
    run(set, kTerrain);
    run(set, kMacroOsc);

    for (int n = 0; n < 4; ++n) {
        const int base = kLfoBase + kLfoStride * n;
        set(base, kLfoWave[n]);
        set(base + 2, kLfoRate[n]);
        setSlot(set, kLfoRateSlot + n);
        set(base + 3, 3.0f);  // "Keysync"
        set(base + 1, 1.0f);
        setSlot(set, kLfoLevelSlot + n);
    }
    for (int n = 0; n < 4; ++n) {
        const int base = kAdsrBase + kAdsrStride * n;
        const int slots = kAdsrSlotBase + kAdsrSlots * n;  // time, attack, decay, sustain, release
        set(base + 6, 0.0f);                               // trigger mode
        setSlot(set, slots);
        set(base, 0.0f);      // delay
        set(base + 5, 0.0f);  // stored only
        set(kPunchBase + n, 0.0f);
        set(base + 1, 0.1f);
        setSlot(set, slots + 1);
        set(base + 2, 0.5f);
        setSlot(set, slots + 2);
        set(base + 3, n == 0 ? 0.8f : 0.0f);
        setSlot(set, slots + 3);
        set(base + 4, 0.5f);
        setSlot(set, slots + 4);
    }
    setEnvelopes(part);
    setAllImmediate(s.part);
}

// ---------------------------------------------------------------- clearing a part

void CEngineMORV::_clearSound(Slots s) {
    sPart& part = p[s.part];
    part = sPart{};
    // The audio preparation's ramp constants, as init leaves them.
    part.cSMPL_MOD_D = 0.03125f;
    std::memset(iparam[s.part], 0, sizeof iparam[s.part]);
    mosc_patch[s.part] = sMoscPatch{};

    // The smoothers of the timbre slot's sound (not the controllers: mod wheel, bend and
    // pressure belong to the player) go back to rest; their smoothing times stay.
    const auto rest = [](CParam& c) { c.m_fSetting = c.m_fValue = c.m_fDelta = c.m_fCurrentValue = 0.0f; };
    const int t = s.timbre;
    for (SmootherPair pair : kSmoothedControls) rest((this->*pair)[t]);
    for (CParam& c : m_pMX_AMOUNT[t]) rest(c);
    for (CParam* c : {&m_pOSC808_PM2[t], &m_pWG_DETUNE[t], &m_pCROSSFADE[t], &m_pOSC808_MORPH[t],
                      &m_pAMP_OVERDRIVE[t], &m_pOSC808_PM[t], &m_pOSC808_DETUNE[t]}) {
        rest(*c);
    }

    // Tables built from the cleared values: silent custom waves, the initial shaper curve.
    CTLWaves& waves = partTables[s.part].TLWaves;
    waves.RecalcWave(part.cOSC1_CUSTOM, CTLWaves::kOsc1WaveId);
    waves.RecalcWave(part.cOSC2_CUSTOM, CTLWaves::kOsc2WaveId);
    waves.RecalcWave(part.cOSC3_CUSTOM, CTLWaves::kOsc3WaveId);
    partTables[s.part].TLShapes.InitWaveShapes();

    // User wavetable options as a new synth has them.
    for (CWavetable* w : {&wavetable[0][s.part], &wavetable[1][s.part]}) {
        w->antialias = true;
        w->interpolate = true;
        w->quval = 0.0f;
    }
}
