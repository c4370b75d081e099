// The synth chunk "SYNT": its byte layout, the version gates of older chunks, round trips of
// every stored value, and what a damaged chunk may and may not reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "LegacyFixtures.h"
#include "engine/SynthChunk.h"
#include "engine/iEngine.h"
#include "library/CUFile.h"
#include "platform/core/MainQueue.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Offsets of a version-302 chunk, from its tag.
constexpr size_t kMatrixAt = 880, kPath0At = 2128, kEnvelopeHeadersAt = 2664, kEnvelopeTablesAt = 2776,
                 kSpectraAt = 5848, kCustomWavesAt = 6872, kSpectralIntsAt = 8472, kShaperAt = 8500;
// Entry n (1-based) of the value list: behind tag and version, with seven reserved floats
// after entry 1.
constexpr size_t entryAt(int n) {
    return 8 + 4 * (n - 1) + (n > 1 ? 28 : 0);
}

template <typename T>
T at(const std::string& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}
// The first offset where two byte strings differ (their common length when one is a
// prefix of the other), for messages that stay readable.
size_t firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

template <typename T>
void put(std::string& bytes, size_t offset, T v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

class SynthChunkTest : public ::testing::Test {
  protected:
    void SetUp() override { engine->m_MORV.newInstrument(); }
    void TearDown() override {
        engine.reset();
        morv::MainQueue::shared().clear();
    }
    CEngineMORV& synth() { return engine->m_MORV; }
    sPart& edited() { return synth().p[synth().rrprog + synth().currentTimbre]; }

    std::string save() {
        std::string bytes(16384, '\0');
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(synth().saveMORV(0, &f), 1);
        bytes.resize(f.position());
        return bytes;
    }
    int load(std::string bytes, int outer = 302) {
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        return synth().loadMORV(0, &f, outer);
    }

    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

// "SYNT", a version and a body of zeros as long as the chunk of that version is.
std::string zeroChunk(int version, unsigned bodyBytes) {
    std::string bytes(8 + bodyBytes, '\0');
    std::memcpy(bytes.data(), "SYNT", 4);
    put<int32_t>(bytes, 4, version);
    return bytes;
}

TEST_F(SynthChunkTest, Version302LayoutPutsEveryRowAtItsOffset) {
    CEngineMORV& s = synth();
    s.setValue(345, 3.0f);     // entry 1, int
    s.setValue(148, 0.123f);   // entry 2
    s.setValue(152, 2.0f);     // entry 6, int
    s.setValue(64, 0.375f);    // entry 142
    s.setValue(361, 0.625f);   // entry 143
    s.setValue(2400, 0.875f);  // entry 172
    s.setValue(2449, 1.0f);    // entry 211, int
    s.setMXValue(2507, 0.75f, 12, 34);
    engine->wavetablePath[0][0] = "Analog/first.wav";
    engine->wavetablePath[1][0] = "Digital/second.wav";
    s.wavetable[1][0].antialias = false;
    s.wavetable[1][0].interpolate = true;
    s.wavetable[1][0].quval = 0.5f;
    edited().cENV2_SEGMENTS = 7;
    edited().cENV3_LEVEL[5] = 0.25f;
    edited().cAFSPARAM_B[3] = 0.5f;
    edited().cOSC808_CUSTOM_A[2] = 0.125f;
    edited().cOSC808_PRASTER = 9;
    edited().cSHAPE_CUSTOM[79] = 0.0625f;

    const std::string b = save();
    ASSERT_EQ(b.size(), morv::kSynthChunkBytes);
    EXPECT_EQ(b.substr(0, 4), "SYNT");
    EXPECT_EQ(at<int32_t>(b, 4), 302);
    EXPECT_EQ(at<int32_t>(b, entryAt(1)), 3);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(at<float>(b, 12 + 4 * i), 0.0f);
    EXPECT_EQ(at<float>(b, entryAt(2)), 0.123f);
    EXPECT_EQ(at<int32_t>(b, entryAt(6)), 2);
    EXPECT_EQ(at<float>(b, entryAt(142)), 0.375f);
    EXPECT_EQ(at<float>(b, entryAt(143)), 0.625f);
    EXPECT_EQ(at<float>(b, entryAt(172)), 0.875f);
    EXPECT_EQ(at<int32_t>(b, entryAt(211)), 1);
    EXPECT_EQ(entryAt(212), kMatrixAt);

    EXPECT_EQ(at<float>(b, kMatrixAt + 7 * 12), 0.75f);
    EXPECT_EQ(at<int32_t>(b, kMatrixAt + 7 * 12 + 4), 12);
    EXPECT_EQ(at<int32_t>(b, kMatrixAt + 7 * 12 + 8), 34);

    EXPECT_EQ(std::string(b.data() + kPath0At), "Analog/first.wav");
    EXPECT_EQ(b[kPath0At + 255], '\0');
    const size_t row1 = kPath0At + 268;
    EXPECT_EQ(std::string(b.data() + row1), "Digital/second.wav");
    EXPECT_EQ(at<int32_t>(b, row1 + 256), 0);
    EXPECT_EQ(at<int32_t>(b, row1 + 260), 1);
    EXPECT_EQ(at<float>(b, row1 + 264), 0.5f);

    // Envelope n's header: free, fix, segments, sync, loop, end, loop slope.
    EXPECT_EQ(at<int32_t>(b, kEnvelopeHeadersAt + 28 * 1 + 8), 7);
    // Tables: for each point k, time, level and slope of envelopes 1 to 4.
    EXPECT_EQ(at<float>(b, kEnvelopeTablesAt + (5 * 12 + 2 * 3 + 1) * 4), 0.25f);
    EXPECT_EQ(at<float>(b, kSpectraAt + (3 * 2 + 1) * 4), 0.5f);
    EXPECT_EQ(at<float>(b, kCustomWavesAt + (2 * 5 + 3) * 4), 0.125f);
    EXPECT_EQ(at<int32_t>(b, kSpectralIntsAt + 3 * 4), 9);
    EXPECT_EQ(at<float>(b, kShaperAt + 79 * 4), 0.0625f);
}

TEST_F(SynthChunkTest, BodySizesFollowTheVersionGates) {
    struct Case {
        int version, outer;
        unsigned bytes;
    };
    // Counted from the layout: values (with 7 reserved floats from 202 on), matrix slots,
    // wavetable rows of 268 bytes and the 6156 bytes of envelopes, spectra, waves and shaper.
    const Case cases[] = {
        {302, 302, 8812},
        {302, 301, (211 - 8 + 7) * 4 + 104 * 12 + 2 * 268 + 6156},
        {301, 302, 8812},
        {300, 302, (211 - 1 - 8 - 11 + 7) * 4 + 98 * 12 + 268 + 6156},
        {201, 302, (211 - 1 - 2 - 40) * 4 + 92 * 12 + 6156},
        {200, 302, (211 - 5 - 2 - 40) * 4 + 92 * 12 + 6156},
    };
    for (const Case& c : cases)
        EXPECT_EQ(morv::synthChunkBodyBytes(c.version, c.outer), c.bytes) << c.version << " in " << c.outer;
}

TEST_F(SynthChunkTest, EveryStoredValueSurvivesAndTheSecondSaveIsIdentical) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    CEngineMORV& s = synth();
    for (const morv::SynthChunkEntry& e : morv::kSynthChunkList)
        s.setValue(e.id, e.isInt ? static_cast<float>(random() % 4) : unit(random));
    for (int i = 0; i < 104; ++i) s.setMXValue(2500 + i, unit(random), random() % 40, s.getValue(2900 + i));
    sPart& part = edited();
    for (float* row :
         {part.cENV1_LEVEL, part.cENV4_SLOPE, part.cAFSPARAM_A, part.cOSC2_CUSTOM, part.cSHAPE_CUSTOM})
        for (int k = 0; k < 64; ++k) row[k] = unit(random);
    part.cENV_SEGMENTS = 12;
    part.cENV_END = 5.0f;
    part.cENV_LOOP = 2.0f;
    engine->wavetablePath[1][0] = "User/pad.wav";

    const std::string first = save();
    auto other = std::make_unique<CEngine>();
    other->m_MORV.newInstrument();
    {
        std::string bytes = first;
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_EQ(other->m_MORV.loadMORV(0, &f, 302), 1);
    }
    for (const morv::SynthChunkEntry& e : morv::kSynthChunkList) {
        // Id 343 is set on every load and never stored: no entry of the list.
        EXPECT_EQ(other->m_MORV.getValue(e.id), s.getValue(e.id)) << "id " << e.id;
    }
    const sPart& loaded = other->m_MORV.p[0];
    EXPECT_EQ(std::memcmp(loaded.cENV1_LEVEL, part.cENV1_LEVEL, sizeof part.cENV1_LEVEL), 0);
    EXPECT_EQ(std::memcmp(loaded.cSHAPE_CUSTOM, part.cSHAPE_CUSTOM, sizeof part.cSHAPE_CUSTOM), 0);
    EXPECT_EQ(loaded.cENV_SEGMENTS, 12);
    EXPECT_EQ(other->wavetablePath[1][0], "User/pad.wav");

    std::string second(16384, '\0');
    CUFile f;
    f.setMemory(second.data(), static_cast<unsigned>(second.size()));
    other->m_MORV.saveMORV(0, &f);
    second.resize(f.position());
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(firstDifference(second, first), first.size());
}

// A full envelope of 64 points whose loop or end the editor put on its last breakpoint (it
// moves them up with an inserted point) used to come back with them one point earlier: the
// envelope then sustained at another level, or looped its last segment instead of holding.
TEST_F(SynthChunkTest, LoopAndEndOnTheLastBreakpointSurvive) {
    const struct {
        float loop, end;
    } cases[] = {{63.0f, 63.0f}, {40.0f, 63.0f}, {63.0f, 10.0f}, {0.0f, 62.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " end " << c.end);
        edited().cENV3_SEGMENTS = 64;
        edited().cENV3_LOOP = c.loop;
        edited().cENV3_END = c.end;
        ASSERT_EQ(load(save()), 1);
        EXPECT_EQ(edited().cENV3_LOOP, c.loop);
        EXPECT_EQ(edited().cENV3_END, c.end);
    }
}

// The sine raster lives in the part's rows, not in the value list: its knob must still come
// back where the raster is, not at zero while its text shows the raster.
TEST_F(SynthChunkTest, TheSineRasterKnobComesBackWithItsRaster) {
    for (const float knob : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(knob);
        synth().setValue(329, knob);
        const std::string text = synth().getValueText(329);
        const std::string bytes = save();
        synth().setValue(329, 0.75f);  // where the knob stood before the load
        ASSERT_EQ(load(bytes), 1);
        EXPECT_EQ(synth().getValue(329), knob);
        EXPECT_EQ(synth().getValueText(329), text);
        EXPECT_EQ(save(), bytes);
    }
}

TEST_F(SynthChunkTest, IntEntriesComeBackTruncated) {
    synth().setValue(345, 0.7f);
    synth().setValue(152, 2.9f);
    ASSERT_EQ(load(save()), 1);
    EXPECT_EQ(synth().getValue(345), 0.0f);
    EXPECT_EQ(synth().getValue(152), 2.0f);
}

TEST_F(SynthChunkTest, OlderVersionsFillInWhatTheyLack) {
    // Version 201: id 345 becomes 0 and id 148 is the first value after the version.
    synth().setValue(345, 1.0f);
    std::string v201 = zeroChunk(201, morv::synthChunkBodyBytes(201, 302));
    put<float>(v201, 8, 0.25f);
    ASSERT_EQ(load(v201), 1);
    EXPECT_EQ(synth().getValue(345), 0.0f);
    EXPECT_EQ(synth().getValue(148), 0.25f);

    // Below 201: the master tuning is centred, and the last twelve matrix slots get their
    // defaults.
    ASSERT_EQ(load(zeroChunk(200, morv::synthChunkBodyBytes(200, 302))), 1);
    EXPECT_EQ(synth().getValue(148), 0.5f);
    EXPECT_EQ(synth().getValue(149), 0.5f);
    EXPECT_EQ(synth().getValue(340), 0.0f);
    EXPECT_EQ(synth().getValue(2400), 0.5f);
    EXPECT_EQ(synth().getValue(2592), 0.5f);
    EXPECT_EQ(synth().getValue(2792), 9.0f);
    EXPECT_EQ(synth().getValue(2803), 11.0f);
    EXPECT_EQ(engine->wavetablePath[0][0], morv::kDefaultWavetable);
    EXPECT_EQ(engine->wavetablePath[1][0], morv::kDefaultWavetable);
}

TEST_F(SynthChunkTest, MacroOscillatorSourcesFollowTheEnclosingVersion) {
    const auto setSources = [&](float v) {
        for (int id = 2410; id <= 2417; ++id) synth().setValue(id, v);
    };
    // A version-300 chunk inside a version-302 instrument: the sources stay as they were.
    setSources(3.0f);
    synth().setValue(2446, 0.3f);
    ASSERT_EQ(load(zeroChunk(300, morv::synthChunkBodyBytes(300, 302)), 302), 1);
    for (int id = 2410; id <= 2417; ++id) EXPECT_EQ(synth().getValue(id), 3.0f) << id;
    EXPECT_EQ(synth().getValue(2446), 0.3f);
    EXPECT_EQ(engine->wavetablePath[1][0], morv::kDefaultWavetable);

    // A version-301 chunk inside a version-301 instrument: sources 0, the last one 2.
    ASSERT_EQ(load(zeroChunk(301, morv::synthChunkBodyBytes(301, 301)), 301), 1);
    for (int id = 2410; id <= 2416; ++id) EXPECT_EQ(synth().getValue(id), 0.0f) << id;
    EXPECT_EQ(synth().getValue(2417), 2.0f);
}

TEST_F(SynthChunkTest, LoadedChunkClampsWhatWouldLeaveItsTable) {
    std::string b = save();
    put<float>(b, kSpectraAt, 1.5f);                  // spectrum A[0]
    put<float>(b, kSpectraAt + 4, -0.5f);             // spectrum B[0]
    put<float>(b, kSpectraAt + 8, kNaN);              // spectrum A[1]
    put<int32_t>(b, kEnvelopeHeadersAt + 8, 500);     // envelope 1 segments
    put<float>(b, kEnvelopeHeadersAt + 16, 1.0e9f);   // loop
    put<float>(b, kEnvelopeHeadersAt + 20, -7.0f);    // end
    put<int32_t>(b, kEnvelopeHeadersAt + 28 + 8, 0);  // envelope 2 segments
    put<float>(b, kEnvelopeTablesAt + 4, kNaN);       // envelope 1 level 0
    put<int32_t>(b, kSpectralIntsAt + 12, -1);        // sine raster
    put<float>(b, kCustomWavesAt, 1.0e30f);           // oscillator 1 harmonic 0
    put<float>(b, entryAt(2), kNaN);                  // id 148
    put<float>(b, entryAt(3), 5.0f);                  // id 149
    put<float>(b, kMatrixAt, 1.0e30f);                // slot 0 amount
    put<float>(b, kMatrixAt + 12, -3.0f);             // slot 1 amount
    put<float>(b, kPath0At + 264, 1.0e30f);           // quantisation of table 0
    synth().setValue(148, 0.4f);
    synth().setValue(343, 0.0f);
    ASSERT_EQ(load(b), 1);
    EXPECT_EQ(synth().getValue(149), 1.0f);
    EXPECT_EQ(synth().getValue(2500), 1.0f);
    EXPECT_EQ(synth().getValue(2501), 0.0f);
    EXPECT_EQ(synth().wavetable[0][0].quval, 128.0f);

    const sPart& part = edited();
    EXPECT_EQ(part.cAFSPARAM_A[0], 1.0f);
    EXPECT_EQ(part.cAFSPARAM_B[0], -0.5f);
    EXPECT_EQ(part.cAFSPARAM_A[1], 0.0f);
    EXPECT_EQ(part.cENV_SEGMENTS, 64);
    EXPECT_EQ(part.cENV_LOOP, 63.0f);
    EXPECT_EQ(part.cENV_END, 0.0f);
    EXPECT_EQ(part.cENV2_SEGMENTS, 1);
    EXPECT_EQ(part.cENV1_LEVEL[0], 0.0f);
    EXPECT_EQ(part.cOSC808_PRASTER, 0);
    EXPECT_EQ(part.cOSC1_CUSTOM[0], 1.0f);
    EXPECT_EQ(synth().getValue(148), 0.4f);  // the number that was not one is left out
    EXPECT_EQ(synth().getValue(343), 1.0f);  // set by every load
}

TEST_F(SynthChunkTest, DamagedChunksAreRefusedWithoutTouchingThePart) {
    synth().setValue(16, 0.33f);
    const std::string good = save();
    synth().setValue(16, 0.66f);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string firstLayout = zeroChunk(100, morv::kLegacySynthChunkBodyBytes);
    const Case cases[] = {
        {"cut inside the values", good.substr(0, 400)},
        {"cut inside the shaper curve", good.substr(0, good.size() - 1)},
        {"version only", good.substr(0, 8)},
        {"first layout cut in its matrix", firstLayout.substr(0, 8 + 4 * 200)},
        {"first layout one byte short", firstLayout.substr(0, firstLayout.size() - 1)},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(synth().loadMORV(0, &f, 302), 0) << c.what;
        EXPECT_EQ(synth().getValue(16), 0.66f) << c.what;
    }
}

TEST_F(SynthChunkTest, ForeignTagStaysPending) {
    std::string bytes = "ARPG....";
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(synth().loadMORV(0, &f, 302), 0);
    EXPECT_TRUE(f.takeItem("ARPG"));
}

// ---------------------------------------------------------------- the first layout (version 100)

TEST_F(SynthChunkTest, FirstLayoutPutsEachPositionOnItsId) {
    legacytest::FirstLayout v;
    v.setInt(0, 2);          // 152, oscillator 1 pitch mode
    v.setFloat(4, 0.3f);     // 151
    v.setFloat(10, 0.9f);    // 154, fine tune of the older law
    v.setFloat(19, 0.25f);   // 1
    v.setInt(27, 3);         // 155, oscillator 1 wave
    v.setFloat(49, 0.4f);    // 16, filter cutoff
    v.setFloat(52, 0.8f);    // read over: 19 is 0
    v.setFloat(57, 0.7f);    // read over: 35 is 0
    v.setFloat(72, 0.6f);    // 338
    v.setInt(73, 2);         // 355
    v.setFloat(78, 0.125f);  // 146
    v.setInt(81, 5);         // 344
    v.setFloat(117, 0.75f);  // 227
    v.setInt(118, 3);        // 213
    v.setInt(126, 6);        // 229: a ladder filter
    v.setInt(150, 2);        // 339
    // Matrix slot 3: source 15 of that time is 21 now.
    v.setInt(151 + 3 * 3, 15);
    v.setInt(151 + 3 * 3 + 1, 7);
    v.setFloat(151 + 3 * 3 + 2, 0.75f);
    // Envelope 2's segments, the time of step 2 and envelope 2's level of step 1, a harmonic.
    v.setInt(398 + 2, 5);
    v.setFloat(419 + 2 * 12, 0.5f);
    v.setFloat(419 + 1 * 12 + 4, 0.25f);
    v.setFloat(1187 + 4 * 3 + 1, 0.5f);
    CEngineMORV& s = synth();
    // Whatever they were, these end as the layout's closing steps set them.
    s.setValue(148, 0.2f);
    s.setValue(340, 3.0f);
    s.setValue(2311, 0.7f);
    ASSERT_EQ(load(v.bytes()), 1);

    struct Expect {
        int id;
        float value;
    };
    const Expect expected[] = {
        {152, 2.0f}, {151, 0.3f}, {154, (0.9f - 0.5f) / 2.6457512f + 0.5f}, {1, 0.25f}, {155, 3.0f},
        {16, 0.4f}, {19, 0.0f}, {35, 0.0f}, {338, 0.6f}, {355, 2.0f}, {146, 0.125f}, {344, 5.0f},
        {227, 0.75f}, {213, 3.0f}, {229, 6.0f}, {339, 2.0f}, {2703, 21.0f}, {2503, 0.75f},
        {148, 0.5f}, {149, 0.5f}, {340, 1.0f}, {341, 0.0f}, {2311, 0.0f}, {2301, 0.0f}, {2300, 0.0f},
    };
    for (const Expect& e : expected) EXPECT_FLOAT_EQ(s.getValue(e.id), e.value) << "id " << e.id;
    const sPart& part = edited();
    EXPECT_EQ(part.cFLT_SHIFT, 0.0f);
    EXPECT_EQ(part.cENV2_SEGMENTS, 5);
    EXPECT_EQ(part.cENV_TIME[2], 0.5f);
    EXPECT_EQ(part.cENV2_LEVEL[1], 0.25f);
    EXPECT_EQ(part.cOSC2_CUSTOM[4], 0.5f);
}

TEST_F(SynthChunkTest, FirstLayoutReadsTheSameWhateverWasLoadedBefore) {
    legacytest::FirstLayout v;
    v.setFloat(49, 0.4f);
    v.setInt(151, 9);
    v.setFloat(153, 0.6f);

    ASSERT_EQ(load(v.bytes()), 1);
    const std::string fromNew = save();

    // Another sound first: ids and slots the first layout lacks all hold other values.
    auto other = std::make_unique<CEngine>();
    CEngineMORV& o = other->m_MORV;
    o.newInstrument();
    for (int id : {345, 2400, 2410, 2417, 2422, 2442}) o.setValue(id, 1.0f);
    for (int i = 80; i < 104; ++i) o.setMXValue(2500 + i, 0.9f, 3, o.getValue(2900 + i));
    o.p[0].cAFSPARAM_A[7] = 0.3f;
    o.p[0].cSHAPE_CUSTOM[2] = 0.5f;
    o.p[0].cOSC808_PRASTER = 4;
    std::string bytes = v.bytes();
    CUFile in;
    in.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(o.loadMORV(0, &in, 302), 1);
    std::string again(16384, '\0');
    CUFile out;
    out.setMemory(again.data(), static_cast<unsigned>(again.size()));
    ASSERT_EQ(o.saveMORV(0, &out), 1);
    again.resize(out.position());
    EXPECT_EQ(firstDifference(fromNew, again), fromNew.size());
}

TEST_F(SynthChunkTest, FirstLayoutOfHostileWordsLoadsWithinRange) {
    // Every word the same: not-a-number floats and -1 ints; huge floats and ints; infinities.
    for (uint32_t word : {0xFFFFFFFFu, 0x7F7FFFFFu, 0x7F800000u, 0x80000000u}) {
        legacytest::FirstLayout v;
        for (uint32_t& w : v.words) w = word;
        ASSERT_EQ(load(v.bytes()), 1) << std::hex << word;
        for (int id = 0; id < 4096; ++id) ASSERT_TRUE(std::isfinite(synth().getValue(id))) << id;
        const sPart& part = edited();
        EXPECT_GE(part.cENV_SEGMENTS, 1);
        EXPECT_LE(part.cENV_SEGMENTS, 64);
        EXPECT_LE(part.cENV3_LEVEL[7], 1.0f);
        EXPECT_LE(part.cOSC1_CUSTOM[7], 1.0f);
        EXPECT_EQ(synth().getValue(19), 0.0f);
    }
}

}  // namespace
