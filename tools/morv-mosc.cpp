// morv-mosc: a developer's tool to hear the macro-oscillator engines, which the synth carries
// but does not play. Renders each engine (or the ones named) at 48 kHz into a stereo WAV
// file, main output left and auxiliary output right: a few notes, with timbre and morph
// sweeping across and a trigger on every note. Not installed and not reachable from the
// programs.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/mosc/Voice.h"

namespace {

// Turns the seconds per engine into a block count and is written into the WAV header as the sample
// rate.
constexpr int kRate = 48000;  // the engines are tuned for it

// An empty engines list stands for all of them; parseOptions fills it in, so main needs no special
// case.
struct Options {
    std::vector<int> engines;
    double seconds = 4.0;  // per engine
    float harmonics = 0.5f;
    std::string output = "morv-mosc.wav";
};

void printUsage(const char* program) {
    std::printf(
        "usage: %s [options] [ENGINE ...]\n"
        "Renders macro-oscillator engines (by index 0..15 or name: VA WS FM GR ADD WT CHORD SPEAK\n"
        "SWARM NOISE PRTCL STRNG MODAL BD SNARE HIHAT; default all) one after another into a\n"
        "48 kHz stereo WAV file, main output left, auxiliary output right.\n\n"
        "  -s, --seconds S     length per engine (default 4)\n"
        "      --harmonics H   the harmonics macro, 0..1 (default 0.5)\n"
        "  -o, --output PATH   output WAV file (default morv-mosc.wav)\n"
        "  -h, --help          this text\n",
        program);
}

// Names are tried first and must match exactly, including case; anything else is read as a decimal
// index. Returns -1 when neither fits.
int engineByName(const std::string& s) {
    for (int i = 0; i < mosc::kNumEngines; ++i)
        if (s == mosc::EngineName(i)) return i;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The end pointer must have moved and must stand at the end of the text, so "3" gives 3, while
    // an empty argument, "3x" and "16 " give -1.
    if (end != s.c_str() && *end == '\0' && v >= 0 && v < mosc::kNumEngines) return static_cast<int>(v);
    return -1;
}

// 0 to go on, a status to stop with (-1: stop with success).
int parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(argv[0]);
            return -1;
        }
        // These options take the following argument as their value, so the loop index moves on by
        // two for them.
        if (arg == "-s" || arg == "--seconds" || arg == "--harmonics" || arg == "-o" || arg == "--output") {
            // The comma expression prints the message first and then returns 2, the exit status
            // for bad usage.
            if (i + 1 >= argc) return std::fprintf(stderr, "%s needs a value\n", arg.c_str()), 2;
            const char* value = argv[++i];
            if (arg == "-o" || arg == "--output") {
                options.output = value;
            } else {
                const double v = std::atof(value);
                if (arg == "--harmonics") {
                    // Written as a negated range so that NaN, for which both comparisons are
                    // false, is refused too.
                    if (!(v >= 0.0 && v <= 1.0)) return std::fprintf(stderr, "harmonics must be 0..1\n"), 2;
                    options.harmonics = static_cast<float>(v);
                } else {
                    if (!(v > 0.0 && v <= 60.0)) return std::fprintf(stderr, "seconds must be 0..60\n"), 2;
                    options.seconds = v;
                }
            }
            continue;
        }
        const int engine = engineByName(arg);
        // Whatever matched no option above ends up here, so a mistyped option is reported as an
        // unknown engine.
        if (engine < 0) return std::fprintf(stderr, "%s: unknown engine or option %s\n", argv[0], arg.c_str()), 2;
        options.engines.push_back(engine);
    }
    if (options.engines.empty())
        for (int i = 0; i < mosc::kNumEngines; ++i) options.engines.push_back(i);
    return 0;
}

// The voice works in memory that the allocator hands out from buffer, so the two are kept
// together. With voice declared last it is destroyed first, while the buffer still exists.
struct VoiceMemory {
    alignas(16) unsigned char buffer[mosc::kVoiceBufferBytes] = {};
    mosc::Voice voice;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Help comes back as -1 and becomes exit status 0; a usage error keeps its 2.
    if (const int status = parseOptions(argc, argv, options)) return status < 0 ? 0 : status;

    auto memory = std::make_unique<VoiceMemory>();
    dspkit::BufferAllocator allocator(memory->buffer, sizeof memory->buffer);
    memory->voice.Init(&allocator, 1);

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(options.output.c_str(), SFM_WRITE, &info);
    // There is no handle after a failed open, so the null argument asks libsndfile for the error
    // of that last open.
    if (!file) return std::fprintf(stderr, "cannot write %s: %s\n", options.output.c_str(), sf_strerror(nullptr)), 1;

    static constexpr float kNotes[] = {48.0f, 55.0f, 60.0f, 67.0f, 36.0f, 72.0f};
    const size_t block = mosc::kMaxBlockSize;
    // Only whole blocks are rendered; a remainder shorter than one block is dropped.
    const size_t blocks = static_cast<size_t>(options.seconds * kRate) / block;
    // At least one, because it is a divisor below and a very short length can give fewer than six
    // blocks.
    const size_t blocks_per_note = std::max<size_t>(1, blocks / 6);
    std::vector<float> frames(2 * block);
    float out[mosc::kMaxBlockSize], aux[mosc::kMaxBlockSize];
    for (int engine : options.engines) {
        std::printf("%-6s %.1f s\n", mosc::EngineName(engine), options.seconds);
        const mosc::PostProcessingSettings gains = memory->voice.engine(engine)->post_processing_settings;
        for (size_t b = 0; b < blocks; ++b) {
            // Runs from 0 to just under 1 over each engine's stretch, so timbre rises while morph
            // falls.
            const float t = static_cast<float>(b) / static_cast<float>(blocks);
            mosc::EngineParameters p;
            // If six does not divide the block count, the quotient reaches 6 in the last blocks;
            // the modulo wraps it back to the first note.
            p.note = kNotes[(b / blocks_per_note) % 6];
            p.timbre = t;
            p.morph = 1.0f - t;
            p.harmonics = options.harmonics;
            p.accent = 0.8f;
            // The edge is sent for the first block of a note and 0 for the rest, so each note is
            // struck once.
            p.trigger = b % blocks_per_note == 0 ? mosc::kTriggerRisingEdge : 0;
            memory->voice.RenderEngine(engine, p, out, aux, block);
            for (size_t i = 0; i < block; ++i) {
                // The gains' sizes level the engines; a soft clip keeps a loud one listenable.
                frames[2 * i] = std::tanh(out[i] * std::fabs(gains.out_gain) * 0.5f);
                // tanh keeps both channels within -1..1, the range the 24-bit file can hold. A
                // sample of 1.0 with a gain of 0.8 becomes tanh(0.4), about 0.38.
                frames[2 * i + 1] = std::tanh(aux[i] * std::fabs(gains.aux_gain) * 0.5f);
            }
            // libsndfile counts frames here, not single floats, so a full write returns block
            // although frames holds twice as many values.
            if (sf_writef_float(file, frames.data(), block) != static_cast<sf_count_t>(block)) {
                std::fprintf(stderr, "write failed: %s\n", sf_strerror(file));
                sf_close(file);
                return 1;
            }
        }
    }
    sf_close(file);
    std::printf("wrote %s\n", options.output.c_str());
    return 0;
}
