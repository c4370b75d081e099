// The engine's note entries and voice allocation: the scale, the key hold, the timbral
// mode, round robin with stealing and the overload rule, fixed voices of mono parts, and
// the releases. Every note source (host MIDI on the render thread, device MIDI threads,
// on-screen keys on the main thread) ends here, without a lock: each step is a few plain
// stores into the slot arrays, the note stacks and the synth's voice records.
#include <algorithm>

#include "engine/iEngine.h"
#include "platform/core/Log.h"

namespace {

// Mono parts play on fixed voice slots: timbre t owns slots t * 8 .. t * 8 + 7, or half the
// voices in use each when there are fewer than sixteen (see _fixedSlot).
constexpr int kFixedSlotsPerTimbre = 8;
// The most voices one note starts (the unison count of a part).
constexpr int kMaxVoicesPerNote = 8;
// A voice whose mute counter is at most this sounds (a free slot with such a voice is in
// its release); above 100 it is silent.
constexpr int kSoundingCounter = 99;
constexpr int kMidiChannels = 16;
constexpr int kHighestKey = 127;

bool isChannel(int channel) {
    return channel >= 0 && channel < kMidiChannels;
}

// The voices a note of this part starts, whatever a file or a caller left in the field:
// the fixed slots a mono part derives from it must stay inside the timbre's eight.
int voicesPerNote(const sPart& part) {
    return std::clamp(part.cMONOPHONIC, 1, kMaxVoicesPerNote);
}

int timbreIndex(int timbre) {
    return timbre == 1 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- entries

unsigned short CEngine::noteOn(int channel, int note, int velocity) {
    if (!isChannel(channel)) return 0;
    // Keys outside the MIDI range, and keys the scale moves outside it, are not played.
    const int n = m_Scale.playableNote(note);
    if (n == CIScale::kNoNote) return 0;
    velocity = std::clamp(velocity, 0, kHighestKey);
    const bool held = m_Keyboard[0].KeyIsOn(0, n) || m_Keyboard[1].KeyIsOn(0, n);

    if (!m_bKeyHold) {
        // A key pressed again without its release plays what it plays already, whatever the
        // scale is now.
        const int pressed = _pressedKeyNote(channel, note);
        if (pressed != CIScale::kNoNote) return static_cast<unsigned short>(pressed);
    }
    if (m_bKeyHold && held) {
        // A second press of a held key releases it. The voices play the key as the scale
        // mapped it, so they are released by that key too.
        m_bKeyboardChanged = true;
        m_Keyboard[0].DeleteNote(0, n);
        m_Keyboard[1].DeleteNote(0, n);
        _noteOff(0, 0, n, velocity);
        return static_cast<unsigned short>(n);
    }
    _setKeyNote(channel, note, n);
    if (held) return static_cast<unsigned short>(n);  // a repeated press starts nothing

    // A timbre whose arpeggiator is on only keeps the key: its arpeggio plays it.
    m_bKeyboardChanged = true;
    switch (m_MORV.timbralMode) {
        case 0: {
            const int t = timbreIndex(m_MORV.currentTimbre);
            m_Keyboard[t].InsertNote(0, n, velocity);
            if (!_arpeggiates(t)) _noteOn(t, channel, n, velocity);
            break;
        }
        case 1:
            m_Keyboard[0].InsertNote(0, n, velocity);
            m_Keyboard[1].InsertNote(0, n, velocity);
            if (!_arpeggiates(0)) _noteOn(0, channel, n, velocity);
            if (!_arpeggiates(1)) _noteOn(1, channel, n, velocity);
            break;
        case 2:
        case 3:
            m_Keyboard[0].InsertNote(0, n, velocity);
            m_Keyboard[1].InsertNote(0, n, velocity);
            if (!_arpeggiates(0)) _noteOnMorph(channel, n, velocity);
            break;
        default:
            break;
    }
    return static_cast<unsigned short>(n);
}

void CEngine::noteOff(int channel, int note, int velocity) {
    if (!isChannel(channel)) return;
    // The key releases the note it started, though the scale may have changed since; a key
    // not known as pressed (its press came before an all-notes-off) falls back to the scale.
    int n = _pressedKeyNote(channel, note);
    if (n != CIScale::kNoNote) {
        _setKeyNote(channel, note, CIScale::kNoNote);
    } else {
        n = m_Scale.playableNote(note);
    }
    if (m_bKeyHold) return;  // held keys stay until they are pressed again
    if (n == CIScale::kNoNote) return;
    // Two keys the scale puts on one note play it once: it ends with the last of them.
    if (_noteHasPressedKey(n)) return;
    velocity = std::clamp(velocity, 0, kHighestKey);

    m_MORV.polyNoteNumber = (m_MORV.polyNoteNumber + 1) % 16;
    m_bKeyboardChanged = true;
    m_Keyboard[0].DeleteNote(0, n);
    m_Keyboard[1].DeleteNote(0, n);

    // An arpeggio ends its own notes; its keys started no voice to release or to fall back to.
    switch (m_MORV.timbralMode) {
        case 0: {
            const int t = timbreIndex(m_MORV.currentTimbre);
            if (!_arpeggiates(t)) _releaseOrRetrigger(t, channel, n, velocity, false);
            break;
        }
        case 1: {
            // A mono timbre falls back to a key still held before a polyphonic one releases the
            // key's voices: that release would take the mono voice with it.
            const int first = _playsPolyphonically(0) && !_playsPolyphonically(1) ? 1 : 0;
            for (const int t : {first, 1 - first})
                if (!_arpeggiates(t)) _releaseOrRetrigger(t, channel, n, velocity, false);
            break;
        }
        case 2:
        case 3:
            if (!_arpeggiates(0)) _releaseOrRetrigger(0, channel, n, velocity, true);
            break;
        default:
            break;
    }
    // A mono timbre that falls back to a key still held moves its own voice only. Slots that
    // the key started before the mode, the edited timbre or the voice count changed hold it
    // still, and no later release would find them. The arpeggios end their own notes.
    for (int slot = 0; slot < kMaxVoices; ++slot) {
        if (m_bNoteIsOn[slot] && m_LastNoteOn[slot] == n && !m_bArpeggioSlot[slot]) _releaseSlot(slot, velocity);
    }
}

// A polyphonic timbre releases the key's voices. A mono timbre releases its fixed voice only
// when that voice plays the key, and then falls back to a key still held, which the fixed
// voice (its slot still marked) continues legato.
void CEngine::_releaseOrRetrigger(int t, int channel, int n, int velocity, bool morph) {
    if (_playsPolyphonically(t)) {
        _noteOff(0, 0, n, velocity);
        return;
    }
    if (m_LastNoteOn[_fixedSlot(t, 0)] != n) {
        // Not the mono voice's key. Slots that still hold it were started before the edited
        // timbre or its voice count changed; their key is gone from the stacks now, so this
        // is their last chance to be released.
        _noteOff(0, 0, n, velocity);
        return;
    }
    int key = 0;
    int keyVelocity = 0;
    if (m_Keyboard[t].retriggerNote(0, &key, &keyVelocity)) {
        if (morph) {
            _noteOnMorph(channel, key, keyVelocity);
        } else {
            _noteOn(t, channel, key, keyVelocity);
        }
    } else {
        _noteOff(0, 0, n, velocity);
    }
}

int CEngine::_pressedKeyNote(int channel, int key) const {
    if (!isChannel(channel) || key < 0 || key > kHighestKey || m_iKeyNote[channel][key] == 0)
        return CIScale::kNoNote;
    return m_iKeyNote[channel][key] - 1;
}

bool CEngine::_noteHasPressedKey(int note) const {
    return note >= 0 && note <= kHighestKey && m_iKeysOnNote[note] != 0;
}

// Keeps the count of pressed keys per note with the table, so that a release (on the render
// thread in the plugin) asks one count instead of searching every channel's keys.
void CEngine::_setKeyNote(int channel, int key, int note) {
    uint8_t& entry = m_iKeyNote[channel][key];
    if (entry != 0) --m_iKeysOnNote[entry - 1];
    entry = note == CIScale::kNoNote ? 0 : static_cast<uint8_t>(note + 1);
    if (entry != 0) ++m_iKeysOnNote[note];
}

bool CEngine::_playsPolyphonically(int t) const {
    return m_MORV.p[m_MORV.rrprog + t].cPROG_VOICES >= 2 && m_MORV.m_iMaxNumVoices != 1;
}

// With fewer than sixteen voices in use, timbre B's fixed slots from 8 on would fold onto A's
// voices (a slot plays voice slot % count): two mono timbres in a stack would share one voice.
// Each timbre then starts at its half of the voices.
int CEngine::_fixedSlot(int t, int i) const {
    const int half = std::clamp(m_MORV.voiceCount() / 2, 1, kFixedSlotsPerTimbre);
    return t * half + i;
}

// In a stack the fixed voices of a mono timbre are its own: the other timbre's round robin
// taking one would have the mono timbre's next note take it back as its legato voice.
bool CEngine::_reservedByOtherTimbre(int timbre, int slot) const {
    const int other = 1 - timbre;
    if (m_MORV.timbralMode != 1 || _playsPolyphonically(other)) return false;
    const int count = m_MORV.voiceCount();
    const int perNote = voicesPerNote(m_MORV.p[m_MORV.rrprog + other]);
    for (int i = 0; i < perNote; ++i)
        if (_fixedSlot(other, i) % count == slot) return true;
    return false;
}

// ---------------------------------------------------------------- allocation

int CEngine::_soundingVoices() const {
    int sounding = 0;
    for (int counter : m_MORV.iVSVoiceMuteCounter)
        if (counter < 100) ++sounding;
    return sounding;
}

int CEngine::_voicesWanted(int note) const {
    const sPart& a = m_MORV.p[m_MORV.rrprog];
    const sPart& b = m_MORV.p[m_MORV.rrprog + 1];
    switch (m_MORV.timbralMode) {
        case 0:
            return voicesPerNote(m_MORV.p[m_MORV.rrprog + timbreIndex(m_MORV.currentTimbre)]);
        case 1:
        case 3:
            return voicesPerNote(a) + voicesPerNote(b);
        case 2:
            return voicesPerNote(note < m_MORV.timbralSplitPoint ? a : b);
        default:
            return 1;
    }
}

// An engine that already uses most of its time starts notes on fewer voices, and only on
// voices that are in their release, rather than drop out of real time.
bool CEngine::_isOverloaded(int want) const {
    const int sounding = _soundingVoices();
    if (sounding < 3) return false;
    const float load = m_MORV.cpu_load;
    if (load > 0.75f) return true;
    return load > 0.5f && load * static_cast<float>(sounding + want) / static_cast<float>(sounding) > 0.75f;
}

int CEngine::_advanceNoteIndex() {
    const int count = m_MORV.voiceCount();
    m_iNoteIndex = m_iNoteIndex < 0 ? 0 : (m_iNoteIndex + 1) % count;
    return m_iNoteIndex;
}

// A free slot can be taken; in reduced mode only one whose voice is still in its release,
// which is then marked silent so that the start treats it as a fresh voice.
bool CEngine::_takeFreeSlot(int slot, bool reduced) {
    if (m_bNoteIsOn[slot]) return false;
    if (!reduced) return true;
    int& counter = m_MORV.iVSVoiceMuteCounter[slot];
    if (counter > kSoundingCounter) return false;
    counter = CEngineMORV::kVoiceSilent;
    return true;
}

void CEngine::_startSlot(int t, int channel, int slot, int n, int velocity, bool legato, bool arpeggio) {
    m_LastNoteOn[slot] = n;
    m_bNoteIsOn[slot] = true;
    m_bArpeggioSlot[slot] = arpeggio;
    m_iArpeggioTimbre[slot] = static_cast<uint8_t>(t);
    // A start of either voice of a morph pair ends the pair; the morph entry links it anew.
    m_MORV.unlinkMorphVoice(slot % m_MORV.voiceCount());
    m_MORV.noteChannelOn(t, channel, slot, n, velocity, legato);
}

unsigned short CEngine::_noteOn(int timbre, int channel, int note, int velocity, bool arpeggio) {
    if ((timbre != 0 && timbre != 1) || !isChannel(channel) || note < 0 || note > kHighestKey) return 0;
    const sPart& part = m_MORV.p[m_MORV.rrprog + timbre];
    const int perNote = voicesPerNote(part);
    const bool reduced = _isOverloaded(_voicesWanted(note));
    const int wanted = reduced ? std::max(1, perNote / 2) : perNote;

    if (part.cPROG_VOICES <= 1 || m_MORV.m_iMaxNumVoices <= 1) {
        // Mono: the timbre's fixed slots, as many as stored (never reduced); a slot that
        // still holds a key glides on legato.
        for (int i = 0; i < perNote; ++i) {
            const int slot = _fixedSlot(timbre, i);
            const bool legato = m_bNoteIsOn[slot];
            _startSlot(timbre, channel, slot, note, velocity, legato, arpeggio);
        }
        return static_cast<unsigned short>(note);
    }

    const int count = m_MORV.voiceCount();
    int started = 0;
    for (int attempt = 0; attempt < count; ++attempt) {
        const int slot = _advanceNoteIndex();
        if (_reservedByOtherTimbre(timbre, slot) || !_canTakeSlot(slot, reduced)) continue;
        // A voice still in its release starts from rest: its sound fades instead.
        m_MORV.fadeOutCutVoice(slot);
        _takeFreeSlot(slot, reduced);
        _startSlot(timbre, channel, slot, note, velocity, reduced, arpeggio);
        if (++started >= wanted) return static_cast<unsigned short>(note);
    }
    if (reduced) return 0;

    // Every slot holds a key: take over sounding voices, starting with the one the round
    // robin started last.
    for (int step = 0; step < count && started < wanted; ++step) {
        const int slot = m_iNoteIndex < 0 || m_iNoteIndex >= count ? 0 : m_iNoteIndex;
        if (m_MORV.iVSVoiceMuteCounter[slot] <= kSoundingCounter && !_reservedByOtherTimbre(timbre, slot)) {
            m_MORV.fadeOutCutVoice(slot);
            _startSlot(timbre, channel, slot, note, velocity, true, arpeggio);
            ++started;
        }
        m_iNoteIndex = (slot + 1) % count;
    }
    return static_cast<unsigned short>(note);
}

unsigned short CEngine::_noteOnMorph(int channel, int note, int velocity, bool arpeggio) {
    if (!isChannel(channel) || note < 0 || note > kHighestKey) return 0;
    const sPart& a = m_MORV.p[m_MORV.rrprog];
    const sPart& b = m_MORV.p[m_MORV.rrprog + 1];
    const int pairs = (voicesPerNote(a) + voicesPerNote(b)) / 2;
    const bool reduced = _isOverloaded(_voicesWanted(note));
    const int wanted = reduced ? std::max(1, pairs / 2) : pairs;
    // A pair owns an even voice and the next one, both among the voices in use: no voice of
    // the pair is shared with another note. With fewer than two voices no pair fits.
    const int count = m_MORV.voiceCount();
    const int pairSlots = count / 2;

    if (a.cPROG_VOICES <= 1 || m_MORV.m_iMaxNumVoices <= 1) {
        // Mono: timbre A on the even, timbre B on the odd of the first slots.
        if (pairSlots == 0) return 0;
        for (int i = 0; i < wanted && i < pairSlots; ++i)
            _startMorphPair(channel, 2 * i, note, velocity, false, false, arpeggio);
        return static_cast<unsigned short>(note);
    }

    // Round robin over the pairs, timbre A first; a pair starts only when both of its slots
    // can be taken.
    int started = 0;
    for (int attempt = 0; attempt < pairSlots; ++attempt) {
        const int first = m_iNoteIndex < 0 ? 0 : ((m_iNoteIndex | 1) + 1) % (2 * pairSlots);
        m_iNoteIndex = first + 1;
        if (!_canTakeSlot(first, reduced) || !_canTakeSlot(first + 1, reduced)) continue;
        // Both voices start from rest: a pair still in its release, or either voice ringing
        // alone, fades instead.
        if (!m_MORV.fadeOutCutVoice(first) && _playsPolyphonically(1)) m_MORV.fadeOutCutVoice(first + 1);
        _takeFreeSlot(first, reduced);
        _takeFreeSlot(first + 1, reduced);
        _startMorphPair(channel, first, note, velocity, true, reduced, arpeggio);
        if (++started >= wanted) return static_cast<unsigned short>(note);
    }
    // Morphed pairs never steal.
    if (reduced) {
        m_noVoicesSounding.store(_soundingVoices(), std::memory_order_relaxed);
        morv::MainQueue::shared().postRealtime(&m_noVoicesLogTask);
    }
    return 0;
}

bool CEngine::_canTakeSlot(int slot, bool reduced) const {
    if (m_bNoteIsOn[slot]) return false;
    return !reduced || m_MORV.iVSVoiceMuteCounter[slot] <= kSoundingCounter;
}

void CEngine::_startMorphPair(int channel, int first, int note, int velocity, bool roundRobin, bool legato,
                              bool arpeggio) {
    // Mono pairs glide when their slots still hold a key; round-robin pairs when reduced.
    const bool legatoA = roundRobin ? legato : m_bNoteIsOn[first];
    const bool legatoB = roundRobin ? legato : m_bNoteIsOn[first + 1];
    _startSlot(0, channel, first, note, velocity, legatoA, arpeggio);
    _startSlot(1, channel, first + 1, note, velocity, legatoB, arpeggio);
    m_iArpeggioTimbre[first + 1] = 0;  // timbre A's arpeggio plays pairs
    m_MORV.linkMorphPair(first);
}

// The note entries may run on the render thread: the log line is written on the main queue.
void CEngine::runNoVoicesLog(void* engine) {
    const auto* self = static_cast<const CEngine*>(engine);
    morv::logLine("no free voices found: %d", self->m_noVoicesSounding.load(std::memory_order_relaxed));
}

// ---------------------------------------------------------------- releases

void CEngine::_noteOff(int /*channel*/, int /*timbre*/, int note, int velocity) {
    for (int slot = 0; slot < kMaxVoices; ++slot) {
        if (note == -1 || (m_bNoteIsOn[slot] && m_LastNoteOn[slot] == note)) _releaseSlot(slot, velocity);
    }
}

void CEngine::_releaseSlot(int slot, int velocity) {
    m_LastNoteOn[slot] = 0;
    m_bNoteIsOn[slot] = false;
    m_MORV.noteChannelOff(slot, 0, velocity);
}

int CEngine::_partSlotOfSlot(int slot) const {
    return m_MORV.vi[slot % m_MORV.voiceCount()].cTIMBRE;
}

void CEngine::allNotesOff(int timbre) {
    m_MORV.setPedal(false);
    for (int slot = 0; slot < kMaxVoices; ++slot) {
        if (!m_bNoteIsOn[slot]) continue;
        if (timbre != -1 && _partSlotOfSlot(slot) % 2 != timbre) continue;
        m_bNoteIsOn[slot] = false;
        m_MORV.noteChannelOff(slot, m_LastNoteOn[slot], 0);
    }
    if (timbre == -1 || timbre == 0) m_Keyboard[0].Init();
    if (timbre == -1 || timbre == 1) m_Keyboard[1].Init();
    // Ending every note forgets the keys too: one still down may not send its release (key
    // hold switched off, a panic), and it must not keep another key's note from ending.
    if (timbre == -1) {
        for (auto& channel : m_iKeyNote) std::fill(std::begin(channel), std::end(channel), uint8_t{0});
        std::fill(std::begin(m_iKeysOnNote), std::end(m_iKeysOnNote), uint16_t{0});
    }
    m_bKeyboardChanged = true;
}

void CEngine::allRRNotesOff(int pair) {
    m_MORV.setPedal(false);
    CKeyboard& keys = m_Keyboard[timbreIndex(m_MORV.currentTimbre)];
    for (int slot = 0; slot < kMaxVoices; ++slot) {
        if (!m_bNoteIsOn[slot]) continue;
        const int partSlot = _partSlotOfSlot(slot);
        if (partSlot != pair && partSlot != pair + 1) continue;
        m_bNoteIsOn[slot] = false;
        keys.DeleteNote(0, m_LastNoteOn[slot]);
        m_MORV.noteChannelOff(slot, m_LastNoteOn[slot], 0);
    }
}

void CEngine::_releaseOtherPair() {
    allRRNotesOff((m_MORV.rrprog + 2) % 4);
}

void CEngine::panic() {
    allNotesOff(-1);
    m_MORV.panic();
    m_bMIDINoteReceived = true;
}

// A slot plays voice slot mod count. A smaller count would fold the slots above it onto other
// voices, and a larger one unfold the slots above the old count (the fixed slots of a mono
// unison timbre among few voices) off the voices they started: either way their keys could
// never be released again. The slots above the smaller of the two counts are released first,
// on the voices they play.
void CEngine::setMaxVoices(int count) {
    if (count < 2 || count > kMaxVoices) return;
    for (int slot = std::min(count, m_MORV.voiceCount()); slot < kMaxVoices; ++slot) {
        if (m_bNoteIsOn[slot]) _releaseSlot(slot, 64);
    }
    m_MORV.m_iMaxNumVoices = count;
}

bool CEngine::isNoteOn(int channel, int note) const {
    if (channel == -1) {
        for (int c = 0; c < kMidiChannels; ++c)
            if (m_Keyboard[0].KeyIsOn(c, note) || m_Keyboard[1].KeyIsOn(c, note)) return true;
        return false;
    }
    return m_Keyboard[0].KeyIsOn(channel, note) || m_Keyboard[1].KeyIsOn(channel, note);
}

unsigned short CEngine::getNoteFromScaled(unsigned short note) const {
    return static_cast<unsigned short>(m_Scale.transform(note));
}

// ---------------------------------------------------------------- controllers

void CEngine::setPitchbendFromMIDI(int channel, float bend) {
    m_MORV.setPitchbendFromMIDI(channel, bend);
}
void CEngine::setPitchbendFromMIDIInSoundRange(int channel, float bend) {
    m_MORV.setPitchbendFromMIDIInSoundRange(channel, bend);
}
void CEngine::setPitchbend(int channel, float semitones) {
    m_MORV.setPitchbend(channel, semitones);
}
void CEngine::setController(int channel, int controller, float value, bool immediate) {
    m_MORV.setController(channel, controller, value, immediate);
}
void CEngine::setChannelAftertouch(int channel, float value) {
    m_MORV.setChannelAftertouch(channel, value);
}
// The voices play the key as the scale mapped it at its press, so its pressure goes to that
// note; the message names no channel, so a key down on any channel counts.
void CEngine::setPolyAftertouch(int note, float value) {
    int n = CIScale::kNoNote;
    for (int c = 0; c < kMidiChannels && n == CIScale::kNoNote; ++c) n = _pressedKeyNote(c, note);
    if (n == CIScale::kNoNote) n = m_Scale.playableNote(note);
    if (n == CIScale::kNoNote) return;
    m_MORV.setPolyAftertouch(n, value);
}
