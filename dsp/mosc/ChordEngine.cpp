/*
 * Plays a four-note chord on five voice slots, each crossfading between a divide-down and a
 * wavetable oscillator. Init must come first, as it gives ratios_ its storage; Reset fills that
 * with every chord's frequency ratios. For each block, Render smooths morph and timbre, picks a
 * chord, gets ratios, gains and the root mask from ComputeChordInversion, and renders the slots
 * into aux or out before mixing them.
 */
#include "dsp/mosc/ChordEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/mosc/IntegratedWaves.h"
#include "dsp/mosc/PitchTables.h"

namespace mosc {
namespace {

// Semitones above the root. Notes that would coincide sit 0.01 semitone apart, so they beat slowly
// instead of locking into one: at 440 Hz they differ by about 0.25 Hz.
constexpr float kChords[ChordEngine::kChordNumChords][ChordEngine::kChordNumNotes] = {
    {0.0f, 0.01f, 11.99f, 12.0f},  // octave
    {0.0f, 7.01f, 7.0f, 12.0f},    // fifth
    {0.0f, 5.0f, 7.0f, 12.0f},     // sus4
    {0.0f, 3.0f, 7.0f, 12.0f},     // minor
    {0.0f, 3.0f, 7.0f, 10.0f},     // minor 7
    {0.0f, 3.0f, 10.0f, 14.0f},    // minor 9
    {0.0f, 3.0f, 10.0f, 17.0f},    // minor 11
    {0.0f, 2.0f, 9.0f, 16.0f},     // 6/9
    {0.0f, 4.0f, 11.0f, 14.0f},    // major 9
    {0.0f, 4.0f, 7.0f, 11.0f},     // major 7
    {0.0f, 4.0f, 7.0f, 12.0f},     // major
};

// Divide-down registrations, from one footage to bright mixtures: six gains, lowest footage
// first (a seventh, always 0, follows when the oscillator shifts them up an octave).
constexpr int kRegistrations = 8;
constexpr float kRegistration[kRegistrations][6] = {
    {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f},    {0.33f, 0.0f, 0.33f, 0.0f, 0.33f, 0.0f},
    {0.33f, 0.0f, 0.0f, 0.33f, 0.0f, 0.33f}, {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f},
    {0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f},    {0.0f, 0.1f, 0.1f, 0.0f, 0.2f, 0.6f},
};

// Above these morph values each voice fades from its divide-down to its wavetable voice; the
// slight stagger makes the change ripple through the chord.
constexpr float kWavetableThreshold[ChordEngine::kChordNumVoices] = {0.55f, 0.47f, 0.49f, 0.51f, 0.53f};

// The mathematical modulo: the result is in 0 .. m - 1 for negative a too.
int Mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

float ChordEngine::ChordNote(int chord, int note) { return kChords[chord][note]; }

void ChordEngine::Init(dspkit::BufferAllocator* allocator) {
    for (int i = 0; i < kChordNumVoices; ++i) {
        divide_down_voice_[i].Init();
        wavetable_voice_[i].Init(0.001f);
    }
    chord_index_quantizer_.Init();
    morph_lp_ = timbre_lp_ = 0.0f;
    ratios_ = allocator->Allocate<float>(kChordNumChords * kChordNumNotes);
    if (!ratios_) ratios_ = fallback_ratios_;
    wavetable();
    // The ratios are part of the start state: a render straight after Init must find them.
    Reset();
}

void ChordEngine::Reset() {
    for (int c = 0; c < kChordNumChords; ++c)
        for (int n = 0; n < kChordNumNotes; ++n) ratios_[c * kChordNumNotes + n] = dspkit::SemitonesToRatio(kChords[c][n]);
}

int ChordEngine::ComputeChordInversion(int chord_index, float inversion, float* ratios, float* amplitudes) const {
    const float* base = ratios_ + chord_index * kChordNumNotes;
    const float x = 20.0f * Clamp(inversion, 0.0f, 1.0f);
    const int b = static_cast<int>(x);
    const float t = x - static_cast<float>(b);
    const int split = b % kChordNumNotes;
    int mask = 0;
    for (int i = 0; i < kChordNumNotes; ++i) {
        const int slot = Mod(i - b / kChordNumNotes + kChordNumVoices, kChordNumVoices);
        const int lower_slot = Mod(slot - 1, kChordNumVoices);
        // The integer division lifts a note by an octave once b passes its index: at b = 6 notes 0
        // and 1 get exponent 2, notes 2 and 3 get 1.
        const float octave = std::exp2(static_cast<float>((b + 3 - i) / kChordNumNotes)) * 0.25f;
        if (i == split) {
            ratios[slot] = octave * base[i];
            ratios[lower_slot] = 2.0f * octave * base[i];
            amplitudes[slot] = (1.0f - t) * 0.25f;
            amplitudes[lower_slot] = t * 0.25f;
        } else {
            const int target = i < split ? lower_slot : slot;
            ratios[target] = octave * base[i];
            amplitudes[target] = 0.25f;
        }
        // At split 0 the root itself is crossfading, so both its slots are flagged; otherwise it
        // has already moved to lower_slot.
        if (i == 0) {
            mask |= 1 << lower_slot;
            if (split == 0) mask |= 1 << slot;
        }
    }
    return mask;
}

void ChordEngine::Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                         bool* /*already_enveloped*/) {
    morph_lp_ += 0.1f * (parameters.morph - morph_lp_);
    timbre_lp_ += 0.1f * (parameters.timbre - timbre_lp_);
    const int chord = chord_index_quantizer_.Process(parameters.harmonics * (kChordNumChords - 1 + 0.2f), kChordNumChords);

    // Morph walks the table backwards: 0 gives 6.999, near the last row, and from about 0.465 on g
    // is 0. Capping row at 6 keeps row + 1 inside the table.
    const float g = 6.999f * std::max(1.0f - 2.15f * morph_lp_, 0.0f);
    const int row = std::min(static_cast<int>(g), kRegistrations - 2);
    const float blend = g - static_cast<float>(row);
    float registration[StringSynthOscillator::kRegistrationSize] = {};
    for (int k = 0; k < 6; ++k)
        registration[k] = kRegistration[row][k] + (kRegistration[row + 1][k] - kRegistration[row][k]) * blend;

    float ratios[kChordNumVoices] = {};
    float amplitudes[kChordNumVoices] = {};
    const int root_mask = ComputeChordInversion(chord, timbre_lp_, ratios, amplitudes);
    std::fill(out, out + size, 0.0f);
    std::fill(aux, aux + size, 0.0f);
    const float f0 = NoteToFrequency(parameters.note);
    const int16_t* const* waves = wavetable();
    const float waveform = std::max(2.15f * (morph_lp_ - 0.535f), 0.0f);

    for (int i = 0; i < kChordNumVoices; ++i) {
        // A fade spans 0.02 of morph: at 0.5, voice 1 is all wavetable, voice 2 half, and voices
        // 0, 3 and 4 still divide-down.
        const float w = Clamp(50.0f * (morph_lp_ - kWavetableThreshold[i]), 0.0f, 1.0f);
        const float f = 0.998f * f0 * ratios[i];
        const float d = Clamp(4.0f - 32.0f * f, 0.0f, 1.0f);
        float* destination = root_mask & (1 << i) ? aux : out;
        if (w > 0.0f) {
            wavetable_voice_[i].Render(waves, 1.004f * f, w * amplitudes[i], waveform, destination, size);
        } else {
            wavetable_voice_[i].Rest();
        }
        const float divide_down = (1.0f - w) * d;
        if (divide_down > 0.0f)
            divide_down_voice_[i].Render(f, registration, divide_down * amplitudes[i], destination, size);
    }
    for (size_t i = 0; i < size; ++i) {
        // Out must take the root before aux is scaled, or the root would be three times too loud
        // in the mix.
        out[i] += aux[i];
        aux[i] *= 3.0f;
    }
}

}  // namespace mosc
