#include "app/AudioFifo.h"

#include <cstring>

void AudioFifo::serveSlice(float* left, float* right, uint32_t frames, Renderer& renderer) {
    if (m_available < frames) {
        // Move what is left to the front, then render the whole steps the slice still lacks
        // right behind it: at most kStep - 1 + kMaxSlice frames, which the rows hold.
        if (m_read != 0 && m_available != 0) {
            std::memmove(m_left, m_left + m_read, m_available * sizeof(float));
            std::memmove(m_right, m_right + m_read, m_available * sizeof(float));
        }
        m_read = 0;
        const uint32_t missing = frames - m_available;
        const uint32_t count = (missing + kStep - 1) / kStep * kStep;
        renderer.render(m_left + m_available, m_right + m_available, count);
        m_available += count;
    }
    std::memcpy(left, m_left + m_read, frames * sizeof(float));
    std::memcpy(right, m_right + m_read, frames * sizeof(float));
    m_read += frames;
    m_available -= frames;
    if (m_available == 0) m_read = 0;
}
