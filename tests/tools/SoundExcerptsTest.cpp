// The sound of the default sound and of nine factory sounds (layered and morphing ones among
// them), each played for 4 s through a phrase, against a reference kept in the repository:
// every stored excerpt within -96 dBFS peak of the new output, and the RMS of every stretch of
// each channel within the same distance (a difference below -96 dBFS peak cannot move a
// stretch's RMS further). A change meant to make the engine faster may change the output's bits
// only this little.
//
// The reference (tests/tools/reference/sound-excerpts.txt) is rendered by the build before
// such a change, with MORVALINE_UPDATE_EXCERPTS=1 set; after a deliberate change of the sound,
// by the build after it, reviewed with the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"
#include "support/SampleRateGuard.h"
#include "support/StretchRms.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlocks = 6000;  // 4 s
constexpr long kFrames = static_cast<long>(kBlocks) * kBlockFrames;
constexpr long kExcerptStarts[] = {24000, 72000, 132000, 168000};  // the last in the release
constexpr int kExcerptFrames = 32;
constexpr size_t kStretch = 8192;
const double kLimit = std::pow(10.0, -96.0 / 20.0);

// The default sound, then factory sounds.
constexpr const char* kDefaultSound = "default";
const char* const kSounds[] = {
    kDefaultSound,
    "Factory/Morvaline Stack #001",
    "Factory/Pad/Glass Choir",
    "Factory/Bass/Rubber Bass",
    "Factory/Velvet Morph Keys #101",
    "Factory/Pad/Morph Horizon",
    "Factory/FX/Alien Voices",
    "Factory/Lead/Solo Saw Lead #010",
    "Factory/Keys/Electric Tines #030",
    "Factory/Arp/Sequenced Pulse #070",
};

fs::path referencePath() {
    return fs::path(__FILE__).parent_path() / "reference" / "sound-excerpts.txt";
}

// What the test keeps of one sound's output.
struct Excerpts {
    std::vector<std::vector<float>> left, right;  // one per start in kExcerptStarts
    std::vector<double> rmsLeft, rmsRight;        // one per stretch
};

// A held chord with a melody over it, the wheel and the bend moving, and all notes let go
// for the last second.
void phrase(CEngine& e, int b) {
    const int chord[] = {48, 55, 64, 67};
    const int melody[] = {72, 74, 76, 79, 81, 79, 76, 72};
    if (b == 0)
        for (int n : chord) e.noteOn(0, n, 90);
    if (b < 4500 && b % 200 == 20) e.noteOn(0, melody[(b / 200) % 8], 60 + (b / 200) * 7 % 60);
    if (b % 200 == 150) e.noteOff(0, melody[(b / 200) % 8], 0);
    if (b == 4500)
        for (int n = 0; n < 128; ++n) e.noteOff(0, n, 0);
    if (b % 7 == 0) e.setController(0, 1, static_cast<float>((b % 1000) / 1000.0), false);
    if (b % 11 == 0) e.setPitchbendFromMIDI(0, static_cast<float>(std::sin(b * 0.01) * 0.3));
}

Excerpts play(CEngine& e) {
    std::srand(99);
    std::vector<float> left(kFrames), right(kFrames);
    for (int b = 0; b < kBlocks; ++b) {
        phrase(e, b);
        e.renderHostBuffer(&left[b * kBlockFrames], &right[b * kBlockFrames], kBlockFrames);
    }
    Excerpts x;
    for (long start : kExcerptStarts) {
        x.left.emplace_back(left.begin() + start, left.begin() + start + kExcerptFrames);
        x.right.emplace_back(right.begin() + start, right.begin() + start + kExcerptFrames);
    }
    x.rmsLeft = stretchRms(left, kStretch);
    x.rmsRight = stretchRms(right, kStretch);
    return x;
}

// One sound's excerpts: the default sound of a new engine, or a factory sound loaded into a new
// engine from a library in a new container. The engine draws its voices' analog drift from
// std::rand when it is made: seeded first, so that a sound renders the same in a process of its
// own and after other tests.
Excerpts playSound(const std::string& name) {
    SampleRateGuard rate(kRate);
    std::srand(1234);
    if (name == kDefaultSound) {
        auto e = std::make_unique<CEngine>();
        return play(*e);
    }
    TempDir temp;
    fs::create_directories(temp.container());
    auto e = std::make_unique<CEngine>();
    CEngineLibraryHost host{*e};
    CArpeggioLibrary arpeggios{host};
    CInstrumentLibrary library{host, &arpeggios};
    host.setInstrumentLibrary(&library);
    EXPECT_TRUE(library.initAfterFirstStart(morv::bundleContentFolder()));
    EXPECT_TRUE(library.loadInstrument(name)) << name;
    morv::MainQueue::shared().clear();
    Excerpts x = play(*e);
    morv::MainQueue::shared().clear();
    return x;
}

