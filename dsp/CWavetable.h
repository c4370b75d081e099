#pragma once
// CWavetable: a user wavetable, single-cycle waves cut from an audio file, with band-limited
// copies (mip levels) for every wave, played by the wavetable oscillators.
//
// A load builds the complete table (waves, levels, level index) aside and publishes it with
// one atomic pointer swap, so the render thread always reads either the old table or the new
// one, whole. The replaced table is retired, not freed: a lookup that loaded the pointer just
// before the swap may still be reading it. A retired table is freed by a later call of the
// loading side (load, releaseRetired) as soon as the render thread has played a newer table
// (every lookup acknowledges the table it read, after reading it), or once the grace period has
// passed for a table nobody plays; and with the object.
//
// Threads: getInterpolatedSample is the render thread's (no allocation, no lock); load may run
// on the main thread or a host's state thread; releaseRetired, getWaveValue, setVisibleWT and
// hasChanged on the main thread. The owner calls releaseRetired(morv::hostClockNow()) from
// the main thread now and then (the display timer) so that old tables do not wait for the
// next load. The destructor frees everything: the render thread must be done with the object.
#include <atomic>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace morv {
class RealFFT;
}

class CWavetable {
  public:
    static constexpr unsigned kMaxWaves = 1024;
    static constexpr unsigned kMinCycleLength = 64;
    static constexpr unsigned kMaxCycleLength = 4096;
    static constexpr unsigned kDefaultLdCycleSize = 11;  // 2048-sample waves
    // Phase and increment are fixed-point: a whole cycle is 2^25.
    static constexpr unsigned kPhaseBits = 25;
    static constexpr unsigned kMipTableSize = 4096;
    // Cutoff of level 1 (half the cycle: every harmonic) and the step between levels (half an
    // octave). Single precision on purpose: the kept harmonics per level follow from it.
    static constexpr float kFirstCutoff = 0.5f;
    static constexpr float kCutoffStep = 0.70710677f;
    // For tables the render thread does not acknowledge (nothing plays them): far longer than a
    // lookup holds a table pointer (one render block is under a millisecond).
    static constexpr uint64_t kGraceNanos = 1'000'000'000ull;
    // More channels than any audio file has; a header claiming more is not believed.
    static constexpr int kMaxChannels = 1024;

    // One loaded table; never changed once published.
    struct sTable {
        // numMipMap levels one after the other, each cycleSize * numWT floats (the first
        // channel of the file); level 0 holds the waves as read, level l their low-passed copy.
        std::unique_ptr<float[]> m_Samples;
        int m_iNumFrames = 0;    // frames in the file (clamped to int)
        int m_iNumChannels = 1;  // channels of the file; only the first one is played
        float m_fSampleRate = 44100.0f;
        unsigned cycleSize = 2048;
        unsigned ldCycleSize = kDefaultLdCycleSize;
        unsigned maskCycleSize = 2047;
        unsigned numWT = 0;
        unsigned numMipMap = 0;
        // Start (in floats) of the level to play, by twice the cycle samples per output sample.
        unsigned iMMTOffset[kMipTableSize] = {};
        // Order of publication (1 for the first table published by this object).
        uint64_t generation = 0;

        unsigned levelLength() const { return cycleSize * numWT; }
        const float* wave(unsigned level, unsigned w) const {
            return m_Samples.get() + static_cast<size_t>(level) * levelLength() +
                   static_cast<size_t>(w) * cycleSize;
        }
        float* wave(unsigned level, unsigned w) {
            return m_Samples.get() + static_cast<size_t>(level) * levelLength() +
                   static_cast<size_t>(w) * cycleSize;
        }
    };

    CWavetable();
    virtual ~CWavetable();
    CWavetable(const CWavetable&) = delete;
    CWavetable& operator=(const CWavetable&) = delete;

    // Loads `path` with waves of `cycleLength` samples rounded down to a power of two (0: the
    // default 2048; otherwise 64..4096). False, with the previous table still playing, when the
    // path is empty, the length is outside that range, the file cannot be read, holds no whole
    // wave, or the table does not fit in memory.
    bool load(const std::string& path, unsigned cycleLength);

    // Render thread. increment and phase are 25-bit fixed point; position 0..1 picks the wave;
    // `track` stores the position for the editor.
    float getInterpolatedSample(uint32_t increment, uint32_t phase, float position, bool track);

    // Editor side.
    void setVisibleWT(float position);
    bool hasChanged();
    float getWaveValue(int wave, float x) const;
    float getWaveValue(float x) const;

    // The table being played (null before the first load). Valid on the thread that frees
    // retired tables until it next calls releaseRetired or load.
    const sTable* table() const { return m_table.load(std::memory_order_acquire); }
    unsigned numWT() const;
    unsigned cycleSize() const;

    // Frees the retired tables that the render thread has moved past, and those retired at least
    // kGraceNanos before `nowNanos` (never on the render thread).
    void releaseRetired(uint64_t nowNanos);
    size_t retiredCount() const;

    // The cycle length that a wavetable path asks for: the first path component that starts
    // with "table" (any letter case) followed by a number from 64 to 4096 ("table1024 Saw");
    // 0 (the default) when there is none.
    static unsigned cycleLengthFromPath(const std::filesystem::path& path);
    // Whether a file of `channels` and `frames` (its header) can become a table of
    // `cycleLength` (0: the default; another length is rounded down to a power of two): the
    // length is one a table plays, the channels are within reason, and a whole wave is there.
    static bool takesFile(unsigned cycleLength, int channels, int64_t frames);

    // Level index table of a table whose cycle settings and numWT are set.
    static void setMipMapTable(sTable& table);
    // Low-passes one wave of n samples: keeps the bins up to n * cutoff (and always the DC
    // and Nyquist terms), with unity gain.
    static void fft_lowpass(morv::RealFFT& fft, float cutoff, const float* input, unsigned n, float* output);
    // The zeroing step of fft_lowpass on the n/2 + 1 bins of an n-point transform.
    static void zeroAboveCutoff(std::complex<float>* bins, unsigned n, float cutoff);

    // Options, set at any time from the parameter interface and read per sample.
    std::atomic<bool> antialias{true};    // pick the level from the increment; off plays level 0
    std::atomic<bool> interpolate{true};  // crossfade neighbouring waves by position
    std::atomic<bool> windowed{false};    // sin^2 window over the cycle
    std::atomic<float> quval{0.0f};       // quantisation steps of the output, 0 = none
    int m_iRootKey = 60;

    // Set once a table has been published (a failed load never clears it: the old one plays).
    std::atomic<bool> m_bLoaded{false};

    // Shown by the editor; written by tracking lookups on the render thread.
    std::atomic<unsigned> visibleWT{0};
    std::atomic<float> visiblePOS{0.0f};

    // Main thread: what hasChanged last saw.
    unsigned lastWT = 1000000;  // forces the first report
    float lastPOS = 0.0f;
    std::atomic<bool> wasLoaded{false};

  private:
    void publish(std::unique_ptr<sTable> table, uint64_t nowNanos);
    void collect(uint64_t nowNanos);  // with m_retiredMutex held

    std::atomic<sTable*> m_table{nullptr};
    // Generation of the table the render thread last finished reading.
    std::atomic<uint64_t> m_playedGeneration{0};

    struct Retired {
        std::unique_ptr<sTable> table;
        uint64_t since;
    };
    mutable std::mutex m_retiredMutex;  // loading side only, never the render thread
    std::vector<Retired> m_retired;
    uint64_t m_lastGeneration = 0;  // under m_retiredMutex
};
