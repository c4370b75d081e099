// The scale: its table, the key mapping (also where it leaves the MIDI range), its values,
// texts and "SCAL" chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/CIScale.h"
#include "library/CUFile.h"

namespace {

// Ids in these tests differ only in the index: 0 is the scale, 1 the base key. Higher indexes such
// as 2 and 5 serve as ids the scale has no value for.
constexpr int scaleId(int index) {
    return CIModule::makeId(7, 0, index);
}

// Both values go in through setValue, as a caller would set them. Its result is not looked at, so
// an argument outside the ranges gives a clamped scale instead of a failure.
std::unique_ptr<CIScale> makeScale(int scale, int baseNote) {
    auto s = std::make_unique<CIScale>();
    s->setValue(scaleId(0), static_cast<float>(scale));
    s->setValue(scaleId(1), static_cast<float>(baseNote));
    return s;
}

// Recomputes each row's map from its degrees, so an edit to one without the other fails. In the
// diatonic major, position 6 lies between degrees 5 and 7 and has to map to 5.
TEST(ScaleTable, RowsAreRisingDegreesWithTheirDerivedMap) {
    for (int r = 0; r < kScaleCount; ++r) {
        const sScale& row = saScale[r];
        SCOPED_TRACE(row.longName);
        ASSERT_NE(row.shortName, nullptr);
        ASSERT_GE(row.count, 2);
        // ASSERT rather than EXPECT: a larger count would take the loops below past the twelfth
        // degree.
        ASSERT_LE(row.count, 12);
        EXPECT_EQ(row.degrees[0], 0);
        for (int k = 1; k < row.count; ++k) EXPECT_LT(row.degrees[k - 1], row.degrees[k]);
        for (int k = row.count; k < 12; ++k) EXPECT_EQ(row.degrees[k], 0);
        for (int i = 0; i < 12; ++i) {
            int largest = 0;
            // Overwriting is enough to find the largest because the degrees rise, and degree 0
            // gives position 0 a match.
            for (int k = 0; k < row.count; ++k)
                if (row.degrees[k] <= i) largest = row.degrees[k];
            EXPECT_EQ(row.map[i], largest) << "position " << i;
        }
    }
    // One more row follows the last scale: null names and a count of 0 mark the end, so the table
    // has kScaleCount + 1 entries.
    const sScale& end = saScale[kScaleCount];
    EXPECT_EQ(end.shortName, nullptr);
    EXPECT_EQ(end.longName, nullptr);
    EXPECT_EQ(end.count, 0);
}

// The spellings are compared letter by letter, "Byzanthine" and "Hamonic" included. The text tests
// further down expect the same strings.
TEST(ScaleTable, NamesKeepTheirSpellings) {
    struct Row {
        int index;
        const char* shortName;
        const char* longName;
        int count;
    };
    const Row rows[] = {
        {0, "Chrom", "Chromatic", 12},         {7, "Whole", "Whole-tone", 6},
        {20, "(maj7+5)", "Chord (maj7+5)", 4}, {28, "5th", "5th Interval", 2},
        {32, "Byzant", "Byzanthine", 7},       {42, "Spanish", "Spanish", 8},
        {43, "Harm m", "Hamonic minor", 7},    {44, "Harm M", "Hamonic Major", 7},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(saScale[r.index].shortName, r.shortName);
        EXPECT_STREQ(saScale[r.index].longName, r.longName);
        EXPECT_EQ(saScale[r.index].count, r.count);
    }
    EXPECT_STREQ(saBaseNoteText[1], "C#");
    EXPECT_STREQ(saBaseNoteText[11], "B");
}

TEST(Scale, TransformLowersKeysToTheDegreeBelow) {
    struct Case {
        int scale, baseNote, note, expected;
    };
    // Each expected key is the note minus its distance to the degree below, with the position
    // counted upwards from the base key modulo 12. Note 0 over base 10 is -10, so position 2; the
    // minor pentatonic has no degree there, the key falls by 2 and becomes -2. Note 0 over base 2
    // is position 10, falls to degree 9 and becomes -1.
    const Case cases[] = {
        {1, 0, 61, 60},     {1, 0, 66, 65},  {1, 0, 71, 71},
        {1, 0, 60, 60},     {1, 2, 63, 62},   // position 1 above D
        {0, 7, 61, 61},                       // chromatic: every key stays
        {28, 0, 66, 60},    {28, 0, 67, 67},  // fifths only
        {4, 10, 0, -2},                       // position 2 of minor pentatonic on A#: below key 0
        {3, 2, 0, -1},                        // negative position 10 above D
        {1, 5, 0, 0},                         // position 7 above F is a degree
        {43, 11, 127, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " base " << c.baseNote << " note " << c.note);
        EXPECT_EQ(makeScale(c.scale, c.baseNote)->transform(c.note), c.expected);
    }
}

// Keys that leave 0..127, before or after the scale, are reported so that callers drop them.
TEST(Scale, PlayableNoteDropsKeysOutsideTheMidiRange) {
    struct Case {
        int scale, baseNote, note, expected;
    };
    // A key can be in range and still be dropped: note 1 over base 2 is position 11, falls to
    // degree 9 and would become -1. At the smallest int, subtracting the base key would overflow,
    // so the range has to be checked before that arithmetic.
    const Case cases[] = {
        {4, 10, 0, CIScale::kNoNote},
        {3, 2, 0, CIScale::kNoNote},
        {3, 2, 1, CIScale::kNoNote},
        {3, 2, 2, 2},
        {1, 0, 127, 127},
        {0, 0, -1, CIScale::kNoNote},
        {0, 0, 128, CIScale::kNoNote},
        {1, 3, -200, CIScale::kNoNote},
        {1, 3, std::numeric_limits<int>::min(), CIScale::kNoNote},
        {1, 3, std::numeric_limits<int>::max(), CIScale::kNoNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " base " << c.baseNote << " note " << c.note);
        EXPECT_EQ(makeScale(c.scale, c.baseNote)->playableNote(c.note), c.expected);
    }
    // No key 0..127 under any scale and base key maps above 127 or to a key the stacks refuse
    // without being reported.
    for (int s = 0; s < kScaleCount; ++s)
        for (int b = 0; b < 12; ++b) {
            const auto scale = makeScale(s, b);
            for (int n = 0; n < 128; ++n) {
                const int p = scale->playableNote(n);
                // Mapping can only lower a key or keep it, so the key itself is the upper bound.
                // ASSERT stops at the first bad combination instead of reporting thousands.
                ASSERT_TRUE(p == CIScale::kNoNote || (p >= 0 && p <= n)) << s << " " << b << " " << n;
            }
        }
}

TEST(Scale, RelativeKeyIsTheDegreeIndex) {
    struct Case {
        int scale, baseNote, note, expected;
    };
    // The index counts from 0 within one octave, whichever octave the key is in. Key 73 over the
    // fifths is position 1, which falls to degree 0 and so gives index 0.
    const Case cases[] = {
        {3, 0, 67, 3},  // G is the fourth degree of C major pentatonic
        {3, 0, 68, 3},  // lowered onto G
        {1, 5, 0, 4},   // C is position 7 above F: the fifth degree
        {0, 0, 71, 11}, {28, 0, 73, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeScale(c.scale, c.baseNote)->getRelKeyFromNote(c.note), c.expected);
}

TEST(Scale, ValuesAreTableIndexesAndKeysClampedToTheirRanges) {
    struct Case {
        int index;
        float value;
        int expected;  // scale index or base key afterwards
    };
    // 1.95 ends as 2, so the fraction is not just cut off. 1e30 does not fit an int, and
    // converting it would be undefined, so the clamp has to come before the conversion.
    const Case cases[] = {
        {0, 2.0f, 2},   {0, 1.95f, 2}, {0, 44.0f, 44}, {0, 45.0f, 44}, {0, -3.0f, 0},
        {0, 1e30f, 44}, {1, 9.0f, 9},  {1, 12.0f, 11}, {1, -1.0f, 0},  {1, -1e30f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " <- " << c.value);
        CIScale scale;
        // A clamped value still counts as set and returns 1; 0 is left for values and ids that are
        // refused.
        EXPECT_EQ(scale.setValue(scaleId(c.index), c.value), 1);
        const int now = c.index == 0 ? scale.m_Scale : static_cast<int>(scale.m_BaseNote);
        EXPECT_EQ(now, c.expected);
        EXPECT_EQ(scale.getValue(scaleId(c.index)), static_cast<float>(c.expected));
        EXPECT_NE(scale.getValueText(scaleId(0)), nullptr);  // indexes the tables safely
    }

    CIScale scale;
    scale.setValue(scaleId(0), 5.0f);
    // NaN fails every ordered comparison, so a plain clamp may let it through. It has to be
    // refused and the earlier scale kept.
    EXPECT_EQ(scale.setValue(scaleId(0), std::nanf("")), 0);
    EXPECT_EQ(scale.m_Scale, 5);
    EXPECT_EQ(scale.setValue(scaleId(2), 3.0f), 0);
    EXPECT_EQ(scale.getValue(scaleId(2)), 0.0f);
}

TEST(Scale, IncrementStepsThroughTheFirstSixScalesAndTwelveKeys) {
    CIScale scale;
    // Stepping wraps from 5 to 0 although setValue accepts indexes up to 44.
    scale.setValue(scaleId(0), 5.0f);
    EXPECT_EQ(scale.incrValue(scaleId(0)), 1);
    EXPECT_EQ(scale.m_Scale, 0);
    scale.setValue(scaleId(0), 2.0f);
    scale.incrValue(scaleId(0));
    EXPECT_EQ(scale.m_Scale, 3);
    EXPECT_EQ(scale.getValue(scaleId(0)), 3.0f);

    scale.setValue(scaleId(1), 11.0f);
    scale.incrValue(scaleId(1));
    EXPECT_EQ(scale.m_BaseNote, 0u);
    EXPECT_EQ(scale.incrValue(scaleId(2)), 0);

    // Scale 3 is still set from the step above and the key is now 4, so both defaults have a
    // visible effect.
    scale.setValue(scaleId(1), 4.0f);
    scale.setDefault(scaleId(0));
    scale.setDefault(scaleId(1));
    EXPECT_EQ(scale.m_Scale, 0);
    EXPECT_EQ(scale.m_BaseNote, 0u);
}

TEST(Scale, TextsAndLabels) {
    // Value 0's text joins the base key's name and the long scale name, so it changes with either
    // value. Unknown ids give an empty string, not null.
    const auto scale = makeScale(43, 9);
    EXPECT_STREQ(scale->getValueText(scaleId(0)), "A - Hamonic minor");
    EXPECT_STREQ(scale->getValueText(scaleId(1)), "A");
    EXPECT_STREQ(scale->getValueText(scaleId(5)), "");
    EXPECT_STREQ(scale->getLabelText(scaleId(0)), "Scale");
    EXPECT_STREQ(scale->getLabelText(scaleId(1)), "Base note");
    EXPECT_STREQ(scale->getLabelText(scaleId(2)), "");
}

// A caller holding any module reaches the scale's values too.
TEST(Scale, AnswersThroughTheModuleBase) {
    CIScale scale;
    CIModule& module = scale;
    EXPECT_EQ(module.setValue(scaleId(0), 1.0f), 1);
    module.setValue(scaleId(1), 2.0f);
    // Key 63 is position 1 above D and falls to 62, which shows that both values set through the
    // base class reached the scale.
    EXPECT_EQ(scale.transform(63), 62);
    EXPECT_EQ(module.getValue(scaleId(0)), 1.0f);
    EXPECT_STREQ(module.getValueText(scaleId(0)), "D - Diatonic Major");
    EXPECT_STREQ(module.getLabelText(scaleId(1)), "Base note");
    EXPECT_EQ(module.incrValue(scaleId(1)), 1);
    module.setDefault(scaleId(0));
    EXPECT_EQ(scale.m_Scale, 0);
}

// ---------------------------------------------------------------- "SCAL" chunk

std::vector<unsigned char> bytesOf(const char* tag, std::initializer_list<float> values) {
    // The chunk is the tag's four characters without a terminating zero, then the floats in the
    // machine's own byte order, with no length field.
    std::vector<unsigned char> out(tag, tag + 4);
    for (float v : values) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

TEST(ScaleChunk, SavesTagAndTwoFloats) {
    const auto scale = makeScale(43, 9);
    // The filler differs from zero, so bytes that save leaves unwritten cannot pass for part of a
    // float.
    std::vector<unsigned char> buffer(64, 0xEE);
    CUFile file;
    file.setMemory(buffer.data(), static_cast<unsigned>(buffer.size()));
    EXPECT_EQ(scale->save(&file), 1);
    EXPECT_EQ(file.position(), 12u);
    // Drops the filler after the 12 bytes of the chunk (4 for the tag, 4 for each float) so that
    // the whole vectors can be compared.
    buffer.resize(12);
    EXPECT_EQ(buffer, bytesOf("SCAL", {43.0f, 9.0f}));

    // Eight bytes hold the tag and the first float, but not the second.
    unsigned char tiny[8];
    CUFile full;
    full.setMemory(tiny, sizeof tiny);
    EXPECT_EQ(scale->save(&full), 0) << "a save that did not fit is not reported as done";
}

TEST(ScaleChunk, LoadsItsOwnChunkClampedAndLeavesOthersPending) {
    struct Case {
        std::vector<unsigned char> bytes;
        int result, scale, baseNote;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {bytesOf("SCAL", {43.0f, 9.0f}), 1, 43, 9},
        {bytesOf("SCAL", {1.95f, 2.0f}), 1, 2, 2},
        {bytesOf("SCAL", {99.0f, -4.0f}), 1, 44, 0},
        {bytesOf("SCAL", {nan, 7.0f}), 1, 3, 7},  // not a number: the scale stays
        {bytesOf("SCAL", {10.0f}), 0, 3, 5},      // cut short: refused whole
        {bytesOf("MFXP", {1.0f, 2.0f}), 0, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Starts from 3 and 5 so that a value load left alone can be told from one it stored. In
        // the short chunk the 10 is complete, yet neither value may change.
        auto scale = makeScale(3, 5);
        std::vector<unsigned char> bytes = c.bytes;
        CUFile file;
        file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(scale->load(&file), c.result);
        EXPECT_EQ(scale->m_Scale, c.scale);
        EXPECT_EQ(scale->m_BaseNote, static_cast<unsigned>(c.baseNote));
        EXPECT_EQ(scale->getValue(scaleId(0)), static_cast<float>(c.scale));
    }

    // Readers try the same file in turn, so a refused tag must not be used up.
    std::vector<unsigned char> other = bytesOf("MFXP", {1.0f});
    CUFile file;
    file.setMemory(other.data(), static_cast<unsigned>(other.size()));
    CIScale scale;
    EXPECT_EQ(scale.load(&file), 0);
    EXPECT_TRUE(file.takeItem("MFXP")) << "the next reader still finds its tag";
}

TEST(ScaleChunk, RoundTrip) {
    const auto saved = makeScale(17, 11);
    unsigned char buffer[16];
    CUFile out;
    out.setMemory(buffer, sizeof buffer);
    ASSERT_EQ(saved->save(&out), 1);
    CUFile in;
    // The reader is given all 16 bytes though only 12 were written, so load may depend on nothing
    // after the second float.
    in.setMemory(buffer, sizeof buffer);
    CIScale loaded;
    ASSERT_EQ(loaded.load(&in), 1);
    EXPECT_EQ(loaded.m_Scale, 17);
    EXPECT_EQ(loaded.m_BaseNote, 11u);
}

}  // namespace
