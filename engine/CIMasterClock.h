#pragma once
// CIMasterClock: the engine's musical time.
//
// It keeps the tempo (20..280 BPM through its value, any tempo from a host), a shuffle
// amount and the song position in quarter notes. The engine runs it with its frame counter
// every fourth frame; the synth and the arpeggiators read its tempo once per block, the
// recorder its position, and the hosts set tempo and position from their own transport.
// Parameter ids of module 8: index 0 tempo (0..1), 1 shuffle, 2 tap amount, 8 tempo in BPM.
//
// Up to four slave clocks can follow it; nothing attaches one yet, and every change that is
// passed on skips the empty slots.
#include <cstdint>

#include "engine/CIModule.h"

class CIMasterClock : public CIModule {
public:
    static constexpr int kSlaveSlots = 4;
    static constexpr int kIndexTempo = 0;
    static constexpr int kIndexShuffle = 1;
    static constexpr int kIndexTapAmount = 2;
    static constexpr int kIndexPosition = 3;
    static constexpr int kIndexTempoBPM = 8;
    static constexpr float kMinBPM = 20.0f;
    static constexpr float kBPMRange = 260.0f;
    // The tempo value of 120 BPM.
    static constexpr float kDefaultTempoValue = 0.3846154f;

    CIMasterClock();

    // A tempo below 1 BPM (or not finite) keeps the tempo as it is.
    void setTempo(float bpm);
    // Shuffle 0..1 (clamped): the off-beat sixteenths are delayed by up to half their length.
    int setShuffle(float shuffle);
    // Moves the song position (quarter notes) of this clock and its slaves.
    void setPPQ(double ppq);
    void setTempoFromTap(float bpm);
    // Marks this clock and its slaves as driven by an outside source (network tempo sync or a
    // host's transport) while the flag is set. Render thread.
    void setExternalSync(bool external);

    // Rewinds the position. The next run() continues from zero, whatever the engine's frame
    // counter says by then.
    void reset();
    // Advances the clock to the engine's frame counter `tick`; true when a new 384th of a
    // quarter began.
    bool run(uint64_t tick);
    // The song position in quarter notes, shuffle included.
    double getPPQPos() const { return m_MasterPPQ + m_ShufflePPQ - m_KeySyncPPQ; }

    // The engine calls these with the ids of module 8. The int overrides let a caller that
    // holds any module reach the same operations.
    int setValue(int64_t id, float value);
    float getValue(int64_t id);
    const char* getValueText(int64_t id);
    const char* getLabelText(int64_t id);
    void setDefault(int64_t id);

    int setValue(int id, float value) override { return setValue(static_cast<int64_t>(id), value); }
    float getValue(int id) override { return getValue(static_cast<int64_t>(id)); }
    const char* getValueText(int id) override { return getValueText(static_cast<int64_t>(id)); }
    const char* getLabelText(int id) override { return getLabelText(static_cast<int64_t>(id)); }
    void setDefault(int id) override { setDefault(static_cast<int64_t>(id)); }

    // The "CLCK" chunk: tempo value, shuffle and tap amount value as floats. Nothing reads it
    // back; sounds store tempo and shuffle in their own container.
    int save(CUFile* file) override;

    CIMasterClock* m_SubClock[kSlaveSlots] = {};
    bool m_bTick = false;
    bool m_bLinkEnabled = false;  // an outside clock drives the position
    // The frame counter at the last run. 64 bits like the engine's counter: it never wraps.
    uint64_t m_iSampleTick = 0;
    // Length of a shuffled note in 96ths of a quarter: a sixteenth.
    static constexpr int shuffleNotePPQ = 24;
    // Positions in 64ths and 384ths of a note, 64-bit so that months of running fit.
    int64_t m_Curr64th = 0;
    int64_t m_Last64th = -1;
    int64_t m_Curr384th = 0;
    int64_t m_Last384th = -1;
    double m_KeySyncPPQ = 0.0;
    double m_MasterPPQ = 0.0;
    double m_ShufflePPQ = 0.0;
    double ppq_per_sample = 0.0;
    double subtempo = 1.0;
    bool m_bPlay = false;
    float m_fTempo = 120.0f;
    float m_fShuffle = 0.0f;
    float m_fShuffleUp = 1.0f;
    float m_fShuffleDown = 1.0f;
    int m_iTapAmount = 2;
    bool bShuffleStart = true;

private:
    // Starts counting the position afresh from m_MasterPPQ at the current tempo. Only run()
    // does it, so the counting state has one writer, the render thread; setters change the
    // tempo or the position and run() notices.
    void rebase();
    bool needsRebase() const;

    // Set by reset(): the next run() takes its tick as the new origin instead of counting
    // every frame since the previous run.
    bool m_bRestartTick = true;
    // The position is the one at the last tempo or position change plus the frames since,
    // scaled once: summing a rounded step per run drifts off whole beats (2 quarters would
    // read as 191 384ths).
    double m_BasePPQ = 0.0;
    uint64_t m_FramesSinceBase = 0;
    double m_TempoFactor = 0.0;  // quarters per minute, slave factor included
    double m_FramesPerMinute = 0.0;
    // What the counting started from; a difference means a setter or a host moved them.
    double m_OwnPPQ = 0.0;
    double m_BaseTempoFactor = 0.0;
    double m_BaseFramesPerMinute = 0.0;
};
