#pragma once
// Fixture writer for the sounds of the older format: presets (".fxp") and banks (".vsb") of the
// desktop predecessor, and synth chunks of the first layout (version 100), built byte by byte
// from their layouts. There are no real files of these kinds here.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace legacytest {

// One program of the old synth by position. Positions 512-1023 and 1600-2079 are stored as
// bytes (the value is the byte, 0..255); all others as floats.
struct Program {
    std::string name = "Test Program";
    std::vector<float> at = std::vector<float>(2272, 0.0f);

    static bool isByte(int position) {
        return (position >= 512 && position < 1024) || (position >= 1600 && position < 2080);
    }
};

inline void appendFloat(std::string& out, float v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}
inline void appendInt(std::string& out, int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}
inline void appendName(std::string& out, const std::string& name, size_t bytes) {
    std::string field = name.substr(0, bytes);
    field.resize(bytes, '\0');
    out += field;
}

// A program record: name (32 bytes), the blocks in position order, 384 bytes never read.
inline std::string programBytes(const Program& p) {
    std::string out;
    appendName(out, p.name, 32);
    for (int i = 0; i < 2272; ++i) {
        if (Program::isByte(i)) {
            out += static_cast<char>(static_cast<unsigned char>(p.at[i]));
        } else {
            appendFloat(out, p.at[i]);
        }
    }
    out.append(384, '\0');
    return out;
}

// A preset file: "CcnK", the format's header (its sizes are not read), the chunk version at
// byte 60, three bytes, the program.
inline std::string presetFile(const Program& p, int version = 30, const char* kind = "FPCh") {
    std::string out = "CcnK";
    appendInt(out, 0);
    out += std::string(kind, 4);
    out.resize(60, '\0');
    out += static_cast<char>(version);
    out.append(3, '\0');
    return out + programBytes(p);
}

// A bank file: the bank name in a 1024-byte header, then the records.
inline std::string bankFile(const std::string& name, const std::vector<Program>& programs) {
    std::string out;
    appendName(out, name, 1024);
    for (const Program& p : programs) out += programBytes(p);
    return out;
}

// A program that plays: the old synth's initial routing (three oscillators through the mixer
// and filter 1 into the amplifier, ADSR 1 on the volume), centred tunings and a held level.
inline Program playingProgram(const std::string& name = "Old Lead") {
    Program p;
    p.name = name;
    auto& a = p.at;
    for (int id : {153, 161, 170, 180, 324, 148}) a[id] = 48.0f;  // coarse tunings, centre
    for (int id : {154, 162, 171, 181, 149}) a[id] = 50.0f;       // fine tunings, centre
    for (int id : {151, 159, 168, 177}) a[id] = 1.0f;             // keyboard follow
    for (int id : {7, 8, 9}) a[id] = 128.0f;                      // mixer levels
    a[16] = 80.0f;                                                // filter cutoff
    a[229] = 3.0f;
    a[20] = 110.0f;  // volume
    a[21] = 64.0f;   // pan
    a[188] = 128.0f;  // ADSR 1 sustain
    a[344] = 8.0f;
    a[146] = 2.0f;
    // Module inputs: mixer from oscillators 1-3, filter from the mixer, amplifier from the filter.
    a[242] = 1.0f;
    a[243] = 2.0f;
    a[244] = 3.0f;
    a[250] = 7.0f;
    a[255] = 9.0f;
    a[248] = 1.0f;
    // Old matrix slot 0: ADSR 1 (source 5) on the volume at full depth.
    a[36] = 128.0f;
    a[65] = 5.0f;
    a[85] = 22.0f;
    return p;
}

// A synth chunk of the first layout: "SYNT", 100, then 1427 four-byte values.
struct FirstLayout {
    std::vector<uint32_t> words = std::vector<uint32_t>(1427, 0);
    void setInt(int position, int32_t v) { std::memcpy(&words[position], &v, 4); }
    void setFloat(int position, float v) { std::memcpy(&words[position], &v, 4); }
    std::string bytes() const {
        std::string out = "SYNT";
        appendInt(out, 100);
        for (uint32_t w : words) appendInt(out, static_cast<int32_t>(w));
        return out;
    }
};

}  // namespace legacytest
