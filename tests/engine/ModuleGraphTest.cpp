// The module graph: what a module input stores, the mute mask of the default sound and of
// hand-made routings, the rules after the walk, the depth limit, the diagnostic listing, and
// that the walk gives the marks of a plain depth-limited search at a fraction of its cost.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "engine/CEngineMORV.h"
#include "engine/CModuleGraph.h"
#include "engine/sVoiceII.h"

namespace {

constexpr int kInputIds[] = {237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247,  248,
                             249, 250, 253, 254, 255, 256, 257, 339, 384, 385, 2430, 2450};

uint32_t bits(std::initializer_list<int> list) {
    uint32_t b = 0;
    for (int n : list) b |= 1u << n;
    return b;
}

class ModuleGraph : public ::testing::Test {
  protected:
    std::unique_ptr<CEngineMORV> synth = std::make_unique<CEngineMORV>();
    void SetUp() override { synth->newInstrument(); }
    sPart& part() { return synth->p[synth->rrprog + synth->currentTimbre]; }
    uint32_t mask() { return static_cast<uint32_t>(part().cMUTEMODUL); }
    void disconnectAll() {
        for (int id : kInputIds) synth->setValue(id, 0.0f);
    }
};

TEST_F(ModuleGraph, DefaultSoundHearsOscillatorsNoiseAndSubThroughFilter1) {
    EXPECT_EQ(mask(), 0xFFFFF588u);
    EXPECT_EQ(mask() & bits({0, 1, 2, 4, 5, 6, 9, 11}), 0u);
    EXPECT_EQ(part().cAMP_INP, VII::cFLT_OUT);
    EXPECT_EQ(part().cFLT_INP, VII::cMIX_OUT);
    EXPECT_EQ(part().cMIX_5_INP, VII::cTR808_OUT);
    EXPECT_EQ(part().cWG_2_INP, VII::cWG_OUT);
    EXPECT_EQ(part().cCROSS_INP, VII::cZERO_OUT);
    EXPECT_STREQ(synth->getValueText(255), "FILTER 1");
    EXPECT_STREQ(synth->getValueText(246), "SUBHARM");
    EXPECT_STREQ(synth->getMenuTitle(2430), "WAVES 1 FM Input");
    EXPECT_STREQ(synth->getMenuTitle(247), "VCA Input 1");
}

TEST_F(ModuleGraph, RoutingsAndTheirMasks) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, float>> inputs;  // after the default sound
        uint32_t mask;
    };
    const Case cases[] = {
        // the wavetable oscillator's bit, then its FM inputs: oscillator 3 (with oscillator 2
        // behind it) and oscillator 1
        {"waves 1 on the amplifier", {{2430, 3.0f}, {255, 24.0f}}, ~bits({16, 0, 1, 2})},
        // filter 1 and filter 2, and both their inputs
        {"both filters", {{255, 50.0f}}, 0xFFFFF588u & ~bits({12})},
        // filter 1 fed by itself stops at the depth limit and stays marked
        {"filter 1 on itself", {{250, 9.0f}}, ~bits({9})},
        // a source number outside 1..50 selects the zero output and marks nothing
        {"filter 1 from 60", {{250, 60.0f}}, ~bits({9})},
        {"filter 1 from -3", {{250, -3.0f}}, ~bits({9})},
        // the sub-harmonic oscillator keeps oscillator 1 running
        {"sub alone", {{242, 0.0f}, {238, 0.0f}, {239, 0.0f}}, 0xFFFFF588u},
        {"no sub", {{242, 0.0f}, {238, 0.0f}, {239, 0.0f}, {246, 0.0f}}, 0xFFFFF588u | bits({0, 11})},
        // the macro-oscillator by its two outputs and by source 23
        {"macro oscillator", {{384, 26.0f}}, 0xFFFFF588u & ~bits({18})},
        {"source 23", {{385, 23.0f}}, 0xFFFFF588u & ~bits({18})},
        // inputs 247 and 249 walk the graph but no module reads them
        {"VCA inputs", {{247, 8.0f}, {249, 6.0f}}, 0xFFFFF588u},
    };
    for (const Case& c : cases) {
        synth->newInstrument();
        for (auto [id, source] : c.inputs) EXPECT_EQ(synth->setValue(id, source), 0) << c.name;
        EXPECT_EQ(mask(), c.mask) << c.name << std::hex << " got " << mask();
    }
    EXPECT_EQ(part().cVCA_INP2, VII::cRM_OUT);
}

TEST_F(ModuleGraph, RulesAfterTheWalk) {
    disconnectAll();
    synth->setValue(255, 2.0f);  // oscillator 2 alone
    EXPECT_EQ(mask(), ~bits({1}));

    // A sync setting alone does not recompute; the next input change does.
    synth->setValue(166, 1.0f);
    EXPECT_EQ(mask(), ~bits({1}));
    synth->setValue(339, 0.0f);
    EXPECT_EQ(mask(), ~bits({0, 1}));

    // A random LFO needs the noise generator, at once.
    synth->setValue(221, 6.0f);
    EXPECT_EQ(mask(), ~bits({0, 1, 4}));
    synth->setValue(221, 7.0f);  // refused: the wave stays random
    EXPECT_EQ(mask(), ~bits({0, 1, 4}));
    synth->setValue(221, 0.0f);
    EXPECT_EQ(mask(), ~bits({0, 1}));

    // The overdrive stage, read at the next input change.
    synth->setValue(62, 0.8f);
    synth->setValue(339, 0.0f);
    EXPECT_EQ(mask(), ~bits({0, 1, 10}));
}

