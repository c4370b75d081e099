// The wave recorder: the recording window on the clock, the ring and its wrap, clamping and
// peak, the overview, the WAV it writes, a disk that fills up, a stop right after a wrap,
// saving under a name that is taken, refused names, and a render thread feeding while the
// main thread drains.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "engine/EngineGlobals.h"
#include "library/CIWaveRecorder.h"
#include "library/Recordings.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
constexpr unsigned kRing = CIWaveRecorder::kRingFrames;

// Left carries the frame number scaled into -1..1, right its negative: every frame of a
// recording can be told apart and checked after the file's PCM conversion.
float leftOf(unsigned frame) {
    return static_cast<float>(frame % 65536) / 65536.0f - 0.5f;
}

struct WavContents {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

WavContents readWav(const fs::path& path) {
    WavContents out;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return out;
    }
    out.samples.resize(static_cast<size_t>(out.info.frames * out.info.channels));
    sf_readf_float(file, out.samples.data(), out.info.frames);
    sf_close(file);
    return out;
}

class WaveRecorder : public ::testing::Test {
  protected:
    void TearDown() override { BITDEPTH = 24; }

    // Feeds `frames` numbered frames from `first` on, in blocks of up to 32, at `position`.
    void feed(unsigned first, unsigned frames, double position = 0.0, bool start = false) {
        float left[32], right[32];
        for (unsigned done = 0; done < frames;) {
            const unsigned n = std::min(32u, frames - done);
            for (unsigned i = 0; i < n; ++i) {
                left[i] = leftOf(first + done + i);
                right[i] = -left[i];
            }
            rec->putSamples(left, right, n, position, start);
            done += n;
        }
    }
    // Feeds and drains in slices small enough that the ring never laps the drain.
    void record(unsigned first, unsigned frames) {
        for (unsigned done = 0; done < frames;) {
            const unsigned n = std::min(4096u, frames - done);
            feed(first + done, n);
            rec->writeSamples();
            done += n;
        }
    }
    void expectFramesInFile(const fs::path& path, unsigned frames) {
        const WavContents wav = readWav(path);
        ASSERT_EQ(wav.info.frames, frames);
        for (unsigned f = 0; f < frames; ++f) {
            ASSERT_NEAR(wav.samples[2 * f], leftOf(f), 1e-4f) << "frame " << f;
            ASSERT_NEAR(wav.samples[2 * f + 1], -leftOf(f), 1e-4f) << "frame " << f;
        }
    }
    fs::path recordingsFolder() const { return dir.container() / "recordings"; }

    TempDir dir;
    std::unique_ptr<CIWaveRecorder> rec = std::make_unique<CIWaveRecorder>();
};

// ---------------------------------------------------------------- the recording window

struct WindowCase {
    int bars;
    double startSignalAt;  // position of the block that brings the start signal
    double firstTaken, lastTaken;
};

TEST_F(WaveRecorder, WindowOnTheClock) {
    const WindowCase cases[] = {
        {2, 16.0, 16.0, 24.0},  // two bars from the start signal
        {1, 3.5, 3.5, 7.5},
        {-1, -1.0, 0.0, 64000.0},  // at once: from position 0 to 64000 quarter notes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bars);
        rec = std::make_unique<CIWaveRecorder>();
        rec->autoRecord("", c.bars);
        ASSERT_TRUE(rec->m_bActive);
        EXPECT_EQ(rec->m_bRecording.load(), c.bars < 0);
        // Before the start signal nothing is taken, whatever the position.
        feed(0, 32, c.startSignalAt - 0.5);
        feed(0, 32, c.startSignalAt + 8.0);
        unsigned expected = 0;
        if (c.bars >= 0) {
            EXPECT_EQ(rec->m_TotalSamples, 0u);
            feed(0, 32, c.startSignalAt, true);
            expected += 32;
        } else {
            expected += 32;  // the block at startSignalAt + 8 lay inside the window
        }
        EXPECT_EQ(rec->m_TotalSamples, expected);
        const double probes[] = {c.firstTaken - 0.25, c.firstTaken, c.lastTaken - 0.25, c.lastTaken};
        for (double p : probes) {
            feed(0, 32, p);
            if (p >= c.firstTaken) expected += 32;
            EXPECT_EQ(rec->m_TotalSamples, expected) << "at " << p;
        }
        EXPECT_FALSE(rec->autoFinished);
        feed(0, 32, c.lastTaken + 0.25);
        EXPECT_TRUE(rec->autoFinished);
        feed(0, 32, c.lastTaken);  // finished is final
        EXPECT_EQ(rec->m_TotalSamples, expected);
        EXPECT_TRUE(rec->stop());
    }
}

