#include "app/AppMidiInput.h"

#include "editor/MIDILearn.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/HostClock.h"
#include "platform/core/SettingsSuite.h"

namespace {

constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kClock = 0xF8;
constexpr uint8_t kStart = 0xFA;
constexpr uint8_t kStop = 0xFC;
// The master clock's tempo in BPM.
constexpr int kClockTempoBPMId = 0x800008;
constexpr float kMinClockBPM = 30.0f;
constexpr float kMaxClockBPM = 300.0f;
// Channel mode messages that silence the synth.
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kAllNotesOff = 123;
constexpr uint8_t kResetAllControllers = 121;
// Omni off, omni on, mono on, poly on: a mode change ends every note, as all notes off does.
constexpr uint8_t kOmniOff = 124, kOmniOn = 125, kMonoOn = 126, kPolyOn = 127;

}  // namespace

AppMidiInput::AppMidiInput(CEngine& engine) : m_engine(engine) {}

AppMidiInput::~AppMidiInput() { morv::MainQueue::shared().cancelRealtime(&m_programTask); }

int AppMidiInput::getLengthForMidiType(uint8_t status) {
    if (status == kSysEx) return 0;
    if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    if (status == 0xF2) return 3;
    if (status == 0xF1 || status == 0xF3) return 2;
    return 1;
}

void AppMidiInput::midiReceived(std::span<const morv::MidiPacket> packets) {
    for (const morv::MidiPacket& packet : packets) {
        if (!packet.data) continue;
        const uint8_t* bytes = packet.data;
        const size_t length = packet.length;
        // Realtime bytes may stand anywhere, even inside another message, and stand alone.
        auto realtime = [&](uint8_t status) {
            if (status == kClock) timeClockPulse(packet.timeStamp);
            midiDecodeStatus(status, 0, 0);
        };
        size_t pos = 0;
        while (pos < length) {
            const uint8_t first = bytes[pos];
            if (first == kSysEx) {
                runningStatus = 0;
                break;  // not decoded: the rest of the packet goes with it
            }
            if (first >= kClock) {
                realtime(first);
                ++pos;
                continue;
            }

            uint8_t status;
            if (first >= 0x80) {
                status = first;
                ++pos;
                if (status < 0xF0) runningStatus = status;
                else runningStatus = 0;
            } else if (runningStatus != 0) {
                status = runningStatus;
            } else {
                ++pos;  // a data byte with nothing to run on
                continue;
            }

            // Its data bytes. A status byte where data belongs means the sender cut this
            // message short: it is dropped and the walk goes on from that status byte. So is
            // a message whose data the packet does not hold: made-up zeros would play.
            const int needed = getLengthForMidiType(status) - 1;
            uint8_t data[2] = {0, 0};
            int taken = 0;
            while (taken < needed && pos < length) {
                const uint8_t byte = bytes[pos];
                if (byte >= kClock) {
                    realtime(byte);
                    ++pos;
                } else if (byte >= 0x80) {
                    break;
                } else {
                    data[taken++] = byte;
                    ++pos;
                }
            }
            if (taken < needed) continue;
            midiDecodeStatus(status, data[0], data[1]);
        }
    }
}

void AppMidiInput::timeClockPulse(uint64_t timeStamp) {
    const morv::HostTimeBase base = morv::hostTimeBase();
    previousPulseMicros = lastPulseMicros;
    lastPulseMicros = static_cast<double>(timeStamp * base.numer / (static_cast<uint64_t>(base.denom) * 1000));
    clockBuffer.add(static_cast<float>(lastPulseMicros - previousPulseMicros));
}

void AppMidiInput::midiDecodeStatus(uint8_t status, uint8_t data1, uint8_t data2) {
    if (status >= 0xF0) {
        if (abletonLinkEnabled.load(std::memory_order_relaxed)) return;
        if (status == kStop) stopArpeggiators();
        else if (status == kStart) startArpeggiators();
        else if (status == kClock) clockPulse();
        return;
    }
    const int c = status & 0x0F;
    const int inputChannel = midi_input_channel.load(std::memory_order_relaxed);
    if (inputChannel >= 1 && !activeMPE() && inputChannel != c + 1) return;
    const int outputChannel = midi_output_channel.load(std::memory_order_relaxed);
    CEngineMORV& synth = m_engine.m_MORV;
    // Our own arpeggio coming back through a loop of cables is not played twice.
    if (outputChannel != 0 && synth.m_Arpeggiator[synth.rrprog].isOn() && outputChannel == c + 1) return;

    const int e = engineChannel(c);
    switch (status & 0xF0) {
        case 0x80:
            m_engine.noteOff(e, data1, data2);
            m_engine.m_bMIDINoteReceived = true;
            break;
        case 0x90:
            if (data2 > 0) m_engine.noteOn(e, data1, data2);
            else m_engine.noteOff(e, data1, 0);
            m_engine.m_bMIDINoteReceived = true;
            break;
        case 0xA0:
            m_engine.setPolyAftertouch(data1, data2 / 127.0f);
            break;
        case 0xB0:
            // The MIDI channel: the learn map stores the channel a controller sends on.
            controlChange(c, data1, data2);
            break;
        case 0xC0:
            postProgramChange(data1);
            break;
        case 0xD0:
            m_engine.setChannelAftertouch(perNoteChannel(e), data1 / 127.0f);
            break;
        case 0xE0:
            pitchBendWithChannel(e, data1 + 128 * data2);
            break;
        default:
            break;
    }
}

