#include "engine/CIIRFilter.h"

namespace {

struct IIRSet {
    double gain, b0, b1, b2, b3, b4, b5;
};

// Denominators of the four designs (feedback of y[n-6] .. y[n-1]); the numerator is the
// binomial row 1 6 15 20 15 6 1 and `gain` brings the DC gain to unity.
constexpr IIRSet kSets[CIIRFilter::kSets] = {
    {0.000136967763, -0.3347930368, 2.143737315, -5.971001843, 9.272834553, -8.493707841, 4.374164916},
    {1.848163752e-05, -0.4643128186, 2.989484836, -8.19370019, 12.2460506, -10.53846058, 4.959755329},
    {3.431845285e-07, -0.6810943662, 4.294354714, -11.34459121, 16.0749108, -12.88761457, 5.544012674},
    {5.874639546e-09, -0.8252365864, 5.093991922, -13.12032198, 18.0491068, -13.9870186, 5.78947807},
};

}  // namespace

void CIIRFilter::init(int set) {
    if (set >= 0 && set < kSets) {
        const IIRSet& s = ::kSets[set];
        a0 = 6.0;
        a1 = 15.0;
        a2 = 20.0;
        gain = s.gain;
        b0 = s.b0;
        b1 = s.b1;
        b2 = s.b2;
        b3 = s.b3;
        b4 = s.b4;
        b5 = s.b5;
    }
    for (int k = 0; k < 7; ++k) xv[k] = yv[k] = 0.0;
}

void CIIRFilter::interpolatePair(CIIRFilter& f, CIIRFilter& g, float xf, float xg, float (&outF)[4],
                                 float (&outG)[4]) {
    using Pair = double __attribute__((vector_size(16)));
    const Pair a0 = {f.a0, g.a0}, a1 = {f.a1, g.a1}, a2 = {f.a2, g.a2};
    const Pair b0 = {f.b0, g.b0}, b1 = {f.b1, g.b1}, b2 = {f.b2, g.b2};
    const Pair b3 = {f.b3, g.b3}, b4 = {f.b4, g.b4}, b5 = {f.b5, g.b5};
    const Pair zero = {0.0, 0.0};
    const Pair p = {f.xv[3], g.xv[3]};
    const Pair n = Pair{f.gain, g.gain} * Pair{xf, xg};
    Pair y0 = {f.yv[0], g.yv[0]}, y1 = {f.yv[1], g.yv[1]}, y2 = {f.yv[2], g.yv[2]};
    Pair y3 = {f.yv[3], g.yv[3]}, y4 = {f.yv[4], g.yv[4]}, y5 = {f.yv[5], g.yv[5]};
    Pair y6 = {f.yv[6], g.yv[6]};
    const auto feedback = [&](Pair input, int k) {
        y0 = y1, y1 = y2, y2 = y3, y3 = y4, y4 = y5, y5 = y6;
        y6 = input + b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3 + b4 * y4 + b5 * y5;
        outF[k] = static_cast<float>(y6[0]);
        outG[k] = static_cast<float>(y6[1]);
    };
    feedback((n + zero) + a1 * p, 0);
    feedback(zero + a0 * (p + n), 1);
    feedback((p + zero) + a1 * n, 2);
    feedback(zero + a2 * n, 3);
    f.xv[3] = n[0];
    g.xv[3] = n[1];
    const Pair ys[7] = {y0, y1, y2, y3, y4, y5, y6};
    for (int k = 0; k < 7; ++k) {
        f.yv[k] = ys[k][0];
        g.yv[k] = ys[k][1];
    }
}
