#pragma once
// RecordingPlayer: plays a recording through the app's own output, mixed over the synth.
//
// The main thread reads the whole file and publishes it; the render thread adds it to each
// period until it ends. A recording the render thread may still read is never freed under
// it: a stopped one is kept until a later period has passed (or the output is not running).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class RecordingPlayer {
  public:
    RecordingPlayer();
    ~RecordingPlayer();
    RecordingPlayer(const RecordingPlayer&) = delete;
    RecordingPlayer& operator=(const RecordingPlayer&) = delete;

    // --- main thread ---
    // Reads the file and starts it at the output's rate; false (and nothing plays) when it
    // cannot be read.
    bool play(const std::filesystem::path& file, double outputRate);
    // The output now runs at `outputRate` (called while no period renders): a recording that
    // plays keeps its speed.
    void setOutputRate(double outputRate);
    void stop();
    bool isPlaying() const;
    // Frees stopped recordings the render thread is done with. `outputRunning`: whether
    // periods are being rendered at all.
    void collect(bool outputRunning);

    // --- render thread ---
    void mix(float* left, float* right, uint32_t frames);

  private:
    struct Clip {
        std::vector<float> left, right;
        double fileRate = 0.0;
        std::atomic<double> step{1.0};  // file frames per output frame
        double position = 0.0;          // render thread only
        std::atomic<bool> ended{false};
    };
    struct Retired {
        std::unique_ptr<Clip> clip;
        uint64_t afterPass;
    };
    void retireCurrent();

    std::atomic<Clip*> m_clip{nullptr};
    std::unique_ptr<Clip> m_owned;  // what m_clip points at
    std::atomic<uint64_t> m_passes{0};
    std::vector<Retired> m_retired;
};
