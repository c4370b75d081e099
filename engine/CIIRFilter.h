#pragma once
// CIIRFilter: a fixed sixth-order Butterworth low-pass in double precision, the
// interpolation and decimation filter around the oversampled shaper, ring modulator,
// distortion and analog stage. Four coefficient sets place its -3 dB point at 0.111,
// 0.078, 0.039 and 0.0195 of the rate it is ticked at.
class CIIRFilter {
  public:
    static constexpr int kSets = 4;

    CIIRFilter() = default;
    virtual ~CIIRFilter() = default;

    // Loads coefficient set 0..3 and clears the histories; any other set only clears them.
    void init(int set);

    using Lanes = double __attribute__((vector_size(16)));
    // A coefficient set with each coefficient in both lanes of a pair, as the two-lane sums
    // read them (b5 only ever multiplies one lane).
    struct SetLanes {
        Lanes gain, a0, a1, a2, b0, b1, b2, b3, b4;
    };

    float tick(float x) {
        for (int k = 0; k < 6; ++k) {
            xv[k] = xv[k + 1];
            yv[k] = yv[k + 1];
        }
        xv[6] = gain * x;
        const double y = (xv[0] + xv[6]) + a0 * (xv[1] + xv[5]) + a1 * (xv[2] + xv[4]) + a2 * xv[3] +
                         b0 * yv[0] + b1 * yv[1] + b2 * yv[2] + b3 * yv[3] + b4 * yv[4] + b5 * yv[5];
        yv[6] = y;
        return static_cast<float>(y);
    }

    // n samples in a row (out may be in): what n calls of tick() give, term for term, with the
    // histories in named locals for the run: shifted through arrays, they went through memory
    // (a library copy per shift). The oversampling loops tick a filter four times per sample.
    template <int N>
    void tickBlock(const float (&in)[N], float (&out)[N]) {
        double x0 = xv[0], x1 = xv[1], x2 = xv[2], x3 = xv[3], x4 = xv[4], x5 = xv[5], x6 = xv[6];
        double y0 = yv[0], y1 = yv[1], y2 = yv[2], y3 = yv[3], y4 = yv[4], y5 = yv[5], y6 = yv[6];
#pragma GCC unroll 8
        for (int n = 0; n < N; ++n) {
            x0 = x1, x1 = x2, x2 = x3, x3 = x4, x4 = x5, x5 = x6;
            y0 = y1, y1 = y2, y2 = y3, y3 = y4, y4 = y5, y5 = y6;
            x6 = gain * in[n];
            y6 = (x0 + x6) + a0 * (x1 + x5) + a1 * (x2 + x4) + a2 * x3 + b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3 +
                 b4 * y4 + b5 * y5;
            out[n] = static_cast<float>(y6);
        }
        xv[0] = x0, xv[1] = x1, xv[2] = x2, xv[3] = x3, xv[4] = x4, xv[5] = x5, xv[6] = x6;
        yv[0] = y0, yv[1] = y1, yv[2] = y2, yv[3] = y3, yv[4] = y4, yv[5] = y5, yv[6] = y6;
    }

    // Four ticks of the zero-stuffed input {x, 0, 0, 0}: what tickBlock gives for it, output and
    // histories bit for bit, without the products and sums of the stuffed zeros. Holds while
    // every tick since init() came through here: the input history then holds one live value
    // (xv[3], the last block's sample) among zeros, so each tick's input part has one or two
    // live terms. A stuffed zero is +0 (the gain is positive), and a sum that adds +0 turns a
    // zero into +0: the "+ 0.0" below keep that where the full form has it.
    [[gnu::noinline]] void interpolate(float x, float (&out)[4]) {
        const double p = xv[3];
        const double n = gain * x;
        const Lanes s01 =
            feedback4(Lanes{(n + 0.0) + a1 * p, 0.0 + a0 * (p + n)}, Lanes{(p + 0.0) + a1 * n, 0.0 + a2 * n});
        xv[3] = n;
        out[0] = static_cast<float>(s01[0]), out[1] = static_cast<float>(s01[1]);
        out[2] = static_cast<float>(yv[5]), out[3] = static_cast<float>(yv[6]);
    }

    // interpolate() for two filters, one after the other (each filter's four ticks already run
    // two at a time in lanes; two filters' members gathered into lanes cost more than they saved).
    static void interpolatePair(CIIRFilter& f, CIIRFilter& g, float xf, float xg, float (&outF)[4],
                                float (&outG)[4]);

