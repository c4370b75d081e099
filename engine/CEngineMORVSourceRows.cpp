// The sources of a split block module by module. Sample by sample, every step of a voice's
// sources reads and writes its state in the voice's record (the steps of two voices side by
// side do not fit the registers); over the block, each module runs its 32 samples in a loop of
// its own with its state in registers, and leaves its output in a row that the modules after it
// read: the noise with the sub-harmonic oscillator (in one loop: each waits at every sample on
// the sample before, and the two chains run side by side), oscillators 1-3, then the mixer. What
// does not wait on the sample before (the oscillators' phases, running sums of integers, their
// reads, the mixer's products and sums) runs four samples at a time. The same
// operations in the same order for each voice as sample by sample, so the same bits: a module
// reads at sample j what it would read there (the sample's output of a module that steps before
// it, the sample before's of one that steps after it), and the record ends the block as the
// samples would leave it.
//
// For the default sound's set of sources (kSplitModules on, kSeldomOn off) in their plain modes:
// no pulse (difference) modes, one copy of oscillator 1, no slave synced to it among oscillators
// 2 and 3, nothing read of the envelopes, the LFOs or the mixer's own outputs (see sourcesInRows).

namespace {

// The rows a block's sources leave: [0] as the block starts, [j] after sample j.
enum SourceRow : int8_t { kRowOsc1, kRowOsc2, kRowOsc3, kRowSub, kRowNoise, kRowPink, kRowZero, kSourceRows };
// An input that reads a slot no source of the block writes: the record's value, held.
constexpr int8_t kRowHeld = -1;
// The record's slot of each row.
constexpr int kRowSlot[kSourceRows] = {VII::cOSC1_OUT, VII::cOSC2_OUT,       VII::cOSC3_OUT, VII::cTR808_OUT,
                                       VII::cNOISE_OUT, VII::cPINKNOISE_OUT, VII::cZERO_OUT};

// Where each row's module steps within a sample, and where it runs in the block module by module.
struct RowModule {
    int inSample, inBlock;
};
constexpr RowModule kRowModule[kSourceRows] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 0}, {5, 0}, {5, 0}};
// The readers: oscillator 2's FM input, oscillator 3's, the mixer's five inputs.
constexpr RowModule kReaderModule[morv::voice::Inputs::kSourceReaders] = {{2, 3}, {3, 4}, {6, 5}, {6, 5},
                                                                           {6, 5}, {6, 5}, {6, 5}};

// How oscillator 2 or 3 hears its FM input over a block: not at all, through its depth, or with
// a depth too small to move the read (the depth still steps, as sample by sample).
enum class Fm { kOff, kOn, kStill };

// Whether no sample's phase offset, depth times input truncated, can be other than 0: each depth
// at most kStillDepth and each input at most kStillInput in size make every product at most 0.5.
// The depths over the block, fma plus up to 32 steps of fmaD each rounded, stay within
// (|fma| + 32 |fmaD|) (1 + 2^-24)^32, which the 1.001 covers. A NaN or an infinity fails a
// comparison (an infinite input moves the read).
constexpr float kStillInput = 1024.0f;
constexpr float kStillDepth = 0.5f / kStillInput;
inline bool fmStill(float fma, float fmaD, const float* fm) {
    if (!((std::fabs(fma) + 32.0f * std::fabs(fmaD)) * 1.001f <= kStillDepth)) return false;
    // Four inputs at a time (their sizes: the sign bit cleared).
    const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 most = _mm_set1_ps(kStillInput);
    __m128 within = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int i = 0; i < kFrames; i += 4)
        within = _mm_and_ps(within, _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(fm + i), size), most));
    return _mm_movemask_ps(within) == 0xF;
}

// Four samples of an oscillator's phase at a time. Increments and phases are integers that
// wrap, so running sums give each sample's phase exactly as its step does; the mask, arithmetic
// modulo 2^25, may come after the sum.
struct PhaseLanes {
    PhaseLanes(int32_t frq, int32_t frqD, int32_t phase)
        : inc(_mm_add_epi32(_mm_set1_epi32(frq), multiples(frqD, 1, 2, 3, 4))),
          step(multiples(frqD, 4, 4, 4, 4)),
          phase(_mm_set1_epi32(phase)) {}

