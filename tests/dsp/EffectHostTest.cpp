// The effect host: chain order, its own values, the block rule, and the chunk "MFXP".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FxTestSupport.h"
#include "dsp/CIEffect.h"
#include "dsp/FxCommon.h"

namespace {

using fxtest::Block;

constexpr int hostId(int index) {
    return CIModule::makeId(6, CIEffect::kSubHost, index);
}
constexpr int fxId(int sub, int index) {
    return CIModule::makeId(6, sub, index);
}

std::array<unsigned, 8> orderOf(const CIEffect& host) {
    std::array<unsigned, 8> order{};
    std::copy(std::begin(host.m_FX), std::end(host.m_FX), order.begin());
    return order;
}

// Every effect switched on with audible settings.
void switchAllOn(CIEffect& host) {
    for (int sub : {CIEffect::kSubDistortion, CIEffect::kSubEqualizer, CIEffect::kSubPhaser,
                    CIEffect::kSubFlanger, CIEffect::kSubDelay, CIEffect::kSubChorus, CIEffect::kSubReverb})
        host.setValue(fxId(sub, 0), 1.0f);
}

std::vector<unsigned char> chunkOf(CIEffect& host) {
    return fxtest::saveToBytes([&](CUFile* f) { host.save(f); });
}

int loadBytes(CIEffect& host, std::vector<unsigned char> bytes, int version = 302) {
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    return host.load(&file, version);
}

class EffectHost : public ::testing::Test {
  protected:
    std::unique_ptr<CIEffect> host = std::make_unique<CIEffect>();
};

struct SlotCase {
    unsigned id, position;
    std::array<unsigned, 8> expected;
};

TEST_F(EffectHost, SetFXinSlotMovesOneEffectAndShiftsTheOthers) {
    const SlotCase cases[] = {
        {7, 1, {0, 7, 1, 2, 3, 4, 5, 6}},
        {1, 7, {0, 2, 3, 4, 5, 6, 7, 1}},
        {4, 2, {0, 1, 4, 2, 3, 5, 6, 7}},
        {3, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        // Arguments outside 1..7 change nothing (and never write outside the order).
        {0, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 1000, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<CIEffect>();
        fresh->setFXinSlot(c.id, c.position);
        EXPECT_EQ(orderOf(*fresh), c.expected) << "id " << c.id << " to " << c.position;
    }
}

TEST_F(EffectHost, ChainOrderValuesKeepEveryEffectOnce) {
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubOrder, 3)), 3.0f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubOrder, 8)), 1.0f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(20, 0)), -1.0f);

    // Setting position 1 to the reverb moves the reverb there instead of writing a copy.
    EXPECT_EQ(host->setValue(fxId(CIEffect::kSubOrder, 1), 7.0f), 1);
    EXPECT_EQ(orderOf(*host), (std::array<unsigned, 8>{0, 7, 1, 2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubOrder, 1)), 7.0f);
    // Values that name no effect change nothing.
    for (float bad : {0.0f, 0.5f, 8.0f, -3.0f, NAN}) host->setValue(fxId(CIEffect::kSubOrder, 2), bad);
    EXPECT_EQ(orderOf(*host), (std::array<unsigned, 8>{0, 7, 1, 2, 3, 4, 5, 6}));
}

