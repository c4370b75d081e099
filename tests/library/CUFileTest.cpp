// The tagged binary stream: encodings byte for byte, the pending tag, bounded reads and
// writes, and files and memory buffers behaving alike.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "library/CUFile.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each value is cut to its low byte, so character literals and hex numbers can be mixed in one
// expected sequence.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

// A file that cannot be opened gives an empty vector, so a missing file shows up as a mismatch in
// the caller's comparison.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is flushed and closed when it goes out of scope, so the caller can open the path for
// reading as soon as this returns.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes through a memory stream large enough and returns what it wrote.
template <typename Writer>
Bytes writeToMemory(Writer&& writer) {
    // The filler is neither zero nor a value the tests expect, so a byte that was counted but
    // never stored stands out in the comparison. A writer has to stay within these 256 bytes.
    std::vector<unsigned char> buffer(256, 0xEE);
    CUFile f;
    f.setMemory(buffer.data(), static_cast<unsigned>(buffer.size()));
    writer(f);
    // The position after writing is the number of bytes produced; cutting there removes the unused
    // filler.
    buffer.resize(f.position());
    return buffer;
}

// The numbers show the byte order: 302 is 0x012E and gives 2E 01 00 00, 1.0f is 0x3F800000 and
// gives 00 00 80 3F, and 0x12345 loses its top digit and gives 45 23. The 19 expected bytes are
// exactly 4+4+4+4+2+1, so padding before the word or the byte would fail too.
TEST(CUFileEncoding, ValuesAreLittleEndianWithoutPadding) {
    const Bytes written = writeToMemory([](CUFile& f) {
        f.writeItem("SYNT");
        f.writeInt(302);
        f.writeInt(-2);
        f.writeFloat(1.0f);
        f.writeWord(0x12345);  // only the low 16 bits
        f.writeByte(0x7F);
    });
    EXPECT_EQ(written, bytesOf({'S', 'Y', 'N', 'T', 0x2E, 0x01, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F,
                                0x45, 0x23, 0x7F}));
}

TEST(CUFileEncoding, CountedAndFixedStrings) {
    struct Case {
        const char* name;
        std::function<void(CUFile&)> write;
        Bytes expected;
    };
    // The count in front is the number of bytes that follow: a std::string includes its closing
    // zero, so "ab" counts 3 and an empty text 1, while the pointer form stores just the bytes
    // asked for. Null data stores a count of 0 whatever length was passed. Fixed text has no
    // count, and no closing zero once it fills its field.
    const Case cases[] = {
        {"std::string with its zero", [](CUFile& f) { f.writeString(std::string("ab")); },
         bytesOf({3, 0, 0, 0, 'a', 'b', 0})},
        {"empty std::string", [](CUFile& f) { f.writeString(std::string()); }, bytesOf({1, 0, 0, 0, 0})},
        {"raw bytes", [](CUFile& f) { f.writeString("xyz", 2); }, bytesOf({2, 0, 0, 0, 'x', 'y'})},
        {"null data", [](CUFile& f) { f.writeString(nullptr, 5); }, bytesOf({0, 0, 0, 0})},
        {"text field padded", [](CUFile& f) { f.writeFixedText("ab", 4); }, bytesOf({'a', 'b', 0, 0})},
        {"text field cut", [](CUFile& f) { f.writeFixedText("abcdef", 4); }, bytesOf({'a', 'b', 'c', 'd'})},
    };
    for (const Case& c : cases) EXPECT_EQ(writeToMemory(c.write), c.expected) << c.name;
}

TEST(CUFileEncoding, CountedStringsReadBack) {
    // The three strings are stored with the counts 1, 0 and 6, which lets the reader tell an empty
    // text from no text at all.
    Bytes bytes = writeToMemory([](CUFile& f) {
        f.writeString(std::string());
        f.writeString(nullptr, 0);
        f.writeString(std::string("hello"));
    });
    CUFile f;
    f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Starts at a value no string here stores, so a call that left it alone would be noticed.
    int length = -1;
    auto empty = f.readString(&length);
    ASSERT_NE(empty, nullptr);  // a one-byte array holding an empty text
    EXPECT_EQ(length, 1);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(f.readString(&length), nullptr);  // a stored length of 0 reads as null
    EXPECT_EQ(length, 0);
    std::string text;
    // The stored count is 6, but the closing zero must not end up in the text: a std::string of
    // six characters would not equal "hello".
    EXPECT_TRUE(f.readString(text));
    EXPECT_EQ(text, "hello");
}

// ---------------------------------------------------------------- the same bytes in a file and in memory

enum class Kind { Memory, File };