    // {a d, b d, c d, e d}, wrapping as the ramps' sums wrap.
    static __m128i multiples(int32_t d, uint32_t a, uint32_t b, uint32_t c, uint32_t e) {
        const auto times = [d](uint32_t k) { return static_cast<int32_t>(k * static_cast<uint32_t>(d)); };
        return _mm_setr_epi32(times(a), times(b), times(c), times(e));
    }

    // The next four samples' phases (their increments ramped first, as each step ramps it).
    __m128i next() {
        __m128i sum = _mm_add_epi32(inc, _mm_slli_si128(inc, 4));
        sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 8));
        phase = _mm_and_si128(_mm_add_epi32(_mm_shuffle_epi32(phase, _MM_SHUFFLE(3, 3, 3, 3)), sum),
                              _mm_set1_epi32(static_cast<int32_t>(morv::voice::kPhaseMask)));
        last = inc;
        inc = _mm_add_epi32(inc, step);
        return phase;
    }
    // The increment and the phase after the last sample.
    int32_t lastIncrement() const { return _mm_cvtsi128_si32(_mm_shuffle_epi32(last, _MM_SHUFFLE(3, 3, 3, 3))); }
    int32_t lastPhase() const { return _mm_cvtsi128_si32(_mm_shuffle_epi32(phase, _MM_SHUFFLE(3, 3, 3, 3))); }

    __m128i inc, step, phase, last{};
};

// The negated wave at four masked phases, as readTable() and the oscillators' steps give it: each
// phase reads the pair of its segment (phase >> 16, the high half of its lane).
inline __m128 negatedWave(const float* table, __m128i phase) {
    using morv::filter::loadPair;
    morv::filter::FloatLanes slope, intercept;
    morv::filter::transposePairs(loadPair(table + 2 * _mm_extract_epi16(phase, 1)),
                                 loadPair(table + 2 * _mm_extract_epi16(phase, 3)),
                                 loadPair(table + 2 * _mm_extract_epi16(phase, 5)),
                                 loadPair(table + 2 * _mm_extract_epi16(phase, 7)), slope, intercept);
    const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(phase), __m128(slope)), __m128(intercept));
    return _mm_xor_ps(y, _mm_set1_ps(-0.0f));
}

// Oscillator 2 or 3 over the block into `row` where no FM moves its reads, four samples at a
// time; its FM depth (kStill) steps sample by sample as the step steps it.
template <Fm Mode>
inline void tableOscRowLanes(const float* table, int32_t& frq, int32_t frqD, int32_t& phase, float& fma, float fmaD,
                             float (&row)[kFrames + 1]) {
    PhaseLanes lanes(frq, frqD, phase);
    float depth = fma;
    for (int i = 0; i < kFrames; i += 4) {
        _mm_storeu_ps(row + 1 + i, negatedWave(table, lanes.next()));
        if constexpr (Mode == Fm::kStill) depth = depth + fmaD + fmaD + fmaD + fmaD;
    }
    frq = lanes.lastIncrement();
    phase = lanes.lastPhase();
    fma = depth;
}

// Oscillator 2 or 3 over the block into `row` with its phase moved by fm[i] * depth at sample
// i: the step sample by sample, its ramps in registers.
inline void tableOscRowFm(const float* table, int32_t& frq, int32_t frqD, int32_t& phase, float& fma, float fmaD,
                          const float* fm, float (&row)[kFrames + 1]) {
    int32_t f = frq, p = phase, pulse = 0;
    const int32_t noPulse = 0;
    float depth = fma;
    const morv::voice::TableOscInline o{f, frqD, pulse, noPulse, depth, fmaD, p};
    const auto read = [table](uint32_t r) { return morv::voice::readTable(table, r); };
    for (int i = 1; i <= kFrames; ++i) row[i] = morv::voice::runTableOsc(o, read, true, fm[i - 1], false);
    frq = f;
    phase = p;
    fma = depth;
}

// The mixer's sums as mixSumsAt forms them, outside the record.
struct MixSums {
    float cMIX13_OUT, cMIX45_OUT, cMIX_OUT;
};

