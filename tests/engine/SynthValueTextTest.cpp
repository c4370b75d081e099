// The synth's value-text routines and name lists: byte-exact printf results.
#include <gtest/gtest.h>

#include <string>

#include "engine/CEngineMORV.h"
#include "engine/NoteNames.h"

namespace {

using M = CEngineMORV;

// The buffer starts with a marker text, so a call that writes nothing can be told from one that
// writes a result. Returning std::string copies the characters before the local buffer dies and
// lets EXPECT_EQ compare contents instead of pointers.
std::string printValue(float v, M::ValueUnit unit) {
    char buf[CIModule::kTextSize] = "untouched";
    M::_PrintValue(v, unit, buf);
    return buf;
}

TEST(SynthValueText, PrintValueByUnitAndMagnitude) {
    struct Case {
        float v;
        M::ValueUnit unit;
        const char* text;
    };
    // Decimals follow the magnitude: 123.4 keeps one, 12.34 two, 0.5 three and 0.05 four, and a
    // sign does not change that (-0.5 prints like 0.5). Frequencies in the thousands are divided
    // down to kHz and held at 20 kHz, so 25000 prints as 20.00. Short times switch to
    // milliseconds: 0.05 becomes 50.0 ms while 0.25 stays in seconds.
    const Case cases[] = {
        {12345.0f, M::kUnitPlain, "12345"},
        {1234.0f, M::kUnitPlain, "1234"},
        {123.4f, M::kUnitPlain, "123.4"},
        {12.34f, M::kUnitPlain, "12.34"},
        {0.5f, M::kUnitPlain, "0.500"},
        {0.05f, M::kUnitPlain, "0.0500"},
        {-0.5f, M::kUnitPlain, "-0.500"},
        {12.34f, M::kUnitPercent, "12.34 %"},
        {0.05f, M::kUnitPercent, "0.0500 %"},
        {1234.0f, M::kUnitFrequency, " 1.23 kHz"},
        {25000.0f, M::kUnitFrequency, "20.00 kHz"},
        {440.0f, M::kUnitFrequency, "440.0 Hz"},
        {20.0f, M::kUnitFrequency, "20.00 Hz"},
        {5.0f, M::kUnitFrequency, "5.000 Hz"},
        {-3.0f, M::kUnitLevel, " -3.0 dB"},
        {250.0f, M::kUnitTime, "250 s"},
        {12.5f, M::kUnitTime, "12.5 s"},
        {1.5f, M::kUnitTime, "1.50 s"},
        {0.25f, M::kUnitTime, "0.250 s"},
        {0.05f, M::kUnitTime, "50.0 ms"},
    };
    for (const Case& c : cases) EXPECT_EQ(printValue(c.v, c.unit), c.text) << c.v << " unit " << c.unit;
    EXPECT_EQ(printValue(1.0f, static_cast<M::ValueUnit>(9)), "untouched");  // unknown unit
}

// The control runs from 0 to 100 with its centre at 50, and the expected cents follow a signed
// square: 700 * d * |d| with d = (c - 50) / 50. For 40, d is -0.2 and the result -28; for 48, d is
// -0.04 and the result -1.12, which gives fine steps near the centre.
TEST(SynthValueText, FineTuneText) {
    struct Case {
        float c;
        const char* text;
    };
    for (const Case& c : {Case{0.0f, " -700 cnt"}, Case{50.0f, "+0.00 cnt"}, Case{100.0f, " +700 cnt"},
                          Case{25.0f, " -175 cnt"}, Case{40.0f, "-28.0 cnt"}, Case{48.0f, "-1.12 cnt"}}) {
        char buf[CIModule::kTextSize];
        M::_FineTuneText(c.c, buf);
        EXPECT_STREQ(buf, c.text) << c.c;
    }
}

// Ticks count 96 to a quarter note. A "t" name lasts two thirds of the plain length (1/32 is 12,
// 1/32t is 8) and a "-" name one and a half times (18). Inputs outside the table fall back to 1/16
// with 24 ticks.
TEST(SynthValueText, PPQTimeNamesAndTicks) {
    struct Case {
        float x;
        int ticks;
        const char* name;
    };
    const Case cases[] = {
        {0.0f, 8, "1/32t  "},     {1.0f, 12, "1/32   "},   {2.0f, 18, "1/32-  "},
        {4.0f, 24, "1/16   "},    {9.6f, 96, "1/4    "},  // int(x + 0.4)
        {10.0f, 96, "1/4    "},   {11.0f, 144, "1/4-   "}, {15.0f, 256, "1/1t   "},
        {23.0f, 2304, "4/1-   "}, {30.0f, 24, "1/16   "},  // outside the table
        {-5.0f, 24, "1/16   "},
    };
    for (const Case& c : cases) {
        char buf[CIModule::kTextSize];
        EXPECT_EQ(M::_PPQTime(c.x, buf), c.ticks) << c.x;
        EXPECT_STREQ(buf, c.name) << c.x;
        // The text buffer is optional: with null the routine must skip the name and still return
        // the same ticks.
        EXPECT_EQ(M::_PPQTime(c.x, nullptr), c.ticks) << c.x;
    }
}

std::string oscWave(unsigned n) {
    char buf[CIModule::kTextSize];
    M::_OSCWaveText(n, buf);
    return buf;
}

TEST(SynthValueText, OscillatorWaveNames) {
    struct Case {
        unsigned n;
        const char* name;
    };
    // The cases sit on the edges of each numbered family, where an offset error would show:
    // RESOPULSE is n - 30, so 31 gives 1 and 42 gives 12. The last value exceeds INT_MAX and would
    // turn negative if it were narrowed to a signed index.
    const Case cases[] = {{0, "SAWTOOTH"},     {4, "SINE"},       {5, "FORMANT 1"},    {16, "FORMANT 12"},
                          {17, "VOCSOURCE"},   {18, "VOCFILTER"}, {19, "VOCAL A"},     {23, "VOCAL U"},
                          {24, "ADD 3"},       {30, "NO PRIME"},  {31, "RESOPULSE 1"}, {42, "RESOPULSE 12"},
                          {43, "SLOPE 1"},     {54, "SLOPE 12"},  {55, "NEGSLOPE 1"},  {63, "NEGSLOPE 9"},
                          {64, "CUSTOM WAVE"}, {65, "n/a"},       {4000000000u, "n/a"}};
    for (const Case& c : cases) EXPECT_EQ(oscWave(c.n), c.name) << c.n;
}

TEST(SynthValueText, LfoAndFilterNameLists) {
    char buf[CIModule::kTextSize];
    const char* waves[] = {"Sine", "Triangle", "Square", "RampUp", "RampDown", "S&H", "Random", "n/a"};
    // The loop runs one past the last name, and since the buffer is reused, the fallback must
    // overwrite the name left by the previous pass.
    for (unsigned n = 0; n < 8; ++n) {
        M::_LFOWaveText(n, buf);
        EXPECT_STREQ(buf, waves[n]);
    }
    const char* syncs[] = {"Sync'd", "Tempo", "Random", "Keysync", "MIDI R", "n/a"};
    for (unsigned n = 0; n < 6; ++n) {
        M::_LFOSyncText(n, buf);
        EXPECT_STREQ(buf, syncs[n]);
    }
    const char* filters[] = {"24dB LP I", "24dB HP",    "12dB BP", "12dB BS", "12dB LP",
                             "12dB HP",   "24dB LP II", "18dB LP", "6dB HP",  ""};
    // These lookups return a pointer and take a signed index, so values below 0 need checking as
    // well as those past the end.
    for (int n = 0; n < 10; ++n) EXPECT_STREQ(M::filterTypeName(n), filters[n]) << n;
    EXPECT_STREQ(M::filterTypeName(-1), "");
    EXPECT_STREQ(M::formantTypeName(0), "Peak filter");
    EXPECT_STREQ(M::formantTypeName(1), "Notch filter");
    EXPECT_STREQ(M::formantTypeName(2), "");
    const char* terrains[] = {"Vocal A", "Vocal E", "Vocal I", "Vocal O", "Vocal U",  "Notches",
                              "Peaks",   "Octave",  "Comb I",  "Comb II", "OctNotch", "n/a"};
    for (int n = 0; n < 12; ++n) EXPECT_STREQ(M::terrainTypeName(n), terrains[n]) << n;
}

// The octave is n / 12 - 1 and the name comes from n % 12: 69 is 5 * 12 + 9, hence A in octave 4.
TEST(SynthValueText, NoteNames) {
    EXPECT_STREQ(morv::noteName(0), "C-1");
    EXPECT_STREQ(morv::noteName(1), "C#-1");
    EXPECT_STREQ(morv::noteName(48), "C3");  // as the on-screen keyboard labels it
    EXPECT_STREQ(morv::noteName(69), "A4");
    EXPECT_STREQ(morv::noteName(127), "G9");
    EXPECT_STREQ(morv::noteName(128), "");
    EXPECT_STREQ(morv::noteName(-1), "");
}

}  // namespace
