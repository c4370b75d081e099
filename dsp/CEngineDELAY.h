#pragma once
// CEngineDELAY: effect 5 of the chain (sub 15). A two-tap stereo delay with up to 11.8 s per
// tap, free or tempo-synchronised times, a one-pole low-pass in the feedback path and two
// routings: "Stereo" (each channel feeds its own tap) and "Cross" (a ping-pong loop between
// the taps fed by the mono sum). Time changes glide, bending the pitch of the repeats.
//
// Its value operations take a 64-bit id and are plain members that the effect host calls
// directly; through the CIModule base they answer with the base's defaults.
#include <atomic>
#include <cstdint>

#include "dsp/CTapDelay.h"
#include "engine/CIModule.h"
#include "engine/CParam.h"
#include "platform/limiter/LookAheadLimiter.h"

namespace morv {
class RandomDraws;
}

class CEngineDELAY : public CIModule {
  public:
    static constexpr const char* kTag = "DLAY";
    static constexpr int kValueCount = 9;  // stored values 0..8; value 9 is kept, not used
    enum Routing : int16_t { kStereo = 1, kCross = 2 };

    // Note lengths in 96ths of a quarter note; "t" marks triplets, "-" dotted values.
    static constexpr int kNoteCount = 20;
    static constexpr int kNoteLength[kNoteCount] = {8,  12,  16,  18,  24,  32,  36,  48,  64,  72,
                                                    96, 128, 144, 192, 256, 288, 384, 576, 768, 1536};
    static constexpr const char* kNoteText[kNoteCount] = {
        "1/32t", "1/32", "1/16t", "1/32-", "1/16", "1/8t", "1/16-", "1/8",  "1/4t", "1/8-",
        "1/4",   "1/2t", "1/4-",  "1/2",   "1/1t", "1/2-", "1/1",   "1/1-", "2/1",  "4/1"};
    // The older item layout stored note selections in another order.
    static constexpr int kVersion0NoteRemap[15] = {0, 1, 3, 2, 4, 6, 5, 7, 9, 8, 10, 12, 11, 13, 15};

    CEngineDELAY();
    ~CEngineDELAY() override = default;

    // Render thread, once per block: synchronised taps follow the tempo.
    void modtick() override;
    int save(CUFile* file) override;

    int setValue(int64_t id, float value);
    float getValue(int64_t id);
    const char* getValueText(int64_t id);
    const char* getLabelText(int64_t id);
    void setDefault(int64_t id);
    // On a delay time: the next of the note lengths 0..14, wrapping; returns 0.
    int incrValue(int64_t id);

    // Item "DLAY": nine values and a tenth float; the older layout (version 0) holds eight.
    // Returns 0, changing nothing, for a foreign tag (left pending) or an item cut short.
    int load(CUFile* file, int version);
    static int itemFloats(int version) { return version == 0 ? 8 : 10; }
    void applyItem(const float* values, int version);

    // Tempos below 1 BPM (the synth passes 0 before the clock runs) or not finite are ignored.
    void setTempo(float bpm);
    void setCutoff(float f);
    // Asks the render thread to reset the running state and clear both rings before it next
    // runs the effect.
    void init();
    void restoreDefault();
    void randomize(morv::RandomDraws& random);
    // After a change of SAMPLERATE: smoothing times, the tempo scale, both tap distances and
    // the feedback cutoff follow the new rate. The rings are cleared and the distances jump
    // (through init) rather than glide, as the repeats were written at the old rate. The
    // switch and the crossfade are left as they are.
    void updateSamplerate();

    // Render thread: carries out a pending switch or reset, then runs the block.
    void processBlock(float** channels, unsigned count);

    bool isRunning() const {
        return m_fSoftSwitch > 0.0f || m_fFadeDelta > 0.0f ||
               m_iSwitchRequest.load(std::memory_order_relaxed) != 0;
    }

    // Selections from a stored value, clamped to the note table.
    static int noteIndexOf(float v);      // the time: trunc(19 v + 0.4)
    static int noteTextIndexOf(float v);  // the text: trunc(19 v + 0.01)
    static float cutoffOf(float v);       // 354 .. 22656 Hz

    CParam m_pFEEDBACK;
    CTapDelay m_TapDelay[2];
    CParam m_pLEVEL;
    bool bPDLY_ONOFF = true;
    int16_t iPDLY_TYPE = kStereo;
    bool bPDLY_MIDI = false;
    float fPDLY_LEVEL = 0.0f;
    float fPDLY_DELAY_A = 0.0f;  // 96ths of a quarter note
    float fPDLY_DELAY_B = 0.0f;
    float fPDLY_FEEDBACK = 0.0f;
    float fPDLY_CUTOFF = 0.0f;
    float m_fSoftSwitch = 0.0f;
    float m_fFadeDelta = 0.0f;
    float m_fSample96ppq = 0.0f;
    float fPDLY_LP_A = 1.0f, fPDLY_LP_B = 0.0f;
    float fPDLY_OUT1 = 0.0f, fPDLY_OUT2 = 0.0f;
    // Built and configured with the effect; the effect does not run it.
    CLookAheadLimiter m_Limiter;

    // Repeats count as ended once every sample written into the rings has stayed at or below
    // this for a whole ring: what is left would reach the output more than 120 dB down.
    static constexpr float kQuietLevel = 0x1p-28f;
    // Render thread: whether the delay rests (its repeats ended, its input quiet since and its
    // glides settled), and how many samples in a row were written quietly.
    bool m_bResting = false;
    unsigned m_uQuietSamples = 0;
    // Off, the rings run on every block however quiet: the full computation a resting delay
    // is compared with.
    bool m_bMayRest = true;

  private:
    // Sets tap `tap` from its stored time value, and the other tap too while linked.
    void setTapLength(int tap);
    void serviceRequests();
    void reset();
    float syncedDistance(float length96) const { return length96 * m_fSample96ppq; }
    // Whether a block may rest: fully on, every glide settled and the input quiet.
    bool mayRestOn(float* const* channels, unsigned count) const;

    std::atomic<int> m_iSwitchRequest{0};  // +1 on (reset, fade in), -1 off; the last wins
    std::atomic<bool> m_bInitRequest{false};
};
