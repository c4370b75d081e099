// A voice started anew while it still sounds (stolen from a held note, or taken again by the
// round robin in its release) starts from rest: what it gave its part at its last sample fades
// out in that part's output instead of dropping to 0 within one sample. In every timbral mode
// the fade goes to the parts the voice sounded in, and a panic leaves silence.
//
// The cases take voices in their release: the new note's envelopes then start from 0, and any
// step at the start is the cut voice's. (A held note's voice taken over keeps its envelopes'
// levels, and the new note's own first sample may step; the factory content's tests measure
// that case on a sustained sound.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"

namespace {

constexpr int kFrames = 32;
constexpr int kVoices = 4;
constexpr int kRelease1 = 189;  // ADSR 1 (the amp's) release

class StolenVoiceFade : public ::testing::Test {
  protected:
    void SetUp() override { setGlobalSampleRate(44100.0f); }

    CEngineMORV& synth() { return engine->m_MORV; }

    // The default sound in both timbres of the pair, four voices, every voice one per note,
    // a long release, effects and the parts' output stages off, no drift.
    void setUp(int mode, float wheel) {
        CEngineMORV& s = synth();
        s.rrprog = 0;
        s.currentTimbre = 0;
        s.timbralMode = mode;
        engine->setMaxVoices(kVoices);
        for (int k = 0; k < CEngineMORV::kParts; ++k) {
            s.p[k].cPROG_VOICES = 16;
            s.p[k].cMONOPHONIC = 1;
            s.p[k].cAMP_LIMITER = 0;
            s.effectHost(k)->setValue(CIModule::makeId(0, CIEffect::kSubHost, CIEffect::kOnOff), 0.0f);
        }
        s.setTimbreValue(0, kRelease1, 0.7f);
        s.setTimbreValue(1, kRelease1, 0.7f);
        for (CVCM& model : s.vcm) model.vintage = 0.0f;
        for (CParam& c : s.m_pMODWHEEL) c.set(wheel, wheel, true);
        s.cpu_load = 0.0f;
        s.seedRandomDraws(7);
    }

    // Renders blocks and appends each part's output (both channels) to `parts`.
    void render(int blocks) {
        float left[kFrames], right[kFrames];
        float* out[2] = {left, right};
        for (int b = 0; b < blocks; ++b) {
            synth().process(out);
            for (int k = 0; k < CEngineMORV::kParts; ++k)
                for (int c = 0; c < 2; ++c)
                    parts[k][c].insert(parts[k][c].end(), synth().faLROut[k][c], synth().faLROut[k][c] + kFrames);
        }
    }

    static float largestStep(const std::vector<float>& x, size_t from, size_t to) {
        float step = 0.0f;
        for (size_t i = std::max<size_t>(from, 1); i < to; ++i) step = std::max(step, std::fabs(x[i] - x[i - 1]));
        return step;
    }

    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    std::vector<float> parts[CEngineMORV::kParts][2];
};

TEST_F(StolenVoiceFade, EachPartCarriesOnFromItsLastSampleWhereAReleasingVoiceIsTakenInEveryMode) {
    struct Case {
        const char* what;
        int mode;
        float wheel;
        int notes;  // that fill the four voices
    };
    const Case cases[] = {
        {"single timbre", 0, 0.0f, 4},
        {"stack (each voice taken by the other timbre's note)", 1, 0.0f, 2},
        {"morph pairs rendered plain", 2, 0.5f, 2},
        {"morph pair at the wheel's middle", 3, 0.5f, 2},
        {"morph pair at timbre B", 3, 1.0f, 2},
    };
    const int keys[] = {36, 43, 48, 52, 55};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<CEngine>();
        for (auto& part : parts)
            for (auto& channel : part) channel.clear();
        setUp(c.mode, c.wheel);
        for (int n = 0; n < c.notes; ++n) {
            engine->noteOn(0, keys[n], 100);
            render(40);
        }
        for (int n = 0; n < c.notes; ++n) engine->noteOff(0, keys[n], 0);
        render(1);
        for (int v = 0; v < kVoices; ++v) ASSERT_LE(synth().iVSVoiceMuteCounter[v], 0) << "voice " << v << " sounds";
        const size_t cut = parts[0][0].size();
        engine->noteOn(0, keys[c.notes], 100);
        render(40);

        for (int k = 0; k < 2; ++k) {
            for (int ch = 0; ch < 2; ++ch) {
                const std::vector<float>& x = parts[k][ch];
                // The part's own largest step over the 20 blocks before the cut.
                const float own = largestStep(x, cut - 20 * kFrames, cut);
                const float atCut = std::fabs(x[cut] - x[cut - 1]);
                EXPECT_LE(atCut, 2.0f * own + 1e-6f) << "part " << k << " channel " << ch << ": " << x[cut - 1]
                                                     << " then " << x[cut] << ", its own steps up to " << own;
            }
        }
        // Timbre A's part gets no share of a pair at timbre B: nothing fades there either.
        if (c.mode == 3 && c.wheel == 1.0f) {
            EXPECT_EQ(largestStep(parts[0][0], 0, parts[0][0].size()), 0.0f);
        }
    }
}

// A panic (all sound off) right after a cut: the cut voice's fade ends with the voices, whether
// it was about to begin or already running.
TEST_F(StolenVoiceFade, APanicAfterACutLeavesSilence) {
    for (const int blocksBetween : {0, 1}) {
        SCOPED_TRACE(blocksBetween);
        engine = std::make_unique<CEngine>();
        setUp(0, 0.0f);
        for (int n = 0; n < kVoices; ++n) engine->noteOn(0, 40 + 3 * n, 100);
        render(40);
        engine->noteOn(0, 60, 100);
        render(blocksBetween);
        engine->panic();
        for (auto& part : parts)
            for (auto& channel : part) channel.clear();
        render(4);
        for (int k = 0; k < CEngineMORV::kParts; ++k)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ(largestStep(parts[k][ch], 0, parts[k][ch].size()) + std::fabs(parts[k][ch][0]), 0.0f)
                    << "part " << k << " channel " << ch;
    }
}

}  // namespace
