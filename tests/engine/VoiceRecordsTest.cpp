// The voice records addressed by slot index: the matrix indexes of sVoiceI, the module-input
// indexes of sVoiceII, and the generated name tables that list them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/sVoiceI.h"
#include "engine/sVoiceII.h"

namespace {

TEST(VoiceRecords, ControlRecordHasItsFixedEnds) {
    EXPECT_EQ(sizeof(sVoiceI), 426u * 4u);
    EXPECT_EQ(VI::cZERO_I, 0);
    EXPECT_EQ(VI::cMX_DESTWASTE_I, 425);
    EXPECT_EQ(VI::cTIMBRE, 424);
    EXPECT_EQ(VI::cMX_AMOUNT, 320);  // the 104 amounts end just before cTIMBRE
}

// The filter step's routing numbers (first-stage outputs and the driven input) are the
// record's own fields.
TEST(VoiceRecords, AudioRecordRoutingIndexes) {
    EXPECT_EQ(VII::cZERO_OUT, 0);
    EXPECT_EQ(VII::cFLT_SUBOUT, 149);
    EXPECT_EQ(VII::cFLT2_SUBOUT, 155);
    EXPECT_EQ(VII::cWS3_OUT, 198);
}

// Each field appears once, in record order, and the fields tile the record without gaps
// (pointers take two slots, so the audio record may pad before one).
template <typename Record>
void expectTiles(const morv::sFieldInfo* fields, int count, int slotsPerPointer) {
    std::set<std::string> names;
    int next = 0;
    for (int k = 0; k < count; ++k) {
        EXPECT_TRUE(names.insert(fields[k].name).second) << fields[k].name;
        EXPECT_GE(fields[k].index, next) << fields[k].name;
        EXPECT_LE(fields[k].index, next + slotsPerPointer - 1)
            << fields[k].name;  // at most alignment padding
        next = fields[k].index + fields[k].count * fields[k].slots;
    }
    EXPECT_LE(static_cast<size_t>(next) * 4u, sizeof(Record));
}

TEST(VoiceRecords, NameTablesTileTheRecords) {
    expectTiles<sVoiceI>(kVoiceIFields, kVoiceIFieldCount, 1);
    EXPECT_EQ(kVoiceIFieldCount, 323);  // 426 slots: 322 plain fields and the 104 amounts
    EXPECT_STREQ(kVoiceIFields[kVoiceIFieldCount - 1].name, "cMX_DESTWASTE_I");
    expectTiles<sVoiceII>(kVoiceIIFields, kVoiceIIFieldCount, 2);
    EXPECT_STREQ(kVoiceIIFields[0].name, "cZERO_OUT");
}

TEST(VoiceRecords, SlotAccessReachesTheNamedField) {
    sVoiceI v{};
    v.setSlot(VI::cKB_TRACK_I, 0.25f);
    EXPECT_EQ(v.cKB_TRACK_I, 0.25f);
    v.cMX_AMOUNT[7] = 0.5f;
    EXPECT_EQ(v.slot(VI::cMX_AMOUNT + 7), 0.5f);

    sVoiceII w{};
    w.cFLT_OUT = -0.75f;
    EXPECT_EQ(w.slot(VII::cFLT_OUT), -0.75f);
}

TEST(VoiceRecords, SlotOutsideTheRecordIsHarmless) {
    sVoiceI v{};
    for (int index : {-1, 426, 100000}) {
        v.setSlot(index, 3.0f);
        EXPECT_EQ(v.slot(index), 0.0f) << index;
    }
    EXPECT_EQ(v.cMX_DESTWASTE_I, 0.0f);
}

}  // namespace
