// Library folders and the factory content copy: everything the first time, nothing the
// second, user edits kept, deleted factory files back.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>
#include <string>

#include "library/SharedContainer.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FactoryContent : public ::testing::Test {
protected:
    void SetUp() override {
        content = dir.path() / "bundle" / "content";
        container = dir.path() / "container";
        fs::create_directories(container);
        writeText(content / "instruments/Factory/Bass/Deep Sub.morv", "bass");
        writeText(content / "instruments/Factory/Pad/Glass.morv", "pad");
        writeText(content / "arpeggios/Up.arp", "up");
        morv::setLogQuiet(true);  // file systems without user attributes log a warning
    }
    void TearDown() override { morv::setLogQuiet(false); }

    int copyAll() {
        morv::createLibraryFolders(container);
        return morv::copyFactoryFolder(content, container, "instruments") +
               morv::copyFactoryFolder(content, container, "arpeggios");
    }

    TempDir dir;
    fs::path content;
    fs::path container;
};

TEST_F(FactoryContent, FirstStartCopiesEverythingSecondNothing) {
    EXPECT_EQ(copyAll(), 3);
    for (const char* name : morv::kLibraryFolders) EXPECT_TRUE(fs::is_directory(container / name)) << name;
    EXPECT_EQ(readText(container / "instruments/Factory/Pad/Glass.morv"), "pad");
    EXPECT_EQ(copyAll(), 0);
}

TEST_F(FactoryContent, UserEditsStayAndDeletedFilesComeBack) {
    copyAll();
    writeText(container / "instruments/Factory/Bass/Deep Sub.morv", "my bass");
    fs::remove(container / "arpeggios/Up.arp");
    EXPECT_EQ(copyAll(), 1);
    EXPECT_EQ(readText(container / "instruments/Factory/Bass/Deep Sub.morv"), "my bass");
    EXPECT_EQ(readText(container / "arpeggios/Up.arp"), "up");
}

TEST_F(FactoryContent, CopiedFilesAreMarkedFoldersAreNot) {
    copyAll();
    char value[16] = {};
    const auto file = container / "arpeggios/Up.arp";
    const ssize_t n = ::getxattr(file.c_str(), "user.xdg.robots.backup", value, sizeof value);
    if (n < 0 && errno == ENOTSUP) GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(value, 5), "false");
    EXPECT_LT(::getxattr((container / "arpeggios").c_str(), "user.xdg.robots.backup", value, sizeof value), 0);
}

TEST_F(FactoryContent, MissingContainerOrContentCopiesNothing) {
    EXPECT_EQ(morv::copyFactoryFolder(dir.path() / "no-bundle", container, "instruments"), 0);
    const fs::path missing = dir.path() / "gone" / "container";
    morv::createLibraryFolders(missing);  // only the last component is ever created
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(morv::copyFactoryFolder(content, missing, "instruments"), 0);
}

TEST_F(FactoryContent, LinkedFoldersAreNotFollowed) {
    fs::create_directory_symlink(dir.path(), content / "instruments" / "loop");
    EXPECT_EQ(copyAll(), 3);
    EXPECT_FALSE(fs::exists(container / "instruments" / "loop"));
}

}  // namespace
