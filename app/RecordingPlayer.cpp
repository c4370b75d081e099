#include "app/RecordingPlayer.h"

#include <sndfile.h>

#include <cmath>

namespace {
// Recordings longer than this are not loaded whole (an hour of stereo at 96 kHz). The samples
// of all channels count: a file of many channels is read whole before two are kept, and an
// hour's frames of 64 channels would ask for tens of gigabytes at once.
constexpr sf_count_t kMaxFrames = sf_count_t(96000) * 3600;
constexpr sf_count_t kMaxSamples = 2 * kMaxFrames;
}  // namespace

RecordingPlayer::RecordingPlayer() = default;

RecordingPlayer::~RecordingPlayer() = default;

bool RecordingPlayer::play(const std::filesystem::path& file, double outputRate) {
    stop();
    if (!(outputRate > 0)) return false;
    // Only files: opening a named pipe would wait for a writer that may never come.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) return false;
    auto clip = std::make_unique<Clip>();
    const bool sane = info.channels >= 1 && info.channels <= 64 && info.samplerate > 0 && info.frames > 0 &&
                      info.frames <= kMaxFrames && info.frames * info.channels <= kMaxSamples;
    if (sane) {
        std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
        const sf_count_t got = sf_readf_float(sf, interleaved.data(), info.frames);
        clip->left.resize(size_t(std::max<sf_count_t>(got, 0)));
        clip->right.resize(clip->left.size());
        // A float file may hold values that are no numbers; the device (and every program
        // after it on the server) would get them as they are, so they play as silence.
        const auto sample = [](float v) { return std::isfinite(v) ? v : 0.0f; };
        for (size_t i = 0; i < clip->left.size(); ++i) {
            clip->left[i] = sample(interleaved[i * size_t(info.channels)]);
            clip->right[i] = sample(interleaved[i * size_t(info.channels) + (info.channels > 1 ? 1 : 0)]);
        }
        clip->fileRate = info.samplerate;
        clip->step.store(info.samplerate / outputRate, std::memory_order_relaxed);
    }
    sf_close(sf);
    if (clip->left.empty()) return false;
    m_owned = std::move(clip);
    m_clip.store(m_owned.get(), std::memory_order_release);
    return true;
}

void RecordingPlayer::setOutputRate(double outputRate) {
    if (m_owned && outputRate > 0)
        m_owned->step.store(m_owned->fileRate / outputRate, std::memory_order_relaxed);
}

bool RecordingPlayer::isPlaying() const {
    const Clip* clip = m_owned.get();
    return clip && !clip->ended.load(std::memory_order_acquire);
}

void RecordingPlayer::retireCurrent() {
    if (!m_owned) return;
    m_clip.store(nullptr, std::memory_order_release);
    // A period that read the old address started before this point and has ended once the
    // pass count has moved past the value read now.
    m_retired.push_back({std::move(m_owned), m_passes.load(std::memory_order_acquire) + 1});
}

void RecordingPlayer::stop() { retireCurrent(); }

void RecordingPlayer::collect(bool outputRunning) {
    if (m_owned && m_owned->ended.load(std::memory_order_acquire)) retireCurrent();
    const uint64_t passes = m_passes.load(std::memory_order_acquire);
    std::erase_if(m_retired, [&](const Retired& r) { return !outputRunning || passes >= r.afterPass; });
}

void RecordingPlayer::mix(float* left, float* right, uint32_t frames) {
    Clip* clip = m_clip.load(std::memory_order_acquire);
    if (clip && !clip->ended.load(std::memory_order_relaxed)) {
        const size_t length = clip->left.size();
        const double step = clip->step.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < frames; ++i) {
            const size_t at = size_t(clip->position);
            if (at + 1 >= length) {
                clip->ended.store(true, std::memory_order_release);
                break;
            }
            const float t = float(clip->position - double(at));
            left[i] += clip->left[at] + t * (clip->left[at + 1] - clip->left[at]);
            right[i] += clip->right[at] + t * (clip->right[at + 1] - clip->right[at]);
            clip->position += step;
        }
    }
    m_passes.fetch_add(1, std::memory_order_release);
}
