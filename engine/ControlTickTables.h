#pragma once
// The conversion and LFO tables one control tick reads, taken once per pass so that a rebuild
// published in the middle of a tick is picked up whole by the next one, and the lookup every
// pass uses.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "dsp/CTLLFOWaves.h"
#include "engine/CTLParameter.h"
#include "engine/FloatToInt.h"

struct sControlTables {
    using T = CTLParameter::Table;

    const sSegment* incr = nullptr;     // FrqLogtoIncr
    const sSegment* incrAfx = nullptr;  // FrqLogtoIncrAFX (LFOs and spectral partials)
    const sSegment* delay = nullptr;    // FrqLogtoDelay
    const sSegment* ampLog = nullptr;   // AmpLogtoLin
    const sSegment* reson12 = nullptr;  // CutoffToReson12
    const sSegment* reson24 = nullptr;  // CutoffToReson24
    const sSegment* damping = nullptr;  // WDResonToFactor
    const float* lfoWaves[CTLLFOWaves::kTables] = {};

    // The increment of a free-running LFO (0..3) at a rate: incrAfx read at the rate, truncated.
    // The voices of a part mostly share their LFO rates, so each LFO keeps its last rate and
    // increment for the pass (NaN at first: no rate matches it).
    int32_t lfoIncrement(int n, float rate) const;
    struct LfoMemo {
        float rate = std::numeric_limits<float>::quiet_NaN();
        int32_t increment = 0;
    };
    mutable LfoMemo lfoMemo[4];

    // How the voices of part t (0..3) step their four LFOs in this pass, worked out for the first
    // voice of the part the pass meets (the part's settings hold for the whole pass): all four as
    // lanes, with the wave table each reads and which of them sample and hold, or one at a time.
    struct LfoLanePlan {
        bool known = false;
        bool lanes = false;
        int holds = 0;  // bit k: LFO k + 1 samples and holds
        const float* wave[4] = {};
    };
    mutable LfoLanePlan lfoLanes[4];

    static sControlTables take() {
        sControlTables t;
        t.incr = TLParameter.table(T::FrqLogtoIncr);
        t.incrAfx = TLParameter.table(T::FrqLogtoIncrAFX);
        t.delay = TLParameter.table(T::FrqLogtoDelay);
        t.ampLog = TLParameter.table(T::AmpLogtoLin);
        t.reson12 = TLParameter.table(T::CutoffToReson12);
        t.reson24 = TLParameter.table(T::CutoffToReson24);
        t.damping = TLParameter.table(T::WDResonToFactor);
        for (int w = 0; w < CTLLFOWaves::kTables; ++w) t.lfoWaves[w] = TLLFOWaves.wave(w);
        return t;
    }
    static const sSegment* table(T which) { return TLParameter.table(which); }
};

// Reads an n-entry table at normalised input v (position n v; entry trunc(n v) held to the
// table). The end entries are constant lines, so holding the position to 0..n first changes
// no finite result and turns an infinite or NaN input into the value at an end.
inline float lookup(const sSegment* table, int n, float v) {
    float x = v * static_cast<float>(n);
    if (!(x > 0.0f)) x = 0.0f;
    if (x > static_cast<float>(n)) x = static_cast<float>(n);
    int k = static_cast<int>(x);
    if (k > n - 1) k = n - 1;
    return table[k].slope * x + table[k].intercept;
}

namespace morv {

// Silence counters of finished or stolen voices, which the per-voice passes skip.
inline constexpr int kFinishedFrom = 101;
inline constexpr int kFinishedTo = 199;

// Whether the per-voice passes process voice v with this silence counter (the most recent
// voice always). Inline, as every pass asks it of every voice.
inline bool tickProcesses(int counter, int v, int lastVoice) {
    return counter < kFinishedFrom || counter > kFinishedTo || v == lastVoice;
}

// Which voices a per-voice pass processes, as one range: from the lowest to one past the highest
// of the first `voices` (both 0 when there is none), and whether every voice between them is
// processed. While notes sound that is the common case (the round robin hands out the voices in
// turn), and then the pass walks the range without asking each voice its counter, in a loop
// the compiler keeps simpler. Exact as long as the walk changes no counter but that of the voice
// it processes, and that one only to 0.
struct VoiceWalk {
    int begin = 0;
    int end = 0;
    bool everyVoice = true;
};

// The processed voices of a group of 64 as a mask, a bit a voice, sixteen counters at a time: a
// counter is finished when counter - kFinishedFrom, taken unsigned, is at most the range's width
// (compared signed with the sign bits flipped, as SSE2 has no unsigned compare).
inline uint64_t processedVoices64(const int* counters) {
    const __m128i from = _mm_set1_epi32(kFinishedFrom);
    const __m128i sign = _mm_set1_epi32(INT_MIN);
    const __m128i widest = _mm_set1_epi32(INT_MIN + (kFinishedTo - kFinishedFrom));
    const auto processed = [&](int v) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counters + v));
        return _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(c, from), sign), widest);
    };
    const auto sixteen = [&](int v) {
        const __m128i low = _mm_packs_epi32(processed(v), processed(v + 4));
        const __m128i high = _mm_packs_epi32(processed(v + 8), processed(v + 12));
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high))));
    };
    return sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32 | sixteen(48) << 48;
}

