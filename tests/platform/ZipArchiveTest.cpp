// The zip layer: a folder round trip, and archives that try to write outside their folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/zip/ZipArchive.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that zero bytes and line ends come back unchanged. A file that cannot be
// opened gives an empty string, so a comparison with real content fails as it should.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folders first, since ofstream does not. The stream is a temporary that closes
// at the end of the statement, so the content can be read back as soon as this returns.
void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

TEST(ZipArchive, FolderRoundTripKeepsFilesAndLeavesLinksOut) {
    TempDir dir;
    const fs::path source = dir.path() / "source";
    // The length is given because the content holds a zero byte: built from the literal alone, the
    // string would end after the four letters instead of having 7 bytes.
    writeFile(source / "instruments/Factory/Bass/Deep #001.morv", std::string("mMRV\0\1\2", 7));
    writeFile(source / "instruments/Factory/Lead.morv", "lead");
    fs::create_symlink("/etc/passwd", source / "instruments/passwd.morv");
    const fs::path archive = dir.path() / "library.morv.zip";
    ASSERT_TRUE(morv::zipFolder(source, archive));

    const morv::UnzipReport report = morv::unzipArchive(archive, dir.path() / "out");
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.filesWritten, 2);
    EXPECT_EQ(readFile(dir.path() / "out/instruments/Factory/Bass/Deep #001.morv"), std::string("mMRV\0\1\2", 7));
    EXPECT_EQ(readFile(dir.path() / "out/instruments/Factory/Lead.morv"), "lead");
    // symlink_status looks at the link itself. Plain exists would follow it, and so miss a link
    // whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "out/instruments/passwd.morv")));
}

// Names up to the folder's longest (255 bytes) are saved by the library; unpacking one used to
// fail, its temporary beside it being named after it with a suffix.
TEST(ZipArchive, LongNamesTheFolderTakesRoundTrip) {
    std::string cjk;
    for (int i = 0; i < 80; ++i) cjk += "\u97f3";
    // In bytes these are 250 + 5 = 255, 80 * 3 + 5 = 245 and 255. The middle one has just 85
    // characters, so it tells a limit counted in bytes from one counted in characters.
    const std::string names[] = {std::string(250, 'a') + ".morv", cjk + ".morv", std::string(255, 'b')};
    TempDir dir;
    // Each file holds its own name, so content that ended up under the wrong name would show.
    for (const std::string& name : names) writeFile(dir.path() / "in/Long" / name, name);
    ASSERT_TRUE(morv::zipFolder(dir.path() / "in", dir.path() / "long.zip"));
    const morv::UnzipReport report = morv::unzipArchive(dir.path() / "long.zip", dir.path() / "out");
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.filesWritten, 3);
    for (const std::string& name : names)
        EXPECT_EQ(readFile(dir.path() / "out/Long" / name), name) << name.size();
    for (const auto& entry : fs::directory_iterator(dir.path() / "out/Long"))
        EXPECT_EQ(entry.path().filename().native().find(".tmp."), std::string::npos) << "temporary left";
}

TEST(ZipArchive, ProgressCountsEveryFileAndCanStopTheZip) {
    TempDir dir;
    const fs::path source = dir.path() / "source";
    for (const char* name : {"a.morv", "b.morv", "sub/c.morv"}) writeFile(source / name, name);
    // The link must not count as a file: the total told below stays at 3.
    fs::create_symlink(source / "a.morv", source / "link.morv");
    std::vector<std::pair<size_t, size_t>> told;
    ASSERT_TRUE(morv::zipFolder(source, dir.path() / "all.zip", [&](size_t done, size_t total) {
        told.emplace_back(done, total);
        return true;
    }));
    // The exact list also fixes the order and number of calls: one after each file, with done
    // starting at 1 and no call for 0 of 3.
    EXPECT_EQ(told, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 3}, {3, 3}}));

    // Stopped after the first file: no archive, and nothing left beside it.
    EXPECT_FALSE(morv::zipFolder(source, dir.path() / "stopped.zip", [](size_t done, size_t) { return done < 1; }));
    EXPECT_FALSE(fs::exists(dir.path() / "stopped.zip"));
    // Adding the comparison's result counts one for each entry besides the source folder and the
    // finished archive, so a temporary under whatever name is noticed.
    size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) leftovers += entry.path().filename() != "source" &&
                                                                             entry.path().filename() != "all.zip";
    EXPECT_EQ(leftovers, 0u);
}

