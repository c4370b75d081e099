// The recording player refuses files it cannot hold in memory, before it asks for the memory,
// and sends the device only numbers.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/RecordingPlayer.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit WAV of `channels` channels whose data chunk claims `dataBytes`, the file extended
// (sparsely) to hold them: the header of a very long recording without its disk space.
fs::path claimedWav(const fs::path& path, int channels, uint32_t dataBytes) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr);
    std::vector<short> frame(static_cast<size_t>(channels), 1000);
    sf_writef_short(file, frame.data(), 1);
    sf_close(file);

    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    EXPECT_NE(data, std::string::npos);
    const uint32_t riff = static_cast<uint32_t>(data + 8 + dataBytes - 8);
    std::memcpy(&bytes[4], &riff, 4);
    std::memcpy(&bytes[data + 4], &dataBytes, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::resize_file(path, data + 8 + dataBytes);
    return path;
}

TEST(RecordingPlayer, AFileTooLargeToHoldIsRefusedAndAShortOnePlays) {
    TempDir dir;
    RecordingPlayer player;
    // 64 channels, 33.5 million frames: 8.6 GB of samples read at once.
    EXPECT_FALSE(player.play(claimedWav(dir.path() / "huge.wav", 64, 0xFFFFFF00u), 48000.0));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.play(claimedWav(dir.path() / "short.wav", 2, 4 * 4800), 48000.0));
    EXPECT_TRUE(player.isPlaying());
    player.stop();
}

// A float recording may hold values that are no numbers (a damaged or foreign file): they
// play as silence, never as a NaN or an infinity sent on to the device and whatever follows it.
TEST(RecordingPlayer, SamplesThatAreNoNumbersPlayAsSilence) {
    TempDir dir;
    const fs::path path = dir.path() / "broken.wav";
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Interleaved left, right.
    const std::vector<float> samples = {0.5f, 0.25f, kNaN, 0.25f, kInf, -kInf, 0.5f, kNaN,
                                        0.5f, 0.25f, 0.5f, 0.25f};
    ASSERT_TRUE(libtest::writeWavFile(path, samples, 2, 48000));

    RecordingPlayer player;
    ASSERT_TRUE(player.play(path, 48000.0));
    float left[8] = {}, right[8] = {};
    player.mix(left, right, 8);
    const float wantLeft[5] = {0.5f, 0.0f, 0.0f, 0.5f, 0.5f};
    const float wantRight[5] = {0.25f, 0.25f, 0.0f, 0.0f, 0.25f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "frame " << i;
        if (i < 5) {
            EXPECT_EQ(left[i], wantLeft[i]) << "frame " << i;
            EXPECT_EQ(right[i], wantRight[i]) << "frame " << i;
        }
    }
    player.stop();
    player.collect(false);
}

}  // namespace
