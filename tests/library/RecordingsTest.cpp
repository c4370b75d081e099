// The recordings folder by name: which names are taken, listing, existence and deletion.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "library/Recordings.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The fixture creates the recordings folder up front, because touch opens a file without making
// its parents. Most tests hand that folder to the functions under test and compare the answer with
// the files on disk. The name check needs no disk and so runs without the fixture.
class Recordings : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(folder()); }
    fs::path folder() const { return dir.container() / "recordings"; }
    void touch(const fs::path& path) { std::ofstream(path) << "x"; }
    TempDir dir;
};

TEST(RecordingNames, OnlyPlainFileNamesAreTaken) {
    // Two dots are refused as a whole name or a path step, but not inside a name such as "a..b".
    // The longest allowed name and one byte more mark the limit. The explicit length 8 keeps the
    // bytes after the NUL, where a plain literal would end.
    const std::pair<std::string, bool> cases[] = {
        {"Take", true},
        {"Take 2 (live)", true},
        {".hidden", true},
        {std::string(morv::kMaxRecordingNameBytes, 'a'), true},
        {"", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../up", false},
        {"a..b", true},
        {"Jam...", true},
        {".", false},
        {"back\\slash", false},
        {std::string("nul\0byte", 8), false},
        {std::string(morv::kMaxRecordingNameBytes + 1, 'a'), false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(morv::isValidRecordingName(name), valid) << name;
}

TEST_F(Recordings, FolderIsInTheSharedContainer) {
    // The function takes no argument, so it has to find the container by itself.
    EXPECT_EQ(morv::recordingsFolder(), folder());
}

TEST_F(Recordings, ListsWavFilesWithoutExtensionSortedWithoutCase) {
    for (const char* name : {"take2.wav", "Take.WAV", "notes.txt", "b.Wav", "A.wav", "wav"})
        touch(folder() / name);
    // Only names that lead back to their file: "Take.WAV" and "b.Wav" could not be played.
    EXPECT_EQ(morv::loadRecordings(folder()), (std::vector<std::string>{"A", "take2"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(morv::loadRecordings(dir.path() / "missing").empty());
}

TEST_F(Recordings, ExistsAndRemoveStayInsideTheFolder) {
    touch(folder() / "Take.wav");
    // This file stands exactly where "../outside" would lead, so the refusals below come from the
    // name and not from a missing file.
    touch(dir.container() / "outside.wav");
    EXPECT_TRUE(morv::recordingExists(folder(), "Take"));
    EXPECT_FALSE(morv::recordingExists(folder(), "Other"));
    EXPECT_FALSE(morv::recordingExists(folder(), "../outside"));

    EXPECT_FALSE(morv::removeRecording(folder(), "../outside"));
    EXPECT_TRUE(fs::exists(dir.container() / "outside.wav"));
    EXPECT_FALSE(morv::removeRecording(folder(), "Other"));  // nothing there: ignored
    EXPECT_TRUE(morv::removeRecording(folder(), "Take"));
    EXPECT_FALSE(fs::exists(folder() / "Take.wav"));
}

}  // namespace
