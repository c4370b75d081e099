#pragma once
// CReflect: effect 7 of the chain (sub 22), a feedback-delay-network reverb. The mono sum of
// the block goes through a pre-delay into fifteen lines of prime lengths, cross-coupled by a
// fixed 15 x 15 circulant matrix of +-1/4; even lines form the left output and odd lines the
// right. Five all-pass diffusers per side, a stereo-width blend, a tone filter and a dry/wet
// law finish the output. It works on blocks of exactly 32 frames, and the host runs it on
// every block: it decides itself whether to touch the block.
//
// About 4 MB of line storage. Structural changes (switching, clearing, new lengths) are
// asked for by the setters and carried out by the render thread at the start of a block.
#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/CAllpassDelayBP.h"
#include "dsp/CFDNDelayBP.h"
#include "dsp/CPreDelayBP.h"
#include "dsp/ReverbPrimes.h"
#include "engine/CIModule.h"
#include "engine/CParam.h"

namespace morv {
class RandomDraws;
}

class CReflect : public CIModule {
  public:
    static constexpr const char* kTag = "RFLC";
    static constexpr int kValueCount = 12;
    static constexpr int kLines = 15;
    static constexpr int kDiffusers = 5;
    static constexpr unsigned kBlock = 32;

    // Row 0 of the feedback matrix; row k is row 0 rotated left by k places. Distinct rows
    // have the inner product -1 and every row sums to -1.
    static constexpr int kMatrixRow0[kLines] = {-1, +1, +1, +1, -1, +1, +1, -1, -1, +1, -1, +1, -1, -1, -1};
    static constexpr int matrix(int k, int j) { return kMatrixRow0[(j + k) % kLines]; }

    CReflect();
    ~CReflect() override = default;

    // Control tick, at the start of every process (while off, only its clocks: see tickClocks).
    void modtick() override;
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int save(CUFile* file) override;

    // Item "RFLC": twelve floats, eight when the version is 0. A locked reverb reads them and
    // keeps its values. Returns 0, changing nothing, for a foreign tag (left pending) or an
    // item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int version) { return version == 0 ? 8 : kValueCount; }
    void applyItem(const float* values, int version);

    // Render thread: one block of 32 frames from in to out (the host passes the same arrays).
    void process(float** in, float** out);
    // One block of the feedback network's inputs: v[k][i] = 0.25 (sum over j of matrix(k, j)
    // o[j][i], added in column order from zero) + rel[k] m[i].
    static void feedback(const float (&o)[kLines][kBlock], const float* m, const float (&rel)[kLines],
                         float (&v)[kLines][kBlock]);
    // Asks the render thread to clear the pre-delay, every line and every diffuser.
    void clear();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    // After a change of SAMPLERATE: smoothing times, the pre-delay, the line lengths, decay
    // gains and absorption filters and the diffusers follow the new rate, whatever the lock
    // (it guards against instrument loads only). Everything is cleared, as the tail was
    // written at the old rate; the switch stays as it is. Nothing is resized: lines are at
    // most 50741 samples and the pre-delay 8192 at any rate, inside their fixed rows, and
    // diffusers (about 0.0275 x the rate) fit their 4096-sample rings up to about 149 kHz and
    // act modulo the ring above.
    void updateSamplerate();

    // Smallest table prime above a (for 3 <= a <= 50000), 50741 for larger a.
    static int getPrime(int a);
    static constexpr const std::array<int, morv::fx::kPrimeCount + 1>& iaPrimes = morv::fx::kReverbPrimes;

    bool isOn() const { return bREFLECT.load(std::memory_order_relaxed); }

