#pragma once
// CIShaper: the master shaper's settings, a quadric soft-clip curve: a gain, a linear segment
// up to a knee on each side and a parabola from the knee to full scale, with optional
// balancing of the two sides. The engine configures one at construction; no block runs it
// and nothing stores it beyond its empty item "SHPR".
#include "engine/CIModule.h"

class CIShaper : public CIModule {
  public:
    static constexpr const char* kTag = "SHPR";

    CIShaper() = default;
    ~CIShaper() override = default;

    void modtick() override {}
    // Claims an item "SHPR" (no data follows); any other tag stays pending and 0 is returned.
    int load(CUFile* file) override;
    // Writes the tag alone.
    int save(CUFile* file) override;

    // Gain g and the knees n (negative side) and p (positive side), each in 0..1 (exclusive
    // of 1, where the parabola's constant is infinite). With balance the side with the
    // steeper linear slope is scaled down to the other's. Knees outside that range or values
    // that are not finite change nothing (returns false).
    bool setQuadricShape(double g, double n, double p, bool balance);

    // The curve these settings describe, for x in -1..1.
    float shape(float x) const;

    float fQSGain = 1.0f;
    float fQSPosLimit = 0.5f;
    float fQSPosLinConst = 4.0f / 3.0f;
    float fQSPosQuadrConst = 4.0f / 3.0f;
    float fQSPosAsym = 1.0f;
    float fQSNegLimit = 0.5f;
    float fQSNegLinConst = 4.0f / 3.0f;
    float fQSNegQuadrConst = 4.0f / 3.0f;
    float fQSNegAsym = 1.0f;
    float _PosFactor = 1.0f;
    float _NegFactor = 1.0f;
};
