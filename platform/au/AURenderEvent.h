#pragma once
// Timed events a host hands an audio unit with each render call: a singly linked list in
// time order (hosts may still place an event before the buffer's start). Parameter events
// carry an address and a value, MIDI events up to three bytes. The host owns the list; the
// audio unit only reads it during the call.
#include <cstdint>

enum class AURenderEventType : uint8_t {
    Parameter = 1,
    ParameterRamp = 2,
    MIDI = 8,
    MIDISysEx = 9,
};

struct AUParameterEvent {
    uint64_t parameterAddress;
    float value;
    uint32_t rampDurationSampleFrames;
};

struct AUMIDIEvent {
    uint16_t length;
    uint8_t cable;
    uint8_t data[3];
};

struct AURenderEvent {
    const AURenderEvent* next = nullptr;
    // Frames on the host's timeline (the render call's time stamp counts in the same units).
    int64_t eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventType::MIDI;
    union {
        AUParameterEvent parameter;
        AUMIDIEvent MIDI;
    };

    AURenderEvent() : parameter{} {}
};

// The time stamp of a render call: the sample time of its first frame and the host time.
struct AudioTimeStamp {
    double sampleTime = 0.0;
    uint64_t hostTime = 0;
};