// A level ramp's value after each sample's step into `to`; returns the last.
inline float rampRow(float level, float step, float (&to)[kFrames]) {
    if (step == 0.0f || level + step == level) {
        // A step of +-0 changes a level at most once, at the first sample. So does a step too
        // small to move the level: a ramp whose last steps fall below the level's precision
        // stops short of its target and stays there (a level set to 0 rests near 1e-12).
        std::fill(to, to + kFrames, level + step);
    } else {
#pragma GCC unroll 8
        for (int i = 0; i < kFrames; ++i) to[i] = level += step;
    }
    return to[kFrames - 1];
}

// The mixer's sums over the block, four samples at a time, as mixSumsAt forms each sample's:
// the same products and sums in the same order, a group beyond +-32 (or not a number) muted.
inline void mixRows(const float (&level)[5][kFrames], const float* const (&x)[5], float* out, MixSums& sums) {
    const __m128 most = _mm_set1_ps(1024.0f);
    const auto held = [most](__m128 g) { return _mm_and_ps(_mm_cmple_ps(_mm_mul_ps(g, g), most), g); };
    __m128 g13{}, g45{}, sum{};
    for (int i = 0; i < kFrames; i += 4) {
        const auto term = [i, &x, &level](int k) {
            return _mm_mul_ps(_mm_load_ps(level[k] + i), _mm_loadu_ps(x[k] + i));
        };
        g13 = held(_mm_add_ps(_mm_add_ps(term(0), term(1)), term(2)));
        g45 = held(_mm_add_ps(term(3), term(4)));
        sum = _mm_add_ps(g13, g45);
        _mm_storeu_ps(out + i, sum);
    }
    const auto lastOf = [](__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); };
    sums = {lastOf(g13), lastOf(g45), lastOf(sum)};
}

}  // namespace

bool CEngineMORVVoiceLoop::sourcesInRows(const sPart& part, Inputs& in) {
    // The modules on are those of the loop built for them (see renderSplit).
    const int flags = part.cMUTEMODUL;
    if ((flags & kSeldomOn) != kSeldomOn || (flags & kSplitModules) != 0) return false;
    if (!in.splitsBlock || in.carriedCount != 0 || in.modulationRead || in.osc1Difference || in.osc1SixFold ||
        in.osc2Difference || in.osc3Difference || part.cOSC2_SYNC != 0 || part.cOSC3_SYNC != 0)
        return false;
    const int slots[Inputs::kSourceReaders] = {in.osc2Fm, in.osc3Fm, in.mix[0], in.mix[1],
                                               in.mix[2], in.mix[3], in.mix[4]};
    const bool reads[Inputs::kSourceReaders] = {in.osc2Modulated, in.osc3Modulated, true, true, true, true, true};
    for (int r = 0; r < Inputs::kSourceReaders; ++r) {
        in.sourceAt[r] = kRowHeld;
        if (!reads[r]) continue;
        const int slot = slots[r];
        // The mixer's own outputs and the modulation sources change within the block and have
        // no row; any other slot the split block lets a source read has a row below or is the
        // output of a module that is off (held).
        if (slot == VII::cMIX_OUT || slot == VII::cMIX13_OUT || slot == VII::cMIX45_OUT ||
            slot == VII::cMIX_OUT_LP || slot == VII::cMIX_OUT_HP ||
            (Inputs::kSlotUses[slot] & Inputs::kSlotModulation))
            return false;
        const int* const row = std::find(kRowSlot, kRowSlot + kSourceRows, slot);
        if (row == kRowSlot + kSourceRows) continue;
        const int source = static_cast<int>(row - kRowSlot);
        // A row is there when the reader runs only if its module runs first in the block.
        if (kRowModule[source].inBlock >= kReaderModule[r].inBlock) return false;
        const bool late = kRowModule[source].inSample > kReaderModule[r].inSample;
        in.sourceAt[r] = static_cast<int16_t>(source * (kFrames + 1) + (late ? 0 : 1));
    }
    return true;
}

