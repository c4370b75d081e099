// The terrain table, the morph and radius blend, and the snapping to the note's harmonics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/CIIR2Order.h"
#include "engine/CTerrainFilter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kScale = 1.0f / 44100.0f;

// Settles the sections' glides on their targets.
void settle(CTerrainFilter& f) {
    for (int i = 0; i < 40; ++i) f.tick(0.0f);
}

TEST(CTerrainFilter, TableHoldsTheTerrains) {
    const auto& t = CTerrainFilter::m_faFilterParam;
    struct Cell {
        int row, section, active;
        float gain, frequency, radius;
    } cells[] = {
        {0, 0, 1, 1, 550, 0.9999f}, {0, 4, 0, 1, 1200, 0.0f},    {1, 3, 1, 1, 3380, 0.9999f},
        {3, 1, 1, 1, 680, 0.9999f}, {3, 7, 0, 1, 4200, 0.9f},    {5, 3, 0, 0, 1200, 0.99f},
        {5, 5, 1, 1, 2000, 0.95f},  {6, 0, 1, 1, 1000, 0.999f},  {7, 3, 1, 0, 2000, 0.99f},
        {7, 4, 1, 1, 375, 0.9f},    {8, 3, 1, 1, 4000, 0.9999f}, {9, 0, 0, 1, 700, 0.99f},
        {9, 7, 1, 1, 4000, 0.95f},  {10, 4, 1, 1, 400, 0.95f},   {12, 2, 1, 1, 2600, 0.99f},
        {14, 3, 0, 0, 1200, 0.99f}, {15, 1, 0, 1, 1220, 0.99f},  {15, 6, 0, 1, 3300, 0.0f},
    };
    for (const Cell& c : cells) {
        const CTerrainFilter::Entry& e = t[c.row][c.section];
        EXPECT_EQ(e.active, c.active) << c.row << "/" << c.section;
        EXPECT_EQ(e.gain, c.gain) << c.row << "/" << c.section;
        EXPECT_EQ(e.frequency, c.frequency) << c.row << "/" << c.section;
        EXPECT_EQ(e.radius, c.radius) << c.row << "/" << c.section;
    }
}

TEST(CTerrainFilter, ResonatorTargetsFollowTheEntry) {
    CTerrainFilter f;
    EXPECT_TRUE(f.m_bFresh);
    f.setFilter(1.0f, kScale, 8, 8, 1.0f, 1.0f, 0.0f);
    EXPECT_FALSE(f.m_bFresh);
    settle(f);
    // Section 1 of terrain 8: 2000 Hz, radius 0.9999.
    const double a = 2.0 * 2000.0 * kScale;
    const double r = 0.9999f;
    EXPECT_NEAR(f.section(1).a1, 2.0 * r * std::cos(kPi - a * kPi), 1e-6);
    EXPECT_NEAR(f.section(1).a2, r * r, 1e-6);
    EXPECT_NEAR(f.section(1).gain, 1.0 - 0.98 * r * r, 1e-6);
    EXPECT_EQ(f.sectionFrequency(1), 2000.0f);
}

TEST(CTerrainFilter, EqualRowsDoNotDependOnTheMorph) {
    CTerrainFilter a, b;
    a.setFilter(110.0f, kScale, 7, 7, 0.8f, 0.9f, 0.0f);
    b.setFilter(110.0f, kScale, 7, 7, 0.8f, 0.9f, 0.73f);
    settle(a);
    settle(b);
    for (int i = 0; i < CTerrainFilter::kSections; ++i) {
        EXPECT_NEAR(a.section(i).a1, b.section(i).a1, 1e-6) << i;
        EXPECT_NEAR(a.section(i).a2, b.section(i).a2, 1e-6) << i;
        EXPECT_NEAR(a.section(i).b0, b.section(i).b0, 1e-6) << i;
    }
}

