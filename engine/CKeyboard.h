#pragma once
// CKeyboard: the held keys of one timbre, per MIDI channel.
//
// The engine keeps one per timbre. It tells a repeated press from a new one, names the key
// a monophonic voice falls back to when the played key is released, and remembers released
// keys for the arpeggiator's hold until a new phrase starts.
//
// Several threads (render thread, MIDI threads, main thread) write it without a lock; every
// change is a few plain stores. Keys and channels outside the MIDI ranges are refused by
// every entry, whoever sends them.
#include "engine/NoteNames.h"

class CKeyboard {
public:
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;
    // Channel argument that addresses every channel (DeleteNote, ResetHold).
    static constexpr int kAllChannels = -1;

    // Key states of iaKeyboard.
    static constexpr int kKeyUp = 0;
    static constexpr int kKeyHeld = 1;
    // Released but remembered for the arpeggiator's hold.
    static constexpr int kKeyRemembered = 2;

    CKeyboard() { Init(); }
    virtual ~CKeyboard() = default;

    void Init();

    // Presses a key. True when no key of any channel was held before it; that press starts
    // a new phrase, so the keys remembered from the last one are forgotten first.
    bool InsertNote(int channel, int note, int velocity);
    // Releases a key (it stays remembered) and looks for a held key to fall back to: the
    // lowest of the channel (returns whether there is one), or for kAllChannels the highest
    // of each channel (returns true).
    bool DeleteNote(int channel, int note);
    // Forgets the remembered keys of a channel, or of all of them.
    void ResetHold(int channel);
    // The key that DeleteNote found to fall back to, if any; the offer stays until the next
    // DeleteNote.
    bool retriggerNote(int channel, int* note, int* velocity) const;
    bool KeyIsOn(int channel, int note) const;

    // The names of the 128 keys ("C-1" .. "G9") that value texts and keyboard labels use.
    static constexpr const auto& saNoteToString = morv::kNoteNames;

    static constexpr bool isChannel(int channel) { return channel >= 0 && channel < kChannels; }
    static constexpr bool isKey(int note) { return note >= 0 && note < kKeys; }

    int iaKeyboard[kChannels][kKeys];
    int iaVelocity[kChannels][kKeys];
    // The last press was the lowest held key of its channel, below another held key.
    bool lastLegato[kChannels];
    bool bNote2Retrigger[kChannels];
    int retrigNote[kChannels];
    int retrigVelocity[kChannels];

private:
    bool anyKeyHeld() const;
    void forgetReleased(int channel);
    // Offers the lowest (or highest) held key of the channel for a retrigger.
    bool offerRetrigger(int channel, bool highest);
};
