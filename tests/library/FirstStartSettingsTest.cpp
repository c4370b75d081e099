// The first-start rule both programs share: whichever runs first, the suite ends up the same,
// and nothing stored is overwritten.
#include <gtest/gtest.h>

#include "library/FirstStartSettings.h"
#include "platform/core/SettingsSuite.h"
#include "support/TempDir.h"

namespace {

TEST(FirstStartSettings, FirstStartWritesTheWholeSetOnce) {
    TempDir dir;
    morv::SettingsSuite settings(dir.path() / "settings.json");
    EXPECT_TRUE(morv::applyFirstStartSettings(settings));
    EXPECT_EQ(settings.integer("max_polyphony"), 128);
    EXPECT_EQ(settings.integer("midi_pitchbendrange"), 48);
    EXPECT_EQ(settings.integer("pitchstandard"), 440);
    EXPECT_EQ(settings.integer("ClockSync2Host"), 1);
    EXPECT_TRUE(settings.has("MIDIClockSync"));
    EXPECT_TRUE(settings.has("backgroundaudio"));
    EXPECT_TRUE(settings.has("midi_channel"));
    EXPECT_TRUE(settings.has("midi_input_channel"));
    EXPECT_DOUBLE_EQ(settings.number("star-background-alpha"), 1.0);
    EXPECT_TRUE(settings.boolean("keyboard-show"));
    EXPECT_FALSE(morv::applyFirstStartSettings(settings));  // a second start is no first start
}

TEST(FirstStartSettings, StoredValuesWinWhoeverWroteThem) {
    TempDir dir;
    morv::SettingsSuite settings(dir.path() / "settings.json");
    settings.setInteger("max_polyphony", 16);  // the other program ran first, with its own choices
    settings.setInteger("MIDIClockSync", 1);
    settings.setBoolean("keyboard-show", false);
    EXPECT_FALSE(morv::applyFirstStartSettings(settings));
    EXPECT_EQ(settings.integer("max_polyphony"), 16);
    EXPECT_EQ(settings.integer("MIDIClockSync"), 1);
    EXPECT_FALSE(settings.boolean("keyboard-show"));
    EXPECT_EQ(settings.integer("ClockSync2Host"), 1);  // what it lacked is filled in
}

TEST(FirstStartSettings, Corrections) {
    EXPECT_EQ(morv::correctedPitchStandard(451), 440);
    EXPECT_EQ(morv::correctedPitchStandard(414), 440);
    EXPECT_EQ(morv::correctedPitchStandard(415), 415);
    EXPECT_EQ(morv::correctedPitchStandard(450), 450);
    EXPECT_EQ(morv::correctedBendRange(0), 48);
    EXPECT_EQ(morv::correctedBendRange(-2), 48);
    EXPECT_EQ(morv::correctedBendRange(12), 12);
}

}  // namespace