template <int kVoices>
inline VoiceWalk voiceWalk(const int* counters, int voices, int lastVoice) {
    static_assert(kVoices == 128);
    using Mask = unsigned __int128;
    Mask mask = processedVoices64(counters) | static_cast<Mask>(processedVoices64(counters + 64)) << 64;
    if (lastVoice >= 0 && lastVoice < kVoices) mask |= static_cast<Mask>(1) << lastVoice;
    if (voices < kVoices) mask &= (static_cast<Mask>(1) << voices) - 1;
    if (mask == 0) return {};
    const auto low = static_cast<uint64_t>(mask);
    const auto high = static_cast<uint64_t>(mask >> 64);
    VoiceWalk walk;
    walk.begin = low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(high);
    walk.end = high != 0 ? 128 - __builtin_clzll(high) : 64 - __builtin_clzll(low);
    const int width = walk.end - walk.begin;
    const Mask range = width == 128 ? ~static_cast<Mask>(0) : (static_cast<Mask>(1) << width) - 1;
    walk.everyVoice = (mask >> walk.begin) == range;
    return walk;
}

// One past the highest of the first `voices` voices that the per-voice passes process, and at
// least 1 (the matrix pass rebuilds voice 0 whatever its state): the end of the pass's walk.
// Exact as long as the walk changes no counter but that of the voice it processes, so that a
// voice above the end stays one the pass would skip. Out of line: inlined, it left each walk an
// instruction a voice longer (its end no longer compared in memory).
[[gnu::noinline]] inline int tickedVoiceEnd(const int* counters, int voices, int lastVoice) {
    return std::max(voiceWalk<128>(counters, voices, lastVoice).end, 1);
}

// 2^x as exp2f gives it, without the call where that is exactly 1: below 2^-26 in magnitude
// x ln 2 is under half an ulp of 1, so 2^x rounds to 1, and the library's exp2f answers exactly
// 1.0f there too (checked for every float below the bound, both signs, denormals and zeros).
// A power that a smoother keeps creeping toward 0 (an envelope time offset settling at 0) then
// costs no call every tick. NaN fails the test and takes the call.
inline constexpr float kExp2IsOneBelow = 0x1p-26f;
inline float exp2OrOne(float x) {
    if (std::fabs(x) < kExp2IsOneBelow) return 1.0f;
    return std::exp2(x);
}

// truncToInt with the common case first: the processor's conversion gives its out-of-range
// answer INT_MIN for NaN and for values outside the int range, so only that answer takes the
// checked conversion (which also gives INT_MIN for exactly -2^31).
inline int fastTruncToInt(float x) {
    const int r = _mm_cvttss_si32(_mm_set_ss(x));
    if (r != INT_MIN) [[likely]]
        return r;
    return truncToInt(x);
}

}  // namespace morv

// lookup gives +0 and -0 the same increment, so equal rates share one.
inline int32_t sControlTables::lfoIncrement(int n, float rate) const {
    LfoMemo& memo = lfoMemo[n & 3];
    if (rate == memo.rate) return memo.increment;
    memo.rate = rate;
    memo.increment = morv::fastTruncToInt(lookup(incrAfx, 4096, rate));
    return memo.increment;
}

namespace morv {

// Calls f(std::integral_constant<size_t, i>) for every index i of a constexpr table, so that
// the member pointers of the entries become fixed offsets (a loop over the table loads them
// from memory for every field).
template <const auto& table, typename F>
inline void forEachEntry(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<std::size(table)>{});
}

// The same for the indexes 0..N-1 of an array member (a member pointer to its elements).
template <std::size_t N, typename F>
inline void forIndex(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<N>{});
}

}  // namespace morv