    // Four ticks of which only the last output is wanted (decimation): tickBlock's last output
    // and histories, bit for bit. The input part of each tick reads inputs only, so those of
    // ticks 0 and 1 and of ticks 2 and 3 run as the two lanes of a double vector (SSE2 rounds
    // each lane as the scalar form does); the feedback part runs as feedback4() does it.
    [[gnu::noinline]] float decimate(const float (&in)[4]) {
        // The input sequence s = xv[1..6], then the four new inputs: tick t reads s[t..t+6] as
        // x0..x6. Neighbouring history cells load as one pair.
        const auto pairAt = [this](int k) {
            Lanes p;
            __builtin_memcpy(&p, &xv[k], sizeof p);
            return p;
        };
        const SetLanes& lanes = *m_lanes;
        const Lanes g = lanes.gain;
        const Lanes n01 = g * Lanes{in[0], in[1]};
        const Lanes n23 = g * Lanes{in[2], in[3]};
        const Lanes h12 = pairAt(1), h23 = pairAt(2), h34 = pairAt(3), h45 = pairAt(4), h56 = pairAt(5);
        const Lanes h6n0 = {xv[6], n01[0]};
        const Lanes n12 = {n01[1], n23[0]};
        const Lanes c0 = lanes.a0, c1 = lanes.a1, c2 = lanes.a2;
        const Lanes f01 = (h12 + n01) + c0 * (h23 + h6n0) + c1 * (h34 + h56) + c2 * h45;
        const Lanes f23 = (h34 + n23) + c0 * (h45 + n12) + c1 * (h56 + n01) + c2 * h6n0;

        feedback4(f01, f23);
        // The last seven inputs: s[3..9].
        xv[0] = xv[4], xv[1] = xv[5], xv[2] = xv[6];
        xv[3] = n01[0], xv[4] = n01[1], xv[5] = n23[0], xv[6] = n23[1];
        return static_cast<float>(yv[6]);
    }

    double gain = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0;
    double xv[7] = {};
    double yv[7] = {};

  private:
    // Each coefficient set with every coefficient in both lanes of a pair; the last (all zero)
    // is what a filter holds before its first set is loaded.
    static const SetLanes kSetLanes[kSets + 1];
    const SetLanes* m_lanes = &kSetLanes[kSets];

    // Four ticks of the recursion y = u + b0 y[-6] + b1 y[-5] + ... + b5 y[-1] on the inputs
    // {u0, u1} and {u2, u3}; the history moves on by four, and the first two outputs come back as
    // a pair (the last two are yv[5] and yv[6]). Every output is the sum tickBlock forms, term for
    // term and in its order. Two ticks' sums run as the lanes of a pair as far as their terms are
    // already known; only the terms that wait for an output of the same four run one at a time.
    [[gnu::always_inline]] Lanes feedback4(Lanes u01, Lanes u23) {
        const SetLanes& c = *m_lanes;
        // Neighbouring history cells as one pair: w(k) = {yv[k], yv[k + 1]}.
        const auto w = [this](int k) {
            Lanes p;
            __builtin_memcpy(&p, &yv[k], sizeof p);
            return p;
        };
        const Lanes w3 = w(3), w4 = w(4), w5 = w(5);
        const Lanes a = u01 + c.b0 * w(1) + c.b1 * w(2) + c.b2 * w3 + c.b3 * w4 + c.b4 * w5;
        const double last = yv[6];
        const double s0 = a[0] + b5 * last;
        const double s1 = a[1] + b5 * s0;
        const Lanes s01 = {s0, s1};
        const Lanes b = u23 + c.b0 * w3 + c.b1 * w4 + c.b2 * w5 + c.b3 * Lanes{last, s0} + c.b4 * s01;
        const double s2 = b[0] + b5 * s1;
        const double s3 = b[1] + b5 * s2;
        __builtin_memcpy(&yv[0], &w4, sizeof w4);
        yv[2] = last;
        __builtin_memcpy(&yv[3], &s01, sizeof s01);
        yv[5] = s2;
        yv[6] = s3;
        return s01;
    }
};

// Two of the filters above, one per lane of a two-double vector, for the stereo stages that
// oversample left and right alike. The histories are kept as vector pairs, so a tick loads
// and stores them whole instead of gathering two filters' members; baseline x86-64 (SSE2)
// multiplies and adds both lanes with the rounding of the scalar form, so each lane gets what
// a CIIRFilter of the same design gives it, bit for bit.
class CIIRFilterPair {
  public:
    using Pair = double __attribute__((vector_size(16)));

