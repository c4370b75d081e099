// A sound plays the same whether it was just made on an engine or saved and loaded again: the
// part records, the smoothers and the tables a loader rebuilds all come back as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/EngineGlobals.h"
#include "library/SoundFileTestSupport.h"
#include "support/PartRecords.h"

namespace {

using soundtest::SoundEngine;

using testsupport::sameSettings;

// Level of a held chord, after the first tenth of a second.
double chordLevel(CEngine& engine) {
    std::srand(7);
    for (int note : {60, 64, 67}) engine.noteOn(0, note, 100);
    const size_t frames = static_cast<size_t>(0.4 * SAMPLERATE) / kBlockFrames * kBlockFrames;
    std::vector<float> l(frames), r(frames);
    for (size_t i = 0; i < frames; i += kBlockFrames) engine.renderHostBuffer(&l[i], &r[i], kBlockFrames);
    double sum = 0.0;
    const size_t from = frames / 4;
    for (size_t i = from; i < frames; ++i) sum += double(l[i]) * l[i] + double(r[i]) * r[i];
    return std::sqrt(sum / double(frames - from));
}

struct Case {
    const char* what;
    int id;  // a setting of both timbres (module 2 and 3), or none
    float value;
};

// The amplifier input (255) picks the module that is heard.
const Case kCases[] = {
    {"the initial sound", -1, 0.0f},
    {"the shaper with its initial curve", 255, 8.0f},
    {"the spectral oscillator", 255, 16.0f},
};

TEST(SoundReload, ANewSoundSavedAndLoadedIsTheSameSound) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SoundEngine made;
        for (int module : {2, 3})
            if (c.id >= 0) made.engine->setValue((module << 20) | c.id, c.value, false);
        SoundEngine loaded;
        ASSERT_TRUE(loaded.read(made.instrument()));

        const CEngineMORV& a = made.synth();
        const CEngineMORV& b = loaded.synth();
        for (int t = 0; t < CEngineMORV::kTimbres; ++t) {
            EXPECT_TRUE(sameSettings(a.p[a.rrprog + t], b.p[b.rrprog + t])) << "timbre " << t;

            for (float x : {-0.9f, -0.3f, 0.1f, 0.5f, 0.8f}) {
                EXPECT_EQ(a.partTables[a.rrprog + t].TLShapes.getShapeValue(0, x),
                          b.partTables[b.rrprog + t].TLShapes.getShapeValue(0, x))
                    << "timbre " << t << " x " << x;
            }
        }
    }
}

// The shaper's initial curve, stored as its untouched values, came back as a flat (silent) one.
TEST(SoundReload, TheShaperOfANewSoundSoundsAfterALoad) {
    SoundEngine made;
    made.engine->setValue((2 << 20) | 255, 8.0f, false);
    const std::string bytes = made.instrument();
    const double before = chordLevel(*made.engine);
    SoundEngine loaded;
    ASSERT_TRUE(loaded.read(bytes));
    ASSERT_GT(before, 0.01);
    EXPECT_NEAR(chordLevel(*loaded.engine), before, 0.05 * before);
}

// A curve whose values were edited is still built from them.
TEST(SoundReload, AnEditedShaperCurveIsBuiltFromItsValues) {
    SoundEngine made;
    sPart& part = made.synth().p[made.synth().rrprog];
    part.cSHAPE_CUSTOM[3] = 0.9f;
    const float initialAt = made.synth().partTables[made.synth().rrprog].TLShapes.getShapeValue(0, 0.5f);
    SoundEngine loaded;
    ASSERT_TRUE(loaded.read(made.instrument()));
    const CEngineMORV& b = loaded.synth();
    EXPECT_NE(b.partTables[b.rrprog].TLShapes.getShapeValue(0, 0.5f), initialAt);
    EXPECT_NE(b.partTables[b.rrprog].TLShapes.getShapeValue(0, 0.5f), 0.0f);
}

}  // namespace
