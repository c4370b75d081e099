#pragma once
// CVCM: the vintage model of a part: a fixed table of per-voice deviations (oscillator and
// filter detunes in cents, envelope time offsets) and the part's current amount. The
// per-voice modulation reads column (voice & 15) of a row (of the envelope offsets, whose
// columns are rows, all four at once) and scales it by the amount, so that every voice drifts
// a little differently, as on an old polyphonic synth.
class CVCM {
  public:
    static constexpr int kColumns = 16;

    struct Model {
        float detune_osc1[kColumns];
        float detune_osc2[kColumns];
        float detune_osc3[kColumns];
        float detune_multiosc[kColumns];
        float detune_filter1[kColumns];
        float detune_filter2[kColumns];
        // Column by column, the four envelopes' offsets side by side: the envelope pass reads a
        // voice's four at once.
        float adsr_time_offset[kColumns][4];
    };
    static const Model vintage_model;

    CVCM();
    virtual ~CVCM() = default;

    // Called at every voice start with (voice, note - 36, the part's vintage amount).
    void initVoice(int voice, int relNote, float amount) {
        (void)voice;
        vintage = amount;
        rel_note = relNote;
    }
    // The drift itself is computed by the per-voice modulation.
    void modtick(int) {}

    Model model;
    float vintage = 0.0f;
    int rel_note = 0;
};