TEST_F(WaveRecorder, NothingTakenUnlessArmed) {
    feed(0, 64, 0.0, true);
    EXPECT_EQ(rec->m_iBufferIndex, 0);
    EXPECT_FALSE(rec->m_bRecording);
    EXPECT_FALSE(rec->stop());  // nothing recorded: false, nothing closed
    EXPECT_EQ(rec->m_sf, nullptr);
}

// ---------------------------------------------------------------- the ring

TEST_F(WaveRecorder, ClampsSamplesAndKeepsThePeak) {
    rec->autoRecord("", -1);
    const float left[] = {0.25f, 1.5f, NAN, -0.5f};
    const float right[] = {-0.125f, -2.0f, 0.5f, INFINITY};
    rec->putSamples(left, right, 4, 0.0, false);
    const float stored[] = {0.25f, -0.125f, 1.0f, -1.0f, 0.0f, 0.5f, -0.5f, 1.0f};
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(rec->m_fBuffer[i], stored[i]) << i;
    EXPECT_EQ(rec->m_fPeakValue, 1.0f);

    rec = std::make_unique<CIWaveRecorder>();
    rec->autoRecord("", -1);
    const float quiet[] = {0.25f, -0.5f};
    rec->putSamples(quiet, quiet, 2, 0.0, false);
    EXPECT_EQ(rec->m_fPeakValue, 0.5f);  // magnitudes, not signed values
}

TEST_F(WaveRecorder, BlockAcrossTheEndOfTheRingWrapsWithinTheBlock) {
    rec->autoRecord("", -1);
    record(0, kRing - 10);
    ASSERT_EQ(rec->m_iBufferIndex, static_cast<int>(CIWaveRecorder::kRingFloats - 20));
    feed(kRing - 10, 100);
    EXPECT_EQ(rec->m_iBufferIndex, 180);
    for (unsigned f = 0; f < 10; ++f) EXPECT_EQ(rec->m_fBuffer[2 * (kRing - 10 + f)], leftOf(kRing - 10 + f));
    for (unsigned f = 0; f < 90; ++f) EXPECT_EQ(rec->m_fBuffer[2 * f], leftOf(kRing + f));
}

TEST_F(WaveRecorder, StopJustAfterAWrapKeepsEveryFrame) {
    rec->autoRecord("", -1);
    record(0, kRing - 50);
    feed(kRing - 50, 100);  // 50 frames at the end of the ring, 50 at its start
    ASSERT_TRUE(rec->stop());
    expectFramesInFile(rec->temporaryFile(), kRing + 50);
}

TEST_F(WaveRecorder, OverviewKeepsLeftExtremesPer128Frames) {
    rec->autoRecord("", -1);
    std::vector<float> left(300), right(300, 0.9f);
    for (unsigned i = 0; i < 300; ++i) left[i] = (i == 5 ? 0.8f : i == 200 ? -0.7f : 0.1f * (i % 2));
    rec->putSamples(left.data(), right.data(), 300, 0.0, false);
    EXPECT_EQ(rec->m_iDisplayTotal, 3u);
    EXPECT_EQ(rec->m_iDisplayWriteIndex, 3u);  // the first frame moves on to slot 1
    EXPECT_EQ(rec->m_fDisplayMax[1], 0.8f);
    EXPECT_EQ(rec->m_fDisplayMin[1], 0.0f);
    EXPECT_EQ(rec->m_fDisplayMin[2], -0.7f);
    EXPECT_EQ(rec->m_iDisplayFrame[2], 255u);
    EXPECT_EQ(rec->m_iDisplayFrame[3], 299u);
}

// ---------------------------------------------------------------- the file

