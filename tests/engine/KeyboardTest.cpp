// Keyboard note stacks (phrases, legato, retrigger, hold) and the touch list of the
// on-screen keyboards (finger numbers, selection).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/CKeyboard.h"
#include "engine/CTouches.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no held or remembered key carries over
    // from one to the next.
    std::unique_ptr<CKeyboard> kb = std::make_unique<CKeyboard>();
};

TEST_F(Keyboard, PressesStartPhrasesAndFlagLegato) {
    struct Press {
        int channel, note, velocity;
        // What InsertNote should return, and what lastLegato of the channel should hold after the
        // press.
        bool firstOfPhrase, legato;
    };
    // The rows build on each other, as no key is released in between. The phrase is shared by all
    // channels, legato is judged within one: note 40 on channel 1 has higher keys held on channel
    // 0, yet it is not legato.
    const Press presses[] = {
        {0, 60, 100, true, false}, {0, 64, 90, false, false},  // above a held key
        {0, 55, 80, false, true},                              // the new lowest key, others held above it
        {1, 40, 70, false, false},                             // another channel still counts as held
        {1, 50, 70, false, false},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.note);
        EXPECT_EQ(kb->InsertNote(p.channel, p.note, p.velocity), p.firstOfPhrase);
        // Checked inside the loop because a later press in the same channel sets the flag anew.
        EXPECT_EQ(kb->lastLegato[p.channel], p.legato);
        EXPECT_TRUE(kb->KeyIsOn(p.channel, p.note));
        EXPECT_EQ(kb->iaVelocity[p.channel][p.note], p.velocity);
    }
}

TEST_F(Keyboard, ReleaseOffersLowestHeldKeyAndRemembersReleasedKeys) {
    kb->InsertNote(0, 60, 100);
    kb->InsertNote(0, 64, 90);

    // True means that a key is still held and can be sounded again; 60 is left here.
    EXPECT_TRUE(kb->DeleteNote(0, 64));
    int note = 0, velocity = 0;
    ASSERT_TRUE(kb->retriggerNote(0, &note, &velocity));
    EXPECT_EQ(note, 60);
    EXPECT_EQ(velocity, 100);
    EXPECT_TRUE(kb->retriggerNote(0, &note, &velocity)) << "the offer stays until the next release";

    // The last key goes up, so there is nothing to offer and the earlier offer of 60 is withdrawn.
    EXPECT_FALSE(kb->DeleteNote(0, 60));
    EXPECT_FALSE(kb->retriggerNote(0, &note, &velocity));
    // A key is up, held or remembered. A release leads to remembered rather than up, and KeyIsOn
    // counts only held keys.
    EXPECT_EQ(kb->iaKeyboard[0][60], CKeyboard::kKeyRemembered);
    EXPECT_EQ(kb->iaKeyboard[0][64], CKeyboard::kKeyRemembered);
    EXPECT_FALSE(kb->KeyIsOn(0, 60)) << "a remembered key is not held";

    // A release of a key that was never pressed is remembered too.
    kb->DeleteNote(3, 20);
    EXPECT_EQ(kb->iaKeyboard[3][20], CKeyboard::kKeyRemembered);

    // The next first press forgets the old phrase in every channel.
    EXPECT_TRUE(kb->InsertNote(0, 70, 100));
    EXPECT_EQ(kb->iaKeyboard[0][60], CKeyboard::kKeyUp);
    EXPECT_EQ(kb->iaKeyboard[0][64], CKeyboard::kKeyUp);
    // Channel 3 had no press at all, which shows that the clearing goes beyond the channel of the
    // new key.
    EXPECT_EQ(kb->iaKeyboard[3][20], CKeyboard::kKeyUp);
}

