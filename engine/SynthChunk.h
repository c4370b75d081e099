#pragma once
// SynthChunk: one timbre's synth chunk "SYNT", read from a stream and held aside.
//
// A sound is read completely before any of it reaches the synth: the reader checks that the
// chunk is whole, turns the version gates into one ordered list of parameter writes, fills
// in what older chunks lack, and brings every value that goes straight into a part field
// into the range its readers index with. Only a chunk that read well is applied
// (CEngineMORV::applySynthChunk), through the synth's own setters.
#include <cstdint>
#include <string>

#include "engine/sPart.h"

class CUFile;

namespace morv {

inline constexpr int kSynthChunkVersion = 302;
// A version-302 chunk with its tag.
inline constexpr unsigned kSynthChunkBytes = 8820;
// The first layout: a positional list of 1427 four-byte values of its own (readFirstLayout).
inline constexpr int kLegacySynthChunkVersion = 100;
inline constexpr unsigned kLegacySynthChunkBodyBytes = 1427 * 4;
// The part values the first layout holds, before its matrix.
inline constexpr int kFirstLayoutValues = 151;
inline constexpr int kFirstLayoutMatrixSlots = 80;
// The wavetable that sounds stored before the user wavetables existed get.
inline constexpr const char* kDefaultWavetable = "Analog/ARP 2600 saw.wav";

// Which chunks hold an entry of the value list.
enum class SynthEntryGroup : uint8_t {
    kAlways,
    kFrom201,
    kFrom202,
    kFrom300,
    kFrom301,
    // The macro-oscillator modulation sources: chunks from 301 on, and only inside an
    // instrument, state or blob of a version above 301.
    kMoscSources,
};

// One entry of the chunk's positional value list: the id whose value it holds, and whether
// it is stored as an int (the value truncated toward zero) or as the float itself.
struct SynthChunkEntry {
    int16_t id;
    bool isInt;
    SynthEntryGroup group;
};

inline constexpr int kSynthChunkEntries = 211;
extern const SynthChunkEntry kSynthChunkList[kSynthChunkEntries];
// The list position after which the chunk keeps seven reserved floats.
inline constexpr int kReservedAfterEntry = 0;
inline constexpr int kReservedFloats = 7;
// The list position before which the reader sets id 343 (never stored).
inline constexpr int kPmSyncBeforeEntry = 142;

// A wavetable reference of a stored part: its path and the table's options.
struct StoredWavetable {
    bool present = false;  // a path was stored or a default applies
    std::string path;      // relative below "wavetables"; empty when unset or refused
    bool antialias = false;
    bool interpolate = false;
    float quval = 0.0f;
};

struct SynthChunk {
    static constexpr int kMatrixSlots = sPart::kMatrixSlots;
    static constexpr int kMaxWrites = kSynthChunkEntries + 32;

    struct Write {
        int id;
        float value;
    };
    struct MatrixSlot {
        float amount;
        unsigned source;
        unsigned destination;
    };
    using Wavetable = StoredWavetable;

    int version = 0;
    // A chunk of the first layout: the part starts from the initial sound (which gives what
    // the layout lacks), takes the stored values, envelopes and oscillator waves, and ends
    // with the layout's closing steps (ladder filters unshifted, empty matrix slots filled).
    bool firstLayout = false;
    // Matrix slots to apply from `matrix`, from slot 0.
    int matrixSlots = kMatrixSlots;
    // Parameter writes in the order the synth is to receive them.
    Write writes[kMaxWrites] = {};
    int writeCount = 0;
    // Where in the writes the two wavetable oscillators get their defaults (initWT1 and
    // initWT2), for chunks stored before they existed; -1 for none.
    int wavetableOscDefaultsAt = -1;
    MatrixSlot matrix[kMatrixSlots] = {};
    Wavetable wavetable[2];

    // Rows 9 to 14 (envelopes, spectra, custom waves, spectral settings, shaper curve), held
    // in the fields of a part record; no other field of it is used.
    sPart rows;

    void add(int id, float value) {
        if (writeCount < kMaxWrites) writes[writeCount++] = {id, value};
    }
};

enum class ChunkRead {
    kRead,     // the chunk was read whole
    kMissing,  // another tag is next; nothing was consumed
    kBroken,   // the chunk is cut short or of a layout that is not read: refused
};

// Bytes of a chunk's body after its tag and version, for chunk version `version` inside a
// record of version `outer`.
unsigned synthChunkBodyBytes(int version, int outer);

// Reads "SYNT" into `chunk`. `outer` is the version of the enclosing instrument, state
// record or blob. A refused chunk of the first layout is skipped whole, so the stream stays
// in step for whatever follows.
ChunkRead readSynthChunk(CUFile& file, int outer, SynthChunk& chunk);

// Rows 9 to 14: written from a part record, and copied from a chunk into one. A chunk of the
// first layout has only the envelopes and the waves of oscillators 1 to 3.
bool writeSynthChunkRows(CUFile& file, const sPart& part);
void copySynthChunkRows(const sPart& from, sPart& to);
void copyFirstLayoutRows(const sPart& from, sPart& to);
// Brings the fields of rows 9 to 14 into the ranges their readers index with.
void sanitizeSynthChunkRows(sPart& rows);

// The default matrix slots of chunks that lack them: 92 and on, amount 0.5.
struct DefaultMatrixSlot {
    unsigned source;
    unsigned destination;
};
inline constexpr int kFirstDefaultMatrixSlot = 92;
extern const DefaultMatrixSlot kDefaultMatrixSlots[12];

}  // namespace morv
