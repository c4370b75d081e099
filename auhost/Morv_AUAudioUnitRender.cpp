// The render call and the MIDI decoding of the plugin's audio unit.
//
// The engine renders whole 32-frame blocks; a host buffer of any length is served through
// the engine's carry buffer. Every host event is applied before the block that holds its
// frame, in list order: events that fall on frames the carry buffer already holds are
// applied before the next block rendered, and events of a call that renders no block at
// all wait in a fixed ring for the next one.
#include <algorithm>
#include <cmath>

#include "auhost/Morv_AUAudioUnit.h"
#include "editor/MIDILearn.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/MainQueue.h"

namespace {

// The frame of the call an event belongs to: events before the call count as its first
// frame, events after it as its last.
uint32_t frameOffset(const AURenderEvent& event, int64_t callStart, uint32_t frames) {
    const int64_t offset = event.eventSampleTime - callStart;
    if (offset <= 0 || frames == 0) return 0;
    return static_cast<uint32_t>(std::min<int64_t>(offset, frames - 1));
}

constexpr float k127 = 127.0f;

// The bytes a channel message of this status takes, status included.
int channelMessageLength(uint8_t status) {
    const uint8_t type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 2 : 3;
}

}  // namespace

int Morv_AUAudioUnit::render(const AudioTimeStamp& timestamp, uint32_t frames, float* left, float* right,
                             const AURenderEvent* events) {
    if (!right) right = left;
    applyMusicalContext();
    CEngine& engine = *m_engine;
    engine.hostTime = timestamp.hostTime;
    engine.setDSPTimer();

    const int64_t callStart = static_cast<int64_t>(std::floor(timestamp.sampleTime));
    const AURenderEvent* next = events;
    bool first = true;
    // The engine's frame position is the audio unit's: both count the frames handed out.
    engine.m_iSamplePos = m_iSamplePos;
    engine.renderHostBuffer(left, right, frames, [&](uint32_t blockOffset) {
        if (first) {
            // Inside the render call: a panic asked before it would wait for the render gate,
            // and for a load that another thread is handing to this very call.
            if (m_silenceNotes.exchange(false, std::memory_order_acquire)) engine.panic();
            if (m_releaseHeldNotes.exchange(false, std::memory_order_acquire)) engine.allNotesOff(-1);
            applyHeldEvents();
            first = false;
        }
        // Everything up to the last frame of this block, in list order.
        while (next && frameOffset(*next, callStart, frames) < blockOffset + kBlockFrames) {
            applyEvent(*next);
            next = next->next;
        }
    });
    m_iSamplePos = engine.m_iSamplePos;
    // A call served from the carry buffer alone rendered no block: its events wait.
    for (; next; next = next->next) holdEvent(*next);

    engine.sampleDSPTimer(static_cast<int>(frames));
    return 0;
}

void Morv_AUAudioUnit::applyMusicalContext() {
    if (!_musicalContext) return;
    double tempo = 0.0;
    double beat = 0.0;
    if (!_musicalContext(&tempo, &beat)) return;
    m_engine->m_Clock.setTempo(static_cast<float>(tempo));
    if (beat >= 0.0 && beat != lastBeatPosition) {
        m_engine->m_Clock.setPPQ(static_cast<float>(beat));
        lastBeatPosition = beat;
    }
}

void Morv_AUAudioUnit::applyEvent(const AURenderEvent& event) {
    switch (event.eventType) {
        case AURenderEventType::Parameter:
        case AURenderEventType::ParameterRamp: {
            const int64_t id = exposedParamId(event.parameter.parameterAddress);
            if (id >= 0) m_engine->setValue(static_cast<int>(id), event.parameter.value, false);
            break;
        }
        case AURenderEventType::MIDI:
            handleMIDIEvent(event.MIDI);
            break;
        default:
            break;
    }
}

void Morv_AUAudioUnit::holdEvent(const AURenderEvent& event) {
    if (event.eventType == AURenderEventType::MIDISysEx) return;  // never applied anyway
    if (m_heldCount == kHeldEventCapacity) {
        // A full ring: apply what waits now rather than lose anything. No block renders before
        // the next call anyway, so every event still comes before the block that follows its
        // frame, in order.
        applyHeldEvents();
    }
    AURenderEvent& slot = m_held[(m_heldStart + m_heldCount) % kHeldEventCapacity];
    slot = event;
    slot.next = nullptr;
    ++m_heldCount;
}

void Morv_AUAudioUnit::applyHeldEvents() {
    while (m_heldCount > 0) {
        const AURenderEvent& event = m_held[m_heldStart];
        m_heldStart = (m_heldStart + 1) % kHeldEventCapacity;
        --m_heldCount;
        applyEvent(event);
    }
}

