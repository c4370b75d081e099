#pragma once
// CFDNDelayBP: one delay line of the reverb's feedback network. It works on blocks of 32
// samples in a 65536-sample row that the reverb owns, has its own decay gain per pass, a
// two-pole absorption filter that shortens the decay at high frequencies, and may have its
// read position slowly modulated.
//
// The rows are megabytes together, so clearing is logical: the line counts the samples
// written since its last clear and reads anything older as silence. A new length is taken
// over by the render thread at the start of a block, together with its clear, so no block
// ever reads a row at a length it was not cleared for.
#include <atomic>

class CFDNDelayBP {
  public:
    static constexpr unsigned kRowSize = 65536;
    static constexpr unsigned kRowMask = kRowSize - 1;
    static constexpr unsigned kBlock = 32;

    CFDNDelayBP() = default;
    virtual ~CFDNDelayBP() = default;
    CFDNDelayBP(const CFDNDelayBP&) = delete;
    CFDNDelayBP& operator=(const CFDNDelayBP&) = delete;

    void bind(float* row) { m_aDelay = row; }

    // Any thread: length in samples, reverb time and high-frequency reverb time in seconds,
    // modulation depth and input gain. A changed length asks for the row to be cleared.
    void set(unsigned length, float rt, float rthf, float mod, float rel);

    // Render thread, at the start of a block: takes over a new length and clears for it.
    void service();
    // Render thread: forgets every sample written so far, and the absorption filter's memory
    // of them.
    void clear() {
        m_uFresh = 0;
        m_oy1 = m_oy2 = 0.0f;
    }
    // Render thread, once per block: advances the modulation and aims the block's reads.
    void modtick() {
        advanceModulation();
        aimModulation();
    }
    // The modulation's clock alone, for a block that reads nothing (the reverb is off): the
    // sweep goes on where it would be, and the step of the read position, which only a
    // reading block uses, is worked out by that block's own modtick.
    void advanceModulation();
    void aimModulation();
    // Render thread: 32 outputs; ov gets them after the decay gain, `out` and `sum` add them.
    void read(float* ov, float* out, float* sum);
    // Render thread: read() of `count` (1..4) neighbouring lines at once, one per lane of a
    // vector; line k adds into out[k & 1] (k counted from lines[0]) and every line into sum,
    // in line order, so the results are the same to the bit as reading the lines in turn.
    static void readLines(CFDNDelayBP* lines, int count, float (*ov)[kBlock], float (*out)[kBlock], float* sum);
    // Render thread: the block's 32 new inputs.
    void write(const float* v);
    // Render thread: a block the resting reverb neither reads nor writes. The read position's
    // ramp steps on as read() steps it, so that the reads after the rest land where they would
    // have landed.
    void stepUnread() {
        if (!m_modulated) return;
        float modValue = m_fModValue;
        for (unsigned i = 0; i < kBlock; ++i) modValue += m_fModDelta;
        m_fModValue = modValue;
    }

    // The length the render thread runs with.
    unsigned runLength() const { return m_iRunLength; }

    float* m_aDelay = nullptr;
    unsigned m_iLength = 0;
    unsigned m_iReadPtr = 0;   // base of the previous block's writes
    unsigned m_iWritePtr = 0;  // base of the next block's writes
    float m_c1 = 1.0f;
    float m_c1_reciprocal = 1.0f;
    float m_fRelVolume = 1.0f;
    float m_cx = 1.0f, m_cy1 = 0.0f, m_cy2 = 0.0f;
    float m_oy1 = 0.0f, m_oy2 = 0.0f;
    bool m_modulated = false;
    float m_fModAmount = 0.0f;
    float m_fModPhase = 0.0f;
    float m_fModFrequ = 0.0f;
    float m_fModValue = 0.0f;
    float m_fModDelta = 0.0f;

  private:
    // Whether every sample the next read() takes was written since the last clear, so that
    // none of them needs the check.
    bool readsOnlyWritten() const;
    template <int Count>
    static void readKind(bool modulated, bool allFresh, CFDNDelayBP* lines, float (*ov)[kBlock],
                         float (*out)[kBlock], float* sum);
    template <bool Modulated, bool Checked, int Count>
    static void readLanes(CFDNDelayBP* lines, float (*ov)[kBlock], float (*out)[kBlock], float* sum);

    // Row sample at `position`, or silence when it was written before the last clear.
    float at(unsigned position, unsigned newest) const {
        return ((newest - position) & kRowMask) < m_uFresh ? m_aDelay[position & kRowMask] : 0.0f;
    }

    unsigned m_iRunLength = 0;
    unsigned m_uFresh = kRowSize;  // a new row is all zeros: all of it counts as written
    std::atomic<bool> m_bLengthChanged{false};
};
