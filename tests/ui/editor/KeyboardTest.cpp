// The on-screen keyboard: the keys a scale and an offset give, their labels, the notes they
// play, and held notes lighting up.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>

#include "editor/KeyboardKeys.h"
#include "editor/ViewKeys.h"
#include "engine/CIScale.h"
#include "engine/iEngine.h"
#include "platform/ui/ViewPainting.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
// Scale rows by number, passed as the first field of a layout. The fields after it are base key,
// offset, keys across and width.
constexpr int kChromatic = 0;
constexpr int kDiatonicMajor = 1;
constexpr int kChordMajor = 15;

std::vector<int> notes(const std::vector<KeyboardKey>& keys) {
    std::vector<int> out;
    for (const auto& k : keys) out.push_back(k.note);
    return out;
}
std::vector<QString> labels(const std::vector<KeyboardKey>& keys) {
    std::vector<QString> out;
    for (const auto& k : keys) out.push_back(k.label);
    return out;
}
}  // namespace

TEST(KeyboardKeys, ChromaticFromOffset48OnAPhoneShows18KeysAndACutOff19thLabelledOnlyAtEachC) {
    // 360 / 18 gives 20 units a key, so the key at index 18 starts at 18 * 20 = 360. It is
    // returned as well, which makes 19 keys for a range of 18.
    const auto keys = keyboardKeys({kChromatic, 0, 48, 18, 360});
    ASSERT_EQ(keys.size(), 19u);
    EXPECT_DOUBLE_EQ(keys.back().x, 360.0) << "the 19th key starts at the right edge";
    for (int i = 0; i < 19; ++i) EXPECT_EQ(keys[size_t(i)].note, 48 + i);
    for (int i = 0; i < 19; ++i) {
        // Labels are compared exactly, so the space after the octave counts. Note 48 gives 48 / 12
        // - 1 = 3, and note 60 gives 4.
        const QString expected = i == 0 ? "C3 " : i == 12 ? "C4 " : "";
        EXPECT_EQ(keys[size_t(i)].label, expected) << "key " << i;
    }
    EXPECT_FALSE(keys[0].blackKey);
    EXPECT_TRUE(keys[1].blackKey);
    EXPECT_TRUE(keys[18].blackKey) << "F#";
}

TEST(KeyboardKeys, DiatonicMajorNamesEveryKeyAndNumbersTheFirstOfEachOctave) {
    const auto keys = keyboardKeys({kDiatonicMajor, 0, 48, 24, 1024});
    ASSERT_EQ(keys.size(), 25u);
    const std::vector<int> all = notes(keys);
    // Seven notes make an octave of this scale, so the eighth key is the next C, 48 + 12 = 60. The
    // last of these eight shows that the pattern repeats.
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 8),
              (std::vector<int>{48, 50, 52, 53, 55, 57, 59, 60}));
    const std::vector<QString> names = labels(keys);
    EXPECT_EQ(std::vector<QString>(names.begin(), names.begin() + 9),
              (std::vector<QString>{"C3 ", "D", "E", "F", "G", "A", "B", "C4 ", "D"}));
    for (const auto& k : keys) EXPECT_FALSE(k.blackKey);
}

