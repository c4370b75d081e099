// The reverb: its geometry at 44.1 kHz, primes, matrix, texts, lock and switching.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "FxTestSupport.h"
#include "dsp/CReflect.h"

namespace {

using fxtest::Block;

TEST(Reverb, DefaultRoomAt44100) {
    auto fx = std::make_unique<CReflect>();
    const unsigned lines[CReflect::kLines] = {8039, 6701, 5581, 4651, 3877, 3251, 2693, 2243,
                                              1871, 1559, 1301, 1087, 907,  757,  631};
    for (int k = 0; k < CReflect::kLines; ++k) {
        EXPECT_EQ(fx->m_FDNBlock[k].m_iLength, lines[k]) << k;
        EXPECT_EQ(fx->m_FDNBlock[k].runLength(), lines[k]) << k;
    }
    const unsigned left[5] = {223, 173, 131, 101, 79};
    const unsigned right[5] = {211, 157, 127, 97, 79};
    for (int k = 0; k < CReflect::kDiffusers; ++k) {
        EXPECT_EQ(fx->m_AllpassBlock[0][k].m_iLength, left[k]) << k;
        EXPECT_EQ(fx->m_AllpassBlock[1][k].m_iLength, right[k]) << k;
        EXPECT_EQ((fx->m_AllpassBlock[0][k].m_iWritePtr - fx->m_AllpassBlock[0][k].m_iReadPtr) & 4095u,
                  left[k]);
    }
    EXPECT_EQ(fx->m_PreDelayBlock.m_iLength, 793u);
    EXPECT_EQ((fx->m_PreDelayBlock.m_iWritePtr - fx->m_PreDelayBlock.m_iReadPtr) & 8191u, 793u);
    EXPECT_FLOAT_EQ(fx->m_pTAIL_SIZE.m_fCurrentValue, 0.172225f);
    EXPECT_FALSE(fx->isOn());
    EXPECT_STREQ(fx->m_Name, "Default");
}

TEST(Reverb, PrimeLookup) {
    const std::pair<int, int> cases[] = {{8036, 8039},   {2, 2}, {60000, 50741}, {3, 5},
                                         {50000, 50021}, {1, 2}, {0, 2},         {1051, 1061}};
    for (const auto& [a, p] : cases) EXPECT_EQ(CReflect::getPrime(a), p) << a;
    EXPECT_EQ(CReflect::iaPrimes[0], 2);
    EXPECT_EQ(CReflect::iaPrimes[5198], 50741);
    EXPECT_EQ(CReflect::iaPrimes[5199], 0);
}

TEST(Reverb, MatrixRowsAreRotationsWithInnerProductMinusOne) {
    const int row0[CReflect::kLines] = {-1, 1, 1, 1, -1, 1, 1, -1, -1, 1, -1, 1, -1, -1, -1};
    for (int j = 0; j < CReflect::kLines; ++j) EXPECT_EQ(CReflect::matrix(0, j), row0[j]);
    EXPECT_EQ(CReflect::matrix(1, 0), 1);  // row 1 = row 0 rotated left by one
    for (int a = 0; a < CReflect::kLines; ++a) {
        int sum = 0;
        for (int j = 0; j < CReflect::kLines; ++j) sum += CReflect::matrix(a, j);
        EXPECT_EQ(sum, -1);
        for (int b = 0; b < CReflect::kLines; ++b) {
            int dot = 0;
            for (int j = 0; j < CReflect::kLines; ++j) dot += CReflect::matrix(a, j) * CReflect::matrix(b, j);
            EXPECT_EQ(dot, a == b ? CReflect::kLines : -1);
        }
    }
}

TEST(Reverb, ValueConversionsAndTexts) {
    auto fx = std::make_unique<CReflect>();
    fx->setValue(2, 0.3f);
    EXPECT_NEAR(fx->m_pTAIL_REVERB_TIME.m_fCurrentValue, 0.9756f, 1e-3f);
    EXPECT_STREQ(fx->getValueText(2), " 0.29 s");
    fx->setValue(1, 0.0f);
    EXPECT_EQ(fx->m_PreDelayBlock.m_iLength, 128u);
    fx->setValue(8, 1.0f);
    EXPECT_FLOAT_EQ(fx->m_pTAIL_CUTOFF.m_fValue, 10240.0f);
    fx->setValue(3, 0.0f);
    EXPECT_FLOAT_EQ(fx->getValue(3), 0.0f);
    EXPECT_FLOAT_EQ(fx->m_pTAIL_SIZE.m_fValue, 0.01f);
    EXPECT_STREQ(fx->getValueText(3), "    1 %");
    EXPECT_STREQ(fx->getLabelText(6), "Tail stereo");
    EXPECT_STREQ(fx->getLabelText(11), "Lock");
    EXPECT_STREQ(fx->getValueText(11), "");
    EXPECT_FLOAT_EQ(fx->getValue(12), 0.0f);
}

// A knob's text reads what it was set to at once, as it will once the reverb has run long
// enough for the glide to arrive: the reverb may not run at all (effects off, no audio).
TEST(Reverb, TextsShowTheValueSetBeforeAnyBlockRuns) {
    const struct {
        int index;
        float value;
        const char* text;
    } cases[] = {
        {1, 0.5f, " 90 ms"},   {2, 0.3f, " 0.29 s"},  {4, 0.25f, "   50 %"}, {6, 0.8f, "   80 %"},
        {7, 0.5f, "   25 %"},  {8, 0.5f, "640 Hz"},   {9, 0.75f, "0.750"},   {10, 0.4f, "   40 %"},
    };
    for (const auto& c : cases) {
        auto fx = std::make_unique<CReflect>();
        fx->setValue(c.index, c.value);
        EXPECT_STREQ(fx->getValueText(c.index), c.text) << c.index << " before the reverb runs";
        fx->setValue(0, 1.0f);
        Block block;
        for (int n = 0; n < 4000; ++n) fx->process(block.ch, block.ch);
        EXPECT_STREQ(fx->getValueText(c.index), c.text) << c.index << " once its glide has arrived";
    }
}

TEST(Reverb, PreDelayTopsOutAt8192) {
    fxtest::RateScope rate(48000.0f);
    auto fx = std::make_unique<CReflect>();
    fx->setValue(1, 1.0f);
    EXPECT_EQ(fx->m_PreDelayBlock.m_iLength, 8192u);
    Block block;
    fx->process(block.ch, block.ch);
    EXPECT_EQ(fx->m_PreDelayBlock.m_iWritePtr, fx->m_PreDelayBlock.m_iReadPtr);
}

TEST(Reverb, AbsorptionZeroMeansNoAbsorptionFilter) {
    auto fx = std::make_unique<CReflect>();
    fx->setValue(5, 0.0f);
    for (const auto& line : fx->m_FDNBlock) {
        EXPECT_EQ(line.m_cx, 1.0f);
        EXPECT_EQ(line.m_cy1, 0.0f);
        EXPECT_EQ(line.m_cy2, 0.0f);
    }
    fx->setValue(5, 0.8f);
    for (const auto& line : fx->m_FDNBlock) {
        EXPECT_NE(line.m_cy1, 0.0f);
        EXPECT_LT(std::fabs(line.m_cy2), 1.0f);  // poles inside the unit circle
    }
}

TEST(Reverb, OffLeavesTheBlockAloneWhileTheClocksRun) {
    auto fx = std::make_unique<CReflect>();
    fxtest::Noise noise;
    Block block;
    noise.fill(block);
    const Block copy = block;
    const auto ticks = fx->m_iModTicks;
    fx->process(block.ch, block.ch);
    EXPECT_EQ(std::memcmp(block.l, copy.l, sizeof(block.l)), 0);
    EXPECT_EQ(fx->m_iModTicks, ticks + 1);
}

// A diffuser or the pre-delay skips emptying a ring nothing was written to since it was last
// emptied. Whatever the order of writes, empty writes and clears, an emptied ring must hold
// zeros only, and a diffuser must then sound as a new one placed the same way. (The
// pre-delay's new length moves its write position only.)
TEST(Reverb, EmptiedRingsHoldNothingOfWhatWasWritten) {
    enum Op { kWrite, kWriteNone, kClear, kApplyLength };
    const std::vector<Op> cases[] = {
        {kWrite, kClear},
        {kWrite, kApplyLength},
        {kClear, kWrite, kClear},
        {kWrite, kClear, kClear},
        {kWrite, kClear, kWrite, kApplyLength},
        {kWrite, kWriteNone, kClear},
        {kWrite, kApplyLength, kWrite, kClear},
        {kWrite, kClear, kWriteNone, kWrite, kApplyLength, kClear},
    };
    fxtest::Noise noise;
    auto allZero = [](const float* ring, unsigned size) {
        for (unsigned i = 0; i < size; ++i)
            if (std::bit_cast<uint32_t>(ring[i]) != 0u) return false;
        return true;
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        auto diffuser = std::make_unique<CAllpassDelayBP>();
        auto preDelay = std::make_unique<CPreDelayBP>();
        diffuser->m_iLength = 113;
        diffuser->applyLength();
        preDelay->m_iLength = 300;
        preDelay->applyLength();
        bool preDelayEmptied = true;
        for (Op op : cases[c]) {
            Block in, out;
            noise.fill(in);
            switch (op) {
                case kWrite:
                case kWriteNone: {
                    const unsigned n = op == kWrite ? kBlockFrames : 0;
                    diffuser->process(in.l, out.l, n);
                    preDelay->read(out.r, n);
                    preDelay->write(in.r, n);
                    preDelayEmptied = preDelayEmptied && n == 0;
                    break;
                }
                case kClear:
                    diffuser->clear();
                    preDelay->clear();
                    preDelayEmptied = true;
                    break;
                case kApplyLength:
                    diffuser->applyLength();
                    preDelay->applyLength();
                    break;
            }
        }
        EXPECT_TRUE(allZero(diffuser->m_aDelay, CAllpassDelayBP::kSize)) << "case " << c;
        if (preDelayEmptied) {
            EXPECT_TRUE(allZero(preDelay->m_aDelay, CPreDelayBP::kSize)) << "case " << c;
        }

        auto fresh = std::make_unique<CAllpassDelayBP>();
        fresh->m_iLength = diffuser->m_iLength;
        fresh->m_iReadPtr = diffuser->m_iReadPtr;
        fresh->applyLength();
        fresh->m_iWritePtr = diffuser->m_iWritePtr;
        for (int b = 0; b < 8; ++b) {
            Block in, used, unused;
            noise.fill(in);
            diffuser->process(in.l, used.l, kBlockFrames);
            fresh->process(in.l, unused.l, kBlockFrames);
            ASSERT_EQ(std::memcmp(used.l, unused.l, sizeof used.l), 0) << "case " << c << " block " << b;
        }
    }
}

// A reverb that is off runs only the clocks of its control tick. Switched on after any number
// of off blocks (modulation phases wrapping round included), it must sound to the bit as one
// that ran its full tick all along, with smoothers gliding while it was off.
TEST(Reverb, OffBlocksKeepTheClocksOfTheFullTick) {
    struct Case {
        float modulation;
        int offBlocks;
    };
    const Case cases[] = {{0.0f, 1}, {0.1f, 0}, {0.1f, 37}, {1.0f, 37}, {1.0f, 3500}};
    for (const Case& c : cases) {
        auto clocks = std::make_unique<CReflect>(), full = std::make_unique<CReflect>();
        fxtest::Noise noise;
        for (CReflect* fx : {clocks.get(), full.get()}) {
            fx->setValue(10, c.modulation);
            fx->setValue(4, 0.5f);
            Block block;
            fx->process(block.ch, block.ch);  // takes the settings' requests
        }
        for (int b = 0; b < c.offBlocks; ++b) {
            if (b == c.offBlocks / 2) {
                for (CReflect* fx : {clocks.get(), full.get()}) {
                    fx->setValue(8, 0.9f);
                    fx->setValue(7, 0.8f);
                    fx->setValue(6, 0.2f);
                }
            }
            Block block;
            noise.fill(block);
            clocks->process(block.ch, block.ch);
            full->modtick();
        }
        for (int k = 0; k < CReflect::kLines; ++k)
            ASSERT_EQ(std::bit_cast<uint32_t>(clocks->m_FDNBlock[k].m_fModPhase),
                      std::bit_cast<uint32_t>(full->m_FDNBlock[k].m_fModPhase))
                << "modulation " << c.modulation << " off " << c.offBlocks << " line " << k;
        clocks->setValue(0, 1.0f);
        full->setValue(0, 1.0f);
        for (int b = 0; b < 60; ++b) {
            Block a, f;
            noise.fill(a);
            f = a;
            clocks->process(a.ch, a.ch);
            full->process(f.ch, f.ch);
            ASSERT_EQ(std::memcmp(a.l, f.l, sizeof a.l), 0) << "modulation " << c.modulation << " off " << c.offBlocks;
            ASSERT_EQ(std::memcmp(a.r, f.r, sizeof a.r), 0) << "modulation " << c.modulation << " off " << c.offBlocks;
        }
    }
}

// The reverb's switch fades as every other effect's does. Unfaded, switching on drops the dry
// signal to sqrt(1 - w) at once (to nothing at full wet) and switching off cuts the tail and
// brings the dry signal back within a sample.
TEST(Reverb, SwitchingFadesInsteadOfJumping) {
    struct Case {
        float dryWet;
        bool on;  // switched on, or switched off after playing
    };
    const Case cases[] = {{0.5f, true}, {0.5f, false}, {1.0f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        auto fx = std::make_unique<CReflect>();
        fx->setValue(7, c.dryWet);
        fx->setValue(0, c.on ? 0.0f : 1.0f);
        // A 110.25 Hz cosine at 0.5 moves at most 0.0079 per sample and peaks at the switch.
        unsigned n = 0;
        float last = 0.0f;
        auto largestStep = [&](int blocks) {
            float step = 0.0f;
            for (int b = 0; b < blocks; ++b) {
                Block block;
                for (unsigned i = 0; i < kBlockFrames; ++i, ++n)
                    block.l[i] = block.r[i] = 0.5f * std::cos(6.2831853f * 110.25f * n / 44100.0f);
                fx->process(block.ch, block.ch);
                for (float y : block.l) {
                    step = std::max(step, std::fabs(y - last));
                    last = y;
                }
            }
            return step;
        };
        largestStep(400);
        fx->setValue(0, c.on ? 1.0f : 0.0f);
        // The blocks right after the switch: later the tail's own onsets move further.
        EXPECT_LT(largestStep(8), 0.02f) << "dry/wet " << c.dryWet << (c.on ? " on" : " off");
    }
}

// The tail filter keeps its coefficients while the cutoff and the rate stay the same to the
// bit; they must always be those worked out anew for the present cutoff and rate.
TEST(Reverb, KeptTailFilterMatchesOneWorkedOutAnew) {
    struct Step {
        float cutoff;  // setting 8, set immediately by placing the smoother
        float rate;
        int ticks;
    };
    const Step steps[] = {{0.5f, 48000.0f, 3}, {0.7f, 48000.0f, 1}, {0.5f, 48000.0f, 2},
                          {0.5f, 44100.0f, 1}, {0.5f, 48000.0f, 1}, {0.0f, 96000.0f, 2}};
    auto kept = std::make_unique<CReflect>();
    for (const Step& step : steps) {
        fxtest::RateScope rate(step.rate);
        kept->m_pTAIL_CUTOFF.set(step.cutoff, 40.0f * std::exp2(8.0f * step.cutoff), true);
        for (int t = 0; t < step.ticks; ++t) {
            auto anew = std::make_unique<CReflect>();
            anew->m_pTAIL_CUTOFF = kept->m_pTAIL_CUTOFF;
            kept->modtick();
            anew->modtick();
            const float keptI[] = {kept->fTAIL_LP_A_I, kept->fTAIL_LP_B_I, kept->fTAIL_HP_A_I, kept->fTAIL_HP_B_I};
            const float anewI[] = {anew->fTAIL_LP_A_I, anew->fTAIL_LP_B_I, anew->fTAIL_HP_A_I, anew->fTAIL_HP_B_I};
            ASSERT_EQ(std::memcmp(keptI, anewI, sizeof keptI), 0) << step.cutoff << " at " << step.rate;
        }
    }
}

TEST(Reverb, LockKeepsEveryValueOnLoadInBothLayouts) {
    for (int version : {302, 0}) {
        auto fx = std::make_unique<CReflect>();
        fx->setValue(11, 1.0f);
        fx->setValue(3, 0.8f);
        std::vector<unsigned char> bytes;
        fxtest::putTag(bytes, "RFLC");
        for (int i = 0; i < CReflect::itemFloats(version); ++i)
            fxtest::putFloat(bytes, i == 11 ? 0.0f : 0.2f);
        CUFile file;
        file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_EQ(fx->load(&file, version), 1);
        EXPECT_FLOAT_EQ(fx->getValue(3), 0.8f) << version;
        EXPECT_TRUE(fx->bGlobalReverb) << version;
        EXPECT_EQ(file.remaining(), 0u);  // the values were read all the same
    }
    // An unlocked reverb can be locked by the item it reads.
    auto fx = std::make_unique<CReflect>();
    std::vector<unsigned char> bytes;
    fxtest::putTag(bytes, "RFLC");
    for (int i = 0; i < 12; ++i) fxtest::putFloat(bytes, i == 11 ? 1.0f : 0.6f);
    CUFile file;
    file.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(fx->load(&file, 302), 1);
    EXPECT_TRUE(fx->bGlobalReverb);
    EXPECT_FLOAT_EQ(fx->getValue(3), 0.6f);
}

TEST(Reverb, RoomSizeChangeClearsOnlyTheLinesThatChangeLength) {
    auto fx = std::make_unique<CReflect>();
    fx->setValue(0, 1.0f);
    fxtest::Noise noise;
    for (int b = 0; b < 400; ++b) {
        Block block;
        noise.fill(block);
        fx->process(block.ch, block.ch);
    }
    unsigned before[CReflect::kLines];
    for (int k = 0; k < CReflect::kLines; ++k) before[k] = fx->m_FDNBlock[k].runLength();
    fx->setValue(3, 0.36f);
    // Until the render thread takes the new lengths over, it keeps the ones it cleared for.
    for (int k = 0; k < CReflect::kLines; ++k) EXPECT_EQ(fx->m_FDNBlock[k].runLength(), before[k]);
    Block block;
    fx->process(block.ch, block.ch);
    int changed = 0;
    for (int k = 0; k < CReflect::kLines; ++k) {
        EXPECT_EQ(fx->m_FDNBlock[k].runLength(), fx->m_FDNBlock[k].m_iLength);
        if (fx->m_FDNBlock[k].runLength() != before[k]) ++changed;
    }
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(block.finite());
}

// A long line at full depth would swing its read round the row and hear recent samples.
TEST(Reverb, ModulatedReadsStayInsideTheRow) {
    fxtest::RateScope rate(96000.0f);
    auto fx = std::make_unique<CReflect>();
    fx->setValue(3, 1.0f);
    fx->setValue(10, 1.0f);
    EXPECT_EQ(fx->m_FDNBlock[0].m_iLength, 50741u);
    for (const auto& line : fx->m_FDNBlock) {
        EXPECT_TRUE(line.m_modulated);
        EXPECT_LE(static_cast<float>(line.m_iLength) + line.m_fModAmount, 65536.0f - 64.0f);
    }
}

TEST(Reverb, TailDecaysAndStereoDiffers) {
    auto fx = std::make_unique<CReflect>();
    fx->setValue(0, 1.0f);
    fx->setValue(7, 1.0f);
    for (int b = 0; b < 100; ++b) {
        Block block;
        fx->process(block.ch, block.ch);
    }
    double early = 0.0, late = 0.0, difference = 0.0;
    const int blocks = static_cast<int>(4.0f * SAMPLERATE / kBlockFrames);
    for (int b = 0; b < blocks; ++b) {
        Block block;
        if (b == 0) block.l[0] = block.r[0] = 1.0f;
        fx->process(block.ch, block.ch);
        ASSERT_TRUE(block.finite());
        for (unsigned i = 0; i < kBlockFrames; ++i) {
            const double e = block.l[i] * block.l[i] + block.r[i] * block.r[i];
            if (b < blocks / 8) early += e;
            if (b > blocks * 7 / 8) late += e;
            difference += std::fabs(block.l[i] - block.r[i]);
        }
    }
    EXPECT_GT(early, 0.0);
    EXPECT_LT(late, early * 1e-4);
    EXPECT_GT(difference, 0.0);
}

// The feedback step against the plain per-sample form (each row summed in column order from
// zero), compared bit for bit on values where an order or a sign could show: signed zeros,
// denormals, infinities, NaN, and magnitudes that overflow when summed.
TEST(Reverb, FeedbackMatchesThePlainSumsToTheBit) {
    constexpr int L = CReflect::kLines;
    constexpr unsigned B = CReflect::kBlock;
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 3e38f, -3e38f, inf, -inf,
                              std::numeric_limits<float>::quiet_NaN(), 1.0f, -0.5f, 1e-3f};
    constexpr int kSpecials = sizeof(specials) / sizeof(specials[0]);
    float o[L][B], m[B], rel[L], v[L][B];
    uint32_t state = 12345u;
    auto draw = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 50; ++round) {
        for (int j = 0; j < L; ++j)
            for (unsigned i = 0; i < B; ++i) {
                const uint32_t r = draw();
                // Mostly ordinary values; one in four a special one.
                o[j][i] = (r >> 30) == 0 ? specials[(r >> 8) % kSpecials]
                                         : static_cast<float>(static_cast<int32_t>(r)) * 1e-9f;
            }
        for (unsigned i = 0; i < B; ++i) m[i] = round % 5 == 0 ? specials[draw() % kSpecials] : 0.001f * i;
        for (int k = 0; k < L; ++k) rel[k] = round % 7 == 0 ? specials[draw() % kSpecials] : 1.0f - 0.01f * k;
        CReflect::feedback(o, m, rel, v);
        for (int k = 0; k < L; ++k)
            for (unsigned i = 0; i < B; ++i) {
                float acc = 0.0f;
                for (int j = 0; j < L; ++j) acc = CReflect::matrix(k, j) > 0 ? acc + o[j][i] : acc - o[j][i];
                const float expected = 0.25f * acc + rel[k] * m[i];
                // A NaN's payload follows whichever operand the compiler puts first: NaN is
                // all that must match there.
                if (std::isnan(expected)) {
                    ASSERT_TRUE(std::isnan(v[k][i])) << "round " << round << " row " << k << " sample " << i;
                    continue;
                }
                uint32_t a, b;
                std::memcpy(&a, &v[k][i], 4);
                std::memcpy(&b, &expected, 4);
                ASSERT_EQ(a, b) << "round " << round << " row " << k << " sample " << i;
            }
    }
}

