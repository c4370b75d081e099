// What the two programs ask of the engine beyond playing notes: host buffers of any length,
// the clock's outside-sync flag, the last state and MIDI map at shutdown, a sample-rate
// change while another thread renders, and the concert pitch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "editor/MIDILearn.h"
#include "engine/iEngine.h"
#include "platform/core/MainQueue.h"
#include "support/HeldVoice.h"
#include "support/SampleRateGuard.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Knob : MIDILearnControl {
    void setValueFromMIDI(float) override {}
};

// Binds controller `cc` of `channel` to `parameter` as a player does: touch, then move it.
void learn(MIDILearn& map, int channel, int cc, int parameter) {
    Knob knob;
    map.learnControllerForObject(&knob, parameter);
    map.setValue(0.5f, cc, channel);
}

// The voices draw their drift and noise from the C library's generator: seeded alike, two
// engines play alike.
std::unique_ptr<CEngine> playingEngine() {
    std::srand(1234);
    auto engine = std::make_unique<CEngine>();
    engine->noteOn(0, 48, 100);
    engine->noteOn(0, 55, 90);
    engine->noteOn(0, 64, 80);
    return engine;
}

// Renders `total` frames in calls of `frames` (the last call shorter).
std::vector<float> render(CEngine& engine, uint32_t frames, uint32_t total) {
    std::vector<float> out(total * 2);
    std::vector<float> left(frames), right(frames);
    for (uint32_t done = 0; done < total;) {
        const uint32_t n = std::min(frames, total - done);
        engine.renderBuffer(nullptr, left.data(), right.data(), n);
        for (uint32_t i = 0; i < n; ++i) {
            out[2 * (done + i)] = left[i];
            out[2 * (done + i) + 1] = right[i];
        }
        done += n;
    }
    return out;
}

class EngineServices : public ::testing::Test {
protected:
    ~EngineServices() override { morv::MainQueue::shared().clear(); }
    TempDir dir;  // the engine's MIDI map and states stay out of the real container
};

TEST_F(EngineServices, HostBuffersOfAnyLengthContinueThe32FrameBlocks) {
    constexpr uint32_t kTotal = 48 * 100;
    auto reference = playingEngine();
    const std::vector<float> expected = render(*reference, kBlockFrames, kTotal);
    ASSERT_GT(*std::max_element(expected.begin(), expected.end()), 0.01f);
    for (uint32_t frames : {16u, 48u, 100u, 512u}) {
        auto engine = playingEngine();
        EXPECT_EQ(render(*engine, frames, kTotal), expected) << frames << "-frame buffers";
    }
}

TEST_F(EngineServices, A48FrameBufferRendersTwoBlocksThenOne) {
    auto engine = playingEngine();
    float left[48], right[48];
    engine->renderBuffer(nullptr, left, right, 48);
    EXPECT_EQ(engine->iModTicks, 2u);  // 32 straight out, then 16 of a carried block
    EXPECT_EQ(engine->m_iSamplePos, 48u);
    engine->renderBuffer(nullptr, left, right, 48);
    EXPECT_EQ(engine->iModTicks, 3u);  // 16 carried frames, then one block of 32
    EXPECT_EQ(engine->m_iSamplePos, 96u);
    EXPECT_GT(engine->cpu_load.load(), 0.0f);
}

TEST_F(EngineServices, OutsideSyncReachesEverySubClock) {
    CIMasterClock master, first, second, nested;
    master.m_SubClock[0] = &first;
    master.m_SubClock[2] = &second;
    second.m_SubClock[3] = &nested;
    for (bool external : {true, false}) {
        master.setExternalSync(external);
        for (const CIMasterClock* clock : {&master, &first, &second, &nested})
            EXPECT_EQ(clock->m_bLinkEnabled, external);
    }
}