TEST_F(EffectHost, OwnValuesTextsAndGains) {
    struct Case {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {{0, 1.0f, " 0.0dB"},  {0, 0.0f, "-90.0dB"}, {1, 1.0f, "12.0dB"},
                          {1, 0.0f, "-60.0dB"}, {2, 0.5f, " 50%"},    {2, 1.0f, "100%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(host->setValue(hostId(c.index), c.value), 1);
        EXPECT_STREQ(host->getValueText(hostId(c.index)), c.text);
    }
    host->setValue(hostId(1), 1.0f);
    EXPECT_NEAR(host->m_pOUTPUT_GAIN.m_fValue, 3.981072f, 1e-5f);
    host->setValue(hostId(0), 0.5f);
    EXPECT_NEAR(host->m_pINPUT_LEVEL.m_fValue, std::pow(10.0f, -45.0f / 20.0f), 1e-7f);
    EXPECT_STREQ(host->getLabelText(hostId(0)), "Input");
    EXPECT_STREQ(host->getLabelText(hostId(1)), "Level");
    EXPECT_STREQ(host->getLabelText(hostId(2)), "FX");
    EXPECT_STREQ(host->getLabelText(hostId(3)), "undef");
    EXPECT_STREQ(host->getLabelText(hostId(9)), "undef");
    EXPECT_STREQ(host->getValueText(hostId(3)), "");
    EXPECT_STREQ(host->getValueText(fxId(30, 0)), "");
    // Defaults, through setDefault.
    host->setDefault(hostId(1));
    EXPECT_FLOAT_EQ(host->getValue(hostId(1)), 0.8333333f);
    EXPECT_FLOAT_EQ(host->getValue(hostId(3)), 1.0f);
    // The on/off value is a switch at 0.5; NaN is refused.
    host->setValue(hostId(3), 0.5f);
    EXPECT_FLOAT_EQ(host->getValue(hostId(3)), 0.0f);
    EXPECT_EQ(host->setValue(hostId(2), NAN), 0);
    EXPECT_FLOAT_EQ(host->getValue(hostId(2)), 1.0f);
}

TEST_F(EffectHost, MenuOfTheDistortionType) {
    EXPECT_EQ(host->getMenu(0x613001), 150);
    EXPECT_EQ(host->getMenu(0x413001), 150);
    EXPECT_EQ(host->getMenu(0x613002), 0);
    EXPECT_EQ(host->getMenu(0x612001), 0);
}

TEST_F(EffectHost, SwitchedOffPassesTheBlockBitExact) {
    switchAllOn(*host);
    fxtest::Noise noise;
    for (float off : {0.5f, 0.0f}) {
        host->setValue(hostId(3), off);
        for (int b = 0; b < 50; ++b) {
            Block block;
            noise.fill(block);
            block.l[3] = NAN;
            Block copy = block;
            host->processBlock(block.ch, kBlockFrames);
            EXPECT_EQ(std::memcmp(block.l, copy.l, sizeof(block.l)), 0);
            EXPECT_EQ(std::memcmp(block.r, copy.r, sizeof(block.r)), 0);
        }
    }
}

// The host's own switch fades as each effect's does: a level the host sets (here its output
// gain at -24 dB) must not jump to the dry level, or back, within a sample.
TEST_F(EffectHost, SwitchingTheHostFadesInsteadOfJumping) {
    host->setValue(hostId(1), 0.5f);
    float last = 0.5f;  // the steps count from the previous call's last sample
    auto largestStep = [&](int blocks) {
        float step = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            Block block;
            block.fill(0.5f, 0.5f);
            host->processBlock(block.ch, kBlockFrames);
            for (float y : block.l) {
                step = std::max(step, std::fabs(y - last));
                last = y;
            }
        }
        return step;
    };
    largestStep(2000);  // the gain settled at -24 dB
    for (float onOff : {0.0f, 1.0f}) {
        host->setValue(hostId(3), onOff);
        // 0.5 - 0.5 x 10^(-24/20) = 0.44 in one step unfaded; a 3334-sample fade moves 0.0003 of it.
        EXPECT_LT(largestStep(200), 0.001f) << "switched " << onOff;
    }
}

TEST_F(EffectHost, DefaultsPassTheSignalOnceSettled) {
    fxtest::Noise noise;
    for (int b = 0; b < 2000; ++b) {  // about 1.5 s: the gain and mix have settled
        Block block;
        host->processBlock(block.ch, kBlockFrames);
    }
    Block block;
    noise.fill(block);
    Block copy = block;
    host->processBlock(block.ch, kBlockFrames);
    for (unsigned i = 0; i < kBlockFrames; ++i) {
        EXPECT_NEAR(block.l[i], copy.l[i], 1e-5f);
        EXPECT_NEAR(block.r[i], copy.r[i], 1e-5f);
    }
    for (unsigned id = 1; id <= 6; ++id) EXPECT_FALSE(host->effectRuns(id)) << id;
}

// The output mix against the plain per-sample form, to the bit: the gain and the mix gliding,
// settling on the way and moving again, over whole blocks and shorter slices, with samples a
// lane-wise finiteness test could get wrong.
TEST_F(EffectHost, OutputMixMatchesThePlainSamplesToTheBit) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float odd[] = {NAN, kInf, -kInf, -0.0f, 1e-40f, -1e-40f, std::numeric_limits<float>::max(), -1.5f};
    struct Stage {
        int blocks;
        unsigned frames;  // per processBlock call: 39 is a block and a slice of 7
        float dryWet, gain;
        bool settles;
    };
    const Stage stages[] = {{40, 32, 0.6f, 0.3f, false},
                            {500, 39, 0.6f, 0.3f, true},
                            {30, 32, 0.2f, 0.3f, false},
                            {30, 5, 0.2f, 0.9f, false}};
    CParam wet = host->m_pOUTPUT_DRY_WET, gain = host->m_pOUTPUT_GAIN;
    fxtest::Noise noise;
    for (const Stage& stage : stages) {
        host->setValue(hostId(2), stage.dryWet);
        host->setValue(hostId(1), stage.gain);
        wet.m_fValue = host->m_pOUTPUT_DRY_WET.m_fValue;
        gain.m_fValue = host->m_pOUTPUT_GAIN.m_fValue;
        for (int b = 0; b < stage.blocks; ++b) {
            float l[39], r[39];
            for (unsigned i = 0; i < stage.frames; ++i) {
                l[i] = noise.next();
                r[i] = (i + b) % 5 == 0 ? odd[(i + b) % 8] : noise.next();
            }
            l[b % stage.frames] = odd[b % 8];
            float* ch[2] = {l, r};
            float expectL[39], expectR[39];
            for (unsigned i = 0; i < stage.frames; ++i) {
                wet.modtick();
                gain.modtick();
                const float w = wet.m_fCurrentValue, g = gain.m_fCurrentValue;
                expectL[i] = g * (w * l[i] + (1.0f - w) * morv::fx::finiteOr0(l[i]));
                expectR[i] = g * (w * r[i] + (1.0f - w) * morv::fx::finiteOr0(r[i]));
            }
            host->processBlock(ch, stage.frames);
            ASSERT_EQ(std::memcmp(l, expectL, stage.frames * sizeof(float)), 0) << "block " << b;
            ASSERT_EQ(std::memcmp(r, expectR, stage.frames * sizeof(float)), 0) << "block " << b;
        }
        // The long stage must have reached the settled form, or it went untested.
        if (stage.settles) {
            EXPECT_TRUE(host->m_pOUTPUT_DRY_WET.settled() && host->m_pOUTPUT_GAIN.settled());
        }
    }
}