TEST(CTerrainFilter, RadiusBlendsWithTheCubeOfTheMorph) {
    // Terrain 6 has resonator 0 on (1000 Hz, 0.999); terrain 5 has it off: only E1 active.
    CTerrainFilter f;
    const float m = 0.5f;
    f.setFilter(1.0f, kScale, 6, 5, 1.0f, 1.0f, m);
    settle(f);
    const double r = (1.0 - m * m * m) * 0.999f;  // toward the idle radius 0 of a resonator
    EXPECT_NEAR(f.section(0).a2, r * r, 1e-6);
    // Gain m + (1 - m) g1 = 1.
    EXPECT_NEAR(f.section(0).gain, 1.0 - 0.98 * r * r, 1e-6);
    // Both active (terrains 11 and 7, section 0: 700 and 250 Hz): linear frequency blend.
    f.setFilter(1.0f, kScale, 11, 7, 1.0f, 1.0f, 0.25f);
    EXPECT_EQ(f.sectionFrequency(0), 587.0f);  // trunc(0.75 * 700 + 0.25 * 250)
}

TEST(CTerrainFilter, NotchRadiusIsScaledAndHeldToItsRange) {
    // Terrain 5's notches: radius 0.95. A resonance of 0.5 would make 0.2375; held at 0.8.
    CTerrainFilter f, g;
    f.setFilter(1.0f, kScale, 5, 5, 1.0f, 1.0f, 0.0f);
    g.setFilter(1.0f, kScale, 5, 5, 1.0f, 0.5f, 0.0f);
    settle(f);
    settle(g);
    auto expectedA2 = [](double angle, double r) {
        const double t = std::tan(angle * kPi / 2.0 * (1.0 - r));
        return (1.0 - t) / (1.0 + t);
    };
    const double angle = 2.0 * 1200.0 * kScale * kPi;
    EXPECT_NEAR(f.section(4).a2, expectedA2(angle, 0.95f), 1e-6);
    EXPECT_NEAR(g.section(4).a2, expectedA2(angle, 0.8f), 1e-6);
}

