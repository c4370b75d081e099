/*
 * Tells whether a file is a preset of the old synth and decodes its programs from a CUFile stream.
 * classifyLegacyPreset peeks at the first four bytes, goes back and lets readLegacyPresetHeader
 * judge the whole header. A header accepted from the start of the stream leaves it at byte 64,
 * where readLegacyProgram can go on. That function reads in stored order, so its steps cannot be
 * swapped. legacyEntryName works apart from the stream, on a name already read.
 */
#include "library/LegacyPreset.h"

#include <cstring>

#include "library/CUFile.h"

namespace morv {

namespace {

constexpr unsigned kKindAt = 8;
constexpr unsigned kVersionGap = 3;  // bytes between the chunk version and the name
// Block layout of a program after its name: floats, 7-bit bytes, floats, 7-bit bytes, the
// floats the synth overwrites, and a tail nobody reads.
constexpr int kBlockAFloats = 512;
constexpr int kBlockBBytes = 512;
constexpr int kBlockCFloats = 576;
constexpr int kBlockDBytes = 480;
constexpr int kOverwrittenFloats = 192;
// With the 32-byte name the blocks add up to kLegacyProgramBytes: 32 + 2048 + 512 + 2304 + 480 +
// 768 + 384 = 6528.
constexpr unsigned kTailBytes = 384;
constexpr float kByteScale = 127.0f;

void readFloats(CUFile& file, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = file.readFloat();
}

bool readBytes(CUFile& file, float* out, int count) {
    // Sized for the larger of the two byte blocks, so count must not exceed 512.
    unsigned char bytes[kBlockBBytes];
    if (!file.readStream(bytes, static_cast<unsigned>(count))) return false;
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(bytes[i]) / kByteScale;
    return true;
}

void appendUtf8(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    // Two bytes are enough for 128 to 255: 0xE9 becomes 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

LegacyPresetKind classifyLegacyPreset(const std::filesystem::path& path, std::string* why) {
    CUFile file;
    if (!file.open4read(path.c_str())) return LegacyPresetKind::kOther;
    file.setMarker();
    char magic[4];
    // Tested before any length check, so a short file of another kind is kOther, with `why`
    // untouched, and not kRefused.
    if (!file.readStream(magic, sizeof magic) || std::memcmp(magic, "CcnK", 4) != 0) return LegacyPresetKind::kOther;
    file.rewind2Marker();
    return readLegacyPresetHeader(file, why) ? LegacyPresetKind::kPreset : LegacyPresetKind::kRefused;
}

bool isMORVOrgPreset(const std::filesystem::path& file) {
    return classifyLegacyPreset(file) == LegacyPresetKind::kPreset;
}

bool readLegacyPresetHeader(CUFile& file, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (file.remaining() < kLegacyPresetBytes) return refuse("shorter than a preset of the desktop synth");
    unsigned char header[kLegacyProgramAt];
    if (!file.readStream(header, sizeof header)) return refuse("shorter than a preset of the desktop synth");
    if (std::memcmp(header, "CcnK", 4) != 0) return refuse("not a preset file");
    if (std::memcmp(header + kKindAt, "FPCh", 4) != 0) return refuse("not a program with a chunk");
    if (header[kLegacyChunkAt] < kLegacyMinimumVersion) return refuse("chunk version below 30");
    static_assert(kLegacyChunkAt + 1 + kVersionGap == kLegacyProgramAt);
    return true;
}

bool readLegacyProgram(CUFile& file, LegacyProgram& program) {
    if (file.remaining() < kLegacyProgramBytes) return false;
    file.readFixedString(program.name, sizeof program.name, kLegacyNameBytes);
    // The five blocks fill the array exactly: 512 + 512 + 576 + 480 + 192 = 2272 values.
    float* v = program.values;
    readFloats(file, v, kBlockAFloats);
    v += kBlockAFloats;
    if (!readBytes(file, v, kBlockBBytes)) return false;
    v += kBlockBBytes;
    readFloats(file, v, kBlockCFloats);
    v += kBlockCFloats;
    if (!readBytes(file, v, kBlockDBytes)) return false;
    v += kBlockDBytes;
    readFloats(file, v, kOverwrittenFloats);
    unsigned char tail[kTailBytes];
    // The tail is read only to move the stream past it, to where a following program would start.
    return file.readStream(tail, kTailBytes) != 0;
}

std::string legacyEntryName(std::string_view stored) {
    std::string name;
    for (char ch : stored) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0) break;
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') continue;
        // Tests the cleaned name, not the position in the input, so ". .Bass" loses all three
        // leading characters and gives "Bass".
        if (name.empty() && (c == '.' || c == ' ')) continue;
        appendUtf8(name, c);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace morv