TEST_F(EffectHost, CrossfadeTakes3334SamplesEachWay) {
    CIPhaser& phaser = host->m_Phaser;
    host->setValue(fxId(CIEffect::kSubPhaser, 0), 1.0f);
    float l = 0.0f, r = 0.0f;
    float* ch[2] = {&l, &r};
    int samples = 0;
    while (phaser.m_fSoftSwitch < 1.0f && samples < 10000) {
        host->processBlock(ch, 1);
        ++samples;
    }
    EXPECT_EQ(samples, 3334);
    host->setValue(fxId(CIEffect::kSubPhaser, 0), 0.0f);
    samples = 0;
    while (host->effectRuns(CIEffect::kPhaser) && samples < 10000) {
        host->processBlock(ch, 1);
        ++samples;
    }
    EXPECT_EQ(samples, 3334);
    EXPECT_EQ(phaser.m_fSoftSwitch, 0.0f);
}

TEST_F(EffectHost, OrderRunsRepeatedIdsTwiceAndSkipsOthers) {
    host->setValue(fxId(CIEffect::kSubFlanger, 0), 1.0f);
    const unsigned order[8] = {0, 4, 4, 9, 0, 100, 0, 0};
    std::copy(std::begin(order), std::end(order), host->m_FX);
    Block block;
    host->processBlock(block.ch, kBlockFrames);  // opens the crossfade
    const unsigned before = host->m_Flanger.iPMOD_READ;
    host->processBlock(block.ch, kBlockFrames);
    // The flanger's write position moved once per sample of each run.
    EXPECT_EQ(host->m_Flanger.iPMOD_READ, before + 64u);
}

TEST_F(EffectHost, OtherBlockLengthsAreServedSafely) {
    switchAllOn(*host);
    for (unsigned count : {1u, 5u, 31u, 33u, 70u}) {
        std::vector<float> l(count, 0.25f), r(count, -0.25f);
        float* ch[2] = {l.data(), r.data()};
        host->processBlock(ch, count);
        for (unsigned i = 0; i < count; ++i) EXPECT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
    }
}