    // Loads coefficient set 0..3 in both lanes and clears the histories; any other set only
    // clears them.
    void init(int set) {
        if (set >= 0 && set < CIIRFilter::kSets) {
            CIIRFilter f;
            f.init(set);
            gain = Pair{f.gain, f.gain};
            a0 = Pair{f.a0, f.a0}, a1 = Pair{f.a1, f.a1}, a2 = Pair{f.a2, f.a2};
            b0 = Pair{f.b0, f.b0}, b1 = Pair{f.b1, f.b1}, b2 = Pair{f.b2, f.b2};
            b3 = Pair{f.b3, f.b3}, b4 = Pair{f.b4, f.b4}, b5 = Pair{f.b5, f.b5};
        }
        for (int k = 0; k < 7; ++k) xv[k] = yv[k] = Pair{};
    }

    // CIIRFilter::interpolate() in each lane; the same precondition: every tick since init()
    // came through here.
    void interpolate(float l, float r, float (&outL)[4], float (&outR)[4]) {
        interpolateLanes(*this, xv[3], yv, Pair{l, r}, outL, outR);
    }

    // The interpolation step of both two-lane forms (this pair, and two separate filters run
    // together): CIIRFilter::interpolate() in each lane, with the lanes' coefficients (members
    // gain, a0..a2, b0..b5 of type Pair), the last input and the output history given by
    // reference.
    template <typename Coefficients>
    [[gnu::always_inline]] static void interpolateLanes(const Coefficients& c, Pair& lastInput, Pair (&yv)[7],
                                                        Pair x, float (&outA)[4], float (&outB)[4]) {
        const Pair zero = {};
        const Pair p = lastInput;
        const Pair n = c.gain * x;
        Pair y0 = yv[0], y1 = yv[1], y2 = yv[2], y3 = yv[3], y4 = yv[4], y5 = yv[5], y6 = yv[6];
        const auto feedback = [&](Pair input, int k) {
            y0 = y1, y1 = y2, y2 = y3, y3 = y4, y4 = y5, y5 = y6;
            y6 = input + c.b0 * y0 + c.b1 * y1 + c.b2 * y2 + c.b3 * y3 + c.b4 * y4 + c.b5 * y5;
            outA[k] = static_cast<float>(y6[0]);
            outB[k] = static_cast<float>(y6[1]);
        };
        feedback((n + zero) + c.a1 * p, 0);
        feedback(zero + c.a0 * (p + n), 1);
        feedback((p + zero) + c.a1 * n, 2);
        feedback(zero + c.a2 * n, 3);
        lastInput = n;
        yv[0] = y0, yv[1] = y1, yv[2] = y2, yv[3] = y3, yv[4] = y4, yv[5] = y5, yv[6] = y6;
    }

    // CIIRFilter::decimate() in each lane: four full ticks, the last output of each lane.
    void decimate(const float (&l)[4], const float (&r)[4], float& outL, float& outR) {
        Pair x0 = xv[0], x1 = xv[1], x2 = xv[2], x3 = xv[3], x4 = xv[4], x5 = xv[5], x6 = xv[6];
        Pair y0 = yv[0], y1 = yv[1], y2 = yv[2], y3 = yv[3], y4 = yv[4], y5 = yv[5], y6 = yv[6];
#pragma GCC unroll 4
        for (int n = 0; n < 4; ++n) {
            x0 = x1, x1 = x2, x2 = x3, x3 = x4, x4 = x5, x5 = x6;
            y0 = y1, y1 = y2, y2 = y3, y3 = y4, y4 = y5, y5 = y6;
            x6 = gain * Pair{l[n], r[n]};
            y6 = (x0 + x6) + a0 * (x1 + x5) + a1 * (x2 + x4) + a2 * x3 + b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3 +
                 b4 * y4 + b5 * y5;
        }
        outL = static_cast<float>(y6[0]);
        outR = static_cast<float>(y6[1]);
        xv[0] = x0, xv[1] = x1, xv[2] = x2, xv[3] = x3, xv[4] = x4, xv[5] = x5, xv[6] = x6;
        yv[0] = y0, yv[1] = y1, yv[2] = y2, yv[3] = y3, yv[4] = y4, yv[5] = y5, yv[6] = y6;
    }

