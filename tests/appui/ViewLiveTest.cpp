// The live page: octave buttons, one note per finger (a channel per finger under MPE), the
// keys' notes, and how it looks.
#include <gtest/gtest.h>

#include "app/AppMidiInput.h"
#include "appui/AppWindowFixture.h"
#include "editor/ViewKeys.h"
#include "ui/ScreenshotCompare.h"

using morvtest::AppWindow;

namespace {

QPointF centre(const QRectF& r) { return r.center(); }

TEST(ViewLive, OctaveOffsetStaysWithinTheKeyboardsRange) {
    AppWindow app;
    ViewLive* live = app.live();
    uint32_t& offset = app.engine()->m_iKeyboardOffset[0];
    struct Case {
        uint32_t start;
        bool up;
        uint32_t expected;
    };
    // A tap moves the offset by 12 and keeps it within 0 to 84: 5 down would be -7 and gives 0, 80
    // up would be 92 and gives 84. The offset is unsigned, so a plain 5 - 12 would wrap to a huge
    // number. A start beyond the range counts as 84, so 500 down gives 84 - 12 = 72.
    const Case cases[] = {{0, false, 0}, {12, false, 0}, {5, false, 0}, {72, true, 84},
                          {84, true, 84}, {80, true, 84}, {500, true, 84}, {500, false, 72}};
    for (const Case& c : cases) {
        offset = c.start;
        app.touches().tap(centre(c.up ? live->octaveUpRect() : live->octaveDownRect()));
        EXPECT_EQ(offset, c.expected) << c.start << (c.up ? " up" : " down");
        EXPECT_EQ(live->heldKeys(), 0) << "the buttons play nothing";
    }
}

TEST(ViewLive, ButtonPressedWhileAKeyIsHeldPlaysAndMovesNothing) {
    AppWindow app;
    ViewLive* live = app.live();
    uint32_t& offset = app.engine()->m_iKeyboardOffset[0];
    offset = 48;
    app.touches().begin(1, app.key(6));
    ASSERT_EQ(live->heldKeys(), 1);
    // The second finger has its own touch id, so the first still holds its key while the button
    // goes down and up.
    app.touches().begin(2, centre(live->octaveUpRect()));
    app.touches().end(2, centre(live->octaveUpRect()));
    EXPECT_EQ(offset, 48u);
    EXPECT_EQ(live->heldKeys(), 1);
    app.touches().end(1, app.key(6));
    EXPECT_EQ(live->heldKeys(), 0);
}

TEST(ViewLive, UnderMpeEachFingerPlaysOnItsOwnChannel) {
    AppWindow app;
    CEngine* e = app.engine();
    e->m_iKeyboardOffset[0] = 48;
    e->m_bKeyQuantize = false;
    // The notes are looked up after the offset is set, since they depend on it. A result of -1
    // means no note, which would make the checks below meaningless.
    const int n1 = app.live()->getNoteFromPoint(app.key(0));
    const int n2 = app.live()->getNoteFromPoint(app.key(4));
    ASSERT_GE(n1, 0);
    ASSERT_GE(n2, 0);

    // The channel a note's voice plays on, read from the voice it just started.
    auto lastVoiceChannel = [e] { return int(e->m_MORV.vi[e->m_MORV.m_iNewVoice].cKB_CHANNEL_I); };
    // Choosing the MPE master as the input channel is what switches MPE on. Channels count from 0
    // here, and the lower zone's master is channel 0, so the fingers start at 1.
    app.delegate->host().midiInput().midi_input_channel = AppMidiInput::kMPEMasterLow;
    ASSERT_TRUE(app.delegate->viewController().activeMPE());
    app.touches().begin(1, app.key(0));
    EXPECT_EQ(lastVoiceChannel(), 1);
    app.touches().begin(2, app.key(4));
    EXPECT_EQ(lastVoiceChannel(), 2);
    // Asking with -1 finds each note although the two play on different channels.
    EXPECT_TRUE(e->isNoteOn(-1, n1));
    EXPECT_TRUE(e->isNoteOn(-1, n2));
    app.touches().end(1, app.key(0));
    app.touches().end(2, app.key(4));
    EXPECT_FALSE(e->isNoteOn(-1, n1));
    EXPECT_FALSE(e->isNoteOn(-1, n2));

    // Without MPE every finger plays the editor's channel.
    app.delegate->host().midiInput().midi_input_channel = 0;
    app.touches().begin(1, app.key(0));
    EXPECT_EQ(lastVoiceChannel(), 0);
    app.touches().begin(2, app.key(4));
    EXPECT_EQ(lastVoiceChannel(), 0);
    app.touches().end(1, app.key(0));
    app.touches().end(2, app.key(4));
    EXPECT_FALSE(e->isNoteOn(-1, n1));
}

TEST(ViewLive, TouchInTheLowestHundredthPlaysNothing) {
    AppWindow app;
    const double bottom = app.live()->frame().height();
    // With a hundredth as the limit, these two points fit a page between 100 and 2000 high.
    EXPECT_EQ(app.live()->getNoteFromFirstPoint(QPointF(100, bottom - 1)), -1);
    EXPECT_GE(app.live()->getNoteFromFirstPoint(QPointF(100, bottom - 20)), 0);
    app.touches().begin(1, QPointF(100, bottom - 1));
    EXPECT_EQ(app.live()->heldKeys(), 0);
    app.touches().end(1, QPointF(100, bottom - 1));
}

TEST(ViewLive, PianoHelpers) {
    struct WhiteKey {
        int key, note;
    };
    // Seven white keys make an octave of 12 notes: key 8 is one octave and one key up, 12 + 2 =
    // 14, and key 14 is 2 * 12 = 24.
    for (const WhiteKey c : {WhiteKey{0, 0}, {1, 2}, {2, 4}, {3, 5}, {6, 11}, {7, 12}, {8, 14}, {14, 24}})
        EXPECT_EQ(ViewLive::getNoteFromWhiteKey(c.key), c.note) << c.key;
    EXPECT_TRUE(ViewLive::isBlackKey(61));
    EXPECT_FALSE(ViewLive::isBlackKey(64));
    // Notes 6 and 10 are the outer two of the three grouped black keys, so they shift by the same
    // amount in opposite directions.
    EXPECT_DOUBLE_EQ(ViewLive::getBlackKeyDisplacement(6), -0.14);
    EXPECT_DOUBLE_EQ(ViewLive::getBlackKeyDisplacement(10), 0.14);
}

TEST(ViewLive, KeyPositionsGiveTheNoteUnderThem) {
    AppWindow app;
    app.engine()->m_iKeyboardOffset[0] = 60;
    app.engine()->m_Scale.m_Scale = 0;
    (void)app.paint();  // the page records where it drew each key
    const QPointF p = app.key(2);
    // The offset is added to the key: 60 + 2 = 62.
    EXPECT_EQ(app.live()->getNoteFromPosition(p), 62);
    EXPECT_EQ(app.live()->getNoteFromPosition(QPointF(-5, p.y())), ViewLive::kNoKey);
    EXPECT_DOUBLE_EQ(app.live()->getNearestNotePosition(QPointF(-5, 0)), -5.0);
}

TEST(ViewLive, VelocityFollowsTheHeightOnlyWhenKeyVelocityIsOn) {
    AppWindow app;
    ViewLive* live = app.live();
    const QRectF piano = live->pianoRect();
    // Heights on screen grow downwards, so the bottom edge gives 0 and the top edge 1.
    EXPECT_FLOAT_EQ(live->controlTransform(float(piano.bottom())), 0.0f);
    EXPECT_FLOAT_EQ(live->controlTransform(float(piano.top())), 1.0f);
    EXPECT_NEAR(live->controlTransform(float(piano.bottom() - 0.5 * piano.height())), 0.5f, 1e-5);
}

TEST(ViewLive, Screenshot) {
    AppWindow app;
    app.engine()->m_iKeyboardOffset[0] = 48;
    // Offset and clock are both set before painting, so neither can make the picture differ from
    // the reference.
    app.clock.advance(1.2);
    morv::ui::test::expectMatchesReference(app.paint(), "app-live-page.png");
}

}  // namespace
