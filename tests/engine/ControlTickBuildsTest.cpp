// The control tick's per-voice passes are built twice, like the voice path: for the baseline
// x86-64 and for processors with AVX2. A sound must move the same on either machine, so each
// scene runs two synths side by side, one per build, and after every block compares what the
// tick leaves: the control records, the part-wide LFO records, the audio records' ramps and
// the display probe, to the bit. The scenes reach the matrix's runs of voices and its
// programs, voices that finish mid-scene, the morph passes and glides.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "RandomRouting.h"
#include "engine/iEngine.h"

namespace {

struct Scene {
    const char* name;
    int timbralMode;
    bool everyModule;   // every module on, the inputs routed at random
    bool randomMatrix;  // every matrix slot routed at random, amounts and offsets too
    bool glide;         // one voice per timbre gliding from note to note
    unsigned seed;
};

constexpr Scene kScenes[] = {
    {"default sound, single", 0, false, false, false, 0},
    {"every module, matrix at random, layered", 1, true, true, false, 3},
    {"every module, matrix at random, morph pairs", 3, true, true, false, 4},
    {"default sound, morph split", 2, false, false, false, 0},
    {"every module, layered glide", 1, true, false, true, 5},
};

constexpr int kVoiceModeId = CEngine::kVoiceCountId;
constexpr int kGlideTimeId = 145;

// Sources and destinations anywhere in the control record (a few outside it), amounts and
// offsets from -2 to 2.
void routeMatrixAtRandom(CEngineMORV& s, std::mt19937& g) {
    std::uniform_real_distribution<float> amount(-2.0f, 2.0f);
    const auto slot = [&] { return static_cast<int>(g() % (sVoiceI::kSlotCount + 8)); };
    for (sPart& part : s.p) {
        for (int k = 0; k < sPart::kMatrixSlots; ++k) {
            part.cMX_SOURCE[k] = g() % 3 == 0 ? 0 : slot();
            part.cMX_ADEST[k] = g() % 2 == 0 ? 0 : slot();
            part.cMX_MDEST[k] = g() % 4 == 0 ? slot() : 0;
            part.cMX_AMOUNT[k] = amount(g);
            part.cMX_OFFSET[k] = amount(g);
        }
    }
}

std::unique_ptr<CEngine> synthFor(const Scene& scene, bool wide) {
    std::srand(1234);
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& s = engine->m_MORV;
    s.useWideVectors(wide);
    s.timbralMode = scene.timbralMode;
    std::mt19937 g(scene.seed);
    if (scene.everyModule) routeModulesAtRandom(s, g);
    if (scene.randomMatrix) routeMatrixAtRandom(s, g);
    if (scene.glide) {
        for (int t = 0; t < CEngineMORV::kTimbres; ++t) {
            s.setTimbreValue(t, kVoiceModeId, 1.0f);
            s.setTimbreValue(t, kGlideTimeId, 0.45f);
        }
    }
    return engine;
}

// A chord held under notes that start and stop (short releases finish mid-scene), the wheel
// and the bend moving.
void play(CEngine& e, const Scene& scene, int b) {
    if (scene.everyModule)
        for (sPart& part : e.m_MORV.p) part.cMUTEMODUL = 0;
    if (b == 0)
        for (int note : {36, 48, 55, 64, 67, 71}) e.noteOn(0, note, 100);
    if (b % 16 == 4) e.noteOn(0, 72 + b % 12, 60 + b % 50);
    if (b % 16 == 12) e.noteOff(0, 72 + (b - 8) % 12, 0);
    if (b % 10 == 0) e.setController(0, 1, static_cast<float>(b % 90) / 90.0f, false);
    if (b % 7 == 0) e.setPitchbendFromMIDI(0, static_cast<float>(b % 40) / 40.0f - 0.5f);
    if (b == 100)
        for (int note : {36, 55, 67}) e.noteOff(0, note, 0);
}

// The name of the first field in which two records differ, or "". A pointer field is compared
// by whether it is set: the tables it points at are each synth's own.
template <typename Record>
std::string firstDifference(const Record& a, const Record& b, const morv::sFieldInfo* fields, int count) {
    for (int f = 0; f < count; ++f) {
        const morv::sFieldInfo& field = fields[f];
        for (int e = 0; e < field.count; ++e) {
            const int at = field.index + e * field.slots;
            const auto* pa = reinterpret_cast<const unsigned char*>(&a) + at * sizeof(float);
            const auto* pb = reinterpret_cast<const unsigned char*>(&b) + at * sizeof(float);
            if (field.slots == 2) {
                const void *x, *y;
                std::memcpy(&x, pa, sizeof x);
                std::memcpy(&y, pb, sizeof y);
                if ((x == nullptr) != (y == nullptr)) return field.name;
            } else if (std::memcmp(pa, pb, sizeof(float)) != 0) {
                return field.name;
            }
        }
    }
    return "";
}

TEST(ControlTickBuilds, BothBuildsTickTheSameBits) {
    {
        auto probe = std::make_unique<CEngine>();
        if (!probe->m_MORV.useWideVectors(true)) GTEST_SKIP() << "this processor has no AVX2";
    }
    constexpr int kBlocks = 160;
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        auto baseline = synthFor(scene, false);
        auto wide = synthFor(scene, true);
        const CEngineMORV& a = baseline->m_MORV;
        const CEngineMORV& b = wide->m_MORV;
        ASSERT_FALSE(a.wideVectors());
        ASSERT_TRUE(b.wideVectors());
        float left[kBlockFrames], right[kBlockFrames];
        int sounding = 0;
        for (int block = 0; block < kBlocks; ++block) {
            SCOPED_TRACE(testing::Message() << "block " << block);
            play(*baseline, scene, block);
            play(*wide, scene, block);
            baseline->renderHostBuffer(left, right, kBlockFrames);
            wide->renderHostBuffer(left, right, kBlockFrames);
            for (int v = 0; v < CEngineMORV::kVoices; ++v) {
                SCOPED_TRACE(testing::Message() << "voice " << v);
                sounding += a.iVSVoiceMuteCounter[v] <= 100;
                ASSERT_EQ(firstDifference(a.vi[v], b.vi[v], kVoiceIFields, kVoiceIFieldCount), "")
                    << "control record";
                ASSERT_EQ(firstDifference(a.vii[v], b.vii[v], kVoiceIIFields, kVoiceIIFieldCount), "")
                    << "audio record";
            }
            for (int t = 0; t < CEngineMORV::kParts; ++t) {
                ASSERT_EQ(firstDifference(a.global_vi[t], b.global_vi[t], kVoiceIFields, kVoiceIFieldCount),
                          "")
                    << "part-wide LFOs of part " << t;
            }
            ASSERT_EQ(std::memcmp(a.modSourceProbe, b.modSourceProbe, sizeof a.modSourceProbe), 0);
        }
        EXPECT_GT(sounding, 0);
    }
}

}  // namespace