// Runs every TEST_P below twice over the same bytes, once from memory and once from a file, so
// both sources must give the same results, positions and failures.
class CUFileReading : public ::testing::TestWithParam<Kind> {
protected:
    // Attaches `stream` for reading `bytes` from the kind under test.
    void attach(CUFile& stream, const Bytes& bytes) {
        // A memory stream works directly on the buffer it is given, and callers pass temporaries,
        // so the bytes are kept in the fixture. Attaching a second stream replaces them: the
        // earlier one must not be read after that.
        m_bytes = bytes;
        if (GetParam() == Kind::Memory) {
            stream.setMemory(m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
        } else {
            const auto path = m_dir.path() / "stream.bin";
            writeFile(path, m_bytes);
            ASSERT_TRUE(stream.open4read(path.c_str()));
        }
    }

    TempDir m_dir;
    Bytes m_bytes;
};

TEST_P(CUFileReading, UnclaimedTagStaysPendingForTheNextReader) {
    CUFile f;
    attach(f, bytesOf({'A', 'R', 'P', 'G', 7, 0, 0, 0}));
    // The failed claim has already read the four tag bytes. The second takeItem has to use the
    // remembered tag; reading afresh would take the bytes of the 7 as a tag and leave nothing for
    // readInt.
    EXPECT_FALSE(f.takeItem("SYNT"));
    EXPECT_STREQ(f.item(), "ARPG");
    EXPECT_TRUE(f.takeItem("ARPG"));
    EXPECT_EQ(f.readInt(), 7);
}

TEST_P(CUFileReading, EndOfDataReadsAsEofTagAndZeros) {
    CUFile f;
    attach(f, bytesOf({'M', 'O'}));
    EXPECT_EQ(f.readItem(), 0);
    EXPECT_STREQ(f.item(), "EOF ");
    EXPECT_EQ(f.readItem(), 0);  // tries again, fails again
    EXPECT_EQ(f.readInt(), 0);
    EXPECT_EQ(f.readFloat(), 0.0f);
    // The short reads consumed nothing: the two bytes are still there.
    EXPECT_EQ(f.remaining(), 2u);
    // The first byte is the low one: 'M' is 0x4D and 'O' is 0x4F.
    EXPECT_EQ(f.readWord(), 0x4F4Du);
}

TEST_P(CUFileReading, FixedStringIsAlwaysTerminated) {
    CUFile f;
    attach(f, Bytes(10, 'x'));
    char buffer[129];
    // Filled with a non-zero character so that the zero checked below can only come from the
    // failed read, which asked for 128 bytes where 10 were left.
    std::memset(buffer, 'q', sizeof buffer);
    EXPECT_EQ(f.readFixedString(buffer, sizeof buffer, 128), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(f.remaining(), 10u);  // nothing consumed
}

TEST_P(CUFileReading, FixedStringNeverWritesPastTheBuffer) {
    CUFile f;
    Bytes bytes(12, 'n');
    bytes.insert(bytes.end(), {5, 0, 0, 0});
    attach(f, bytes);
    char buffer[8];  // the sanitizer run catches a write past it
    // Of the 12 bytes in the field, seven are kept, the eighth place of the buffer takes the
    // closing zero, and the other five are skipped.
    EXPECT_EQ(f.readFixedString(buffer, sizeof buffer, 12), 1);
    EXPECT_STREQ(buffer, "nnnnnnn");
    EXPECT_EQ(f.readInt(), 5);  // the whole field was taken: the next value is in step
}

TEST_P(CUFileReading, CorruptCountedStringsAreRefusedWithoutReading) {
    struct Case {
        const char* name;
        int storedLength;
    };
    const Case cases[] = {{"negative", -1}, {"longer than the data", 1000}, {"huge", 0x7FFFFFFF}};
    for (const Case& c : cases) {
        Bytes bytes(4);
        std::memcpy(bytes.data(), &c.storedLength, 4);
        // Eight bytes follow the four of the length, so each stored length is either negative or
        // more than what is left. The length is still handed to the caller, although the result is
        // null.
        bytes.insert(bytes.end(), {'a', 'b', 0, 0, 0, 0, 0, 0});
        CUFile f;
        attach(f, bytes);
        int length = 0;
        EXPECT_EQ(f.readString(&length), nullptr) << c.name;
        EXPECT_EQ(length, c.storedLength) << c.name;
        EXPECT_EQ(f.remaining(), 8u) << c.name;  // the body was not read
    }
}

TEST_P(CUFileReading, CountedStringBoundedByTheCallersBuffer) {
    CUFile f;
    attach(f, bytesOf({6, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 3, 0, 0, 0, 'o', 'k', 0}));
    char small[4] = {'s', 's', 's', 's'};
    // The stored 6 bytes exceed the 4 of the buffer, so the string is refused rather than cut,
    // unlike a fixed field.
    EXPECT_EQ(f.readString(small, sizeof small), 0);
    EXPECT_EQ(std::memcmp(small, "ssss", 4), 0);  // untouched

    CUFile g;
    attach(g, bytesOf({3, 0, 0, 0, 'o', 'k', 0}));
    // Exactly the stored length, closing zero included: a full buffer is still accepted.
    char fits[3];
    EXPECT_EQ(g.readString(fits, sizeof fits), 1);
    EXPECT_STREQ(fits, "ok");
}

TEST_P(CUFileReading, MarkerReturnsToTheSavedPosition) {
    CUFile f;
    attach(f, bytesOf({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(f.readInt(), 1);
    // Saved after the first int, at position 4. Two more reads move on to 12, and the rewind must
    // make the second int readable again.
    f.setMarker();
    EXPECT_EQ(f.readInt(), 2);
    EXPECT_EQ(f.readInt(), 3);
    f.rewind2Marker();
    EXPECT_EQ(f.position(), 4u);
    EXPECT_EQ(f.readInt(), 2);
}

// The lambda names the instances, so a failure tells which source it came from instead of giving
// an index.
INSTANTIATE_TEST_SUITE_P(FileAndMemory, CUFileReading, ::testing::Values(Kind::Memory, Kind::File),
                         [](const auto& info) { return info.param == Kind::Memory ? "Memory" : "File"; });

// ---------------------------------------------------------------- writing

TEST(CUFileWriting, WriteThatDoesNotFitIsDroppedWholeAndReported) {
    unsigned char buffer[6] = {};
    CUFile f;
    f.setMemory(buffer, sizeof buffer);
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes do not fit into six, and none are stored. The position stays at 0, so the
    // four-byte int after it still fits, but its success does not clear the failure.
    EXPECT_FALSE(f.writeStream(eight, 8));
    EXPECT_EQ(f.position(), 0u);
    EXPECT_TRUE(f.writeInt(0x04030201));
    EXPECT_EQ(f.position(), 4u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_TRUE(f.writeFailed());  // the dropped write is remembered for the whole save
}

TEST(CUFileWriting, BoundCheckCannotWrap) {
    unsigned char buffer[8] = {};
    CUFile f;
    f.setMemory(buffer, sizeof buffer);
    // Moves the position to 4, which the wrap needs: in 32 bits, 4 + 0xFFFFFFFF is 3 and 4 +
    // 0xFFFFFFFD is 1, both below the size of 8.
    EXPECT_TRUE(f.writeInt(1));
    // position + n would wrap around 2^32 and pass a naive check.
    EXPECT_EQ(f.readStream(buffer, 0xFFFFFFFFu), 0);
    EXPECT_FALSE(f.writeStream(buffer, 0xFFFFFFFDu));
    EXPECT_EQ(f.position(), 4u);
}

TEST(CUFileWriting, NullOrEmptyBuffersNeitherReadNorWrite) {
    CUFile nullStream;
    // The size of 100 must not count when there is no buffer: the stream stays closed, writes fail
    // and reads give zero.
    nullStream.setMemory(nullptr, 100);
    EXPECT_FALSE(nullStream.isOpen());
    EXPECT_EQ(nullStream.status(), 3);
    EXPECT_FALSE(nullStream.writeInt(1));
    EXPECT_EQ(nullStream.readInt(), 0);

    unsigned char one = 9;
    CUFile empty;
    // A valid pointer with no room counts as open, yet nothing may pass. The 9 reveals both
    // errors: a write would change it, and a read would return it instead of 0.
    empty.setMemory(&one, 0);
    EXPECT_TRUE(empty.isOpen());
    EXPECT_FALSE(empty.writeByte(1));
    EXPECT_EQ(empty.readByte(), 0u);
    EXPECT_EQ(one, 9);
}

TEST(CUFileWriting, FileRoundTripAndCloseOnce) {
    TempDir dir;
    const auto path = dir.path() / "chunk.bin";
    {
        // The inner block makes the destructor run before the file is read back.
        CUFile f;
        ASSERT_TRUE(f.open4write(path.c_str()));
        EXPECT_TRUE(f.writeItem("MORV"));
        EXPECT_TRUE(f.writeFloat(0.25f));
        EXPECT_TRUE(f.close());
        EXPECT_FALSE(f.isOpen());
    }  // the destructor after close must not close again (the sanitizer run watches this)
    EXPECT_EQ(readFile(path), bytesOf({'M', 'O', 'R', 'V', 0, 0, 0x80, 0x3E}));

    CUFile missing;
    EXPECT_FALSE(missing.open4read((dir.path() / "nothing").c_str()));
    // Opening for writing does not create the folders leading to the file.
    EXPECT_FALSE(missing.open4write((dir.path() / "no/such/folder/x").c_str()));
}

TEST(CUFileWriting, FailedFileWriteIsReported) {
    TempDir dir;
    const auto path = dir.path() / "limited.bin";
    // A file size limit makes the kernel refuse the write, even for root.
    struct sigaction ignore {}, previous{};
    // By default this signal ends the process; ignored, it lets the write return an error that the
    // stream can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be put back without special rights.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    CUFile f;
    const bool opened = f.open4write(path.c_str());
    std::vector<unsigned char> big(64 * 1024, 1);
    f.writeStream(big.data(), static_cast<unsigned>(big.size()));
    // The result of the write above is not checked; the failure has to be visible here at the
    // latest, and still in writeFailed() after closing.
    const bool closed = f.close();

    // The limit and the signal handling belong to the whole process. They are restored before the
    // checks, since a failed ASSERT returns at once and would leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(f.writeFailed());
}

}  // namespace