void AppMidiInput::controlChange(int channel, uint8_t controller, uint8_t value) {
    const float v = value / 127.0f;
    const int e = engineChannel(channel);
    switch (controller) {
        case 0:
            m_engine.library().selectMIDIBank(value);
            return;  // bank select is not learnable
        case 1:
            m_engine.setController(e, 1, v, false);
            if (!activeMPE()) m_engine.setController(0, 74, v, false);
            break;
        case 2:
        case 11:
            m_engine.setController(e, controller, v, false);
            break;
        case 74:
            m_engine.setController(perNoteChannel(e), controller, v, false);
            break;
        case 64:
            m_engine.m_MORV.setPedal(value > 64);
            break;
        // A controller's or a sequencer's panic: every note stops at once, as in the plugin.
        case kAllSoundOff:
        case kAllNotesOff:
        case kOmniOff:
        case kOmniOn:
        case kMonoOn:
        case kPolyOn:
            m_engine.panic();
            break;
        case kResetAllControllers:
            resetControllers(e);
            break;
        default:
            break;
    }
    if (m_engine.midiLearn) m_engine.midiLearn->setValue(v, controller, channel);
}

void AppMidiInput::clockPulse() {
    if (!m_engine.m_MIDIClockSync) return;
    const float d = clockBuffer.filteredMean();
    if (!(d > 0.0f)) return;
    const float tempo = 1000000.0f / d / 24.0f * 60.0f;
    if (tempo >= kMinClockBPM && tempo <= kMaxClockBPM) m_engine.setValue(kClockTempoBPMId, tempo, false);
}

void AppMidiInput::startArpeggiators() {
    CEngineMORV& synth = m_engine.m_MORV;
    m_engine.m_iMastertick = 0;
    m_engine.m_Clock.reset();
    for (int t = 0; t < 2; ++t) synth.m_Arpeggiator[synth.rrprog + t].Start();
    // The players step on their own: they begin the pattern again with the sequencer.
    m_engine.restartArpeggios();
}

void AppMidiInput::stopArpeggiators() {
    // The arpeggiators of the current pair play timbres A and B: their note stacks forget the
    // keys they held.
    for (int t = 0; t < 2; ++t) m_engine.m_Keyboard[t].ResetHold(-1);
}

int AppMidiInput::engineChannel(int channel) const {
    // The engine's channel 0 addresses every note, so it must be the MPE master: with the
    // master on channel 16 the channels are mirrored, or member channel 1 would move them all.
    return midi_input_channel.load(std::memory_order_relaxed) == kMPEMasterHigh ? 15 - channel : channel;
}

int AppMidiInput::perNoteChannel(int channel) const {
    // Outside MPE the notes of one sound answer every channel, as with the bend: the
    // arpeggio and the on-screen keys play on channel 0 whatever channel the keyboard uses.
    return activeMPE() ? channel : 0;
}

bool AppMidiInput::activeMPE() const {
    const int channel = midi_input_channel.load(std::memory_order_relaxed);
    return channel == kMPEMasterLow || channel == kMPEMasterHigh;
}

void AppMidiInput::resetControllers(int channel) {
    // What a sequencer's reset returns the keyboard's controllers to: the wheel (and the
    // timbre it moves outside MPE) and the pressure at rest, the bend centred, the pedal up.
    m_engine.setController(channel, 1, 0.0f, false);
    if (!activeMPE()) m_engine.setController(0, 74, 0.0f, false);
    m_engine.setChannelAftertouch(perNoteChannel(channel), 0.0f);
    pitchBendWithChannel(channel, 8192);
    m_engine.m_MORV.setPedal(false);
}

void AppMidiInput::pitchBendWithChannel(int channel, int value) {
    // Outside MPE every channel bends by the sound's own bend range (channel 0 addresses all
    // of them with that range); only MPE member channels bend by the MPE range.
    const int target = activeMPE() ? channel : 0;
    m_engine.setPitchbendFromMIDI(target, static_cast<float>(value) / 8192.0f - 1.0f);
}

void AppMidiInput::midiChannelConfigChanged(morv::SettingsSuite& settings) {
    runningStatus = 0;
    // The new channels first: a note that arrives on the old channel before the engine is
    // silenced is silenced with the rest instead of outliving it.
    midi_input_channel = settings.integer("midi_input_channel");
    midi_output_channel = settings.integer("midi_output_channel");
    m_engine.panic();
}

void AppMidiInput::postProgramChange(int program) {
    // The newest program wins when several arrive before the main thread gets to them.
    m_pendingProgram.store(program, std::memory_order_relaxed);
    morv::MainQueue::shared().postRealtime(&m_programTask);
}

void AppMidiInput::runProgramChange(void* self) {
    auto* input = static_cast<AppMidiInput*>(self);
    const int program = input->m_pendingProgram.exchange(-1, std::memory_order_relaxed);
    if (program >= 0) input->m_engine.library().selectMIDIProgram(program);
}
