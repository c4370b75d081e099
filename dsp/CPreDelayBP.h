#pragma once
// CPreDelayBP: the reverb's pre-delay, an 8192-sample ring read and written 32 samples at a
// time; the write position runs `m_iLength` ahead of the read position.
#include <algorithm>
#include <cstring>

class CPreDelayBP {
  public:
    static constexpr unsigned kSize = 8192;
    static constexpr unsigned kMask = kSize - 1;

    virtual ~CPreDelayBP() = default;

    void read(float* out, unsigned n) {
        // In at most two pieces (n is at most kSize): up to the ring's end, then from its start.
        const unsigned first = std::min(n, kSize - m_iReadPtr);
        std::memcpy(out, &m_aDelay[m_iReadPtr], first * sizeof(float));
        std::memcpy(out + first, m_aDelay, (n - first) * sizeof(float));
        m_iReadPtr = (m_iReadPtr + n) & kMask;
    }
    void write(const float* in, unsigned n) {
        const unsigned first = std::min(n, kSize - m_iWritePtr);
        std::memcpy(&m_aDelay[m_iWritePtr], in, first * sizeof(float));
        std::memcpy(m_aDelay, in + first, (n - first) * sizeof(float));
        m_iWritePtr = (m_iWritePtr + n) & kMask;
        m_bWritten = m_bWritten || n > 0;
    }
    // Places the write position `m_iLength` ahead of the read position (render thread).
    void applyLength() { m_iWritePtr = (m_iReadPtr + m_iLength) & kMask; }
    // A ring nothing was written to since it was last emptied is still all zeros (a reverb
    // that stayed off): 32 KB not stored again on the render thread.
    void clear() {
        if (!m_bWritten) return;
        std::memset(m_aDelay, 0, sizeof(m_aDelay));
        m_bWritten = false;
    }

    unsigned m_iLength = 0;
    unsigned m_iReadPtr = 0;
    unsigned m_iWritePtr = 0;
    float m_aDelay[kSize] = {};

  private:
    bool m_bWritten = false;
};