TEST(CTerrainFilter, FrequenciesSnapToTheRaster) {
    CTerrainFilter f;
    f.setFilter(300.0f, kScale, 0, 0, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(f.sectionFrequency(0), 300.0f);   // 550
    EXPECT_EQ(f.sectionFrequency(1), 900.0f);   // 1000
    EXPECT_EQ(f.sectionFrequency(2), 2400.0f);  // 2600
    // A raster above a section's frequency takes it to 0, which the angle holds at 0.0001.
    f.setFilter(600.0f, kScale, 0, 0, 1.0f, 1.0f, 0.0f);
    settle(f);
    EXPECT_EQ(f.sectionFrequency(0), 0.0f);
    const double r = 0.9999f;
    EXPECT_NEAR(f.section(0).a1, 2.0 * r * std::cos(kPi - 0.0001 * kPi), 1e-6);
}

// No note yet (raster 0) divided by zero and gave NaN coefficients: the frequencies stay.
TEST(CTerrainFilter, ZeroRasterKeepsTheFrequencies) {
    CTerrainFilter f;
    f.setFilter(0.0f, kScale, 0, 0, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(f.sectionFrequency(0), 550.0f);
    settle(f);
    for (int i = 0; i < CTerrainFilter::kSections; ++i) EXPECT_TRUE(std::isfinite(f.section(i).a1)) << i;
    EXPECT_TRUE(std::isfinite(f.tick(1.0f)));
}

TEST(CTerrainFilter, RowsOutsideTheTableAreHeldToIt) {
    CTerrainFilter f;
    f.setFilter(1.0f, kScale, -3, 99, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(f.m_iRow1, 0);
    EXPECT_EQ(f.m_iRow2, 15);
}

TEST(CTerrainFilter, OutputIsHighPassedAndBounded) {
    CTerrainFilter f;
    double peak = 0.0, sum = 0.0;
    int n = 0;
    for (int block = 0; block < 1400; ++block) {
        f.setFilter(110.0f, kScale, 2, 9, 1.0f, 0.98f, 0.4f);  // once per block, as the synth does
        for (int k = 0; k < 32; ++k, ++n) {
            const float y = f.tick(static_cast<float>(std::sin(2.0 * kPi * 110.0 * n / 44100.0)) + 0.5f);
            peak = std::fmax(peak, std::fabs(y));
            if (block >= 1000) sum += y;
        }
    }
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 100.0);
    EXPECT_NEAR(sum / (400.0 * 32.0), 0.0, 0.01);  // the input's DC offset is removed
}

// The lane form against eight lone sections run the plain way, bit for bit.
class ScalarSections {
  public:
    void setPole(int i, float gain, float angle, float radius) { m_s[i].setPole(gain, angle, radius); }
    void setNotch(int i, float angle, float radius) { m_s[i].setNotch(0.0f, angle, radius); }
    float tick(float x) {
        float y = 0.0f;
        for (int i = 0; i < 4; ++i) y += m_s[i].tick(x);
        for (int i = 4; i < 8; ++i) y = m_s[i].tick(y);
        return y;
    }
    const CIIR2Order& section(int i) const { return m_s[i]; }

  private:
    CIIR2Order m_s[8];
};

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A section's coefficients as bits, to compare them signs of zeros included.
std::vector<uint64_t> bitsOf(std::initializer_list<double> values) {
    std::vector<uint64_t> bits;
    for (double v : values) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
    }
    return bits;
}

TEST(CTerrainSections, LanesMatchLoneSectionsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        const char* name;
        std::vector<float> input;  // repeated to fill the run
        float radius;              // of the resonators; notches below 0.999 are on
        float notchRadius;
    } cases[] = {
        {"signed zeros", {0.0f, -0.0f, -0.0f, 0.0f}, 0.9999f, 0.9f},
        {"denormals", {denormal, -3 * denormal, 1e-39f, -1e-40f}, 0.99f, 0.95f},
        {"huge", {3e38f, -3e38f, 1e30f, -2e37f}, 0.999f, 0.8f},
        {"infinities and NaN", {1.0f, inf, 0.5f, -inf, nan, 0.25f}, 0.99f, 0.9f},
        {"music-like", {0.3f, -0.7f, 0.1f, 0.9f, -0.2f, -0.5f, 0.05f}, 0.99999f, 0.999f},
        {"resonators off", {0.5f, -0.25f, 1.0f}, 0.0f, 0.85f},
    };
    for (const Case& c : cases) {
        CTerrainSections lanes;
        ScalarSections plain;
        int n = 0;
        // Settings change every 20 samples, so glides are also restarted halfway.
        for (int block = 0; block < 12; ++block) {
            for (int i = 0; i < 4; ++i) {
                const float angle = 0.3f + 0.4f * i + 0.05f * block;
                const float gain = 0.5f + 0.25f * ((block + i) % 3);
                lanes.setPole(i, gain, angle, c.radius);
                plain.setPole(i, gain, angle, c.radius);
            }
            for (int i = 4; i < 8; ++i) {
                const float angle = 0.2f * i - 0.03f * block;
                const float radius = (block + i) % 4 == 0 ? 0.999f : c.notchRadius;
                lanes.setNotch(i, angle, radius);
                plain.setNotch(i, angle, radius);
            }
            lanes.startGlide();
            const int samples = block % 3 == 2 ? 45 : 20;  // some glides run to their end
            for (int k = 0; k < samples; ++k, ++n) {
                const float x = c.input[n % c.input.size()];
                const float want = plain.tick(x);
                const float got = lanes.tick(x);
                // Which NaN a sum passes on depends on the operand order the compiler picks
                // (an optimised and a debug build differ): any NaN matches any NaN.
                if (std::isnan(want)) {
                    ASSERT_TRUE(std::isnan(got)) << c.name << " at sample " << n;
                } else {
                    ASSERT_EQ(bitsOf(got), bitsOf(want)) << c.name << " at sample " << n;
                }
            }
        }
    }
}

