/*
 * Each key of a channel moves between three states: a press makes it held, a release makes it
 * remembered, and forgetting makes a remembered key up. The first press of a phrase forgets on all
 * channels, ResetHold on request. A release also searches the channel's held keys and stores the
 * result as an offer, which retriggerNote reads without using it up, so callers release first and
 * ask afterwards.
 */
#include "engine/CKeyboard.h"

#include <algorithm>
#include <iterator>

void CKeyboard::Init() {
    for (int c = 0; c < kChannels; ++c) {
        std::fill(std::begin(iaKeyboard[c]), std::end(iaKeyboard[c]), kKeyUp);
        std::fill(std::begin(iaVelocity[c]), std::end(iaVelocity[c]), 0);
        lastLegato[c] = false;
        bNote2Retrigger[c] = false;
        retrigNote[c] = 0;
        retrigVelocity[c] = 0;
    }
}

bool CKeyboard::anyKeyHeld() const {
    for (int c = 0; c < kChannels; ++c)
        for (int k = 0; k < kKeys; ++k)
            if (iaKeyboard[c][k] == kKeyHeld) return true;
    return false;
}

// Held keys keep their state. The channel is used as an index unchecked, so callers test it first.
void CKeyboard::forgetReleased(int channel) {
    for (int& state : iaKeyboard[channel])
        if (state == kKeyRemembered) state = kKeyUp;
}

bool CKeyboard::InsertNote(int channel, int note, int velocity) {
    if (!isChannel(channel) || !isKey(note)) return false;

    // Has to be read before the key is stored, because the new key would itself count as held.
    const bool firstOfPhrase = !anyKeyHeld();
    if (firstOfPhrase)
        for (int c = 0; c < kChannels; ++c) forgetReleased(c);

    iaKeyboard[channel][note] = kKeyHeld;
    iaVelocity[channel][note] = velocity;

    bool heldBelow = false;
    bool heldAbove = false;
    for (int k = 0; k < kKeys; ++k) {
        if (k == note || iaKeyboard[channel][k] != kKeyHeld) continue;
        (k < note ? heldBelow : heldAbove) = true;
    }
    // With key 60 held, pressing 55 sets the flag and pressing 64 clears it.
    lastLegato[channel] = !heldBelow && heldAbove;
    return firstOfPhrase;
}

bool CKeyboard::offerRetrigger(int channel, bool highest) {
    for (int i = 0; i < kKeys; ++i) {
        const int k = highest ? kKeys - 1 - i : i;
        if (iaKeyboard[channel][k] != kKeyHeld) continue;
        bNote2Retrigger[channel] = true;
        retrigNote[channel] = k;
        retrigVelocity[channel] = iaVelocity[channel][k];
        return true;
    }
    return false;
}

bool CKeyboard::DeleteNote(int channel, int note) {
    if (!isKey(note)) return false;
    if (channel == kAllChannels) {
        for (int c = 0; c < kChannels; ++c) {
            bNote2Retrigger[c] = false;
            iaKeyboard[c][note] = kKeyRemembered;
            offerRetrigger(c, true);
        }
        return true;
    }
    if (!isChannel(channel)) return false;
    // The search below only sets the flag, so the earlier offer is withdrawn first. The released
    // key is marked before the search too, or it could be offered itself.
    bNote2Retrigger[channel] = false;
    // Also a key that was not held: a release always leaves the key remembered.
    iaKeyboard[channel][note] = kKeyRemembered;
    return offerRetrigger(channel, false);
}

void CKeyboard::ResetHold(int channel) {
    if (channel == kAllChannels) {
        for (int c = 0; c < kChannels; ++c) forgetReleased(c);
    } else if (isChannel(channel)) {
        forgetReleased(channel);
    }
}

bool CKeyboard::retriggerNote(int channel, int* note, int* velocity) const {
    if (!isChannel(channel) || !bNote2Retrigger[channel]) return false;
    if (note) *note = retrigNote[channel];
    if (velocity) *velocity = retrigVelocity[channel];
    return true;
}

bool CKeyboard::KeyIsOn(int channel, int note) const {
    return isChannel(channel) && isKey(note) && iaKeyboard[channel][note] == kKeyHeld;
}