TEST_F(Keyboard, ReleaseInAllChannelsOffersHighestKeyPerChannel) {
    kb->InsertNote(0, 62, 50);
    kb->InsertNote(0, 65, 60);
    kb->InsertNote(2, 30, 70);

    // Note 60 is held in no channel, but the result is still true: it tells whether keys remain
    // held, not whether this one was down.
    EXPECT_TRUE(kb->DeleteNote(CKeyboard::kAllChannels, 60));
    int note = 0, velocity = 0;
    ASSERT_TRUE(kb->retriggerNote(0, &note, &velocity));
    // 65 rather than 62: a release in all channels offers the highest held key, while a release in
    // a single channel offers the lowest.
    EXPECT_EQ(note, 65);
    EXPECT_EQ(velocity, 60);
    ASSERT_TRUE(kb->retriggerNote(2, &note, &velocity));
    EXPECT_EQ(note, 30);
    // Offers are kept per channel, and channel 1 holds no key.
    EXPECT_FALSE(kb->retriggerNote(1, &note, &velocity));
    for (int c = 0; c < CKeyboard::kChannels; ++c)
        EXPECT_EQ(kb->iaKeyboard[c][60], CKeyboard::kKeyRemembered);
}

// Channel 1 gets both a remembered key (11) and a held one (12), so the test can tell a reset that
// clears only remembered keys from one that clears everything.
TEST_F(Keyboard, ResetHoldForgetsRememberedKeysOfOneOrAllChannels) {
    kb->InsertNote(0, 10, 1);
    kb->InsertNote(1, 11, 1);
    kb->InsertNote(1, 12, 1);
    kb->DeleteNote(0, 10);
    kb->DeleteNote(1, 11);

    kb->ResetHold(0);
    EXPECT_EQ(kb->iaKeyboard[0][10], CKeyboard::kKeyUp);
    // Still remembered, since the first reset named channel 0 only.
    EXPECT_EQ(kb->iaKeyboard[1][11], CKeyboard::kKeyRemembered);

    kb->ResetHold(CKeyboard::kAllChannels);
    EXPECT_EQ(kb->iaKeyboard[1][11], CKeyboard::kKeyUp);
    EXPECT_TRUE(kb->KeyIsOn(1, 12)) << "held keys are not touched";

    // Init goes further than ResetHold and drops held keys too.
    kb->Init();
    EXPECT_FALSE(kb->KeyIsOn(1, 12));
}

// Keys and channels from outside (MIDI, hosts, the scale's edges) never reach the arrays.
TEST_F(Keyboard, OutOfRangeKeysAndChannelsAreRefused) {
    kb->InsertNote(0, 60, 100);
    kb->DeleteNote(0, 60);
    // This press starts a new phrase and so forgets the remembered 60, leaving 61 held. That
    // matters below: several cases call ResetHold with the valid channel 0, which would clear a
    // remembered key and make the final comparison fail.
    kb->InsertNote(0, 61, 100);
    // A full copy taken before the refused calls, to compare with at the end.
    const auto before = std::make_unique<CKeyboard>(*kb);

    struct Case {
        int channel, note;
    };
    // Each row has at least one value out of range, just past an edge (key -1 or 128, channel 16)
    // or far away, and some have both.
    const Case cases[] = {{0, -1}, {0, -2}, {0, 128}, {0, 300}, {16, 60}, {-2, 60}, {1000, 1000}, {-1, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << "/" << c.note);
        EXPECT_FALSE(kb->InsertNote(c.channel, c.note, 100));
        EXPECT_FALSE(kb->DeleteNote(c.channel, c.note));
        EXPECT_FALSE(kb->KeyIsOn(c.channel, c.note));
        // Returns nothing to check here; its effect would show in the comparison of the arrays.
        kb->ResetHold(c.channel);
    }
    int note = 0, velocity = 0;
    EXPECT_FALSE(kb->retriggerNote(16, &note, &velocity));
    EXPECT_FALSE(kb->retriggerNote(-1, &note, &velocity));

    // Compares the whole arrays, so a stray write to another key or channel is noticed as well.
    // Other members, such as lastLegato, are not covered.
    EXPECT_EQ(std::memcmp(kb->iaKeyboard, before->iaKeyboard, sizeof kb->iaKeyboard), 0);
    EXPECT_EQ(std::memcmp(kb->iaVelocity, before->iaVelocity, sizeof kb->iaVelocity), 0);
}

// ---------------------------------------------------------------- touch list

// Distinct handles that are never dereferenced.
std::vector<int> g_touchObjects(32);
// Gives each n its own address, and the same one on each call, which is all the list needs to tell
// touches apart. n must stay below 32, the size of the vector, and the vector must not be resized
// while handles are in use.
CTouches::TouchHandle touch(int n) {
    return &g_touchObjects[static_cast<size_t>(n)];
}