TEST_F(WaveRecorder, WritesStereoWavAtTheBitDepth) {
    const std::pair<int, int> depths[] = {{24, SF_FORMAT_PCM_24}, {16, SF_FORMAT_PCM_16}};
    for (const auto& [bits, format] : depths) {
        SCOPED_TRACE(bits);
        BITDEPTH = bits;
        rec = std::make_unique<CIWaveRecorder>();
        rec->autoRecord("", -1);
        record(0, 1000);
        ASSERT_TRUE(rec->stop());
        const fs::path path = rec->temporaryFile();
        EXPECT_EQ(path.filename(), "_record.wav");
        const WavContents wav = readWav(path);
        EXPECT_EQ(wav.info.channels, 2);
        EXPECT_EQ(wav.info.samplerate, static_cast<int>(SAMPLERATE));
        EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | format);
        EXPECT_EQ(wav.info.frames, 1000);
        EXPECT_NEAR(wav.samples[2 * 999], leftOf(999), bits == 16 ? 1e-4f : 1e-6f);
    }
}

// A WAV counts its sizes in 32 bits: a take of more than 4 GB (some four hours) used to read
// back as a few seconds. The take ends when it reaches that size, with every frame up to there
// in the file, and the owner stops it as it stops a recording of bars. (The take starts near
// the limit: a real 4 GB file is too much for a unit test.)
TEST_F(WaveRecorder, TakeEndsAtTheLargestSizeAWavCanHold) {
    for (const int bits : {24, 16}) {
        SCOPED_TRACE(bits);
        BITDEPTH = bits;
        rec = std::make_unique<CIWaveRecorder>();
        rec->autoRecord("", -1);
        const uint64_t frameBytes = bits == 24 ? 6 : 4;
        const uint64_t roomFor = 100;
        rec->m_TotalBytesWritten =
            static_cast<uint32_t>(CIWaveRecorder::kMaxDataBytes / frameBytes * frameBytes - roomFor * frameBytes);
        record(0, 1000);
        EXPECT_TRUE(rec->autoFinished);
        EXPECT_LE(uint64_t{rec->m_TotalBytesWritten}, CIWaveRecorder::kMaxDataBytes);
        feed(1000, 32);  // the render thread takes nothing more
        EXPECT_EQ(rec->m_TotalSamples, 1000u);
        ASSERT_TRUE(rec->stop());
        expectFramesInFile(rec->temporaryFile(), static_cast<unsigned>(roomFor));
    }
}

// A disk that fills up mid-take: the frames that did not fit are lost, and writing on once
// there is room again used to splice the take silently. The take ends at the failed write,
// whole up to there, and the owner stops it as it stops a recording of bars. (The full disk
// is a file size limit, which fails writes as a full disk does.)
TEST_F(WaveRecorder, TakeEndsWhereTheDiskRanFull) {
    rec->autoRecord("", -1);
    record(0, 4096);
    ASSERT_FALSE(rec->autoFinished);
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = fs::file_size(rec->temporaryFile()) + 1001;  // room for part of a frame too
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    record(4096, 4096);
    const bool endedWhenFull = rec->autoFinished;
    setrlimit(RLIMIT_FSIZE, &before);  // room again
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_TRUE(endedWhenFull);
    record(8192, 4096);
    ASSERT_TRUE(rec->stop());

    const WavContents wav = readWav(rec->temporaryFile());
    EXPECT_GE(wav.info.frames, 4096);
    EXPECT_LT(wav.info.frames, 8192);
    for (sf_count_t f = 0; f < wav.info.frames; ++f)
        ASSERT_NEAR(wav.samples[2 * f], leftOf(static_cast<unsigned>(f)), 1e-4f) << "frame " << f;
}

TEST_F(WaveRecorder, TemporaryFolderIsPrivateToEachRecorder) {
    CIWaveRecorder other;
    const fs::path mine = rec->temporaryFolder();
    ASSERT_FALSE(mine.empty());
    EXPECT_NE(mine, other.temporaryFolder());
    EXPECT_EQ(mine.parent_path(), dir.container() / "tmp");
    struct stat st {};
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    rec.reset();
    EXPECT_FALSE(fs::exists(mine));
}

