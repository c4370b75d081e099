// The shared settings suite and the folders it lives in.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/core/AtomicFile.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsSuite.h"
#include "support/TempDir.h"

namespace {

using morv::SettingsSuite;

// Nothing has been stored under these keys, so each typed getter has to fall back to the zero of
// its own type. has() is what tells a missing key from a stored zero.
TEST(SettingsSuite, MissingKeysReadAsZero) {
    TempDir dir;
    SettingsSuite s(dir.path() / "settings.json");
    EXPECT_EQ(s.number("midi_channel"), 0.0);
    EXPECT_EQ(s.integer("midi_channel"), 0);
    EXPECT_FALSE(s.boolean("activeMPE"));
    EXPECT_EQ(s.text("name"), "");
    EXPECT_FALSE(s.has("name"));
}

TEST(SettingsSuite, ValuesSurviveAndAreSeenByAnotherInstance) {
    TempDir dir;
    // The test does not create "sub" itself, so the first set call has to make the folder before
    // it can write.
    const auto file = dir.path() / "sub" / "settings.json";
    SettingsSuite app(file), plugin(file);
    EXPECT_TRUE(app.setInteger("midi_channel", 3));
    EXPECT_TRUE(app.setBoolean("activeMPE", true));
    EXPECT_TRUE(app.setText("lastInstrument", "Bass/Deep"));
    EXPECT_TRUE(app.setNumber("volume", 0.75));

    EXPECT_EQ(plugin.integer("midi_channel"), 3);
    EXPECT_TRUE(plugin.boolean("activeMPE"));
    EXPECT_EQ(plugin.text("lastInstrument"), "Bass/Deep");
    EXPECT_EQ(plugin.number("volume"), 0.75);

    // The other program changes the file: the next read sees it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(plugin.setInteger("midi_channel", 12));
    EXPECT_EQ(app.integer("midi_channel"), 12);
    // plugin has read this key but not set it, so its write of midi_channel must carry over the
    // values app stored.
    EXPECT_TRUE(app.has("activeMPE"));
}

TEST(SettingsSuite, DamagedFileAndOddValuesReadSafely) {
    TempDir dir;
    const auto file = dir.path() / "settings.json";
    {
        std::ofstream(file) << "{ \"big\": 1e300, \"flag\": true, \"text\": 5, \"num\": \"7\" }";
    }
    SettingsSuite s(file);
    // 1e300 does not fit an int and a plain cast would be undefined behaviour, so the value is
    // held to the largest int.
    EXPECT_EQ(s.integer("big"), std::numeric_limits<int>::max());
    EXPECT_EQ(s.integer("flag"), 1);
    // Text and numbers are not converted into each other: the number 5 does not read as "5", nor
    // the string "7" as 7.0 below. The boolean true, however, reads as the integer 1.
    EXPECT_EQ(s.text("text"), "");
    EXPECT_EQ(s.number("num"), 0.0);

    std::ofstream(file, std::ios::trunc) << "not json at all, and longer than before";
    morv::setLogQuiet(true);
    EXPECT_EQ(s.integer("flag"), 1);  // keeps what it had
    morv::setLogQuiet(false);
}

TEST(AtomicFile, WritesAsideAndLeavesNoTemporary) {
    TempDir dir;
    const auto target = dir.path() / "file.txt";
    ASSERT_TRUE(morv::writeFileAtomically(target, "one"));
    ASSERT_TRUE(morv::writeFileAtomically(target, "two"));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "two");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
    // Unlike the settings suite, the plain atomic write does not create a missing parent folder;
    // it reports failure.
    EXPECT_FALSE(morv::writeFileAtomically(dir.path() / "missing" / "x", "y"));
}

TEST(Folders, ContainerComesFromTheEnvironment) {
    TempDir dir;  // sets MORVALINE_HOME
    EXPECT_EQ(morv::sharedContainer(), dir.container());
    EXPECT_EQ(morv::documentsFolder("morvaline"), dir.container() / "Documents" / "morvaline");

    const char* saved = std::getenv("MORVALINE_HOME");
    // Copied into a string because the pointer from getenv may no longer hold once the variable is
    // changed.
    const std::string keep = saved ? saved : "";
    unsetenv("MORVALINE_HOME");
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(morv::sharedContainer(), std::filesystem::path("/tmp/xdg-test/morvaline"));
    unsetenv("XDG_DATA_HOME");
    // The environment belongs to the whole process, so the variable is put back for dir and for
    // the tests that run after this one.
    setenv("MORVALINE_HOME", keep.c_str(), 1);

    setenv("MORVALINE_CONTENT", "/opt/content", 1);
    EXPECT_EQ(morv::bundleContentFolder(), std::filesystem::path("/opt/content"));
    unsetenv("MORVALINE_CONTENT");
}

}  // namespace
