// morv-render: plays a short phrase of the default sound through the engine and writes it to a
// WAV file; with --factory, a phrase on each of several factory sounds in turn, loaded by name
// from the library as the programs load them.
//
// It drives the engine the way a host does: buffers of an odd length (100 frames unless
// told otherwise) served through the engine's carry buffer, notes and the mod wheel applied
// between blocks.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/EngineLibraryHost.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"

namespace {

struct Options {
    float sampleRate = 48000.0f;
    double seconds = 6.0;
    unsigned bufferFrames = 100;
    std::string output = "morvaline-demo.wav";
    // Factory sounds to step through, a phrase each; empty plays the default sound.
    std::vector<std::string> sounds;
};

// The factory tour: one of each kind, with the octave its part of the phrase sits best in.
struct DemoSound {
    const char* name;
    int transpose;
};
constexpr DemoSound kFactoryTour[] = {
    {"Factory/Morvaline Stack #001", 0},
    {"Factory/Keys/Electric Tines #030", 0},
    {"Factory/Bass/Sub Growl #002", -24},
    {"Factory/Lead/Solo Saw Lead #010", 0},
    {"Factory/Pad/Glass Choir", 0},
    {"Factory/Bell/Tubular Bell #040", 12},
    {"Factory/Brass/Brass Section #060", -12},
    {"Factory/Pluck/Crystal Pluck", 0},
};
// Each sound plays half of the phrase: four beats.
constexpr double kBeatsPerSound = 4.0;
constexpr double kTourTailSeconds = 1.5;

// The phrase: a rising line over held chords. Times in beats at 120 BPM.
struct PhraseNote {
    double startBeat;
    double lengthBeats;
    int note;
    int velocity;
};
constexpr PhraseNote kPhrase[] = {
    {0.0, 3.5, 48, 90}, {0.0, 3.5, 55, 80}, {0.0, 3.5, 64, 80},  // C major
    {0.0, 0.5, 72, 100}, {1.0, 0.5, 74, 100}, {2.0, 0.5, 76, 100}, {3.0, 0.5, 79, 100},
    {4.0, 3.5, 45, 90}, {4.0, 3.5, 57, 80}, {4.0, 3.5, 60, 80},  // A minor
    {4.0, 0.5, 81, 100}, {5.0, 0.5, 79, 100}, {6.0, 0.5, 76, 100}, {7.0, 1.0, 72, 110},
};
constexpr double kBeatsPerSecond = 2.0;
// The mod wheel rises from 0 to 1 over the first half of the phrase and falls back over the
// second, one step per block, as a player's hand would move it.
constexpr double kWheelCycleBeats = 8.0;

void printUsage(const char* program) {
    std::printf(
        "usage: %s [options]\n"
        "Renders a short phrase of the default sound through the Morvaline engine into a WAV file.\n\n"
        "  -r, --rate HZ       sample rate (default 48000)\n"
        "  -s, --seconds S     length in seconds (default 6)\n"
        "  -b, --buffer N      host buffer size in frames, 1..4096 (default 100)\n"
        "  -o, --output PATH   output WAV file (default morvaline-demo.wav)\n"
        "  -f, --factory       step through factory sounds, a phrase each (sets the length)\n"
        "      --sounds LIST   the factory sounds to step through, separated by \";\"\n"
        "  -h, --help          this text\n",
        program);
}

bool parseNumber(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Returns 0 to go on, otherwise the exit status.
int parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(argv[0]);
            return -1;
        }
        if (arg == "-f" || arg == "--factory") {
            for (const DemoSound& d : kFactoryTour) options.sounds.push_back(d.name);
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        double number = 0.0;
        if (arg == "-r" || arg == "--rate") {
            if (!parseNumber(value, 8000.0, 192000.0, number)) return std::fprintf(stderr, "bad rate: %s\n", value), 2;
            options.sampleRate = static_cast<float>(number);
        } else if (arg == "-s" || arg == "--seconds") {
            if (!parseNumber(value, 0.01, 600.0, number)) return std::fprintf(stderr, "bad length: %s\n", value), 2;
            options.seconds = number;
        } else if (arg == "-b" || arg == "--buffer") {
            if (!parseNumber(value, 1.0, 4096.0, number)) return std::fprintf(stderr, "bad buffer: %s\n", value), 2;
            options.bufferFrames = static_cast<unsigned>(number);
        } else if (arg == "-o" || arg == "--output") {
            options.output = value;
        } else if (arg == "--sounds") {
            options.sounds.clear();
            std::string list = value;
            for (size_t start = 0; start <= list.size();) {
                const size_t end = std::min(list.find(';', start), list.size());
                if (end > start) options.sounds.push_back(list.substr(start, end - start));
                start = end + 1;
            }
            if (options.sounds.empty()) return std::fprintf(stderr, "no sounds in --sounds\n"), 2;
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
    }
    return 0;
}

// Note-ons and note-offs whose time falls inside [from, to) frames.
void playPhrase(CEngine& engine, uint64_t from, uint64_t to, float rate) {
    auto frameOf = [rate](double beat) { return static_cast<uint64_t>(beat / kBeatsPerSecond * rate); };
    for (const PhraseNote& n : kPhrase) {
        const uint64_t on = frameOf(n.startBeat);
        const uint64_t off = frameOf(n.startBeat + n.lengthBeats);
        if (on >= from && on < to) engine.noteOn(0, n.note, n.velocity);
        if (off >= from && off < to) engine.noteOff(0, n.note, 0);
    }
    const double beat = static_cast<double>(from) / rate * kBeatsPerSecond;
    const double phase = std::fmod(beat / kWheelCycleBeats, 1.0);
    const float wheel = static_cast<float>(phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
    engine.setController(0, 1, wheel, false);
}

// The octave a tour sound plays in (0 for sounds outside the tour).
int transposeOf(const std::string& name) {
    for (const DemoSound& d : kFactoryTour)
        if (name == d.name) return d.transpose;
    return 0;
}

// Steps through the factory sounds: sound k plays half k mod 2 of the phrase from beat
// 4k on. Sounds are loaded by name from the library, which a start fills with the factory
// content as the programs' start does.
class FactoryTour {
  public:
    FactoryTour(CEngine& engine, std::vector<std::string> sounds, float rate)
        : m_engine(engine), m_sounds(std::move(sounds)), m_rate(rate) {
        m_host.setInstrumentLibrary(&m_library);
        m_library.initAfterFirstStart(morv::bundleContentFolder());
    }

    double seconds() const {
        return static_cast<double>(m_sounds.size()) * kBeatsPerSound / kBeatsPerSecond + kTourTailSeconds;
    }

    void beforeBlock(uint64_t from, uint64_t to) {
        const double beat = static_cast<double>(from) / m_rate * kBeatsPerSecond;
        const size_t k = static_cast<size_t>(beat / kBeatsPerSound);
        if (k < m_sounds.size() && k != m_current) load(k);
        if (m_current >= m_sounds.size()) return;
        const int half = static_cast<int>(m_current % 2);
        const double segmentStart = static_cast<double>(m_current) * kBeatsPerSound;
        auto frameOf = [this](double b) { return static_cast<uint64_t>(b / kBeatsPerSecond * m_rate); };
        for (const PhraseNote& n : kPhrase) {
            if (n.startBeat < half * kBeatsPerSound || n.startBeat >= (half + 1) * kBeatsPerSound) continue;
            const double start = segmentStart + n.startBeat - half * kBeatsPerSound;
            const double end = std::min(start + n.lengthBeats, segmentStart + kBeatsPerSound - 0.25);
            const int note = std::clamp(n.note + m_transpose, 0, 127);
            if (frameOf(start) >= from && frameOf(start) < to) m_engine.noteOn(0, note, n.velocity);
            if (frameOf(end) >= from && frameOf(end) < to) m_engine.noteOff(0, note, 0);
        }
    }

  private:
    void load(size_t k) {
        m_current = k;
        m_transpose = transposeOf(m_sounds[k]);
        const bool loaded = m_library.loadInstrument(m_sounds[k]);
        // The editor's refreshes that a load posts have nobody to reach here.
        morv::MainQueue::shared().clear();
        std::printf("%5.1f s  %s%s\n", static_cast<double>(k) * kBeatsPerSound / kBeatsPerSecond,
                    m_sounds[k].c_str(), loaded ? "" : "  (not found: the previous sound plays on)");
    }

    CEngine& m_engine;
    std::vector<std::string> m_sounds;
    float m_rate;
    CEngineLibraryHost m_host{m_engine};
    CInstrumentLibrary m_library{m_host};
    size_t m_current = static_cast<size_t>(-1);
    int m_transpose = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parseOptions(argc, argv, options)) return status < 0 ? 0 : status;

    setGlobalSampleRate(options.sampleRate);
    auto engine = std::make_unique<CEngine>();  // it starts with the default sound
    std::unique_ptr<FactoryTour> tour;
    if (!options.sounds.empty()) {
        tour = std::make_unique<FactoryTour>(*engine, options.sounds, options.sampleRate);
        options.seconds = tour->seconds();
    }

    const uint64_t total = static_cast<uint64_t>(options.seconds * options.sampleRate);
    std::vector<float> left(options.bufferFrames), right(options.bufferFrames);
    std::vector<float> interleaved(options.bufferFrames * 2);

    SF_INFO info{};
    info.samplerate = static_cast<int>(options.sampleRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(options.output.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", options.output.c_str(), sf_strerror(nullptr));
        return 1;
    }

    float peak = 0.0f;
    uint64_t rendered = 0;
    while (rendered < total) {
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(options.bufferFrames, total - rendered));
        engine->renderHostBuffer(left.data(), right.data(), frames, [&](uint32_t offset) {
            // Notes land on the block boundary nearest their time, as with a host.
            const uint64_t blockStart = rendered + offset;
            if (tour) {
                tour->beforeBlock(blockStart, blockStart + kBlockFrames);
            } else {
                playPhrase(*engine, blockStart, blockStart + kBlockFrames, options.sampleRate);
            }
        });
        for (uint32_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
        }
        if (sf_writef_float(file, interleaved.data(), frames) != frames) {
            std::fprintf(stderr, "write failed: %s\n", sf_strerror(file));
            sf_close(file);
            return 1;
        }
        rendered += frames;
    }
    if (sf_close(file) != 0) {
        std::fprintf(stderr, "cannot finish %s\n", options.output.c_str());
        return 1;
    }

    const double peakDb = peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY;
    std::error_code ec;
    const auto where = std::filesystem::absolute(options.output, ec);
    std::printf("wrote %s (%.2f s, %.0f Hz, %u-frame buffers), peak %.4f (%.1f dBFS)\n",
                (ec ? options.output : where.string()).c_str(), options.seconds, options.sampleRate,
                options.bufferFrames, peak, peakDb);
    return 0;
}
