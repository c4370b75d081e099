#pragma once
// CIEqualizer: effect 2 of the chain (sub 18). A three-band stereo equalizer (high shelf,
// low shelf, one peaking band, run in that order) with the common on/off crossfade.
#include <atomic>

#include "engine/CBiQuad.h"
#include "engine/CIModule.h"

namespace morv {
class RandomDraws;
}

class CIEqualizer : public CIModule {
  public:
    static constexpr const char* kTag = "EQUL";
    static constexpr int kValueCount = 8;
    CIEqualizer();
    ~CIEqualizer() override = default;

    void modtick() override {}
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    // Index 0 toggles the switch (the filters keep their history); returns 0.
    int incrValue(int id) override;
    int save(CUFile* file) override;

    // Item "EQUL": eight floats, five (indexes 0..4) when the version is 0. Returns 0, changing
    // nothing, for a foreign tag (left pending) or an item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int version) { return version == 0 ? 5 : kValueCount; }
    void applyItem(const float* values, int version);

    void processBlock(float** channels, unsigned count);
    void init();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    // After a change of SAMPLERATE: the three bands are designed anew at the new rate.
    void updateSamplerate();

    bool isRunning() const { return m_fSoftSwitch > 0.0f || m_fFadeDelta > 0.0f; }

    // Gain of a gain value: -20..+20 dB in half-dB steps, truncated toward zero.
    static float gainOf(float v);

    bool bBYPASS = true;
    float fLopassGain = 0.0f;
    float fLopassFreq = 0.0f;
    float fHipassGain = 0.0f;
    float fHipassFreq = 0.0f;
    float fMidFilterGain = 0.0f;
    float fMidFilterFreq = 0.0f;
    float fMidFilterQ = 1.0f;
    float m_fSoftSwitch = 0.0f;
    float m_fFadeDelta = 0.0f;
    CBiQuad m_Lopass[2];
    CBiQuad m_Hipass[2];
    CBiQuad m_MidFilter[2];

  private:
    void designLow();
    void designHigh();
    void designMid();
    // Render thread, at the start of a block: the coefficients run with glide toward the
    // designs (of channel 0, which channel 1 shares), or take them at once after init().
    void glideCoefficients();
    static float runSection(const float (&a)[5], CBiQuad& section, float x);

    // The coefficients the sections run with, per band (high, low, mid): a design that jumped
    // under a section still holding its output at the old gain made direct form I burst far
    // above its input, so they follow the designs over about 10 ms.
    float m_fRun[3][5] = {};
    float m_fGlideFactor = 0.0f;
    std::atomic<bool> m_bTakeDesigns{true};
};