// The container's "tmp" removed while the program runs used to leave the recorder without a
// folder: every later recording failed until a restart.
TEST_F(WaveRecorder, RecordsAgainAfterItsTemporaryFolderWasRemoved) {
    rec->autoRecord("", -1);
    record(0, 100);
    ASSERT_TRUE(rec->stop());
    fs::remove_all(dir.container() / "tmp");
    rec->autoRecord("", -1);
    record(0, 200);
    ASSERT_TRUE(rec->stop());
    expectFramesInFile(rec->temporaryFile(), 200);
    EXPECT_EQ(rec->autoRename("Take"), "Take");
}

// A program killed while recording left its take in its private folder, with a header that
// counted no frames, and nothing ever moved or removed it. The take now reads whole up to its
// last write, and the next start moves it into the recordings; living recorders keep theirs.
TEST_F(WaveRecorder, TakeOfAKilledProgramIsRecoveredAtTheNextStart) {
    constexpr unsigned kFrames = 320 * 32;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program that gets killed: its recorder never closes its file.
        CIWaveRecorder doomed;
        doomed.autoRecord("", -1);
        float left[32], right[32];
        for (unsigned f = 0; f < kFrames; f += 32) {
            for (unsigned i = 0; i < 32; ++i) left[i] = leftOf(f + i), right[i] = -leftOf(f + i);
            doomed.putSamples(left, right, 32, 0.0, false);
            doomed.writeSamples();
        }
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // A living recorder in the middle of its own take.
    rec->autoRecord("", -1);
    record(0, 64);
    const fs::path tmp = CIWaveRecorder::temporaryParent();
    ASSERT_EQ(tmp, dir.container() / "tmp");
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(tmp)) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 2u);

    // A folder made within the last minute may not be locked yet: left for a later start.
    EXPECT_EQ(CIWaveRecorder::recoverAbandonedTakes(tmp, recordingsFolder()), 0);
    for (const fs::path& f : folders) fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    EXPECT_EQ(CIWaveRecorder::recoverAbandonedTakes(tmp, recordingsFolder()), 1);
    const fs::path recovered = recordingsFolder() / "recovered.wav";
    expectFramesInFile(recovered, kFrames);
    // Its header counts what the file holds, for programs that trust it (not only ours).
    std::ifstream header(recovered, std::ios::binary);
    unsigned char riff[8] = {};
    header.read(reinterpret_cast<char*>(riff), sizeof riff);
    const uint32_t riffSize = riff[4] | riff[5] << 8 | riff[6] << 16 | static_cast<uint32_t>(riff[7]) << 24;
    EXPECT_EQ(riffSize + 8, fs::file_size(recovered));
    EXPECT_TRUE(fs::exists(rec->temporaryFolder())) << "a living recorder's folder is its own";
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);
    EXPECT_EQ(CIWaveRecorder::recoverAbandonedTakes(tmp, recordingsFolder()), 0);

    record(64, 64);
    ASSERT_TRUE(rec->stop());
    expectFramesInFile(rec->temporaryFile(), 128);
}

// ---------------------------------------------------------------- naming the recording

TEST_F(WaveRecorder, TwoRecordingsWithTheSameNameBothSurvive) {
    rec->autoRecord("", -1);
    record(0, 100);
    ASSERT_TRUE(rec->stop());
    EXPECT_EQ(rec->autoRename("Take"), "Take");

    rec->autoRecord("", -1);
    record(0, 200);
    ASSERT_TRUE(rec->stop());
    EXPECT_TRUE(rec->recordingExists("Take"));
    EXPECT_EQ(rec->autoRename("Take"), "Take 2");

    expectFramesInFile(recordingsFolder() / "Take.wav", 100);
    expectFramesInFile(recordingsFolder() / "Take 2.wav", 200);
    EXPECT_EQ(morv::loadRecordings(recordingsFolder()), (std::vector<std::string>{"Take", "Take 2"}));
}

TEST_F(WaveRecorder, ReplacesOnlyWhenAsked) {
    rec->autoRecord("", -1);
    record(0, 100);
    ASSERT_TRUE(rec->stop());
    ASSERT_EQ(rec->autoRename("Take"), "Take");
    rec->autoRecord("", -1);
    record(0, 300);
    ASSERT_TRUE(rec->stop());
    EXPECT_EQ(rec->autoRename("Take", true), "Take");
    expectFramesInFile(recordingsFolder() / "Take.wav", 300);
    EXPECT_EQ(morv::loadRecordings(recordingsFolder()).size(), 1u);
}