TEST(Touches, KeyTouchesHoldTheirFingerNumbers) {
    CTouches touches;
    // The arguments are x, y, handle, note, kind and a flag. Fingers are numbered from 1, so
    // touch(i) gets i + 1 and plays note 60 + i.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(touches.insertTouch(0, 0, touch(i), 60 + i, 3, false), i + 1);
    EXPECT_EQ(touches.insertTouch(0, 0, touch(10), 80, 3, false), 10) << "all taken: the number given last";

    int note = 0, kind = 0;
    // Deleting hands back the note and kind of the touch and leaves its finger number in
    // selectedFinger: touch(3) had note 63 and finger 4.
    ASSERT_TRUE(touches.deleteTouch(touch(3), note, kind));
    EXPECT_EQ(touches.selectedFinger, 4);
    EXPECT_EQ(note, 63);
    EXPECT_EQ(kind, 3);
    // The freed 4 is used again, although higher numbers are still taken.
    EXPECT_EQ(touches.insertTouch(0, 0, touch(11), 81, 3, false), 4);
    EXPECT_EQ(touches.lastfinger, 4);
}

TEST(Touches, OtherTouchesDoNotHoldFingerNumbers) {
    CTouches touches;
    // This touch is told 1 but does not reserve it, so the first key touch below gets 1 as well.
    // It still takes a place in the list, as the size of 3 shows.
    EXPECT_EQ(touches.insertTouch(0, 0, touch(0), -1, 0, true), 1);
    EXPECT_EQ(touches.insertTouch(0, 0, touch(1), 60, 3, false), 1);
    EXPECT_EQ(touches.insertTouch(0, 0, touch(2), 62, 3, false), 2);
    EXPECT_EQ(touches.size(), 3);
}

TEST(Touches, UnknownTouchesAreReported) {
    CTouches touches;
    touches.insertTouch(5, 6, touch(0), 60, 3, true);
    int note = 0, kind = 0;
    EXPECT_FALSE(touches.deleteTouch(touch(1), note, kind));
    // Both start at 0, so -1 proves that a failed delete overwrites them; a caller cannot count on
    // its old values.
    EXPECT_EQ(note, -1);
    EXPECT_EQ(kind, -1);
    // Tracking an unknown handle fails and leaves nothing selected.
    EXPECT_FALSE(touches.trackTouch(touch(1)));
    EXPECT_FALSE(touches.m_bSelectedTouch);
    EXPECT_FALSE(touches.isFirstTouch(touch(1)));
    EXPECT_TRUE(touches.isFirstTouch(touch(0)));
}

TEST(Touches, SelectedTouchCanBeReadAndChangedUntilItEnds) {
    CTouches touches;
    touches.insertTouch(1, 2, touch(0), 60, 3, false);
    touches.insertTouch(10, 20, touch(1), 64, 3, false);

    int x = 0, y = 0, note = 0, kind = 0;
    // Two touches are in the list, but inserting does not select; that takes trackTouch.
    EXPECT_FALSE(touches.getSelectedInitialPosition(x, y, note, kind));
    touches.changeAttributesSelected(1, 1);  // nothing selected: no effect

    ASSERT_TRUE(touches.trackTouch(touch(1)));
    EXPECT_EQ(touches.selectedFinger, 2);
    ASSERT_TRUE(touches.getSelectedInitialPosition(x, y, note, kind));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(note, 64);

    // Sets note and kind, while the next call sets x and y. Each pair changes without disturbing
    // the other, and finger numbers play no part.
    touches.changeAttributesSelected(67, 0);
    touches.changeInitialPositionSelected(30, 40);
    ASSERT_TRUE(touches.getSelectedInitialPosition(x, y, note, kind));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(note, 67);
    EXPECT_EQ(kind, 0);

    // Deleting the selected touch also ends the selection, so later reads fail instead of
    // returning touch(0), which is still in the list.
    ASSERT_TRUE(touches.deleteTouch(touch(1), note, kind));
    EXPECT_FALSE(touches.getSelectedInitialPosition(x, y, note, kind));
    touches.changeInitialPositionSelected(0, 0);  // must not touch the removed entry
    EXPECT_EQ(touches.size(), 1);
}

}  // namespace