    float inputsum[kBlock] = {};
    float delayed_input[kBlock] = {};
    float fdn_sum[kBlock] = {};
    float fdn_out[2][kBlock] = {};
    float v[kLines][kBlock] = {};
    float ov[kLines][kBlock] = {};
    char m_Name[32] = "Default";
    unsigned m_numInputs = 2;
    unsigned m_numOutputs = 2;
    CParam m_pINPUT_GAIN;
    CParam m_pTAIL_DELAY;
    CParam m_pTAIL_REVERB_TIME;
    CParam m_pTAIL_SIZE;
    CParam m_pTAIL_DIFFUSION;
    CParam m_pTAIL_ABSORPTION;
    CParam m_pTAIL_STEREO;
    CParam m_pTAIL_CUTOFF;
    CParam m_pTAIL_TONE;
    CParam m_pTAIL_MODULATION;
    CParam m_pOUTPUT_DRY_WET;
    unsigned m_numFDN = kLines;
    CFDNDelayBP m_FDNBlock[kLines];
    uint64_t m_iModTicks = 0;
    CPreDelayBP m_PreDelayBlock;
    CAllpassDelayBP m_AllpassBlock[2][kDiffusers];
    float _fdn_buffer[16][CFDNDelayBP::kRowSize] = {};
    float dry_value = 1.0f, wet_value = 0.0f;
    float fTAIL_LP_A_I = 0.0f, fTAIL_LP_B_I = 0.0f, fTAIL_HP_A_I = 0.0f, fTAIL_HP_B_I = 0.0f;
    float fTAIL_LP_A_II = 0.0f, fTAIL_LP_A_D = 0.0f, fTAIL_LP_B_II = 0.0f, fTAIL_LP_B_D = 0.0f;
    float fTAIL_HP_A_II = 0.0f, fTAIL_HP_A_D = 0.0f, fTAIL_HP_B_II = 0.0f, fTAIL_HP_B_D = 0.0f;
    float fTAIL_LP_LOUT = 0.0f, fTAIL_LP_ROUT = 0.0f, fTAIL_HP_LOUT = 0.0f, fTAIL_HP_ROUT = 0.0f;
    float fTAIL_HP_LXOLD = 0.0f, fTAIL_HP_RXOLD = 0.0f;
    std::atomic<bool> bREFLECT{false};
    // The on/off crossfade, the render thread's alone, at the other effects' rate: 0 passes
    // the block untouched, 1 is the reverb's own mix. A clear (construction, initState, a new
    // rate) and a loaded item set it to the switch at once.
    float m_fSoftSwitch = 0.0f;
    bool bGlobalReverb = false;  // "Lock": instrument loads leave the reverb as it is

    // A tail counts as ended once every sample written into the network and every input sum
    // has stayed at or below this for kRestAfterFrames frames: what is left would reach the
    // output more than 120 dB down at any setting, even through the host's +12 dB.
    static constexpr float kQuietLevel = 0x1p-28f;
    // Twice a line's row: every row, the pre-delay and the diffusers hold only quiet samples.
    static constexpr unsigned kRestAfterFrames = 2 * CFDNDelayBP::kRowSize;
    // Render thread: whether the reverb rests (its tail ended and its input quiet since), and
    // how many frames in a row have been quiet.
    bool m_bResting = false;
    unsigned m_uQuietFrames = 0;
    // Off, the network runs on every block however quiet: the full computation a resting
    // reverb is compared with.
    bool m_bMayRest = true;

  private:
    // Rebuilds lines and diffusers for the present size, reverb time, absorption and depth.
    void setTAIL_SIZE();
    void CalculateTailFilter();
    // What of the control tick a block that is off still needs: the smoothers and the lines'
    // modulation phases run on, so that switching on finds them where they would be. The
    // rest (tail filter steps, read steps, dry and wet gains) is worked out anew by every
    // block that reads it.
    void tickClocks();
    // Marks that a request below was left: the render thread looks at them one by one only
    // then. Stored after the request itself.
    void announceRequest() { m_bAnyRequest.store(true, std::memory_order_release); }
    void serviceRequests();
    void diffuse(int side, float* block);
    // A block of a resting reverb: everything a full block steps (clocks, ramps, read
    // positions) steps on, and the output is the dry part of the mix alone.
    void restBlock(float** in, float** out);

    std::atomic<bool> m_bClearRequest{false};
    // +1 switched on (after its clear), -1 switched off; the last one wins.
    std::atomic<int> m_iSwitchRequest{0};
    std::atomic<bool> m_bSwitchJumpRequest{true};
    std::atomic<bool> m_bDiffuserRequest{false};
    std::atomic<bool> m_bPreDelayRequest{false};
    std::atomic<bool> m_bAnyRequest{false};
    // The tail filter's coefficients follow the cutoff and the rate alone: kept with the two
    // they were worked out for.
    bool m_bTailFilterKnown = false;
    float m_fTailFilterCutoff = 0.0f;
    float m_fTailFilterRate = 0.0f;
};