// "recordings" linked to another disk: the recording is copied there. A copy that ran out of
// room used to stay under the name, cut short, and a replace always failed. Now the copy is
// written aside: the name holds the whole take or what it held before, and the take is kept
// for another try.
TEST_F(WaveRecorder, SavingOntoAnotherDiskIsWholeOrNothing) {
    struct stat shm = {}, here = {};
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system";
    std::string pattern = "/dev/shm/morv-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::unique_ptr<const char, void (*)(const char*)> removal(pattern.c_str(), [](const char* path) {
        std::error_code ec;
        fs::remove_all(path, ec);
    });
    const fs::path elsewhere = pattern;
    fs::create_directories(dir.container());
    fs::create_directory_symlink(elsewhere, recordingsFolder());

    struct Case {
        const char* name;
        bool replace;  // over an older recording of the name
        bool room;
    };
    const Case cases[] = {
        {"New", false, true}, {"Cut", false, false}, {"Old", true, true}, {"Kept", true, false}};
    constexpr unsigned kFrames = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = elsewhere / (std::string(c.name) + ".wav");
        if (c.replace) std::ofstream(file) << "old";
        rec = std::make_unique<CIWaveRecorder>();
        rec->autoRecord("", -1);
        record(0, kFrames);
        ASSERT_TRUE(rec->stop());

        const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit full = before;
        if (!c.room) full.rlim_cur = fs::file_size(rec->temporaryFile()) / 2;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        const auto saved = rec->autoRename(c.name, c.replace);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, signalBefore);

        EXPECT_EQ(saved.has_value(), c.room);
        if (!c.room) {
            if (c.replace) {
                std::ifstream in(file);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
            } else {
                EXPECT_FALSE(fs::exists(file)) << fs::file_size(file) << " bytes cut short";
            }
            EXPECT_EQ(rec->autoRename(c.name, c.replace), c.name) << "another try";
        }
        expectFramesInFile(file, kFrames);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 4)
        << "no temporary left";
}

TEST_F(WaveRecorder, RefusedNamesLeaveTheRecordingWhereItIs) {
    rec->autoRecord("", -1);
    record(0, 50);
    ASSERT_TRUE(rec->stop());
    const fs::path take = rec->temporaryFile();
    for (const char* name : {"", "../escape", "a/b", "..", "sub\\dir"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rec->autoRename(name).has_value());
        EXPECT_TRUE(fs::exists(take));
        EXPECT_FALSE(rec->recordingExists(name));
    }
    EXPECT_FALSE(fs::exists(dir.container() / "escape.wav"));
    EXPECT_FALSE(rec->open("../outside"));
    EXPECT_EQ(rec->autoRename("Fine"), "Fine");  // still there to be saved
}

TEST_F(WaveRecorder, NothingToRenameWhileRecordingOrBeforeAnyRecording) {
    EXPECT_FALSE(rec->autoRename("Take").has_value());
    rec->autoRecord("", -1);
    record(0, 10);
    EXPECT_FALSE(rec->autoRename("Take").has_value());  // the file is still being written
    ASSERT_TRUE(rec->stop());
    EXPECT_TRUE(rec->autoRename("Take").has_value());
    EXPECT_FALSE(rec->autoRename("Again").has_value());  // already moved
}

// ---------------------------------------------------------------- threads

TEST_F(WaveRecorder, RenderThreadFeedsWhileTheMainThreadDrains) {
    rec->autoRecord("", -1);
    constexpr unsigned kBlocks = 6000;  // almost three times round the ring
    std::atomic<bool> done{false};
    std::thread render([&] {
        float left[32], right[32];
        for (unsigned b = 0; b < kBlocks; ++b) {
            for (unsigned i = 0; i < 32; ++i) {
                left[i] = leftOf(32 * b + i);
                right[i] = -left[i];
            }
            rec->putSamples(left, right, 32, 0.0, false);
            // About six times faster than real time: the drain keeps up by far.
            std::this_thread::sleep_for(std::chrono::microseconds(120));
        }
        done = true;
    });
    while (!done) {
        rec->writeSamples();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    render.join();
    ASSERT_TRUE(rec->stop());
    expectFramesInFile(rec->temporaryFile(), 32 * kBlocks);
}

}  // namespace
