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

// A coefficient in both lanes.
constexpr CIIRFilter::Lanes both(double c) {
    return CIIRFilter::Lanes{c, c};
}

// The numerator's binomial row 1 6 15 20 15 6 1, by symmetry its three distinct inner terms.
constexpr double kA0 = 6.0, kA1 = 15.0, kA2 = 20.0;

constexpr CIIRFilter::SetLanes setLanes(const IIRSet& s) {
    return {both(s.gain), both(kA0),  both(kA1),  both(kA2), both(s.b0),
            both(s.b1),   both(s.b2), both(s.b3), both(s.b4)};
}

}  // namespace

const CIIRFilter::SetLanes CIIRFilter::kSetLanes[kSets + 1] = {
    setLanes(::kSets[0]), setLanes(::kSets[1]), setLanes(::kSets[2]), setLanes(::kSets[3]), {}};

void CIIRFilter::init(int set) {
    if (set >= 0 && set < kSets) {
        const IIRSet& s = ::kSets[set];
        a0 = kA0;
        a1 = kA1;
        a2 = kA2;
        gain = s.gain;
        b0 = s.b0;
        b1 = s.b1;
        b2 = s.b2;
        b3 = s.b3;
        b4 = s.b4;
        b5 = s.b5;
        m_lanes = &kSetLanes[set];
    }
    for (int k = 0; k < 7; ++k) xv[k] = yv[k] = 0.0;
}

void CIIRFilter::interpolatePair(CIIRFilter& f, CIIRFilter& g, float xf, float xg, float (&outF)[4],
                                 float (&outG)[4]) {
    f.interpolate(xf, outF);
    g.interpolate(xg, outG);
}
