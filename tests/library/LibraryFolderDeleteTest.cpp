// Deleting a whole folder of the instrument library: everything inside goes, links are
// removed as links and never followed, and nothing outside "instruments" is ever touched.
// Also the check of names a player types for new folders and sounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include "LibraryTestSupport.h"
#include "library/CInstrumentLibrary.h"
#include "library/NewItemName.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using libtest::readBytes;
using libtest::writeBytes;

// The fixture gives each test its own temporary directory, with the library root at "instruments"
// inside its container. SetUp does not create that root: it appears when a test first writes a
// file below it, since writeBytes makes the parent folders. The tests build a small tree, call
// CInstrumentLibrary on it, and then read the disk again to see what went and what stayed.
class FolderDelete : public ::testing::Test {
  protected:
    void SetUp() override { morv::setLogQuiet(true); }
    void TearDown() override { morv::setLogQuiet(false); }
    fs::path root() const { return dir.container() / "instruments"; }
    TempDir dir;
};

TEST_F(FolderDelete, RemovesTheTreeButNeverWhatLinksPointAt) {
    const fs::path outside = dir.path() / "elsewhere";
    writeBytes(outside / "precious.morv", "precious");
    writeBytes(root() / "Keep/Sibling.morv", "sibling");
    writeBytes(root() / "Gone/A.morv", "a");
    writeBytes(root() / "Gone/Deep/Deeper/B.morv", "b");
    // The two links sit at different depths, one to a folder and one to a file. A removal that
    // followed either would destroy precious.morv, which is read back at the end.
    fs::create_directory_symlink(outside, root() / "Gone/Deep/link-to-folder");
    fs::create_symlink(outside / "precious.morv", root() / "Gone/link-to-file.morv");

    const auto contents = CInstrumentLibrary::folderContents(root() / "Gone");
    EXPECT_EQ(contents.files, 4u);  // two sounds and two links
    // Deep and Deeper. Gone itself is not counted, and link-to-folder counts as a file, not as a
    // third folder.
    EXPECT_EQ(contents.folders, 2u);

    EXPECT_TRUE(CInstrumentLibrary::removeFolderFromURL(root() / "Gone"));
    // symlink_status looks at the entry itself, so even a dangling link left under this name would
    // be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "Gone")));
    EXPECT_EQ(readBytes(outside / "precious.morv"), "precious");
    EXPECT_EQ(readBytes(root() / "Keep/Sibling.morv"), "sibling");
}

TEST_F(FolderDelete, RefusesTheLibraryItselfLinksAndEverythingOutside) {
    const fs::path outside = dir.path() / "elsewhere";
    writeBytes(outside / "precious.morv", "precious");
    writeBytes(root() / "User/Lead.morv", "lead");
    fs::create_directory_symlink(outside, root() / "Linked");
    // "." and "User/.." are other spellings of the library root, so comparing the plain path text
    // would miss them. Linked lies inside the root but leads out of it, and Lead.morv is a file,
    // not a folder.
    for (const fs::path& refused : {root(), root() / ".", root() / "User/..", root() / "Linked", outside,
                                    dir.container() / "arpeggios", root() / "User/Lead.morv"}) {
        // Made before the call, so that the refusal of "arpeggios" concerns a folder that exists.
        fs::create_directories(dir.container() / "arpeggios");
        EXPECT_FALSE(CInstrumentLibrary::removeFolderFromURL(refused)) << refused;
    }
    EXPECT_EQ(readBytes(outside / "precious.morv"), "precious");
    EXPECT_EQ(readBytes(root() / "User/Lead.morv"), "lead");
    EXPECT_TRUE(fs::is_symlink(root() / "Linked"));
    EXPECT_TRUE(fs::is_directory(dir.container() / "arpeggios"));
}

TEST_F(FolderDelete, AFolderThatCannotBeEmptiedStays) {
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    writeBytes(root() / "Locked/Inner/A.morv", "a");
    // Deleting an entry needs write permission on the folder holding it, so A.morv cannot go, and
    // Inner and Locked cannot become empty.
    fs::permissions(root() / "Locked/Inner", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(CInstrumentLibrary::removeFolderFromURL(root() / "Locked"));
    // Reached even if the expectation above fails, because EXPECT does not end the test; the tree
    // can then be deleted again.
    fs::permissions(root() / "Locked/Inner", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(readBytes(root() / "Locked/Inner/A.morv"), "a");
}

TEST(NewItemName, TrimsAndRefusesNamesThatAreNotOneEntry) {
    struct Case {
        // The expected name is the trimmed text, for refused input too: " .x" becomes ".x" and is
        // then refused for its dot.
        std::string typed;
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"  Deep Bass \t", "Deep Bass", true},
        {"Ünïcode ♪", "Ünïcode ♪", true},
        {"a.b", "a.b", true},
        {"", "", false},
        {"   ", "", false},
        {"Bass/Deep", "Bass/Deep", false},
        {"../x", "../x", false},
        {".hidden", ".hidden", false},
        {" .x", ".x", false},
        {std::string("a\0b", 3), std::string("a\0b", 3), false},
        {"a\x01z", "a\x01z", false},
        {"a\x7fz", "a\x7fz", false},
        {"two\nlines", "two\nlines", false},
        {std::string(128, 'a'), std::string(128, 'a'), true},
        {std::string(129, 'a'), std::string(129, 'a'), false},
    };
    for (const Case& c : cases) {
        const morv::NameCheck check = morv::checkNewItemName(c.typed);
        EXPECT_EQ(check.name, c.name) << c.typed;
        EXPECT_EQ(check.accepted(), c.accepted) << c.typed;
        EXPECT_EQ(check.refusal.empty(), c.accepted) << c.typed;
    }
    EXPECT_EQ(morv::checkNewItemName("").refusal, "Please enter a name.");
    EXPECT_EQ(morv::checkNewItemName("a/b").refusal, "A name may not contain \"/\".");
    // Counted in bytes: 43 notes of three bytes each are one byte too many.
    std::string notes;
    for (int i = 0; i < 43; ++i) notes += "\u266a";
    EXPECT_EQ(morv::checkNewItemName(notes).refusal, "That name is too long.");
    // Dropping three bytes removes exactly one whole note: 42 notes make 126 bytes, within the 128
    // accepted above.
    EXPECT_TRUE(morv::checkNewItemName(notes.substr(3)).accepted());
}

}  // namespace
