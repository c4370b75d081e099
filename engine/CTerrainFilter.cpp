/*
 * Turns two rows of a terrain table into targets for a bank of resonator and notch sections. For
 * each section the filter blends the two rows by the morph amount, snaps the frequency to a
 * multiple of the raster, scales it to an angle, limits the radius and hands both to the section
 * bank. The bank stores coefficients as targets and starts one glide after all sections are set,
 * while its section reader returns the current values rather than those targets.
 */
#include "engine/CTerrainFilter.h"

#include <cmath>

namespace {

using Entry = CTerrainFilter::Entry;
using Four = std::array<Entry, 4>;

constexpr float kPi = 3.14159265358979323846f;

// Four resonators of one gain and radius, all on.
constexpr Four resonators(float f0, float f1, float f2, float f3, float radius) {
    return {{{1, 1, f0, radius}, {1, 1, f1, radius}, {1, 1, f2, radius}, {1, 1, f3, radius}}};
}
constexpr Four notches(int active, float f0, float f1, float f2, float f3, float radius) {
    return {
        {{active, 1, f0, radius}, {active, 1, f1, radius}, {active, 1, f2, radius}, {active, 1, f3, radius}}};
}

// Resonator sets that several terrains share.
constexpr Four kResOff = {
    {{0, 1, 700, 0.99f}, {0, 1, 1220, 0.99f}, {0, 1, 2600, 0.99f}, {0, 0, 1200, 0.99f}}};
// The gain and radius of an inactive entry, such as the fourth here, do not enter the blend in
// setFilter; idle values stand in for them.
constexpr Four kResTriple = {
    {{1, 1, 700, 0.99f}, {1, 1, 1220, 0.99f}, {1, 1, 2600, 0.99f}, {0, 0, 1200, 0.99f}}};
constexpr Four kResSingle = {
    {{1, 1, 1000, 0.999f}, {0, 1, 1220, 0.99f}, {0, 1, 2600, 0.99f}, {0, 0, 1200, 0.99f}}};
constexpr Four kResOctaves = {
    {{1, 1, 250, 0.99f}, {1, 1, 500, 0.99f}, {1, 1, 1000, 0.99f}, {1, 0, 2000, 0.99f}}};

// Notch sets: off (radius 0 or 0.9), or on at two grids.
constexpr Four kNotchOff = notches(0, 1200, 2000, 3300, 4200, 0.0f);
constexpr Four kNotchOff9 = notches(0, 1200, 2000, 3300, 4200, 0.9f);
constexpr Four kNotchVowel = notches(1, 1200, 2000, 3300, 4200, 0.95f);

// Resonators must come first: setFilter tells the two kinds apart by index alone.
constexpr std::array<Entry, 8> terrain(const Four& res, const Four& notch) {
    return {res[0], res[1], res[2], res[3], notch[0], notch[1], notch[2], notch[3]};
}

constexpr std::array<std::array<Entry, 8>, CTerrainFilter::kTerrains> kTerrainTable = {{
    terrain(resonators(550, 1000, 2600, 3300, 0.9999f), kNotchOff),   // 0
    terrain(resonators(400, 1620, 2400, 3380, 0.9999f), kNotchOff),   // 1
    terrain(resonators(300, 1800, 2500, 3300, 0.9999f), kNotchOff),   // 2
    terrain(resonators(350, 680, 2350, 2750, 0.9999f), kNotchOff9),   // 3
    terrain(resonators(300, 600, 2400, 3300, 0.9999f), kNotchOff),    // 4
    terrain(kResOff, kNotchVowel),                                    // 5
    terrain(kResSingle, kNotchOff),                                   // 6
    terrain(kResOctaves, notches(1, 375, 750, 1500, 3000, 0.9f)),     // 7
    terrain(resonators(1000, 2000, 3000, 4000, 0.9999f), kNotchOff),  // 8
    terrain(kResOff, notches(1, 1000, 2000, 3000, 4000, 0.95f)),      // 9
    terrain(kResOff, notches(1, 400, 800, 1600, 3200, 0.95f)),        // 10
    terrain(kResTriple, kNotchOff),                                   // 11
    terrain(kResTriple, kNotchOff),                                   // 12
    terrain(kResTriple, kNotchOff),                                   // 13
    terrain(kResTriple, kNotchOff),                                   // 14
    terrain(kResOff, kNotchOff),                                      // 15
}};

int clampRow(int row) {
    return row < 0 ? 0 : (row >= CTerrainFilter::kTerrains ? CTerrainFilter::kTerrains - 1 : row);
}

}  // namespace

void CTerrainSections::setPole(int i, float gain, float angle, float radius) {
    const CIIR2Order::Coefficients t = CIIR2Order::poleCoefficients(angle, radius);
    setTarget(kRa1 + i, t.a1);
    setTarget(kRa2 + i, t.a2);
    setTarget(kRb2 + i, t.b2);
    setTarget(kRgain + i, CIIR2Order::poleGain(gain, radius));
}

