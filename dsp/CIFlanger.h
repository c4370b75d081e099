#pragma once
// CIFlanger: effect 4 of the chain (sub 23). Each channel has a short delay line read at a
// position that a cosine LFO sweeps between a base delay and the base plus the depth, with
// negative feedback into the line and a dry/wet mix.
#include <atomic>

#include "engine/CILFO.h"
#include "engine/CIModule.h"
#include "engine/CParam.h"

namespace morv {
class RandomDraws;
}

class CIFlanger : public CIModule {
  public:
    static constexpr const char* kTag = "FLNG";
    static constexpr int kValueCount = 8;
    // The longest sweep is 10 ms; 8192 samples hold it up to 819 kHz, so the delay is right at
    // every rate the engine accepts (a 512-sample line wraps above 51.2 kHz).
    static constexpr unsigned kLineSize = 8192;
    static constexpr unsigned kLineMask = kLineSize - 1;

    CIFlanger();
    ~CIFlanger() override = default;

    void modtick() override;
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int save(CUFile* file) override;

    // Item "FLNG": eight floats whatever the version. Returns 0, changing nothing, for a
    // foreign tag (left pending) or an item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int /*version*/) { return kValueCount; }
    void applyItem(const float* values, int version);

    // Render thread: first clears the lines when a clear was asked for.
    void processBlock(float** channels, unsigned count);
    // Asks for the lines and the write position to be cleared. The render thread does it
    // before it next reads them, so a running flanger never sees a half-cleared line.
    void init();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    // After a change of SAMPLERATE: smoothing times and the sweep rate follow the new rate
    // (the sweep's delays are computed in ms every block), and the lines are cleared, as
    // what they hold was written at the old rate.
    void updateSamplerate();

    bool isRunning() const { return m_fSoftSwitch > 0.0f || m_fFadeDelta > 0.0f; }

    static float rateOf(float v);  // 0.05 .. 12.8 Hz

    CParam m_pLEVEL;
    CParam m_pDEPTH;
    CParam m_pFEEDBACK;
    bool bPMOD_ONOFF = true;
    bool bPMOD_MIDI = false;
    float fPMOD_LEVEL = 0.0f;
    float fPMOD_DEPTH = 0.0f;
    float fPMOD_DELAY = 0.0f;  // ms
    float fPMOD_FEEDBACK = 0.0f;
    float fPMOD_FREQUENCY = 0.0f;
    CILFO m_LFO;
    unsigned iPMOD_READ = 0;
    float m_fSoftSwitch = 0.0f;
    float m_fFadeDelta = 0.0f;
    float faPModDL1[kLineSize] = {};
    float faPModDL3[kLineSize] = {};

  private:
    void serviceClear();
    std::atomic<bool> m_bClearRequest{false};
};
