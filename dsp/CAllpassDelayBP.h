#pragma once
// CAllpassDelayBP: one diffuser of the reverb, a Schroeder all-pass on a 4096-sample ring
// whose write position runs `m_iLength` ahead of its read position. Lengths above the ring
// act modulo 4096.
#include <cstring>

class CAllpassDelayBP {
  public:
    static constexpr unsigned kSize = 4096;
    static constexpr unsigned kMask = kSize - 1;

    virtual ~CAllpassDelayBP() = default;

    // n samples from x into y. Read and write alternate per sample, so lengths below the
    // block size see this block's own writes.
    void process(const float* x, float* y, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            const float c = m_aDelay[(m_iReadPtr + i) & kMask];
            const float d = m_g * c + x[i];
            m_aDelay[(m_iWritePtr + i) & kMask] = d;
            y[i] = c - m_g * d;
        }
        m_iReadPtr = (m_iReadPtr + n) & kMask;
        m_iWritePtr = (m_iWritePtr + n) & kMask;
        m_bWritten = m_bWritten || n > 0;
    }
    // Empties the ring and places the write position for the present length (render thread).
    void applyLength() {
        clear();
        m_iWritePtr = (m_iLength + m_iReadPtr) & kMask;
    }
    // A ring nothing was written to since it was last emptied is still all zeros: loading a
    // sound asks every diffuser of four reverbs to clear, mostly ones that never ran, and 16 KB
    // each is worth not storing again on the render thread.
    void clear() {
        if (!m_bWritten) return;
        std::memset(m_aDelay, 0, sizeof(m_aDelay));
        m_bWritten = false;
    }

    unsigned m_iLength = 0;
    unsigned m_iReadPtr = 0;
    unsigned m_iWritePtr = 0;
    float m_g = 0.7f;
    float m_aDelay[kSize] = {};

  private:
    bool m_bWritten = false;
};
