// The control tick as a whole: which timbre's smoothers advance in each timbral mode, the
// part's pitch sums, which voices the per-voice passes take, the order of the passes (the
// matrix sees envelopes one tick old, the audio record sees them at once) and the probe.
#include "ControlTickSupport.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/ControlTickTables.h"
#include "engine/IncrementLanes.h"

namespace {

using controltick::ControlTick;

TEST_F(ControlTick, ModeZeroSmoothsOnlyTheEditedTimbre) {
    synth->currentTimbre = 1;
    for (CParam& c : synth->m_pFLT_CUTOFF) c.set(0.9f, 0.9f, false);
    const float before0 = part(0).cFLT_CUTOFF;
    ticks(1);
    EXPECT_EQ(part(0).cFLT_CUTOFF, before0);
    EXPECT_GT(part(1).cFLT_CUTOFF, 0.5f);
    EXPECT_EQ(part(1).cFLT_CUTOFF, synth->m_pFLT_CUTOFF[1].m_fCurrentValue);

    synth->timbralMode = 1;
    ticks(1);
    EXPECT_GT(part(0).cFLT_CUTOFF, before0);
}

TEST_F(ControlTick, SmoothedFieldsAndMatrixAmountsLandInThePart) {
    synth->m_pAMP_PAN[0].set(0.2f, 0.2f, true);
    synth->m_pWG_DETUNE[0].set(0.3f, 0.3f, true);
    synth->m_pMX_AMOUNT[0][17].set(0.7f, 0.7f, true);
    synth->m_pPITCHBEND[5].set(0.01f, 0.01f, true);
    ticks(1);
    EXPECT_FLOAT_EQ(part(0).cAMP_PAN, 0.2f);
    EXPECT_FLOAT_EQ(part(0).cWG_DETUNE, 0.3f);
    EXPECT_FLOAT_EQ(part(0).cMX_AMOUNT[17], 0.7f);
    EXPECT_FLOAT_EQ(part(0).cPITCHBEND[5], 0.01f);
}

TEST_F(ControlTick, WheelPerTimbralMode) {
    const float f = synth->m_pMODWHEEL[0].m_fSetFactor;
    struct Case {
        int mode;
        float partWheel;  // what the part reads after one tick
        float smoothed;   // where the smoother stands
    };
    // Mode 2 steps timbre A's smoother twice per tick (once for the part, once for the
    // morph); mode 3 once, and the parts read no wheel at all.
    const Case cases[] = {
        {1, f, f},
        {2, f, 1.0f - (1.0f - f) * (1.0f - f)},
        {3, 0.0f, f},
    };
    for (const Case& c : cases) {
        SetUp();
        synth->timbralMode = c.mode;
        for (CParam& w : synth->m_pMODWHEEL) w.set(1.0f, 1.0f, false);
        ticks(1);
        EXPECT_NEAR(part(0).cMODWHEEL, c.partWheel, 1e-6f) << c.mode;
        EXPECT_NEAR(synth->m_pMODWHEEL[0].m_fCurrentValue, c.smoothed, 1e-6f) << c.mode;
    }
}

TEST_F(ControlTick, PitchSumsFollowThePitchMode) {
    sPart& p = part(0);
    p.cMASTER_FRQ_C = 0.6f;
    p.cMASTER_FRQ_F = 0.01f;
    p.cOSC1_FRQ_TYP = 1;  // ratio
    p.cOSC1_CM_C = 0.1f;
    p.cOSC1_CM_F = 0.002f;
    p.cOSC2_FRQ_TYP = 0;
    synth->m_pOSC2_FRQ_C[0].set(0.03f, 0.03f, true);
    p.cOSC2_FRQ_F = 0.004f;
    p.cWG_FRQ_C = 0.05f;
    p.cWG_FRQ_F = 0.001f;
    p.cOSC808_FRQ_C = -0.0625f;
    ticks(1);
    EXPECT_FLOAT_EQ(p.cMASTER_FRQ, 0.61f);
    EXPECT_FLOAT_EQ(p.cOSC1_FRQ, 0.61f + 0.102f);
    EXPECT_FLOAT_EQ(p.cOSC2_FRQ, 0.61f + 0.034f);
    EXPECT_FLOAT_EQ(p.cWG_FRQ, 0.61f + 0.051f);
    EXPECT_FLOAT_EQ(p.cOSC808_FRQ, 0.61f - 0.0625f);
}

TEST_F(ControlTick, PressureAndTimbreControllerStepForTheVoicesOfThePart) {
    startVoice(3, 0);
    startVoice(4, 1);
    for (int v : {3, 4}) {
        synth->m_pAFTERTOUCH[v].set(0.5f, 0.5f, true);
        synth->m_pCC74[v].set(0.25f, 0.25f, true);
    }
    ticks(1);  // mode 0: timbre A only
    // The pressure source reads 0.9 of the smoothed value: nothing feeds the raw input.
    EXPECT_FLOAT_EQ(vi(3).cKB_AFTRTOUCH_I, 0.45f);
    EXPECT_FLOAT_EQ(vi(3).cMIDI_CC74_I, 0.25f);
    EXPECT_EQ(vi(4).cMIDI_CC74_I, 0.0f);
    EXPECT_EQ(vi(4).cKB_AFTRTOUCH_I, 0.0f);
}

TEST_F(ControlTick, FinishedVoicesAreSkippedUnlessFollowed) {
    startVoice(0, 0);
    startVoice(5, 0);
    startVoice(6, 0);
    for (int v : {0, 5, 6}) {
        synth->iVSVoiceMuteCounter[v] = 150;
        vi(v).cKB_GATE_I = 0;
        vi(v).cAMP_VOL = 123.0f;  // the first pass would copy the part's volume over it
        vi(v).cADSR1_PHASE_I = 3;
        vi(v).cADSR1_ZVAL_I = 0.0f;
        vi(v).cADSR1_I = 0.5f;
    }
    synth->m_iLastVoice = 6;
    ticks(1);
    EXPECT_EQ(vi(5).cAMP_VOL, 123.0f);  // skipped by every pass
    EXPECT_EQ(vi(5).cADSR1_I, 0.5f);
    EXPECT_NE(vi(6).cAMP_VOL, 123.0f);  // the followed voice runs
    EXPECT_LT(vi(6).cADSR1_I, 0.5f);
    EXPECT_NE(vi(0).cAMP_VOL, 123.0f);  // voice 0 is always copied from its part ...
    EXPECT_EQ(vi(0).cADSR1_I, 0.5f);    // ... and skipped by the later passes
}

// The end of the passes' walk against its plain meaning: one past the highest voice the passes
// process, at least 1. A processed voice of each kind of counter at every position (across the
// groups of four the search tests at once and the voices left over above them), with the most
// recent voice below, at or above it, beyond the voices in use or none.
TEST_F(ControlTick, WalkEndsAfterTheHighestProcessedVoice) {
    constexpr int kVoices = CEngineMORV::kVoices;
    const auto plainEnd = [](const int* counters, int voices, int last) {
        int end = 1;
        for (int v = 0; v < voices; ++v)
            if (morv::tickProcesses(counters[v], v, last)) end = v + 1;
        return end;
    };
    // Counters the passes process (sounding, never started, stolen above the range) and finished ones.
    const int processed[] = {0, 100, 200, -5, INT_MIN, INT_MAX};
    const int finished[] = {101, 150, 199};
    const int voiceCounts[] = {1, 3, 4, 7, 64, 97, 127, kVoices};
    const int lasts[] = {-1, 0, 5, 62, 99, 126, 127, 200};
    int counters[kVoices];
    for (const int voices : voiceCounts) {
        for (const int last : lasts) {
            for (const int rest : finished) {
                std::fill(std::begin(counters), std::end(counters), rest);
                EXPECT_EQ(morv::tickedVoiceEnd(counters, voices, last), plainEnd(counters, voices, last))
                    << "none processed, voices " << voices << " last " << last;
                for (int v = 0; v < kVoices; ++v) {
                    for (const int c : processed) {
                        counters[v] = c;
                        EXPECT_EQ(morv::tickedVoiceEnd(counters, voices, last), plainEnd(counters, voices, last))
                            << "voice " << v << " counter " << c << " voices " << voices << " last " << last;
                        counters[v] = rest;
                    }
                }
            }
        }
    }
}

// The range of voices the passes walk against its plain meaning, for the same layouts of counters
// as the end of the matrix pass's walk.
TEST_F(ControlTick, WalkRangeHoldsTheProcessedVoices) {
    constexpr int kVoices = CEngineMORV::kVoices;
    const auto plainWalk = [](const int* counters, int voices, int last) {
        morv::VoiceWalk walk;
        int count = 0;
        for (int v = voices - 1; v >= 0; --v) {
            if (!morv::tickProcesses(counters[v], v, last)) continue;
            if (count++ == 0) walk.end = v + 1;
            walk.begin = v;
        }
        walk.everyVoice = count == walk.end - walk.begin;
        return walk;
    };
    const auto expectWalk = [&](const int* counters, int voices, int last, const std::string& what) {
        const morv::VoiceWalk got = morv::voiceWalk<kVoices>(counters, voices, last);
        const morv::VoiceWalk want = plainWalk(counters, voices, last);
        EXPECT_EQ(got.begin, want.begin) << what;
        EXPECT_EQ(got.end, want.end) << what;
        EXPECT_EQ(got.everyVoice, want.everyVoice) << what;
    };
    const int processed[] = {0, 100, 200, -5, INT_MIN, INT_MAX};
    const int finished[] = {101, 150, 199};
    const int voiceCounts[] = {1, 3, 64, 65, 127, kVoices};
    const int lasts[] = {-1, 0, 5, 63, 64, 127, 200};
    int counters[kVoices];
    for (const int voices : voiceCounts) {
        for (const int last : lasts) {
            const std::string setting = " voices " + std::to_string(voices) + " last " + std::to_string(last);
            // One voice processed among finished ones, or one finished among processed ones.
            for (const int rest : finished) {
                std::fill(std::begin(counters), std::end(counters), rest);
                expectWalk(counters, voices, last, "none processed" + setting);
                for (int v = 0; v < kVoices; ++v) {
                    for (const int c : processed) {
                        counters[v] = c;
                        expectWalk(counters, voices, last, "processed " + std::to_string(v) + setting);
                        counters[v] = rest;
                    }
                }
            }
            for (const int rest : processed) {
                std::fill(std::begin(counters), std::end(counters), rest);
                expectWalk(counters, voices, last, "all processed" + setting);
                for (int v = 0; v < kVoices; ++v) {
                    for (const int c : finished) {
                        counters[v] = c;
                        expectWalk(counters, voices, last, "finished " + std::to_string(v) + setting);
                        counters[v] = rest;
                    }
                }
            }
        }
    }
}

// A finished voice inside the range of sounding ones is left alone by every pass, whether the
// range is walked with the counters asked or without; the most recent voice is always processed.
TEST_F(ControlTick, FinishedVoicesBetweenSoundingOnesAreSkipped) {
    struct Case {
        std::vector<int> sounding;
        std::vector<int> finished;
        int last;
    };
    const Case cases[] = {
        {{2, 3, 9}, {5}, 9},             // a hole in the range
        {{2, 3, 4}, {70}, 70},           // the most recent voice far above, finished
        {{60, 61, 62, 63, 64, 65}, {}, 65},  // a range across the two halves of the mask
        {{1, 127}, {64, 100}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int v : c.sounding) startVoice(v, 0);
        for (int v : c.finished) {
            startVoice(v, 0);
            synth->iVSVoiceMuteCounter[v] = 150;
            vi(v).cKB_GATE_I = 0;
        }
        // Marks the first pass would copy over and an envelope the second would move.
        for (const std::vector<int>* voices : {&c.sounding, &c.finished}) {
            for (int v : *voices) {
                vi(v).cAMP_VOL = 123.0f;
                vi(v).cADSR1_PHASE_I = 3;
                vi(v).cADSR1_ZVAL_I = 0.0f;
                vi(v).cADSR1_I = 0.5f;
            }
        }
        synth->m_iLastVoice = c.last;
        ticks(1);
        for (int v : c.sounding) {
            EXPECT_NE(vi(v).cAMP_VOL, 123.0f) << "sounding " << v;
            EXPECT_LT(vi(v).cADSR1_I, 0.5f) << "sounding " << v;
        }
        for (int v : c.finished) {
            const bool followed = v == c.last;
            EXPECT_EQ(vi(v).cAMP_VOL != 123.0f, followed) << "finished " << v;
            EXPECT_EQ(vi(v).cADSR1_I < 0.5f, followed) << "finished " << v;
        }
    }
}

TEST_F(ControlTick, CountersAbove199AreReset) {
    synth->iVSVoiceMuteCounter[7] = 250;
    synth->iVSVoiceMuteCounter[8] = 199;
    ticks(1);
    EXPECT_EQ(synth->iVSVoiceMuteCounter[7], 0);
    EXPECT_EQ(synth->iVSVoiceMuteCounter[8], 199);
}

// Counters above the finished range are reset wherever they stand: among sounding voices, alone
// far above them, or beyond the voices in use.
TEST_F(ControlTick, CountersAbove199AreResetAnywhere) {
    struct Case {
        int voicesInUse;
        int voice;
        int counter;
        int after;
    };
    const Case cases[] = {
        {CEngineMORV::kVoices, 4, 250, 0},  {CEngineMORV::kVoices, 90, 200, 0},
        {CEngineMORV::kVoices, 127, INT_MAX, 0}, {CEngineMORV::kVoices, 90, 199, 199},
        {8, 100, 250, 0},  {8, 7, 250, 0},  {8, 100, 150, 150},
    };
    for (const Case& c : cases) {
        SetUp();
        synth->m_iMaxNumVoices = c.voicesInUse;
        startVoice(2, 0);
        startVoice(3, 0);
        synth->iVSVoiceMuteCounter[c.voice] = c.counter;
        ticks(1);
        EXPECT_EQ(synth->iVSVoiceMuteCounter[c.voice], c.after)
            << "voices " << c.voicesInUse << " voice " << c.voice << " counter " << c.counter;
    }
}

TEST_F(ControlTick, MatrixReadsEnvelopesOneTickOldTheAudioRecordAtOnce) {
    sPart& p = part(0);
    p.cMX_SOURCE[0] = VI::cADSR1_I;
    p.cMX_ADEST[0] = VI::cFLT_SHIFT;
    p.cMX_MDEST[0] = VI::cMX_DESTWASTE_I;
    p.cMX_OFFSET[0] = 0.0f;
    synth->m_pMX_AMOUNT[0][0].set(1.0f, 1.0f, true);
    synth->m_pFLT_SHIFT[0].set(0.0f, 0.0f, true);
    p.cADSR1_ATK = 0.4f;  // a slow attack: the envelope moves every tick
    startVoice(0, 0);

    float previous = 0.0f;
    for (int t = 0; t < 6; ++t) {
        ticks(1);
        const float now = vi().cADSR1_I;
        ASSERT_GT(now, previous) << t;
        EXPECT_NEAR(vi().cFLT_SHIFT, previous, 1e-9f) << t;
        // The audio record ramps (or jumps) to this tick's value within the block.
        EXPECT_NEAR(vii().cEG1_OUT + 32.0f * vii().cEG1_D, now, 1e-5f) << t;
        EXPECT_EQ(synth->modSourceProbe[5], now);
        previous = now;
    }
}

TEST_F(ControlTick, ProbeShowsTheFollowedVoiceAndTheEditedPart) {
    startVoice(9, 1, 64, 0.5f);
    synth->m_iLastVoice = 9;
    synth->timbralMode = 1;
    synth->m_pMODWHEEL[0].set(0.3f, 0.3f, true);
    synth->m_pMODWHEEL[1].set(0.8f, 0.8f, true);
    synth->m_pPITCHBEND[0].set(0.02f, 0.02f, true);
    ticks(3);
    const float* probe = synth->modSourceProbe;
    EXPECT_FLOAT_EQ(probe[1], 64.0f / 128.0f);
    EXPECT_FLOAT_EQ(probe[2], vi(9).cKB_TRACK_I);
    EXPECT_FLOAT_EQ(probe[3], 0.5f);
    EXPECT_FLOAT_EQ(probe[5], vi(9).cADSR1_I);
    EXPECT_FLOAT_EQ(probe[9], vi(9).cLFO1_I);
    EXPECT_FLOAT_EQ(probe[13], 0.3f);  // the edited part's wheel, not the voice's
    EXPECT_FLOAT_EQ(probe[14], 0.02f);
    EXPECT_FLOAT_EQ(probe[21], vi(9).cEG1_VELO);
    EXPECT_FLOAT_EQ(probe[27], vi(9).cEG1_V_I);
    EXPECT_FLOAT_EQ(probe[46], vi(9).cMEG4MW_I);
    EXPECT_EQ(probe[19], 0.0f);
    EXPECT_EQ(probe[20], 0.0f);
}

// The increments the tick looks up four at a time must be those of lone lookups, bit for bit,
// at the ends of the table, between entries and for inputs no patch should give.
TEST_F(ControlTick, IncrementLanesMatchLoneLookups) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float positions[] = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               0.25f,
                               0.5f + 1.0f / 8192.0f,
                               0.999f,
                               std::nextafter(1.0f, 0.0f),
                               1.0f,
                               std::nextafter(1.0f, 2.0f),
                               -0.5f,
                               1e30f,
                               -1e30f,
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               0.123456f,
                               0.987654f};
    static_assert(std::size(positions) % 4 == 0);
    for (const CTLParameter::Table which :
         {CTLParameter::Table::FrqLogtoIncr, CTLParameter::Table::FrqLogtoIncrAFX}) {
        const sSegment* table = sControlTables::table(which);
        for (size_t i = 0; i < std::size(positions); i += 4) {
            alignas(16) int32_t got[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(got),
                            morv::incrementLanes(table, _mm_loadu_ps(&positions[i])));
            for (size_t lane = 0; lane < 4; ++lane) {
                const float position = positions[i + lane];
                EXPECT_EQ(got[lane], morv::fastTruncToInt(lookup(table, 4096, position)))
                    << "table " << static_cast<int>(which) << " position " << position;
            }
        }
    }
}

}  // namespace