TEST(KeyboardKeys, EveryKeyIsLabelledByTheNoteItPlaysAndTheRowStartsAtTheOffset) {
    // Across every scale, base key and offset: the lowest key is the offset as the scale
    // bends it, notes rise, and a label with an octave names the key's own note.
    CIScale scale;
    // Matches labels that carry an octave. A bare letter or an empty label does not match and is
    // passed over below. The minus sign is needed for notes 0 to 11, whose octave is 0 / 12 - 1 =
    // -1.
    const QRegularExpression labelled("^([A-G]#?)(-?\\d+) ?$");
    for (int s = 0; s < kScaleCount; ++s)
        for (int base = 0; base < 12; ++base)
            for (int offset : {0, 12, 48, 84}) {
                scale.m_Scale = s;
                scale.m_BaseNote = unsigned(base);
                const auto keys = keyboardKeys({s, base, offset, 24, 1024});
                SCOPED_TRACE(testing::Message() << "scale " << s << " base " << base << " offset " << offset);
                const int bent = scale.transform(offset);
                // Bending goes downwards, so near offset 0 the result can fall below the lowest
                // note. The key must then hold kNoNote, not a negative note number.
                EXPECT_EQ(keys[0].note, bent >= 0 ? bent : kNoNote);
                EXPECT_LE(keys[0].note, offset);
                EXPECT_GT(keys[0].note, offset - 12);
                // Starts below note 0, so that a first key playing note 0 still counts as rising.
                int previous = -1;
                for (const auto& key : keys) {
                    // Keys without a note are skipped and leave the previous note as it was, so
                    // the rising order is checked between playing keys.
                    if (!key.active()) continue;
                    EXPECT_GT(key.note, previous);
                    previous = key.note;
                    const auto m = labelled.match(key.label);
                    if (!m.hasMatch()) continue;
                    EXPECT_EQ(m.captured(1), saBaseNoteText[key.note % 12]);
                    // Integer division puts the octave change at C: 59 / 12 - 1 is 3 and 60 / 12 -
                    // 1 is 4, whatever the base key is.
                    EXPECT_EQ(m.captured(2).toInt(), key.note / 12 - 1);
                }
            }
}

TEST(KeyboardKeys, ABaseKeyOtherThanCStartsAtTheOffsetWithTheRightOctaves) {
    // B as the base key: the keys once began an octave up and called note 59 "B4".
    const auto keys = keyboardKeys({kChromatic, 11, 48, 24, 1024});
    // The chromatic scale holds all twelve notes, so a base key of B has nothing to bend and the
    // row starts at 48 itself.
    EXPECT_EQ(keys[0].note, 48);
    EXPECT_EQ(keys[0].label, "C3 ");
    EXPECT_EQ(keys[11].note, 59);
    EXPECT_EQ(keys[11].label, "");
    EXPECT_EQ(keys[12].label, "C4 ");
    const auto major = keyboardKeys({kDiatonicMajor, 11, 48, 24, 1024});
    // B major has no C, so 48 bends down to 47, and 47 / 12 - 1 = 2 makes it B2. The next key,
    // note 49, is the first one in octave 3 and therefore carries the number.
    EXPECT_EQ(notes(major)[0], 47);
    EXPECT_EQ(major[0].label, "B2 ");
    EXPECT_EQ(major[1].label, "C#3 ");
    EXPECT_EQ(major[7].note, 59);
    // Note 59 is still in octave 3, which C#3 has already numbered, so it shows the letter alone.
    EXPECT_EQ(major[7].label, "B");
}

TEST(KeyboardKeys, KeysPastNote127PlayNothingAndCarryNoLabel) {
    // The chord's notes from 120 are 120, 124 and 127. The next one would be 120 + 12 = 132,
    // beyond the last MIDI note.
    const auto keys = keyboardKeys({kChordMajor, 0, 120, 24, 1024});
    EXPECT_EQ(keys[0].note, 120);
    EXPECT_EQ(keys[1].note, 124);
    EXPECT_EQ(keys[2].note, 127);
    for (size_t i = 3; i < keys.size(); ++i) {
        EXPECT_FALSE(keys[i].active());
        EXPECT_TRUE(keys[i].label.isEmpty());
        EXPECT_FALSE(keys[i].blackKey);
    }
    EXPECT_EQ(keyboardNote({kChordMajor, 0, 120, 24, 1024}, 3), kNoNote);
}

TEST(KeyboardKeys, OutOfRangeLayoutsAreBroughtIntoTheTable) {
    // Key 1 tells the scales apart: chromatic gives 49 where major would give 50. Key 0 would be
    // 48 in both.
    EXPECT_EQ(keyboardNote({-3, 0, 48, 24, 1024}, 1), 49) << "a negative scale row reads as chromatic";
    EXPECT_EQ(keyboardNote({999, 0, 48, 24, 1024}, 0), keyboardNote({kScaleCount - 1, 0, 48, 24, 1024}, 0));
    // A huge offset is held at the highest note, so the first key still plays.
    EXPECT_EQ(keyboardNote({kChromatic, 0, 5000, 24, 1024}, 0), 127);
    EXPECT_EQ(keyboardNote({kChromatic, 0, 48, 24, 1024}, -1), kNoNote);
    // No keys across means an empty row, without even the extra cut-off key.
    EXPECT_TRUE(keyboardKeys({kChromatic, 0, 48, 0, 1024}).empty());
    // A key is 1024 / 24, about 42.67 wide, so x = 1023 falls in key 23. A position left of the
    // row counts as key 0.
    EXPECT_EQ(keyboardKeyAt({kChromatic, 0, 48, 24, 1024}, 1023), 23);
    EXPECT_EQ(keyboardKeyAt({kChromatic, 0, 48, 24, 1024}, -5), 0);
}

