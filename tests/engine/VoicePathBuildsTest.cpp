// The voice path is built twice, for the baseline x86-64 and for processors with AVX2, and the
// synth picks one when it is made. A player must hear the same sound on either machine, and a
// stored render (the golden tests) must hold on both: each scene is rendered once with each
// build and the outputs compared to the bit. The scenes reach both loop shapes (voices side by
// side, and alone with every module on) and voices that fall silent mid-block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "RandomRouting.h"
#include "engine/iEngine.h"

namespace {

struct Scene {
    const char* name;
    int timbralMode;
    bool everyModule;  // every module on, the inputs routed at random (seeded) unless the seed is 0
    unsigned seed;
};

constexpr Scene kScenes[] = {
    {"default sound, single", 0, false, 0},
    {"default sound, layered", 1, false, 0},
    {"every module, single", 0, true, 7},
    {"every module, split", 2, true, 8},
    {"every module, the factory routing (the shapers side by side)", 0, true, 0},
};

// A chord held, notes started and released over it (short releases fall silent mid-block).
std::vector<float> render(const Scene& scene, bool wide) {
    std::srand(1234);
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& s = engine->m_MORV;
    s.useWideVectors(wide);
    s.timbralMode = scene.timbralMode;
    if (scene.everyModule && scene.seed != 0) {
        std::mt19937 g(scene.seed);
        routeModulesAtRandom(s, g);
    }
    std::vector<float> out;
    float left[kBlockFrames], right[kBlockFrames];
    for (int b = 0; b < 160; ++b) {
        if (scene.everyModule)
            for (sPart& part : s.p) part.cMUTEMODUL = 0;
        if (b == 0)
            for (int note : {36, 48, 55, 64, 67, 71}) engine->noteOn(0, note, 100);
        if (b % 16 == 4) engine->noteOn(0, 72 + b % 12, 60 + b % 50);
        if (b % 16 == 12) engine->noteOff(0, 72 + (b - 8) % 12, 0);
        if (b == 120)
            for (int note : {36, 55, 67}) engine->noteOff(0, note, 0);
        engine->renderHostBuffer(left, right, kBlockFrames);
        out.insert(out.end(), left, left + kBlockFrames);
        out.insert(out.end(), right, right + kBlockFrames);
    }
    return out;
}

TEST(VoicePathBuilds, BothBuildsRenderTheSameBits) {
    {
        auto probe = std::make_unique<CEngine>();
        if (!probe->m_MORV.useWideVectors(true)) GTEST_SKIP() << "this processor has no AVX2";
        EXPECT_FALSE(probe->m_MORV.useWideVectors(false));
        EXPECT_FALSE(probe->m_MORV.wideVectors());
    }
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const std::vector<float> baseline = render(scene, false);
        const std::vector<float> wide = render(scene, true);
        ASSERT_EQ(baseline.size(), wide.size());
        double energy = 0.0;
        for (float x : baseline) energy += static_cast<double>(x) * x;
        EXPECT_GT(energy, 0.0);  // something sounded
        size_t firstDifference = baseline.size();
        for (size_t i = 0; i < baseline.size() && firstDifference == baseline.size(); ++i)
            if (std::memcmp(&baseline[i], &wide[i], sizeof(float)) != 0) firstDifference = i;
        EXPECT_EQ(firstDifference, baseline.size()) << "first differing sample";
    }
}

}  // namespace