// The index i counts across the whole bank, so the resonators are subtracted first. Coefficient
// pairs are interleaved: the second notch (n = 1) writes kNa + 2 and kNa + 3, and section() must
// read the same layout.
void CTerrainSections::setNotch(int i, float angle, float radius) {
    const int n = i - kResonators;
    const CIIR2Order::Coefficients t = CIIR2Order::notchCoefficients(angle, radius);
    setTarget(kNa + 2 * n, t.a1);
    setTarget(kNa + 2 * n + 1, t.a2);
    setTarget(kNb + 2 * n, t.b1);
    setTarget(kNb + 2 * n + 1, t.b2);
    setTarget(kNb0 + n, t.b0);
}

CTerrainSections::Section CTerrainSections::section(int i) const {
    const double* v = m_now.v;
    // A resonator has no stored b0 or b1, so they are fixed at 1 and 0; a notch has no stored gain
    // and gets 1.
    if (i < kResonators) return {v[kRa1 + i], v[kRa2 + i], 1.0, 0.0, v[kRb2 + i], v[kRgain + i]};
    const int n = i - kResonators;
    return {v[kNa + 2 * n], v[kNa + 2 * n + 1], v[kNb0 + n], v[kNb + 2 * n], v[kNb + 2 * n + 1], 1.0};
}

const std::array<std::array<CTerrainFilter::Entry, CTerrainFilter::kSections>, CTerrainFilter::kTerrains>
    CTerrainFilter::m_faFilterParam = kTerrainTable;

void CTerrainFilter::setFilter(float raster, float freqScale, int row1, int row2, float cut, float res,
                               float morph) {
    // Terrain rows come from the sound: anything outside the table is held to it.
    m_iRow1 = clampRow(row1);
    m_iRow2 = clampRow(row2);
    const float res2 = res * res;
    // Written so that a NaN morph fails the first comparison and becomes 0, the first row.
    const float m = morph > 0.0f ? (morph < 1.0f ? morph : 1.0f) : 0.0f;
    // Radii follow the cube, so they stay near the first row for longer: at m = 0.5 the second row
    // weighs only 0.125.
    const float m3 = m * m * m;

    for (int i = 0; i < kSections; ++i) {
        const bool resonator = i < kResonators;
        const Entry& e1 = m_faFilterParam[m_iRow1][i];
        const Entry& e2 = m_faFilterParam[m_iRow2][i];
        const float idleRadius = resonator ? 0.0f : 0.99f;
        float g, f, r;
        if (e1.active && e2.active) {
            // Rows 0 and 1 at m = 0.5 put the first resonator at 0.5 * 550 + 0.5 * 400 = 475.
            g = (1.0f - m) * e1.gain + m * e2.gain;
            f = (1.0f - m) * e1.frequency + m * e2.frequency;
            r = (1.0f - m3) * e1.radius + m3 * e2.radius;
        } else if (e1.active) {
            // With one active row the frequency stays put, while gain moves towards 1 and radius
            // towards the idle value as the morph approaches the inactive row.
            g = m + (1.0f - m) * e1.gain;
            f = e1.frequency;
            r = (1.0f - m3) * e1.radius + m3 * idleRadius;
        } else if (e2.active) {
            g = (1.0f - m) + m * e2.gain;
            f = e2.frequency;
            r = (1.0f - m3) * idleRadius + m3 * e2.radius;
        } else {
            // With both rows inactive a notch gets radius 1, which also keeps it out of the
            // resonance scaling below.
            g = 1.0f;
            f = 0.5f;
            r = resonator ? 0.0f : 1.0f;
        }

        // Snap to the note's harmonics. A raster that is not a positive frequency (no note
        // yet) would divide by zero: the section then keeps its own frequency.
        if (raster > 0.0f && std::isfinite(raster)) f = std::trunc(f / raster) * raster;
        m_fFrequency[i] = f;

        // The angle as a fraction of pi, held to 0.0001..1.
        float a = 2.0f * f * cut * freqScale;
        if (a > 1.0f) a = 1.0f;
        // The negated comparison also catches NaN, which a plain a < 0.0001f would let through.
        if (!(a >= 0.0001f)) a = 0.0001f;

        if (resonator) {
            r = res2 * r;
        } else if (r < 0.999f) {
            r = res2 * r;
            if (r > 0.99f) r = 0.99f;
            if (r < 0.8f) r = 0.8f;
        }
        if (!(r >= 0.0f)) r = 0.0f;
        // Resonators have no narrower limit than this one; it keeps the radius below 1 even when
        // res exceeds 1.
        if (r > 0.99999f) r = 0.99999f;

        // The two kinds take opposite angle directions: a = 0.25 becomes 0.75 pi for a resonator
        // but 0.25 pi for a notch.
        if (resonator)
            m_sections.setPole(i, g, kPi - a * kPi, r);
        else
            m_sections.setNotch(i, a * kPi, r);
    }
    // Comes after the loop so that all sections start gliding from a complete set of targets.
    m_sections.startGlide();
    m_bFresh = false;
}