// amplifier <- terrain <- formant <- filter 2 <- filter 1 <- waveguide <- shaper <- ring
// modulator <- mixer <- waves 1 (FM) <- oscillator 3 <- oscillator 2 <- oscillator 1: the
// walk reaches oscillator 2 with eleven selections and stops before oscillator 1.
TEST_F(ModuleGraph, TheDepthLimitEndsLongChains) {
    disconnectAll();
    const std::pair<int, float> chain[] = {{255, 18}, {237, 12}, {256, 13}, {257, 9},  {250, 10}, {253, 8},
                                           {248, 6},  {240, 7},  {242, 24}, {2430, 3}, {239, 2},  {238, 1}};
    for (auto [id, source] : chain) synth->setValue(id, source);
    EXPECT_EQ(mask(), ~bits({15, 13, 12, 9, 8, 7, 3, 5, 6, 16, 2, 1}));
}

TEST_F(ModuleGraph, AllMixerRoutingIsQuick) {
    for (int id : kInputIds) synth->setValue(id, 7.0f);
    EXPECT_EQ(mask(), ~bits({5, 6}));
    const auto start = std::chrono::steady_clock::now();
    synth->setValue(246, 7.0f);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 1000);
    EXPECT_EQ(mask(), ~bits({5, 6}));
}

TEST_F(ModuleGraph, ListingOfTheDefaultSound) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    synth->CheckModules(f);
    std::rewind(f);
    std::string listing;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f)) listing += buffer;
    std::fclose(f);
    EXPECT_EQ(listing,
              "OSC1 -> kOSC2_FM_INP\nOSC2 -> kOSC3_FM_INP\nOSC1 -> kRM_1_INP\nOSC2 -> kRM_2_INP\n"
              "MIXER -> kFLT_INP\nFILTER -> kAMP_INP\nOSC1 -> kWS1_INP\nNOISE -> kWG_1_INP\n"
              "WG -> kWG_2_INP\nOSC1 -> kMIX_1_INP\nOSC2 -> kMIX_2_INP\nOSC3 -> kMIX_3_INP\n"
              "NOISE -> kMIX_4_INP\nSUBOSC -> kMIX_5_INP\nFILTER -> kFLT2_INP\nNOISE -> kFF_INP\n"
              "OSC1 -> kWT1_FM_INP\nOSC1 -> kWT2_FM_INP\n");
}

// ---------------------------------------------------------------- against a plain search

// The depth-limited search as first described, kept here as the reference: it remembers
// nothing and follows every path, returning at depth 11.
struct Reference {
    const float* raw;
    uint32_t mask = 0xFFFFFFFFu;
    long calls = 0;
    static constexpr long kBudget = 2000000;

    // Input ids of each module (0 ends a list).
    static constexpr int kInputs[19][4] = {
        {}, {238}, {239}, {240, 241}, {},    {242, 243, 244},      {245, 246},   {248}, {253, 254}, {250}, {},
        {}, {257}, {256}, {},         {237}, {255, 339, 384, 385}, {2430, 2450}, {}};
    void reach(int module, unsigned depth) {
        const uint32_t own[19] = {0x1, 0x2,   0x4,    0x8,    0x10,   0x60,   0, 0x80, 0x100,  0x200,
                                  0,   0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0, 0,    0x40000};
        mask &= ~own[module];
        walk(module, depth);
    }
    void walk(int module, unsigned depth) {
        if (++calls > kBudget || depth > 10) return;
        for (int id : kInputs[module]) {
            if (id == 0) break;
            const int n = static_cast<int>(raw[id]);
            if (n >= 1 && n <= 3) reach(n - 1, depth + 1);
            if (n == 4 || n == 5) reach(4, depth + 1);
            if (n == 6) reach(3, depth + 1);
            if (n == 7 || n == 14 || n == 15 || n == 17 || n == 19) {
                reach(5, depth + 1);
                reach(6, depth + 1);
            }
            if (n == 8) reach(7, depth + 1);
            if (n == 9) reach(9, depth + 1);
            if (n == 10) reach(8, depth + 1);
            if (n == 11) reach(11, depth + 1);
            if (n == 12) reach(13, depth + 1);
            if (n == 13) reach(12, depth + 1);
            if (n == 16 || n == 20 || n == 21) reach(14, depth + 1);
            if (n == 18) reach(15, depth + 1);
            if (n == 23 || n == 26 || n == 27) reach(18, depth + 1);
            if (n == 24 || n == 25) {
                mask &= ~(1u << (n - 8));
                reach(17, depth + 1);
            }
            if (n >= 42 && n <= 47) reach((n - 42) / 2, depth + 1);
            if (n == 50) {
                reach(9, depth + 1);
                reach(12, depth + 1);
            }
        }
    }
};

TEST(ModuleGraphWalk, MarksWhatThePlainSearchMarks) {
    std::mt19937 random(20240611);
    // Sources that reach modules, and a few that reach nothing.
    const int choices[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 16, 18, 23, 24, 25, 30, 44, 50};
    float raw[4096] = {};
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        for (int id : kInputIds) raw[id] = 0.0f;
        // Sparse routings keep the plain search within its budget.
        for (int id : kInputIds) {
            if (random() % 3 == 0) raw[id] = static_cast<float>(choices[random() % std::size(choices)]);
        }
        Reference ref{raw};
        ref.walk(16, 0);
        if (ref.calls > Reference::kBudget) continue;
        ++compared;
        ASSERT_EQ(CModuleGraph::reachedMask(raw), ref.mask) << "round " << round;
    }
    EXPECT_GT(compared, 2500);
}

}  // namespace
