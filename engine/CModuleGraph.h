#pragma once
// CModuleGraph: which modules of a part can be heard. Most module inputs are parameters that
// select a source number (1..50, the output of another module); starting at the amplifier's
// inputs the graph follows those selections backwards and marks every module it reaches. The
// result is the part's mute mask `cMUTEMODUL`, one bit per module, set when no amplifier input
// reaches the module; the voice path skips muted modules and the matrix ignores modulation of
// them.
//
// The walk visits each module once, breadth first, and keeps the reach of a depth-limited
// search: a module counts as reached when a chain of at most eleven selections leads to it
// from the amplifier, and its own inputs are followed when the chain has at most ten.
#include <cstdint>
#include <cstdio>

struct sPart;

class CModuleGraph {
  public:
    static constexpr int kLastSource = 50;
    static constexpr int kModules = 19;
    static constexpr int kAmplifier = 16;
    static constexpr int kMaxDepth = 10;
    static constexpr int kInputCount = 24;

    // A source number: its name (the menu text), the float index of its output field in the
    // voice's audio record, the modules a selection of it reaches (-1: none), mask bits it
    // clears by itself, and the name of the diagnostic listing (null: not listed).
    struct sSource {
        const char* name;
        int output;
        int modules[2];
        uint32_t bits;
        const char* listing;
    };
    // A module input id, its menu title, the part field that holds the selected output index
    // and the name of the diagnostic listing.
    struct sInput {
        int id;
        const char* title;
        int32_t sPart::*field;
        const char* listing;
    };

    // The output index of source n; 0 (the always-zero output) for n outside 1..50 and the
    // numbers without an output.
    static int getOutputOffset(int n);
    // Whether a source's output lies at float index `slot` of the audio record.
    static bool isSourceOutput(int slot);
    // The menu text of source n ("" outside 1..50).
    static const char* inputText(int n);
    // The input with parameter id `id`, or null.
    static const sInput* input(int id);
    // The source number that a raw input value selects (truncated; 0 for nothing).
    static int sourceNumber(float raw);

    // The mask after the walk alone: every bit set except those of reached modules. `raw` is
    // the part's raw parameter row.
    static uint32_t reachedMask(const float* raw);
    // The part's complete mask: the walk, then the rules that keep oscillator 1 running for
    // the sub-harmonic oscillator and synced oscillators, the noise generator for random
    // LFOs and the overdrive stage when its setting is above 0.7.
    static int32_t muteMask(const float* raw, const sPart& part, float overdriveSetting);
    // Prints one line per connection of a listed source ("OSC1 -> kMIX_1_INP").
    static void listConnections(const float* raw, std::FILE* out);

    static const sSource kSources[kLastSource + 1];
    static const sInput kInputs[kInputCount];
};
