#pragma once
// CIChorus: effect 6 of the chain (sub 16). Two modulated delay lines (four in "4x" mode),
// each swept by its own triangle LFO whose rate and depth a spread control sets apart. In
// normal mode both lines take the left input and become the left and right wet signals; in
// "4x" mode two more take the right input and each output sums its pair. A switch of "4x"
// fades from one to the other, the two more lines running from silence while it fades.
#include <atomic>
#include <cstring>

#include "engine/CILFO.h"
#include "engine/CIModule.h"

namespace morv {
class RandomDraws;
}

class CIChorus : public CIModule {
  public:
    static constexpr const char* kTag = "CHRS";
    static constexpr int kValueCount = 8;
    static constexpr unsigned kLineSize = 4096;
    static constexpr unsigned kLineMask = kLineSize - 1;

    CIChorus();
    ~CIChorus() override = default;

    void modtick() override;
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int save(CUFile* file) override;

    // Item "CHRS": eight floats, seven (indexes 0..6) when the version is 0. Returns 0,
    // changing nothing, for a foreign tag (left pending) or an item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int version) { return version == 0 ? 7 : kValueCount; }
    void applyItem(const float* values, int version);

    // Render thread: first carries out a pending switch or clear, then runs the block.
    void processBlock(float** channels, unsigned count);
    // Asks for the lines and the crossfade to be cleared before the render thread next uses them.
    void init();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    // Gives each LFO the base rate times its spread factor.
    void setFreq(float rate);
    // After a change of SAMPLERATE: the LFOs keep their rates in Hz (the delays are counted in
    // samples and stay as they are), and the lines are cleared, as what they hold was
    // written at the old rate. The crossfade is left where it is.
    void updateSamplerate();

    // Running while on, fading, or with a switch waiting for the render thread.
    bool isRunning() const {
        return m_fSoftSwitch > 0.0f || m_fFadeDelta > 0.0f ||
               m_iSwitchRequest.load(std::memory_order_relaxed) != 0;
    }

    static float rateOf(float v);  // 0.05 .. 12.8 Hz

    bool bPMOD_ONOFF = true;
    bool bBIG_CHORUS = false;
    float fPMOD_LEVEL = 0.0f;
    float fPMOD_DEPTH = 0.0f;
    float fPMOD_DELAY = 0.0f;  // fraction of 2047 samples
    float fPMOD_FEEDBACK = 0.0f;
    float fPMOD_FREQUENCY = 0.0f;
    float fPMOD_SPREAD = 0.0f;
    CILFO m_LFO[4];
    unsigned iPMOD_READ = 0;
    float fPMOD_LEVEL_II = 0.0f, fPMOD_LEVEL_D = 0.0f;
    float fPMOD_FEEDBACK_II = 0.0f, fPMOD_FEEDBACK_D = 0.0f;
    float fSpread[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float faPModDL[4][kLineSize] = {};
    float m_fSoftSwitch = 0.0f;
    float m_fFadeDelta = 0.0f;
    // The render thread's "4x" crossfade, at the on/off switch's rate: 0 one line a side, 1 the
    // pairs. A load, a clear and a switch-on set it to "4x" at once.
    float m_fBigMix = 0.0f;
    bool m_bFourLinesRun = false;  // lines 3 and 4 ran in the last block

  private:
    void serviceRequests();
    void clearLines() { std::memset(faPModDL, 0, sizeof(faPModDL)); }

    // Switching touches the lines, so the setter only asks: +1 on (lines and crossfade
    // cleared, fade in), -1 off (fade out). The last request wins.
    std::atomic<int> m_iSwitchRequest{0};
    std::atomic<bool> m_bInitRequest{false};
    std::atomic<bool> m_bLinesRequest{false};  // the lines alone, the crossfade kept
    std::atomic<bool> m_bBigJumpRequest{true};
};
