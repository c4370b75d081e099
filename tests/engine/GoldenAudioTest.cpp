// Golden audio: fixed phrases rendered with a fixed random seed must keep sounding as they did
// when their references were stored, so that every change to the sound is a deliberate one.
//
// A reference (tests/engine/golden/<phrase>.txt) holds the RMS of each 1024-frame stretch of
// both channels and a few exact frames. After a deliberate change of the sound, render new
// references with MORVALINE_UPDATE_GOLDEN=1 set and review them with the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/iEngine.h"
#include "support/SampleRateGuard.h"
#include "support/StretchRms.h"

namespace {

// Changing this length changes how many RMS values a phrase yields, so stored references stop
// matching in size and compare() ends at its first size check.
constexpr int kStretch = 1024;
// Frame positions at 44100 Hz, from 100 to 130000 (2.95 s), which is just inside the 3.0 s phrase
// of at most 132300 frames. read() drops the stored frame numbers and matches entries by position,
// so moving one of these calls for new references.
constexpr int kExactFrames[] = {100, 5000, 22050, 44100, 66150, 88200, 110250, 130000};
// The absolute part carries quiet stretches, the relative part loud ones: a stored RMS of 0.2 may
// differ by 0.0001 + 0.0002 = 0.0003, a stored 0 by 0.0001.
constexpr double kRmsTolerance = 1e-4;          // absolute, plus ...
constexpr double kRmsRelativeTolerance = 1e-3;  // ... relative
constexpr double kFrameTolerance = 1e-4;

// Left and right run in parallel: index i is the same stretch in both rms vectors, and the same
// entry of kExactFrames in both frame vectors.
struct Reference {
    std::vector<double> rmsLeft, rmsRight;
    std::vector<double> frameLeft, frameRight;
};

// Built from the path the compiler was given for this source, so an update run writes into the
// source tree. If that path is relative, it resolves against the working directory of the test.
std::filesystem::path referencePath(const std::string& phrase) {
    return std::filesystem::path(__FILE__).parent_path() / "golden" / (phrase + ".txt");
}

// One event of a phrase, at a block index.
struct Event {
    // render() takes events in ascending order of block, so a phrase has to be sorted before it is
    // handed over.
    int block;
    enum Kind { On, Off, Wheel, Bend } kind;
    // Used by On and Off only; the phrases put 0 here for Wheel and Bend.
    int note;
    // Velocity for On (cut to an int), position for Wheel and Bend, ignored for Off.
    float value;
};

// Plays the events into the engine block by block and measures the result. An event takes effect
// at the start of its block, and one at or past the last block is not sent.
Reference render(CEngine& engine, const std::vector<Event>& events, int blocks) {
    std::vector<float> left(static_cast<size_t>(blocks) * kBlockFrames), right(left.size());
    size_t next = 0;
    for (int b = 0; b < blocks; ++b) {
        // Several events may share a block, so this drains all that are due. It moves on only when
        // the block matches exactly: an event out of order would hold up itself and all events
        // behind it.
        for (; next < events.size() && events[next].block == b; ++next) {
            const Event& e = events[next];
            switch (e.kind) {
                case Event::On:
                    engine.noteOn(0, e.note, static_cast<int>(e.value));
                    break;
                case Event::Off:
                    engine.noteOff(0, e.note, 0);
                    break;
                case Event::Wheel:
                    engine.setController(0, 1, e.value, false);
                    break;
                case Event::Bend:
                    engine.setPitchbendFromMIDI(0, e.value);
                    break;
            }
        }
        engine.renderHostBuffer(&left[b * kBlockFrames], &right[b * kBlockFrames], kBlockFrames);
    }
    Reference r;
    r.rmsLeft = stretchRms(left, kStretch);
    r.rmsRight = stretchRms(right, kStretch);
    for (int f : kExactFrames) {
        // A frame past the end of a short phrase counts as 0, which keeps one entry per position
        // and the indices in step with kExactFrames.
        r.frameLeft.push_back(f < static_cast<int>(left.size()) ? left[f] : 0.0);
        r.frameRight.push_back(f < static_cast<int>(right.size()) ? right[f] : 0.0);
    }
    return r;
}

void write(const std::filesystem::path& path, const std::string& phrase, const Reference& r) {
    std::ofstream out(path);
    // read() skips this heading because the word after the # does not parse as a number.
    out << "# " << phrase << ": RMS of each " << kStretch
        << "-frame stretch (left, right), then exact frames\n";
    // Nine significant digits bring a float back exactly and round an RMS far below the
    // tolerances.
    out.precision(9);
    for (size_t i = 0; i < r.rmsLeft.size(); ++i)
        out << "rms " << i << ' ' << r.rmsLeft[i] << ' ' << r.rmsRight[i] << '\n';
    for (size_t i = 0; i < r.frameLeft.size(); ++i)
        out << "frame " << kExactFrames[i] << ' ' << r.frameLeft[i] << ' ' << r.frameRight[i] << '\n';
}

// Appends to r, so r has to come in empty. The result is false only if the file cannot be opened;
// a file without usable lines gives true and empty vectors, which the size checks in compare()
// then reject.
bool read(const std::filesystem::path& path, Reference& r) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        long index = 0;
        double l = 0.0, rr = 0.0;
        // The index is parsed only to reach the values behind it. The order of the lines in the
        // file decides where a value lands.
        if (!(fields >> kind >> index >> l >> rr)) continue;
        if (kind == "rms") {
            r.rmsLeft.push_back(l);
            r.rmsRight.push_back(rr);
        } else if (kind == "frame") {
            r.frameLeft.push_back(l);
            r.frameRight.push_back(rr);
        }
    }
    return true;
}

