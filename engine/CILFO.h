#pragma once
// CILFO: a free-running low-frequency oscillator module with one parameter, its rate
// (0.01 Hz to 100 Hz on a logarithmic 0..1 scale). The chorus, phaser and flanger embed one
// each and step it once per control tick to sweep their delays or filters.
#include "engine/CIModule.h"

class CILFO : public CIModule {
  public:
    enum Waveform { kCosine = 0, kTriangle = 1 };

    CILFO();
    ~CILFO() override = default;

    // One-pole smoothing of the output toward the last control value; callers that want
    // a per-sample glide run it once per sample.
    float tick() override;
    int setValue(int id, float x) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override { setValue(id, 0.5f); }
    int load(CUFile* file) override;
    int save(CUFile* file) override;

    void setFreq(float hz);
    // One control tick: output = a (b + b c w), w the waveform value -1..1 (a level, b a
    // centre value, c a relative depth).
    void modtick(float a, float b, float c);
    // One control tick of a cosine swinging between two limits.
    void modtick2(float low, float high);

    // Rate in Hz of a raw setting 0..1.
    static float rateOf(float x);

    float m_frequency = 1.0f;
    int m_waveform = kTriangle;
    bool m_sync = false;
    bool m_linear = false;
    float output = 0.0f;
    float output_II = 0.0f;
    float output_D = 0.0f;
    float raw_output = 0.0f;
    float p = 0.0f;   // phase in radians, kept in (-pi, pi]
    float dp = 0.0f;  // phase step per control tick, 0..0.5

  private:
    void advancePhase();
    float phaseStep(float hz) const;
};
