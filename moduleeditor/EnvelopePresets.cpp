#include "moduleeditor/EnvelopePresets.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace {

using Content = EnvelopeRecord::Content;

// A preset written out point by point.
struct PointRow {
    int number;
    const char* title;
    int fix, points, sync, loop, end;
    float loopSlope;
    std::initializer_list<float> times, levels, slopes;
};

const PointRow kPointRows[] = {
    {0, "AD", 0, 3, 0, 2, 1, 0.0f, {0, 0.022409f, 2.06348f}, {0, 1, 0}, {0, -0.342466f, -0.72973f}},
    {1, "ADR", 0, 4, 0, 2, 2, 0.0f, {0, 0.022409f, 0.955316f, 4.08134f}, {0, 1, 0, 0},
     {0, -0.342466f, -0.588235f, -0.72973f}},
    {2, "ADSR", 0, 4, 0, 1, 2, 0.0f, {0, 0.152851f, 1.26102f, 3.20986f}, {0, 1, 0.0958904f, 0},
     {0, -0.643836f, -0.727273f, -0.72973f}},
    {3, "AD1D2R", 0, 5, 0, 3, 3, 0.0f, {0, 0.022409f, 0.91423f, 12.0792f, 15.2053f}, {0, 1, 0.123288f, 0, 0},
     {0, -0.342466f, -0.563636f, -0.588235f, -0.72973f}},
    {5, "Loop", 0, 9, 0, 1, 7, -0.589041f,
     {0, 0.0165259f, 0.0853836f, 0.107418f, 0.156996f, 0.195556f, 0.239625f, 0.271416f, 0.845526f},
     {0, 1, 0, 1, 0, 1, 0, 1, 0},
     {0, -0.424658f, -0.479452f, -0.561644f, -0.369863f, 0.342466f, -0.39726f, -0.617647f, -0.72973f}},
};

// A rhythmic gate: on every step of the pattern that holds a digit, the level drops to 0 and
// jumps at once to digit / 9, then decays until the next step. One character is one grid
// unit; '.' is a unit without a new gate. The envelope loops from its end point back into
// its second gate. With `fade`, a fall to 0 one unit after the last gate is the end point;
// without, the last gate is. A release point follows.
struct GateRow {
    int number;
    const char* title;
    int sync;
    float loopSlope;
    float unit;  // a sixteenth (0.125) or an eighth (0.25)
    const char* pattern;
    bool fade;
};

constexpr float kRise = 0.0f;          // a jump up is a straight segment of no length
constexpr float kDecay = -0.506849f;   // the fall of a gate
constexpr float kRelease = -0.72973f;  // the last fall, as the release of the other presets

const GateRow kGateRows[] = {
    {51, "R1", 1, 0.0f, 0.125f, "9595959595959595", true},
    {52, "R2", 0, 0.0f, 0.125f, "9797979797979797", true},
    {53, "R3", 1, 0.0f, 0.125f, "9339933993399339", true},
    {54, "R4", 0, 0.0f, 0.25f, "9...9...9...9...9", false},
    {55, "R5", 1, -0.305556f, 0.25f, "9.7.9.7.9.7.9.7.9", true},
    {56, "R6", 1, 0.0f, 0.25f, "9595959595959595", true},
    {57, "R7", 1, 0.0f, 0.125f, "9357935793579357", true},
    {58, "R8", 1, 0.0f, 0.125f, "9..9..9...9...9", false},
    {59, "R9", 1, 0.0f, 0.125f, "9797979799999999", true},
    {60, "R10", 1, 0.0f, 0.125f, "9559559559559595", true},
};

void addPoint(Content& c, float t, float level, float slope) {
    const std::size_t k = std::size_t(c.segments);
    if (k >= c.times.size()) return;
    c.times[k] = t;
    c.levels[k] = level;
    c.slopes[k] = slope;
    ++c.segments;
}

Content fromPoints(const PointRow& row) {
    Content c;
    c.fix = row.fix;
    c.sync = row.sync;
    c.loop = row.loop;
    c.end = row.end;
    c.loopSlope = row.loopSlope;
    auto t = row.times.begin(), v = row.levels.begin(), s = row.slopes.begin();
    for (; t != row.times.end() && v != row.levels.end() && s != row.slopes.end(); ++t, ++v, ++s)
        addPoint(c, *t, *v, *s);
    return c;
}

Content fromGates(const GateRow& row) {
    Content c;
    c.sync = row.sync;
    c.loopSlope = row.loopSlope;
    float last = 0.0f;
    for (int unit = 0; row.pattern[unit] != '\0'; ++unit) {
        const char step = row.pattern[unit];
        if (step < '1' || step > '9') continue;
        last = float(unit) * row.unit;
        addPoint(c, last, 0.0f, c.segments == 0 ? 0.0f : kDecay);
        addPoint(c, last, float(step - '0') / 9.0f, kRise);
    }
    if (row.fade) {
        last += row.unit;
        addPoint(c, last, 0.0f, kDecay);
    }
    addPoint(c, last + row.unit, 0.0f, kRelease);
    c.loop = 1;
    c.end = c.segments - 2;
    return c;
}

// Sixteen sixteenth-note gates of full height, looping over one bar: pairs of points on
// every sixteenth from 0 to 2, then a release.
Content sixteenths() {
    constexpr float kSixteenth = 0.125f;
    Content c;
    c.sync = 1;
    c.loop = 1;
    c.end = 33;
    c.loopSlope = -0.424657f;
    for (int step = 0; step <= 16; ++step) {
        const float t = float(step) * kSixteenth;
        addPoint(c, t, 0.0f, step == 0 ? 0.0f : (c.segments == 18 ? -0.509452f : kDecay));
        addPoint(c, t, 1.0f, step == 0 ? -0.643836f : kRise);
    }
    addPoint(c, 17 * kSixteenth, 0.0f, kDecay);
    return c;
}

std::vector<sEnvelopePreset> makePresets() {
    std::vector<sEnvelopePreset> presets;
    for (const PointRow& row : kPointRows) presets.push_back({row.number, row.title, fromPoints(row)});
    presets.push_back({4, "16th", sixteenths()});
    for (const GateRow& row : kGateRows) presets.push_back({row.number, row.title, fromGates(row)});
    return presets;
}

}  // namespace

const sEnvelopePreset* envelopePreset(int number) {
    static const std::vector<sEnvelopePreset> presets = makePresets();
    for (const sEnvelopePreset& preset : presets)
        if (preset.number == number) return &preset;
    return nullptr;
}

sEnvelopeClipboard& envelopeClipboard() {
    static sEnvelopeClipboard clipboard;
    return clipboard;
}