    Pair gain = {}, a0 = {}, a1 = {}, a2 = {};
    Pair b0 = {}, b1 = {}, b2 = {}, b3 = {}, b4 = {}, b5 = {};
    Pair xv[7] = {};
    Pair yv[7] = {};
};

// Four filters, one per lane of a four-double vector, for four voices that oversample the same
// stage at once. Each tick's sum is the one CIIRFilter::tickBlock forms, term for term and in
// its order, and a vector multiplies and adds each lane with the rounding of the scalar form
// (four lanes on AVX2, two halves on baseline x86-64): every lane gets what its own filter's
// interpolate() and decimate() give it, bit for bit. One filter's recursion waits on its last
// output at every tick; four voices' recursions side by side fill those waits.
class CIIRFilterQuad {
  public:
    using Quad = double __attribute__((vector_size(32)));
    using Floats = float __attribute__((vector_size(16)));

    // The histories and coefficients of four filters, lane g from filter f[g].
    [[gnu::always_inline]] void load(const CIIRFilter* const (&f)[4]) {
        // (Set through a reference: a vector of this size returned by value would change the
        // calling convention between the two builds.)
        const auto lanes = [&f](Quad& to, double CIIRFilter::*member) {
            to = Quad{f[0]->*member, f[1]->*member, f[2]->*member, f[3]->*member};
        };
        lanes(gain, &CIIRFilter::gain), lanes(a0, &CIIRFilter::a0), lanes(a1, &CIIRFilter::a1);
        lanes(a2, &CIIRFilter::a2), lanes(b0, &CIIRFilter::b0), lanes(b1, &CIIRFilter::b1);
        lanes(b2, &CIIRFilter::b2), lanes(b3, &CIIRFilter::b3), lanes(b4, &CIIRFilter::b4);
        lanes(b5, &CIIRFilter::b5);
        for (int k = 0; k < 7; ++k) {
            xv[k] = Quad{f[0]->xv[k], f[1]->xv[k], f[2]->xv[k], f[3]->xv[k]};
            yv[k] = Quad{f[0]->yv[k], f[1]->yv[k], f[2]->yv[k], f[3]->yv[k]};
        }
    }

    // The histories back into the first `count` filters.
    [[gnu::always_inline]] void keep(CIIRFilter* const (&f)[4], int count) const {
        for (int g = 0; g < count; ++g) {
            for (int k = 0; k < 7; ++k) {
                f[g]->xv[k] = xv[k][g];
                f[g]->yv[k] = yv[k][g];
            }
        }
    }

    // CIIRFilter::interpolate() in every lane, with its precondition: out[t] holds tick t's
    // output of the four lanes.
    [[gnu::always_inline]] void interpolate(Floats x, Floats (&out)[4]) {
        const Quad zero = {};
        const Quad p = xv[3];
        const Quad n = gain * __builtin_convertvector(x, Quad);
        out[0] = tick((n + zero) + a1 * p);
        out[1] = tick(zero + a0 * (p + n));
        out[2] = tick((p + zero) + a1 * n);
        out[3] = tick(zero + a2 * n);
        xv[3] = n;
    }

    // CIIRFilter::decimate() in every lane: in[t] holds tick t's input of the four lanes.
    [[gnu::always_inline]] Floats decimate(const Floats (&in)[4]) {
        Floats last = {};
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t) {
#pragma GCC unroll 6
            for (int k = 0; k < 6; ++k) xv[k] = xv[k + 1];
            xv[6] = gain * __builtin_convertvector(in[t], Quad);
            last = tick((xv[0] + xv[6]) + a0 * (xv[1] + xv[5]) + a1 * (xv[2] + xv[4]) + a2 * xv[3]);
        }
        return last;
    }

  private:
    // One tick of the recursion on the input part u; the output as floats.
    [[gnu::always_inline]] Floats tick(const Quad& u) {
#pragma GCC unroll 6
        for (int k = 0; k < 6; ++k) yv[k] = yv[k + 1];
        yv[6] = u + b0 * yv[0] + b1 * yv[1] + b2 * yv[2] + b3 * yv[3] + b4 * yv[4] + b5 * yv[5];
        return __builtin_convertvector(yv[6], Floats);
    }

    Quad gain, a0, a1, a2, b0, b1, b2, b3, b4, b5;
    Quad xv[7], yv[7];
};