TEST_F(EffectHost, NaNInputLeavesTheChainFinite) {
    switchAllOn(*host);
    host->setValue(hostId(2), 0.5f);
    fxtest::Noise noise;
    for (int b = 0; b < 200; ++b) {
        Block block;
        noise.fill(block);
        if (b == 150) block.fill(NAN, NAN);
        host->processBlock(block.ch, kBlockFrames);
        EXPECT_TRUE(block.finite()) << "block " << b;
    }
}

// --- the chunk ---

void makeDistinct(CIEffect& host) {
    host.setValue(hostId(0), 0.25f);
    host.setValue(hostId(1), 0.75f);
    host.setValue(hostId(2), 0.6f);
    host.setValue(hostId(3), 0.0f);
    host.setValue(fxId(CIEffect::kSubPhaser, 2), 0.11f);
    host.setValue(fxId(CIEffect::kSubChorus, 7), 1.0f);
    host.setValue(fxId(CIEffect::kSubFlanger, 4), 0.33f);
    host.setValue(fxId(CIEffect::kSubDelay, 5), 0.44f);
    host.setValue(fxId(CIEffect::kSubDelay, 8), 1.0f);
    host.setValue(fxId(CIEffect::kSubEqualizer, 6), 0.66f);
    host.setValue(fxId(CIEffect::kSubDistortion, 1), 2.0f);
    host.setValue(fxId(CIEffect::kSubReverb, 3), 0.77f);
    host.setFXinSlot(7, 1);
    host.setFXinSlot(2, 6);
}

TEST_F(EffectHost, ChunkLayoutIs304BytesInTheStoredOrder) {
    makeDistinct(*host);
    const auto bytes = chunkOf(*host);
    ASSERT_EQ(bytes.size(), 304u);
    const std::pair<size_t, std::string> tags[] = {{0, "MFXP"},   {20, "PHSR"},  {56, "CHRS"},
                                                   {92, "FLNG"},  {128, "DLAY"}, {172, "EQUL"},
                                                   {208, "DIST"}, {236, "RFLC"}};
    for (const auto& [offset, tag] : tags)
        EXPECT_EQ(std::string(bytes.begin() + offset, bytes.begin() + offset + 4), tag);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 4), 0.25f);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 8), 0.75f);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 12), 0.6f);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 16), 0.0f);
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 20 + 4 + 2 * 4), 0.11f);   // phaser depth
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 128 + 4 + 5 * 4), 0.44f);  // delay feedback
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 128 + 4 + 9 * 4), 0.0f);   // the delay's tenth float
    EXPECT_FLOAT_EQ(fxtest::floatAt(bytes, 208 + 4 + 1 * 4), 2.0f);   // distortion type
    const unsigned char order[16] = {0, 0, 7, 0, 1, 0, 3, 0, 4, 0, 5, 0, 2, 0, 6, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 288, order, 16), 0);
}

TEST_F(EffectHost, ChunkRoundTripsByteForByte) {
    makeDistinct(*host);
    const auto bytes = chunkOf(*host);
    auto other = std::make_unique<CIEffect>();
    EXPECT_EQ(loadBytes(*other, bytes), 1);
    EXPECT_EQ(chunkOf(*other), bytes);
    EXPECT_EQ(orderOf(*other), orderOf(*host));
}

TEST_F(EffectHost, ChunkWithoutTheFlangerItemLoadsTheRest) {
    makeDistinct(*host);
    auto bytes = chunkOf(*host);
    bytes.erase(bytes.begin() + 92, bytes.begin() + 128);
    auto other = std::make_unique<CIEffect>();
    ASSERT_EQ(loadBytes(*other, bytes), 1);
    EXPECT_FLOAT_EQ(other->getValue(fxId(CIEffect::kSubFlanger, 4)), 0.2f);  // default kept
    EXPECT_FLOAT_EQ(other->getValue(fxId(CIEffect::kSubDelay, 5)), 0.44f);
    EXPECT_FLOAT_EQ(other->getValue(fxId(CIEffect::kSubEqualizer, 6)), 0.66f);
    EXPECT_FLOAT_EQ(other->getValue(fxId(CIEffect::kSubDistortion, 1)), 2.0f);
    EXPECT_FLOAT_EQ(other->getValue(fxId(CIEffect::kSubReverb, 3)), 0.77f);
    EXPECT_EQ(orderOf(*other), orderOf(*host));
}