TEST(ZipArchive, FolderCopiesLeaveLinksOut) {
    TempDir dir;
    const fs::path outside = dir.path() / "outside";
    writeFile(outside / "secret.txt", "secret");
    const fs::path source = dir.path() / "source";
    writeFile(source / "Deep.morv", "deep");
    writeFile(source / "Pads/Glass.morv", "glass");
    // The target is a real folder with a file in it, so a copy that followed the link would have
    // something to bring along.
    fs::create_directory_symlink(outside, source / "linked folder");
    fs::create_symlink(outside / "secret.txt", source / "Pads/secret.morv");
    // None of the three levels exists yet; the copy has to create them.
    const fs::path copy = dir.path() / "copy/instruments/Factory";
    ASSERT_TRUE(morv::copyFolderWithoutLinks(source, copy));
    EXPECT_EQ(readFile(copy / "Deep.morv"), "deep");
    EXPECT_EQ(readFile(copy / "Pads/Glass.morv"), "glass");
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "linked folder")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "Pads/secret.morv")));
    // A linked folder is never copied as a source either.
    EXPECT_FALSE(morv::copyFolderWithoutLinks(source / "linked folder", dir.path() / "copy2"));
}

TEST(ZipArchive, EntryNameRules) {
    // A trailing slash names a folder, and two dots inside a longer part, as in "a..b", are not a
    // step upwards.
    for (const char* safe : {"a.morv", "Factory/Bass/Deep #001.morv", "folder/", "über/ñ.morv", "a..b/c"}) {
        EXPECT_TRUE(morv::isSafeEntryName(safe)) << safe;
    }
    // Parts that are empty, "." or ".." are refused wherever they stand, even when the path as a
    // whole would stay inside, as with "a/./b". Backslashes, drive prefixes and control characters
    // are refused too.
    for (const char* unsafe : {"", "/etc/passwd", "../x.morv", "a/../../x", "a/./b", "a//b", "a\\..\\b",
                               "C:/x", "a/\x01.morv", "./a"}) {
        EXPECT_FALSE(morv::isSafeEntryName(unsafe)) << unsafe;
    }
    // The limit is for one part of the path, not the whole name: "Long/" with a 255-byte file name
    // is 260 bytes and unpacks in the test above, while a single part of 256 bytes is refused.
    EXPECT_FALSE(morv::isSafeEntryName(std::string(256, 'a')));
}

