#pragma once
// CIDistortion: effect 1 of the chain (sub 19). Drives the stereo block through one of four
// transfer curves at four times the sample rate, shapes it with a tone control that blends a
// low-pass and a high-pass, removes DC, applies the curve's make-up gain, and crossfades
// between dry and processed when it is switched on or off.
#include "engine/CIIRFilter.h"
#include "engine/CIModule.h"
#include "engine/CParam.h"

namespace morv {
class RandomDraws;
}

class CIDistortion : public CIModule {
  public:
    static constexpr const char* kTag = "DIST";
    static constexpr int kValueCount = 6;
    // Curve types; any value above kTube shapes like Tube and reads "n/a".
    enum Type { kHard = 0, kSoft = 1, kTape = 2, kTube = 3 };
    // Largest type value kept: stored selections beyond it are clamped before they convert.
    static constexpr float kMaxType = 255.0f;

    CIDistortion();
    ~CIDistortion() override = default;

    void modtick() override;
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int save(CUFile* file) override;

    // Item "DIST": six floats whatever the version. Returns 0, changing nothing, for a foreign
    // tag (left pending) or an item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int /*version*/) { return kValueCount; }
    void applyItem(const float* values, int version);

    void processBlock(float** channels, unsigned count);
    void init();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    void CalculateOverdrive();
    // After a change of SAMPLERATE: smoothing times and the tone filter follow the new rate.
    void updateSamplerate();

    // The host calls the effect while it is on or fading in or out.
    bool isRunning() const { return m_fSoftSwitch > 0.0f || m_fFadeDelta > 0.0f; }

    unsigned iPOVD_TYP = kHard;
    bool bPOVD_ONOFF = true;
    float fPOVD_CUTOFF = 0.0f;
    float fPOVD_DRIVE = 0.0f;
    float fPOVD_LEVEL = 0.0f;
    float fPOVD_TONE = 0.0f;
    CParam m_pLEVEL;
    CParam m_pTONE;
    CParam m_pOUTPUT;
    float fPOVD_LP_A_I = 0.0f, fPOVD_LP_B_I = 0.0f;
    float fPOVD_HP_A_I = 0.0f, fPOVD_HP_B_I = 0.0f;
    float fPOVD_LP_A_II = 0.0f, fPOVD_LP_A_D = 0.0f, fPOVD_LP_B_II = 0.0f, fPOVD_LP_B_D = 0.0f;
    float fPOVD_HP_A_II = 0.0f, fPOVD_HP_A_D = 0.0f, fPOVD_HP_B_II = 0.0f, fPOVD_HP_B_D = 0.0f;
    float fPOVD_DRIVE_II = 0.0f, fPOVD_DRIVE_D = 0.0f;
    float fPOVD_LP_LOUT = 0.0f, fPOVD_LP_ROUT = 0.0f;
    float fPOVD_HP_LOUT = 0.0f, fPOVD_HP_ROUT = 0.0f;
    float fPOVD_HP_LXOLD = 0.0f, fPOVD_HP_RXOLD = 0.0f;
    float fDC_LZ1 = 0.0f, fDC_RZ1 = 0.0f;
    float m_fSoftSwitch = 0.0f;
    float m_fFadeDelta = 0.0f;
    // Interpolation and decimation around the curve, left and right in the two lanes
    // (design 0 for both).
    CIIRFilterPair m_Up, m_Down;

  private:
    void tick(float& left, float& right);
    // The four oversampled passes of both channels through the curve.
    void shapePasses(float (&l)[4], float (&r)[4]) const;

    // The Hard, Soft, Tape and Tube curves: the distortion limiters of the process-wide
    // shaper tables TLShapes, fixed for the life of the process once built.
    const float* m_Curves[4];
};
