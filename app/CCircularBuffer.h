#pragma once
// The last 32 intervals between MIDI clock pulses, in microseconds, and the filtered mean the
// clock tempo is taken from. Touched only by the thread that delivers MIDI.
#include <algorithm>
#include <array>
#include <cmath>

class CCircularBuffer {
public:
    static constexpr int kSlots = 32;

    virtual ~CCircularBuffer() = default;

    void add(float value) {
        m_queue[static_cast<size_t>(writePtr)] = value;
        writePtr = (writePtr + 1) % kSlots;
        ++numentries;
    }

    // Until the buffer has filled once, the value added last.
    float median() const {
        if (numentries < kSlots) return last();
        std::array<float, kSlots> sorted = m_queue;
        std::sort(sorted.begin(), sorted.end());
        return sorted[kSlots / 2 - 1];  // the lower of the two middle values
    }

    // The mean of the intervals within 10 % of the median, so a late or doubled pulse does
    // not move the tempo. Fewer than two such intervals give 1.0, which maps to a tempo far
    // out of range: the clock then keeps its tempo.
    float filteredMean() const {
        if (numentries < kSlots) return last();
        const float m = median();
        float sum = 0.0f;
        int count = 0;
        if (m > 0.0f) {
            for (float v : m_queue) {
                if (std::fabs(v - m) / m < 0.1f) {
                    sum += v;
                    ++count;
                }
            }
        }
        return count < 2 ? 1.0f : sum / static_cast<float>(count);
    }

    std::array<float, kSlots> m_queue{};
    int writePtr = 0;
    int maxentries = 0;
    long long numentries = 0;  // intervals added since start; never reset

private:
    float last() const { return m_queue[static_cast<size_t>((writePtr + kSlots - 1) % kSlots)]; }
};