// Settings held from block to block, as most sounds hold them: each block restarts a glide by
// zero steps, which the lane form leaves out. Radius 0 gives the resonators coefficients of
// -0, which a zero step would turn into +0 in the plain form, and the signed-zero input shows
// that sign in the coefficients until the glide lands.
TEST(CTerrainSections, HeldSettingsMatchLoneSectionsBitForBit) {
    struct Case {
        const char* name;
        float radius, notchRadius;
    } cases[] = {
        {"resonators off", 0.0f, 0.9f}, {"ringing", 0.99f, 0.95f}, {"notches transparent", 0.9f, 0.999f}};
    const float input[] = {0.0f, -0.0f, 0.5f, -0.0f, 0.0f, 0.0f, -0.25f, -0.0f, 1e-40f, 0.0f, -0.0f};
    for (const Case& c : cases) {
        CTerrainSections lanes;
        ScalarSections plain;
        int n = 0;
        for (int block = 0; block < 10; ++block) {
            // The setting changes once, at block 5, and is held before and after.
            const float shift = block < 5 ? 0.0f : 0.1f;
            for (int i = 0; i < 4; ++i) {
                lanes.setPole(i, 0.75f, 0.3f + 0.4f * i + shift, c.radius);
                plain.setPole(i, 0.75f, 0.3f + 0.4f * i + shift, c.radius);
            }
            for (int i = 4; i < 8; ++i) {
                lanes.setNotch(i, 0.2f * i - shift, c.notchRadius);
                plain.setNotch(i, 0.2f * i - shift, c.notchRadius);
            }
            lanes.startGlide();
            for (int k = 0; k < 32; ++k, ++n) {
                const float x = input[n % std::size(input)];
                ASSERT_EQ(bitsOf(lanes.tick(x)), bitsOf(plain.tick(x))) << c.name << " at sample " << n;
                for (int i = 0; i < 8; ++i) {
                    const CTerrainSections::Section l = lanes.section(i);
                    const CIIR2Order& p = plain.section(i);
                    ASSERT_EQ(bitsOf({l.a1, l.a2, l.b0, l.b1, l.b2, l.gain}),
                              bitsOf({p.a1, p.a2, p.b0, p.b1, p.b2, p.gain}))
                        << c.name << " at sample " << n << ", section " << i;
                }
            }
        }
    }
}

// Notches that are switched off pass a normal input straight through once their states have
// run out to +0. With the resonators off (each passing the input as it is) the notches see the
// edge values, while they are on, while their states run out after being switched off, and
// after they are switched on again; a huge input overflows the resonators' sum to an infinity
// that reaches the notches alone.
TEST(CTerrainSections, OffNotchesMatchLoneSectionsBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float tiny = std::numeric_limits<float>::min();
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::vector<float> input;  // repeated to fill the run
        bool late;                 // the values stick for good: they start once the notches idle
    } cases[] = {
        {"signed zeros among values", {0.5f, -0.0f, 0.0f, -0.25f, -0.0f, -0.0f, 0.75f, 0.0f}, false},
        {"denormals and the smallest normals", {denormal, -tiny, 1e-39f, tiny, -3 * denormal, 0.125f}, false},
        {"huge", {0.5f, 3e37f, -1e30f, huge, -huge}, true},
        {"NaN", {0.5f, -0.25f, nan}, true},
    };
    for (const Case& c : cases) {
        CTerrainSections lanes;
        ScalarSections plain;
        int n = 0;
        for (int block = 0; block < 12; ++block) {
            const bool on = block < 3 || block >= 9;
            for (int i = 0; i < 4; ++i) {
                lanes.setPole(i, 1.0f, 0.5f, 0.0f);
                plain.setPole(i, 1.0f, 0.5f, 0.0f);
            }
            for (int i = 4; i < 8; ++i) {
                const float radius = on ? 0.9f : 0.999f;
                lanes.setNotch(i, 0.2f * i, radius);
                plain.setNotch(i, 0.2f * i, radius);
            }
            lanes.startGlide();
            for (int k = 0; k < 32; ++k, ++n) {
                const float x = c.late && block < 6 ? 0.5f - 0.01f * k : c.input[n % c.input.size()];
                const float want = plain.tick(x);
                const float got = lanes.tick(x);
                if (std::isnan(want)) {
                    ASSERT_TRUE(std::isnan(got)) << c.name << " at sample " << n;
                } else {
                    ASSERT_EQ(bitsOf(got), bitsOf(want)) << c.name << " at sample " << n;
                }
            }
        }
    }
}

}  // namespace
