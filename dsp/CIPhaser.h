#pragma once
// CIPhaser: effect 3 of the chain (sub 17). Four first-order all-pass stages per channel
// whose common coefficient a triangle LFO sweeps, with feedback of the chain's output and a
// dry/wet mix.
#include "engine/CILFO.h"
#include "engine/CIModule.h"

namespace morv {
class RandomDraws;
}

class CIPhaser : public CIModule {
  public:
    static constexpr const char* kTag = "PHSR";
    static constexpr int kValueCount = 8;

    CIPhaser();
    ~CIPhaser() override = default;

    void modtick() override;
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int save(CUFile* file) override;

    // Item "PHSR": eight floats, six (indexes 0..5) when the version is 0. Returns 0, changing
    // nothing, for a foreign tag (left pending) or an item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int version) { return version == 0 ? 6 : kValueCount; }
    void applyItem(const float* values, int version);

    void processBlock(float** channels, unsigned count);
    void init();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    // After a change of SAMPLERATE: the sweep keeps its rate in Hz.
    void updateSamplerate();

    bool isRunning() const { return m_fSoftSwitch > 0.0f || m_fFadeDelta > 0.0f; }

    static float rateOf(float v);  // 0.05 .. 12.8 Hz

    bool bPMOD_ONOFF = true;
    bool bPMOD_MIDI = false;
    float fPMOD_LEVEL = 0.0f;
    float fPMOD_DEPTH = 0.0f;
    float fPMOD_DELAY = 0.0f;
    float fPMOD_FEEDBACK = 0.0f;
    float fPMOD_FREQUENCY = 0.0f;
    CILFO m_LFO;
    float fPMOD_FEEDBACK_II = 0.0f, fPMOD_FEEDBACK_D = 0.0f;
    // The dry/wet the last block ended on: each block moves from it to fPMOD_LEVEL.
    float fPMOD_LEVEL_II = 0.0f;
    float fPMOD_AP[8] = {};  // stages 0..3 left, 4..7 right
    float fPMOD_OUT_L = 0.0f, fPMOD_OUT_R = 0.0f;
    float m_fSoftSwitch = 0.0f;
    float m_fFadeDelta = 0.0f;

    // The stages count as rung out, and the input as quiet, at or below this. A leftover in the
    // stages reaches the wet output raised at most (1 + k)^4 = 16 times and the feedback (at
    // most 0.95) repeats it 20 times more: below 2^-28 / 512 it stays under the delay's and the
    // reverb's quiet level of 2^-28, more than 120 dB down even at the host's +12 dB.
    static constexpr float kQuietLevel = 0x1p-37f;
    // Rests only after this many frames of quiet stages: what a silent instance costs is what
    // counts, and a gap between notes renders to the bit as before.
    static constexpr unsigned kRestAfterFrames = 65536;
    // Render thread: whether the phaser rests (its stages rung out, its input quiet since), and
    // how many frames in a row ended with quiet stages.
    bool m_bResting = false;
    unsigned m_uQuietFrames = 0;
    // Off, the stages run on every block however quiet: the full computation a resting phaser
    // is compared with.
    bool m_bMayRest = true;

  private:
    // Whether a block may rest: fully on and the input quiet.
    bool mayRestOn(float* const* channels, unsigned count) const;
    bool stagesQuiet() const;
};