// The ASSERT and SKIP macros return from this function, not from the test that called it, so a
// test should do nothing after compare() that relies on its success.
void compare(const std::string& phrase, const Reference& now) {
    const std::filesystem::path path = referencePath(phrase);
    // Any value switches to writing, even 0, since only the presence of the variable is tested.
    if (std::getenv("MORVALINE_UPDATE_GOLDEN")) {
        write(path, phrase, now);
        GTEST_SKIP() << "wrote " << path;
    }
    Reference stored;
    ASSERT_TRUE(read(path, stored)) << "no reference at " << path;
    // The loops below index both sides with one counter, so unequal sizes must stop here.
    ASSERT_EQ(stored.rmsLeft.size(), now.rmsLeft.size());
    ASSERT_EQ(stored.frameLeft.size(), now.frameLeft.size());
    for (size_t i = 0; i < now.rmsLeft.size(); ++i) {
        const auto near = [](double a, double b) {
            // b is the stored value, so the allowance does not grow with a wrong new one. A NaN
            // fails too, because its comparison is false.
            return std::fabs(a - b) <= kRmsTolerance + kRmsRelativeTolerance * b;
        };
        EXPECT_TRUE(near(now.rmsLeft[i], stored.rmsLeft[i]))
            << phrase << " stretch " << i << ": left RMS " << now.rmsLeft[i] << ", stored "
            << stored.rmsLeft[i];
        EXPECT_TRUE(near(now.rmsRight[i], stored.rmsRight[i]))
            << phrase << " stretch " << i << ": right RMS " << now.rmsRight[i] << ", stored "
            << stored.rmsRight[i];
    }
    for (size_t i = 0; i < now.frameLeft.size(); ++i) {
        EXPECT_NEAR(now.frameLeft[i], stored.frameLeft[i], kFrameTolerance)
            << phrase << " frame " << kExactFrames[i];
        EXPECT_NEAR(now.frameRight[i], stored.frameRight[i], kFrameTolerance)
            << phrase << " frame " << kExactFrames[i];
    }
}

// Rounds down to the block that contains the time: 0.375 s is frame 16537.5, and the block is that
// divided by kBlockFrames without its fraction. The rate must agree with the one the fixture sets.
int blockAt(double seconds) {
    return static_cast<int>(seconds * 44100.0 / kBlockFrames);
}