TEST_F(EngineServices, LastStateIsWrittenAsideAndARestartPlaysTheSameSound) {
    auto engine = std::make_unique<CEngine>();
    engine->setValue(229, 0.37f, false);  // filter 1 type: a sound unlike the default
    engine->setValue(233, 0.81f, false);
    engine->presetName = engine->presetPrintName = "Evening Pad";
    learn(*engine->midiLearn, 0, 74, 229);
    const fs::path state = CEngine::lastStatePath(CEngine::kAppProgram);
    const fs::path map = dir.container() / "midictrl";
    fs::create_directories(state.parent_path());
    std::ofstream(state) << "an older state";
    std::ofstream(map) << "an older map";
    struct stat before {};
    ASSERT_EQ(::stat(state.c_str(), &before), 0);

    ASSERT_TRUE(engine->saveLastState());
    struct stat after {};
    ASSERT_EQ(::stat(state.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the old file was overwritten in place";
    for (const fs::path& folder : {state.parent_path(), dir.container()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(entry.path() == state || entry.path() == map || entry.is_directory())
                << "left behind: " << entry.path();

    const std::vector<unsigned char> sound = engine->savePresetToNSData();
    engine.reset();
    auto restarted = std::make_unique<CEngine>();
    ASSERT_TRUE(restarted->loadState(state));
    EXPECT_EQ(restarted->savePresetToNSData(), sound);
    EXPECT_EQ(restarted->presetName, "Evening Pad");
    EXPECT_EQ(restarted->midiLearn->parameterAt(0, 74), 229);
}

TEST_F(EngineServices, TheMidiMapIsSavedEvenWhenTheStateCannotBe) {
    auto engine = std::make_unique<CEngine>();
    fs::create_directories(dir.container());
    std::ofstream(dir.container() / "Documents") << "a file where the folder should be";
    learn(*engine->midiLearn, 1, 7, 233);
    EXPECT_FALSE(engine->saveLastState());
    auto restarted = std::make_unique<CEngine>();
    EXPECT_EQ(restarted->midiLearn->parameterAt(1, 7), 233);
}

TEST_F(EngineServices, TheRateChangesSafelyWhileAnotherThreadRenders) {
    SampleRateGuard guard(44100.0f);
    auto engine = playingEngine();
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> calls{0};
    std::thread audio([&] {
        float left[64], right[64];
        while (!stop.load()) {
            engine->renderBuffer(nullptr, left, right, 64);
            for (int i = 0; i < 64; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i])) finite = false;
            calls.fetch_add(1);
        }
    });
    const auto waitForCalls = [&](int more) {
        const int target = calls.load() + more;
        while (calls.load() < target) std::this_thread::yield();
    };
    waitForCalls(20);
    for (float rate : {48000.0f, 96000.0f, 44100.0f, 48000.0f}) {
        EXPECT_TRUE(engine->setSampleRate(rate));
        waitForCalls(20);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(engine->sampleRate(), 48000.0f);
    EXPECT_EQ(MODRATE, 48000.0f / kBlockFrames);

    // The engine keeps sounding at the new rate.
    float left[512], right[512];
    engine->renderBuffer(nullptr, left, right, 512);
    EXPECT_GT(*std::max_element(std::begin(left), std::end(left)), 0.01f);
}

TEST_F(EngineServices, UnsupportedRatesAreRefused) {
    SampleRateGuard guard(44100.0f);
    auto engine = std::make_unique<CEngine>();
    for (float rate : {std::nanf(""), 0.0f, 999.0f, 768001.0f, INFINITY}) {
        EXPECT_FALSE(engine->setSampleRate(rate)) << rate;
        EXPECT_EQ(engine->sampleRate(), 44100.0f);
    }
}

TEST_F(EngineServices, ConcertPitchOutsideItsRangeIsTakenAs440) {
    auto engine = std::make_unique<CEngine>();
    struct Case {
        int asked, used;
    };
    for (const Case c : {Case{432, 432}, Case{415, 415}, Case{450, 450}, Case{414, 440}, Case{451, 440},
                         Case{0, 440}}) {
        EXPECT_EQ(engine->setConcertPitch(c.asked), c.used);
        EXPECT_NEAR(engine->m_MORV.masterConcertPitchDeviation, std::log2(c.used / 440.0) / 16.0, 1e-7)
            << c.asked;
    }
}

}  // namespace

// A sound loaded while another thread renders voices that still fade out: the load resets the
// voices it takes back, and none of them may be reset under the render.
TEST_F(EngineServices, ASoundLoadsWhileAnotherThreadRendersFadingVoices) {
    auto engine = playingEngine();
    // The spectral oscillator on mixer input 1 of both timbres: its voices hold table pointers
    // a reset clears.
    for (int t = 0; t < CEngineMORV::kTimbres; ++t) engine->m_MORV.setTimbreValue(t, 242, 16.0f);
    const std::vector<unsigned char> sound = engine->savePresetToNSData();
    ASSERT_FALSE(sound.empty());
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> calls{0};
    std::thread audio([&] {
        float left[64], right[64];
        for (int call = 0; !stop.load(); ++call) {
            // Short notes, so that voices always end and fade while the loads run.
            const int key = 36 + call % 48;
            engine->noteOn(0, key, 100);
            engine->renderBuffer(nullptr, left, right, 64);
            engine->noteOff(0, key, 0);
            for (int i = 0; i < 64; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i])) finite = false;
            calls.fetch_add(1);
        }
    });
    for (int load = 0; load < 300; ++load) {
        ASSERT_TRUE(engine->loadPresetFromNSData(sound.data(), sound.size(), "again"));
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GT(calls.load(), 0);
}

// A sound is built in the other buffer pair while the notes of the one before ring on: the
// load must leave their voices as they were. Each case loads a sound that differs from the
// one playing in a single value whose change resets voice state.
TEST_F(EngineServices, NotesOfTheSoundBeforeRingOnUntouchedThroughALoad) {
    struct Case {
        const char* what;
        int id;
        float playing, loaded;
    };
    const Case cases[] = {
        {"filter 1 type", 229, 1.0f, 3.0f}, {"filter 2 type", 233, 1.0f, 3.0f}, {"formant type", 327, 1.0f, 3.0f},
        {"waveguide 3x", 2301, 0.0f, 1.0f}, {"pan", 21, 0.1f, 0.9f},
    };
    constexpr int kKey = 48;
    constexpr uint32_t kBefore = 8192, kAfter = 4096;
    for (const Case& c : cases) {
        auto maker = std::make_unique<CEngine>();
        maker->m_MORV.newInstrument();
        for (int t = 0; t < CEngineMORV::kTimbres; ++t) {
            maker->m_MORV.setTimbreValue(t, 16, 0.4f);  // a resonant low-pass: a cleared filter clicks
            maker->m_MORV.setTimbreValue(t, 17, 0.8f);
            maker->m_MORV.setTimbreValue(t, c.id, c.playing);
        }
        const std::vector<unsigned char> playing = maker->savePresetToNSData();
        for (int t = 0; t < CEngineMORV::kTimbres; ++t) maker->m_MORV.setTimbreValue(t, c.id, c.loaded);
        const std::vector<unsigned char> loaded = maker->savePresetToNSData();

        const auto play = [&](bool load) {
            std::srand(1234);
            auto engine = std::make_unique<CEngine>();
            // Both pairs hold the playing sound, so that the load changes the case's value alone.
            for (int k = 0; k < 2; ++k) EXPECT_TRUE(engine->loadPresetFromNSData(playing.data(), playing.size(), "p"));
            engine->m_MORV.seedRandomDraws(7);
            engine->noteOn(0, kKey, 100);
            std::vector<float> out = render(*engine, 64, kBefore);
            if (load) {
                const int v = testsupport::heldVoiceOf(engine->m_MORV, kKey);
                EXPECT_GE(v, 0) << c.what;
                if (v < 0) return out;
                sVoiceI control = engine->m_MORV.vi[v];
                sVoiceII audio = engine->m_MORV.vii[v];
                EXPECT_TRUE(engine->loadPresetFromNSData(loaded.data(), loaded.size(), "l")) << c.what;
                EXPECT_EQ(std::memcmp(&control, &engine->m_MORV.vi[v], sizeof control), 0) << c.what;
                EXPECT_EQ(std::memcmp(&audio, &engine->m_MORV.vii[v], sizeof audio), 0) << c.what;
            }
            const std::vector<float> rest = render(*engine, 64, kAfter);
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        };
        const std::vector<float> alone = play(false);
        const std::vector<float> through = play(true);
        ASSERT_EQ(alone.size(), through.size());
        float worst = 0.0f;
        for (size_t i = 0; i < alone.size(); ++i) worst = std::max(worst, std::fabs(alone[i] - through[i]));
        EXPECT_LT(worst, 1e-6f) << c.what;
    }
}
