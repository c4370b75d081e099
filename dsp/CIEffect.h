#pragma once
// CIEffect: the effect host of one part. It holds one instance of each of the seven effects,
// runs the enabled ones on the part's 32-frame stereo block in a stored order, and mixes the
// result with the dry block under an output gain and a dry/wet control. It is also how the
// effects are addressed by parameter id (the sub number picks the effect), defaulted,
// randomised, reset and stored as the chunk "MFXP".
//
// A host is about 8 MB (delay rings and reverb rows held by value): allocate it on the heap,
// never on a stack. Nothing in it is freed or resized after construction.
//
// Threads: processBlock runs on the render thread; the value operations, loaders,
// restoreDefault, randomize, initState and setFXinSlot on their callers' threads, with
// plain stores. Whatever would clear megabytes or move a line under the render thread is
// handed to it as a request that it carries out at the start of its next block.

#include <atomic>

#include "dsp/CEngineDELAY.h"
#include "dsp/CIChorus.h"
#include "dsp/CIDistortion.h"
#include "dsp/CIEqualizer.h"
#include "dsp/CIFlanger.h"
#include "dsp/CIPhaser.h"
#include "dsp/CReflect.h"
#include "engine/CIModule.h"
#include "engine/CParam.h"
#include "engine/EngineGlobals.h"
#include "engine/RandomDraws.h"

class CIEffect : public CIModule {
  public:
    static constexpr const char* kTag = "MFXP";
    static constexpr const char* kOlderTag = "MFX ";
    static constexpr int kSlots = 8;

    // Effect ids held in the chain order.
    enum EffectId : unsigned {
        kNone = 0,
        kDistortion = 1,
        kEqualizer = 2,
        kPhaser = 3,
        kFlanger = 4,
        kDelay = 5,
        kChorus = 6,
        kReverb = 7,
    };
    // Sub numbers of parameter ids (bits 12..19).
    enum Sub : int {
        kSubOrder = 14,
        kSubDelay = 15,
        kSubChorus = 16,
        kSubPhaser = 17,
        kSubEqualizer = 18,
        kSubDistortion = 19,
        kSubReverb = 22,
        kSubFlanger = 23,
        kSubHost = 25,
    };
    // The host's own values (sub 25).
    enum HostValue : int { kInputLevel = 0, kOutputGain = 1, kDryWet = 2, kOnOff = 3, kHostValueCount = 4 };
    static constexpr int kDistortionTypeMenu = 150;

    CIEffect();
    ~CIEffect() override = default;
    CIEffect(const CIEffect&) = delete;
    CIEffect& operator=(const CIEffect&) = delete;

    // The host has no control tick of its own.
    void modtick() override {}
    int setValue(int id, float value) override;
    float getValue(int id) override;
    const char* getValueText(int id) override;
    const char* getLabelText(int id) override;
    void setDefault(int id) override;
    int incrValue(int id) override;
    int save(CUFile* file) override;
    int getMenu(int id) const;

    // Chunk "MFXP" (or the older "MFX "). Every item is read completely before anything is
    // applied: a chunk cut short is refused (returns 0) and the host keeps its state. A
    // missing inner item is skipped; a foreign tag is left pending and 0 returned.
    int load(CUFile* file, int version);

    // Moves effect `id` (1..7) to `position` (1..7), shifting the effects in between by one.
    // Other arguments change nothing.
    void setFXinSlot(unsigned id, unsigned position);

    // Render thread: `count` frames of channels[0] and channels[1], in place. The synth passes
    // 32; longer buffers are served in 32-frame slices, and the reverb, which always works on
    // exactly 32 frames, runs a shorter slice on a padded copy.
    void processBlock(float** channels, unsigned count);

    // The tempo for the delay, once per block from the synth's control tick.
    void setTempo(float bpm) { m_Delay.setTempo(bpm); }

    void initState();
    void restoreDefault();
    // Draws from the host's own generator, seeded at construction, so that no randomiser takes
    // the C library's lock.
    void randomize();
    void seedRandomDraws(uint32_t seed) { m_random.seed(seed); }

    // After a change of SAMPLERATE: the host's smoothers and every effect follow the new rate,
    // so that the host behaves as one built at it. Effects keep their switches and crossfades;
    // delay lines are cleared. Called by the synth's rate change, which the hosts make before
    // rendering starts or while it is stopped, never on the render thread.
    void updateSamplerate();

    // Whether effect `id` would be run on the next block.
    bool effectRuns(unsigned id) const;

    int m_iEffect = 0;
    unsigned m_FX[kSlots] = {0, 1, 2, 3, 4, 5, 6, 7};
    CParam m_pINPUT_LEVEL;
    CParam m_pOUTPUT_GAIN;
    CParam m_pOUTPUT_DRY_WET;
    CIPhaser m_Phaser;
    CIChorus m_Chorus;
    CIFlanger m_Flanger;
    CIDistortion m_Distortion;
    CReflect m_Reflect;
    float input_l[kBlockFrames] = {};
    float input_r[kBlockFrames] = {};
    CEngineDELAY m_Delay;
    CIEqualizer m_EQ;

    // The host's own on/off crossfade, the render thread's alone: it follows the switch at the
    // effects' rate, so that switching the host neither cuts the effects nor jumps to the dry
    // level. After construction, initState and a load it jumps to the switch instead.
    float m_fSoftSwitch = 1.0f;

  private:
    struct StagedChunk;

    morv::RandomDraws m_random;
    std::atomic<bool> m_bSwitchJumpRequest{true};

    void processSlice(float** channels, unsigned count);
    void runEffect(unsigned id, float** channels, unsigned count);
    void runReverb(float** channels, unsigned count);
    bool readStaged(CUFile* file, int version, bool older, StagedChunk& staged);
    void applyStaged(const StagedChunk& staged, int version, bool older);
};