// Chords under a melody, the wheel moving through the phrase.
std::vector<Event> chordsAndMelody() {
    std::vector<Event> e;
    const int chord1[] = {48, 55, 64}, chord2[] = {45, 57, 60};
    const int melody[] = {72, 74, 76, 79, 81, 79, 76, 72};
    for (int n : chord1) e.push_back({blockAt(0.0), Event::On, n, 90});
    for (int k = 0; k < 8; ++k) {
        // One block after the beat, so that at 1.5 s the old chord is released before this note
        // starts; the wheel follows one block later and climbs from 0 to 1 over the eight notes.
        e.push_back({blockAt(0.375 * k) + 1, Event::On, melody[k], 100});
        e.push_back({blockAt(0.375 * k + 0.25), Event::Off, melody[k], 0});
        e.push_back({blockAt(0.375 * k) + 2, Event::Wheel, 0, k / 7.0f});
    }
    for (int n : chord1) e.push_back({blockAt(1.5), Event::Off, n, 0});
    for (int n : chord2) e.push_back({blockAt(1.5) + 1, Event::On, n, 80});
    for (int n : chord2) e.push_back({blockAt(2.6), Event::Off, n, 0});
    // Events were added voice by voice, not in time order. The stable sort keeps the order of
    // adding within a block, so the engine gets the same sequence on each run.
    std::stable_sort(e.begin(), e.end(), [](const Event& a, const Event& b) { return a.block < b.block; });
    return e;
}

// Both timbres layered, with LFO vibrato, a gliding mono line bent downwards and every
// module of the voice switched on.
std::vector<Event> layeredGlide() {
    std::vector<Event> e;
    const int line[] = {50, 57, 62, 53, 65, 60};
    for (int k = 0; k < 6; ++k) {
        // Notes start every 0.4 s but last 0.5 s, so each is still held for 0.1 s when the next
        // begins, which gives the mono line something to glide from. Velocities rise from 70 to
        // 110.
        e.push_back({blockAt(0.4 * k), Event::On, line[k], static_cast<float>(70 + 8 * k)});
        e.push_back({blockAt(0.4 * k + 0.5), Event::Off, line[k], 0});
    }
    // Twenty steps 0.1 s apart take the bend from 0 to -19/40 = -0.475, where it stays for the
    // rest of the phrase.
    for (int k = 0; k < 20; ++k) e.push_back({blockAt(0.1 * k) + 3, Event::Bend, 0, -k / 40.0f});
    std::stable_sort(e.begin(), e.end(), [](const Event& a, const Event& b) { return a.block < b.block; });
    return e;
}

class GoldenAudio : public ::testing::Test {
  protected:
    // A member of the fixture, so it is in place before the test body creates the engine.
    SampleRateGuard rate{44100.0f};
};

TEST_F(GoldenAudio, DefaultSoundChordsAndMelody) {
    // Seeded before the engine exists, so that draws made while it is built are repeatable as
    // well.
    std::srand(1234);
    auto engine = std::make_unique<CEngine>();
    compare("default-chords-melody", render(*engine, chordsAndMelody(), blockAt(3.2)));
}

TEST_F(GoldenAudio, LayeredGlideWithEveryModule) {
    std::srand(4321);
    auto engine = std::make_unique<CEngine>();
    CEngineMORV& synth = engine->m_MORV;
    synth.timbralMode = 1;
    for (int timbre = 0; timbre < 2; ++timbre) {
        synth.setTimbreValue(timbre, 344, 1.0f);                  // one voice: mono
        synth.setTimbreValue(timbre, 145, 0.45f);                 // glide time
        synth.setTimbreValue(timbre, 2502, 0.62f);                // LFO 1 on oscillator 1's pitch: vibrato
        synth.setTimbreValue(timbre, 2572, 0.8f);                 // ... with its rate modulated
        // 0.35 for the first timbre and 0.55 for the second, so the two layers differ in sound.
        synth.setTimbreValue(timbre, 16, 0.35f + 0.2f * timbre);  // filter cutoff
    }
    // Clears the mutes in the program at rrprog and in the one after it; this has to happen before
    // rendering for the reference to cover the modules.
    synth.p[synth.rrprog].cMUTEMODUL = synth.p[synth.rrprog + 1].cMUTEMODUL = 0;
    compare("layered-glide-all-modules", render(*engine, layeredGlide(), blockAt(3.0)));
}

}  // namespace
