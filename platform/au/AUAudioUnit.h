#pragma once
// The audio-unit-shaped base that a plugin's audio side is written against: one stereo
// output bus with its format, a render call with timed events, the maximum frames per call,
// presets, the full state and the host's musical context. A host layer (the LV2 export)
// drives it; nothing here knows that layer.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/au/AUAudioUnitPreset.h"
#include "platform/au/AURenderEvent.h"

// A stream format: sample rate and channel count of non-interleaved floats.
struct AVAudioFormat {
    double sampleRate = 44100.0;
    uint32_t channelCount = 2;
};

// The full state: named byte strings (names are plain keys, values raw bytes).
using AUFullState = std::map<std::string, std::vector<uint8_t>>;

class AUAudioUnit {
  public:
    // The host's musical context: answers tempo (BPM) and beat position (quarter notes) of
    // the buffer about to be rendered; false when it knows none. Called on the render thread.
    using MusicalContextBlock = std::function<bool(double* tempo, double* beatPosition)>;

    virtual ~AUAudioUnit() = default;

    // --- the output bus ---
    const AVAudioFormat& outputFormat() const { return m_outputFormat; }
    // Whether the unit accepts a format; the base takes any positive rate with 1 or 2 channels.
    virtual bool shouldChangeToFormat(const AVAudioFormat& format);

    // --- render resources ---
    // Called by the host before rendering starts (not on the render thread).
    virtual bool allocateRenderResources();
    virtual void deallocateRenderResources();
    bool renderResourcesAllocated() const { return m_allocated; }
    uint32_t maximumFramesToRender() const { return m_maximumFrames; }
    void setMaximumFramesToRender(uint32_t frames) { m_maximumFrames = frames; }

    // Renders `frames` frames into the output channels (right may equal left for a mono
    // output), applying `events` in time. Returns 0.
    virtual int render(const AudioTimeStamp& timestamp, uint32_t frames, float* left, float* right,
                       const AURenderEvent* events) = 0;

    // --- host context ---
    void setMusicalContextBlock(MusicalContextBlock block) { m_hostMusicalContext = std::move(block); }
    const MusicalContextBlock& musicalContextBlock() const { return m_hostMusicalContext; }

    // --- presets and state ---
    virtual const std::vector<AUAudioUnitPreset>& factoryPresets() const;
    virtual std::optional<AUAudioUnitPreset> currentPreset();
    virtual void setCurrentPreset(const std::optional<AUAudioUnitPreset>& preset);
    // The base class's own part of the full state: nothing of its own to keep.
    virtual AUFullState fullState();
    // False when the state was refused: the unit then plays on as it was.
    virtual bool setFullState(const AUFullState& state);

  private:
    AVAudioFormat m_outputFormat;
    uint32_t m_maximumFrames = 512;
    bool m_allocated = false;
    MusicalContextBlock m_hostMusicalContext;
    std::optional<AUAudioUnitPreset> m_preset;
};
