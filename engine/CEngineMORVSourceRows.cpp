// The sources of a split block module by module. Sample by sample, every step of a voice's
// sources reads and writes its state in the voice's record (the steps of two voices side by
// side do not fit the registers); over the block, each module runs its 32 samples in a loop of
// its own with its state in registers, and leaves its output in a row that the modules after it
// read: the noise, the sub-harmonic oscillator, oscillators 1-3, then the mixer. The same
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

// Oscillator 2 or 3 over the block into `row` (the step sample by sample, its ramps in
// registers), its phase moved by fm[i] * depth at sample i where the FM is on.
template <Fm Mode>
inline void tableOscRow(const float* table, int32_t& frq, int32_t frqD, int32_t& phase, float& fma, float fmaD,
                        const float* fm, float (&row)[kFrames + 1]) {
    int32_t f = frq, p = phase, pulse = 0;
    const int32_t noPulse = 0;
    float depth = fma;
    const morv::voice::TableOscInline o{f, frqD, pulse, noPulse, depth, fmaD, p};
    const auto read = [table](uint32_t r) { return morv::voice::readTable(table, r); };
    for (int i = 1; i <= kFrames; ++i) {
        row[i] = morv::voice::runTableOsc(o, read, Mode == Fm::kOn, Mode == Fm::kOn ? fm[i - 1] : 0.0f, false);
        if constexpr (Mode == Fm::kStill) depth += fmaD;
    }
    frq = f;
    phase = p;
    fma = depth;
}

// The sub-harmonic oscillator over the block into `row`, its counters in registers.
inline void subRow(sVoiceII& w, const float (&outputs)[8], float (&row)[kFrames + 1]) {
    SubCounters counters(w);
    for (int i = 1; i <= kFrames; ++i) row[i] = outputs[highCounters(counters.step())];
    counters.keep(w);
}

// The mixer's sums as mixSumsAt forms them, outside the record.
struct MixSums {
    float cMIX13_OUT, cMIX45_OUT, cMIX_OUT;
};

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
    float rows[N][kSourceRows][kFrames + 1];
    for (int g = 0; g < N; ++g)
        for (int r = 0; r < kSourceRows; ++r) rows[g][r][0] = morv::slotAt(s.vii[v[g]], kRowSlot[r]);

    // The noise first: it reads nothing.
    if constexpr (N == 2) {
        NoisePair noise(s, v, pink);
        NoisePair::Sample x{};
        for (int i = 1; i <= kFrames; ++i) {
            x = noise.next(true);
            _mm_storel_pi(reinterpret_cast<__m64*>(kept.dither[i - 1]), x.zero);
            for (int g = 0; g < 2; ++g) {
                rows[g][kRowNoise][i] = x.noise[g];
                rows[g][kRowPink][i] = x.pink[g];
                rows[g][kRowZero][i] = x.zero[g];
            }
        }
        noise.keep(s, v, pink);
        for (int g = 0; g < 2; ++g) {
            sVoiceII& w = s.vii[v[g]];
            w.cZERO_OUT = x.zero[g];
            w.cAC_NOISE = x.blocker[g];
            w.cNOISE_OUT = x.noise[g];
            w.cPINKNOISE_OUT = x.pink[g];
        }
    } else {
        for (int g = 0; g < N; ++g) {
            const sVoiceII& w = s.vii[v[g]];
            for (int i = 1; i <= kFrames; ++i) {
                noise(s, v[g], true, pink[g]);
                rows[g][kRowNoise][i] = w.cNOISE_OUT;
                rows[g][kRowPink][i] = w.cPINKNOISE_OUT;
                rows[g][kRowZero][i] = w.cZERO_OUT;
                kept.dither[i - 1][g] = w.cZERO_OUT;
            }
        }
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

        float outputs[8];
        subHarmonicOutputs(w, outputs);
        subRow(w, outputs, row[kRowSub]);
        w.cTR808_OUT = row[kRowSub][kFrames];

        if (const float* table = w.cOSC1_WT) {
            // Its step sample by sample, its ramp and phase in registers.
            int32_t inc = w.cOSC1_FRQ_II, phase = w.cOSC1_PHASE, pulse = 0;
            const int32_t incD = w.cOSC1_FRQ_D, noPulse = 0;
            const morv::voice::Osc1Inline o{inc, incD, phase, pulse, noPulse};
            const auto read = [table](uint32_t r) { return morv::voice::readTable(table, r); };
            uint32_t wraps = 0;
            for (int i = 1; i <= kFrames; ++i) {
                row[kRowOsc1][i] = morv::voice::runOsc1(o, read, false, [&](uint32_t n, int32_t at) {
                    // Restarts the slaves that are synced (none among oscillators 2 and 3 here).
                    s._syncSlaves(v[g], n, at);
                    wraps |= 1u << (i - 1);
                });
            }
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
                tableOscRow<Fm::kOff>(table, frq, frqD, phase, fma, fmaD, nullptr, to);
            else if (fmStill(fma, fmaD, input))
                tableOscRow<Fm::kStill>(table, frq, frqD, phase, fma, fmaD, nullptr, to);
            else
                tableOscRow<Fm::kOn>(table, frq, frqD, phase, fma, fmaD, input, to);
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
        // Named, not an array: the loop then keeps them in registers.
        float l1 = level[0], l2 = level[1], l3 = level[2], l4 = level[3], l5 = level[4];
        const float d1 = step[0], d2 = step[1], d3 = step[2], d4 = step[3], d5 = step[4];
        MixSums sums{w.cMIX13_OUT, w.cMIX45_OUT, w.cMIX_OUT};
        float* const out = mixed[g];
        for (int i = 0; i < kFrames; ++i) {
            l1 += d1;
            l2 += d2;
            l3 += d3;
            l4 += d4;
            l5 += d5;
            morv::voice::mixSumsAt(sums, {{l1, l2, l3, l4, l5}}, {x[0][i], x[1][i], x[2][i], x[3][i], x[4][i]});
            out[i] = sums.cMIX_OUT;
        }
        const float stepped[5] = {l1, l2, l3, l4, l5};
        levels.keepMixRamp(s, v[g], g, stepped);
        w.cMIX13_OUT = sums.cMIX13_OUT;
        w.cMIX45_OUT = sums.cMIX45_OUT;
        w.cMIX_OUT = sums.cMIX_OUT;
    }
}