void writeValues(std::ostream& out, const char* label, const auto& values) {
    out << label;
    char text[32];
    for (double v : values) {
        std::snprintf(text, sizeof text, " %.9g", v);
        out << text;
    }
    out << '\n';
}

void write(const std::map<std::string, Excerpts>& sounds) {
    std::ofstream out(referencePath());
    for (const auto& [name, x] : sounds) {
        out << "sound " << name << '\n';
        for (size_t i = 0; i < x.left.size(); ++i) {
            writeValues(out, "left", x.left[i]);
            writeValues(out, "right", x.right[i]);
        }
        writeValues(out, "rms-left", x.rmsLeft);
        writeValues(out, "rms-right", x.rmsRight);
    }
}

std::map<std::string, Excerpts> read() {
    std::map<std::string, Excerpts> stored;
    std::ifstream in(referencePath());
    std::string line;
    Excerpts* x = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("sound ", 0) == 0) {
            x = &stored[line.substr(6)];
            continue;
        }
        if (!x) continue;
        std::istringstream fields(line);
        std::string label;
        fields >> label;
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v);
        if (label == "left") x->left.emplace_back(values.begin(), values.end());
        if (label == "right") x->right.emplace_back(values.begin(), values.end());
        if (label == "rms-left") x->rmsLeft = values;
        if (label == "rms-right") x->rmsRight = values;
    }
    return stored;
}

void expectClose(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) > worst) worst = std::fabs(a[i] - b[i]), at = i;
    }
    EXPECT_LT(worst, kLimit) << what << ": " << 20.0 * std::log10(worst) << " dBFS at " << at;
}

std::vector<double> widened(const std::vector<float>& v) {
    return {v.begin(), v.end()};
}

// A test name for a sound: its letters and digits, the rest as underscores.
std::string testName(const testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

class SoundExcerpts : public testing::TestWithParam<const char*> {};

// With MORVALINE_UPDATE_EXCERPTS set, each sound's part of the reference is written instead:
// run the test program itself (one process, the sounds one after the other), not ctest.
TEST_P(SoundExcerpts, StayWithinMinus96DbOfTheReference) {
    const std::string name = GetParam();
    const Excerpts now = playSound(name);
    std::map<std::string, Excerpts> stored = read();
    if (std::getenv("MORVALINE_UPDATE_EXCERPTS")) {
        stored[name] = now;
        write(stored);
        GTEST_SKIP() << "reference written: " << referencePath();
    }
    const auto it = stored.find(name);
    ASSERT_NE(it, stored.end()) << "no reference in " << referencePath();
    const Excerpts& then = it->second;
    ASSERT_EQ(then.left.size(), now.left.size());
    ASSERT_EQ(then.right.size(), now.right.size());
    for (size_t i = 0; i < now.left.size(); ++i) {
        const std::string at = "excerpt at frame " + std::to_string(kExcerptStarts[i]);
        expectClose(widened(now.left[i]), widened(then.left[i]), "left " + at);
        expectClose(widened(now.right[i]), widened(then.right[i]), "right " + at);
    }
    expectClose(now.rmsLeft, then.rmsLeft, "left RMS");
    expectClose(now.rmsRight, then.rmsRight, "right RMS");
}

INSTANTIATE_TEST_SUITE_P(DefaultAndFactorySounds, SoundExcerpts, testing::ValuesIn(kSounds), testName);

// The reference holds every sound, and the phrase is no silence: the excerpts and stretches
// hold sound (else the comparison above would pass for any change).
TEST(SoundExcerptsReference, HoldsEverySoundAudibly) {
    const std::map<std::string, Excerpts> stored = read();
    EXPECT_EQ(stored.size(), std::size(kSounds));
    for (const char* name : kSounds) {
        const auto it = stored.find(name);
        ASSERT_NE(it, stored.end()) << name;
        double peak = 0.0;
        for (const auto& e : it->second.left)
            for (float v : e) peak = std::max(peak, static_cast<double>(std::fabs(v)));
        EXPECT_GT(peak, 1e-3) << name;
        double loudest = 0.0;
        for (double r : it->second.rmsLeft) loudest = std::max(loudest, r);
        EXPECT_GT(loudest, 1e-2) << name;
    }
}
