#pragma once
// Engine 6, "CHORD": four-note chords (harmonics picks one of eleven) spread over five voices
// with inversions (timbre); morph moves from divide-down string-machine registrations to
// wavetable voices. The voices that carry the root go to aux (and are mixed into out).
#include "dsp/mosc/Engine.h"
#include "dsp/mosc/HysteresisQuantizer.h"
#include "dsp/mosc/StringSynthOscillator.h"
#include "dsp/mosc/WavetableOscillator.h"

namespace mosc {

class ChordEngine : public Engine {
public:
    static constexpr int kChordNumNotes = 4;
    static constexpr int kChordNumVoices = 5;
    static constexpr int kChordNumChords = 11;

    void Init(dspkit::BufferAllocator* allocator) override;
    // Fills the chord ratios, which live in the voice's shared work memory.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, size_t size,
                bool* already_enveloped) override;

    // Spreads chord `chord_index` over the five voice slots for an inversion 0..1; returns the
    // mask of the slots that carry the root.
    int ComputeChordInversion(int chord_index, float inversion, float* ratios, float* amplitudes) const;

    int chord_index() const { return chord_index_quantizer_.quantized_value(); }
    // Semitones of note n of chord c.
    static float ChordNote(int chord, int note);

private:
    StringSynthOscillator divide_down_voice_[kChordNumVoices];
    WavetableOscillator<256, 15, true> wavetable_voice_[kChordNumVoices];
    HysteresisQuantizer chord_index_quantizer_;
    float morph_lp_ = 0.0f;
    float timbre_lp_ = 0.0f;
    float* ratios_ = nullptr;  // kChordNumChords x kChordNumNotes
    float fallback_ratios_[kChordNumChords * kChordNumNotes] = {};
};

}  // namespace mosc
