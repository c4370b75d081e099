#pragma once
// Bits of a part's module mask (sPart::cMUTEMODUL): a set bit means the part does not use that
// module, so neither the control tick nor the voice path runs it.
#include <cstdint>

namespace morv::mod {

inline constexpr int32_t kMuteOSC1 = 0x1;
inline constexpr int32_t kMuteOSC2 = 0x2;
inline constexpr int32_t kMuteOSC3 = 0x4;
inline constexpr int32_t kMuteRM = 0x8;
inline constexpr int32_t kMuteNoise = 0x10;
inline constexpr int32_t kMuteShaper = 0x80;
inline constexpr int32_t kMuteWaveguide = 0x100;
inline constexpr int32_t kMuteFilter1 = 0x200;
inline constexpr int32_t kMuteTR808 = 0x800;
inline constexpr int32_t kMuteFilter2 = 0x1000;
inline constexpr int32_t kMuteFormant = 0x2000;
inline constexpr int32_t kMuteMultiOsc = 0x4000;
inline constexpr int32_t kMuteTerrain = 0x8000;
inline constexpr int32_t kMuteWTOSC1 = 0x10000;
inline constexpr int32_t kMuteWTOSC2 = 0x20000;

// Every module bit of the mask.
inline constexpr int32_t kAllModules = kMuteOSC1 | kMuteOSC2 | kMuteOSC3 | kMuteRM | kMuteNoise | kMuteShaper |
                                       kMuteWaveguide | kMuteFilter1 | kMuteTR808 | kMuteFilter2 | kMuteFormant |
                                       kMuteMultiOsc | kMuteTerrain | kMuteWTOSC1 | kMuteWTOSC2;

// The modules the control tick does not prepare for a voice of part slot t (its bits set): those
// its part mutes, and for timbre A of a pair (an even slot) only those timbre B mutes as well
// (the morph modes render A's voice with B's modules). The voice path, which runs what its own
// part does not mute, never runs a module left unprepared. A template only to spare this header
// the part's.
template <typename Part>
inline int32_t unpreparedModules(const Part* parts, int t) {
    int32_t m = parts[t].cMUTEMODUL;
    if ((t & 1) == 0) m &= parts[t + 1].cMUTEMODUL;
    return m;
}

}  // namespace morv::mod
