#pragma once
// CIWaveRecorder: records the engine's output. For now it keeps its arming state, which the
// engine's recording controls drive; the ring buffer and the WAV writer join it later.
#include <string>

class CIWaveRecorder {
public:
    virtual ~CIWaveRecorder() = default;

    // One block of output frames with the clock position of the block (render thread).
    void putSamples(const float* /*left*/, const float* /*right*/, unsigned /*frames*/, double /*position*/,
                    bool /*start*/) {}

    // Arms a recording; `bars` < 0 starts at once, otherwise waits for the start signal.
    void autoRecord(const std::string& /*name*/, int /*bars*/) {
        m_bActive = true;
        m_bPause = false;
    }

    // Ends a recording; true when a recording was running.
    bool stop() {
        const bool wasRecording = m_bRecording;
        m_bRecording = false;
        m_bActive = false;
        m_bPause = false;
        return wasRecording;
    }

    bool m_bRecording = false;
    bool m_bActive = false;
    bool m_bPause = false;
};
