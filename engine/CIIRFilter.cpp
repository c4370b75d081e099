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
    using Pair = CIIRFilterPair::Pair;
    struct {
        Pair gain, a0, a1, a2, b0, b1, b2, b3, b4, b5;
    } const lanes = {{f.gain, g.gain}, {f.a0, g.a0}, {f.a1, g.a1}, {f.a2, g.a2}, {f.b0, g.b0},
                     {f.b1, g.b1},     {f.b2, g.b2}, {f.b3, g.b3}, {f.b4, g.b4}, {f.b5, g.b5}};
    // Element by element, not in loops: the lanes then stay in registers.
    Pair last = {f.xv[3], g.xv[3]};
    Pair ys[7] = {{f.yv[0], g.yv[0]}, {f.yv[1], g.yv[1]}, {f.yv[2], g.yv[2]}, {f.yv[3], g.yv[3]},
                  {f.yv[4], g.yv[4]}, {f.yv[5], g.yv[5]}, {f.yv[6], g.yv[6]}};
    CIIRFilterPair::interpolateLanes(lanes, last, ys, Pair{xf, xg}, outF, outG);
    f.xv[3] = last[0], g.xv[3] = last[1];
    f.yv[0] = ys[0][0], g.yv[0] = ys[0][1];
    f.yv[1] = ys[1][0], g.yv[1] = ys[1][1];
    f.yv[2] = ys[2][0], g.yv[2] = ys[2][1];
    f.yv[3] = ys[3][0], g.yv[3] = ys[3][1];
    f.yv[4] = ys[4][0], g.yv[4] = ys[4][1];
    f.yv[5] = ys[5][0], g.yv[5] = ys[5][1];
    f.yv[6] = ys[6][0], g.yv[6] = ys[6][1];
}
