/*
 * Runs four steps of a modulator, carrier and sub-oscillator chain per output sample and filters
 * them down to one. Phases are 32-bit integers whose overflow is the wrap at one cycle. A smoothed
 * copy of the carrier, s, feeds back into the modulator, and together with the phases, filter sums
 * and ramp end values it persists between blocks.
 */
#include "dsp/mosc/FMEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/PitchTables.h"
#include "dsp/mosc/ShapingTables.h"
#include "dsp/mosc/SineTable.h"

namespace mosc {
namespace {

constexpr int kOversampling = 4;
// Half of a symmetric 8-tap low-pass over two output samples' worth of steps.
constexpr float kDecimator[kOversampling] = {0.024424151f, 0.09297315f, 0.16712938f, 0.21547332f};

// A phase offset of x cycles (|x| up to a few cycles) in 32-bit phase units.
uint32_t CyclesToPhase(float x) { return static_cast<uint32_t>(static_cast<int64_t>(x * 4294967296.0f)); }

// The direct cast needs f from 0 up to, but not including, 1.
uint32_t FrequencyToIncrement(float f) { return static_cast<uint32_t>(f * 4294967296.0f); }

}  // namespace

void FMEngine::Init(dspkit::BufferAllocator* /*allocator*/) {
    carrier_phase_ = modulator_phase_ = sub_phase_ = 0;
    previous_carrier_frequency_ = previous_modulator_frequency_ = 0.0011458333f;
    previous_amount_ = previous_feedback_ = previous_sample_ = 0.0f;
    sub_fir_ = carrier_fir_ = 0.0f;
    lut_fm_frequency_quantizer();
}

float FMEngine::Ratio(float harmonics) {
    // 129 entries over harmonics 0..1: the last interval ends exactly on entry 128.
    const float x = Clamp(harmonics, 0.0f, 1.0f) * static_cast<float>(kFmQuantizerSize - 1);
    // Harmonics 1 gives x = 128; using entry 127 with t = 1 reaches entry 128 without reading past
    // the table.
    const int i = std::min(static_cast<int>(x), kFmQuantizerSize - 2);
    const float t = x - static_cast<float>(i);
    const float* table = lut_fm_frequency_quantizer();
    return table[i] + (table[i + 1] - table[i]) * t;
}

void FMEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                      bool* /*already_enveloped*/) {
    // Two octaves down is a quarter of the frequency, as the phases advance four times per sample.
    const float carrier_note = parameters.note - 24.0f;
    const float modulator_note = carrier_note + Ratio(parameters.harmonics);
    const float carrier_frequency = NoteToFrequency(carrier_note);
    const float modulator_frequency = Clamp(NoteToFrequency(modulator_note), 0.0f, 0.5f);
    // Tame the index when the modulator climbs, where it would only add aliasing.
    const float hf_taming = Clamp(1.0f - 0.025f * (modulator_note - 72.0f), 0.0f, 1.0f);
    // Taming falls from 1 at modulator note 72 to 0 at 112. With timbre 0.5 and note 92 it is 0.5,
    // so the index is 2 * 0.25 * 0.25 = 0.125 cycles.
    const float amount = 2.0f * parameters.timbre * parameters.timbre * hf_taming * hf_taming;
    const float feedback = 2.0f * parameters.morph - 1.0f;

    BlockRamp carrier_f(&previous_carrier_frequency_, carrier_frequency, size);
    BlockRamp modulator_f(&previous_modulator_frequency_, modulator_frequency, size);
    BlockRamp amount_ramp(&previous_amount_, amount, size);
    BlockRamp feedback_ramp(&previous_feedback_, feedback, size);

    float s = previous_sample_;
    for (size_t i = 0; i < size; ++i) {
        const uint32_t carrier_increment = FrequencyToIncrement(carrier_f.Next());
        const float modulator_increment = modulator_f.Next() * 4294967296.0f;
        const float index = amount_ramp.Next();
        const float fb = feedback_ramp.Next();
        // Both feedbacks are zero at fb = 0, so crossing the middle causes no jump.
        const float phase_feedback = fb >= 0.0f ? 0.25f * fb * fb : 0.0f;
        const float frequency_feedback = fb < 0.0f ? 0.5f * fb * fb : 0.0f;

        // Each step counts towards two outputs. What the last sample's steps left here starts this
        // output, so it must be taken before the sums are cleared; the eight weights add up to 1.
        float carrier_out = carrier_fir_;
        float sub_out = sub_fir_;
        carrier_fir_ = sub_fir_ = 0.0f;
        for (int step = 0; step < kOversampling; ++step) {
            modulator_phase_ += static_cast<uint32_t>(static_cast<int64_t>(modulator_increment * (1.0f + s * frequency_feedback)));
            const float modulator = SineRaw(modulator_phase_ + CyclesToPhase(phase_feedback * s));
            carrier_phase_ += carrier_increment;
            // Negative offsets wrap round: -0.25 cycles lands on 0.75.
            const float carrier = SineRaw(carrier_phase_ + CyclesToPhase(index * modulator));
            sub_phase_ += carrier_increment >> 1;
            const float sub = SineRaw(sub_phase_ + CyclesToPhase(0.25f * index * carrier));
            s += 0.05f * (carrier - s);

            carrier_out += kDecimator[kOversampling - 1 - step] * carrier;
            sub_out += kDecimator[kOversampling - 1 - step] * sub;
            carrier_fir_ += kDecimator[step] * carrier;
            sub_fir_ += kDecimator[step] * sub;
        }
        out[i] = carrier_out;
        aux[i] = sub_out;
    }
    previous_sample_ = s;
}

}  // namespace mosc