TEST_F(EffectHost, TruncatedChunkIsRefusedAndTheHostKeepsItsState) {
    auto source = std::make_unique<CIEffect>();
    makeDistinct(*source);
    const auto full = chunkOf(*source);
    const auto before = chunkOf(*host);
    // Cut inside the tag, the host values, the phaser, the delay, the reverb and the order.
    for (size_t cut : {3u, 10u, 20u, 40u, 140u, 250u, 288u, 292u, 303u}) {
        std::vector<unsigned char> bytes(full.begin(), full.begin() + cut);
        EXPECT_EQ(loadBytes(*host, bytes), 0) << "cut at " << cut;
        EXPECT_EQ(chunkOf(*host), before) << "cut at " << cut;
        EXPECT_EQ(orderOf(*host), (std::array<unsigned, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
}

TEST_F(EffectHost, ForeignTagStaysPendingForTheNextReader) {
    std::vector<unsigned char> bytes;
    fxtest::putTag(bytes, "ARPG");
    fxtest::putFloat(bytes, 1.5f);
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(host->load(&file, 302), 0);
    EXPECT_TRUE(file.takeItem("ARPG"));
    EXPECT_FLOAT_EQ(file.readFloat(), 1.5f);
}

TEST_F(EffectHost, OlderChunkResetsFlangerAndEqualizerAndKeepsHostValues) {
    makeDistinct(*host);
    std::vector<unsigned char> bytes;
    fxtest::putTag(bytes, "MFX ");
    fxtest::putTag(bytes, "PHSR");
    for (float v : {0.0f, 0.9f, 0.2f, 0.3f, 0.4f, 0.1f}) fxtest::putFloat(bytes, v);
    fxtest::putTag(bytes, "CHRS");
    for (int i = 0; i < 7; ++i) fxtest::putFloat(bytes, 0.5f);
    fxtest::putTag(bytes, "DLAY");
    for (float v : {0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.3f, 0.5f, 0.0f}) fxtest::putFloat(bytes, v);
    fxtest::putTag(bytes, "DIST");
    for (float v : {0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f}) fxtest::putFloat(bytes, v);
    fxtest::putTag(bytes, "RFLC");
    for (int i = 0; i < 8; ++i) fxtest::putFloat(bytes, 0.5f);

    ASSERT_EQ(loadBytes(*host, bytes, 302), 1);
    EXPECT_EQ(orderOf(*host), (std::array<unsigned, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FLOAT_EQ(host->getValue(hostId(0)), 0.25f);
    EXPECT_FLOAT_EQ(host->getValue(hostId(1)), 0.75f);
    EXPECT_FLOAT_EQ(host->getValue(hostId(2)), 0.6f);
    EXPECT_FLOAT_EQ(host->getValue(hostId(3)), 0.0f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubFlanger, 4)), 0.2f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubEqualizer, 6)), 0.5f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubPhaser, 1)), 0.9f);
    // Version-0 layouts: the chorus keeps "4x", the reverb scales the room size.
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubChorus, 7)), 1.0f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubReverb, 3)), 0.17f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubDelay, 5)), 0.3f);
}

