// MIDI-style fuzz through the engine's note functions: random notes, velocities, channels,
// controllers, pressure and bend values, in and out of their ranges, with part settings no
// file should hold, in every timbral mode. Nothing may crash or trip a sanitizer, and no
// voice slot or voice may be used outside 0..127.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "engine/iEngine.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"

namespace {

// Drives one engine per timbral mode with a seeded stream of 6000 random calls and checks its
// voice state along the way. The fixture builds the engine and a generator seeded from the mode,
// the draw helpers feed event(), and checkSlotsAndVoices() reads the engine's fields directly
// after the first event, every 50 events from there and once at the end. As the draws share one
// generator, adding or reordering one changes the events that follow it. No audio is rendered, so
// what is tested is the note and control side alone.
class NotesFuzz : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        // The engine is a member and already built here, so this also drops whatever its
        // constructor queued.
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(true);
    }
    void TearDown() override {
        // The engine goes before the queue is cleared, so that nothing its destructor may queue
        // reaches the next test.
        engine.reset();
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }

    int anyInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    float anyFloat() {
        static const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         1e30f,
                                         -1e30f,
                                         -1.0f,
                                         0.0f,
                                         1.0f};
        // The upper index has to follow the length of the list above: eight values, 0 to 7.
        if (chance(0.2)) return specials[anyInt(0, 7)];
        return std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
    }
    // Mostly MIDI values, sometimes far outside.
    int midiValue(int hi) { return chance(0.85) ? anyInt(0, hi) : anyInt(-100000, 100000); }
    // The wide range contains the valid one (16 of its 61 values), so about 11% of the draws are
    // really outside 0..15.
    int channel() { return chance(0.85) ? anyInt(0, 15) : anyInt(-20, 40); }

    // Part settings as a file or a caller might leave them, beyond what the parameter model
    // would store.
    void scrambleParts() {
        for (sPart& part : engine->m_MORV.p) {
            part.cPROG_VOICES = anyInt(-3, 40);
            part.cMONOPHONIC = chance(0.7) ? anyInt(0, 8) : anyInt(-1000, 100000);
            part.cOSC_KEYSYNC = anyInt(0, 1);
            part.cPORTAMODE = anyInt(0, 1);
            part.cMENV_FREERUN = anyInt(0, 1);
            part.cADSR1_TRGMODE = anyInt(-2, 9);
            part.cADSR2_TRGMODE = anyInt(-2, 9);
            part.cLFO1_SYNC = anyInt(0, 4);
            part.cLFO2_SYNC = anyInt(0, 4);
        }
    }

    void event() {
        CEngine& e = *engine;
        // Sixteen equally likely draws: four start a note and three release one, so notes tend to
        // pile up and voices have to be reused.
        switch (anyInt(0, 15)) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const unsigned short played = e.noteOn(channel(), midiValue(127), midiValue(127));
                // The result is unsigned, so a negative voice number would show up as a large one
                // (-1 as 65535) and fail here too.
                ASSERT_LE(played, 127);
                break;
            }
            case 4:
            case 5:
            case 6:
                e.noteOff(channel(), midiValue(127), midiValue(127));
                break;
            case 7:
                e.setController(channel(), midiValue(127), anyFloat(), chance(0.5));
                break;
            case 8:
                e.setPitchbendFromMIDI(channel(), anyFloat());
                e.setPitchbend(channel(), anyFloat());
                break;
            case 9:
                e.setChannelAftertouch(channel(), anyFloat());
                e.setPolyAftertouch(midiValue(127), anyFloat());
                break;
            case 10:
                e.setValue(CIModule::makeId(7, 0, anyInt(0, 1)), static_cast<float>(anyInt(-5, 60)), false);
                break;
            case 11:
                e.setValue(CIModule::makeId(12, 0, 8), anyInt(0, 1), false);  // key hold
                break;
            case 12:
                e.setMaxVoices(anyInt(-5, 200));
                e.m_MORV.cpu_load = chance(0.5) ? 0.0f : anyFloat();
                break;
            case 13:
                // Kept rare, about one event in 160 or some 37 in a run, so that long stretches
                // pass with many notes held.
                if (chance(0.1)) e.panic();
                if (chance(0.2)) e.allNotesOff(anyInt(-2, 3));
                if (chance(0.2)) e.allRRNotesOff(anyInt(-1, 4));
                break;
            case 14:
                if (chance(0.1)) e.m_MORV.seamlessSwitch();
                if (chance(0.2)) scrambleParts();
                break;
            default:
                e.m_MORV.setUITimbralMode(static_cast<unsigned>(anyInt(0, 7)));
                // The call above may pick another mode; writing the field back keeps the run in
                // the mode under test, while the effects of the switch itself remain.
                e.m_MORV.timbralMode = GetParam();
                break;
        }
    }

    void checkSlotsAndVoices() {
        const CEngine& e = *engine;
        // Nothing in this test sets this field, so a changed value points to a stray write.
        ASSERT_EQ(e.m_iArpChannel, 2) << "nothing wrote past the slot arrays";
        ASSERT_GE(e.m_iNoteIndex, 0);
        ASSERT_LT(e.m_iNoteIndex, CEngine::kMaxVoices);
        for (int s = 0; s < CEngine::kMaxVoices; ++s) {
            ASSERT_GE(e.m_LastNoteOn[s], 0) << s;
            ASSERT_LE(e.m_LastNoteOn[s], 127) << s;
        }
        const CEngineMORV& synth = e.m_MORV;
        for (int v = 0; v < CEngineMORV::kVoices; ++v) {
            // Only voices whose counter is 0 are checked; the others may hold stale values.
            if (synth.iVSVoiceMuteCounter[v] != 0) continue;
            const sVoiceI& voice = synth.vi[v];
            ASSERT_GE(voice.cKB_NOTE_I, 0) << v;
            ASSERT_LE(voice.cKB_NOTE_I, 127) << v;
            ASSERT_GE(voice.cTIMBRE, 0) << v;
            ASSERT_LT(voice.cTIMBRE, CEngineMORV::kParts) << v;
            // The channel is held as a float, and a NaN fails this comparison as well.
            ASSERT_GE(voice.cKB_CHANNEL_I, 0.0f) << v;
            ASSERT_LT(voice.cKB_CHANNEL_I, 16.0f) << v;
            ASSERT_TRUE(std::isfinite(voice.cKB_VELOCITY_I)) << v;
            ASSERT_TRUE(std::isfinite(voice.cKB_TRACK_I)) << v;
        }
        // anyFloat() passes NaN and infinities to bend and pressure, so the engine has to keep
        // them out of these stored values.
        for (const CParam& bend : synth.m_pPITCHBEND) ASSERT_TRUE(std::isfinite(bend.m_fValue));
        for (const CParam& pressure : synth.m_pAFTERTOUCH) ASSERT_TRUE(std::isfinite(pressure.m_fValue));
    }

    std::mt19937 rng{20240611u + static_cast<unsigned>(GetParam())};
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
};

TEST_P(NotesFuzz, RandomMidiKeepsEveryVoiceInRange) {
    std::srand(static_cast<unsigned>(GetParam()) + 1u);
    engine->m_MORV.timbralMode = GetParam();
    scrambleParts();
    for (int k = 0; k < 6000; ++k) {
        // A failed ASSERT in a helper only returns from that helper; this wrapper makes it end the
        // test.
        ASSERT_NO_FATAL_FAILURE(event());
        if (k % 50 == 0) {
            ASSERT_NO_FATAL_FAILURE(checkSlotsAndVoices()) << "after event " << k;
        }
    }
    // The last check in the loop comes at k = 5950, so this one covers the final 49 events.
    ASSERT_NO_FATAL_FAILURE(checkSlotsAndVoices());
    morv::MainQueue::shared().pump();  // the queued log lines run
}

// The four timbral modes, and a mode value no menu gives.
INSTANTIATE_TEST_SUITE_P(EveryTimbralMode, NotesFuzz, ::testing::Values(0, 1, 2, 3, 7));

}  // namespace
