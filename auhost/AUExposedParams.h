#pragma once
// The eleven parameters the plugin shows to host automation: one table that the audio
// unit's parameter tree, its render events and the generated LV2 description all read, so
// names, ranges and initial values cannot drift apart. A parameter's address is its row.
#include <cstddef>
#include <cstdint>
#include <string>

struct AUExposedParam {
    uint32_t engineId;
    const char* name;
};

inline constexpr AUExposedParam iAUExposedParam[] = {
    {0x200010, "A Filter cutoff"},    {0x300010, "B Filter cutoff"},   {0x200011, "A Filter resonance"},
    {0x300011, "B Filter resonance"}, {0x200152, "A Envelope Time"},   {0x300152, "B Envelope Time"},
    {0x200014, "A Amp volume"},       {0x300014, "B Amp volume"},      {0x419002, "A FX dry/wet"},
    {0x519002, "B FX dry/wet"},       {0x94, "Master pitch"},
};
inline constexpr size_t kAUExposedParamCount = std::size(iAUExposedParam);

// Every exposed parameter spans 0..1 and starts at 1.0 in the tree; that start value is the
// host's idea of the parameter, never a value sent to the engine.
inline constexpr float kAUParamMin = 0.0f;
inline constexpr float kAUParamMax = 1.0f;
inline constexpr float kAUParamInitial = 1.0f;

// The engine id of an address, or -1 for addresses outside the table.
inline int64_t exposedParamId(uint64_t address) {
    return address < kAUExposedParamCount ? static_cast<int64_t>(iAUExposedParam[address].engineId) : -1;
}

// A name as a port symbol: lower case, every run of other characters one underscore
// ("A FX dry/wet" -> "a_fx_dry_wet").
inline std::string exposedParamSymbol(const char* name) {
    std::string symbol;
    bool gap = false;
    for (const char* c = name; *c; ++c) {
        const char ch = *c;
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum) {
            gap = !symbol.empty();
            continue;
        }
        if (gap) symbol += '_';
        gap = false;
        symbol += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return symbol;
}
