#pragma once
// CVCM: the vintage model of a part: a fixed table of per-voice deviations (oscillator and
// filter detunes in cents, envelope time offsets) and the part's current amount. The
// per-voice modulation reads column (voice & 15) of a row and scales it by the amount, so
// that every voice drifts a little differently, as on an old polyphonic synth.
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
        float adsr1_time_offset[kColumns];
        float adsr2_time_offset[kColumns];
        float adsr3_time_offset[kColumns];
        float adsr4_time_offset[kColumns];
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