TEST(ZipArchive, HostileEntriesAreRefusedAndTheRestUnpacks) {
    TempDir dir;
    const fs::path archive = dir.path() / "hostile.zip";
    {
        ZipWriter zip(archive.string());
        ASSERT_TRUE(zip.ok());
        EXPECT_TRUE(zip.add("good.morv", "good"));
        EXPECT_TRUE(zip.add("../escaped.morv", "x"));
        EXPECT_TRUE(zip.add("/tmp/absolute.morv", "x"));
        EXPECT_TRUE(zip.add("deep/../../escaped2.morv", "x"));
        // The mode marks the entry as a symbolic link, and its content is the link's target.
        EXPECT_TRUE(zip.add("link", "/etc", S_IFLNK | 0777));
        EXPECT_TRUE(zip.add("link/passwd", "x"));  // would write through the link had it been made
        EXPECT_TRUE(zip.add("fifo", "", S_IFIFO | 0644));
    }
    // One step up from out is box, still inside the temporary folder, where "../escaped.morv"
    // would turn up if it were let through.
    const fs::path out = dir.path() / "box/out";
    const morv::UnzipReport report = morv::unzipArchive(archive, out);
    EXPECT_TRUE(report.opened);
    EXPECT_FALSE(report.complete());
    EXPECT_EQ(report.filesWritten, 2);  // good.morv, and link/passwd as a plain file in a real folder
    // Of the seven entries two are written; the two names with "..", the absolute one, the link
    // and the fifo make up the five.
    EXPECT_EQ(report.refused.size(), 5u);
    EXPECT_EQ(readFile(out / "good.morv"), "good");
    // The status must be that of the entry itself: following a link to /etc would also report a
    // directory.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(out / "link")));
    EXPECT_FALSE(fs::exists(dir.path() / "box/escaped.morv"));
    EXPECT_FALSE(fs::exists(dir.path() / "escaped2.morv"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.morv"));
}

TEST(ZipArchive, ExistingLinksOnDiskAreNotWrittenThrough) {
    TempDir dir;
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    // The entry's name is harmless by the name rules, so here the refusal has to come from looking
    // at what is already on disk.
    fs::create_directory_symlink(outside, out / "Factory");
    const fs::path archive = dir.path() / "a.zip";
    {
        ZipWriter zip(archive.string());
        EXPECT_TRUE(zip.add("Factory/x.morv", "x"));
    }
    const morv::UnzipReport report = morv::unzipArchive(archive, out);
    EXPECT_EQ(report.refused, std::vector<std::string>{"Factory/x.morv"});
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(ZipArchive, ReplacesFilesWholeAndKeepsThemWhenAnEntryIsBroken) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    writeFile(out / "a.morv", "old");
    const fs::path archive = dir.path() / "a.zip";
    {
        ZipWriter zip(archive.string());
        EXPECT_TRUE(zip.add("a.morv", std::string(5000, 'n')));
    }
    EXPECT_TRUE(morv::unzipArchive(archive, out).complete());
    EXPECT_EQ(readFile(out / "a.morv"), std::string(5000, 'n'));

    // Damage the stored data: the CRC check fails and the file stays as it was.
    std::string bytes = readFile(archive);
    // The name stands first in the entry's local header, ahead of the index at the archive's end.
    // The data follows it, so the first match plus the 6 bytes of "a.morv" is where the data
    // begins.
    const size_t data = bytes.find("a.morv") + 6;
    // XOR with a nonzero value changes each of the 8 bytes but not the length, and the index is
    // untouched, so the archive still opens and just this entry fails.
    for (size_t i = data; i < data + 8; ++i) bytes[i] ^= 0x5A;
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    const morv::UnzipReport broken = morv::unzipArchive(archive, out);
    EXPECT_EQ(broken.failed.size(), 1u);
    EXPECT_EQ(readFile(out / "a.morv"), std::string(5000, 'n'));
    // The temporary of the failed entry must be gone as well.
    for (const auto& entry : fs::directory_iterator(out)) EXPECT_EQ(entry.path().filename(), "a.morv");
}

TEST(ZipArchive, BrokenArchivesAreNotReportedComplete) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        // When set, the second entry's signature in the index is overwritten before unpacking.
        bool damageSecondIndexEntry;
        std::vector<std::string> refused;
        std::vector<std::string> failed;
        int written;
    };
    const std::vector<Case> cases = {
        // One byte past the longest name taken: refused under its first 4096 bytes, the rest unpacks.
        {"long name", {std::string(4097, 'a'), "after.morv"}, false, {std::string(4096, 'a')}, {}, 1},
        // The walk stops at the second index entry; the entries after it were never seen.
        {"damaged index", {"one.morv", "two.morv", "three.morv"}, true, {}, {"(damaged archive index)"}, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path archive = dir.path() / "a.zip";
        {
            ZipWriter zip(archive.string());
            for (const std::string& name : c.names) ASSERT_TRUE(zip.add(name, "x")) << c.what;
        }
        if (c.damageSecondIndexEntry) {
            std::string bytes = readFile(archive);
            // This signature opens each entry's record in the zip index. Searching again from one
            // byte past the first match finds the second entry's record.
            const std::string signature("PK\1\2", 4);
            const size_t second = bytes.find(signature, bytes.find(signature) + 1);
            ASSERT_NE(second, std::string::npos) << c.what;
            // Two bytes replace two, so the offsets in the archive stay right and the damage is
            // confined to this record.
            bytes.replace(second, 2, "XX");
            std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
        }
        const morv::UnzipReport report = morv::unzipArchive(archive, dir.path() / "out");
        EXPECT_TRUE(report.opened) << c.what;
        // An archive that opens but is not unpacked in full must not pass as complete, whether an
        // entry was refused or the index broke off.
        EXPECT_FALSE(report.complete()) << c.what;
        EXPECT_EQ(report.refused, c.refused) << c.what;
        EXPECT_EQ(report.failed, c.failed) << c.what;
        EXPECT_EQ(report.filesWritten, c.written) << c.what;
    }
}

TEST(ZipArchive, NotAnArchiveIsReportedAsSuch) {
    TempDir dir;
    writeFile(dir.path() / "x.zip", "this is not a zip archive");
    // A file that is no archive and a path with no file both end with opened false, which sets
    // them apart from the damaged archives above.
    EXPECT_FALSE(morv::unzipArchive(dir.path() / "x.zip", dir.path() / "out").opened);
    EXPECT_FALSE(morv::unzipArchive(dir.path() / "missing.zip", dir.path() / "out").opened);
}

}  // namespace
