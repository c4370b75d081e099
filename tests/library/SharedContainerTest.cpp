// Library folders and the factory content copy: everything the first time, nothing the
// second, user edits kept, deleted factory files back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/xattr.h>

#include <csignal>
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

// A first start on a disk that runs full: the copy that did not fit leaves nothing under its
// name (a file cut short there would count as copied at every later start), and the next start
// with room copies it whole.
TEST_F(FactoryContent, ACopyCutShortByAFullDiskComesWholeAtTheNextStart) {
    const std::string big(200000, 'x');
    writeText(content / "instruments/Factory/Big.morv", big);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit full = old;
    full.rlim_cur = 50000;  // writes fail beyond this size, even for root
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    copyAll();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    const fs::path copy = container / "instruments/Factory/Big.morv";
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(copyAll(), 1);
    EXPECT_EQ(readText(copy), big);
    for (const auto& entry : fs::directory_iterator(copy.parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.front() != '.' && name.find(".tmp") == std::string::npos) << "left behind: " << name;
    }
}

TEST_F(FactoryContent, CopiedFilesAreMarkedFoldersAreNot) {
    copyAll();
    char value[16] = {};
    const auto file = container / "arpeggios/Up.arp";
    const ssize_t n = ::getxattr(file.c_str(), "user.xdg.robots.backup", value, sizeof value);
    if (n < 0 && errno == ENOTSUP) GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(value, 5), "false");
    EXPECT_LT(::getxattr((container / "arpeggios").c_str(), "user.xdg.robots.backup", value, sizeof value),
              0);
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
