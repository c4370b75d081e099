// The vintage model: its table and the amount kept from the last voice start.
#include <gtest/gtest.h>

#include "engine/CVCM.h"

namespace {

// Spot-checks entries of the table a fresh CVCM holds, then that each start overwrites one shared
// note and amount, which a tick leaves alone.
TEST(CVCM, CopiesTheVintageTable) {
    CVCM vcm;
    EXPECT_EQ(vcm.model.detune_osc1[1], 17.5f);
    EXPECT_EQ(vcm.model.detune_osc2[15], -14.0f);
    EXPECT_EQ(vcm.model.detune_osc3[10], -18.9f);
    EXPECT_EQ(vcm.model.detune_multiosc[0], 4.1f);
    EXPECT_EQ(vcm.model.detune_filter1[7], 45.0f);
    EXPECT_EQ(vcm.model.detune_filter2[8], -45.0f);
    EXPECT_EQ(vcm.model.adsr_time_offset[12][0], 1.0f);
    EXPECT_EQ(vcm.model.adsr_time_offset[14][1], 0.0f);
    EXPECT_EQ(vcm.model.adsr_time_offset[2][2], 1.0f);
    EXPECT_EQ(vcm.model.adsr_time_offset[15][3], 0.3f);
    // Six detune arrays of 16 plus 16 rows of four offsets: 96 + 64 = 160.
    EXPECT_EQ(sizeof(CVCM::Model), 160 * sizeof(float));
}

TEST(CVCM, KeepsOnlyTheLastStart) {
    CVCM vcm;
    vcm.initVoice(3, 24, 0.4f);
    // A different first argument still replaces the 24 and 0.4.
    vcm.initVoice(9, 12, 0.7f);
    EXPECT_EQ(vcm.rel_note, 12);
    EXPECT_EQ(vcm.vintage, 0.7f);
    vcm.modtick(9);
    EXPECT_EQ(vcm.vintage, 0.7f);
}

}  // namespace