TEST_F(EffectHost, RandomizeKeepsTheOrderAPermutation) {
    std::srand(7);
    for (int round = 0; round < 50; ++round) {
        host->randomize();
        auto order = orderOf(*host);
        EXPECT_EQ(order[0], 0u);
        std::sort(order.begin() + 1, order.end());
        EXPECT_EQ(order, (std::array<unsigned, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_FALSE(host->m_Reflect.isOn());
    }
}

TEST(EffectHostRandom, RandomizeDrawsFromTheHostsOwnGenerator) {
    // Draws of the C library in between change nothing: a new host's values follow the seed alone.
    const auto valuesAfter = [](uint32_t seed, int libraryDraws) {
        auto host = std::make_unique<CIEffect>();
        for (int i = 0; i < libraryDraws; ++i) std::rand();
        host->seedRandomDraws(seed);
        host->randomize();
        std::vector<float> values;
        for (int sub : {CIEffect::kSubDistortion, CIEffect::kSubEqualizer, CIEffect::kSubPhaser,
                        CIEffect::kSubFlanger, CIEffect::kSubChorus, CIEffect::kSubDelay, CIEffect::kSubReverb}) {
            for (int i = 0; i < 7; ++i) values.push_back(host->getValue(fxId(sub, i)));
        }
        for (unsigned id : orderOf(*host)) values.push_back(static_cast<float>(id));
        return values;
    };
    EXPECT_EQ(valuesAfter(9, 0), valuesAfter(9, 23));
    EXPECT_NE(valuesAfter(9, 0), valuesAfter(10, 0));
}

TEST_F(EffectHost, RestoreDefaultKeepsTheOrder) {
    makeDistinct(*host);
    const auto order = orderOf(*host);
    host->restoreDefault();
    EXPECT_EQ(orderOf(*host), order);
    EXPECT_FLOAT_EQ(host->getValue(hostId(1)), 0.8333333f);
    EXPECT_FLOAT_EQ(host->getValue(hostId(3)), 1.0f);
    EXPECT_FLOAT_EQ(host->getValue(fxId(CIEffect::kSubDelay, 7)), 0.0f);
}

// Switching on must never let the first blocks read what the lines held before: neither
// right after a fade-out nor when off and on come before the render thread runs at all.
TEST_F(EffectHost, SwitchingOnNeverReadsOldLines) {
    for (int sub : {CIEffect::kSubChorus, CIEffect::kSubDelay, CIEffect::kSubReverb, CIEffect::kSubFlanger}) {
        for (int gap : {0, 200}) {
            auto fx = std::make_unique<CIEffect>();
            fx->setValue(fxId(sub, 0), 1.0f);
            if (sub == CIEffect::kSubDelay) {
                fx->setValue(fxId(sub, 7), 0.0f);  // free time: 0.1 -> 118 ms
                fx->setValue(fxId(sub, 3), 0.1f);
                fx->setValue(fxId(sub, 4), 0.1f);
                fx->setValue(fxId(sub, 5), 0.9f);
            }
            fxtest::Noise noise;
            for (int b = 0; b < 400; ++b) {
                Block block;
                noise.fill(block);
                fx->processBlock(block.ch, kBlockFrames);
            }
            fx->setValue(fxId(sub, 0), 0.0f);
            for (int b = 0; b < gap; ++b) {
                Block block;
                fx->processBlock(block.ch, kBlockFrames);
            }
            // The flanger keeps its lines over a switch; the host's reset clears them.
            if (sub == CIEffect::kSubFlanger) fx->initState();
            fx->setValue(fxId(sub, 0), 1.0f);
            float peak = 0.0f;
            for (int b = 0; b < 400; ++b) {
                Block block;
                fx->processBlock(block.ch, kBlockFrames);
                peak = std::max(peak, block.peak());
            }
            EXPECT_LT(peak, 1e-6f) << "sub " << sub << " gap " << gap;
        }
    }
}

// A tail that has ended stops costing: the host renders a burst, its tail into silence and a
// second burst, once with its effects free to rest and once with the full computation on every
// block. Until the rest the two agree to the bit; after it they differ by at most the cut tail,
// more than 120 dB down even at the host's +12 dB. Each case must actually rest.
TEST(EffectHostRest, ARestedTailResumesAsTheFullComputationWould) {
    fxtest::RateScope rate(48000.0f);
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> values;
        bool (*resting)(const CIEffect&);
        void (*fullOnly)(CIEffect&);
    };
    const auto reverbRests = [](const CIEffect& h) { return h.m_Reflect.m_bResting; };
    const auto reverbFull = [](CIEffect& h) { h.m_Reflect.m_bMayRest = false; };
    const auto delayRests = [](const CIEffect& h) { return h.m_Delay.m_bResting; };
    const auto delayFull = [](CIEffect& h) { h.m_Delay.m_bMayRest = false; };
    const auto phaserRests = [](const CIEffect& h) { return h.m_Phaser.m_bResting; };
    const auto phaserFull = [](CIEffect& h) { h.m_Phaser.m_bMayRest = false; };
    const int reverb = CIEffect::kSubReverb, delay = CIEffect::kSubDelay, phaser = CIEffect::kSubPhaser;
    const Case cases[] = {
        {"reverb as restored", {{fxId(reverb, 0), 1.0f}}, reverbRests, reverbFull},
        // Long (near the sounds' longest), in the largest room, fully wet, bright, diffused
        // and modulated: a slow tail, heard loudest.
        {"reverb long and loud",
         {{fxId(reverb, 0), 1.0f},
          {fxId(reverb, 2), 0.56f},
          {fxId(reverb, 3), 1.0f},
          {fxId(reverb, 4), 1.0f},
          {fxId(reverb, 7), 1.0f},
          {fxId(reverb, 9), 1.0f},
          {fxId(reverb, 10), 1.0f}},
         reverbRests,
         reverbFull},
        {"delay as restored", {{fxId(delay, 0), 1.0f}}, delayRests, delayFull},
        // Ping-pong, fully wet, with many repeats.
        {"delay crossed with many repeats",
         {{fxId(delay, 0), 1.0f},
          {fxId(delay, 1), 1.0f},
          {fxId(delay, 2), 1.0f},
          {fxId(delay, 3), 0.1f},
          {fxId(delay, 4), 0.1f},
          {fxId(delay, 5), 0.6f}},
         delayRests,
         delayFull},
        {"phaser as restored", {{fxId(phaser, 0), 1.0f}}, phaserRests, phaserFull},
        // Fully wet, deepest, strongest feedback and fastest sweep: the coefficient reaches 1,
        // where the stages ring longest, and a sweep out of phase after the rest is heard at once.
        {"phaser deep and fast with strong feedback",
         {{fxId(phaser, 0), 1.0f},
          {fxId(phaser, 1), 1.0f},
          {fxId(phaser, 2), 1.0f},
          {fxId(phaser, 3), 1.0f},
          {fxId(phaser, 4), 1.0f},
          {fxId(phaser, 5), 1.0f}},
         phaserRests,
         phaserFull},
    };
    const float limit = std::pow(10.0f, -120.0f / 20.0f);
    for (const Case& c : cases) {
        std::unique_ptr<CIEffect> hosts[2] = {std::make_unique<CIEffect>(), std::make_unique<CIEffect>()};
        for (auto& host : hosts) {
            host->restoreDefault();
            host->setValue(hostId(CIEffect::kOutputGain), 1.0f);
            for (const auto& [id, value] : c.values) host->setValue(id, value);
        }
        c.fullOnly(*hosts[1]);
        fxtest::Noise noise[2];
        const int burst = 1500, longest = 150000;  // 1 s; the tail gets at most 100 s
        int restedAt = -1, blocks = 0;
        float worstAfterRest = 0.0f;
        auto run = [&](bool loud) {
            Block out[2];
            for (int h = 0; h < 2; ++h) {
                if (loud) {
                    // A quarter of the noise: through +12 dB the dry part stays within full scale.
                    noise[h].fill(out[h]);
                    for (unsigned i = 0; i < kBlockFrames; ++i) out[h].l[i] *= 0.25f, out[h].r[i] *= 0.25f;
                }
                hosts[h]->processBlock(out[h].ch, kBlockFrames);
            }
            if (restedAt < 0 && c.resting(*hosts[0])) restedAt = blocks;
            for (unsigned i = 0; i < kBlockFrames; ++i) {
                const float d = std::max(std::fabs(out[0].l[i] - out[1].l[i]), std::fabs(out[0].r[i] - out[1].r[i]));
                if (restedAt < 0) ASSERT_EQ(d, 0.0f) << c.name << " block " << blocks;
                worstAfterRest = std::max(worstAfterRest, d);
            }
            ++blocks;
        };
        for (int b = 0; b < burst; ++b) run(true);
        while (restedAt < 0 && blocks < longest) run(false);
        ASSERT_GE(restedAt, 0) << c.name << ": the tail never rested";
        EXPECT_TRUE(c.resting(*hosts[0])) << c.name;
        for (int b = 0; b < 300; ++b) run(false);
        EXPECT_TRUE(c.resting(*hosts[0])) << c.name;
        // The second burst wakes it at its first block, then its tail rings as before.
        for (int b = 0; b < burst; ++b) {
            run(true);
            EXPECT_FALSE(c.resting(*hosts[0])) << c.name;
        }
        for (int b = 0; b < 3 * burst; ++b) run(false);
        EXPECT_LT(worstAfterRest, limit) << c.name << ": " << 20.0f * std::log10(worstAfterRest) << " dBFS";
    }
}

}  // namespace