// Lines read side by side against the same lines read one after the other, bit for bit:
// modulated, plain and mixed groups, full groups and the short last one, rows fully written
// and rows filling up after a clear (whose older samples read as silence, until every read
// of a block lies among the samples written since).
TEST(Reverb, LinesReadSideBySideMatchLinesReadInTurn) {
    struct Case {
        const char* name;
        int count;
        float mods[4];
        int blocksBefore;  // written since the clear before the 300 compared blocks
    };
    const Case cases[] = {
        {"modulated, written through", 4, {0.3f, 0.5f, 1.0f, 0.1f}, 2200},
        {"plain, written through", 4, {0.0f, 0.0f, 0.0f, 0.0f}, 2200},
        {"modulated, filling up", 4, {0.3f, 0.5f, 1.0f, 0.1f}, 0},
        {"plain, filling up", 3, {0.0f, 0.0f, 0.0f, 0.0f}, 0},
        {"short group, modulated", 3, {0.2f, 0.9f, 0.4f, 0.0f}, 2200},
        {"mixed kinds", 4, {0.0f, 0.5f, 0.0f, 0.7f}, 300},
    };
    constexpr unsigned B = CFDNDelayBP::kBlock;
    for (const Case& c : cases) {
        // What the rows held before the clear: a read that takes it is a fault.
        std::vector<float> rows(2 * 4 * CFDNDelayBP::kRowSize, 7.0f);
        CFDNDelayBP side[4], turn[4];
        const unsigned lengths[4] = {1051, 733, 4651, 37};
        for (int k = 0; k < c.count; ++k) {
            side[k].bind(&rows[k * CFDNDelayBP::kRowSize]);
            turn[k].bind(&rows[(4 + k) * CFDNDelayBP::kRowSize]);
            for (CFDNDelayBP* line : {&side[k], &turn[k]}) {
                line->set(lengths[k], 2.0f, 0.5f, c.mods[k], 1.0f);
                line->service();
            }
        }
        uint32_t state = 99u;
        auto noise = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(static_cast<int32_t>(state)) * 4.6e-10f;
        };
        float v[B];
        for (int b = 0; b < c.blocksBefore + 300; ++b) {
            float ovA[4][B] = {}, outA[2][B] = {}, sumA[B] = {};
            float ovB[4][B] = {}, outB[2][B] = {}, sumB[B] = {};
            for (int k = 0; k < c.count; ++k) {
                side[k].modtick();
                turn[k].modtick();
            }
            CFDNDelayBP::readLines(side, c.count, ovA, outA, sumA);
            for (int k = 0; k < c.count; ++k) turn[k].read(ovB[k], outB[k & 1], sumB);
            if (b >= c.blocksBefore) {
                ASSERT_EQ(std::memcmp(ovA, ovB, sizeof ovA), 0) << c.name << " block " << b;
                ASSERT_EQ(std::memcmp(outA, outB, sizeof outA), 0) << c.name << " block " << b;
                ASSERT_EQ(std::memcmp(sumA, sumB, sizeof sumA), 0) << c.name << " block " << b;
            }
            for (int k = 0; k < c.count; ++k) {
                for (float& x : v) x = noise() + 0.5f * ovB[k][&x - v];
                side[k].write(v);
                turn[k].write(v);
            }
        }
    }
}

}  // namespace