void Morv_AUAudioUnit::reset() {
    m_heldStart = 0;
    m_heldCount = 0;
    m_silenceNotes.store(true, std::memory_order_release);
}

void Morv_AUAudioUnit::setMIDIChannel(int64_t channel) {
    // The channel first: a key pressed on the old channel before the release is released too.
    if (midi_channel.exchange(channel, std::memory_order_relaxed) == channel) return;
    m_releaseHeldNotes.store(true, std::memory_order_release);
}

void Morv_AUAudioUnit::handleMIDIEvent(const AUMIDIEvent& event) {
    const uint8_t status = event.data[0];
    if (status < 0x80 || status >= 0xF0) return;  // no channel message
    // A message cut short (or with a status byte where its data belongs) is dropped: the
    // zeros it would be filled up with play a full bend down, the pedal up or program 1.
    const int length = channelMessageLength(status);
    if (event.length < length) return;
    for (int i = 1; i < length; ++i)
        if (event.data[i] >= 0x80) return;
    const int channel = status & 0x0F;
    const uint8_t d1 = event.data[1] & 0x7F;
    const uint8_t d2 = event.data[2] & 0x7F;
    const int64_t inputChannel = midi_channel.load(std::memory_order_relaxed);
    const bool taken = inputChannel < 1 || activeMPE() || inputChannel - 1 == channel;
    if (!taken) return;
    // The engine's channel 0 addresses every note, so it must be the MPE master: with the
    // master on channel 16 the channels are mirrored, or member channel 1 would move them all.
    // The learn map keeps the channel the controller sends on.
    const int e = inputChannel == 21 ? 15 - channel : channel;
    // Outside MPE the notes answer pressure and timbre from every channel, as they do the bend:
    // the arpeggio plays on channel 0 whatever channel the host sends on.
    const int perNote = activeMPE() ? e : 0;
    CEngine& engine = *m_engine;
    switch (status & 0xF0) {
        case 0x80:
            engine.noteOff(e, d1, d2);
            engine.m_bMIDINoteReceived = true;
            break;
        case 0x90:
            if (d2 > 0) {
                engine.noteOn(e, d1, d2);
            } else {
                engine.noteOff(e, d1, 0);
            }
            engine.m_bMIDINoteReceived = true;
            break;
        case 0xA0:
            engine.setPolyAftertouch(d1, static_cast<float>(d2) / k127);
            break;
        case 0xB0:
            switch (d1) {
                case 0:
                    engine.library().selectMIDIBank(d2);
                    return;  // bank select never reaches the learn map
                case 1:
                case 2:
                case 11:
                    engine.setController(e, d1, static_cast<float>(d2) / k127, false);
                    break;
                case 74:
                    engine.setController(perNote, d1, static_cast<float>(d2) / k127, false);
                    break;
                case 64:
                    engine.m_MORV.setPedal(d2 > 64);
                    break;
                case 120:  // all sound off
                case 123:  // all notes off
                case 124:  // omni off, omni on, mono on, poly on: a mode change ends every note
                case 125:
                case 126:
                case 127:
                    engine.panic();
                    break;
                case 121:  // reset all controllers: wheel and pressure at rest, bend centred, pedal up
                    engine.setController(e, 1, 0.0f, false);
                    engine.setChannelAftertouch(perNote, 0.0f);
                    if (activeMPE()) {
                        engine.setPitchbendFromMIDI(e, 0.0f);
                    } else {
                        engine.setPitchbendFromMIDIInSoundRange(e, 0.0f);
                    }
                    engine.m_MORV.setPedal(false);
                    break;
                default:
                    break;
            }
            if (engine.midiLearn) engine.midiLearn->setValue(static_cast<float>(d2) / k127, d1, channel);
            break;
        case 0xC0:
            if (m_programChange) {
                m_programChange(d1);
            } else {
                CEngine* target = m_engine.get();
                morv::MainQueue::shared().post([target, d1] { target->library().selectMIDIProgram(d1); });
            }
            break;
        case 0xD0:
            engine.setChannelAftertouch(perNote, static_cast<float>(d1) / k127);
            break;
        case 0xE0: {
            const float bend = static_cast<float>(d1 + 128 * d2) / 8192.0f - 1.0f;
            // MPE bends each note's channel by the MPE range; otherwise every channel bends
            // by the sound's own range.
            if (activeMPE()) {
                engine.setPitchbendFromMIDI(e, bend);
            } else {
                engine.setPitchbendFromMIDIInSoundRange(e, bend);
            }
            break;
        }
        default:
            break;
    }
}
