// The MIDI learn map: its file byte for byte, learning, binding, and what it refuses.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "editor/MIDILearn.h"
#include "engine/iEngine.h"
#include "library/CUFile.h"
#include "platform/core/MainQueue.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the low byte first, so 100 becomes 64 00 00 00 in hex. The cast to unsigned comes before
// the shift so that negative values shift as plain bits.
void appendInt(Bytes& b, int v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i)));
}
// Only the low 16 bits are kept, low byte first.
void appendWord(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void appendTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

// Twelve bytes that each well-formed map starts with: two tags and the version, 100. The damaged
// files further down build their own variant instead of calling this.
Bytes header() {
    Bytes b;
    appendTag(b, "MIDI");
    appendTag(b, "CTRL");
    appendInt(b, 100);
    return b;
}

// One entry is twelve bytes. The channel comes before the controller here, whereas setValue takes
// the controller before the channel.
void appendEntry(Bytes& b, unsigned channel, unsigned controller, int parameter) {
    appendTag(b, "ITEM");
    appendWord(b, channel);
    appendWord(b, controller);
    appendInt(b, parameter);
}

// Records each value it is handed, so a test can tell a move that was applied from one that only
// bound the controller.
struct Knob : MIDILearnControl {
    std::vector<float> received;
    void setValueFromMIDI(float value) override { received.push_back(value); }
};

class MIDILearnMap : public ::testing::Test {
protected:
    // The main queue is shared by the whole process and learning posts a save to it. Clearing it
    // on both sides keeps one test's pending save from running in another, after the map or its
    // directory is gone.
    void SetUp() override { morv::MainQueue::shared().clear(); }
    void TearDown() override { morv::MainQueue::shared().clear(); }
    std::filesystem::path mapFile() const { return dir.path() / "midictrl"; }
    // These maps have no engine; the tests that need the engine's flag or its start-up path create
    // a CEngine instead.
    std::unique_ptr<MIDILearn> makeMap() { return std::make_unique<MIDILearn>(nullptr, mapFile()); }

    TempDir dir;
};

TEST_F(MIDILearnMap, FileLayoutByteForByte) {
    auto map = makeMap();
    Knob cutoff, level;
    map->learnControllerForObject(&cutoff, 0x12);
    // The first controller message after learnControllerForObject makes the binding: value,
    // controller 74, channel 3.
    map->setValue(0.5f, 74, 3);
    map->learnControllerForObject(&level, 0x200004);
    map->setValue(0.5f, 7, 0);
    ASSERT_TRUE(map->saveState());

    // The entries were learned in the opposite order, so a file in learning order would fail the
    // comparison.
    Bytes expected = header();
    appendEntry(expected, 0, 7, 0x200004);  // channel order, then controller order
    appendEntry(expected, 3, 74, 0x12);
    EXPECT_EQ(readFile(mapFile()), expected);
}

TEST_F(MIDILearnMap, LearningSequence) {
    auto engine = std::make_unique<CEngine>();
    MIDILearn& map = *engine->midiLearn;
    Knob knob;
    map.learnControllerForObject(&knob, 0x2A);
    EXPECT_TRUE(map.inLearningMode());
    EXPECT_EQ(map.getLearningObject(), &knob);

    // Controller 7 on MIDI channel 2 (index 1): bound, but this move is not applied.
    engine->m_bMIDIControllerReceived = false;
    map.setValue(0.3f, 7, 1);
    EXPECT_FALSE(map.inLearningMode());
    EXPECT_EQ(map.getLearningObject(), nullptr);
    EXPECT_EQ(map.objectAt(1, 7), &knob);
    EXPECT_EQ(map.parameterAt(1, 7), 0x2A);
    EXPECT_TRUE(knob.received.empty());
    EXPECT_TRUE(engine->m_bMIDIControllerReceived);

    // The save is posted to the main queue rather than done on the MIDI thread.
    std::filesystem::remove(map.file());
    // The file was removed just before, so if it exists after the pump, the posted save must have
    // written it.
    morv::MainQueue::shared().pump(UINT64_MAX);
    EXPECT_TRUE(std::filesystem::exists(map.file()));

    map.setValue(0.8f, 7, 1);
    // Only 0.8 arrives. The 0.3 that made the binding is not delivered late.
    EXPECT_EQ(knob.received, std::vector<float>{0.8f});
    // A slot number is channel x 128 + controller, here 135.
    EXPECT_EQ(map.getMIDIControllerForObject(&knob), 1 * 128 + 7);
}

TEST_F(MIDILearnMap, LearningAgainDropsTheOldController) {
    auto map = makeMap();
    Knob knob;
    map->learnControllerForObject(&knob, 5);
    map->setValue(0.1f, 10, 0);
    // Starting to learn again frees the old slot at once, before any new controller has moved; the
    // two checks below run while learning is still open.
    map->learnControllerForObject(&knob, 5);
    EXPECT_EQ(map->parameterAt(0, 10), -1);
    EXPECT_EQ(map->objectAt(0, 10), nullptr);
    map->setValue(0.1f, 11, 2);
    EXPECT_EQ(map->getMIDIControllerForObject(&knob), 2 * 128 + 11);
}

TEST_F(MIDILearnMap, FirstSlotIsLowestChannelThenController) {
    Bytes file = header();
    // Three slots hold parameter 9, stored neither in channel nor in controller order. The
    // expected answer is 2 x 128 + 50 = 306, not 513 from the first entry or 356 from the second.
    appendEntry(file, 4, 1, 9);
    appendEntry(file, 2, 100, 9);
    appendEntry(file, 2, 50, 9);
    writeFile(mapFile(), file);
    auto map = makeMap();
    Knob knob;
    map->setControllerObject(&knob, 9);
    EXPECT_EQ(map->getMIDIControllerForObject(&knob), 2 * 128 + 50);
}

TEST_F(MIDILearnMap, LoadedMapActsOnlyOnceControlsBind) {
    Bytes file = header();
    appendEntry(file, 0, 20, 77);
    writeFile(mapFile(), file);
    auto map = makeMap();
    // The assignment is known from the file alone; a control is attached later by its parameter
    // number.
    EXPECT_EQ(map->parameterAt(0, 20), 77);
    map->setValue(1.0f, 20, 0);  // nothing bound: nothing happens

    ASSERT_TRUE(map->saveState());
    EXPECT_EQ(readFile(mapFile()), file);  // unbound assignments are written back unchanged

    Knob knob;
    map->setControllerObject(&knob, 77);
    map->setValue(1.0f, 20, 0);
    EXPECT_EQ(knob.received.size(), 1u);

    map->removeControllerObject(&knob, 77);  // unbinds, keeps the assignment
    map->setValue(1.0f, 20, 0);
    EXPECT_EQ(knob.received.size(), 1u);
    EXPECT_EQ(map->parameterAt(0, 20), 77);
}

TEST_F(MIDILearnMap, ForeignOrDamagedFilesLoadOnlyWhatIsSound) {
    // Each case is a complete file image. An expected -1 means that nothing at all was taken from
    // it.
    struct Case {
        const char* name;
        Bytes file;
        int expectedAt0x10;  // parameter of channel 0, controller 16
    };
    Bytes wrongSecond;
    appendTag(wrongSecond, "MIDI");
    appendTag(wrongSecond, "CTRX");
    appendInt(wrongSecond, 100);
    appendEntry(wrongSecond, 0, 16, 3);

    Bytes wrongVersion;
    appendTag(wrongVersion, "MIDI");
    appendTag(wrongVersion, "CTRL");
    appendInt(wrongVersion, 101);
    appendEntry(wrongVersion, 0, 16, 3);

    Bytes outOfMap = header();
    appendEntry(outOfMap, 16, 16, 4);   // channel 16 does not exist
    appendEntry(outOfMap, 0, 128, 4);   // nor controller 128
    appendEntry(outOfMap, 0, 16, 3);    // the entries after them still load

    // The last entry stops after its channel word, so the reader runs out of data in the middle of
    // an entry.
    Bytes truncated = header();
    appendEntry(truncated, 0, 16, 3);
    appendTag(truncated, "ITEM");
    appendWord(truncated, 0);  // channel only: binds nothing

    const Case cases[] = {
        {"second item is not CTRL", wrongSecond, -1},
        {"unknown version", wrongVersion, -1},
        {"entries outside the map", outOfMap, 3},
        {"truncated last entry", truncated, 3},
    };
    for (const Case& c : cases) {
        writeFile(mapFile(), c.file);
        auto map = makeMap();
        EXPECT_EQ(map->parameterAt(0, 16), c.expectedAt0x10) << c.name;
        // If the missing controller and parameter of the truncated entry were read as zeros, they
        // would land in this slot, channel 0 and controller 0, and replace the -1.
        EXPECT_EQ(map->parameterAt(0, 0), -1) << c.name;
        // Goes through all 2048 slots but the expected one, so an entry outside the map cannot
        // have wrapped into some other slot: controller 128 of channel 0 would be slot 0 of
        // channel 1.
        for (int ch = 0; ch < 16; ++ch) {
            for (int cc = 0; cc < 128; ++cc) {
                if (!(ch == 0 && cc == 16)) {
                    ASSERT_EQ(map->parameterAt(ch, cc), -1) << c.name;
                }
            }
        }
        map.reset();
        std::filesystem::remove(mapFile());
    }
}

TEST_F(MIDILearnMap, MessagesOutsideTheMapAreIgnored) {
    auto map = makeMap();
    Knob knob;
    map->learnControllerForObject(&knob, 1);
    // Each pair is controller, then channel, with one or both just past either end of the range or
    // far beyond it. Learning must stay open, as an ignored message may not use up the pending
    // binding.
    for (auto [controller, channel] : {std::pair{128, 0}, {-1, 0}, {5, 16}, {5, -1}, {300, 40}}) {
        map->setValue(0.5f, controller, channel);
        EXPECT_TRUE(map->inLearningMode()) << controller << "/" << channel;
    }
}

TEST_F(MIDILearnMap, ControlThatGoesAwayIsNeverCalledAgain) {
    auto map = makeMap();
    // Held by pointer so that the test can destroy the control while the map lives on.
    auto knob = std::make_unique<Knob>();
    map->learnControllerForObject(knob.get(), 33);
    map->setValue(0.0f, 1, 0);
    knob.reset();
    EXPECT_EQ(map->objectAt(0, 1), nullptr);
    EXPECT_EQ(map->parameterAt(0, 1), 33);  // the assignment outlives the control
    map->setValue(0.5f, 1, 0);               // the sanitizer run catches a call into the dead knob

    // A control that goes away while learning ends the learning.
    auto learner = std::make_unique<Knob>();
    map->learnControllerForObject(learner.get(), 34);
    learner.reset();
    EXPECT_FALSE(map->inLearningMode());
    // With the learner gone, this message must not create an assignment for parameter 34.
    map->setValue(0.5f, 2, 0);
    EXPECT_EQ(map->parameterAt(0, 2), -1);
}

TEST_F(MIDILearnMap, ControlOutlivingTheMapIsSafe) {
    // Declared outside the inner block so that it outlives the map it was bound to, the reverse of
    // the test above.
    auto knob = std::make_unique<Knob>();
    {
        auto map = makeMap();
        map->learnControllerForObject(knob.get(), 8);
        map->setValue(0.5f, 3, 0);
    }
    knob.reset();  // must not reach the destroyed map
}

TEST_F(MIDILearnMap, FailedSaveKeepsTheStoredMap) {
    // Two entries make 12 + 2 x 12 = 36 bytes, and the limit set below is 20, so the write must
    // break off inside the first entry.
    Bytes stored = header();
    appendEntry(stored, 1, 2, 3);
    appendEntry(stored, 1, 3, 4);
    writeFile(mapFile(), stored);
    auto map = makeMap();

    // A file size limit below what the map needs makes the write fail, even for root.
    struct sigaction ignore {}, previous{};
    // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit fails
    // with an error that saveState can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, which is what allows the old value to
    // be put back afterwards.
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process: a
    // failure message written to a log file could hit it too.
    const bool saved = map->saveState();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(mapFile()), stored);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "midictrl") << "temporary left behind";
}

TEST_F(MIDILearnMap, EngineCreatesTheMapFromTheSharedContainer) {
    // The file has to be in place before the engine is created, as the map is expected to be
    // filled as soon as the constructor returns.
    std::filesystem::create_directories(dir.container());
    Bytes file = header();
    appendEntry(file, 0, 1, 0x123);
    writeFile(dir.container() / "midictrl", file);
    auto engine = std::make_unique<CEngine>();
    ASSERT_NE(engine->midiLearn, nullptr);
    EXPECT_EQ(engine->midiLearn->parameterAt(0, 1), 0x123);
}

}  // namespace
