// The master shaper's constants and its empty item.
#include <gtest/gtest.h>

#include "FxTestSupport.h"
#include "dsp/CIShaper.h"

namespace {

// A knee of one half gives 4/3 twice by different routes: 2 / (1 + 0.5) for the linear constant
// and 1 / (1 - 0.5 x 0.5) for the quadratic one. Setting the same shape explicitly must then
// reproduce every field the constructor left.
TEST(MasterShaper, ConstructionValuesAreKneeOneHalf) {
    CIShaper shaper;
    EXPECT_FLOAT_EQ(shaper.fQSPosLinConst, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(shaper.fQSNegQuadrConst, 4.0f / 3.0f);
    CIShaper again;
    ASSERT_TRUE(again.setQuadricShape(1.0, 0.5, 0.5, true));
    for (auto field :
         {&CIShaper::fQSGain, &CIShaper::fQSPosLimit, &CIShaper::fQSPosLinConst, &CIShaper::fQSPosQuadrConst,
          &CIShaper::fQSPosAsym, &CIShaper::fQSNegLimit, &CIShaper::fQSNegLinConst,
          &CIShaper::fQSNegQuadrConst, &CIShaper::fQSNegAsym, &CIShaper::_PosFactor, &CIShaper::_NegFactor})
        EXPECT_FLOAT_EQ(again.*field, shaper.*field);
}

TEST(MasterShaper, EngineSettings) {
    CIShaper shaper;
    ASSERT_TRUE(shaper.setQuadricShape(1.0, 0.7, 0.7, true));
    // With a knee of 0.7 the two formulas part: 2 / 1.7 = 1.17647, and 1 / (1 - 0.49) = 1.96078.
    EXPECT_NEAR(shaper.fQSPosLinConst, 1.17647f, 1e-5f);
    EXPECT_NEAR(shaper.fQSNegQuadrConst, 1.96078f, 1e-5f);
    EXPECT_FLOAT_EQ(shaper.fQSPosAsym, 1.0f);
    EXPECT_FLOAT_EQ(shaper.fQSNegAsym, 1.0f);
    EXPECT_FLOAT_EQ(shaper._PosFactor, 1.0f);
    EXPECT_FLOAT_EQ(shaper._NegFactor, 1.0f);
    // The curve is continuous at the knee and reaches full scale.
    EXPECT_NEAR(shaper.shape(0.6999f), shaper.shape(0.7001f), 1e-3f);
    EXPECT_NEAR(shaper.shape(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(shaper.shape(-1.0f), -1.0f, 1e-6f);
}

TEST(MasterShaper, BalanceScalesTheSteeperSide) {
    CIShaper shaper;
    // The second argument is the negative knee and the third the positive one, so the expected
    // positive factor below uses 1.95 and the negative one 1.9.
    ASSERT_TRUE(shaper.setQuadricShape(2.0, 0.9, 0.95, true));
    EXPECT_NEAR(shaper.fQSNegAsym, (2.0f / 1.95f) / (2.0f / 1.9f), 1e-6f);
    EXPECT_FLOAT_EQ(shaper.fQSPosAsym, 1.0f);
    EXPECT_FLOAT_EQ(shaper._PosFactor, 2.0f);
    // Without balance each side's factor is gain x (1 + knee) / 2.
    ASSERT_TRUE(shaper.setQuadricShape(2.0, 0.9, 0.95, false));
    EXPECT_NEAR(shaper._PosFactor, 2.0f * 1.95f / 2.0f, 1e-5f);
    EXPECT_NEAR(shaper._NegFactor, 2.0f * 1.9f / 2.0f, 1e-5f);
}

TEST(MasterShaper, KneesAtFullScaleAreRefused) {
    CIShaper shaper;
    EXPECT_FALSE(shaper.setQuadricShape(1.0, 1.0, 0.5, true));
    EXPECT_FALSE(shaper.setQuadricShape(1.0, 0.5, -0.1, true));
    EXPECT_FALSE(shaper.setQuadricShape(NAN, 0.5, 0.5, true));
    // A refused call leaves the shape as it was, here still the constructor's 4/3.
    EXPECT_FLOAT_EQ(shaper.fQSNegQuadrConst, 4.0f / 3.0f);
}

TEST(MasterShaper, ItemIsTheTagAlone) {
    CIShaper shaper;
    const auto bytes = fxtest::saveToBytes([&](CUFile* f) { EXPECT_EQ(shaper.save(f), 1); });
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "SHPR");
    std::vector<unsigned char> stream(bytes);
    // The foreign tag behind the item shows that load takes exactly its own four bytes. The second
    // load meets "NEXT", returns 0 and leaves it in place for takeItem.
    fxtest::putTag(stream, "NEXT");
    CUFile file;
    file.setMemory(stream.data(), static_cast<unsigned>(stream.size()));
    EXPECT_EQ(shaper.load(&file), 1);
    EXPECT_EQ(shaper.load(&file), 0);
    EXPECT_TRUE(file.takeItem("NEXT"));
}

}  // namespace