TEST(ViewKeys, PianoHelpers) {
    EXPECT_TRUE(ViewKeys::isBlackKey(61));
    EXPECT_FALSE(ViewKeys::isBlackKey(64));
    // The displacement repeats each octave: 13 is C# again, 13 % 12 = 1.
    EXPECT_DOUBLE_EQ(ViewKeys::getBlackKeyDisplacement(13), -0.09);
    EXPECT_DOUBLE_EQ(ViewKeys::getBlackKeyDisplacement(10), 0.14);
    EXPECT_DOUBLE_EQ(ViewKeys::getBlackKeyDisplacement(8), 0.0);
    EXPECT_EQ(ViewKeys::getNoteFromWhiteKey(0), 0);
    // Seven white keys make an octave, so key 9 is the third white key of the second one: 12 + 4 =
    // 16.
    EXPECT_EQ(ViewKeys::getNoteFromWhiteKey(9), 16);
    EXPECT_DOUBLE_EQ(ViewKeys::separatorGrey(0.0), 0.5);
    EXPECT_DOUBLE_EQ(ViewKeys::separatorGrey(1.0), 0.0);
}

TEST(ViewKeys, ANoteHeldFromMIDILightsItsKeyOnTheNextRedraw) {
    test::ManualClock clock;
    test::EditorWindow window(1024);
    // Declared before the view, and so destroyed after it, because the view is handed a plain
    // pointer to the engine.
    auto engine = std::make_unique<CEngine>();
    engine->m_iKeyboardOffset[0] = 48;
    ViewKeys keys(QRectF(0, 0, 1024, 200));
    keys.setEngineAllSubviews(engine.get());
    EXPECT_EQ(ViewKeys::liveKeyboardRange(), 24);
    const double k = 1024.0 / 24;
    auto keyColour = [&](const QImage& image, int key) {
        // Samples a third of the way into a key, near the bottom of the 200 high view. For key 4
        // that is x = 170.67 + 14.22, cut to 184. With an offset of 48, key 4 plays 48 + 4 = 52.
        return image.pixelColor(int(k * key + k / 3), 190);
    };

    const QImage before = renderViewToImage(keys);
    // A note from outside the screen: MIDI on another channel.
    engine->noteOn(5, 52, 100);
    const QImage lit = renderViewToImage(keys);
    EXPECT_EQ(keyColour(before, 4).alpha(), 0);
    EXPECT_GT(keyColour(lit, 4).alpha(), 150);
    EXPECT_GT(keyColour(lit, 4).red(), 200);
    EXPECT_EQ(keyColour(lit, 3).alpha(), 0) << "only the held note's key";
    engine->noteOff(5, 52, 0);
    EXPECT_EQ(keyColour(renderViewToImage(keys), 4).alpha(), 0);

    // A note outside the shown range lights nothing.
    engine->noteOn(0, 30, 100);
    // Comparing the whole picture also shows that releasing note 52 left nothing behind.
    EXPECT_EQ(renderViewToImage(keys), before);
}

TEST(ViewKeys, APhoneShows18Keys) {
    // The window is as wide as in the test above, so it is the idiom that brings the range down to
    // 18.
    test::EditorWindow window(1024, Idiom::Phone);
    auto engine = std::make_unique<CEngine>();
    ViewKeys keys(QRectF(0, 0, 568, 120));
    keys.setEngineAllSubviews(engine.get());
    EXPECT_EQ(keys.layout().range, 18);
}
