#pragma once
// The app's MIDI input: cuts packets into messages with running status, times MIDI clock
// pulses, and turns each message into the engine's note, controller, pressure, bend, program
// and bank operations, MIDI learn, the arpeggiators' start and stop and the clock's tempo.
//
// Packets arrive on the MIDI layer's thread (which for JACK MIDI is JACK's real-time process
// thread), so nothing here allocates, locks or waits: a program change, which loads a sound
// from the library, is handed to the main queue.
#include <atomic>
#include <cstdint>
#include <span>

#include "app/CCircularBuffer.h"
#include "platform/core/MainQueue.h"
#include "platform/midi/MidiPacket.h"

class CEngine;
namespace morv {
class SettingsSuite;
}

class AppMidiInput {
public:
    // `midi_input_channel` values that select MPE (master channel 1 or 16).
    static constexpr int kMPEMasterLow = 20;
    static constexpr int kMPEMasterHigh = 21;

    explicit AppMidiInput(CEngine& engine);
    virtual ~AppMidiInput();
    AppMidiInput(const AppMidiInput&) = delete;
    AppMidiInput& operator=(const AppMidiInput&) = delete;

    // The packet walker: every message of every packet, in order.
    void midiReceived(std::span<const morv::MidiPacket> packets);
    // One whole message; a data byte its type does not have is 0.
    virtual void midiDecodeStatus(uint8_t status, uint8_t data1, uint8_t data2);
    // Bytes of a message that starts with `status` (system exclusive: 0, its packet decides).
    static int getLengthForMidiType(uint8_t status);

    bool activeMPE() const;
    // The engine's channel for a MIDI channel 0..15.
    int engineChannel(int channel) const;
    // The engine's channel that pressure and timbre of the engine's `channel` go to.
    int perNoteChannel(int channel) const;
    // `channel` is the engine's.
    void pitchBendWithChannel(int channel, int value);
    // Reset all controllers (CC 121) of the engine's `channel`.
    void resetControllers(int channel);
    // The MIDI settings changed: forget the running status, read the channels again from the
    // shared settings and silence the engine.
    void midiChannelConfigChanged(morv::SettingsSuite& settings);

    // Settings, written on the main thread.
    std::atomic<int> midi_input_channel{0};
    std::atomic<int> midi_output_channel{0};
    // While network tempo sync runs, MIDI clock, start and stop are ignored.
    std::atomic<bool> abletonLinkEnabled{false};

    // MIDI thread state, public for the tests that watch it.
    uint8_t runningStatus = 0;
    CCircularBuffer clockBuffer;
    double previousPulseMicros = 0.0;
    double lastPulseMicros = 0.0;

private:
    void timeClockPulse(uint64_t timeStamp);
    void clockPulse();
    void startArpeggiators();
    void stopArpeggiators();
    void controlChange(int channel, uint8_t controller, uint8_t value);
    void postProgramChange(int program);
    static void runProgramChange(void* self);

    CEngine& m_engine;
    std::atomic<int> m_pendingProgram{-1};
    morv::RealtimeTask m_programTask{&AppMidiInput::runProgramChange, this};
};
