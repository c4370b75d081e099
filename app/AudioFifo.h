#pragma once
// The output FIFO between the device's periods and the engine's 32-frame steps.
//
// A device asks for any number of frames per period, and the number may change from one
// period to the next (JACK, PipeWire and ALSA all do this after an xrun or a reconfiguration).
// The FIFO renders whole 32-frame steps ahead into its rows and hands them out in order, so the
// frames leave in exactly the order the engine made them: nothing repeats, nothing is dropped,
// whatever the sequence of period sizes. Periods longer than kMaxSlice are served slice by
// slice, so the rows never overflow.
//
// Render thread only; no allocation, no lock.
#include <cstdint>

class AudioFifo {
public:
    static constexpr uint32_t kStep = 32;         // frames the engine renders per step
    static constexpr uint32_t kMaxSlice = 4096;   // frames rendered per request at most
    static constexpr uint32_t kRowFrames = 8192;  // kMaxSlice + the frames left from before

    // Renders `count` frames (a multiple of kStep, at most kMaxSlice) into two channel rows.
    struct Renderer {
        virtual ~Renderer() = default;
        virtual void render(float* left, float* right, uint32_t count) = 0;
    };

    // Fills `frames` frames of both channels, rendering as many steps as that needs. Each
    // slice of at most kMaxSlice frames calls `beforeSlice(offset)` first (hosts take their
    // tempo and transport there), then renders what the slice lacks.
    template <typename BeforeSlice>
    void pull(float* left, float* right, uint32_t frames, Renderer& renderer, BeforeSlice&& beforeSlice);
    void pull(float* left, float* right, uint32_t frames, Renderer& renderer) {
        pull(left, right, frames, renderer, [](uint32_t) {});
    }

    // Frames rendered and not yet handed out (0..kStep - 1 between calls).
    uint32_t buffered() const { return m_available; }
    // Forgets the rendered frames (a new stream starts from the engine's next frame).
    void reset() { m_read = m_available = 0; }

private:
    void serveSlice(float* left, float* right, uint32_t frames, Renderer& renderer);

    float m_left[kRowFrames] = {};
    float m_right[kRowFrames] = {};
    uint32_t m_read = 0;       // first frame not handed out
    uint32_t m_available = 0;  // frames from m_read on
};

template <typename BeforeSlice>
void AudioFifo::pull(float* left, float* right, uint32_t frames, Renderer& renderer, BeforeSlice&& beforeSlice) {
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t slice = frames - done < kMaxSlice ? frames - done : kMaxSlice;
        beforeSlice(done);
        serveSlice(left + done, right + done, slice, renderer);
        done += slice;
    }
}
