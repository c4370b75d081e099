#pragma once
// CBiQuad: one second-order section with the audio-EQ cookbook designs (low-pass, high-pass,
// band-pass, notch, peaking, low and high shelf), run in direct form I. The synth's mixer
// tilt, the equalizer effect and other users own these by value.
//
// A new section has every coefficient at 2.0: it must be designed (SetFilter or
// CopyParamFrom) before it is run.
#include <cstring>

class CBiQuad {
  public:
    enum Type { kLowPass = 0, kHighPass, kBandPass, kNotch, kPeak, kLowShelf, kHighShelf };

    CBiQuad();
    virtual ~CBiQuad() = default;

    // Designs the section; bandwidth is in octaves (the shelves have slope 1 and ignore it).
    // A type outside 0..6 keeps the coefficients but still stores the gain factor.
    void SetFilter(int type, float gainDB, float frequency, float sampleRate, float bandwidth);

    float tick(float x) {
        const float y = m_a0 * x + m_a1 * m_x1 + m_a2 * m_x2 - m_a3 * m_y1 - m_a4 * m_y2;
        shift(x, y);
        return y;
    }
    // As tick, with a tiny offset that keeps a decaying output from turning denormal.
    float Compute(float x) {
        const float y = m_a0 * x + m_a1 * m_x1 + m_a2 * m_x2 - m_a3 * m_y1 - m_a4 * m_y2 + 1e-11f;
        shift(x, y);
        return y;
    }
    // Two sections fed the same n samples, as tick on each in turn, returning each one's last
    // output. The sections run side by side in two lanes of one vector: per lane the same
    // float operations in the same order as tick, so the outputs and histories are the same
    // to the bit.
    static void tickPair(CBiQuad& first, CBiQuad& second, const float* x, int n, float& lastFirst,
                         float& lastSecond) {
        using Lanes = float __attribute__((vector_size(16)));
        const Lanes a0 = {first.m_a0, second.m_a0, 0.0f, 0.0f};
        const Lanes a1 = {first.m_a1, second.m_a1, 0.0f, 0.0f};
        const Lanes a2 = {first.m_a2, second.m_a2, 0.0f, 0.0f};
        const Lanes a3 = {first.m_a3, second.m_a3, 0.0f, 0.0f};
        const Lanes a4 = {first.m_a4, second.m_a4, 0.0f, 0.0f};
        Lanes x1 = {first.m_x1, second.m_x1, 0.0f, 0.0f};
        Lanes x2 = {first.m_x2, second.m_x2, 0.0f, 0.0f};
        Lanes y1 = {first.m_y1, second.m_y1, 0.0f, 0.0f};
        Lanes y2 = {first.m_y2, second.m_y2, 0.0f, 0.0f};
        const auto step = [&](Lanes in) { stepSections(in, a0, a1, a2, a3, a4, x1, x2, y1, y2); };
        int i = 0;
        // Four samples in one load, as in tickTwoPairs.
        const Lanes zero = {};
        for (; i + 4 <= n; i += 4) {
            Lanes a;
            std::memcpy(&a, x + i, sizeof a);
            step(__builtin_shufflevector(a, zero, 0, 0, 4, 4));
            step(__builtin_shufflevector(a, zero, 1, 1, 4, 4));
            step(__builtin_shufflevector(a, zero, 2, 2, 4, 4));
            step(__builtin_shufflevector(a, zero, 3, 3, 4, 4));
        }
        for (; i < n; ++i) step(Lanes{x[i], x[i], 0.0f, 0.0f});
        first.m_x1 = x1[0], first.m_x2 = x2[0], first.m_y1 = y1[0], first.m_y2 = y2[0];
        second.m_x1 = x1[1], second.m_x2 = x2[1], second.m_y1 = y1[1], second.m_y2 = y2[1];
        lastFirst = y1[0];
        lastSecond = y1[1];
    }
    // Two such pairs at once (two voices' tilt pairs): the first pair fed xa, the second fed
    // xb, n samples each, in the four lanes of one vector, per lane the same float operations
    // in the same order as tick. last holds each section's last output in argument order.
    static void tickTwoPairs(CBiQuad& firstA, CBiQuad& secondA, const float* xa, CBiQuad& firstB,
                             CBiQuad& secondB, const float* xb, int n, float (&last)[4]) {
        using Lanes = float __attribute__((vector_size(16)));
        CBiQuad* const f[4] = {&firstA, &secondA, &firstB, &secondB};
        // The histories and the first four coefficients as rows of four, turned into lanes: a
        // value at a time, they took about three times the instructions.
        Lanes x1, x2, y1, y2, a0, a1, a2, a3;
        transpose(f, &CBiQuad::m_x1, x1, x2, y1, y2);
        transpose(f, &CBiQuad::m_a0, a0, a1, a2, a3);
        const Lanes a4 = {f[0]->m_a4, f[1]->m_a4, f[2]->m_a4, f[3]->m_a4};
        const auto step = [&](Lanes in) { stepSections(in, a0, a1, a2, a3, a4, x1, x2, y1, y2); };
        int i = 0;
        // Four samples of each input in one load apiece, each sample's lanes shuffled out of
        // the two: gathered sample by sample, each took two loads and three shuffles, and the
        // histories moved register to register after every sample.
        for (; i + 4 <= n; i += 4) {
            Lanes a, b;
            std::memcpy(&a, xa + i, sizeof a);
            std::memcpy(&b, xb + i, sizeof b);
            step(__builtin_shufflevector(a, b, 0, 0, 4, 4));
            step(__builtin_shufflevector(a, b, 1, 1, 5, 5));
            step(__builtin_shufflevector(a, b, 2, 2, 6, 6));
            step(__builtin_shufflevector(a, b, 3, 3, 7, 7));
        }
        for (; i < n; ++i) step(Lanes{xa[i], xa[i], xb[i], xb[i]});
        std::memcpy(last, &y1, sizeof last);
        Lanes rows[4];
        transposed(x1, x2, y1, y2, rows);
        for (int k = 0; k < 4; ++k) std::memcpy(&f[k]->m_x1, &rows[k], sizeof rows[k]);
    }
    // Four such pairs at once (four voices' tilt pairs), the pairs fed x[0..3], as tickTwoPairs
    // on the first two and on the last two: in eight lanes, two chains from sample to sample
    // side by side where one waited for the other. last holds each section's last output.
    static void tickFourPairs(CBiQuad* const (&f)[8], const float* const (&x)[4], int n, float (&last)[8]) {
        using Lanes = float __attribute__((vector_size(16)));
        using Wide = float __attribute__((vector_size(32)));
        // (No function takes or returns the wide vectors: where the code is not built for AVX,
        // they would pass in a way AVX code does not.)
        const auto rowsOf = [&f](int from, float CBiQuad::*first, Rows (&rows)[4]) {
            CBiQuad* const four[4] = {f[from], f[from + 1], f[from + 2], f[from + 3]};
            transpose(four, first, rows[0], rows[1], rows[2], rows[3]);
        };
        Rows low[4], high[4];
        rowsOf(0, &CBiQuad::m_x1, low);
        rowsOf(4, &CBiQuad::m_x1, high);
        Wide x1 = __builtin_shufflevector(low[0], high[0], 0, 1, 2, 3, 4, 5, 6, 7);
        Wide x2 = __builtin_shufflevector(low[1], high[1], 0, 1, 2, 3, 4, 5, 6, 7);
        Wide y1 = __builtin_shufflevector(low[2], high[2], 0, 1, 2, 3, 4, 5, 6, 7);
        Wide y2 = __builtin_shufflevector(low[3], high[3], 0, 1, 2, 3, 4, 5, 6, 7);
        rowsOf(0, &CBiQuad::m_a0, low);
        rowsOf(4, &CBiQuad::m_a0, high);
        const Wide a0 = __builtin_shufflevector(low[0], high[0], 0, 1, 2, 3, 4, 5, 6, 7);
        const Wide a1 = __builtin_shufflevector(low[1], high[1], 0, 1, 2, 3, 4, 5, 6, 7);
        const Wide a2 = __builtin_shufflevector(low[2], high[2], 0, 1, 2, 3, 4, 5, 6, 7);
        const Wide a3 = __builtin_shufflevector(low[3], high[3], 0, 1, 2, 3, 4, 5, 6, 7);
        Wide a4;
        for (int k = 0; k < 8; ++k) a4[k] = f[k]->m_a4;
        // Each input's sample twice (its two sections), the four inputs side by side.
        const auto step = [&](Lanes ab, Lanes cd) {
            const Wide in = __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7);
            stepSections(in, a0, a1, a2, a3, a4, x1, x2, y1, y2);
        };
        int i = 0;
        // Four samples of each input in one load apiece, as in tickTwoPairs.
        for (; i + 4 <= n; i += 4) {
            Lanes in[4];
            for (int p = 0; p < 4; ++p) std::memcpy(&in[p], x[p] + i, sizeof in[p]);
            step(__builtin_shufflevector(in[0], in[1], 0, 0, 4, 4), __builtin_shufflevector(in[2], in[3], 0, 0, 4, 4));
            step(__builtin_shufflevector(in[0], in[1], 1, 1, 5, 5), __builtin_shufflevector(in[2], in[3], 1, 1, 5, 5));
            step(__builtin_shufflevector(in[0], in[1], 2, 2, 6, 6), __builtin_shufflevector(in[2], in[3], 2, 2, 6, 6));
            step(__builtin_shufflevector(in[0], in[1], 3, 3, 7, 7), __builtin_shufflevector(in[2], in[3], 3, 3, 7, 7));
        }
        for (; i < n; ++i)
            step(Lanes{x[0][i], x[0][i], x[1][i], x[1][i]}, Lanes{x[2][i], x[2][i], x[3][i], x[3][i]});
        std::memcpy(last, &y1, sizeof last);
        for (int from = 0; from < 8; from += 4) {
            Rows rows[4];
            if (from == 0)
                transposed(__builtin_shufflevector(x1, x1, 0, 1, 2, 3), __builtin_shufflevector(x2, x2, 0, 1, 2, 3),
                           __builtin_shufflevector(y1, y1, 0, 1, 2, 3), __builtin_shufflevector(y2, y2, 0, 1, 2, 3),
                           rows);
            else
                transposed(__builtin_shufflevector(x1, x1, 4, 5, 6, 7), __builtin_shufflevector(x2, x2, 4, 5, 6, 7),
                           __builtin_shufflevector(y1, y1, 4, 5, 6, 7), __builtin_shufflevector(y2, y2, 4, 5, 6, 7),
                           rows);
            for (int k = 0; k < 4; ++k) std::memcpy(&f[from + k]->m_x1, &rows[k], sizeof rows[k]);
        }
    }
    void init() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0f; }
    // Takes another section's design (coefficients and gain); the histories stay.
    void CopyParamFrom(const CBiQuad* other);

    // A second coefficient set and three factors that the filter operations do not use.
    float m_a0_i, m_a1_i, m_a2_i, m_a3_i, m_a4_i;
    // The histories side by side, then the coefficients: tickTwoPairs reads each run of four
    // in one load.
    float m_x1 = 0.0f, m_x2 = 0.0f, m_y1 = 0.0f, m_y2 = 0.0f;
    // b0/a0, b1/a0, b2/a0, a1/a0, a2/a0.
    float m_a0, m_a1, m_a2, m_a3, m_a4;
    float m_factor = 1.0f, m_ip_i = 0.005f, m_ip = 1.0f;
    // Linear shelf/peak factor A of the last design.
    float gain = 1.0f;
    float coeffTransfer[5];

  private:
    // One sample of sections side by side, one per lane: per lane tick's float operations in
    // tick's order. (By reference: a wide vector passed by value would pass apart from AVX code
    // where the caller is not built for AVX.)
    template <typename V>
    static void stepSections(const V& in, const V& a0, const V& a1, const V& a2, const V& a3, const V& a4, V& x1,
                             V& x2, V& y1, V& y2) {
        const V y = a0 * in + a1 * x1 + a2 * x2 - a3 * y1 - a4 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
    }
    using Rows = float __attribute__((vector_size(16)));
    // Four sections' runs of four floats from `first` (m_x1 or m_a0) as four vectors of one
    // field each, a section per lane; and back.
    static void transpose(CBiQuad* const (&f)[4], float CBiQuad::*first, Rows& r0, Rows& r1, Rows& r2,
                          Rows& r3) {
        Rows rows[4];
        for (int k = 0; k < 4; ++k) std::memcpy(&rows[k], &(f[k]->*first), sizeof rows[k]);
        transposed(rows[0], rows[1], rows[2], rows[3], rows);
        r0 = rows[0], r1 = rows[1], r2 = rows[2], r3 = rows[3];
    }
    static void transposed(Rows a, Rows b, Rows c, Rows d, Rows (&out)[4]) {
        const Rows ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5),
                   cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
        const Rows ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7),
                   cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        out[0] = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
        out[1] = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
        out[2] = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
        out[3] = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
    }
    void shift(float x, float y) {
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
    }
};
