#pragma once
// Audio files for tests: interleaved frames written as a WAV file through the audio library
// the programs read them with.
#include <sndfile.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace libtest {

// Writes `interleaved` (frames of `channels` samples) as a WAV file of the given rate and
// sample format (float unless said otherwise); false when the file could not be written whole.
inline bool writeWavFile(const std::filesystem::path& path, const std::vector<float>& interleaved, int channels = 1,
                         int rate = 44100, int sampleFormat = SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | sampleFormat;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<size_t>(channels));
    const bool whole = sf_writef_float(file, interleaved.data(), frames) == frames;
    return sf_close(file) == 0 && whole;
}

}  // namespace libtest
