#pragma once
// Presets and banks of the synth's desktop predecessor. A preset (".fxp") is an opaque-chunk
// program of the published VST 2 preset format whose chunk holds one program of the old
// synth; a bank (".vsb") is a 1024-byte header with the bank's name and 128 such programs.
//
// This reads their layouts only: whether a file is such a preset, and one program's name and
// values as the old synth stored them. The synth converts the values into a sound
// (CEngineMORV::_loadLegacyPreset). A file that does not have the whole layout is refused.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class CUFile;

namespace morv {

// The preset file: the format's standard header, then the chunk, whose first byte is the old
// synth's chunk version; a name and the program follow four bytes in.
inline constexpr unsigned kLegacyChunkAt = 60;
inline constexpr unsigned kLegacyProgramAt = 64;
inline constexpr int kLegacyMinimumVersion = 30;
// One program: its name, four blocks of values, a block the synth overwrites, and a tail
// it never reads.
inline constexpr unsigned kLegacyNameBytes = 32;
inline constexpr unsigned kLegacyProgramBytes = 6528;
inline constexpr unsigned kLegacyPresetBytes = kLegacyProgramAt + kLegacyProgramBytes;
// The bank file.
inline constexpr unsigned kLegacyBankHeaderBytes = 1024;
inline constexpr int kLegacyBankPrograms = 128;

// The program's values by position (the synth's rawprogram), as far as a program has them.
inline constexpr int kLegacyValues = 2272;

struct LegacyProgram {
    char name[kLegacyNameBytes + 1] = {};
    float values[kLegacyValues] = {};
};

enum class LegacyPresetKind {
    kOther,    // not a program file of that format at all
    kPreset,   // a preset of the old synth, with its whole layout
    kRefused,  // a program or bank file of that format that is not one (or is cut short)
};

// Looks at a file: "CcnK" first, an opaque-chunk program ("FPCh" at byte 8), at least the
// whole layout long, and a chunk version of at least 30. `why` gets the reason of a refusal.
LegacyPresetKind classifyLegacyPreset(const std::filesystem::path& file, std::string* why = nullptr);

// True when the file is a preset of the old synth with its whole layout.
bool isMORVOrgPreset(const std::filesystem::path& file);

// Reads the preset file's header from the start of the stream up to the program (version
// check included); false, with `why` set, when the stream is not such a preset.
bool readLegacyPresetHeader(CUFile& file, std::string* why = nullptr);

// Reads one program from the stream's position; false when the stream holds less than a
// whole program (then the values read are not to be used).
bool readLegacyProgram(CUFile& file, LegacyProgram& program);

// A name stored by the old synth, fit to be a file or folder name of the library: bytes of
// 128 and above are taken as Latin-1 and written as UTF-8; "/", "\" and control characters
// are dropped, as are leading dots and spaces and trailing spaces. May come out empty.
std::string legacyEntryName(std::string_view stored);

}  // namespace morv