template <int N, typename Levels>
inline void CEngineMORVVoiceLoop::sourceRowsBlock(CEngineMORV& s, const int (&v)[N], const Inputs& in,
                                                  float* const (&mixed)[N], PinkLanes (&pink)[N], Levels& levels,
                                                  KeptSlots<N>& kept) {
    static_assert(N == 1 || N == 2, "a voice alone or two side by side");
    float rows[N][kSourceRows][kFrames + 1];
    for (int g = 0; g < N; ++g)
        for (int r = 0; r < kSourceRows; ++r) rows[g][r][0] = morv::slotAt(s.vii[v[g]], kRowSlot[r]);

    // The noise and the sub-harmonic oscillators first: they read nothing. One loop: each of
    // them waits at every sample on its sample before (the noise on its generator and filters,
    // a counter on its sum, comparison and restart), and their chains run side by side.
    auto sub = [&]<size_t... G>(std::index_sequence<G...>) {
        return std::array<SubCounters, N>{SubCounters(s.vii[v[G]])...};
    }(std::make_index_sequence<N>());
    float subOutputs[N][8];
    for (int g = 0; g < N; ++g) subHarmonicOutputs(s.vii[v[g]], subOutputs[g]);
    if constexpr (N == 2) {
        NoisePair noise(s, v, pink);
        NoisePair::Sample x{};
        for (int i = 1; i <= kFrames; ++i) {
            x = noise.next(in.pinkRead);
            _mm_storel_pi(reinterpret_cast<__m64*>(kept.dither[i - 1]), x.zero);
            for (int g = 0; g < 2; ++g) {
                rows[g][kRowNoise][i] = x.noise[g];
                rows[g][kRowPink][i] = x.pink[g];
                rows[g][kRowZero][i] = x.zero[g];
            }
#pragma GCC unroll 2
            for (int g = 0; g < N; ++g) rows[g][kRowSub][i] = subOutputs[g][highCounters(sub[g].step())];
        }
        noise.keep(s, v, pink);
        for (int g = 0; g < 2; ++g) {
            sVoiceII& w = s.vii[v[g]];
            w.cZERO_OUT = x.zero[g];
            w.cAC_NOISE = x.blocker[g];
            w.cNOISE_OUT = x.noise[g];
            if (in.pinkRead) w.cPINKNOISE_OUT = x.pink[g];
        }
    } else {
        const sVoiceII& w = s.vii[v[0]];
        for (int i = 1; i <= kFrames; ++i) {
            noise(s, v[0], in.pinkRead, pink[0]);
            rows[0][kRowNoise][i] = w.cNOISE_OUT;
            rows[0][kRowPink][i] = w.cPINKNOISE_OUT;
            rows[0][kRowZero][i] = w.cZERO_OUT;
            kept.dither[i - 1][0] = w.cZERO_OUT;
            for (int g = 0; g < N; ++g) rows[g][kRowSub][i] = subOutputs[g][highCounters(sub[g].step())];
        }
    }
    for (int g = 0; g < N; ++g) {
        sVoiceII& w = s.vii[v[g]];
        sub[g].keep(w);
        w.cTR808_OUT = rows[g][kRowSub][kFrames];
    }

    for (int g = 0; g < N; ++g) {
        sVoiceII& w = s.vii[v[g]];
        float (&row)[kSourceRows][kFrames + 1] = rows[g];
        // What reader r reads at sample i + 1, at [i].
        float held[Inputs::kSourceReaders][kFrames];
        const auto reader = [&](int r, int slot) -> const float* {
            if (in.sourceAt[r] == kRowHeld) {
                std::fill(held[r], held[r] + kFrames, morv::voice::input(w, slot));
                return held[r];
            }
            return &row[0][0] + in.sourceAt[r];
        };
        const auto unchanged = [](float (&r)[kFrames + 1]) { std::fill(r + 1, r + kFrames + 1, r[0]); };

        if (const float* table = w.cOSC1_WT) {
            // Four samples at a time; a wrap (the new phase below the one before) restarts the
            // slaves that are synced, after the four samples' phases: none of them runs in this
            // block (oscillators 2 and 3 are not synced here, the wavetable oscillators are off).
            PhaseLanes lanes(w.cOSC1_FRQ_II, w.cOSC1_FRQ_D, w.cOSC1_PHASE);
            __m128i before = _mm_set1_epi32(w.cOSC1_PHASE);
            const __m128i bias = _mm_set1_epi32(INT32_MIN);  // an unsigned comparison
            uint32_t wraps = 0;
            for (int i = 0; i < kFrames; i += 4) {
                const __m128i n = lanes.next();
                const __m128i old = _mm_or_si128(_mm_slli_si128(n, 4), _mm_srli_si128(before, 12));
                before = n;
                const int wrapped = _mm_movemask_ps(
                    _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_xor_si128(old, bias), _mm_xor_si128(n, bias))));
                if (wrapped != 0) [[unlikely]] {
                    alignas(16) int32_t phases[4], incs[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(phases), n);
                    _mm_store_si128(reinterpret_cast<__m128i*>(incs), lanes.last);
                    for (int k = 0; k < 4; ++k)
                        if (wrapped & (1 << k)) s._syncSlaves(v[g], static_cast<uint32_t>(phases[k]), incs[k]);
                    wraps |= static_cast<uint32_t>(wrapped) << i;
                }
                _mm_storeu_ps(row[kRowOsc1] + 1 + i, negatedWave(table, n));
            }
            const int32_t inc = lanes.lastIncrement(), phase = lanes.lastPhase();
            w.cOSC1_FRQ_II = inc;
            w.cOSC1_PHASE = phase;
            w.cOSC1_OUT = row[kRowOsc1][kFrames];
            kept.osc1Wraps[g] = wraps;
        } else {
            unchanged(row[kRowOsc1]);
        }

        const auto tableOsc = [&](const float* table, bool fm, int r, int slot, int32_t& frq, int32_t frqD,
                                  int32_t& phase, float& fma, float fmaD, float& out, float (&to)[kFrames + 1]) {
            if (!table) {
                unchanged(to);
                return;
            }
            const float* const input = fm ? reader(r, slot) : nullptr;
            if (!fm)
                tableOscRowLanes<Fm::kOff>(table, frq, frqD, phase, fma, fmaD, to);
            else if (fmStill(fma, fmaD, input))
                tableOscRowLanes<Fm::kStill>(table, frq, frqD, phase, fma, fmaD, to);
            else
                tableOscRowFm(table, frq, frqD, phase, fma, fmaD, input, to);
            out = to[kFrames];
        };
        tableOsc(w.cOSC2_WT, in.osc2Modulated, 0, in.osc2Fm, w.cOSC2_FRQ_II, w.cOSC2_FRQ_D, w.cOSC2_PHASE,
                 w.cOSC2_FMA_II, w.cOSC2_FMA_D, w.cOSC2_OUT, row[kRowOsc2]);
        tableOsc(w.cOSC3_WT, in.osc3Modulated, 1, in.osc3Fm, w.cOSC3_FRQ_II, w.cOSC3_FRQ_D, w.cOSC3_PHASE,
                 w.cOSC3_FMA_II, w.cOSC3_FMA_D, w.cOSC3_OUT, row[kRowOsc3]);

        // The mixer, its levels stepped before each sample's sums as the sample steps them.
        const float* const x[5] = {reader(2, in.mix[0]), reader(3, in.mix[1]), reader(4, in.mix[2]),
                                   reader(5, in.mix[3]), reader(6, in.mix[4])};
        float level[5], step[5];
        levels.mixRamp(s, v[g], g, level, step);
        // Each level's value at each sample, stepped sample by sample (one that holds, after
        // its first step, which may turn a -0 into +0).
        alignas(16) float ramp[5][kFrames];
        float stepped[5];
        for (int k = 0; k < 5; ++k) stepped[k] = rampRow(level[k], step[k], ramp[k]);
        MixSums sums;
        mixRows(ramp, x, mixed[g], sums);
        levels.keepMixRamp(s, v[g], g, stepped);
        w.cMIX13_OUT = sums.cMIX13_OUT;
        w.cMIX45_OUT = sums.cMIX45_OUT;
        w.cMIX_OUT = sums.cMIX_OUT;
    }
}
